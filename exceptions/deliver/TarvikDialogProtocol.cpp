/*
 * Encodes and parses the field messages exchanged with the dialog program, converts replies to and
 * from messages, and reads the numbers and list rows in them. ParseDialogMessage works on a
 * growing buffer: it reports NeedMore until a whole message, ending with the "end" field, is
 * present. This lets a reader append received bytes and parse again. DecodeDialogReply checks each
 * field strictly, so a malformed reply raises instead of being read as a choice.
 */
#include "exceptions/deliver/TarvikDialogProtocol.h"

#include <algorithm>
#include <climits>

#include "platform/rtl/SysUtils.h"

namespace {
bool NameChar(char C) { return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'); }

bool Flag(const TDialogMessage& M, std::string_view Name) {
  // A missing flag reads as "0". Only "0" and "1" are accepted; anything else raises.
  std::string V = DialogField(M, Name, "0");
  if (V != "0" && V != "1") throw EReadError("The dialog program's reply has a bad \"" + std::string(Name) + "\" flag.");
  return V == "1";
}
}  // namespace

std::string EncodeDialogMessage(const TDialogMessage& Fields) {
  std::string Out;
  for (const auto& [Name, Value] : Fields) {
    Out += Name;
    Out += ' ';
    // Example: {"kind", "progress"} becomes "kind 8\nprogress\n", and the message closes with "end
    // 0\n\n".
    Out += std::to_string(Value.size());
    Out += '\n';
    Out += Value;
    Out += '\n';
  }
  Out += "end 0\n\n";
  return Out;
}

TDialogParse ParseDialogMessage(std::string_view Bytes, TDialogMessage& Out, size_t& Used, std::string& Error) {
  Out.clear();
  size_t Pos = 0;
  for (;;) {
    // Pos counts the bytes of all fields read so far, so a message built from many small fields is
    // still held to the limit.
    if (Pos > DialogMessageLimit) {
      Error = "the message is too long";
      return TDialogParse::Damaged;
    }
    size_t NameEnd = Pos;
    while (NameEnd < Bytes.size() && NameChar(Bytes[NameEnd]) && NameEnd - Pos < 32) ++NameEnd;
    if (NameEnd == Bytes.size()) return TDialogParse::NeedMore;
    if (NameEnd == Pos || Bytes[NameEnd] != ' ') {
      Error = "a field name is damaged at byte " + std::to_string(NameEnd);
      return TDialogParse::Damaged;
    }
    size_t P = NameEnd + 1;
    size_t Count = 0;
    size_t Digits = 0;
    // At most nine digits, so Count stays below 10^9. A tenth digit leaves P on a digit, which
    // fails the check for a newline.
    while (P < Bytes.size() && Bytes[P] >= '0' && Bytes[P] <= '9' && Digits < 9) {
      Count = Count * 10 + static_cast<size_t>(Bytes[P] - '0');
      ++P;
      ++Digits;
    }
    if (P == Bytes.size()) return TDialogParse::NeedMore;
    // One spelling per count: no leading zeros.
    if (Digits == 0 || (Digits > 1 && Bytes[NameEnd + 1] == '0') || Bytes[P] != '\n' || Count > DialogMessageLimit) {
      Error = "a byte count is damaged at byte " + std::to_string(P);
      return TDialogParse::Damaged;
    }
    ++P;
    // A whole field needs Count value bytes plus the newline after them.
    if (Bytes.size() - P < Count + 1) {
      // A count that would run past the limit is rejected now, not after waiting for bytes that
      // could never be accepted.
      if (P + Count > DialogMessageLimit) {
        Error = "the message is too long";
        return TDialogParse::Damaged;
      }
      return TDialogParse::NeedMore;
    }
    if (Bytes[P + Count] != '\n') {
      Error = "a value does not end at byte " + std::to_string(P + Count);
      return TDialogParse::Damaged;
    }
    std::string_view Name = Bytes.substr(Pos, NameEnd - Pos);
    if (Name == "end") {
      if (Count != 0) {
        Error = "the end field carries a value";
        return TDialogParse::Damaged;
      }
      // Used points just past the end field's closing newline, where the next message starts.
      Used = P + 1;
      return TDialogParse::Complete;
    }
    Out.emplace_back(std::string(Name), std::string(Bytes.substr(P, Count)));
    Pos = P + Count + 1;
  }
}

std::string DialogField(const TDialogMessage& M, std::string_view Name, const std::string& Default) {
  for (const auto& F : M)
    if (F.first == Name) return F.second;
  return Default;
}

std::array<std::string, 7> DialogRowCells(std::string_view Row) {
  std::array<std::string, 7> Cells;
  for (size_t I = 0; I < Cells.size(); ++I) {
    const size_t Tab = Row.find('\t');
    Cells[I] = std::string(Row.substr(0, Tab));
    // Without another tab, this cell takes the rest of the row and the remaining cells stay empty.
    // After the seventh cell, anything further is dropped.
    if (Tab == std::string_view::npos) break;
    Row.remove_prefix(Tab + 1);
  }
  return Cells;
}

long long DialogNumber(std::string_view Text, long long Default, long long Min, long long Max) {
  const bool Minus = !Text.empty() && Text[0] == '-';
  // "-" or "+" alone leaves nothing, so Default is returned.
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) Text.remove_prefix(1);
  if (Text.empty() || Text.find_first_not_of("0123456789") != std::string_view::npos) return Default;
  // Digits past what a long long holds only say the value is beyond the range.
  long long V = 0;
  for (char C : Text) {
    // Accumulation stops before V * 10 + 9 could exceed LLONG_MAX, so V never overflows and
    // negating it is always defined.
    if (V > (LLONG_MAX - 9) / 10) break;
    V = V * 10 + (C - '0');
  }
  return std::clamp(Minus ? -V : V, Min, Max);
}

