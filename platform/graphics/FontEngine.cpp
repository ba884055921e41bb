#include "platform/graphics/FontEngine.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/graphics/FontFaces.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/GraphicsInit.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {
struct TFaceKey {
  std::string Family;
  int Weight;
  bool Italic;
  double Px;
  auto Tie() const { return std::tie(Family, Weight, Italic, Px); }
  bool operator<(const TFaceKey& B) const { return Tie() < B.Tie(); }
};

// What a face draws of one block of 256 characters of the first plane, as FaceRuns splits text:
// the characters it draws itself (QtSupport::DrawnByOwnFace), those of them drawn unshaped, and
// the advance of each (scaled to the font's width) when any is.
struct TCharBlock {
  std::bitset<256> Own, Plain;
  std::vector<double> Advance;
};

// What measuring one logical font needs, found once per font: its em, metrics and width scale,
// and for each block of characters that text used, what the face draws of it, so that measuring
// a line the face draws unshaped is a walk over tables instead of a round through Qt. Plain values
// only: a thread's last face may outlive the Qt application.
struct TMeasureFace {
  bool Valid = false;  // the face could be loaded
  double Em = 0;
  double WidthScale = 1;  // a font of a given average width is measured wider or narrower
  TTextMetric Metric;
  bool Latin1Plain = false;  // the first block is all Plain: Latin-1 text needs no look at it
  // Made on first use by any thread; never changed after.
  mutable std::array<std::atomic<const TCharBlock*>, 256> Blocks{};
  TMeasureFace() = default;
  TMeasureFace(const TMeasureFace&) = delete;
  TMeasureFace& operator=(const TMeasureFace&) = delete;
  ~TMeasureFace() {
    for (auto& B : Blocks) delete B.load();
  }
  const TCharBlock& Block(const TLogFont& Font, char16_t C) const;
  // The advance of a Plain character (its block made).
  double Advance(char16_t C) const { return Blocks[C >> 8].load(std::memory_order_acquire)->Advance[C & 0xFF]; }
  // The advances of Text's units [Begin, End) (of the first plane, no surrogate) in another face,
  // Family (R, the thread's; upright or in the font's slant), at this font's size and width, into Out:
  // each character's found once and kept. False, and nothing kept, beyond a bound of characters kept.
  bool FaceAdvances(const QRawFont& R, const std::string& Family, bool Upright, const std::u16string& Text,
                    size_t Begin, size_t End, double* Out) const;

private:
  mutable std::mutex FaceCharsLock;
  // By family, slant and block of 256 characters; NaN for one not found yet.
  mutable std::map<std::tuple<std::string, bool, int>, std::unique_ptr<std::array<double, 256>>> FaceChars;
};

struct TMeasureKey {
  std::string FaceName;
  int Height, Width, Weight;
  bool Italic;
  bool Matches(const TLogFont& F) const {
    return Height == F.Height && Width == F.Width && Weight == F.Weight && Italic == F.Italic &&
           FaceName == F.FaceName;
  }
  auto Tie() const { return std::tie(FaceName, Height, Width, Weight, Italic); }
  bool operator<(const TMeasureKey& B) const { return Tie() < B.Tie(); }
};

// One thread's faces, read without a lock. A raw font holds Qt's font engine, whose FreeType face
// may not be used by two threads at once (a job printed in the background beside one in the
// foreground): each thread keeps its own.
struct TThreadFaces {
  std::map<TFaceKey, QRawFont> Raw;
  QtSupport::TShapeCache Shapes;  // their glyph runs hold the thread's faces
  // Most calls measure in the font of the call before.
  TMeasureKey LastKey;
  std::shared_ptr<const TMeasureFace> LastFace;
};

