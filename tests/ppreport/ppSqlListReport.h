#pragma once
// A report on the test page listing one text field of a SQLite select: a detail band a record, no
// header or footer, the text 50 mm wide. Report, pipeline and text are owned by Owner.
#include <cstdint>
#include <string>
#include <utility>

#include "ppreport/core/ppBand.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "tests/ppreport/ppSqlPipeline.h"
#include "tests/ppreport/ppTestPage.h"

inline std::pair<TppReport*, TppDataSetPipeline*> ppSqlListReport(TComponent* Owner, const std::string& Path, const char* Sql, const char* Field,
                                  int32_t DetailHeight) {
  constexpr int32_t Mm = 1000;
  TppDataSetPipeline* Pipe = ppSqlPipeline(Owner, Path, "Linhas", Sql);
  auto* Report = new TppReport(Owner);
  UseTestPage(Report);
  Report->SetDataPipeline(Pipe);
  Report->CreateMissingBands();
  for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand()}) B->SetVisible(false);
  Report->GetDetailBand()->ChangeHeight(DetailHeight);
  auto* T = new TppDBText(Owner);
  T->SetAutoSize(false);
  T->SetBounds(0, 0, 50 * Mm, 5 * Mm);
  T->SetBand(Report->GetDetailBand());
  T->SetDataPipeline(Pipe);
  T->SetDataField(Field);
  return {Report, Pipe};
}
