/*
 * Resolves bidirectional embedding levels and a drawing order for UTF-16 text, using Qt's
 * per-code-point direction, category and mirroring data. ResolveLevels drives a TResolver in a
 * fixed order: MatchIsolates pairs isolates, the base level is chosen if asked, Explicit assigns
 * levels and overrides, and Sequences splits the kept characters into isolating run sequences that
 * Resolve and PairBrackets rewrite in T and Lv. Match must be filled before FirstStrong or
 * Explicit read it, and Embedding is copied from Lv before any sequence raises levels. TextLevels
 * and TextClasses work per code point and spread each result over its UTF-16 units; LineLevels
 * adds ResetWhitespace, and VisualOrder turns levels into indexes in drawing order.
 */
#include "platform/graphics/Bidi.h"

#include <QChar>
#include <algorithm>
#include <array>

namespace Bidi {
namespace {
using C = TClass;
constexpr int MaxDepth = 125;        // BD2
// PairBrackets stops searching a sequence for pairs once this many openers are open at the same
// time.
constexpr size_t MaxBracketDepth = 63;  // BD16

bool IsolateInitiator(C T) { return T == C::LRI || T == C::RLI || T == C::FSI; }
// Types that Sequences skips and NeighbourLevel looks past; ResolveLevels afterwards gives each
// the level of the character before it.
bool RemovedByX9(C T) {
  return T == C::RLE || T == C::LRE || T == C::RLO || T == C::LRO || T == C::PDF || T == C::BN;
}
// Types that rules N1 and N2 overwrite as one run in Resolve; ResetWhitespace treats isolate
// controls alike.
bool NeutralOrIsolate(C T) {
  return T == C::B || T == C::S || T == C::WS || T == C::ON || IsolateInitiator(T) || T == C::PDI;
}
// The strong direction a type counts as in rules N0 to N2 (numbers count as R); ON for none.
C StrongOf(C T) {
  if (T == C::L) return C::L;
  if (T == C::R || T == C::AL || T == C::EN || T == C::AN) return C::R;
  return C::ON;
}
// Even levels are left to right, odd ones right to left: level 2 gives L, level 3 gives R.
C Direction(int Level) { return Level % 2 ? C::R : C::L; }

// One paragraph's state: T starts as a copy of Orig and is rewritten rule by rule, while Orig
// stays untouched so later rules can still test a character's original type, as the NSM check in
// PairBrackets does.
struct TResolver {
  const std::vector<C>& Orig;
  // Null when the caller gave none or a list whose size differs from Classes; PairBrackets then
  // never runs.
  const std::vector<TBracket>* Brackets;
  const size_t N;
  // The paragraph level, 0 or 1; ResolveLevels sets it before calling Explicit.
  int Para = 0;
  std::vector<C> T;
  std::vector<uint8_t> Lv;
  std::vector<int> Match;  // an isolate initiator's matching PDI and back (BD9); -1 for none
  std::vector<uint8_t> Embedding;  // the levels of rules X1 to X8, which sequences resolved already keep

  TResolver(const std::vector<C>& Classes, const std::vector<TBracket>* B)
      : Orig(Classes), Brackets(B), N(Classes.size()), T(Classes), Lv(Classes.size(), 0), Match(Classes.size(), -1) {}

  // Pairs each isolate initiator with the nearest following unmatched PDI through a stack of open
  // initiators. A PDI with nothing open stays -1, and a paragraph separator drops every open
  // initiator so none pairs across it. Example: LRI RLI PDI PDI gives Match 3, 2, 1, 0.
  void MatchIsolates() {
    std::vector<int> Open;
    for (size_t I = 0; I < N; ++I) {
      if (IsolateInitiator(Orig[I])) {
        Open.push_back(static_cast<int>(I));
      } else if (Orig[I] == C::PDI && !Open.empty()) {
        Match[I] = Open.back();
        Match[static_cast<size_t>(Open.back())] = static_cast<int>(I);
        Open.pop_back();
      } else if (Orig[I] == C::B) {
        Open.clear();
      }
    }
  }

