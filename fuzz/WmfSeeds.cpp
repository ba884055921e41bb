// Writes the seed corpus of the WMF fuzz target (fuzz/corpus/fuzz_wmf), and of the target that plays
// metafiles into the PDF writer (fuzz/corpus/fuzz_emf_pdf: these WMFs and the EMF target's seeds):
// pages the WMF recorder writes (text in every code page, shapes, clips, pattern brushes, bitmaps)
// and files made record by record as other programs write them (short texts, fonts in other
// character sets, run-length bitmaps, many objects).
//   fuzz_wmf_seeds <repository folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfPlayer.h"
#include "platform/graphics/WmfRecorder.h"
#include "tests/platform/graphics/EmfFixtures.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/platform/graphics/WmfFixtures.h"

namespace {
using wmftest::TWmfBuilder;
std::filesystem::path Root;

void Save(const std::string& Name, const std::vector<uint8_t>& Bytes) {
  for (const char* Target : {"fuzz_wmf", "fuzz_emf_pdf"}) {
    std::filesystem::create_directories(Root / Target);
    std::ofstream(Root / Target / Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  }
}

std::vector<uint8_t> Bytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

std::vector<uint8_t> Recorded(const std::u16string& Line) {
  TWmfRecorderDC Dc(TSize{2000, 800}, 1440);
  TLogFont F;
  F.FaceName = "Arial";
  F.Height = -200;
  Dc.SelectFont(F);
  Dc.SelectBrush(TLogBrush{BS_SOLID, 0x00FFFF, 0, {}});
  Dc.Rectangle(TRect{10, 300, 900, 700});
  Dc.Ellipse(TRect{1000, 300, 1900, 700});
  Dc.IntersectClipRect(TRect{0, 0, 1500, 800});
  Dc.ExtTextOut(10, 10, 0, nullptr, Line, nullptr);
  return Dc.Finish();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_wmf_seeds <repository folder>\n");
    return 2;
  }
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  Root = std::filesystem::path(argv[1]) / "fuzz/corpus";
  Save("red-half.wmf", Bytes(picturefixtures::Wmf()));
  Save("text-every-code-page.wmf", Recorded(u"Olá Привет Ωμέγα עברית Tiếng Việt العربية ไทย 日本 中文 한국어"));
  Save("pattern-brushes.wmf", EmfToWmf(emftest::PatternBrushEmf(), 2540, 1270));
  Save("foreign-dib-text.wmf", EmfToWmf(emftest::ForeignEmf(), 2540, 2540));
  Save("short-texts-charsets.wmf", TWmfBuilder()
                                       .Rec(0x0A32, {100, 50, 1, 0}, "1")
                                       .Rec(0x0A32, {100, 50, 2, 0}, "12")
                                       .Rec(0x02FA, {0, 1, 0, 0, 0})
                                       .Font(0)
                                       .Rec(0x01F0, {0})
                                       .Font(204)
                                       .Rec(0x012D, {0})
                                       .Rec(0x0521, {6}, std::string("\xCF\xF0\xE8\xE2\xE5\xF2\x64\x00\x32\x00", 10))
                                       .Font(128)
                                       .Rec(0x012D, {2})
                                       .Rec(0x0A32, {100, 50, 5, 4, 0, 0, 200, 200},
                                            std::string("\x93\xFA\x96\x7B" "A\0", 6) + std::string(10, '\x0A'))
                                       .Done());
  // STRETCHDIB: rop, usage, src h w y x, dest h w y x, then a run-length coded DIB.
  for (bool Four : {false, true})
    Save(Four ? "stretch-dib-rle4.wmf" : "stretch-dib-rle8.wmf",
         TWmfBuilder().Rec(0x0F43, {0x0020, 0x00CC, 0, 3, 5, 0, 0, 300, 500, 0, 0}, picturefixtures::RleBmp(Four, true)).Done());
  TWmfBuilder Many;
  for (int I = 0; I < 300; ++I) Many.Rec(0x02FA, {0, 1, 0, I, 0});
  for (int I = 0; I < 300; I += 2) Many.Rec(0x01F0, {I});
  for (int I = 0; I < 150; ++I) Many.Rec(0x02FC, {0, I, 0, 0}).Rec(0x012D, {I});
  Save("many-objects.wmf", Many.Done());
  FinalizeApplication();
  return 0;
}
