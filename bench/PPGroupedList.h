#pragma once
// The two-pass report over SQLite that the preview benchmarks show: a detail band of 4 mm a row with
// two texts, grouped every 100 rows (a group header of 10 mm, an outline entry each), on A4 pages,
// the word "alfa" in one row of every thousand (the first on page 3); and their wait for the window.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/app/Application.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppProdSettings.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "tests/ppreport/ppSqlPipeline.h"

namespace groupedlist {

constexpr int32_t Mm = 1000;

inline void Exec(sqlite3* Db, const std::string& Sql) {
  char* Error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", Sql.c_str(), Error ? Error : "?");
    std::exit(1);
  }
}

// Rows rows: "Linha i" ("alfa i" in row 150 of every thousand), a name, a region every 100 rows,
// and the row's number again in a column with no index.
inline void MakeTable(const std::string& Path, int Rows) {
  std::remove(Path.c_str());
  sqlite3* Db = nullptr;
  sqlite3_open(Path.c_str(), &Db);
  Exec(Db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  Exec(Db, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT, Nome TEXT, Regiao TEXT, Ordem INTEGER)");
  Exec(Db, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(Rows) +
               ") INSERT INTO Linha SELECT I, CASE WHEN I % 1000 = 150 THEN 'alfa ' ELSE 'Linha ' END || I, "
               "'n' || I || 'x', 'r' || ((I - 1) / 100 + 1), I FROM S");
  sqlite3_close(Db);
}

inline void Text(TppBand* B, TppDataPipeline* P, const char* Field, int32_t Left) {
  auto* T = new TppDBText(B->Owner());
  T->SetAutoSize(false);
  T->SetBounds(Left, 0, 60 * Mm, 4 * Mm);
  T->SetBand(B);
  T->SetDataPipeline(P);
  T->SetDataField(Field);
}

// The report of Sql's rows, previewed without a modal window, its search panel shown.
inline TppReport* MakeReport(TComponent* Owner, const std::string& Path, const char* Sql) {
  TppDataSetPipeline* Pipe = ppSqlPipeline(Owner, Path, "Linhas", Sql);
  auto* R = new TppReport(Owner);
  R->SetUnits(utMMThousandths);
  TppPrinterSetup* S = R->PrinterSetup();
  S->SetPaperWidth(210 * Mm);
  S->SetPaperHeight(297 * Mm);
  for (auto Set : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight, &TppPrinterSetup::SetMarginTop,
                   &TppPrinterSetup::SetMarginBottom})
    (S->*Set)(10 * Mm);
  R->SetDataPipeline(Pipe);
  R->CreateMissingBands();
  for (TppBand* B : {R->GetHeaderBand(), R->GetFooterBand()}) B->SetVisible(false);
  R->GetDetailBand()->ChangeHeight(4 * Mm);
  Text(R->GetDetailBand(), Pipe, "Texto", 0);
  Text(R->GetDetailBand(), Pipe, "Nome", 70 * Mm);
  auto* G = new TppGroup(Owner);
  G->SetReport(R);
  G->SetBreakName("Regiao");
  G->SetDataPipeline(Pipe);
  R->CreateMissingBands();
  R->GetGroupHeaderBand(G->GetGroupNo())->ChangeHeight(10 * Mm);
  Text(R->GetGroupHeaderBand(G->GetGroupNo()), Pipe, "Regiao", 0);
  R->SetPassSetting(psTwoPass);
  R->SetDeviceType("Screen");
  R->SetModalPreview(false);
  R->TextSearchSettings()->SetEnabled(true);
  R->TextSearchSettings()->SetVisible(true);
  return R;
}

// Handles the window's messages until Done answers true; false after Seconds.
inline bool Until(const std::function<bool()>& Done, double Seconds = 1200) {
  const auto Start = std::chrono::steady_clock::now();
  while (!Done()) {
    if (std::chrono::steady_clock::now() - Start > std::chrono::duration<double>(Seconds)) return false;
    Application->ProcessMessages();
    usleep(1000);
  }
  return true;
}

}  // namespace groupedlist
