#include "platform/graphics/FontFaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/graphics/Bidi.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/QtSupport.h"

namespace QtSupport {
namespace {
constexpr double kProbeEm = 64;  // the size faces are asked at whether they have a character
// The shaper places glyphs in 26.6 fixed point, which ends at 2^25 pixels: at ShapeEm a run of more
// than this many units' worth of em pixels could reach it (8 ems a unit).
constexpr double kShapeReach = 4194304;
constexpr size_t kShapeCacheUnits = size_t(1) << 20;  // the texts a thread's shaped runs keep, at most
constexpr size_t kShapeCachedRun = size_t(1) << 14;   // a longer run is shaped every time

char32_t CodePointAt(const std::u16string& T, size_t I, size_t& Units) {
  const char16_t U = T[I];
  if ((U & 0xFC00) == 0xD800 && I + 1 < T.size() && (T[I + 1] & 0xFC00) == 0xDC00) {
    Units = 2;
    return 0x10000 + ((static_cast<char32_t>(U) - 0xD800) << 10) + (T[I + 1] - 0xDC00);
  }
  Units = 1;
  return U;
}

bool IsMark(char32_t C) {
  const QChar::Category K = QChar::category(C);
  return K == QChar::Mark_NonSpacing || K == QChar::Mark_SpacingCombining || K == QChar::Mark_Enclosing;
}

// Characters no face draws on their own: they go with the run they stand in.
bool Invisible(char32_t C) {
  const QChar::Category K = QChar::category(C);
  return K == QChar::Other_Control || K == QChar::Other_Format || K == QChar::Other_Surrogate;
}

bool Neutral(char32_t C) {
  const QChar::Script S = QChar::script(C);
  return S == QChar::Script_Common || S == QChar::Script_Inherited;
}

// What a face's character map alone cannot place: right-to-left text and its bidi controls,
// joining and reordering scripts, marks set on a letter.
bool NeedsShaping(char32_t C) {
  switch (QChar::direction(C)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDF:
    case QChar::DirPDI: return true;
    default: break;
  }
  if (C >= 0x0300 && IsMark(C)) return true;
  return (C >= 0x0900 && C < 0x10A0) || (C >= 0x1780 && C < 0x18B0) || C == 0x200C || C == 0x200D;
}

QFont FaceFont(const std::string& Family, bool Bold, bool Italic, double Px) {
  QFont F(QString::fromStdString(Family));
  F.setPixelSize(static_cast<int>(Px));
  F.setWeight(Bold ? QFont::Bold : QFont::Normal);
  F.setItalic(Italic);
  F.setKerning(false);
  F.setHintingPreference(QFont::PreferNoHinting);
  F.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoFontMerging));
  return F;
}

// The faces found for characters, shared by all threads so that every thread (measuring in one,
// printing in another) picks the same. Made once and never freed, as FontEngine's shared state.
struct TFallbacks {
  QMutex Lock;
  // Families by number (0: none looked up yet), so that a choice takes two bytes.
  std::vector<std::string> Names{std::string()};
  std::unordered_map<std::string, uint16_t> Numbers;
  // The face of each character a family lacks, by the family's number and blocks of 256 code
  // points, made as characters are looked up: a text of every character there is keeps every
  // choice, in some 512 bytes a block. Beyond a bound (a damaged file's many faces) they go.
  std::unordered_map<uint32_t, std::unique_ptr<std::array<uint16_t, 256>>> Blocks;
  std::unordered_map<uint16_t, int> Kinds;  // a family's kind, once found
  // Faces the search loaded, used under the lock only; FinalizeGraphics frees them.
  struct TProbe {
    QRawFont Raw;
    bool Real = false;
  };
  std::map<std::string, TProbe> Probes;
  std::vector<FontEngine::TFontFamily> Families;  // by name
  // Beside each family: its probe once loaded (in Probes), and whether it is a private family,
  // so that a search over every family costs no lookup by name.
  std::vector<TProbe*> FamilyProbes;
  std::vector<char> Private;
  bool Listed = false;
};
constexpr size_t kMaxFallbackBlocks = 32768;

