// Feeds arbitrary bytes to a template load into the product's own report (TppReport, with the
// report components the generation library registers: labels, memos, rich text, images, sub-reports,
// barcodes...), binary form, or text form with PRODUCT_TEMPLATE_TEXT. A load either fails with an
// exception of the library or loads something that saves and loads into a new report, and a second
// round of saving and loading gives the same bytes; it never crashes or leaks. The display formats
// (edit masks for texts) the loaded components carry format a value of each kind, as printing does;
// the pictures of the image components are drawn (decoded) and the rich texts laid out and drawn,
// their own pictures with them, as a device draws them.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/PPGenerationStart.h"
#include "fuzz/PictureMemory.h"
#include "platform/app/Application.h"
#include "fuzz/ReaderQuestions.h"
#include "fuzz/TemplateDrawing.h"
#include "platform/app/DialogService.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Variants.h"
#include "ppreport/core/ppDisplayFormat.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"

namespace {
std::string Save(TppReport* Report) {
  TMemoryStream M;
  Report->Template()->SaveToStream(M);
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

// Each component's display format formats a date, a number, money, a text and a truth value.
void FormatWithDisplayFormats(TComponent& Owner) {
  for (int I = 0; I < Owner.ComponentCount(); ++I) {
    TComponent* C = Owner.Components(I);
    const TPropInfo* P = C->ClassInfo()->FindProp("DisplayFormat");
    if (!P || P->Kind != TPropKind::String || !P->GetStr) continue;
    const std::string Format = P->GetStr(C);
    if (Format.empty() || Format.size() > 512) continue;
    try {
      FormatDisplayValue(Format, dtDateTime, Variant::OfDate(TDateTime(45000.75)));
      FormatDisplayValue(Format, dtDouble, Variant(-1234.5678));
      FormatDisplayValue(Format, dtCurrency, Variant::OfCurrency(987654321));
      FormatDisplayValue(Format, dtString, Variant(std::string("0123456789ABCDEFGHIJ")));
      FormatDisplayValue(Format, dtBoolean, Variant(true));
    } catch (const Exception&) {  // a format the formatting refuses (EConvertError)
    }
  }
}

void Load(TppReport* Report, const std::string& Bytes) {
  TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Report->Template()->LoadFromStream(In);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartPPGenerationForFuzzing(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const picturememory::TInputBound Bound(Size);
#ifdef PRODUCT_TEMPLATE_TEXT
  const TppFormatType Form = ftASCII;
#else
  const TppFormatType Form = ftBinary;
#endif
  TDialogServiceScope Scope{SkipEveryReaderQuestion()};

  TComponent Owner(nullptr);
  auto* Report = new TppReport(&Owner);
  Report->SetName("Report1");
  Report->Template()->SetFormat(Form);
  try {
    Load(Report, std::string(reinterpret_cast<const char*>(Data), Size));
  } catch (const Exception&) {
    return 0;
  }
  FormatWithDisplayFormats(Owner);
  DrawTemplateComponents(Owner);
  std::string Saved;
  try {
    Saved = Save(Report);
  } catch (const EWriteError&) {
    return 0;  // a value the stream cannot hold is refused, never dropped
  }
  // What was saved loads. Its second save may still differ from the first where a setting's text is
  // only a label of others (a paper name the sizes read after it rename), but from then on a save and
  // a load change nothing.
  std::string Again = Saved;
  for (int Round = 0; Round < 2; ++Round) {
    TComponent Other(nullptr);
    auto* Copy = new TppReport(&Other);
    Copy->SetName("Report1");
    Copy->Template()->SetFormat(Form);
    Load(Copy, Again);  // anything it throws is a finding
    const std::string Next = Save(Copy);
    if (Round == 1 && Next != Again) std::abort();
    Again = Next;
  }
  return 0;
}
