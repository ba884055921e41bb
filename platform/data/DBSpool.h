#pragma once
// The records of one reading of a source, in the order they were read, numbered from 0. A data set
// that keeps only a window of its records reads every record again from here, never from its source:
// record N is the same record for the reading's life, whatever the source holds meanwhile.
// The records stay in memory up to a small size, then go to a file of the system temporary folder
// that has no name (removed when the spool goes, or the program ends, whatever happens).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/DB.h"

class TRecordSpool {
public:
  TRecordSpool() = default;
  ~TRecordSpool();
  TRecordSpool(const TRecordSpool&) = delete;
  TRecordSpool& operator=(const TRecordSpool&) = delete;

  int64_t Count() const { return FCount; }
  // Forgets every record (the file is kept for the next reading).
  void Clear();
  // Appends record Rec of Store. Raises EDatabaseError when the file cannot be written: the record
  // is appended all the same, kept in memory until a later write goes through.
  void Append(const TRecordStore& Store, int64_t Rec);
  // Appends record No (below Count) to Store, which has the columns the records had.
  void Read(int64_t No, TRecordStore& Store);
  // Record No (below Count) is record Rec of Store from now on.
  void Replace(int64_t No, const TRecordStore& Store, int64_t Rec);

private:
  // Record Rec of Store as the spool writes it: its length, then its cells.
  static void Encode(const TRecordStore& Store, int64_t Rec, std::string& Out);
  // Appends the Size bytes of cells at P to Store.
  static void Decode(const char* P, uint64_t Size, TRecordStore& Store);
  // Where record No begins.
  uint64_t Offset(int64_t No);
  // Len bytes from Off on, all within the records written; the file is read as needed.
  const char* View(uint64_t Off, size_t Len);
  // Writes the buffer to the file (made on first use).
  void Flush();

  int64_t FCount = 0;
  std::vector<uint64_t> FIndex;  // the offset of every IndexEvery-th record
  std::string FBuffer;           // the records after FFileSize, not yet written
  uint64_t FFileSize = 0;        // bytes in the file
  int FFile = -1;
  std::string FRead;  // bytes of the file from FReadStart
  uint64_t FReadStart = 0;
  // The record after the last one read, and where it begins: walking on needs no search.
  int64_t FNextNo = -1;
  uint64_t FNextAt = 0;
  // Records replaced since they were written, each as Encode wrote it.
  std::unordered_map<int64_t, std::string> FReplaced;
};