TFallbacks& Fallbacks() {
  static TFallbacks* const F = new TFallbacks;
  return *F;
}

// The number of a family (under the lock); 0 when the table of names is full.
uint16_t NumberOf(TFallbacks& Fb, const std::string& Family) {
  if (auto It = Fb.Numbers.find(Family); It != Fb.Numbers.end()) return It->second;
  if (Fb.Names.size() > 0xFFFF) return 0;
  const auto N = static_cast<uint16_t>(Fb.Names.size());
  Fb.Names.push_back(Family);
  Fb.Numbers.emplace(Family, N);
  return N;
}

// A face that has C, for a text in the family Own that lacks it: the first installed family (by
// name) of Own's kind (sans serif, serif, monospace) that has it, else of another kind, symbol and
// decorative faces last; else Own (which draws its missing-glyph box). Qt's own fallback search
// is not asked: it keeps font configuration patterns it never frees, and it finds nothing for a
// script whose languages no face covers whole, where a face with some of their letters still
// beats a box. Under the lock.
std::string SearchFallback(TFallbacks& Fb, const std::string& Own, uint16_t OwnNumber, char32_t C) {
  if (!Fb.Listed) {
    Fb.Families = FontEngine::InstalledFamilies();
    std::sort(Fb.Families.begin(), Fb.Families.end(),
              [](const FontEngine::TFontFamily& A, const FontEngine::TFontFamily& B) { return A.Name < B.Name; });
    Fb.FamilyProbes.assign(Fb.Families.size(), nullptr);
    Fb.Private.clear();
    for (const FontEngine::TFontFamily& F : Fb.Families)
      Fb.Private.push_back(QFontDatabase::isPrivateFamily(QString::fromStdString(F.Name)));
    Fb.Listed = true;
  }
  // Own's entries in the list (sorted by name).
  using TFamily = FontEngine::TFontFamily;
  const size_t OwnBegin = static_cast<size_t>(
      std::lower_bound(Fb.Families.begin(), Fb.Families.end(), Own,
                       [](const TFamily& F, const std::string& Name) { return F.Name < Name; }) -
      Fb.Families.begin());
  const size_t OwnEnd = static_cast<size_t>(
      std::upper_bound(Fb.Families.begin(), Fb.Families.end(), Own,
                       [](const std::string& Name, const TFamily& F) { return Name < F.Name; }) -
      Fb.Families.begin());
  auto KindIt = Fb.Kinds.find(OwnNumber);
  if (KindIt == Fb.Kinds.end() || OwnNumber == 0)
    KindIt = Fb.Kinds.insert_or_assign(OwnNumber, OwnEnd > OwnBegin ? Fb.Families[OwnEnd - 1].Family : 0).first;
  const int Kind = KindIt->second;
  auto Has = [&](size_t I) {
    TFallbacks::TProbe*& Probe = Fb.FamilyProbes[I];
    if (!Probe) {
      const std::string& Family = Fb.Families[I].Name;
      auto It = Fb.Probes.find(Family);
      if (It == Fb.Probes.end()) {
        QFont F(QString::fromStdString(Family));
        F.setPixelSize(static_cast<int>(kProbeEm));
        F.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoFontMerging));
        TFallbacks::TProbe P;
        P.Raw = QRawFont::fromFont(F);
        P.Real = RealFace(P.Raw);
        It = Fb.Probes.emplace(Family, std::move(P)).first;
      }
      Probe = &It->second;
    }
    return Probe->Real && Probe->Raw.supportsCharacter(C);
  };
  for (int Pass = 0; Pass < 3; ++Pass)
    for (size_t I = 0; I < Fb.Families.size(); ++I) {
      const int Family = Fb.Families[I].Family;
      const bool Symbol = Family >= 4;
      const bool InPass = Pass == 0 ? Family == Kind && !Symbol : Pass == 1 ? Family != Kind && !Symbol : Symbol;
      if (InPass && (I < OwnBegin || I >= OwnEnd) && !Fb.Private[I] && Has(I)) return Fb.Families[I].Name;
    }
  return Own;
}

