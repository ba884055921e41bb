#pragma once
// A database file made for each test and removed after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/TempFiles.h"
#include "platform/data/DBTables.h"

class SQLiteFile : public ::testing::Test {
protected:
  void SetUp() override {
    Path = GetTempFileName(GetTempPath(), "db");
    DeleteFile(Path);  // ExecSQL creates it
  }
  void TearDown() override { DeleteFile(Path); }
  void Exec(const std::string& SQL) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(SQL);
    Q.ExecSQL();
  }
  std::string Path;
};

// A query that says how many records it holds, how many rows it passed over unread and how many
// times SQLite started it again at a row of its key.
class TWindowQuery : public TQuery {
public:
  using TQuery::TQuery;
  int64_t Held() { return Records().Count(); }
  int64_t Passed = 0;
  int Seeks = 0;

protected:
  int64_t SkipRecords(int64_t Count) override {
    const int64_t N = TQuery::SkipRecords(Count);
    Passed += std::max<int64_t>(N, 0);
    return N;
  }
  bool SeekRecord(const std::vector<int>& Columns, const std::vector<TDbCell>& Key) override {
    const bool Done = TQuery::SeekRecord(Columns, Key);
    Seeks += Done;
    return Done;
  }
};
