#include "platform/graphics/FontEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/GraphicsInit.h"
#include "platform/graphics/QtSupport.h"
#include "tests/platform/graphics/FontTestUtil.h"

namespace {
TLogFont Font(const char* Face, int Height, int Width = 0, int Weight = FW_NORMAL, bool Italic = false) {
  TLogFont F;
  F.FaceName = Face;
  F.Height = Height;
  F.Width = Width;
  F.Weight = Weight;
  F.Italic = Italic;
  return F;
}

int Sum(const std::vector<int>& V) {
  int S = 0;
  for (int A : V) S += A;
  return S;
}
}  // namespace

// Text whose every character the font's face draws unshaped is measured from tables each font
// makes once, a block of 256 characters at a time; a line with a character the face lacks goes
// through Qt's glyphs every time. Both must give the same advances, justified or not, and a width
// must be the sum of the integer advances.
TEST(FontEngineTest, LatinTextFromTheTableMeasuresAsTheGlyphsDo) {
  REQUIRE_METRIC_FONTS();
  std::u16string Latin;
  for (char16_t C = 1; C < 256; ++C) Latin += C;
  const std::u16string Beyond = Latin + u"\u20ac\u4e2d";  // the euro sign and a Chinese character
  // The face has the euro sign and the em dash: such a line is measured from the tables too.
  const std::u16string Dashed = Latin + u"\u20ac\u2014";
  const std::u16string DashedBeyond = Dashed + u"\u4e2d";
  const TLogFont Fonts[] = {Font("Arial", -12), Font("Times New Roman", -37, 0, FW_BOLD, true),
                            Font("Courier New", 15) /* a cell height */, Font("Arial", -20, 7) /* narrowed */};
  const int Justify[][2] = {{0, 0}, {7, 2}, {-5, 3}, {1000, 1}};
  for (const TLogFont& F : Fonts) {
    SCOPED_TRACE(F.FaceName + " " + std::to_string(F.Height));
    const std::vector<double> Short = FontEngine::Advances(F, Latin), Long = FontEngine::Advances(F, Beyond);
    ASSERT_EQ(Short.size(), Latin.size());
    for (size_t I = 0; I < Latin.size(); ++I) ASSERT_EQ(Short[I], Long[I]) << "U+" << std::hex << int(Latin[I]);
    const std::vector<double> Table = FontEngine::Advances(F, Dashed), Glyphs = FontEngine::Advances(F, DashedBeyond);
    for (size_t I = 0; I < Dashed.size(); ++I) ASSERT_EQ(Table[I], Glyphs[I]) << "U+" << std::hex << int(Dashed[I]);
    // Unjustified integer advances: differences of the running sums rounded halves away from zero.
    std::vector<int> Rounded;
    double Running = 0;
    long Prev = 0;
    for (double A : Short) {
      Running += A;
      Rounded.push_back(static_cast<int>(std::lround(Running) - Prev));
      Prev = std::lround(Running);
    }
    EXPECT_EQ(FontEngine::IntAdvances(F, Latin, 0, 0), Rounded);
    for (const auto& [Extra, Count] : Justify) {
      SCOPED_TRACE(std::to_string(Extra) + " over " + std::to_string(Count));
      const std::vector<int> A = FontEngine::IntAdvances(F, Latin, Extra, Count);
      const std::vector<int> B = FontEngine::IntAdvances(F, Beyond, Extra, Count);
      EXPECT_EQ(A, std::vector<int>(B.begin(), B.begin() + static_cast<long>(A.size())));
      EXPECT_EQ(FontEngine::TextWidth(F, Latin, Extra, Count), Sum(A));
      EXPECT_EQ(FontEngine::TextWidth(F, Beyond, Extra, Count), Sum(B));
    }
  }
}