  // Rules P2 and P3 over [From, To): the first strong type, skipping isolates; ON for none.
  C FirstStrong(size_t From, size_t To) const {
    for (size_t I = From; I < To; ++I) {
      const C K = Orig[I];
      if (K == C::L) return C::L;
      if (K == C::R || K == C::AL) return C::R;
      if (K == C::B) break;
      // A matched initiator jumps to its PDI so the isolate's content is not counted; an unmatched
      // one isolates everything after it, so the search stops there, as it does at a paragraph
      // separator.
      if (IsolateInitiator(K)) {
        if (Match[I] < 0) break;
        I = static_cast<size_t>(Match[I]);
      }
    }
    return C::ON;
  }

  // Rules X1 to X8.
  void Explicit() {
    struct TEntry {
      int Level;
      C Override;
      bool Isolate;
    };
    // At most MaxDepth + 1 entries: a push beyond the depth overflows instead.
    struct TStack {
      std::array<TEntry, MaxDepth + 2> Entries;
      size_t Count = 0;
      TEntry& back() { return Entries[Count - 1]; }
      void push_back(const TEntry& E) { Entries[Count++] = E; }
      void pop_back() { --Count; }
      size_t size() const { return Count; }
      void resize(size_t To) { Count = To; }
    } Stack;
    // The base entry holds the paragraph level and is never popped: PDF pops only with two or more
    // entries, and PDI pops only down to an isolate entry.
    Stack.push_back({Para, C::ON, false});
    // OverflowIsolates counts initiators that did not push, OverflowEmbeddings embeddings that did
    // not push while no isolate had overflowed, and ValidIsolates the isolate entries on the
    // stack.
    int OverflowIsolates = 0, OverflowEmbeddings = 0, ValidIsolates = 0;
    auto Current = [&](size_t I) {
      Lv[I] = static_cast<uint8_t>(Stack.back().Level);
      if (Stack.back().Override != C::ON) T[I] = Stack.back().Override;
    };
    // The least odd (Rtl) or even level above the current one: from 2, Rtl gives 3 and otherwise
    // 4; from 3, Rtl gives 5 and otherwise 4.
    auto Next = [&](bool Rtl) { return Rtl ? (Stack.back().Level + 1) | 1 : (Stack.back().Level + 2) & ~1; };
    for (size_t I = 0; I < N; ++I) {
      const C K = Orig[I];
      switch (K) {
        case C::RLE:
        case C::LRE:
        case C::RLO:
        case C::LRO: {
          const int Level = Next(K == C::RLE || K == C::RLO);
          // An embedding pushes only while nothing has overflowed; otherwise it is counted, unless
          // an isolate overflowed first, so that a later PDF cancels the count instead of popping
          // a real entry.
          if (Level <= MaxDepth && OverflowIsolates == 0 && OverflowEmbeddings == 0)
            Stack.push_back({Level, K == C::RLO ? C::R : K == C::LRO ? C::L : C::ON, false});
          else if (OverflowIsolates == 0)
            ++OverflowEmbeddings;
          // Gets the level after any push; X9 removes these codes, and ResolveLevels later
          // replaces this with the level of the character before.
          Lv[I] = static_cast<uint8_t>(Stack.back().Level);
          break;
        }
        case C::RLI:
        case C::LRI:
        case C::FSI: {
          // The initiator itself takes the level and override in force before its own push.
          Current(I);
          bool Rtl = K == C::RLI;
          // FSI looks at its own content, up to the matching PDI or to the end when unmatched, and
          // is right to left when the first strong type there is R or AL.
          if (K == C::FSI) Rtl = FirstStrong(I + 1, Match[I] >= 0 ? static_cast<size_t>(Match[I]) : N) == C::R;
          const int Level = Next(Rtl);
          if (Level <= MaxDepth && OverflowIsolates == 0 && OverflowEmbeddings == 0) {
            ++ValidIsolates;
            Stack.push_back({Level, C::ON, true});
          } else {
            ++OverflowIsolates;
          }
          break;
        }
        case C::PDI:
          // A PDI first closes an overflowed isolate; otherwise it closes the last valid isolate,
          // dropping embeddings opened inside it; with neither, the stack is left alone. Its level
          // is taken after the pop, so it matches its initiator's.
          if (OverflowIsolates > 0) {
            --OverflowIsolates;
          } else if (ValidIsolates > 0) {
            OverflowEmbeddings = 0;
            while (!Stack.back().Isolate) Stack.pop_back();
            Stack.pop_back();
            --ValidIsolates;
          }
          Current(I);
          break;
        case C::PDF:
          // Inside an overflowed isolate a PDF does nothing; otherwise it first cancels an
          // overflowed embedding, and it never pops an isolate entry or the base entry.
          if (OverflowIsolates == 0) {
            if (OverflowEmbeddings > 0)
              --OverflowEmbeddings;
            else if (!Stack.back().Isolate && Stack.size() >= 2)
              Stack.pop_back();
          }
          Lv[I] = static_cast<uint8_t>(Stack.back().Level);
          break;
        case C::B:
          // A paragraph separator gets the paragraph level and resets all state, so text after it
          // starts again from the base entry.
          Lv[I] = static_cast<uint8_t>(Para);
          Stack.resize(1);
          OverflowIsolates = OverflowEmbeddings = ValidIsolates = 0;
          break;
        case C::BN: Lv[I] = static_cast<uint8_t>(Stack.back().Level); break;
        default: Current(I); break;
      }
    }
  }

