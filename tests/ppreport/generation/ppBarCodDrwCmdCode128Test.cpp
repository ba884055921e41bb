// Code 128: auto-encoding, the checksum, the errors of hand-written code sets, and characters beyond
// ASCII, refused by name, never dropped and never read as a function or a control.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ppreport/generation/ppBarCodDrwCmd.h"

namespace {

std::string Ch(char32_t C) { return ppCode128Char(C); }
const std::string StartA = Ch(c128StartA), StartB = Ch(c128StartB), StartC = Ch(c128StartC), CodeA = Ch(c128CodeA),
                  CodeB = Ch(c128CodeB), CodeC = Ch(c128CodeC), Shift = Ch(c128Shift), FNC1 = Ch(c128FNC1);

TppBarCodeSettings Code128At100(bool AutoEncode) {
  TppBarCodeSettings S;
  S.BarCodeType = bcCode128;
  S.AutoEncode = AutoEncode;
  S.BarWidth = 0.01f;
  S.WideBarRatio = 3;
  S.Dpi = 100;
  return S;
}

size_t SymbolCount(const std::string& Pattern) { return (Pattern.size() - 13) / 11; }  // stop: 13 modules

}  // namespace

TEST(ppBarCodDrwCmdCode128Test, AutoEncodeChoosesCodeSets) {
  struct TCase {
    std::string Data, Encoded;
  };
  const TCase Cases[] = {
      {"1234abc", StartC + "1234" + CodeB + "abc"},
      {"ABC", StartA + "ABC"},
      {"abc", StartB + "abc"},
      {"a12b", StartB + "a12b"},  // a lone pair stays in code set B
      {"12ab", StartC + "12" + CodeB + "ab"},
      {"ab1234", StartB + "ab" + CodeC + "1234"},
      {"123", StartC + "12" + CodeA + "3"},
      {"ab\tcd", StartB + "ab" + Shift + "\t" + "cd"},  // one character of code set A
      {"\x01\x02" "a", StartA + "\x01\x02" + CodeB + "a"},
      // The code set characters already there are removed first.
      {StartA + "abc" + CodeC, StartB + "abc"},
      // A FNC1 before digit pairs joins code set C (GS1): the pairs after it stay whole.
      {FNC1 + "0112345678901231", StartC + FNC1 + "0112345678901231"},
      {"12" + FNC1 + "34", StartC + "12" + FNC1 + "34"},
      {FNC1 + "abc", StartB + FNC1 + "abc"},
  };
  for (const TCase& C : Cases) {
    const std::string Encoded = ppAutoEncode128(C.Data);
    EXPECT_EQ(Encoded, C.Encoded) << C.Data;
    EXPECT_EQ(ppAutoEncode128(Encoded), Encoded) << C.Data;
    // Encoding the rewritten data gives the same symbol.
    const TppBarCodeSymbol Symbol = ppEncodeSymbol(C.Data, Code128At100(true));
    EXPECT_EQ(Symbol.Data, C.Encoded);
    EXPECT_EQ(ppEncodeSymbol(Symbol.Data, Code128At100(true)).Pattern, Symbol.Pattern);
    EXPECT_EQ(ppEncodeSymbol(Symbol.Data, Code128At100(false)).Pattern, Symbol.Pattern);
  }
}

TEST(ppBarCodDrwCmdCode128Test, GoldenSymbol) {
  // Start B, "Wikipedia", checksum 92 ((104 + Σ value × position) mod 103), stop.
  EXPECT_EQ(ppEncodeSymbol("Wikipedia", Code128At100(true)).Pattern,
            "11010010000111010001101000011010011000010010100001101001010011110010110010000100001001101000011010"
            "010010110000111100100101100011101011");  // checked with zint
  // Twice as wide at 200 dpi, every module a narrow element.
  TppBarCodeSettings S = Code128At100(true);
  S.Dpi = 200;
  EXPECT_EQ(ppEncodeSymbol("Wikipedia", S).Pattern.size(), 2 * (11 * 11 + 13));
}