// Each thread keeps its own faces. Finalising empties every thread's, an idle live thread's too, and
// is safe whatever ran before it: twice, or from a destructor that runs after the thread's own
// thread-locals are gone (as exit handlers run after the main thread's).
TEST(FontEngineTest, FinalizingEmptiesEveryThreadsFacesAtAnyTime) {
  REQUIRE_METRIC_FONTS();
  const TLogFont F = Font("Arial", -15);
  const std::u16string Text = u"Gr\u00e1fico \u05e9\u05dc\u05d5\u05dd";  // Hebrew: shaped, from a fallback face
  const int Width = FontEngine::TextWidth(F, Text, 0, 0);
  ASSERT_GT(Width, 0);

  std::mutex M;
  std::condition_variable Cv;
  int Step = 0, WorkerWidth = 0;
  std::thread Worker([&] {
    FontEngine::TextWidth(F, Text, 0, 0);
    std::unique_lock<std::mutex> L(M);
    Step = 1;
    Cv.notify_all();
    Cv.wait(L, [&] { return Step == 2; });
    WorkerWidth = FontEngine::TextWidth(F, Text, 0, 0);
  });
  {
    std::unique_lock<std::mutex> L(M);
    Cv.wait(L, [&] { return Step == 1; });
  }
  EXPECT_GT(QtSupport::CachedRawFonts(), 0u);
  FinalizeGraphics();
  FinalizeGraphics();
  EXPECT_EQ(QtSupport::CachedRawFonts(), 0u) << "a live thread's faces outlived finalising";
  InitializeGraphics();
  {
    std::lock_guard<std::mutex> L(M);
    Step = 2;
  }
  Cv.notify_all();
  Worker.join();
  EXPECT_EQ(WorkerWidth, Width);

  int Late = 0;
  std::thread Ending([&] {
    struct TAtThreadEnd {
      std::function<void()> Run;
      ~TAtThreadEnd() { Run(); }
    };
    thread_local TAtThreadEnd AtEnd;  // made before the faces, so destroyed after them
    AtEnd.Run = [&] {
      Late = FontEngine::TextWidth(F, Text, 0, 0);
      FinalizeGraphics();
      FinalizeGraphics();
    };
    FontEngine::TextWidth(F, Text, 0, 0);
  });
  Ending.join();
  EXPECT_EQ(Late, Width);
  EXPECT_FALSE(GraphicsInitialized());
  EXPECT_EQ(QtSupport::CachedRawFonts(), 0u);
  InitializeGraphics();
  EXPECT_EQ(FontEngine::TextWidth(F, Text, 0, 0), Width);
}

// Each thread keeps the runs it shaped by face, style and text: a text measures the same whether it
// comes first or after others, in another style, or on another thread; each style as itself.
TEST(FontEngineTest, ShapedRunsMeasureAlikeWhateverCameBefore) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  const std::u16string Texts[] = {u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", u"\u05e9\u05dc\u05d5\u05dd",
                                  u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
                                  u"Nome: \u05e9\u05dc\u05d5\u05dd 123"};
  const TLogFont Fonts[] = {Font("Arial", -20), Font("Arial", -20, 0, FW_BOLD), Font("Arial", -20, 0, FW_NORMAL, true),
                            Font("Times New Roman", -33)};
  auto MeasureAll = [&](bool Backwards) {
    std::vector<std::vector<double>> All;
    for (const TLogFont& F : Fonts)
      for (const std::u16string& T : Texts) All.push_back(FontEngine::Advances(F, T));
    if (Backwards) {
      std::vector<std::vector<double>> Again(All.size());
      for (size_t I = All.size(); I-- > 0;)
        Again[I] = FontEngine::Advances(Fonts[I / std::size(Texts)], Texts[I % std::size(Texts)]);
      return Again;
    }
    return All;
  };
  const std::vector<std::vector<double>> First = MeasureAll(false);
  EXPECT_EQ(MeasureAll(true), First);
  std::vector<std::vector<double>> OnWorker;
  std::thread([&] { OnWorker = MeasureAll(true); }).join();
  EXPECT_EQ(OnWorker, First);
  auto Width = [](const std::vector<double>& A) {
    double W = 0;
    for (double V : A) W += V;
    return W;
  };
  for (size_t T = 0; T < std::size(Texts); ++T) {
    EXPECT_GT(Width(First[T]), 0) << T;
    EXPECT_NE(Width(First[std::size(Texts) + T]), Width(First[T])) << "bold measures as regular: " << T;
  }
}
