// Writes the seeds of fuzz_product_template_binary and fuzz_product_template_text
// (fuzz/corpus/<target>): for each report component on the palette a report holding one in its
// detail band (an image with a PNG picture, a memo with lines, a sub-report with its child report),
// and one report holding them all, each saved in the target's form.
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
  }
  FinalizePPGeneration();
  FinalizeApplication();
  return 0;
}
