// A rich-edit class of the program's own, in a program without windows: the pp library makes every
// rich edit of it and asks it for every layout of a rich text.
//   pp_richedit <out.txt>
#include <cstdio>
#include <memory>

#include "platform/app/Application.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppRichTx.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"
#include "ppreport/output/ppOutput.h"

constexpr int32_t mm = 1000;  // pp lengths are thousandths of a millimetre

// The program's class counts the layouts it is asked for (one of its own might lay out otherwise).
class TCountingRichEdit : public TppRichEdit {
public:
  static inline int Layouts = 0;
  int FormatRange(const TRichFormatRange& Range, bool Render, int* UsedBottom) override {
    ++Layouts;
    return TppRichEdit::FormatRange(Range, Render, UsedBottom);
  }
};
// The library keeps a pointer to the class record: it must outlive every rich edit and report.
const TppRichEditClass CountingRichEditClass{"TCountingRichEdit", [] { return std::make_unique<TCountingRichEdit>(); }};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out.txt>\n", argv[0]);
    return 2;
  }
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPReportOutput();                // registers the library's own class...
  SetRichEditClass(&CountingRichEditClass);  // ...so the program's goes after it, before any report
  int Status = 0;
  try {
    TComponent Form(nullptr);  // owns the report and its components
    auto* Report = new TppReport(&Form);
    Report->CreateBand(btTitle);
    TppBand* Title = Report->GetTitleBand();
    Title->ChangeHeight(20 * mm);
    // A rich text is laid out while the pages are made only when it stretches in a band that grows;
    // every other one the printer and the screen lay out as they draw it.
    Title->SetPrintHeight(phDynamic);
    auto* Label = new TppLabel(&Form);
    Label->SetBand(Title);
    Label->SetBounds(0, 0, 100 * mm, 5 * mm);
    Label->SetCaption("Notas do trimestre");
    auto* Notes = new TppRichText(&Form);
    Notes->SetBand(Title);
    Notes->SetBounds(0, 6 * mm, 150 * mm, 10 * mm);
    Notes->SetStretch(true);
    Notes->SetRichText("{\\rtf1\\ansi {\\b Vendas} acima da meta em todas as regi\\'f5es.\\par}");
    // The text-file devices write the texts: the rich text is laid out, but not in the file.
    Report->SetDeviceType("ReportTextFile");
    Report->SetTextFileName(argv[1]);
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
    Report->Print();
    std::printf("layouts by the program's class: %d\n", TCountingRichEdit::Layouts);
    if (TCountingRichEdit::Layouts == 0) Status = 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    Status = 1;
  }
  FinalizePPReportOutput();
  FinalizeApplication();
  return Status;
}
