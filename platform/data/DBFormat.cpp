/*
 * Converts field values to and from text: money for display from the process-wide
 * FormatSettings(), and the ISO date and time text stored in the database. The parsing helpers
 * each read a fixed piece at a shared position Pos and move it past that piece. TryIsoToDateTime
 * then accepts the text only if that position reaches its end. Formatting decodes the value with
 * DecodeDate and DecodeTime, and throws EConvertError first for values it cannot write as text.
 */
#include "platform/data/DBFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/RtlConsts.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Two(int V) {
  char B[8];
  std::snprintf(B, sizeof B, "%02d", V);
  return B;
}

// Reads exactly N digits at S[Pos].
bool Digits(std::string_view S, size_t& Pos, size_t N, int& Out) {
  // The bounds check comes first, so short text fails without reading past its end; Pos and Out
  // change only on success.
  if (Pos + N > S.size()) return false;
  int V = 0;
  for (size_t I = 0; I < N; ++I) {
    char C = S[Pos + I];
    if (C < '0' || C > '9') return false;
    V = V * 10 + (C - '0');
  }
  Pos += N;
  Out = V;
  return true;
}

bool ParseDate(std::string_view S, size_t& Pos, TDateTime& D) {
  int Y, M, Dd;
  // Each part must have exactly its width, so a one-digit month such as "YYYY-M-DD" fails;
  // TryEncodeDate then checks the calendar.
  if (!Digits(S, Pos, 4, Y) || Pos >= S.size() || S[Pos++] != '-' || !Digits(S, Pos, 2, M) || Pos >= S.size() ||
      S[Pos++] != '-' || !Digits(S, Pos, 2, Dd))
    return false;
  return TryEncodeDate(Y, M, Dd, D);
}

bool ParseTime(std::string_view S, size_t& Pos, TDateTime& T) {
  int H, Mi, Sec = 0, Ms = 0;
  if (!Digits(S, Pos, 2, H) || Pos >= S.size() || S[Pos++] != ':' || !Digits(S, Pos, 2, Mi)) return false;
  if (Pos < S.size() && S[Pos] == ':') {
    ++Pos;
    if (!Digits(S, Pos, 2, Sec)) return false;
    if (Pos < S.size() && S[Pos] == '.') {
      ++Pos;
      // Any number of fraction digits; milliseconds are kept, rounded down.
      size_t Start = Pos;
      // Digits weigh 100, 10 and 1; after the third, Scale stays 0, so ".1239" gives 123 ms and
      // ".5" gives 500.
      int Scale = 100;
      while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') {
        Ms += (S[Pos] - '0') * Scale;
        Scale /= 10;
        ++Pos;
      }
      // A '.' with no digits after it fails.
      if (Pos == Start) return false;
    }
  }
  return TryEncodeTime(H, Mi, Sec, Ms, T);
}

}  // namespace

std::string DBCurrToStr(double V) {
  const TFormatSettings& FS = FormatSettings();
  return FloatToCurrencyStr(V, FS.CurrencyDecimals, FS);
}

bool TryIsoToDateTime(std::string_view S, TDateTime& Result) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  if (!S.empty() && (S.back() == 'Z' || S.back() == 'z')) S.remove_suffix(1);
  size_t Pos = 0;
  TDateTime D = 0, T = 0;
  // Text whose third character is ':' is a time alone and leaves D at 0.
  if (S.size() >= 3 && S[2] == ':') {
    if (!ParseTime(S, Pos, T)) return false;
  } else {
    if (!ParseDate(S, Pos, D)) return false;
    if (Pos < S.size() && (S[Pos] == ' ' || S[Pos] == 'T')) {
      ++Pos;
      if (!ParseTime(S, Pos, T)) return false;
    }
  }
  // Any text left over, such as a seconds field of three digits, fails the whole parse.
  if (Pos != S.size()) return false;
  // Before 1899-12-30 the day count is negative and the time still adds to its size.
  Result = D < 0 ? D - T : D + T;
  return true;
}

std::string DateToIso(TDateTime V) {
  // A date outside the years 1 to 9999 has no text that reads back as it.
  if (!IsDateInRange(V)) throw EConvertError(Format(SInvalidDate, {FloatToStr(V)}));
  int Y, M, D;
  DecodeDate(V, Y, M, D);
  char B[32];
  std::snprintf(B, sizeof B, "%04d-%02d-%02d", Y, M, D);
  return B;
}

std::string TimeToIso(TDateTime V) {
  if (!std::isfinite(V)) throw EConvertError(Format(SInvalidTime, {FloatToStr(V)}));
  int H, M, S, Ms;
  DecodeTime(V, H, M, S, Ms);
  std::string R = Two(H) + ":" + Two(M) + ":" + Two(S);
  // A whole second gives "HH:MM:SS"; otherwise three digits follow, so 5 ms gives ".005".
  if (Ms) {
    char B[8];
    std::snprintf(B, sizeof B, ".%03d", Ms);
    R += B;
  }
  return R;
}

std::string DateTimeToIso(TDateTime V) { return DateToIso(V) + " " + TimeToIso(V); }

bool TryDbTextToFloat(std::string_view S, double& Result) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  // std::from_chars rejects a leading '+' and uses '.' in every locale. It must also consume the
  // whole text, so "1.5x" fails.
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  if (S.empty()) return false;
  auto R = std::from_chars(S.data(), S.data() + S.size(), Result);
  return R.ec == std::errc() && R.ptr == S.data() + S.size();
}
