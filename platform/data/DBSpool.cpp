/*
 * Keeps a data set's records, appended in order, as encoded bytes: up to BufferBytes of them in
 * memory, then whole buffers at the end of a temporary file unlinked as soon as it is made.
 * Offsets run across the file and then the buffer, so an offset at or past FFileSize lies in the
 * buffer. Every sixteenth record's offset goes in FIndex. Read finds a record through FReplaced,
 * then through the position after the last record read, then through the index. A replaced record
 * is kept in memory and never rewritten in the file. Clear empties it all for reuse.
 */
#include "platform/data/DBSpool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/classes/TempFiles.h"
#include "platform/data/DBConsts.h"
#include "platform/rtl/SysUtils.h"

// A record: its length in bytes (varint), then each cell: its kind (one byte) and its value: an
// integer as a zigzag varint, a float as its 8 bytes, text and blobs as their length (varint) and
// bytes, nothing for a null.

namespace {

// Records between two entries of the index: reaching a record reads at most this many lengths.
constexpr int64_t IndexEvery = 16;
// Bytes held in memory before they go to the file, and read from the file at a time.
constexpr size_t BufferBytes = 256u << 10;
// The least read from the file at a time; a longer record is read whole.
constexpr size_t ReadBytes = 64u << 10;
// A 64-bit value takes at most ten varint bytes, at seven bits each.
constexpr size_t MaxVarint = 10;

// Counts seven-bit groups: 300 needs two bytes, 127 one.
size_t VarintSize(uint64_t V) {
  size_t N = 1;
  while (V >= 0x80) {
    V >>= 7;
    ++N;
  }
  return N;
}

// Low seven bits first, the high bit marking that more follow: 300 becomes 0xAC, 0x02.
char* PutVarint(char* Out, uint64_t V) {
  while (V >= 0x80) {
    *Out++ = static_cast<char>((V & 0x7f) | 0x80);
    V >>= 7;
  }
  *Out++ = static_cast<char>(V);
  return Out;
}

// Reads a varint at P, no further than End; raises on bytes that are none.
uint64_t GetVarint(const char*& P, const char* End) {
  uint64_t V = 0;
  // Shift < 64 stops after ten bytes, so a run of set high bits, or bytes ending before End,
  // raises instead of reading on.
  for (int Shift = 0; P < End && Shift < 64; Shift += 7) {
    const auto B = static_cast<unsigned char>(*P++);
    V |= static_cast<uint64_t>(B & 0x7f) << Shift;
    if (B < 0x80) return V;
  }
  throw EDatabaseError(Format(SSpoolReadError, {SSpoolDamaged}));
}

// Small magnitudes become small unsigned numbers, so they take few varint bytes: 0→0, -1→1, 1→2,
// -2→3.
uint64_t ZigZag(int64_t V) { return (static_cast<uint64_t>(V) << 1) ^ static_cast<uint64_t>(V >> 63); }
// The inverse: 3 gives 1 ^ -1, which is -2.
int64_t UnZigZag(uint64_t V) { return static_cast<int64_t>(V >> 1) ^ -static_cast<int64_t>(V & 1); }

}  // namespace

TRecordSpool::~TRecordSpool() {
  // The file has no name, so closing its descriptor frees its space.
  if (FFile >= 0) ::close(FFile);
}

// The descriptor stays open to be written over. FNextNo = -1 drops the remembered position of the
// next record.
void TRecordSpool::Clear() {
  FCount = 0;
  FIndex.clear();
  FBuffer.clear();
  FFileSize = 0;
  FRead.clear();
  FReadStart = 0;
  FNextNo = -1;
  FReplaced.clear();
  if (FFile >= 0 && ::ftruncate(FFile, 0) != 0) {
    // The bytes are written over anyway; a file that cannot shrink is merely larger.
  }
}

