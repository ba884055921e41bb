#pragma once
// A document's pages drawn alone, each after the layouts were dropped (as a preview draws the page
// the user jumps to), in a shuffled order, against the same pages drawn one after another with the
// layouts of the measuring pass: every drawing call alike.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/CallLogDC.h"
#include "platform/richtext/RichTextDocument.h"
#include "tests/platform/richtext/LayoutChecker.h"

namespace layoutcheck {
// The first page (at most Limit) whose drawing alone differs from its drawing in sequence, each
// naming the page and its first call that differs; none when all are alike.
inline std::vector<std::string> PagesAloneDiffer(TRichTextDocument& Doc, const TRect& Page, uint32_t Shuffle,
                                                 size_t Limit = 3) {
  const TLaidOut Laid = LayOutPages(Doc, Page);
  auto Draw = [&](const TPage& P) {
    TCallLogDC Dc(600);
    TRichFormatRange R;
    R.Dc = &Dc;
    R.Rc = R.RcPage = P.Rc;
    R.First = P.First;
    R.Last = P.Next - 1;
    Doc.FormatRange(R, true);
    return Dc.Log;
  };
  std::vector<std::vector<std::string>> InSequence;
  for (const TPage& P : Laid.Pages) InSequence.push_back(Draw(P));
  std::vector<size_t> Order(Laid.Pages.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::shuffle(Order.begin(), Order.end(), std::mt19937(Shuffle));
  std::vector<std::string> Faults;
  for (const size_t I : Order) {
    Doc.ClearFormatCache();
    const std::vector<std::string> Alone = Draw(Laid.Pages[I]);
    if (Alone == InSequence[I]) continue;
    size_t K = 0;
    while (K < Alone.size() && K < InSequence[I].size() && Alone[K] == InSequence[I][K]) ++K;
    Faults.push_back("page " + std::to_string(I + 1) + " of " + std::to_string(Order.size()) + " drawn alone: call " +
                     std::to_string(K) + " is \"" + (K < Alone.size() ? Alone[K] : "(none)") + "\", in sequence \"" +
                     (K < InSequence[I].size() ? InSequence[I][K] : "(none)") + "\"");
    if (Faults.size() >= Limit) break;
  }
  return Faults;
}
}  // namespace layoutcheck
