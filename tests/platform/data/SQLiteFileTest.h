#pragma once
// A database file made for each test and removed after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/TempFiles.h"
#include "platform/data/DBTables.h"
#include "tests/SqlFile.h"

class SQLiteFile : public ::testing::Test {
protected:
  void SetUp() override {
    Path = GetTempFileName(GetTempPath(), "db");
    DeleteFile(Path);  // ExecSQL creates it
  }
  void TearDown() override { DeleteFile(Path); }
  void Exec(const std::string& Sql) { SqlExec(Path, Sql); }
  std::string Path;
};

// A query that says how many records it holds in memory and how many rows it took from SQLite.
class TWindowQuery : public TQuery {
public:
  using TQuery::TQuery;
  int64_t Held() { return Records().Count(); }
  int64_t Fetched = 0;

protected:
  void InternalOpen() override {
    TQuery::InternalOpen();
    Fetched += Records().Count();  // the first row, which types the untyped columns
  }
  bool FetchRecord() override {
    const bool Got = TQuery::FetchRecord();
    Fetched += Got;
    return Got;
  }
};