// What the threads share. Made once and never freed, so that finalising finds it at any time: also
// from an exit handler, which the C library runs after the main thread's thread-locals and some
// statics are gone.
struct TShared {
  QMutex Lock;
  std::set<TThreadFaces*> Threads;  // every thread's faces; each is emptied by FinalizeGraphics
  std::map<std::tuple<std::string, int, bool>, double> CellRatios;
  std::map<TMeasureKey, std::shared_ptr<const TMeasureFace>> MeasureFaces;
  std::set<std::string> Reported;  // faces said to be stood in for
};

TShared& Shared() {
  static TShared* const S = new TShared;
  return *S;
}

// The calling thread's faces: a plain pointer, which stays readable after the thread's destructors
// ran. The owner frees them when the thread ends; a thread that measures after that (from a later
// destructor or an exit handler) gets faces that only FinalizeGraphics empties.
thread_local TThreadFaces* MyFaces = nullptr;
thread_local bool MyFacesOwnerGone = false;

struct TThreadFacesOwner {
  void Arm() {}
  ~TThreadFacesOwner() {
    std::unique_ptr<TThreadFaces> Mine(MyFaces);
    MyFaces = nullptr;
    MyFacesOwnerGone = true;
    QMutexLocker L(&Shared().Lock);
    Shared().Threads.erase(Mine.get());
  }
};
thread_local TThreadFacesOwner MyFacesOwner;

// A thread's first measure, out of line: the check in ThreadFaces runs on every measure.
[[gnu::noinline]] TThreadFaces& NewThreadFaces() {
  auto Mine = std::make_unique<TThreadFaces>();
  {
    QMutexLocker L(&Shared().Lock);
    Shared().Threads.insert(Mine.get());
  }
  if (!MyFacesOwnerGone) MyFacesOwner.Arm();  // its destructor now runs when the thread ends
  MyFaces = Mine.release();
  return *MyFaces;
}

TThreadFaces& ThreadFaces() {
  if (TThreadFaces* Mine = MyFaces) return *Mine;
  return NewThreadFaces();
}

int QtWeight(int W) { return W >= 600 ? QFont::Bold : QFont::Normal; }

// The family Qt draws for a family name (a raw font's own name can be missing).
QString UsedFamily(const std::string& Family) { return QFontInfo(QFont(QString::fromStdString(Family))).family(); }

QRawFont MakeRaw(const std::string& Family, int Weight, bool Italic, double Px) {
  QFont F(QString::fromStdString(Family));
  F.setPixelSize(static_cast<int>(std::lround(std::clamp(Px, 1.0, 100000.0))));
  F.setWeight(static_cast<QFont::Weight>(QtWeight(Weight)));
  F.setItalic(Italic);
  F.setKerning(false);
  F.setHintingPreference(QFont::PreferNoHinting);
  F.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoFontMerging));
  QRawFont R = QRawFont::fromFont(F);
  R.setPixelSize(Px);
  // Metrics and looks follow the face drawn: say once which one stood in.
  // A damaged file can name any number of faces: a few dozen are told.
  std::set<std::string>& Reported = Shared().Reported;
  QMutexLocker L(&Shared().Lock);
  if (Reported.size() < 64 && !Reported.count(Family)) {
    QString Used = UsedFamily(Family);
    if (Used.compare(QString::fromStdString(Family), Qt::CaseInsensitive) != 0) {
      Reported.insert(Family);
      std::fprintf(stderr, "mor: font \"%s\" is not installed; \"%s\" is drawn in its place%s\n", Family.c_str(),
                   Used.toStdString().c_str(), Family.rfind("Liberation", 0) == 0 ? " (install fonts-liberation)" : "");
    }
  }
  return R;
}

// (ascent + descent) / em of a face: converts GDI cell heights to em heights.
double CellRatio(const TLogFont& Font) {
  std::string Family = FontEngine::MapFaceName(Font.FaceName);
  auto Key = std::make_tuple(Family, QtWeight(Font.Weight), Font.Italic);
  TShared& S = Shared();
  {
    QMutexLocker L(&S.Lock);
    auto It = S.CellRatios.find(Key);
    if (It != S.CellRatios.end()) return It->second;
  }
  const QRawFont& R = QtSupport::RawFont(Font, 1000);
  double Ratio = R.isValid() ? (R.ascent() + R.descent()) / 1000.0 : 1.15;
  if (Ratio <= 0) Ratio = 1.15;
  QMutexLocker L(&S.Lock);
  S.CellRatios[Key] = Ratio;
  return Ratio;
}

