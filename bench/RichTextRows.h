#pragma once
// The rich text benchmarks' table: rows of 63 cells, one definition for the first row and one for
// the rest. Kind: "plain" (a word in each cell), "merged" (every cell merged down over every row,
// empty below the first) or "text" (merged, each cell with its word: the merged cells' words after
// the first's), "headed" (plain, the first two rows header rows, repeated on every page).
#include <string>

inline std::string RichTextRows(int Count, const std::string& Kind) {
  const bool Headed = Kind == "headed", Merged = Kind != "plain" && !Headed, Words = Kind != "merged";
  auto Definition = [&](const char* Merge) {
    std::string D = "\\trowd\\trgaph20";
    for (int C = 1; C <= 63; ++C) D += std::string(Merged ? Merge : "") + "\\cellx" + std::to_string(C * 140);
    return D;
  };
  std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs16 ";
  for (int R = 0; R < Count; ++R) {
    if (R < 2 || (Headed && R == 2)) Rtf += Definition(R == 0 ? "\\clvmgf" : "\\clvmrg") + (Headed && R < 2 ? "\\trhdr" : "");
    Rtf += "\\pard\\intbl";
    for (int C = 0; C < 63; ++C) Rtf += Words || R == 0 ? " w\\cell" : "\\cell";
    Rtf += "\\row\n";
  }
  return Rtf + "}";
}
