#pragma once
// The page most report tests lay out on: 100 x 100 mm with 10 mm margins, the report measured in
// thousandths of a millimetre.
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppTypes.h"

template <class TReport>
void UseTestPage(TReport* Report) {
  constexpr int32_t Mm = 1000;
  Report->SetUnits(utMMThousandths);  // the printer setup follows the report's units
  TppPrinterSetup* S = Report->PrinterSetup();
  S->SetPaperWidth(100 * Mm);
  S->SetPaperHeight(100 * Mm);
  for (auto Set : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight, &TppPrinterSetup::SetMarginTop,
                   &TppPrinterSetup::SetMarginBottom})
    (S->*Set)(10 * Mm);
}