// std::lround (halves away from zero) without the call, for the running sums of advances.
long RoundHalfAway(double X) {
  if (!(std::fabs(X) < 4503599627370496.0)) return std::lround(X);  // from 2^52 on (and NaN) the long way
  const long T = static_cast<long>(X);          // toward zero
  const double F = X - static_cast<double>(T);  // exact below 2^52
  return F >= 0.5 ? T + 1 : F <= -0.5 ? T - 1 : T;
}

bool AllLatin1(const std::u16string& Text) {
  char16_t Or = 0;
  for (char16_t C : Text) Or |= C;
  return Or < 256;
}

// The advances are the ones Advances finds for the characters in a line: each character's own
// glyph and design advance, scaled to the font's width.
const TCharBlock& TMeasureFace::Block(const TLogFont& Font, char16_t C) const {
  std::atomic<const TCharBlock*>& Slot = Blocks[C >> 8];
  if (const TCharBlock* Made = Slot.load(std::memory_order_acquire)) return *Made;
  auto B = std::make_unique<TCharBlock>();
  const QRawFont R = QtSupport::RawFont(Font, Em);
  QString All(256, Qt::Uninitialized);
  const char16_t First = C & 0xFF00;
  for (int K = 0; K < 256; ++K) {
    const auto Ch = static_cast<char16_t>(First + K);
    All[K] = QChar(Ch);
    B->Own[K] = QtSupport::DrawnByOwnFace(R, Ch);
    B->Plain[K] = B->Own[K] && QtSupport::DrawnUnshaped(Ch);
  }
  if (B->Plain.any()) {
    // One glyph a unit: a block of the first plane holds no surrogate pair.
    const QList<QPointF> Adv = R.advancesForGlyphIndexes(R.glyphIndexesForString(All), QRawFont::UseDesignMetrics);
    if (Adv.size() == 256) {
      B->Advance.resize(256);
      for (int K = 0; K < 256; ++K) B->Advance[K] = Adv[K].x() * WidthScale;
    } else {
      B->Plain.reset();
    }
  }
  const TCharBlock* Expected = nullptr;
  if (Slot.compare_exchange_strong(Expected, B.get(), std::memory_order_acq_rel)) return *B.release();
  return *Expected;  // another thread made it first
}

bool TMeasureFace::FaceAdvances(const QRawFont& R, const std::string& Family, bool Upright,
                                const std::u16string& Text, size_t Begin, size_t End, double* Out) const {
  constexpr size_t kMaxFaceBlocks = 1024;  // some 2 MB a font: text in every script there is
  std::lock_guard<std::mutex> L(FaceCharsLock);
  std::array<double, 256>* Block = nullptr;
  int Seen = -1;
  QString Missing;
  std::vector<size_t> MissingAt;
  for (size_t I = Begin; I < End; ++I) {
    const char16_t C = Text[I];
    if (C >> 8 != Seen) {
      Seen = C >> 8;
      auto It = FaceChars.find({Family, Upright, Seen});
      if (It == FaceChars.end()) {
        if (FaceChars.size() >= kMaxFaceBlocks) return false;
        auto Made = std::make_unique<std::array<double, 256>>();
        Made->fill(std::numeric_limits<double>::quiet_NaN());
        It = FaceChars.emplace(std::make_tuple(Family, Upright, Seen), std::move(Made)).first;
      }
      Block = It->second.get();
    }
    Out[I - Begin] = (*Block)[C & 0xFF];
    if (std::isnan(Out[I - Begin])) Missing += QChar(C), MissingAt.push_back(I);
  }
  if (MissingAt.empty()) return true;
  // One glyph a unit (no surrogates): each character's advance as a glyph of its own.
  const QList<QPointF> Adv = R.advancesForGlyphIndexes(R.glyphIndexesForString(Missing), QRawFont::UseDesignMetrics);
  for (size_t K = 0; K < MissingAt.size(); ++K) {
    const char16_t C = Text[MissingAt[K]];
    const double A = K < static_cast<size_t>(Adv.size()) ? Adv[static_cast<qsizetype>(K)].x() * WidthScale : 0.0;
    FaceChars.find({Family, Upright, C >> 8})->second->at(C & 0xFF) = A;
    Out[MissingAt[K] - Begin] = A;
  }
  return true;
}