// The number of the face that draws C in a text of the family numbered OwnNumber (Own), found once.
uint16_t FallbackFace(const std::string& Own, uint16_t OwnNumber, char32_t C) {
  TFallbacks& Fb = Fallbacks();
  QMutexLocker L(&Fb.Lock);
  uint16_t* Slot = nullptr;
  if (OwnNumber) {
    const uint32_t Key = (static_cast<uint32_t>(OwnNumber) << 13) | (C >> 8);
    auto It = Fb.Blocks.find(Key);
    if (It == Fb.Blocks.end()) {
      if (Fb.Blocks.size() >= kMaxFallbackBlocks) Fb.Blocks.clear();
      It = Fb.Blocks.emplace(Key, std::make_unique<std::array<uint16_t, 256>>()).first;
    }
    Slot = &(*It->second)[C & 0xFF];
    if (*Slot) return *Slot;
  }
  const std::string Face = SearchFallback(Fb, Own, OwnNumber, C);
  uint16_t Number = Face == Own ? OwnNumber : NumberOf(Fb, Face);
  if (!Number) Number = OwnNumber;  // no number left for the face: the own face's box
  if (Slot) *Slot = Number;
  return Number;
}
}  // namespace

bool RealFace(const QRawFont& Raw) { return Raw.isValid() && !Raw.fontTable("head").isEmpty(); }

bool DrawnByOwnFace(const QRawFont& Own, char16_t C) {
  if ((C & 0xF800) == 0xD800) return false;
  return Invisible(C) || QChar::category(C) == QChar::Other_NotAssigned || !Own.isValid() || Own.supportsCharacter(C);
}

bool DrawnUnshaped(char16_t C) { return (C & 0xF800) != 0xD800 && !NeedsShaping(C); }

std::vector<TFaceRun> FaceRuns(const TLogFont& Font, const std::u16string& Text) {
  if (Text.empty()) return {};
  const std::string Own = FontEngine::MapFaceName(Font.FaceName);
  bool Shaped = false;
  if (OwnFaceDrawsAll(Font, Text, Shaped)) return {TFaceRun{0, Text.size(), Own, Shaped}};
  const QRawFont OwnRaw = RawFace(Own, Font, kProbeEm);
  // An italic font's letters that no slanted face has are drawn upright rather than as boxes.
  const bool Slanted = Font.Italic;
  TLogFont UprightFont = Font;
  UprightFont.Italic = false;
  uint16_t OwnNumber;
  {
    TFallbacks& Fb = Fallbacks();
    QMutexLocker L(&Fb.Lock);
    OwnNumber = NumberOf(Fb, Own);
  }
  // Runs of faces by number (0 only for an own family that found no number in a full table of
  // names); the faces met, with their names and probing fonts, looked up once a text.
  struct TSplit {
    size_t Begin, End;
    uint16_t Face;
    bool Upright, Complex;
  };
  struct TMet {
    uint16_t Face;
    std::string Family;
    QRawFont Raw, Upright;  // the upright face of a slanted font once looked at
    bool UprightLoaded = false;
  };
  std::vector<TSplit> Splits;
  std::vector<TMet> Met{{OwnNumber, Own, OwnRaw, {}, false}};
  auto MetFace = [&](uint16_t Face) -> TMet& {
    for (TMet& M : Met)
      if (M.Face == Face) return M;
    std::string Family;
    {
      TFallbacks& Fb = Fallbacks();
      QMutexLocker L(&Fb.Lock);
      Family = Fb.Names[Face];
    }
    QRawFont Raw = RawFace(Family, Font, kProbeEm);
    Met.push_back({Face, std::move(Family), std::move(Raw), {}, false});
    return Met.back();
  };
  // Whether the face numbered Face (upright, or in the font's slant) has C.
  auto Has = [&](uint16_t Face, bool Upright, char32_t C) {
    TMet& M = MetFace(Face);
    if (!Upright) return M.Raw.supportsCharacter(C);
    if (!M.UprightLoaded) M.Upright = RawFace(M.Family, UprightFont, kProbeEm), M.UprightLoaded = true;
    return RealFace(M.Upright) && M.Upright.supportsCharacter(C);
  };
  size_t Units = 1;
  for (size_t I = 0; I < Text.size(); I += Units) {
    const char32_t C = CodePointAt(Text, I, Units);
    const TSplit* Last = Splits.empty() ? nullptr : &Splits.back();
    uint16_t Face;
    bool Upright = false;
    if (Last && (IsMark(C) || Invisible(C) ||
                 (Neutral(C) && !OwnRaw.supportsCharacter(C) && Has(Last->Face, Last->Upright, C)))) {
      Face = Last->Face;
      Upright = Last->Upright;
    } else if (Invisible(C) || QChar::category(C) == QChar::Other_NotAssigned || !OwnRaw.isValid() ||
               OwnRaw.supportsCharacter(C)) {
      Face = OwnNumber;  // no face is looked for what is no character (a damaged file's noise)
    } else if (Slanted && Has(OwnNumber, true, C)) {
      Face = OwnNumber;
      Upright = true;
    } else {
      Face = FallbackFace(Own, OwnNumber, C);
      Upright = Slanted && Face != OwnNumber && !Has(Face, false, C) && Has(Face, true, C);
    }
    const bool Complex = NeedsShaping(C);
    if (Last && Last->Face == Face && Last->Upright == Upright) {
      Splits.back().End = I + Units;
      Splits.back().Complex = Splits.back().Complex || Complex;
    } else {
      Splits.push_back({I, I + Units, Face, Upright, Complex});
    }
  }
  std::vector<TFaceRun> Runs;
  Runs.reserve(Splits.size());
  for (const TSplit& S : Splits) Runs.push_back({S.Begin, S.End, MetFace(S.Face).Family, S.Complex, S.Upright});
  return Runs;
}

