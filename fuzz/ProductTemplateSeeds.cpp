// Writes the seeds of fuzz_product_template_binary and fuzz_product_template_text
// (fuzz/corpus/<target>): for each report component on the palette a report holding one in its
// detail band (an image with a PNG picture, a memo with lines, a sub-report with its child report),
// and one report holding them all, each saved in the target's form; and a report of pictures other
// programs write (a placeable WMF, a CMYK JPEG, a run-length BMP) and of a rich text whose pictures
// claim extreme sizes, which the targets draw.
//   fuzz_product_template_seeds <repository folder>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/classes/Streams.h"
#include "ppreport/core/ppModelPalette.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppMemo.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppRichTx.h"
#include "ppreport/generation/ppSubRpt.h"
#include "tests/platform/graphics/PictureFixtures.h"

namespace {
void Place(TComponent& Owner, TppReport* Report, const char* ClassName) {
  const TClassInfo* Class = GetClass(ClassName);
  if (!Class) return;
  auto* C = dynamic_cast<TppComponent*>(Class->Create(&Owner));
  if (!C) return;
  C->SetBand(Report->GetDetailBand());
  if (auto* Image = dynamic_cast<TppImage*>(C)) {
    const std::string Png = picturefixtures::Png();
    TBytesStream In(Png.data(), static_cast<int64_t>(Png.size()));
    Image->GetPicture()->Picture().LoadFromStream(In);
  }
  if (auto* Memo = dynamic_cast<TppCustomMemo*>(C); Memo && Memo->GetLines()) Memo->GetLines()->Add("Prezado cliente");
  if (auto* Sub = dynamic_cast<TppSubReport*>(C)) Sub->CreateReport(Report);
}

void Write(const std::filesystem::path& Folder, const std::string& Name, TppReport* Report, TppFormatType Form) {
  TMemoryStream M;
  Report->Template()->SetFormat(Form);
  Report->Template()->SaveToStream(M);
  std::ofstream(Folder / Name, std::ios::binary)
      .write(reinterpret_cast<const char*>(M.Memory()), static_cast<std::streamsize>(M.Size()));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPGeneration();
  for (auto [Target, Form] : {std::pair{"fuzz_product_template_binary", ftBinary}, {"fuzz_product_template_text", ftASCII}}) {
    const std::filesystem::path Folder = std::filesystem::path(argv[1]) / "fuzz/corpus" / Target;
    std::filesystem::create_directories(Folder);
    TComponent All(nullptr);
    auto* Every = new TppReport(&All);
    Every->SetName("Report1");
    Every->CreateMissingBands();
    for (const TppPaletteEntry& E : ppModelPaletteEntries()) {
      TComponent Owner(nullptr);
      auto* Report = new TppReport(&Owner);
      Report->SetName("Report1");
      Report->CreateMissingBands();
      Place(Owner, Report, E.ClassName);
      Write(Folder, E.ClassName, Report, Form);
      Place(All, Every, E.ClassName);
    }
    Write(Folder, "every-component", Every, Form);

    TComponent Owner(nullptr);
    auto* Pictures = new TppReport(&Owner);
    Pictures->SetName("Report1");
    Pictures->CreateMissingBands();
    using namespace picturefixtures;
    for (const std::string& Bytes : {Wmf(), CmykJpeg(TCmyk::Inverted), RleBmp(false)}) {
      auto* Image = new TppImage(&Owner);
      Image->SetBand(Pictures->GetDetailBand());
      TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
      Image->GetPicture()->Picture().LoadFromStream(In);
    }
    auto* Rich = new TppRichText(&Owner);
    Rich->SetBand(Pictures->GetDetailBand());
    // A WMF of one unit an inch, an EMF framed over the whole 32-bit range, a PNG of the largest goal,
    // crops and scales.
    Rich->SetRichText(
        "{\\rtf1\\ansi a{\\pict\\wmetafile8 d7cdc69a000000000000ff7fff7f01000000000000000100090000030c000000000003"
        "0000000000030000000000}b{\\pict\\emfblip 0100000058000000000000000000000064000000640000000000008000000080"
        "ffffff7fffffff7f20454d46000001005800000001000000010000000000000000000000000000008007000038040000fc0100001e01"
        "0000}c{\\pict\\pngblip\\picwgoal1000000\\pichgoal1000000\\piccropl-1000000\\piccropr-1000000"
        "\\picscalex10000\\picscaley10000 " + [] {
          std::string Hex;
          for (unsigned char C : Png()) Hex += "0123456789abcdef"[C >> 4], Hex += "0123456789abcdef"[C & 15];
          return Hex;
        }() + "}d\\par}");
    Write(Folder, "pictures-of-other-programs", Pictures, Form);
  }
  FinalizePPGeneration();
  FinalizeApplication();
  return 0;
}