std::shared_ptr<const TMeasureFace> MakeMeasureFace(const TLogFont& Font) {
  auto F = std::make_shared<TMeasureFace>();
  F->Em = FontEngine::EmHeight(Font);
  const QRawFont R = QtSupport::RawFont(Font, F->Em);
  if (!R.isValid()) return F;
  F->Valid = true;
  double WidthScale = 1;
  if (Font.Width > 0 && R.averageCharWidth() > 0) WidthScale = Font.Width / R.averageCharWidth();
  F->WidthScale = WidthScale;
  TTextMetric& M = F->Metric;
  M.Ascent = static_cast<int>(std::lround(R.ascent()));
  M.Descent = static_cast<int>(std::lround(R.descent()));
  M.Height = M.Ascent + M.Descent;
  M.InternalLeading = std::max(0, M.Height - static_cast<int>(std::lround(F->Em)));
  M.ExternalLeading = static_cast<int>(std::lround(R.leading()));
  M.AveCharWidth = static_cast<int>(std::lround(R.averageCharWidth() * WidthScale));
  M.MaxCharWidth = static_cast<int>(std::lround(R.maxCharWidth() * WidthScale));
  M.Weight = Font.Weight;
  M.Italic = Font.Italic;
  F->Latin1Plain = F->Block(Font, 0).Plain.all();
  return F;
}

// Whether the face draws every unit of Text itself; Shaped, whether it draws any of them shaped.
bool DrawsAll(const TMeasureFace& Face, const TLogFont& Font, const std::u16string& Text, bool& Shaped) {
  Shaped = false;
  if (!Face.Valid) return false;
  if (Face.Latin1Plain && AllLatin1(Text)) return true;
  const TCharBlock* B = nullptr;
  int Seen = -1;  // text keeps to a few blocks: one look-up a change of block
  for (char16_t C : Text) {
    if (C >> 8 != Seen) B = &Face.Block(Font, C), Seen = C >> 8;
    if (!B->Own[C & 0xFF]) return false;
    Shaped = Shaped || !B->Plain[C & 0xFF];
  }
  return true;
}

// Whether the face draws every unit of Text unshaped: then the blocks measure it.
bool AllPlain(const TMeasureFace& Face, const TLogFont& Font, const std::u16string& Text) {
  bool Shaped = false;
  return DrawsAll(Face, Font, Text, Shaped) && !Shaped;
}

// The measuring face of a font; the reference holds until the thread's next call.
const TMeasureFace& MeasureFace(const TLogFont& Font) {
  TThreadFaces& Mine = ThreadFaces();
  if (Mine.LastFace && Mine.LastKey.Matches(Font)) return *Mine.LastFace;
  TMeasureKey Key{Font.FaceName, Font.Height, Font.Width, Font.Weight, Font.Italic};
  TShared& S = Shared();
  std::shared_ptr<const TMeasureFace> Face;
  {
    QMutexLocker L(&S.Lock);
    auto It = S.MeasureFaces.find(Key);
    if (It != S.MeasureFaces.end()) Face = It->second;
  }
  if (!Face) {
    Face = MakeMeasureFace(Font);  // takes the lock itself, through RawFont
    QMutexLocker L(&S.Lock);
    if (S.MeasureFaces.size() > 512) S.MeasureFaces.clear();
    S.MeasureFaces.emplace(Key, Face);
  }
  Mine.LastKey = std::move(Key);
  Mine.LastFace = std::move(Face);
  return *Mine.LastFace;
}
}  // namespace

