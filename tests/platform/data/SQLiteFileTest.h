#pragma once
// A database file made for each test and removed after it.
#include <gtest/gtest.h>

#include <string>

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
