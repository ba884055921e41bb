#pragma once
// SQL run on a SQLite file: through the product's query, or as another program writing to it would.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/data/DBTables.h"

inline void SqlExec(const std::string& Path, const std::string& Sql) {
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText(Sql);
  Q.ExecSQL();
}

// A named query over the file's Sql, owned by Owner.
inline TQuery* SqlQuery(TComponent* Owner, const std::string& Name, const std::string& Path, const std::string& Sql) {
  auto* Q = new TQuery(Owner);
  Q->SetName(Name);
  Q->SetDatabaseName(Path);
  Q->SetSQLText(Sql);
  return Q;
}

// The value another connection reads (-1 when there is none).
inline int64_t SqlValue(const std::string& Path, const std::string& Sql) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* S = nullptr;
  int64_t V = -1;
  if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &S, nullptr) == SQLITE_OK && sqlite3_step(S) == SQLITE_ROW)
    V = sqlite3_column_int64(S, 0);
  sqlite3_finalize(S);
  sqlite3_close(Db);
  return V;
}

// Takes the quantities of the lines (line: product, quantity) from the products' stock, once a product,
// as a program does after its run.
inline void SqlTakeStock(const std::string& Path, const std::map<int64_t, std::pair<int64_t, int64_t>>& Taken) {
  std::map<int64_t, int64_t> ByProduct;
  for (auto& [Line, Product] : Taken) ByProduct[Product.first] += Product.second;
  TQuery Take(nullptr);
  Take.SetDatabaseName(Path);
  Take.SetSQLText("UPDATE Products SET Stock = Stock - :qty WHERE Id = :id");
  for (auto& [Product, Qty] : ByProduct) {
    Take.ParamByName("qty")->SetAsInteger(Qty);
    Take.ParamByName("id")->SetAsInteger(Product);
    Take.ExecSQL();
  }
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