namespace {
std::atomic<bool> Initialized{false};
}  // namespace

void InitializeGraphics() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw EInvalidOperation(SGraphicsWithoutQtApplication);
  Initialized = true;
}

// Every thread's faces go, not only the caller's: no raw font may outlive the Qt application. The
// other threads are not measuring now (after this they could not: RequireGraphics raises).
void FinalizeGraphics() {
  Initialized = false;
  std::vector<std::map<TFaceKey, QRawFont>> Raw;  // released after the lock
  std::vector<QtSupport::TShapeCache> Shapes;
  TShared& S = Shared();
  QMutexLocker L(&S.Lock);
  for (TThreadFaces* Faces : S.Threads) {
    Raw.push_back(std::move(Faces->Raw));
    Faces->Raw.clear();
    Shapes.push_back(std::move(Faces->Shapes));
    Faces->Shapes = {};
    Faces->LastFace.reset();
  }
  S.CellRatios.clear();
  S.MeasureFaces.clear();
  L.unlock();
  QtSupport::ForgetFallbackFaces();
}

bool GraphicsInitialized() { return Initialized; }

void QtSupport::RequireGraphics() {
  if (!Initialized)
    throw EInvalidOperation(SGraphicsNotInitialized);
}

QRawFont QtSupport::RawFont(const TLogFont& Font, double PixelEm) {
  return RawFace(FontEngine::MapFaceName(Font.FaceName), Font, PixelEm);
}

QRawFont QtSupport::RawFace(const std::string& Family, const TLogFont& Font, double PixelEm) {
  RequireGraphics();
  // Absurd heights (from damaged files) measure as the largest sane one.
  if (!(PixelEm > 0.01)) PixelEm = 0.01;
  if (PixelEm > 1e6) PixelEm = 1e6;
  TFaceKey Key{Family, QtWeight(Font.Weight), Font.Italic, PixelEm};
  std::map<TFaceKey, QRawFont>& Raw = ThreadFaces().Raw;
  auto It = Raw.find(Key);
  if (It != Raw.end()) return It->second;
  if (Raw.size() > 512) Raw.clear();
  return Raw.emplace(Key, MakeRaw(Key.Family, Key.Weight, Key.Italic, PixelEm)).first->second;
}

QtSupport::TShapeCache& QtSupport::ThreadShapes() { return ThreadFaces().Shapes; }

size_t QtSupport::CachedRawFonts() {
  QMutexLocker L(&Shared().Lock);
  size_t N = 0;
  for (const TThreadFaces* Faces : Shared().Threads) N += Faces->Raw.size() + Faces->Shapes.Runs.size();
  return N;
}

