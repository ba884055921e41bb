#pragma once
// The products table both sample programs report on: 240 products in six categories, in a SQLite
// file the program makes for the run and removes again. The path is a file name as the data sets
// take it ("file:a.db" is that file in the working folder, never a URI), so the checks below look
// at the files SQLite opens. A path that exists is never used or removed: whatever it holds, it is
// not the sample's. Nor is a path beside which SQLite's files of another database lie (its journal,
// write-ahead log or log index): opening a new database there would delete a stale journal. Nor,
// for the same reason, a path that names one of those files of a database that exists.
#include <memory>
#include <string>

#include "platform/classes/TempFiles.h"
#include "platform/rtl/SysUtils.h"

// Texts of the sample programs.
inline constexpr char SSampleFileExists[] =
    "O arquivo \"%s\" já existe. O exemplo cria um banco de dados novo e não usa nem apaga um arquivo "
    "existente: indique um caminho que não exista, ou nenhum.";
inline constexpr char SSampleCompanionExists[] =
    "Ao lado de \"%s\" está o arquivo \"%s\", de outro banco de dados SQLite. O exemplo cria um banco de "
    "dados novo e não usa nem apaga arquivos que não criou: indique outro caminho, ou nenhum.";
inline constexpr char SSampleDatabaseFile[] =
    "\"%s\" é um arquivo do SQLite do banco de dados \"%s\", que existe. O exemplo cria um banco de dados "
    "novo e não usa nem apaga arquivos que não criou: indique outro caminho, ou nenhum.";
inline constexpr char SSampleNeedsDesktop[] =
    "O exemplo precisa de uma sessão gráfica; sem uma, rode-o assim: xvfb-run -a %s";

// The exit status of a sample given a database path that exists, one with SQLite's files beside it,
// or one that names such a file of an existing database.
inline constexpr int SampleFileExistsStatus = 2;

DECLARE_EXCEPTION(ESampleFileExists, Exception)

// The database file of one run.
class TSampleDatabase {
public:
  // Creates the file at Path, which must not exist, nor any of SQLite's files beside it, nor name
  // such a file of a database that exists (ESampleFileExists otherwise); an empty Path makes a
  // file in a folder of the process's own in the temporary folder.
  explicit TSampleDatabase(const std::string& Path);
  ~TSampleDatabase();
  TSampleDatabase(const TSampleDatabase&) = delete;
  TSampleDatabase& operator=(const TSampleDatabase&) = delete;

  const std::string& Path() const { return FPath; }
  // Fills the new file with the products table.
  void CreateProductsTable();

private:
  std::unique_ptr<TTempFolder> FFolder;
  std::string FPath;
};
