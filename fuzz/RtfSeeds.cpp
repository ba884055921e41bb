// Writes the long-text seeds of fuzz_rtf (fuzz/corpus/fuzz_rtf): single runs of 65,000 right-to-left,
// joining and combining characters, one paragraph of double-byte CJK text, each in its code page's
// bytes so that it fits one fuzz input; and a plain text of 131,068 distinct characters, beyond what
// a campaign's inputs hold, whole only when the seeds are replayed.
//   fuzz_rtf_seeds <repository folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/rtl/Win1252.h"

namespace {
std::filesystem::path Folder;

void Save(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Folder / Name, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// RTF of one paragraph in CodePage (its font's Charset) whose text is Count pieces that Next gives as
// bytes, in words of 2 to 7 pieces separated by spaces unless Words is false.
template <class TNext>
std::string OneParagraph(int CodePage, int Charset, bool Rtl, bool Words, int Count, TNext Next) {
  std::string S = "{\\rtf1\\ansi\\ansicpg" + std::to_string(CodePage) + "\\deff0{\\fonttbl{\\f0\\fcharset" +
                  std::to_string(Charset) + " Arial;}}\\pard" + (Rtl ? "\\rtlpar" : "") + "\\f0 ";
  std::minstd_rand Random(CodePage);
  for (int Made = 0, Word = 0; Made < Count; ++Made) {
    if (Words && Word == 0) {
      Word = 2 + static_cast<int>(Random() % 6);
      if (Made > 0) {
        S += ' ';
        continue;
      }
    }
    S += Next(Random);
    --Word;
  }
  return S + "}";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_rtf_seeds <repository folder>\n");
    return 2;
  }
  Folder = std::filesystem::path(argv[1]) / "fuzz/corpus/fuzz_rtf";
  std::filesystem::create_directories(Folder);
  auto Between = [](uint8_t First, uint8_t Last) {
    return [=](std::minstd_rand& R) { return std::string(1, static_cast<char>(First + R() % (Last - First + 1))); };
  };
  // Hebrew letters (windows-1255 alef to tav) and Arabic letters that join on both sides (windows-1256).
  Save("rtl-hebrew-run-65000.rtf", OneParagraph(1255, 177, true, true, 65000, Between(0xE0, 0xFA)));
  Save("rtl-arabic-joining-run-65000.rtf", OneParagraph(1256, 178, true, true, 65000, Between(0xC8, 0xD6)));
  // Vietnamese (windows-1258): letters each followed by a combining tone mark, 65,000 characters.
  Save("combining-run-65000.rtf", OneParagraph(1258, 163, false, false, 32500, [](std::minstd_rand& R) {
         static const char Marks[] = {'\xCC', '\xEC', '\xD2', '\xDE', '\xF2'};
         return std::string{static_cast<char>('a' + R() % 26), Marks[R() % 5]};
       }));
  // Chinese (GBK): random characters of the level-one and level-two tables, never a space.
  Save("cjk-one-paragraph.rtf", OneParagraph(936, 134, false, false, 32500, [](std::minstd_rand& R) {
         return std::string{static_cast<char>(0xB0 + R() % 0x28), static_cast<char>(0xA1 + R() % 0x5E)};
       }));
  // Every character from U+00A0 on that is no surrogate, private use or noncharacter, until 131,068,
  // in lines of 128.
  std::string Distinct;
  for (uint32_t C = 0xA0, Made = 0; Made < 131068; ++C) {
    const bool Skip = (C >= 0xD800 && C <= 0xF8FF) || (C >= 0xFDD0 && C <= 0xFDEF) || (C & 0xFFFE) == 0xFFFE;
    if (Skip) continue;
    AppendUtf8(Distinct, C);
    if (++Made % 128 == 0) Distinct += '\n';
  }
  Save("distinct-characters-131068.txt", Distinct);
  return 0;
}