std::string FontEngine::MapFaceName(const std::string& FaceName) {
  static const std::pair<const char*, const char*> Map[] = {
      {"Arial", "Liberation Sans"},           {"Helvetica", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},   {"Microsoft Sans Serif", "Liberation Sans"},
      {"Small Fonts", "Liberation Sans"},     {"MS Shell Dlg", "Liberation Sans"},
      {"MS Shell Dlg 2", "Liberation Sans"},  {"Tahoma", "Liberation Sans"},
      {"Verdana", "Liberation Sans"},         {"System", "Liberation Sans"},
      {"Arial Narrow", "Liberation Sans Narrow"},
      {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
      {"MS Serif", "Liberation Serif"},       {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"},         {"Fixedsys", "Liberation Mono"},
      {"Lucida Console", "Liberation Mono"},
  };
  for (const auto& [From, To] : Map)
    if (SameTextAscii(FaceName, From)) return To;
  if (FaceName.empty()) return "Liberation Sans";
  return FaceName;
}

bool FontEngine::FaceInstalled(const std::string& FaceName) {
  QtSupport::RequireGraphics();
  std::string Family = MapFaceName(FaceName);
  return UsedFamily(Family).compare(QString::fromStdString(Family), Qt::CaseInsensitive) == 0;
}

bool FontEngine::FaceInstalledFor(char32_t C) {
  QtSupport::RequireGraphics();
  TLogFont Font;
  std::u16string Text;
  if (C >= 0x10000) {
    Text = {static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (C & 0x3FF))};
  } else {
    Text = {static_cast<char16_t>(C)};
  }
  const std::vector<QtSupport::TFaceRun> Runs = QtSupport::FaceRuns(Font, Text);
  return !Runs.empty() && QtSupport::RawFace(Runs[0].Family, Font, 64).supportsCharacter(C);
}

double FontEngine::EmHeight(const TLogFont& Font) {
  if (Font.Height < 0) return -static_cast<double>(Font.Height);
  if (Font.Height == 0) return 12;  // GDI's default font height
  return Font.Height / CellRatio(Font);
}

std::vector<double> FontEngine::Advances(const TLogFont& Font, const std::u16string& Text) {
  std::vector<double> Out(Text.size(), 0.0);
  if (Text.empty()) return Out;
  const TMeasureFace& Face = MeasureFace(Font);
  if (!Face.Valid) return Out;
  if (AllPlain(Face, Font, Text)) {
    for (size_t I = 0; I < Text.size(); ++I) Out[I] = Face.Advance(Text[I]);
    return Out;
  }
  // Each run in the face that draws it; each word of a shaped run as wide as drawn, shared among
  // its characters as their own advances are.
  for (const QtSupport::TFaceRun& Run : QtSupport::FaceRuns(Font, Text)) {
    const QRawFont R = QtSupport::RunFace(Run, Font, Face.Em);
    if (!R.isValid()) continue;
    double Sum = 0;
    // Characters of the first plane as the face's table keeps them (a glyph's advance costs Qt a
    // load of the glyph every time); a run with a surrogate pair through its glyphs.
    const bool Paired = std::any_of(Text.begin() + static_cast<std::ptrdiff_t>(Run.Begin),
                                    Text.begin() + static_cast<std::ptrdiff_t>(Run.End),
                                    [](char16_t C) { return (C & 0xF800) == 0xD800; });
    if (!Paired && Face.FaceAdvances(R, Run.Family, Run.Upright, Text, Run.Begin, Run.End, Out.data() + Run.Begin)) {
      for (size_t I = Run.Begin; I < Run.End; ++I) Sum += Out[I];
    } else {
      const QString S = QString::fromUtf16(Text.data() + Run.Begin, static_cast<qsizetype>(Run.End - Run.Begin));
      const QList<QPointF> Adv = R.advancesForGlyphIndexes(R.glyphIndexesForString(S), QRawFont::UseDesignMetrics);
      // Surrogate pairs give one glyph for two units: the second unit advances 0.
      size_t G = 0;
      for (size_t I = Run.Begin; I < Run.End && G < static_cast<size_t>(Adv.size()); ++I) {
        Out[I] = Adv[G].x() * Face.WidthScale;
        Sum += Out[I];
        ++G;
        if ((Text[I] & 0xFC00) == 0xD800 && I + 1 < Run.End) ++I;
      }
    }
    if (!Run.Complex || !(Sum > 0)) continue;
    QtSupport::TFaceRun Word = Run;
    for (const auto& [Begin, End] : QtSupport::ShapedWords(Text, Run.Begin, Run.End)) {
      double Own = 0;
      for (size_t I = Begin; I < End; ++I) Own += Out[I];
      if (!(Own > 0)) continue;
      Word.Begin = Begin, Word.End = End;
      const QtSupport::TShapedRun Shaped = QtSupport::ShapeRun(Word, Font, Text);
      const double Width = Shaped.Width * Face.Em / Shaped.Em * Face.WidthScale;
      for (size_t I = Begin; I < End; ++I) Out[I] *= Width / Own;
    }
  }
  return Out;
}

bool QtSupport::OwnFaceDrawsAll(const TLogFont& Font, const std::u16string& Text, bool& Shaped) {
  return DrawsAll(MeasureFace(Font), Font, Text, Shaped);
}

TTextMetric FontEngine::Metrics(const TLogFont& Font) { return MeasureFace(Font).Metric; }

std::vector<double> FontEngine::JustifiedAdvances(const TLogFont& Font, const std::u16string& Text, int JustExtra,
                                                  int JustCount) {
  std::vector<double> A = Advances(Font, Text);
  if (JustCount <= 0) return A;
  int BreakIndex = 0;
  for (size_t I = 0; I < A.size(); ++I)
    if (Text[I] == u' ') {
      A[I] += JustExtra / JustCount + (BreakIndex < (JustExtra % JustCount) ? 1 : 0);
      ++BreakIndex;
    }
  return A;
}

std::vector<int> FontEngine::IntAdvances(const TLogFont& Font, const std::u16string& Text, int JustExtra,
                                         int JustCount) {
  std::vector<int> Out(Text.size());
  if (Text.empty()) return Out;
  const TMeasureFace& Face = MeasureFace(Font);
  const bool FromTable = AllPlain(Face, Font, Text);
  // The same sums as over JustifiedAdvances, without making its vectors.
  std::vector<double> A = FromTable ? std::vector<double>{} : JustifiedAdvances(Font, Text, JustExtra, JustCount);
  double Sum = 0;
  long Prev = 0;
  int BreakIndex = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    double Advance;
    if (FromTable) {
      Advance = Face.Advance(Text[I]);
      if (JustCount > 0 && Text[I] == u' ') {
        Advance += JustExtra / JustCount + (BreakIndex < (JustExtra % JustCount) ? 1 : 0);
        ++BreakIndex;
      }
    } else {
      Advance = A[I];
    }
    Sum += Advance;
    long Now = RoundHalfAway(Sum);
    Out[I] = static_cast<int>(Now - Prev);
    Prev = Now;
  }
  return Out;
}

