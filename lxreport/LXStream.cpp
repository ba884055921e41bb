/*
 * Routes each read, write and seek to a memory stream or, once FInMemory is false, to a file
 * stream, picked through Current while FLock is held. The first write that leaves the memory
 * stream larger than the limit copies its bytes to a new temporary file and stays there for good.
 * CreateFromFile starts on the file side and keeps no name.
 */
#include "lxreport/LXStream.h"

#include <vector>

#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TempFiles.h"
#include "platform/rtl/SysUtils.h"

TLXStream::TLXStream(int32_t MemoryLimit)
    : FMemoryStream(std::make_unique<TMemoryStream>()), FMemoryLimit(MemoryLimit) {}

std::unique_ptr<TLXStream> TLXStream::CreateFromFile(const std::string& FileName) {
  std::unique_ptr<TLXStream> S(new TLXStream());
  S->FInMemory = false;
  S->FFileStream = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
  return S;
}

TLXStream::~TLXStream() {
  TLock Guard(FLock);
  // Both streams are closed before the spill file is deleted.
  FMemoryStream.reset();
  FFileStream.reset();
  // Only a spill file has a name here; an opened saved report is never deleted.
  if (!FFileName.empty()) DeleteFile(FFileName);
}

bool TLXStream::InMemory() const {
  TLock Guard(FLock);
  return FInMemory;
}

std::string TLXStream::FileName() const {
  TLock Guard(FLock);
  return FFileName;
}

// Not locked itself: every caller already holds FLock.
TStream& TLXStream::Current() {
  if (FInMemory) return *FMemoryStream;
  return *FFileStream;
}

int64_t TLXStream::Read(void* Buffer, int64_t Count) {
  TLock Guard(FLock);
  return Current().Read(Buffer, Count);
}

int64_t TLXStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  TLock Guard(FLock);
  return Current().Seek(Offset, Origin);
}

int64_t TLXStream::Write(const void* Buffer, int64_t Count) {
  TLock Guard(FLock);
  if (!FInMemory) return FFileStream->Write(Buffer, Count);
  int64_t Written = FMemoryStream->Write(Buffer, Count);
  // Example: limit 1000 with 900 bytes held; a 200-byte write reaches 1100 and spills, while one
  // ending at exactly 1000 does not. Written is still the memory stream's count.
  if (FMemoryStream->Size() > FMemoryLimit) {
    // Written and read through the descriptor that made it; the name only goes with the stream.
    std::unique_ptr<TTempFileStream> File = CreateTempFile(GetTempPath(), "LXP");
    {
      TOnException Drop([&] { DeleteFile(File->FileName()); });  // the bytes stay in memory; nothing is lost
      File->WriteBuffer(FMemoryStream->Memory(), FMemoryStream->Size());
    }
    FFileName = File->FileName();
    FFileStream = std::move(File);
    FMemoryStream.reset();
    FInMemory = false;
  }
  return Written;
}

void TLXStream::SaveToStream(TStream& Dest) {
  TLock Guard(FLock);
  // SetPosition and Read take FLock again inside this guard, which works only because the lock is
  // re-entrant.
  SetPosition(0);
  std::vector<uint8_t> Buf(10240);
  for (;;) {
    int64_t N = Read(Buf.data(), static_cast<int64_t>(Buf.size()));
    if (N <= 0) break;
    Dest.WriteBuffer(Buf.data(), N);
  }
}