// Every ASCII character gives a symbol; every other character is refused by name. The letters whose
// Windows-1252 bytes are the symbology's function bytes ('É' 201, 'Ó' 211, 'ã' 227, 'ç' 231) among
// them: none may become a function or a control character of code set A.
TEST(ppBarCodDrwCmdCode128Test, AsciiIsEncodedAndEveryOtherCharacterRefusedByName) {
  const size_t Plain = SymbolCount(ppEncodeSymbol("xy", Code128At100(true)).Pattern);
  for (char32_t C = 0; C < 0x80; ++C) {
    const TppBarCodeSymbol Symbol = ppEncodeSymbol("x" + Ch(C) + "y", Code128At100(true));
    EXPECT_GT(SymbolCount(Symbol.Pattern), Plain) << int(C);
  }
  const auto Utf8 = [](char32_t C) {
    std::string S;
    if (C < 0x800) {
      S += static_cast<char>(0xC0 | (C >> 6));
    } else {
      S += static_cast<char>(0xE0 | (C >> 12));
      S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    }
    S += static_cast<char>(0x80 | (C & 0x3F));
    return S;
  };
  std::vector<char32_t> Others;
  for (char32_t C = 0x80; C <= 0xFF; ++C) Others.push_back(C);
  for (char32_t C : {0x3B1, 0x5D0, 0x20AC, 0xF0C8, 0xF0F3}) Others.push_back(C);  // α, א, €, beside the functions
  for (char32_t C : Others) {
    const std::string Letter = Utf8(C);
    for (bool Auto : {true, false}) {
      try {
        const TppBarCodeSymbol S = ppEncodeSymbol((Auto ? "PED000010" : StartB + "PED000010") + Letter, Code128At100(Auto));
        ADD_FAILURE() << std::hex << int(C) << " was encoded as " << S.Data;
      } catch (const EBarCodeError& E) {
        char Code[16];
        std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(C));
        EXPECT_NE(E.Character().find(Code), std::string::npos) << E.Character();
        // A letter is shown as itself as well; a control or a function by its number alone.
        EXPECT_EQ(E.Character().find(Letter) != std::string::npos, C >= 0xA0 && C < 0xE000) << E.Character();
        EXPECT_NE(E.Message().find(E.Character()), std::string::npos) << E.Message();
      }
    }
  }
  // What a reader shows: the printable ASCII characters; no functions, no controls.
  EXPECT_EQ(ppCode128HumanReadable(StartC + "1234" + CodeB + " abcd"), "1234 abcd");
  EXPECT_EQ(ppCode128HumanReadable(StartB + "a\t" + FNC1 + "~\x7f"), "a~");
  // A function character is no letter: Ch gives nothing for what Code 128 has no symbol for.
  EXPECT_EQ(Ch(0xE7), "");
  EXPECT_EQ(Ch(c128FNC1), "\xef\x83\x8f");
}

TEST(ppBarCodDrwCmdCode128Test, ErrorsOfHandWrittenCodeSets) {
  struct TCase {
    std::string Data;
    int Number;
  };
  const TCase Cases[] = {
      {"ABC", 451},
      {StartA + "A" + StartB + "B", 452},
      {StartA + "Aa", 453},
      {StartB + Ch(c128Control0 + 1), 454},
      {StartB + "\x01", 454},
      {StartC + "123", 455},
      {StartC + "1a", 456},
      {StartC + "1" + CodeB + "a", 456},
      {StartC + Ch(c128FNC3), 457},
      {StartC + Shift + "a", 457},
      {StartA + Shift + Shift + "a", 458},
      // A shift covers one symbol: not a change of code set, not the check.
      {StartA + Shift + CodeC + "12", 0},
      {StartA + "A" + Shift, 0},
      // The old function bytes are letters now, refused as any letter beyond ASCII.
      {"\xc3\x92" "1234", 0},
      {StartB + "\xc3\xa7", 0},
      {StartB + "\xe2\x82\xac", 0},  // the euro sign
      {StartB + "\xff", 0},
      {StartB + "\xc1\x81", 0},         // "A" written in two bytes
      {StartB + "\xe0\x81\x81", 0},     // and in three
      {StartB + "\xc3", 0},             // cut short
      {StartB + "\xed\xa0\x80", 0},     // a surrogate
  };
  for (const TCase& C : Cases) {
    try {
      const TppBarCodeSymbol S = ppEncodeSymbol(C.Data, Code128At100(false));
      ADD_FAILURE() << C.Data << " was encoded: " << S.Pattern;
    } catch (const EBarCodeError& E) {
      EXPECT_EQ(E.Number(), C.Number) << C.Data << ": " << E.Message();
      EXPECT_FALSE(E.Message().empty());
    }
  }
  // 453 names the character, and hands it to a language string's placeholder.
  try {
    ppEncodeSymbol(StartA + "A~", Code128At100(false));
    ADD_FAILURE();
  } catch (const EBarCodeError& E) {
    EXPECT_EQ(E.Argument(), "~");
    EXPECT_NE(E.Message().find('~'), std::string::npos);
  }
  // Auto-encoding refuses what hand-written data does.
  EXPECT_THROW(ppEncodeSymbol("\xe2\x82\xac", Code128At100(true)), EBarCodeError);
  EXPECT_THROW(ppAutoEncode128("a\xffz"), EBarCodeError);
}

TEST(ppBarCodDrwCmdCode128Test, HandWrittenCodeSets) {
  // FNC4 written by the data (CODE A in code set A), then a plain character: allowed.
  EXPECT_NO_THROW(ppEncodeSymbol(StartA + CodeA + "A", Code128At100(false)));
  // A shift to FNC4 of the other set, FNC1 to FNC3 in any set that has them.
  EXPECT_NO_THROW(ppEncodeSymbol(StartA + Shift + CodeB + "A", Code128At100(false)));
  EXPECT_NO_THROW(ppEncodeSymbol(StartC + FNC1 + "12", Code128At100(false)));
  EXPECT_NO_THROW(ppEncodeSymbol(StartB + Ch(c128FNC2) + "a" + Ch(c128FNC3), Code128At100(false)));
  // Start, nothing, check, stop.
  EXPECT_EQ(SymbolCount(ppEncodeSymbol(StartB, Code128At100(false)).Pattern), 2u);
}