// Measures first, so the record's length can be written before its cells.
void TRecordSpool::Encode(const TRecordStore& Store, int64_t Rec, std::string& Out) {
  size_t Size = 0;
  for (int C = 0; C < Store.Columns(); ++C) {
    const TDbCell Cell = Store.Cell(Rec, C);
    switch (Cell.Kind) {
      case TDbValueKind::Null: Size += 1; break;
      case TDbValueKind::Integer: Size += 1 + VarintSize(ZigZag(Cell.I)); break;
      case TDbValueKind::Float: Size += 1 + sizeof(double); break;
      case TDbValueKind::Text:
      case TDbValueKind::Blob: Size += 1 + VarintSize(Cell.Bytes.size()) + Cell.Bytes.size(); break;
    }
  }
  const size_t At = Out.size();
  // Grows by doubling, so appends copy the buffer only a few times.
  if (Out.capacity() < At + MaxVarint + Size) Out.reserve(std::max(2 * Out.capacity(), At + MaxVarint + Size));
  Out.resize(At + VarintSize(Size) + Size);
  char* P = PutVarint(Out.data() + At, Size);
  for (int C = 0; C < Store.Columns(); ++C) {
    const TDbCell Cell = Store.Cell(Rec, C);
    *P++ = static_cast<char>(Cell.Kind);
    switch (Cell.Kind) {
      case TDbValueKind::Null: break;
      case TDbValueKind::Integer: P = PutVarint(P, ZigZag(Cell.I)); break;
      case TDbValueKind::Float:
        std::memcpy(P, &Cell.F, sizeof(double));
        P += sizeof(double);
        break;
      case TDbValueKind::Text:
      case TDbValueKind::Blob:
        P = PutVarint(P, Cell.Bytes.size());
        if (!Cell.Bytes.empty()) std::memcpy(P, Cell.Bytes.data(), Cell.Bytes.size());
        P += Cell.Bytes.size();
        break;
    }
  }
}

void TRecordSpool::Append(const TRecordStore& Store, int64_t Rec) {
  // Records 0, 16, 32… have their starting offset noted before they are encoded.
  if (FCount % IndexEvery == 0) FIndex.push_back(FFileSize + FBuffer.size());
  if (FBuffer.capacity() < BufferBytes) FBuffer.reserve(BufferBytes + 4096);
  Encode(Store, Rec, FBuffer);
  ++FCount;
  // Flushes once the buffer reaches the limit, so a buffer holds at most one record past it.
  if (FBuffer.size() >= BufferBytes) Flush();
}

// The new encoding may differ in length, and writing it in place would move every later record's
// offset, so it goes in FReplaced, which Read consults first.
void TRecordSpool::Replace(int64_t No, const TRecordStore& Store, int64_t Rec) {
  if (No < 0 || No >= FCount) throw EDatabaseError(SRecordNotFound);
  std::string Bytes;
  Encode(Store, Rec, Bytes);
  FReplaced[No] = std::move(Bytes);
}

