#include "platform/rtl/SpreadsheetText.h"

#include <charconv>
#include <cmath>

bool TextNeedsFormulaGuard(const std::string& Text) {
  // Spreadsheet programs trim the blanks and control characters before a cell's text ("\t=1+1" runs
  // as "=1+1"); the guard looks at what they would run.
  size_t Start = 0;
  while (Start < Text.size() && static_cast<unsigned char>(Text[Start]) <= ' ') ++Start;
  if (Start == Text.size()) return false;
  const char First = Text[Start];
  if (First != '=' && First != '+' && First != '-' && First != '@') return false;
  // A signed amount stays a number, in the locale's notation or with a decimal point.
  const std::string Trimmed = Text.substr(Start);
  double Number = 0;
  static const TFormatSettings Point = EnglishFormatSettings();
  return !CellTextIsNumber(Trimmed, FormatSettings(), Number) && !CellTextIsNumber(Trimmed, Point, Number);
}

bool CellTextIsNumber(const std::string& Text, const TFormatSettings& FS, double& Value) {
  std::string Plain;  // sign, digits, '.', exponent: what from_chars reads
  size_t I = 0;
  const size_t N = Text.size();
  if (I < N && (Text[I] == '-' || Text[I] == '+')) {
    if (Text[I] == '-') Plain += '-';
    ++I;
  }
  auto IsDigit = [&](size_t K) { return K < N && Text[K] >= '0' && Text[K] <= '9'; };
  const size_t IntStart = I;
  while (IsDigit(I)) Plain += Text[I++];
  size_t Group = I - IntStart;
  if (Group == 0) return false;
  if (Text[IntStart] == '0' && Group > 1) return false;  // "007" is a code, not seven
  bool Grouped = false;
  while (I < N && Text[I] == FS.ThousandSeparator && FS.ThousandSeparator != FS.DecimalSeparator) {
    if ((!Grouped && Group > 3) || Text[IntStart] == '0') return false;
    size_t K = I + 1, Start = K;
    while (IsDigit(K)) ++K;
    if (K - Start != 3) return false;
    Plain.append(Text, Start, 3);
    Grouped = true;
    Group = 3;
    I = K;
  }
  if (I < N && Text[I] == FS.DecimalSeparator) {
    Plain += '.';
    ++I;
    if (!IsDigit(I)) return false;
    while (IsDigit(I)) Plain += Text[I++];
  }
  if (I < N && (Text[I] == 'e' || Text[I] == 'E')) {
    Plain += 'e';
    ++I;
    if (I < N && (Text[I] == '-' || Text[I] == '+')) Plain += Text[I++];
    if (!IsDigit(I)) return false;
    while (IsDigit(I)) Plain += Text[I++];
  }
  if (I != N) return false;
  const auto R = std::from_chars(Plain.data(), Plain.data() + Plain.size(), Value);
  return R.ec == std::errc() && R.ptr == Plain.data() + Plain.size() && std::isfinite(Value);
}
