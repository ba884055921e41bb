// TDbFile: one thread's knowledge of one database file, its transaction and the posts its runs' readings
// lack.
#include "platform/data/DBFile.h"

#include <algorithm>
#include <atomic>

#include "platform/data/DBThread.h"
#include "platform/rtl/SysUtils.h"

namespace {
std::atomic<uint64_t> GTransactions{0};
}  // namespace

std::shared_ptr<TDbFile> TDbFile::Of(sqlite3* Db) {
  const char* Name = Db ? sqlite3_db_filename(Db, "main") : nullptr;
  DbKeep::TIdentity Id;
  if (!Name || !*Name || !DbKeep::IdentityOf(Name, Id)) return nullptr;
  auto& Files = TDbThread::Mine().Files;
  std::erase_if(Files, [](const std::weak_ptr<TDbFile>& W) { return W.expired(); });
  for (const std::weak_ptr<TDbFile>& W : Files)
    if (std::shared_ptr<TDbFile> F = W.lock(); F && F->FId == Id) return F;
  auto F = std::make_shared<TDbFile>(Id, Name);
  Files.push_back(F);
  return F;
}

std::shared_ptr<TDbFile> TDbFile::Find(const std::string& Path) {
  DbKeep::TIdentity Id;
  if (!DbKeep::IdentityOf(Path, Id)) return nullptr;
  for (const std::weak_ptr<TDbFile>& W : TDbThread::Mine().Files)
    if (std::shared_ptr<TDbFile> F = W.lock(); F && F->FId == Id) return F;
  return nullptr;
}

TDbFile::TDbFile(const DbKeep::TIdentity& Id, std::string Name) : FId(Id), FName(std::move(Name)) {}

TDbFile::~TDbFile() {
  // A transaction nobody kept is dropped with its connection.
  sqlite3_close_v2(FWriter);
}

void TDbFile::Closed() {
  if (FOpen > 0 && --FOpen == 0 && FWriter) {
    sqlite3_close_v2(std::exchange(FWriter, nullptr));
    RolledBack();
  }
}

void TDbFile::Began(sqlite3* Db) {
  FWriter = Db;
  FTransaction = ++GTransactions;
}

void TDbFile::Committed() {
  sqlite3_close_v2(std::exchange(FWriter, nullptr));
  if (!FTentative) return;
  FTentative = false;
  const uint64_t Seq = ++FSeq;
  for (auto& [Table, Rows] : FPosts)
    for (auto& [RowId, Row] : Rows)
      for (TColumn& C : Row)
        for (TEntry& E : C.Entries)
          if (E.Seq == Tentative) E.Seq = Seq;
  Prune();
}

void TDbFile::RolledBack() {
  sqlite3_close_v2(std::exchange(FWriter, nullptr));
  if (!std::exchange(FTentative, false)) return;
  for (auto& [Table, Rows] : FPosts)
    for (auto& [RowId, Row] : Rows)
      for (TColumn& C : Row) std::erase_if(C.Entries, [](const TEntry& E) { return E.Seq == Tentative; });
  ++FVersion;
  Prune();
}

void TDbFile::Posted(const std::string& Table, int64_t RowId, const TRow& Values) {
  // Outside a transaction a post no live reading lacks is kept by the file alone: a reading begun later
  // sees it there.
  if (!FWriter && FLive.empty()) return;
  const uint64_t Seq = FWriter ? Tentative : ++FSeq;
  FTentative = FTentative || FWriter;
  TPostedRow& Row = FPosts[Table][RowId];
  for (const auto& Posted : Values) {
    const std::string& Name = Posted.first;
    auto It = std::ranges::find_if(Row, [&Name](const TColumn& C) { return SameTextAscii(C.Name, Name); });
    if (It == Row.end()) It = Row.insert(Row.end(), TColumn{Name, {}});
    It->Entries.push_back({Posted.second, Seq});
  }
  ++FVersion;
}

void TDbFile::Over(const std::string& Table, int64_t RowId, uint64_t Snapshot,
                   const std::function<void(const std::string&, const TDbValue&)>& Each) const {
  const auto T = FPosts.find(Table);
  if (T == FPosts.end()) return;
  const auto R = T->second.find(RowId);
  if (R == T->second.end()) return;
  // Posts are made part of the file in the order they were made: the latest of a column holds its value,
  // which the reading lacks when it was not part of the file yet as the reading began.
  for (const TColumn& C : R->second)
    if (!C.Entries.empty() && C.Entries.back().Seq > Snapshot) Each(C.Name, C.Entries.back().Value);
}

void TDbFile::Prune() {
  // A post made part of the file before every live reading began is in all of them.
  const uint64_t Held = FLive.empty() ? FSeq : FLive.begin()->first;
  for (auto T = FPosts.begin(); T != FPosts.end();) {
    for (auto R = T->second.begin(); R != T->second.end();) {
      for (TColumn& C : R->second) std::erase_if(C.Entries, [Held](const TEntry& E) { return E.Seq <= Held; });
      std::erase_if(R->second, [](const TColumn& C) { return C.Entries.empty(); });
      R = R->second.empty() ? T->second.erase(R) : std::next(R);
    }
    T = T->second.empty() ? FPosts.erase(T) : std::next(T);
  }
}

TDbFileSnapshot::TDbFileSnapshot(std::shared_ptr<TDbFile> File) : FFile(std::move(File)), FSeq(FFile->FSeq) {
  ++FFile->FLive[FSeq];
}

TDbFileSnapshot::~TDbFileSnapshot() {
  auto It = FFile->FLive.find(FSeq);
  if (It != FFile->FLive.end() && --It->second == 0) {
    FFile->FLive.erase(It);
    FFile->Prune();
  }
}