void TRecordSpool::Flush() {
  if (FBuffer.empty()) return;
  // A write past the process's file size limit (ulimit -f) would end the program (SIGXFSZ): it
  // fails as a full disk does.
  if (rlimit Limit{}; getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
                      FFileSize + FBuffer.size() > Limit.rlim_cur)
    throw EDatabaseError(Format(SSpoolWriteError, {GetTempPath(), SysErrorMessage(EFBIG)}));
  // Made at the first flush. The suffix length 4 keeps ".tmp" after the six random characters. The
  // file is unlinked at once and lives only through its descriptor.
  if (FFile < 0) {
    std::string Path = GetTempPath() + "morXXXXXX.tmp";
    FFile = ::mkostemps(Path.data(), 4, O_CLOEXEC);
    if (FFile < 0) throw EDatabaseError(Format(SSpoolWriteError, {GetTempPath(), SysErrorMessage(errno)}));
    ::unlink(Path.c_str());
  }
  // The file grows only by whole buffers: bytes of a failed write are written over by the next.
  size_t Done = 0;
  while (Done < FBuffer.size()) {
    // Writes at an explicit offset and retries short writes; a write of zero bytes is reported as
    // a full disk.
    const ssize_t N = ::pwrite(FFile, FBuffer.data() + Done, FBuffer.size() - Done, static_cast<off_t>(FFileSize + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) throw EDatabaseError(Format(SSpoolWriteError, {GetTempPath(), SysErrorMessage(N < 0 ? errno : ENOSPC)}));
    Done += static_cast<size_t>(N);
  }
  // Moves forward only after the whole buffer is on disk.
  FFileSize += FBuffer.size();
  FBuffer.clear();
}

const char* TRecordSpool::View(uint64_t Off, size_t Len) {
  // Offsets past the file point straight into the write buffer.
  if (Off >= FFileSize) return FBuffer.data() + (Off - FFileSize);
  // Reuses the read window when it holds the whole range; otherwise rereads from Off, at least
  // ReadBytes but not past the file's end. The pointer lasts until the next refill.
  if (Off < FReadStart || Off + Len > FReadStart + FRead.size()) {
    const size_t Want = static_cast<size_t>(std::min<uint64_t>(std::max(Len, ReadBytes), FFileSize - Off));
    FRead.resize(Want);
    size_t Done = 0;
    while (Done < Want) {
      const ssize_t N = ::pread(FFile, FRead.data() + Done, Want - Done, static_cast<off_t>(Off + Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        FRead.clear();
        throw EDatabaseError(Format(SSpoolReadError, {SysErrorMessage(N < 0 ? errno : EIO)}));
      }
      Done += static_cast<size_t>(N);
    }
    FReadStart = Off;
  }
  return FRead.data() + (Off - FReadStart);
}

// Offset of record 37 trace: FIndex[2] gives record 32, then the lengths of records 32 to 36 are
// passed over, five lengths in all.
uint64_t TRecordSpool::Offset(int64_t No) {
  if (No == FNextNo) return FNextAt;
  uint64_t At = FIndex[static_cast<size_t>(No / IndexEvery)];
  // Passed over by their lengths.
  for (int64_t I = No / IndexEvery * IndexEvery; I < No; ++I) {
    // Flushes move whole buffers, so a record lies wholly in the file or wholly in the buffer. End
    // bounds the varint read to the part that holds At.
    const uint64_t End = At < FFileSize ? FFileSize : FFileSize + FBuffer.size();
    const char* P = View(At, static_cast<size_t>(std::min<uint64_t>(MaxVarint, End - At)));
    const char* Start = P;
    const uint64_t Size = GetVarint(P, Start + std::min<uint64_t>(MaxVarint, End - At));
    At += static_cast<uint64_t>(P - Start) + Size;
  }
  return At;
}

void TRecordSpool::Read(int64_t No, TRecordStore& Store) {
  if (No < 0 || No >= FCount) throw EDatabaseError(SRecordNotFound);
  // A replaced record's bytes live apart from the file, so FNextAt has no meaning after it and the
  // next-record shortcut is dropped.
  if (!FReplaced.empty())
    if (auto It = FReplaced.find(No); It != FReplaced.end()) {
      const char* P = It->second.data();
      const uint64_t Size = GetVarint(P, It->second.data() + It->second.size());
      Decode(P, Size, Store);
      FNextNo = -1;
      return;
    }
  const uint64_t At = Offset(No);
  const uint64_t End = At < FFileSize ? FFileSize : FFileSize + FBuffer.size();
  const char* P = View(At, static_cast<size_t>(std::min<uint64_t>(MaxVarint, End - At)));
  const char* Head = P;
  const uint64_t Size = GetVarint(P, Head + std::min<uint64_t>(MaxVarint, End - At));
  const size_t HeadSize = static_cast<size_t>(P - Head);
  // A damaged length larger than the bytes left raises before any view of the record.
  if (Size > End - At - HeadSize) throw EDatabaseError(Format(SSpoolReadError, {SSpoolDamaged}));
  P = View(At, HeadSize + static_cast<size_t>(Size)) + HeadSize;
  Decode(P, Size, Store);
  // Reading record No+1 next costs no walk from the index.
  FNextNo = No + 1;
  FNextAt = At + HeadSize + Size;
}

// Puts each column's cell into Store in order, checking every step against RecEnd. An unknown kind
// byte raises.
void TRecordSpool::Decode(const char* P, uint64_t Size, TRecordStore& Store) {
  const char* RecEnd = P + Size;
  for (int C = 0; C < Store.Columns(); ++C) {
    if (P >= RecEnd) throw EDatabaseError(Format(SSpoolReadError, {SSpoolDamaged}));
    switch (static_cast<TDbValueKind>(*P++)) {
      case TDbValueKind::Null: Store.PutNull(); break;
      case TDbValueKind::Integer: Store.PutInteger(UnZigZag(GetVarint(P, RecEnd))); break;
      case TDbValueKind::Float: {
        double F;
        if (RecEnd - P < static_cast<ptrdiff_t>(sizeof F)) throw EDatabaseError(Format(SSpoolReadError, {SSpoolDamaged}));
        std::memcpy(&F, P, sizeof F);
        P += sizeof F;
        Store.PutFloat(F);
        break;
      }
      case TDbValueKind::Text:
      case TDbValueKind::Blob: {
        // The kind byte just read says whether the bytes are text or a blob.
        const auto Kind = static_cast<TDbValueKind>(P[-1]);
        const uint64_t Len = GetVarint(P, RecEnd);
        if (Len > static_cast<uint64_t>(RecEnd - P)) throw EDatabaseError(Format(SSpoolReadError, {SSpoolDamaged}));
        Store.PutBytes(Kind, P, static_cast<size_t>(Len));
        P += Len;
        break;
      }
      default: throw EDatabaseError(Format(SSpoolReadError, {SSpoolDamaged}));
    }
  }
}
