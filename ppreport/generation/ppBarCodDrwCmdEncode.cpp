// The symbologies other than Code 128: their data check, check digits and element tables. Every
// table is the published one of its symbology.
#include <cmath>

#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/generation/ppBarCodDrwCmd.h"
#include "ppreport/generation/ppBarCodDrwCmdPattern.h"
#include "ppreport/generation/ppGenConsts.h"

namespace {

// ---- UPC/EAN number sets A (odd parity, the standard's L), B (even, G) and C (right-hand, R).
constexpr std::string_view SetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr std::string_view SetB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                       "0111001", "0000101", "0010001", "0001001", "0010111"};
constexpr std::string_view SetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                       "1001110", "1010000", "1000100", "1001000", "1110100"};
// EAN-13: the sets of digits 2-7 by the first digit.
constexpr std::string_view EAN13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                              "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E, number system 0: the sets of the six digits by the check digit.
constexpr std::string_view UPCEParity[10] = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                             "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};
// EAN-2 by the value mod 4; EAN-5 by the last digit of its weighted sum.
constexpr std::string_view AddOn2Parity[4] = {"AA", "AB", "BA", "BB"};
constexpr std::string_view AddOn5Parity[10] = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                               "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

// Interleaved 2 of 5: the five elements of each digit, W wide.
constexpr std::string_view Int2of5Digits[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                                "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// Code 39: nine elements per character (bar first), 1 wide.
constexpr std::string_view Code39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr std::string_view Code39Elements[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

// Codabar: seven elements per character (bar first), 1 wide.
constexpr std::string_view CodabarChars = "0123456789-$:/.+ABCD";
constexpr std::string_view CodabarElements[20] = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001", "0100100", "0110000", "1001000",
    "0001100", "0011000", "1000101", "1010001", "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

// POSTNET: five bars per digit, 1 full.
constexpr std::string_view PostnetDigits[10] = {"11000", "00011", "00101", "00110", "01001",
                                                "01010", "01100", "10001", "10010", "10100"};

// FIM A, B and C: nine positions, 1 a bar.
constexpr std::string_view FIMPatterns[3] = {"110010011", "101101101", "110101011"};

constexpr TppDigitField UPCAFields[] = {{10, 45, 1, 5}, {50, 85, 6, 5}};
constexpr TppDigitField UPCEFields[] = {{3, 45, 0, 6}};
constexpr TppDigitField EAN13Fields[] = {{3, 45, 1, 6}, {50, 92, 7, 6}};
constexpr TppDigitField EAN8Fields[] = {{3, 31, 0, 4}, {36, 64, 4, 4}};

// Any byte outside '0'-'9' is refused, including every byte of a UTF-8 character beyond ASCII.
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int DigitOf(char C) { return C - '0'; }
char UpCase(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }
// Gives the digit that brings Sum up to a multiple of ten: a sum of 57 gives '3', and a sum of 60
// gives (10 - 0) % 10, which is '0'.
char CheckChar(int Sum) { return static_cast<char>('0' + (10 - Sum % 10) % 10); }

// The bytes of the UTF-8 character that starts at I (one byte where they are not UTF-8).
std::string_view CharAt(std::string_view S, size_t I) {
  const unsigned char Lead = static_cast<unsigned char>(S[I]);
  const size_t Length = Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
  return S.substr(I, Length);
}

[[noreturn]] void RefuseChar(int Number, const char* Text, std::string_view Data, size_t I) {
  // The error names the character at I, so the user sees which character was refused, not only the
  // rule.
  throw EBarCodeError(Number, Text, {}, ppBarCodeCharName(CharAt(Data, I)));
}

// The first character that is not a digit, or npos.
size_t FirstNonDigit(std::string_view S) {
  for (size_t I = 0; I < S.size(); ++I)
    if (!IsDigit(S[I])) return I;
  return std::string_view::npos;
}

// An empty string counts as all digits, so callers that need data check its length themselves.
bool AllDigits(std::string_view S) { return FirstNonDigit(S) == std::string_view::npos; }

void CheckDigits(std::string_view Data, int Number, const char* Text) {
  if (const size_t I = FirstNonDigit(Data); I != std::string_view::npos) RefuseChar(Number, Text, Data, I);
}

// The null byte is never among a set, whatever Set holds.
bool Among(std::string_view Set, char C) { return C != '\0' && Set.find(C) != std::string_view::npos; }

// The UPC-E check digit is the one of its UPC-A expansion, computed over those eleven digits.
char UPCECheckDigit(std::string_view SixDigits) { return ppCalcUPCCheckDigit(ppExpandUPCE(SixDigits)); }

// The fixed-length UPC and EAN data: its length without the check digit, the language strings (and
// texts) of its three faults, its name and its check digit.
struct TFixedRule {
  // The number of digits without the check digit; the data may have this many digits or one more.
  size_t Length;
  int LengthNo;
  const char* LengthText;
  int NoCheckNo;
  const char* NoCheckText;
  int DigitsNo;
  const char* DigitsText;
  const char* Name;
  // Takes exactly Length digits and returns the check digit as a character.
  char (*Check)(std::string_view);
};

const TFixedRule& FixedRule(TppBarCodeType Type) {
  static const TFixedRule UPCA{11, 438, SppUPCALength, 439, SppUPCANoCheck, 440, SppUPCADigits, "UPC-A",
                               ppCalcUPCCheckDigit};
  static const TFixedRule UPCE{6, 648, SppUPCELength, 649, SppUPCENoCheck, 650, SppUPCEDigits, "UPC-E", UPCECheckDigit};
  static const TFixedRule EAN13{12, 431, SppEAN13Length, 432, SppEAN13NoCheck, 433, SppEAN13Digits, "EAN-13",
                                ppCalcEAN13CheckDigit};
  static const TFixedRule EAN8{7, 645, SppEAN8Length, 646, SppEAN8NoCheck, 647, SppEAN8Digits, "EAN-8",
                               ppCalcUPCCheckDigit};
  // Any type other than the first three gets the EAN-8 rule, so this is only called for the four
  // fixed-length types.
  return Type == bcUPC_A ? UPCA : Type == bcUPC_E ? UPCE : Type == bcEAN_13 ? EAN13 : EAN8;
}

// Digits, then the length with and without the check digit. A check digit given must be the data's:
// the symbol would otherwise carry another number (with one computed in its place) or one no reader
// takes.
void CheckFixed(std::string_view Data, bool CalcCheckDigit, const TFixedRule& R) {
  // Digits are checked first, so a length error is raised only for data made of digits.
  CheckDigits(Data, R.DigitsNo, R.DigitsText);
  if (Data.size() != R.Length && Data.size() != R.Length + 1) ppBarCodeError(R.LengthNo, R.LengthText);
  // Data without its check digit is accepted only when the check digit is to be computed.
  if (Data.size() == R.Length && !CalcCheckDigit) ppBarCodeError(R.NoCheckNo, R.NoCheckText);
  if (Data.size() == R.Length + 1) {
    // For UPC-A, "03600029145" gives '2', so "036000291452" passes and "036000291453" is refused,
    // naming both digits.
    const char Given = Data[R.Length], Own = R.Check(Data.substr(0, R.Length));
    if (Given != Own)
      throw EBarCodeError(0, Format(SppCheckDigitWrong, {std::string(R.Name), std::string(1, Given), std::string(1, Own)}),
                          {}, ppBarCodeCharName(Data.substr(R.Length, 1)));
  }
}

void CheckCode39(std::string_view Data) {
  constexpr std::string_view Inner = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
  for (size_t I = 0; I < Data.size(); ++I) {
    const char C = UpCase(Data[I]);
    const bool AtEnd = I == 0 || I + 1 == Data.size();
    // A '*' is allowed only as the first or last character. Small letters pass as their capitals.
    if (!Among(Inner, C) && !(AtEnd && C == '*')) RefuseChar(430, SppCode39Chars, Data, I);
  }
}

void CheckCodabar(std::string_view Data) {
  constexpr std::string_view Letters = "ABCD";
  for (size_t I = 0; I < Data.size(); ++I)
    if (!Among(CodabarChars, UpCase(Data[I]))) RefuseChar(652, SppCodabarChars, Data, I);
  // Needs at least two characters, a start letter and a stop letter, both A-D in either case.
  if (Data.size() < 2 || !Among(Letters, UpCase(Data.front())) || !Among(Letters, UpCase(Data.back())))
    ppBarCodeError(653, SppCodabarEnds);
  for (size_t I = 1; I + 1 < Data.size(); ++I)
    if (Among(Letters, UpCase(Data[I]))) RefuseChar(654, SppCodabarMiddle, Data, I);
}

void AddEANDigits(TppPatternBuilder& P, std::string_view Digits, std::string_view Sets) {
  // Sets[I] picks the number set of digit I, so Sets must be at least as long as Digits.
  for (size_t I = 0; I < Digits.size(); ++I) P.Modules(ppEANDigitPattern(Sets[I], DigitOf(Digits[I])));
}

std::string EncodeUPCA(std::string& Data, bool Calc, TppPatternBuilder& P) {
  if (Calc) {
    // Drops any check digit given, which CheckFixed has already matched against this one, and
    // appends the computed digit.
    Data.resize(11);
    Data += ppCalcUPCCheckDigit(Data);
  }
  // The pattern is 3 guard modules, 6 × 7 left-hand modules, 5 centre modules, 6 × 7 right-hand
  // modules and 3 guard modules, which is 95 modules.
  P.Modules("101");
  AddEANDigits(P, std::string_view(Data).substr(0, 6), "AAAAAA");
  P.Modules("01010");
  AddEANDigits(P, std::string_view(Data).substr(6, 6), "CCCCCC");
  P.Modules("101");
  return P.Take();
}

std::string EncodeUPCE(std::string& Data, bool Calc, TppPatternBuilder& P) {
  if (Calc) {
    Data.resize(6);
    Data += ppCalcUPCCheckDigit(ppExpandUPCE(Data));
  }
  P.Modules("101");
  // The digit after the six data digits, which is the check digit, picks their parity. The end
  // guard takes six modules, so the pattern has 3 + 42 + 6 = 51 modules.
  AddEANDigits(P, std::string_view(Data).substr(0, 6), UPCEParity[DigitOf(Data[6])]);
  P.Modules("010101");
  return P.Take();
}

std::string EncodeEAN13(std::string& Data, bool Calc, TppPatternBuilder& P) {
  if (Calc) {
    Data.resize(12);
    Data += ppCalcEAN13CheckDigit(Data);
  }
  P.Modules("101");
  // The first digit gets no bars of its own: it only picks the number sets of digits 2-7.
  AddEANDigits(P, std::string_view(Data).substr(1, 6), EAN13Parity[DigitOf(Data[0])]);
  P.Modules("01010");
  AddEANDigits(P, std::string_view(Data).substr(7, 6), "CCCCCC");
  P.Modules("101");
  return P.Take();
}

std::string EncodeEAN8(std::string& Data, bool Calc, TppPatternBuilder& P) {
  if (Calc) {
    Data.resize(7);
    Data += ppCalcUPCCheckDigit(Data);
  }
  P.Modules("101");
  // The pattern has 3 + 28 + 5 + 28 + 3 = 67 modules.
  AddEANDigits(P, std::string_view(Data).substr(0, 4), "AAAA");
  P.Modules("01010");
  AddEANDigits(P, std::string_view(Data).substr(4, 4), "CCCC");
  P.Modules("101");
  return P.Take();
}

std::string EncodeInt2of5(std::string& Data, bool Calc, TppPatternBuilder& P) {
  // An even count already carries its check digit (or needs none), so encoding again adds nothing.
  if (Calc && Data.size() % 2 == 1) Data += ppCalcInt2of5CheckDigit(Data);
  // The start pattern is four narrow elements, bar first.
  P.Narrow('1');
  P.Narrow('0');
  P.Narrow('1');
  P.Narrow('0');
  // Each pair puts its first digit on the bars and its second on the spaces between them. The
  // validation leaves an even count by this point.
  for (size_t I = 0; I + 1 < Data.size(); I += 2) {
    const std::string_view Bars = Int2of5Digits[DigitOf(Data[I])], Spaces = Int2of5Digits[DigitOf(Data[I + 1])];
    for (size_t K = 0; K < 5; ++K) {
      Bars[K] == 'W' ? P.Wide('1') : P.Narrow('1');
      Spaces[K] == 'W' ? P.Wide('0') : P.Narrow('0');
    }
  }
  // The stop pattern is a wide bar, a narrow space and a narrow bar.
  P.Wide('1');
  P.Narrow('0');
  P.Narrow('1');
  return P.Take();
}

// Each character's elements alternate bar and space from a bar; Gap space columns follow each one.
void AddWideNarrow(TppPatternBuilder& P, std::string_view Elements, int Gap) {
  for (size_t K = 0; K < Elements.size(); ++K) {
    const char Module = K % 2 == 0 ? '1' : '0';
    // A '1' element is drawn wide, anything else narrow. Even positions are bars.
    Elements[K] == '1' ? P.Wide(Module) : P.Narrow(Module);
  }
  P.Add(Gap, '0');
}

std::string EncodeCode39(std::string_view Data, const TppBarCodeSettings& S, TppPatternBuilder& P) {
  std::string Text(Data);
  // The validation refuses empty data, so front() and back() have a character. Start and stop
  // asterisks are added only where they are missing.
  if (Text.front() != '*') Text.insert(Text.begin(), '*');
  if (Text.back() != '*') Text += '*';
  // Two narrow widths, rounded as one product.
  const int Gap = ppBarColumns(static_cast<long double>(S.BarWidth) * 2 * S.Dpi);
  for (char C : Text) AddWideNarrow(P, Code39Elements[Code39Chars.find(UpCase(C))], Gap);
  return P.Take();
}

std::string EncodeCodabar(std::string_view Data, const TppBarCodeSettings& S, TppPatternBuilder& P) {
  // The gap between Codabar characters is one narrow width, rounded from the product.
  const int Gap = ppBarColumns(static_cast<long double>(S.BarWidth) * S.Dpi);
  for (char C : Data) AddWideNarrow(P, CodabarElements[CodabarChars.find(UpCase(C))], Gap);
  return P.Take();
}

std::string EncodeMSI(std::string_view Data, bool Calc, TppPatternBuilder& P) {
  std::string Text(Data);
  // The check digit goes into the local copy only, so it is drawn but the data string is left as
  // it is.
  if (Calc) Text += ppCalcMSICheckDigit(Data);
  P.Modules("110");
  for (char C : Text)
    for (int Bit = 3; Bit >= 0; --Bit) P.Modules((DigitOf(C) >> Bit) & 1 ? "110" : "100");
  P.Modules("100100");
  return P.Take();
}

std::string EncodePostnet(std::string_view Data, TppPatternBuilder& P) {
  const int Bar = P.Widths().Narrow;
  // The gap is 1.375 bar widths: a 3-column bar gives round(4.125), which is 4 columns.
  const int Gap = ppBarColumns(Bar * 1.375L);
  const auto AddDigit = [&](int Digit) {
    for (char Full : PostnetDigits[Digit]) {
      // Pattern '2' is a full bar and '1' a half bar; every bar of a digit is followed by a gap.
      P.Add(Bar, Full == '1' ? '2' : '1');
      P.Add(Gap, '0');
    }
  };
  P.Add(Bar, '2');
  P.Add(Gap, '0');
  for (char C : Data)
    if (C != '-') AddDigit(DigitOf(C));
  AddDigit(DigitOf(ppCalcPostnetCheckDigit(Data)));
  P.Add(Bar, '2');
  return P.Take();
}

std::string EncodeFIM(std::string_view Data, TppPatternBuilder& P) {
  // The validation lets only A-C through, in either case, so the index is 0-2. Each position is
  // one narrow column followed by a narrow space.
  for (char Position : FIMPatterns[UpCase(Data[0]) - 'A']) {
    P.Narrow(Position);
    P.Narrow('0');
  }
  return P.Take();
}

}  // namespace

[[noreturn]] void ppBarCodeError(int Number, const char* Text) { throw EBarCodeError(Number, Text); }

int ppBarColumns(long double X) {
  // Zero, negative and NaN all fail X > 0 and give no columns.
  if (!(X > 0)) return 0;  // also what is not a number
  // Widths at or beyond the pattern limit fail rather than being clipped.
  if (X >= static_cast<long double>(ppMaxBarCodePattern)) ppBarCodeError(0, SppBarCodeTooWide);
  return static_cast<int>(Round(X));
}

TppBarElementWidths ppBarElementWidths(float BarWidth, float WideBarRatio, int Dpi) {
  // Both products are held in single precision before they are rounded.
  const float NarrowProduct = BarWidth * static_cast<float>(Dpi);
  // The wide product comes from the unrounded narrow one. With a product of 2.4 and a ratio of
  // 2.5, narrow is 2 columns but wide is round(6.0), which is 6, not 5.
  const float WideProduct = NarrowProduct * WideBarRatio;
  return {ppBarColumns(NarrowProduct), ppBarColumns(WideProduct)};
}

bool ppHasBarCodeData(std::string_view Data) {
  for (char C : Data)
    if (static_cast<unsigned char>(C) > ' ') return true;
  return false;
}

void ppCheckBarCodeData(TppBarCodeType Type, std::string_view Data, bool CalcCheckDigit) {
  if (Data.empty()) ppBarCodeError(0, SppBarCodeNoData);
  switch (Type) {
    case bcUPC_A:
    case bcUPC_E:
    case bcEAN_13:
    case bcEAN_8: CheckFixed(Data, CalcCheckDigit, FixedRule(Type)); break;
    case bcInt2of5:
      CheckDigits(Data, 434, SppInt2of5Digits);
      if (Data.size() % 2 == 1 && !CalcCheckDigit) ppBarCodeError(435, SppInt2of5Odd);
      break;
    // Code 128 data is checked while it is decoded for encoding.
    case bcCode128: break;
    case bcCode39: CheckCode39(Data); break;
    case bcPostnet: {
      for (size_t I = 0; I < Data.size(); ++I)
        if (!IsDigit(Data[I]) && Data[I] != '-') RefuseChar(436, SppPostnetChars, Data, I);
      // Dashes alone are refused: at least one digit must be present.
      if (Data.find_first_of("0123456789") == std::string_view::npos) ppBarCodeError(0, SppPostnetNoDigits);
      break;
    }
    case bcFIM:
      if (!Among("ABC", UpCase(Data[0]))) RefuseChar(651, SppFIMData, Data, 0);
      // The first character must also be the only one; the error names the character that follows
      // it.
      if (CharAt(Data, 0).size() < Data.size()) RefuseChar(651, SppFIMData, Data, CharAt(Data, 0).size());
      break;
    case bcCodabar: CheckCodabar(Data); break;
    case bcMSI: CheckDigits(Data, 0, SppMSIDigits); break;
  }
}

std::string ppBarCodeCharName(std::string_view Utf8Char) {
  if (Utf8Char.empty()) return {};
  const unsigned char Lead = static_cast<unsigned char>(Utf8Char[0]);
  char32_t C = Lead;
  const size_t More = Lead < 0x80 ? 0 : Lead >= 0xC2 && Lead <= 0xDF ? 1 : Lead >= 0xE0 && Lead <= 0xEF ? 2
                                      : Lead >= 0xF0 && Lead <= 0xF4 ? 3 : 9;
  // The byte count must match the lead byte exactly. A lead byte that can never start UTF-8 makes
  // More 9, so the check fails for all but a ten-byte string.
  bool Valid = More + 1 == Utf8Char.size();
  if (Valid && More > 0) {
    C = Lead & (0x3F >> More);
    for (size_t K = 1; K <= More; ++K) {
      const unsigned char Next = static_cast<unsigned char>(Utf8Char[K]);
      Valid = Valid && (Next & 0xC0) == 0x80;
      C = (C << 6) | (Next & 0x3F);
    }
  }
  // A string that does not decode is named by its lead byte, for example "byte 0xC3".
  if (!Valid) return Format("byte 0x%s", {IntToHex(Lead, 2)});
  const std::string Code = "U+" + IntToHex(static_cast<uint64_t>(C), 4);
  // Controls and the functions' private use characters show nothing: their number alone.
  if (C < 0x20 || (C >= 0x7F && C < 0xA0) || (C >= 0xE000 && C <= 0xF8FF)) return Code;
  // A visible character is shown with its code point, so "é" gives "\"é\" (U+00E9)". IntToHex pads
  // the code point to at least four digits.
  return "\"" + std::string(Utf8Char) + "\" (" + Code + ")";
}

TppBarCodeSymbol ppEncodeSymbol(std::string_view Data, const TppBarCodeSettings& S) {
  if (!ppHasBarCodeData(Data)) ppBarCodeError(0, SppBarCodeNoData);
  ppCheckBarCodeData(S.BarCodeType, Data, S.CalcCheckDigit);
  TppPatternBuilder P(ppBarElementWidths(S.BarWidth, S.WideBarRatio, S.Dpi));
  // Symbol.Data starts as a copy of the input. The encoders may lengthen it with a check digit, or
  // rewrite it for Code 128 auto-encoding, so callers get the data that was drawn.
  TppBarCodeSymbol Symbol{std::string(Data), {}};
  std::string& D = Symbol.Data;
  switch (S.BarCodeType) {
    case bcUPC_A: Symbol.Pattern = EncodeUPCA(D, S.CalcCheckDigit, P); break;
    case bcUPC_E: Symbol.Pattern = EncodeUPCE(D, S.CalcCheckDigit, P); break;
    case bcEAN_13: Symbol.Pattern = EncodeEAN13(D, S.CalcCheckDigit, P); break;
    case bcEAN_8: Symbol.Pattern = EncodeEAN8(D, S.CalcCheckDigit, P); break;
    case bcInt2of5: Symbol.Pattern = EncodeInt2of5(D, S.CalcCheckDigit, P); break;
    // Code 128 builds its own pattern and needs only the element widths.
    case bcCode128: Symbol.Pattern = ppEncodeCode128(D, S.AutoEncode, P.Widths()); break;
    case bcCode39: Symbol.Pattern = EncodeCode39(D, S, P); break;
    case bcPostnet: Symbol.Pattern = EncodePostnet(D, P); break;
    case bcFIM: Symbol.Pattern = EncodeFIM(D, P); break;
    case bcCodabar: Symbol.Pattern = EncodeCodabar(D, S, P); break;
    case bcMSI: Symbol.Pattern = EncodeMSI(D, S.CalcCheckDigit, P); break;
  }
  // Code 39 and Codabar have capitals only: a small letter is drawn, read and written under the bars
  // as its capital.
  if (S.BarCodeType == bcCode39 || S.BarCodeType == bcCodabar)
    for (char& C : D) C = UpCase(C);
  return Symbol;
}

std::string ppEncodeAddOn(std::string_view AddOnCode, const TppBarCodeSettings& S) {
  const TppBarCodeType T = S.BarCodeType;
  // Only UPC and EAN symbols take an add-on. Empty add-on data, or any other symbology, gives an
  // empty pattern without error.
  if (AddOnCode.empty() || (T != bcUPC_A && T != bcUPC_E && T != bcEAN_13 && T != bcEAN_8)) return {};
  if (!AllDigits(AddOnCode)) ppBarCodeError(0, SppAddOnDigits);
  if (AddOnCode.size() != 2 && AddOnCode.size() != 5) ppBarCodeError(424, SppAddOnLength);
  // Every module of the add-on is a narrow element.
  TppPatternBuilder P({ppBarElementWidths(S.BarWidth, S.WideBarRatio, S.Dpi).Narrow, 0});
  std::string_view Sets;
  if (AddOnCode.size() == 2) {
    // EAN-2 parity comes from the value mod 4: "34" gives 34 % 4 = 2, so "BA".
    Sets = AddOn2Parity[(DigitOf(AddOnCode[0]) * 10 + DigitOf(AddOnCode[1])) % 4];
  } else {
    // EAN-5 weights its digits 3, 9, 3, 9, 3: "52495" gives 3 × 14 + 9 × 11 = 141, and 141 % 10 =
    // 1.
    const int Sum = 3 * (DigitOf(AddOnCode[0]) + DigitOf(AddOnCode[2]) + DigitOf(AddOnCode[4])) +
                    9 * (DigitOf(AddOnCode[1]) + DigitOf(AddOnCode[3]));
    Sets = AddOn5Parity[Sum % 10];
  }
  // A start of "1011" and a "01" separator between digits make 4 + 14 + 2 = 20 modules for EAN-2
  // and 4 + 35 + 8 = 47 for EAN-5.
  P.Modules("1011");
  for (size_t I = 0; I < AddOnCode.size(); ++I) {
    if (I > 0) P.Modules("01");
    P.Modules(ppEANDigitPattern(Sets[I], DigitOf(AddOnCode[I])));
  }
  return P.Take();
}

char ppCalcUPCCheckDigit(std::string_view Digits) {
  int Sum = 0;
  // Weights are 3 on even positions from the left, which is right for the odd lengths of UPC-A and
  // EAN-8: "03600029145" gives 3 × 14 + 16 = 58, so '2'.
  for (size_t I = 0; I < Digits.size(); ++I) Sum += DigitOf(Digits[I]) * (I % 2 == 0 ? 3 : 1);
  return CheckChar(Sum);
}

char ppCalcEAN13CheckDigit(std::string_view Digits) {
  int Sum = 0;
  // Weights are 1 on even positions and 3 on odd ones, for twelve digits: "400638133393" gives 20
  // + 3 × 23 = 89, so '1'.
  for (size_t I = 0; I < Digits.size(); ++I) Sum += DigitOf(Digits[I]) * (I % 2 == 1 ? 3 : 1);
  return CheckChar(Sum);
}

// Uses the UPC weights, so for the odd-length data it is called for, the rightmost digit gets
// weight 3.
char ppCalcInt2of5CheckDigit(std::string_view Digits) { return ppCalcUPCCheckDigit(Digits); }

char ppCalcMSICheckDigit(std::string_view Digits) {
  int Sum = 0;
  for (size_t K = 0; K < Digits.size(); ++K) {
    int D = DigitOf(Digits[Digits.size() - 1 - K]);
    // Counts from the right and doubles every other digit, starting with the last, subtracting 9
    // from a double over 9: "1234" gives 8 + 3 + 4 + 1 = 16, so '4'.
    if (K % 2 == 0) D = D * 2 > 9 ? D * 2 - 9 : D * 2;
    Sum += D;
  }
  return CheckChar(Sum);
}

char ppCalcPostnetCheckDigit(std::string_view Digits) {
  int Sum = 0;
  for (char C : Digits)
    if (C != '-') Sum += DigitOf(C);
  return CheckChar(Sum);
}

std::string ppExpandUPCE(std::string_view D) {
  // Reads only the first six characters, so a seventh, the check digit, may follow. Every branch
  // yields eleven digits without a check digit, starting with number system 0.
  if (D.size() < 6 || !AllDigits(D.substr(0, 6))) ppBarCodeError(650, SppUPCEDigits);
  const std::string_view M = D.substr(0, 5);  // d1-d5
  switch (D[5]) {
    case '0':
    case '1':
    // For example, "123450" expands to "01200000345".
    case '2': return std::string("0") + D[0] + D[1] + D[5] + "0000" + D[2] + D[3] + D[4];
    case '3': return std::string("0") + std::string(D.substr(0, 3)) + "00000" + D[3] + D[4];
    case '4': return std::string("0") + std::string(D.substr(0, 4)) + "00000" + D[4];
    default: return std::string("0") + std::string(M) + "0000" + D[5];
  }
}

std::string_view ppEANDigitPattern(char Set, int Digit) {
  // A digit out of range gives an empty pattern, which adds no modules.
  if (Digit < 0 || Digit > 9) return {};
  switch (Set) {
    case 'A': return SetA[Digit];
    case 'B': return SetB[Digit];
    // Any set letter other than 'A' or 'B' selects set C.
    default: return SetC[Digit];
  }
}

std::span<const TppDigitField> ppDigitFields(TppBarCodeType Type) {
  switch (Type) {
    case bcUPC_A: return UPCAFields;
    case bcUPC_E: return UPCEFields;
    case bcEAN_13: return EAN13Fields;
    case bcEAN_8: return EAN8Fields;
    // Symbologies that have no entries here get an empty span.
    default: return {};
  }
}
