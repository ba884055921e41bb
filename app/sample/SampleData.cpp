#include "app/sample/SampleData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/TempFiles.h"
#include "platform/data/DBTables.h"

namespace {
const char* const Categories[] = {"Bebidas", "Cereais", "Laticínios", "Limpeza", "Padaria", "Papelaria"};

// The first of SQLite's files beside Path that exists (a dangling link counts), or empty. SQLite
// takes a journal beside a database it opens for that database's own and deletes it.
std::string CompanionOf(const std::string& Path) {
  for (const char* Suffix : {"-journal", "-wal", "-shm"}) {
    struct stat St;
    if (::lstat((Path + Suffix).c_str(), &St) == 0) return Path + Suffix;
  }
  return {};
}

// The database whose SQLite file Path would be (its journal, write-ahead log or log index), when that
// database exists, or empty. SQLite takes such a file as the database's own: it rolls a journal back
// or deletes it, reads a log into the database, and a run that removes the file loses what it held.
std::string DatabaseOf(const std::string& Path) {
  for (const std::string_view Suffix : {"-journal", "-wal", "-shm"}) {
    if (Path.size() <= Suffix.size() || !Path.ends_with(Suffix)) continue;
    const std::string Main = Path.substr(0, Path.size() - Suffix.size());
    struct stat St;
    if (::lstat(Main.c_str(), &St) == 0) return Main;
  }
  return {};
}
}  // namespace

TSampleDatabase::TSampleDatabase(const std::string& Path) {
  if (Path.empty()) {
    // SQLite opens the database by name (and makes its journal beside it): in a folder of the
    // process's own, where nobody else can put a name.
    FFolder = std::make_unique<TTempFolder>("mivoreport-sample-");
    FPath = FFolder->Path() + "sample.db";
    const int Fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (Fd < 0) throw EFCreateError(Format(SFCreateError, {FPath, SysErrorMessage(errno)}));
    ::close(Fd);
    return;
  }
  if (const std::string Database = DatabaseOf(Path); !Database.empty())
    throw ESampleFileExists(Format(SSampleDatabaseFile, {Path, Database}));
  // Made here or refused: an existing file is never opened, so it cannot be lost.
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (Fd < 0) {
    if (errno == EEXIST) throw ESampleFileExists(Format(SSampleFileExists, {Path}));
    throw EFCreateError(Format(SFCreateError, {Path, SysErrorMessage(errno)}));
  }
  ::close(Fd);
  // The file is ours from here; the files beside it are not, and stay as they are.
  if (const std::string Companion = CompanionOf(Path); !Companion.empty()) {
    std::remove(Path.c_str());
    throw ESampleFileExists(Format(SSampleCompanionExists, {Path, Companion}));
  }
  FPath = Path;
}

TSampleDatabase::~TSampleDatabase() { std::remove(FPath.c_str()); }

void TSampleDatabase::CreateProductsTable() {
  TQuery Q(nullptr);
  Q.SetDatabaseName(FPath);
  Q.SetSQLText("CREATE TABLE PRODUCTS (ID INTEGER PRIMARY KEY, CATEGORY VARCHAR(20), NAME VARCHAR(40), "
               "QTY INTEGER, PRICE FLOAT)");
  Q.ExecSQL();
  std::string Insert = "INSERT INTO PRODUCTS (CATEGORY, NAME, QTY, PRICE) VALUES ";
  for (int I = 0; I < 240; ++I) {
    if (I) Insert += ",";
    Insert += "('" + std::string(Categories[I % 6]) + "','Produto " + std::to_string(1000 + I) + "'," +
              std::to_string(1 + (I * 7) % 23) + "," + std::to_string(1.5 + (I * 13) % 97 / 4.0) + ")";
  }
  Q.SetSQLText(Insert);
  Q.ExecSQL();
}
