// A report template loaded from a SQLite table, as LoadFromDatabase reads it, where the input says
// how the table declares its template column and what the template holds; and a query's text, whose
// parameter names are parsed as the data sets parse them. The input is three parts separated by
// newlines: the declared type of the template column (letters, digits, blanks, parentheses and
// commas only, so that the table can be made), the query's text (never run), then the template's
// bytes. A load fails with a library exception or leaves a report that is drawn (its pictures
// decoded, its rich texts laid out) and saves; nothing crashes.
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/PPGenerationStart.h"
#include "fuzz/PictureMemory.h"
#include "fuzz/ReaderQuestions.h"
#include "fuzz/TemplateDrawing.h"
#include "platform/app/Application.h"
#include "platform/app/DialogService.h"
#include "platform/classes/Streams.h"
#include "platform/data/DBTables.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"

namespace {
std::string Db;

// Makes the table afresh with the declared type and one record holding Bytes; false when SQLite
// refuses the declaration.
bool MakeTable(const std::string& Declared, const std::string& Bytes) {
  sqlite3* H = nullptr;
  if (sqlite3_open(Db.c_str(), &H) != SQLITE_OK) std::abort();
  const std::string Create = "DROP TABLE IF EXISTS Templates; CREATE TABLE Templates (Name VARCHAR(40), Data " +
                             Declared + ");";
  bool Ok = sqlite3_exec(H, Create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* Q = nullptr;
  if (Ok && sqlite3_prepare_v2(H, "INSERT INTO Templates VALUES ('Sales', ?)", -1, &Q, nullptr) == SQLITE_OK) {
    sqlite3_bind_blob(Q, 1, Bytes.data(), static_cast<int>(Bytes.size()), SQLITE_TRANSIENT);
    Ok = sqlite3_step(Q) == SQLITE_DONE;
  }
  sqlite3_finalize(Q);
  sqlite3_close(H);
  return Ok;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartPPGenerationForFuzzing(argc, argv);
  Db = "/tmp/fuzz_database_template." + std::to_string(getpid()) + ".db";
  std::atexit([] { unlink(Db.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const picturememory::TInputBound Bound(Size);
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  const size_t First = In.find('\n');
  const size_t Second = First == std::string::npos ? std::string::npos : In.find('\n', First + 1);
  if (Second == std::string::npos || First > 64) return 0;
  const std::string Declared = In.substr(0, First);
  for (char C : Declared)
    if (!std::isalnum(static_cast<unsigned char>(C)) && C != ' ' && C != '(' && C != ')' && C != ',') return 0;

  TComponent Owner(nullptr);
  auto* Query = new TQuery(&Owner);
  Query->SetSQLText(In.substr(First + 1, Second - First - 1));
  for (int I = 0; I < Query->ParamCount(); ++I) Query->Params().Items(I)->Name();

  if (!MakeTable(Declared, In.substr(Second + 1))) return 0;
  TDialogServiceScope Scope{SkipEveryReaderQuestion()};
  auto* Table = new TTable(&Owner);
  Table->SetDatabaseName(Db);
  Table->SetTableName("Templates");
  auto* Pipe = new TppDataSetPipeline(&Owner);
  Pipe->SetDataSet(Table);
  auto* Report = new TppReport(&Owner);
  Report->SetName("Report1");
  TppTemplateDBSettings& S = *Report->Template()->DatabaseSettings();
  S.SetDataPipeline(Pipe);
  S.SetNameField("Name");
  S.SetTemplateField("Data");
  S.SetName("Sales");
  try {
    Report->Template()->LoadFromDatabase();
  } catch (const Exception&) {
    return 0;
  }
  DrawTemplateComponents(Owner);
  TMemoryStream M;
  try {
    Report->Template()->SaveToStream(M);
  } catch (const EWriteError&) {  // a value the stream cannot hold is refused, never dropped
  }
  return 0;
}
