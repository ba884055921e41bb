#pragma once
// What one thread knows of one database file (internal to the data library), whatever name its data sets
// give it: the transaction the application began there, kept on one connection that every write of the
// thread's data sets over the file goes through meanwhile, as one connection would; and the rows posted
// through data sets reading at a run's read moment, with when each post became part of the file. A reading
// made at a moment shows the posts its read lacks, whichever data set made them, and none a rollback undid.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/DB.h"
#include "platform/data/DBKeep.h"

class TDbFileSnapshot;

class TDbFile {
public:
  // This thread's object for the file Db's main database is (made when there is none); null for none.
  static std::shared_ptr<TDbFile> Of(sqlite3* Db);
  // This thread's object for the file at Path while one lives; null otherwise.
  static std::shared_ptr<TDbFile> Find(const std::string& Path);
  TDbFile(const DbKeep::TIdentity& Id, std::string Name);
  ~TDbFile();
  TDbFile(const TDbFile&) = delete;
  TDbFile& operator=(const TDbFile&) = delete;
  const DbKeep::TIdentity& Id() const { return FId; }
  // The name SQLite gave the file when this object was made.
  const std::string& Name() const { return FName; }

  // ---- the data sets open on it: the transaction ends with the last one
  void Opened() { ++FOpen; }
  void Closed();

  // ---- the transaction the application began
  bool InTransaction() const { return FWriter != nullptr; }
  // The connection of the transaction; null outside one.
  sqlite3* Writer() const { return FWriter; }
  // Names the transaction: a reading made inside it holds what it wrote.
  uint64_t Transaction() const { return FWriter ? FTransaction : 0; }
  // The transaction begins on Db (a new connection to the file, write lock taken): from now on Db is
  // the file's, and closed when the transaction ends.
  void Began(sqlite3* Db);
  // The transaction ended, kept or dropped: the posts it made are part of the file, or go.
  void Committed();
  void RolledBack();

  // ---- posts
  using TRow = std::vector<std::pair<std::string, TDbValue>>;
  // A post through a data set reading at a moment: Values written to the row RowId of Table (quoted), as
  // the reading read the row. Part of the file at once, or when the transaction is kept.
  void Posted(const std::string& Table, int64_t RowId, const TRow& Values);
  // Changes whenever a post is made or dropped.
  const uint64_t& Version() const { return FVersion; }
  // The posts a reading begun at Snapshot lacks for the row RowId of Table: Each (column, value), the
  // latest value of each column.
  void Over(const std::string& Table, int64_t RowId, uint64_t Snapshot,
            const std::function<void(const std::string&, const TDbValue&)>& Each) const;

private:
  friend class TDbFileSnapshot;
  static constexpr uint64_t Tentative = UINT64_MAX;
  struct TEntry {
    TDbValue Value;
    uint64_t Seq;  // made part of the file then; Tentative while its transaction lasts
  };
  struct TColumn {
    std::string Name;
    std::vector<TEntry> Entries;  // oldest first
  };
  using TPostedRow = std::vector<TColumn>;
  // Drops what no reading lacks.
  void Prune();

  DbKeep::TIdentity FId;
  std::string FName;
  int FOpen = 0;
  sqlite3* FWriter = nullptr;
  uint64_t FTransaction = 0;
  uint64_t FSeq = 0;
  uint64_t FVersion = 0;
  bool FTentative = false;
  // Live readings' snapshots: how many of each.
  std::map<uint64_t, int> FLive;
  std::unordered_map<std::string, std::unordered_map<int64_t, TPostedRow>> FPosts;
};

// What a reading of a file begun now holds: every post made part of the file so far. While it lives the
// posts it lacks are kept.
class TDbFileSnapshot {
public:
  explicit TDbFileSnapshot(std::shared_ptr<TDbFile> File);
  ~TDbFileSnapshot();
  TDbFileSnapshot(const TDbFileSnapshot&) = delete;
  TDbFileSnapshot& operator=(const TDbFileSnapshot&) = delete;
  TDbFile& File() const { return *FFile; }
  uint64_t Seq() const { return FSeq; }

private:
  std::shared_ptr<TDbFile> FFile;
  uint64_t FSeq;
};
