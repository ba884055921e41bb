#pragma once
// SQL run on a SQLite file: through the product's query, or as another program writing to it would.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/data/DBTables.h"

inline void SqlExec(const std::string& Path, const std::string& Sql) {
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText(Sql);
  Q.ExecSQL();
}

// Another program's write, which waits for a lock no more than a moment: SQLite's answer.
inline int SqlWriteElsewhere(const std::string& Path, const std::string& Sql) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(Db, 20);
  const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(Db);
  return Rc;
}

// A query that counts the rows it takes from SQLite.
class TCountingQuery : public TQuery {
public:
  using TQuery::TQuery;
  int64_t Fetched = 0;

protected:
  void InternalOpen() override {
    TQuery::InternalOpen();
    Fetched += Records().Count();
  }
  bool FetchRecord() override {
    const bool Got = TQuery::FetchRecord();
    Fetched += Got;
    return Got;
  }
};