long long DialogNumberField(const TDialogMessage& M, std::string_view Name, long long Default, long long Min,
                            long long Max) {
  for (const auto& F : M)
    if (F.first == Name) return DialogNumber(F.second, Default, Min, Max);
  return Default;
}

std::vector<std::string> DialogFields(const TDialogMessage& M, std::string_view Name) {
  std::vector<std::string> R;
  for (const auto& F : M)
    if (F.first == Name) R.push_back(F.second);
  return R;
}

TDialogMessage EncodeDialogReply(const TDialogReply& R) {
  auto B = [](bool V) { return std::string(V ? "1" : "0"); };
  // Every field is written, so DecodeDialogReply finds each one.
  return {{"shown", B(R.Shown)},
          {"send", B(R.SendMailChecked)},
          {"shot", B(R.AttachScreenshotChecked)},
          {"copy", B(R.CopyToClipboardChecked)},
          {"terminate", B(R.TerminateRequested)},
          {"reproduce", R.ReproduceText},
          {"ready", B(R.Ready)},
          {"status", R.Status},
          {"progress", std::to_string(R.Progress)},
          {"answer", std::to_string(R.Answer)}};
}

TDialogReply DecodeDialogReply(const TDialogMessage& M) {
  TDialogReply R;
  R.Shown = Flag(M, "shown");
  R.SendMailChecked = Flag(M, "send");
  R.AttachScreenshotChecked = Flag(M, "shot");
  R.CopyToClipboardChecked = Flag(M, "copy");
  R.TerminateRequested = Flag(M, "terminate");
  R.Ready = Flag(M, "ready");
  R.ReproduceText = DialogField(M, "reproduce");
  R.Status = DialogField(M, "status");
  std::string P = DialogField(M, "progress", "0");
  int64_t V = StrToIntDef(P, -1);
  // One to three plain digits in 0..100. This rejects signs and blanks as well as values out of
  // range.
  if (P.empty() || P.size() > 3 || V < 0 || V > 100 || P.find_first_not_of("0123456789") != std::string::npos)
    throw EReadError("The dialog program's reply has a bad \"progress\" value.");
  R.Progress = static_cast<int>(V);
  std::string A = DialogField(M, "answer", "0");
  if (A != "0" && A != "1" && A != "6" && A != "7")
    throw EReadError("The dialog program's reply has a bad \"answer\" value.");
  // Every accepted answer is a single digit, so its first character gives the number.
  R.Answer = A[0] - '0';
  return R;
}
