// A database name is the path of a file, whatever it looks like: a name that SQLite would read as a
// URI, or as no file at all, opens exactly the file it names or refuses to, and no other file is
// touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "tests/TestTemp.h"

namespace {
namespace fs = std::filesystem;

std::string Bytes(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

std::set<std::string> FilesHere() {
  std::set<std::string> Names;
  for (const auto& E : fs::directory_iterator(".")) Names.insert(E.path().filename().string());
  return Names;
}

void Exec(const std::string& Database, const std::string& SQL) {
  TQuery Q(nullptr);
  Q.SetDatabaseName(Database);
  Q.SetSQLText(SQL);
  Q.ExecSQL();
}

// Each name beside an existing a.db, in a folder of its own (the names are relative): reading a
// missing file fails without making it, writing makes that file alone, and reading it again finds
// what was written there; a.db stays as it was.
TEST(DatabaseFileName, ANameSQLiteWouldReadOtherwiseIsTheFileItNames) {
  TTestTempFiles Temp;
  const fs::path Was = fs::current_path(), Dir = Temp.Path("names");
  fs::create_directory(Dir);
  TFinally Back([&] {
    fs::current_path(Was);
    fs::remove_all(Dir);
  });
  fs::current_path(Dir);
  Exec("a.db", "CREATE TABLE T (X INTEGER); INSERT INTO T VALUES (1), (2)");
  const std::string Kept = Bytes("a.db");
  for (const char* Name : {"file:a.db", "file:a.db-journal", "file:a.db?mode=memory", ":memory:"}) {
    SCOPED_TRACE(Name);
    std::set<std::string> Files = FilesHere();
    TQuery Q(nullptr);
    Q.SetDatabaseName(Name);
    Q.SetSQLText("SELECT X FROM T");
    EXPECT_THROW(Q.Open(), EDatabaseError) << "another database was read";
    EXPECT_EQ(Files, FilesHere()) << "reading made a file";
    Exec(Name, "CREATE TABLE N (X INTEGER); INSERT INTO N VALUES (7)");
    Files.insert(Name);
    EXPECT_EQ(Files, FilesHere());
    Q.SetSQLText("SELECT X FROM N");
    Q.Open();
    EXPECT_EQ(7, Q.FieldByName("X")->AsInteger());
    Q.Close();
    EXPECT_EQ(Kept, Bytes("a.db"));
    fs::remove(Name);
  }
}

}  // namespace
