// Feeds arbitrary bytes as the reporter's request to the dialog program's reader: the request and
// the commands that may follow it (the progress window's), read message by message as the program
// reads them, each list row into its cells and each number into its range. A row of at most six
// tabs gives its cells back; a number is never outside its range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exceptions/deliver/TarvikDialogProtocol.h"

namespace {
void Check(bool Condition) {
  if (!Condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  for (int Messages = 0; Messages < 8; ++Messages) {
    TDialogMessage M;
    size_t Used = 0;
    std::string Error;
    if (ParseDialogMessage(Bytes, M, Used, Error) != TDialogParse::Complete) break;
    Check(Used > 0 && Used <= Bytes.size());
    DialogFields(M, "text");
    DialogField(M, "kind");
    for (const char* List : {"frame", "module"})
      for (const std::string& Row : DialogFields(M, List)) {
        const auto Cells = DialogRowCells(Row);
        size_t Tabs = 0;
        for (char C : Row) Tabs += C == '\t';
        if (Tabs > 6) continue;
        std::string Joined = Cells[0];
        for (size_t I = 1; I <= Tabs; ++I) Joined += "\t" + Cells[I];
        Check(Joined == Row);
      }
    const long long Tab = DialogNumberField(M, "starttab", 0, 0, 3);
    const long long Flags = DialogNumberField(M, "flags", 0, 0, UINT32_MAX);
    Check(Tab >= 0 && Tab <= 3 && Flags >= 0 && Flags <= UINT32_MAX);
    for (const std::string& Value : DialogFields(M, "progress")) {
      const long long P = DialogNumber(Value, 0, 0, 100);
      Check(P >= 0 && P <= 100);
    }
    Bytes.remove_prefix(Used);
  }
  return 0;
}
