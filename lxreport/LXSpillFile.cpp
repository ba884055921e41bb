/*
 * Keeps written bytes in a string and moves them to the unnamed temporary file each time it
 * reaches 65536 bytes, so the file holds everything only after a flush. Rewind flushes before
 * seeking to 0; Read then loops until Count bytes arrive or the file returns none.
 */
#include "lxreport/LXSpillFile.h"

#include "platform/classes/TempFiles.h"

TLXSpillFile::TLXSpillFile() : FFile(CreateUnnamedTempFile("mor-export-")) {}

TLXSpillFile::~TLXSpillFile() = default;

void TLXSpillFile::Write(std::string_view S) {
  FBuffer.append(S);
  if (FBuffer.size() >= 1 << 16) FlushBuffer();
}

void TLXSpillFile::FlushBuffer() {
  if (!FBuffer.empty()) FFile->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  FBuffer.clear();
}

void TLXSpillFile::Rewind() {
  FlushBuffer();
  FFile->SetPosition(0);
}

size_t TLXSpillFile::Read(std::string& Out, size_t Count) {
  const size_t Had = Out.size();
  Out.resize(Had + Count);
  size_t Got = 0;
  while (Got < Count) {
    const int64_t R = FFile->Read(Out.data() + Had + Got, static_cast<int64_t>(Count - Got));
    if (R <= 0) break;
    Got += static_cast<size_t>(R);
  }
  Out.resize(Had + Got);
  return Got;
}