QRawFont RunFace(const TFaceRun& Run, const TLogFont& Font, double PixelEm) {
  if (!Run.Upright || !Font.Italic) return RawFace(Run.Family, Font, PixelEm);
  TLogFont Upright = Font;
  Upright.Italic = false;
  return RawFace(Run.Family, Upright, PixelEm);
}

std::vector<std::pair<size_t, size_t>> ShapedWords(const std::u16string& Text, size_t Begin, size_t End) {
  End = std::min(End, Text.size());
  auto Break = [&](size_t I) {  // a space of its own
    size_t Units = 1;
    return Text[I] == u' ' && !(I + 1 < End && IsMark(CodePointAt(Text, I + 1, Units)));
  };
  std::vector<std::pair<size_t, size_t>> Words;
  for (size_t I = Begin; I < End;) {
    if (Break(I)) {
      ++I;
      continue;
    }
    size_t J = I + 1;
    while (J < End && !Break(J)) ++J;
    Words.emplace_back(I, J);
    I = J;
  }
  return Words;
}

size_t TShapeKeyHash::operator()(const TShapeKey& K) const {
  size_t H = std::hash<std::u16string>()(K.Text);
  H ^= std::hash<std::string>()(K.Family) + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
  return H ^ (static_cast<size_t>(K.Bold) | static_cast<size_t>(K.Italic) << 1 |
              static_cast<size_t>(K.Direction) << 2);
}