  // Rule X10: the isolating run sequences, each resolved on its own. The level runs as one list of
  // the characters X9 keeps and where each run starts in it.
  void Sequences() {
    // Keeps the levels from X1 to X8 before Resolve raises Lv, so NeighbourLevel reads unraised
    // levels whichever sequence is resolved first.
    Embedding = Lv;
    std::vector<int> Chars;
    std::vector<size_t> RunStart;
    std::vector<int> RunOf(N, -1);
    Chars.reserve(N);
    for (size_t I = 0; I < N; ++I) {
      if (RemovedByX9(Orig[I])) continue;
      // A run starts where the level differs from the last kept character's; removed characters
      // never split a run. Example: levels 0 0 PDF 0 1 give Chars 0 1 3 4 and RunStart 0 3.
      if (Chars.empty() || Lv[static_cast<size_t>(Chars.back())] != Lv[I]) RunStart.push_back(Chars.size());
      Chars.push_back(static_cast<int>(I));
      RunOf[I] = static_cast<int>(RunStart.size()) - 1;
    }
    const size_t Runs = RunStart.size();
    // An end marker, so run R always spans RunStart[R] up to RunStart[R + 1].
    RunStart.push_back(Chars.size());
    auto First = [&](size_t R) { return Chars[RunStart[R]]; };
    auto Last = [&](size_t R) { return Chars[RunStart[R + 1] - 1]; };
    std::vector<bool> Taken(Runs, false);
    std::vector<int> Seq;
    for (size_t R = 0; R < Runs; ++R) {
      if (Taken[R]) continue;
      Seq.assign(Chars.begin() + static_cast<std::ptrdiff_t>(RunStart[R]),
                 Chars.begin() + static_cast<std::ptrdiff_t>(RunStart[R + 1]));
      // While a run ends with an initiator whose matching PDI is kept and opens its own run, that
      // run joins the sequence and is marked taken so the outer loop skips it.
      for (size_t Cur = R;;) {
        const int End = Last(Cur);
        const int Pdi = IsolateInitiator(Orig[static_cast<size_t>(End)]) ? Match[static_cast<size_t>(End)] : -1;
        if (Pdi < 0 || RunOf[static_cast<size_t>(Pdi)] < 0) break;
        Cur = static_cast<size_t>(RunOf[static_cast<size_t>(Pdi)]);
        if (Taken[Cur] || First(Cur) != Pdi) break;
        Taken[Cur] = true;
        Seq.insert(Seq.end(), Chars.begin() + static_cast<std::ptrdiff_t>(RunStart[Cur]),
                   Chars.begin() + static_cast<std::ptrdiff_t>(RunStart[Cur + 1]));
      }
      Resolve(Seq);
    }
  }

  // The level of the nearest character before (Step -1) or after (Step 1) I that X9 keeps; the
  // paragraph's when there is none.
  int NeighbourLevel(int I, int Step) const {
    // Reads Embedding rather than Lv, so levels raised by I1 and I2 in other sequences do not
    // change sos and eos.
    for (int K = I + Step; K >= 0 && K < static_cast<int>(N); K += Step)
      if (!RemovedByX9(Orig[static_cast<size_t>(K)])) return Embedding[static_cast<size_t>(K)];
    return Para;
  }