int FontEngine::TextWidth(const TLogFont& Font, const std::u16string& Text, int JustExtra, int JustCount) {
  if (Text.empty()) return 0;
  const TMeasureFace& Face = MeasureFace(Font);
  if (!AllPlain(Face, Font, Text)) {
    int W = 0;
    for (int A : IntAdvances(Font, Text, JustExtra, JustCount)) W += A;
    return W;
  }
  // The integer advances are differences of rounded running sums: they add up to the last one.
  double Sum = 0;
  int BreakIndex = 0;
  for (char16_t C : Text) {
    double Advance = Face.Advance(C);
    if (JustCount > 0 && C == u' ') {
      Advance += JustExtra / JustCount + (BreakIndex < (JustExtra % JustCount) ? 1 : 0);
      ++BreakIndex;
    }
    Sum += Advance;
  }
  return static_cast<int>(RoundHalfAway(Sum));
}

std::vector<FontEngine::TFontFamily> FontEngine::InstalledFamilies() {
  QtSupport::RequireGraphics();
  std::vector<TFontFamily> R;
  for (const QString& Family : QFontDatabase::families()) {
    const QString L = Family.toLower();
    int Code = 0;
    if (QFontDatabase::isFixedPitch(Family) || L.contains("mono") || L.contains("courier"))
      Code = 3;
    else if (L.contains("script") || L.contains("hand") || L.contains("chancery") || L.contains("brush"))
      Code = 4;
    else if (L.contains("symbol") || L.contains("dingbat") || L.contains("emoji") || L.contains("ornament"))
      Code = 5;
    else if (L.contains("sans"))
      Code = 2;
    else if (L.contains("serif") || L.contains("roman") || L.contains("times"))
      Code = 1;
    else if (QFont(Family).styleHint() == QFont::Serif)
      Code = 1;
    R.push_back({Family.toStdString(), Code});
  }
  return R;
}
