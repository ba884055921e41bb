#include "platform/graphics/FontFaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QMutex>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/graphics/Bidi.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/QtSupport.h"

namespace QtSupport {
namespace {
constexpr double kProbeEm = 64;  // the size faces are asked at whether they have a character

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

// A face read from a font file: Qt stands in for a missing one with an engine of boxes, which claims
// every character and has no name and no tables.
bool RealFace(const QRawFont& Raw) { return Raw.isValid() && !Raw.fontTable("head").isEmpty(); }

QFont FaceFont(const std::string& Family, const TLogFont& Font, double Px) {
  QFont F(QString::fromStdString(Family));
  F.setPixelSize(static_cast<int>(Px));
  F.setWeight(Font.Weight >= 600 ? QFont::Bold : QFont::Normal);
  F.setItalic(Font.Italic);
  F.setKerning(false);
  F.setHintingPreference(QFont::PreferNoHinting);
  F.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoFontMerging));
  return F;
}

// The faces found for characters, shared by all threads so that every thread (measuring in one,
// printing in another) picks the same. Made once and never freed, as FontEngine's shared state.
struct TFallbacks {
  QMutex Lock;
  std::map<std::pair<std::string, char32_t>, std::string> Found;
  // Faces the search loaded, used under the lock only; FinalizeGraphics frees them.
  std::map<std::string, QRawFont> Probes;
  std::vector<FontEngine::TFontFamily> Families;  // by name
  bool Listed = false;
};

TFallbacks& Fallbacks() {
  static TFallbacks* const F = new TFallbacks;
  return *F;
}

// A face that has C, for a text in the family Own that lacks it: the first installed family (by
// name) of Own's kind (sans serif, serif, monospace) that has it, else of another kind, symbol and
// decorative faces last; else Own (which draws its missing-glyph box). Qt's own fallback search
// is not asked: it keeps font configuration patterns it never frees, and it finds nothing for a
// script whose languages no face covers whole, where a face with some of their letters still
// beats a box.
std::string FallbackFamily(const std::string& Own, char32_t C) {
  TFallbacks& Fb = Fallbacks();
  QMutexLocker L(&Fb.Lock);
  const auto Key = std::make_pair(Own, C);
  if (auto It = Fb.Found.find(Key); It != Fb.Found.end()) return It->second;
  if (!Fb.Listed) {
    Fb.Families = FontEngine::InstalledFamilies();
    std::sort(Fb.Families.begin(), Fb.Families.end(),
              [](const FontEngine::TFontFamily& A, const FontEngine::TFontFamily& B) { return A.Name < B.Name; });
    Fb.Listed = true;
  }
  int Kind = 0;
  for (const FontEngine::TFontFamily& F : Fb.Families)
    if (F.Name == Own) Kind = F.Family;
  auto Has = [&](const std::string& Family) {
    auto It = Fb.Probes.find(Family);
    if (It == Fb.Probes.end()) {
      QFont F(QString::fromStdString(Family));
      F.setPixelSize(static_cast<int>(kProbeEm));
      F.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoFontMerging));
      It = Fb.Probes.emplace(Family, QRawFont::fromFont(F)).first;
    }
    return RealFace(It->second) && It->second.supportsCharacter(C);
  };
  std::string Face = Own;
  bool Found = false;
  for (int Pass = 0; Pass < 3 && !Found; ++Pass)
    for (const FontEngine::TFontFamily& F : Fb.Families) {
      const bool Symbol = F.Family >= 4;
      const bool InPass = Pass == 0 ? F.Family == Kind && !Symbol : Pass == 1 ? F.Family != Kind && !Symbol : Symbol;
      if (InPass && F.Name != Own && !QFontDatabase::isPrivateFamily(QString::fromStdString(F.Name)) && Has(F.Name)) {
        Face = F.Name;
        Found = true;
        break;
      }
    }
  if (Fb.Found.size() >= 65536) Fb.Found.clear();  // a text of every character there is
  Fb.Found.emplace(Key, Face);
  return Face;
}
}  // namespace

std::vector<TFaceRun> FaceRuns(const TLogFont& Font, const std::u16string& Text) {
  std::vector<TFaceRun> Runs;
  if (Text.empty()) return Runs;
  const std::string Own = FontEngine::MapFaceName(Font.FaceName);
  if (OwnFaceHasLatin1(Font, Text)) return {TFaceRun{0, Text.size(), Own, false}};
  const QRawFont OwnRaw = RawFace(Own, Font, kProbeEm);
  auto Has = [&](const std::string& Family, char32_t C) {
    return Family == Own ? OwnRaw.supportsCharacter(C) : RawFace(Family, Font, kProbeEm).supportsCharacter(C);
  };
  size_t Units = 1;
  for (size_t I = 0; I < Text.size(); I += Units) {
    const char32_t C = CodePointAt(Text, I, Units);
    const TFaceRun* Last = Runs.empty() ? nullptr : &Runs.back();
    std::string Face;
    if (Last && (IsMark(C) || Invisible(C) || (Neutral(C) && !OwnRaw.supportsCharacter(C) && Has(Last->Family, C))))
      Face = Last->Family;
    else if (Invisible(C) || QChar::category(C) == QChar::Other_NotAssigned || !OwnRaw.isValid() ||
             OwnRaw.supportsCharacter(C))
      Face = Own;  // no face is looked for what is no character (a damaged file's noise)
    else
      Face = FallbackFamily(Own, C);
    const bool Complex = NeedsShaping(C);
    if (Last && Last->Family == Face) {
      Runs.back().End = I + Units;
      Runs.back().Complex = Runs.back().Complex || Complex;
    } else {
      Runs.push_back({I, I + Units, std::move(Face), Complex});
    }
  }
  return Runs;
}

TShapedRun ShapeRun(const TFaceRun& Run, const TLogFont& Font, const std::u16string& Text, bool RightToLeft) {
  TShapedRun Out;
  if (Run.End <= Run.Begin || Run.End > Text.size()) return Out;
  const QString S = QString::fromUtf16(Text.data() + Run.Begin, static_cast<qsizetype>(Run.End - Run.Begin));
  QTextLayout Lay(S, FaceFont(Run.Family, Font, ShapeEm));
  QTextOption O;
  O.setUseDesignMetrics(true);
  O.setWrapMode(QTextOption::NoWrap);
  O.setTextDirection(RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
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
      TDrawnRun R{{I, J, F.Family, Levels[I] % 2 != 0}, Levels[I]};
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
  std::map<std::string, QRawFont> Probes;  // released after the lock
  TFallbacks& Fb = Fallbacks();
  QMutexLocker L(&Fb.Lock);
  Probes.swap(Fb.Probes);
  Fb.Listed = false;
  Fb.Families.clear();
  L.unlock();
}
}  // namespace QtSupport