  void Resolve(const std::vector<int>& S) {
    const size_t Count = S.size();
    auto At = [&](size_t K) -> C& { return T[static_cast<size_t>(S[K])]; };
    // All characters of a sequence share one level, so the first one's serves for all.
    const int Level = Lv[static_cast<size_t>(S.front())];
    // sos and eos use the higher of the sequence's level and its neighbour's: level 1 beside level
    // 2 gives L. A sequence ending with an isolate initiator compares with the paragraph level
    // instead of the next character.
    const C Sos = Direction(std::max(Level, NeighbourLevel(S.front(), -1)));
    const int After = IsolateInitiator(Orig[static_cast<size_t>(S.back())]) ? Para : NeighbourLevel(S.back(), 1);
    const C Eos = Direction(std::max(Level, After));
    const C E = Direction(Level);

    // W1: marks take the type before them (ON after an isolate's edge).
    for (size_t K = 0; K < Count; ++K)
      if (At(K) == C::NSM)
        At(K) = K == 0 ? Sos : (IsolateInitiator(At(K - 1)) || At(K - 1) == C::PDI) ? C::ON : At(K - 1);
    // W2, W3: numbers after Arabic letters are Arabic numbers; Arabic letters are R.
    C Strong = Sos;
    // Strong tracks the last L, R or AL, starting from sos; an EN after AL becomes AN.
    for (size_t K = 0; K < Count; ++K) {
      C& X = At(K);
      if (X == C::L || X == C::R || X == C::AL) Strong = X;
      else if (X == C::EN && Strong == C::AL) X = C::AN;
    }
    // Only after W2 has finished, so every EN after an AL still sees the AL.
    for (size_t K = 0; K < Count; ++K)
      if (At(K) == C::AL) At(K) = C::R;
    // W4: one separator between two numbers of a kind joins them.
    for (size_t K = 1; K + 1 < Count; ++K) {
      const C Prev = At(K - 1), Next = At(K + 1);
      if (At(K) == C::ES && Prev == C::EN && Next == C::EN) At(K) = C::EN;
      else if (At(K) == C::CS && Prev == C::EN && Next == C::EN) At(K) = C::EN;
      else if (At(K) == C::CS && Prev == C::AN && Next == C::AN) At(K) = C::AN;
    }
    // W5: terminators beside a European number belong to it.
    for (size_t K = 0; K < Count;) {
      if (At(K) != C::ET) {
        ++K;
        continue;
      }
      size_t End = K;
      while (End < Count && At(End) == C::ET) ++End;
      // A whole run of ET becomes EN when a European number sits at either end: ET ET EN gives EN
      // EN EN, while ET ET ON is left for W6.
      if ((K > 0 && At(K - 1) == C::EN) || (End < Count && At(End) == C::EN))
        for (size_t M = K; M < End; ++M) At(M) = C::EN;
      K = End;
    }
    // W6, W7.
    for (size_t K = 0; K < Count; ++K)
      if (At(K) == C::ES || At(K) == C::ET || At(K) == C::CS) At(K) = C::ON;
    // W7: an EN after L, or after sos L, becomes L; after R it stays EN, which N1 counts as R.
    Strong = Sos;
    for (size_t K = 0; K < Count; ++K) {
      if (At(K) == C::L || At(K) == C::R) Strong = At(K);
      else if (At(K) == C::EN && Strong == C::L) At(K) = C::L;
    }
    // Bracket pairs are resolved after W7 and before N1, so N1 sees their new types.
    if (Brackets) PairBrackets(S, Sos, E);
    // N1, N2: neutrals between two of one direction take it, others the embedding direction.
    for (size_t K = 0; K < Count;) {
      if (!NeutralOrIsolate(At(K))) {
        ++K;
        continue;
      }
      size_t End = K;
      while (End < Count && NeutralOrIsolate(At(End))) ++End;
      // StrongOf makes numbers count as R, so in R WS EN the space takes R; sos and eos are used
      // at the sequence's edges.
      const C Before = K == 0 ? Sos : StrongOf(At(K - 1));
      const C Behind = End == Count ? Eos : StrongOf(At(End));
      const C To = Before == Behind ? Before : E;
      for (size_t M = K; M < End; ++M) At(M) = To;
      K = End;
    }
    // I1, I2.
    for (size_t K = 0; K < Count; ++K) {
      uint8_t& L = Lv[static_cast<size_t>(S[K])];
      const C X = At(K);
      // I1 on even levels: R adds 1, AN and EN add 2; I2 on odd levels: L, EN and AN add 1.
      // Example: EN at level 0 becomes 2, L at level 1 becomes 2.
      if (L % 2 == 0) L = static_cast<uint8_t>(L + (X == C::R ? 1 : X == C::AN || X == C::EN ? 2 : 0));
      else if (X == C::L || X == C::EN || X == C::AN) L = static_cast<uint8_t>(L + 1);
    }
  }