TShapedRun ShapeRun(const TFaceRun& Run, const TLogFont& Font, const std::u16string& Text, bool RightToLeft) {
  TShapedRun Out;
  if (Run.End <= Run.Begin || Run.End > Text.size()) return Out;
  const size_t Units = Run.End - Run.Begin;
  TShapeKey Key{Run.Family, Font.Weight >= 600, Font.Italic && !Run.Upright,
                RightToLeft ? Qt::RightToLeft : Qt::LeftToRight, Text.substr(Run.Begin, Units)};
  TShapeCache& Cache = ThreadShapes();
  if (auto It = Cache.Runs.find(Key); It != Cache.Runs.end()) return It->second;
  // The shaper's fixed point ends at 2^25 pixels: a glyph may be several ems wide, so a long run is
  // shaped smaller (to a pixel an em at the least, past 4 million units), never wrapped round.
  Out.Em = std::max(1.0, std::min(ShapeEm, std::floor(kShapeReach / static_cast<double>(Units))));
  const QString S = QString::fromUtf16(Key.Text.data(), static_cast<qsizetype>(Units));
  const QFont Face = FaceFont(Run.Family, Key.Bold, Key.Italic, Out.Em);
  // Without font merging Qt gives every script of a font the engine it loads first: the face's own
  // (the common script's) goes first, else a script no face has would give every later text in this
  // face and size, and the raw font made from it, Qt's engine of boxes.
  (void)QFontMetricsF(Face).ascent();
  QTextLayout Lay(S, Face);
  QTextOption O;
  O.setUseDesignMetrics(true);
  O.setWrapMode(QTextOption::NoWrap);
  O.setTextDirection(Key.Direction);
  O.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  Lay.setTextOption(O);
  Lay.setCacheEnabled(false);
  Lay.beginLayout();
  QTextLine Line = Lay.createLine();
  Lay.endLayout();
  if (!Line.isValid()) return Out;
  Out.Width = Line.horizontalAdvance();
  const double Base = Line.y() + Line.ascent();
  const double Left = Line.naturalTextRect().left();  // a right-to-left line may stand off its origin
  Out.Glyphs = Lay.glyphRuns();
  for (QGlyphRun& G : Out.Glyphs) {
    QList<QPointF> Pos = G.positions();
    for (QPointF& P : Pos) P -= QPointF(Left, Base);
    G.setPositions(Pos);
    // Characters of a script no face has come back in the engine of boxes, whose name Qt cannot
    // give (asking crashes): the run keeps no face, and is drawn as its face's missing glyphs.
    if (!RealFace(G.rawFont())) G.setRawFont(QRawFont());
  }
  if (Units <= kShapeCachedRun) {
    if (Cache.Units + Units > kShapeCacheUnits) {
      Cache.Runs.clear();
      Cache.Units = 0;
    }
    Cache.Units += Units;
    Cache.Runs.emplace(std::move(Key), Out);
  }
  return Out;
}

std::vector<TDrawnRun> DrawnRuns(const TLogFont& Font, const std::u16string& Text, bool RightToLeft) {
  const std::vector<TFaceRun> Faces = FaceRuns(Font, Text);
  std::vector<TDrawnRun> Runs;
  Runs.reserve(Faces.size());
  if (!RightToLeft && !Bidi::HasRightToLeft(Text)) {
    for (const TFaceRun& F : Faces) Runs.push_back({F, 0});
    return Runs;
  }
  const std::vector<uint8_t> Levels = Bidi::LineLevels(Text, RightToLeft);
  for (const TFaceRun& F : Faces)
    for (size_t I = F.Begin; I < F.End;) {
      size_t J = I + 1;
      while (J < F.End && Levels[J] == Levels[I]) ++J;
      TDrawnRun R{F, Levels[I]};
      R.Begin = I, R.End = J, R.Complex = Levels[I] % 2 != 0;
      size_t Units = 1;
      for (size_t K = I; K < J && !R.Complex; K += Units) R.Complex = NeedsShaping(CodePointAt(Text, K, Units));
      Runs.push_back(std::move(R));
      I = J;
    }
  std::vector<uint8_t> RunLevels;
  for (const TDrawnRun& R : Runs) RunLevels.push_back(static_cast<uint8_t>(R.Level));
  std::vector<TDrawnRun> Drawn;
  Drawn.reserve(Runs.size());
  for (int K : Bidi::VisualOrder(RunLevels.data(), RunLevels.size()))
    Drawn.push_back(std::move(Runs[static_cast<size_t>(K)]));
  return Drawn;
}

void ForgetFallbackFaces() {
  std::map<std::string, TFallbacks::TProbe> Probes;  // released after the lock
  TFallbacks& Fb = Fallbacks();
  QMutexLocker L(&Fb.Lock);
  Probes.swap(Fb.Probes);
  Fb.Listed = false;
  Fb.Families.clear();
  Fb.FamilyProbes.clear();
  Fb.Private.clear();
  Fb.Kinds.clear();
  L.unlock();
}
}  // namespace QtSupport