  // N0: a pair of brackets takes the direction of the text between them.
  void PairBrackets(const std::vector<int>& S, C Sos, C E) {
    const size_t Count = S.size();
    auto At = [&](size_t K) -> C& { return T[static_cast<size_t>(S[K])]; };
    std::vector<std::pair<size_t, size_t>> Pairs;
    std::vector<std::pair<char32_t, size_t>> Open;
    for (size_t K = 0; K < Count; ++K) {
      const TBracket B = (*Brackets)[static_cast<size_t>(S[K])];
      // Only characters still ON after the W rules count, so a bracket under an override is not
      // paired.
      if (!B.Key || At(K) != C::ON) continue;
      if (B.Opens) {
        // When another opener would exceed the limit, the search stops and only pairs found so far
        // are resolved.
        if (Open.size() == MaxBracketDepth) break;
        Open.push_back({B.Key, K});
        continue;
      }
      // A closer pairs with the nearest open bracket of equal key and discards every opener above
      // it; a closer with no match is skipped. Example: ( [ ) pairs ( with ) and drops [.
      for (size_t D = Open.size(); D-- > 0;)
        if (Open[D].first == B.Key) {
          Pairs.push_back({Open[D].second, K});
          Open.resize(D);
          break;
        }
    }
    // Sorted by opening position, so pairs are resolved in text order and a later pair sees types
    // an earlier one set.
    std::sort(Pairs.begin(), Pairs.end());
    for (const auto& [O, Cl] : Pairs) {
      bool Same = false, Opposite = false;
      // Only strong types strictly between the brackets count, numbers as R.
      for (size_t K = O + 1; K < Cl; ++K) {
        const C X = StrongOf(At(K));
        Same = Same || X == E;
        Opposite = Opposite || (X != C::ON && X != E);
      }
      C To = C::ON;
      // A type matching the embedding direction wins; with only the opposite inside, the pair
      // takes the nearest strong type before the opener, or sos, which is either the opposite
      // direction or E. Nothing strong inside leaves the pair for N1.
      if (Same) {
        To = E;
      } else if (Opposite) {
        C Before = Sos;
        for (size_t K = O; K-- > 0;)
          if (StrongOf(At(K)) != C::ON) {
            Before = StrongOf(At(K));
            break;
          }
        To = Before;
      }
      if (To == C::ON) continue;
      for (size_t Edge : {O, Cl}) {
        At(Edge) = To;
        // Marks originally NSM after a bracket take its new type too, since W1 had given them the
        // bracket's ON.
        for (size_t K = Edge + 1; K < Count && Orig[static_cast<size_t>(S[K])] == C::NSM; ++K) At(K) = To;
      }
    }
  }
};

// Maps Qt's direction values onto TClass one to one; any other value counts as ON.
C FromQt(QChar::Direction D) {
  switch (D) {
    case QChar::DirL: return C::L;
    case QChar::DirR: return C::R;
    case QChar::DirEN: return C::EN;
    case QChar::DirES: return C::ES;
    case QChar::DirET: return C::ET;
    case QChar::DirAN: return C::AN;
    case QChar::DirCS: return C::CS;
    case QChar::DirB: return C::B;
    case QChar::DirS: return C::S;
    case QChar::DirWS: return C::WS;
    case QChar::DirON: return C::ON;
    case QChar::DirLRE: return C::LRE;
    case QChar::DirLRO: return C::LRO;
    case QChar::DirAL: return C::AL;
    case QChar::DirRLE: return C::RLE;
    case QChar::DirRLO: return C::RLO;
    case QChar::DirPDF: return C::PDF;
    case QChar::DirNSM: return C::NSM;
    case QChar::DirBN: return C::BN;
    case QChar::DirLRI: return C::LRI;
    case QChar::DirRLI: return C::RLI;
    case QChar::DirFSI: return C::FSI;
    case QChar::DirPDI: return C::PDI;
  }
  return C::ON;
}

// The code points of a text, each with the unit it starts at.
template <typename F>
void ForEachCodePoint(std::u16string_view Text, F&& Each) {
  for (size_t I = 0; I < Text.size();) {
    char32_t Cp = Text[I];
    size_t Units = 1;
    // A high surrogate followed by a low one is one code point: 0xD83D 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600 in two units; a lone surrogate passes on as one unit.
    if ((Cp & 0xFC00) == 0xD800 && I + 1 < Text.size() && (Text[I + 1] & 0xFC00) == 0xDC00) {
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      Units = 2;
    }
    Each(Cp, I, Units);
    I += Units;
  }
}
}  // namespace

TClass ClassOf(char32_t Cp) { return FromQt(QChar::direction(Cp)); }

// Only open or close punctuation with a mirrored partner is a bracket; the key is the opening
// bracket's code point (a closer's partner), so both halves of a pair share it.
TBracket BracketOf(char32_t Cp) {
  const QChar::Category K = QChar::category(Cp);
  if (K != QChar::Punctuation_Open && K != QChar::Punctuation_Close) return {};
  const char32_t Pair = QChar::mirroredChar(Cp);
  if (Pair == Cp) return {};
  // Angle brackets pair with their canonical equivalents too.
  auto Canonical = [](char32_t X) { return X == 0x2329 ? 0x3008 : X == 0x232A ? 0x3009 : X; };
  const bool Opens = K == QChar::Punctuation_Open;
  return {Canonical(Opens ? Pair : Cp), Opens};
}

std::vector<uint8_t> ResolveLevels(const std::vector<TClass>& Classes, const std::vector<TBracket>* Brackets,
                                   int& BaseLevel) {
  // Brackets of the wrong size are ignored, so PairBrackets never indexes past them.
  TResolver R(Classes, Brackets && Brackets->size() == Classes.size() ? Brackets : nullptr);
  R.MatchIsolates();
  // Any base level other than 0 or 1 asks for P2 and P3: R or AL first gives 1, L or no strong
  // type gives 0.
  if (BaseLevel != 0 && BaseLevel != 1) BaseLevel = R.FirstStrong(0, R.N) == C::R ? 1 : 0;
  R.Para = BaseLevel;
  R.Explicit();
  R.Sequences();
  // What X9 removed goes with the character before it.
  for (size_t I = 0; I < R.N; ++I)
    if (RemovedByX9(Classes[I])) R.Lv[I] = static_cast<uint8_t>(I > 0 ? R.Lv[I - 1] : BaseLevel);
  return std::move(R.Lv);
}

void ResetWhitespace(const TClass* Classes, uint8_t* Levels, size_t Count, int BaseLevel) {
  auto Blank = [](C T) {
    return T == C::WS || IsolateInitiator(T) || T == C::PDI || RemovedByX9(T);
  };
  // A segment or paragraph separator resets itself and the blank run just before it; any other
  // character ends such a run. Example: classes L WS WS S, levels 1 1 1 1, base 0 give 1 0 0 0.
  size_t Run = 0;  // the start of the whitespace before I
  for (size_t I = 0; I < Count; ++I) {
    if (Classes[I] == C::S || Classes[I] == C::B) {
      for (size_t K = Run; K <= I; ++K) Levels[K] = static_cast<uint8_t>(BaseLevel);
      Run = I + 1;
    } else if (!Blank(Classes[I])) {
      Run = I + 1;
    }
  }
  // Blanks at the line's end go to the base level too.
  for (size_t K = Run; K < Count; ++K) Levels[K] = static_cast<uint8_t>(BaseLevel);
}

// From the highest level down to the lowest odd one, each maximal run at that level or above is
// reversed. Example: levels 0 1 2 2 give 0 1 3 2, then 0 2 3 1. With no odd level LowestOdd stays
// 255 and nothing is reversed.
std::vector<int> VisualOrder(const uint8_t* Levels, size_t Count) {
  std::vector<int> Order(Count);
  for (size_t I = 0; I < Count; ++I) Order[I] = static_cast<int>(I);
  if (Count == 0) return Order;
  int Highest = 0, LowestOdd = 255;
  for (size_t I = 0; I < Count; ++I) {
    Highest = std::max<int>(Highest, Levels[I]);
    if (Levels[I] % 2) LowestOdd = std::min<int>(LowestOdd, Levels[I]);
  }
  for (int Level = Highest; Level >= LowestOdd; --Level)
    for (size_t I = 0; I < Count;) {
      // Runs are found in the current order, so levels are read through Order.
      if (Levels[Order[I]] < Level) {
        ++I;
        continue;
      }
      size_t End = I;
      while (End < Count && Levels[Order[End]] >= Level) ++End;
      std::reverse(Order.begin() + static_cast<std::ptrdiff_t>(I), Order.begin() + static_cast<std::ptrdiff_t>(End));
      I = End;
    }
  return Order;
}

std::vector<TClass> TextClasses(std::u16string_view Text) {
  // Filled per code point, so both halves of a surrogate pair get the pair's class.
  std::vector<TClass> Out(Text.size(), C::ON);
  ForEachCodePoint(Text, [&](char32_t Cp, size_t At, size_t Units) {
    for (size_t K = 0; K < Units; ++K) Out[At + K] = ClassOf(Cp);
  });
  return Out;
}

std::vector<uint8_t> TextLevels(std::u16string_view Text, bool RightToLeft) {
  std::vector<TClass> Classes;
  std::vector<TBracket> Brackets;
  std::vector<size_t> Starts;
  ForEachCodePoint(Text, [&](char32_t Cp, size_t At, size_t) {
    Classes.push_back(ClassOf(Cp));
    Brackets.push_back(BracketOf(Cp));
    Starts.push_back(At);
  });
  // Never -1 here, so the direction is the caller's and not found from the text.
  int Base = RightToLeft ? 1 : 0;
  const std::vector<uint8_t> Points = ResolveLevels(Classes, &Brackets, Base);
  // Levels come per code point; each is spread over the units from its start to the next code
  // point's start.
  std::vector<uint8_t> Out(Text.size(), static_cast<uint8_t>(Base));
  for (size_t K = 0; K < Points.size(); ++K) {
    const size_t End = K + 1 < Starts.size() ? Starts[K + 1] : Text.size();
    for (size_t U = Starts[K]; U < End; ++U) Out[U] = Points[K];
  }
  return Out;
}

std::vector<uint8_t> LineLevels(std::u16string_view Text, bool RightToLeft) {
  std::vector<uint8_t> Levels = TextLevels(Text, RightToLeft);
  const std::vector<TClass> Classes = TextClasses(Text);
  // Classes per unit, matching Levels, which TextLevels also returns per unit.
  ResetWhitespace(Classes.data(), Levels.data(), Levels.size(), RightToLeft ? 1 : 0);
  return Levels;
}

bool HasRightToLeft(std::u16string_view Text) {
  bool Found = false;
  ForEachCodePoint(Text, [&](char32_t Cp, size_t, size_t) {
    if (Found || Cp < 0x0590) return;  // below Hebrew every character is left to right or neutral
    // A character of any of these types sets Found, and the check above then skips the remaining
    // code points.
    switch (ClassOf(Cp)) {
      case C::R:
      case C::AL:
      case C::AN:
      case C::LRE:
      case C::LRO:
      case C::RLE:
      case C::RLO:
      case C::PDF:
      case C::LRI:
      case C::RLI:
      case C::FSI:
      case C::PDI: Found = true; break;
      default: break;
    }
  });
  return Found;
}
}  // namespace Bidi
