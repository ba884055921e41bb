// The preview's text search while it walks the pages of a report over SQLite, driven as a user
// drives it, under Xvfb with real key presses and clicks: a page typed into the page edit before
// the search has found anything is shown and kept; what is typed into an edit while the search
// walks stays there; and generated sequences of user actions, some of them made while a search
// walks the pages (jumps, Ctrl+End/Home, Ctrl+PgDn/PgUp, next/prior/first/last hit, a new search,
// cancel, close), checked after each step against the hits of a complete walk. No message box and
// no error come out of any of them. The generator's seeds are listed below; MOR_SEARCH_WALK_SEEDS
// ("1-500") runs others.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/app/DialogService.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Mask.h"
#include "platform/forms/StdCtrls.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppTextSearchPreview.h"
#include "ppreport/output/forms/ppViewer.h"
#include "ppreport/output/ppTextSearchCustomEngine.h"
#include "tests/SqlFile.h"
#include "tests/TestTemp.h"
#include "tests/XvfbRun.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/ppSqlListReport.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace searchwalk {

constexpr int32_t mm = 1000;
// Rows of 5 mm on the test page of 80 mm: 16 a page.
constexpr int RowsAPage = 16;
constexpr int Rows = 3000;
constexpr int Pages = (Rows + RowsAPage - 1) / RowsAPage;
int PageOfRow(int Row) { return (Row - 1) / RowsAPage + 1; }

// The words of the report and the rows that hold them (once each); every other row is "Linha n".
struct TWord {
  std::string Text;
  std::vector<int> Rows;
};
const std::vector<TWord>& Words() {
  static const std::vector<TWord> W = [] {
    std::vector<int> Gama;
    for (int R = 75; R <= Rows; R += 150) Gama.push_back(R);
    // alfa: pages 9, 94 (twice) and 182; beta: the last page but one; gama: every tenth page or so.
    return std::vector<TWord>{{"alfa", {130, 1500, 1505, 2900}}, {"beta", {2990}}, {"gama", Gama}, {"zulu", {}}};
  }();
  return W;
}

// The hits of a complete walk: the page of each, in the report's order.
std::vector<int> HitPages(const TWord& W) {
  std::vector<int> P;
  for (int Row : W.Rows) P.push_back(PageOfRow(Row));
  std::sort(P.begin(), P.end());
  return P;
}

void Pump() {
  for (int I = 0; I < 10; ++I) Application->ProcessMessages();
}

class SearchWalk : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") return;
    Path = Temp.Path("palavras.db");
    std::string Cases;
    for (const TWord& W : Words())
      for (int Row : W.Rows) Cases += " WHEN " + std::to_string(Row) + " THEN '" + W.Text + " '";
    SqlExec(Path, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT)");
    SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(Rows) +
                      ") INSERT INTO Linha SELECT I, CASE I" + Cases + " ELSE 'Linha ' END || I FROM S");
    KeptHandler = Application->OnException;
    Application->OnException = [this](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
  }
  void TearDown() override {
    if (QGuiApplication::platformName() != "xcb") return;
    Close();
    Application->OnException = KeptHandler;
  }
  // A two-pass report of its own in a window of its own: the count is over when it shows.
  void Open() {
    Close();
    Form = std::make_unique<TComponent>(nullptr);
    std::tie(Report, std::ignore) =
        ppSqlListReport(Form.get(), Path, "SELECT Id, Texto FROM Linha ORDER BY Id", "Texto", 5 * mm);
    Report->SetPassSetting(psTwoPass);
    Report->TextSearchSettings()->SetEnabled(true);
    Report->TextSearchSettings()->SetVisible(true);
    Report->SetDeviceType("Screen");
    Report->SetModalPreview(false);
    Report->Print();
    ASSERT_TRUE(PumpUntil([this] { return Window() && Idle(); }));
    Window()->Widget()->activateWindow();
    Pump();
    ASSERT_EQ(Pages, Viewer()->GetCurrentPage()->AbsolutePageCount());
    // The search's walk, page by page (the pages it asked for), for actions made while it walks.
    Ear.reset(new TppCommunicator(nullptr));
    Ear->EventMask().Include(ciDevicePageReceive);
    Ear->OnEventNotify = [this](TppCommunicator*, TppCommunicator* Device, int, TraParamList*) {
      if (!static_cast<TppDevice*>(Device)->IsRequestedPage()) return;
      ++Fetched;
      if (AtFetched > 0 && Fetched == AtFetched) {
        AtFetched = 0;
        std::exchange(WhileWalking, nullptr)();
      }
    };
    Search()->Engine()->OffScreenDevice()->AddEventNotify(Ear.get());
  }
  void Close() {
    Ear.reset();
    if (Report && Window()) Window()->Widget()->close();
    PumpUntil([this] { return !Report || !Window(); });
    Report = nullptr;
    Form.reset();
    Pump();
  }
  // Step runs once the search has fetched its Count-th page from now, inside the request that
  // brought it (a message handled while the page is made) or from the message queue after it.
  void WhileTheSearchWalks(int Count, bool Inside, std::function<void()> Step) {
    Fetched = 0;
    AtFetched = Count;
    WhileWalking = Inside ? Step : [Step] { QTimer::singleShot(0, Step); };
  }

  TppPrintPreview* Window() const { return Report ? dynamic_cast<TppPrintPreview*>(Report->PreviewForm()) : nullptr; }
  TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Window()->Preview()); }
  TppTextSearchPreview* Search() const { return dynamic_cast<TppTextSearchPreview*>(Preview()->SearchPreview()); }
  TppViewer* Viewer() const { return Window()->Viewer(); }
  int PageNo() const { return Viewer()->GetAbsolutePageNo(); }
  std::string HitText() const { return Window()->StatusBar()->Panels()[1]->Text(); }
  bool Idle() const {
    return !Viewer()->GetBusy() && !Viewer()->MoveHeld() && !Search()->Busy() && !Search()->ActionHeld();
  }
  // Waits until what was asked has been done (or the window has gone).
  bool Settle() {
    const bool Done = PumpUntil([this] { return !Window() || Idle(); });
    Pump();
    return Done;
  }

  // ---- the user's hands: the mouse on the controls, the keys to whatever has the focus
  static void Click(TControl* C) { QTest::mouseClick(C->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(Window()->Widget()->windowHandle(), K, M);
  }
  void TypeText(const std::string& Text) {
    for (char C : Text) QTest::keyClick(Window()->Widget()->windowHandle(), C);
  }
  // Into the search box, all of it replaced, then Enter.
  void Find(const std::string& Word) {
    Click(Search()->SearchEdit);
    Key(Qt::Key_A, Qt::ControlModifier);
    TypeText(Word);
    Key(Qt::Key_Return);
  }
  // Into the page edit, all of it replaced; Enter unless told otherwise.
  void TypePage(int Page, bool Enter = true) {
    Click(Preview()->PageNoEdit);
    Key(Qt::Key_A, Qt::ControlModifier);
    TypeText(std::to_string(Page));
    if (Enter) Key(Qt::Key_Return);
  }

  TTestTempFiles Temp;
  std::string Path;
  std::unique_ptr<TComponent> Form;
  TppReport* Report = nullptr;
  std::unique_ptr<TppCommunicator, TComponentDeleter> Ear;
  int Fetched = 0, AtFetched = 0;
  std::function<void()> WhileWalking;
  std::vector<std::string> Errors;
  TExceptionEvent KeptHandler;
  // Message boxes: none may come.
  TScriptedDialogService* Boxes = nullptr;
  TDialogServiceScope Scope{[this] {
    auto S = std::make_unique<TScriptedDialogService>();
    Boxes = S.get();
    return S;
  }()};
};

// The word only on page 187: while the search walks towards it with no hit yet, the user types a
// page into the page edit and presses Enter, between two of the search's requests or while one is
// made. The page shows and stays when the search finds its hit; the hit is counted, and the first
// hit button shows it.
TEST_F(SearchWalk, APageTypedBeforeTheFirstHitIsShownAndKept) {
  if (RanUnderXvfb()) return;
  for (const bool Inside : {false, true}) {
    SCOPED_TRACE(Inside ? "typed while a request is made" : "typed between two requests");
    Open();
    bool Walking = false;
    WhileTheSearchWalks(10, Inside, [&] {
      Walking = Search()->Busy() && Search()->CurrentOccurrenceNo() < 0;
      TypePage(120);
    });
    Find("beta");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Walking) << "the page was typed after the search";
    EXPECT_EQ(120, PageNo());
    EXPECT_EQ("120", Trim(Preview()->PageNoEdit->Text()));
    EXPECT_EQ("Encontrado 1 de 1", HitText());
    EXPECT_EQ(0, Search()->Engine()->HighlightCount());
    // The hit is away from the page on screen: the first hit button takes the user there.
    EXPECT_FALSE(Search()->NextButton->Enabled());
    ASSERT_TRUE(Search()->FirstButton->Enabled());
    Click(Search()->FirstButton);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PageOfRow(2990), PageNo());
    EXPECT_EQ(1, Search()->Engine()->HighlightCount());
    EXPECT_EQ((std::vector<std::string>{}), Errors);
    EXPECT_TRUE(Boxes->Calls.empty());
  }
}

// What the user types into the page edit while the search walks stays there when the walk ends,
// the focus with it, and Enter then goes to that page.
TEST_F(SearchWalk, WhatIsTypedIntoThePageEditWhileTheSearchWalksStays) {
  if (RanUnderXvfb()) return;
  Open();
  WhileTheSearchWalks(10, false, [&] { TypePage(42, false); });
  Find("zulu");
  ASSERT_TRUE(Settle());
  EXPECT_EQ("Texto não encontrado", HitText());
  EXPECT_TRUE(Preview()->PageNoEdit->Focused());
  EXPECT_EQ("42", Trim(Preview()->PageNoEdit->Text()));
  Key(Qt::Key_Return);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(42, PageNo());
  EXPECT_EQ((std::vector<std::string>{}), Errors);
  EXPECT_TRUE(Boxes->Calls.empty());
}

// ---- generated sequences

enum TKind { kFind, kNext, kPrior, kFirst, kLast, kJump, kEnd, kHome, kPageDown, kPageUp, kCancel, kEscape, kAltF4 };
const char* const KindNames[] = {"find", "next", "prior", "first", "last", "jump", "ctrl+end", "ctrl+home",
                                 "ctrl+pgdn", "ctrl+pgup", "cancel", "escape", "alt+f4"};

struct TStep {
  TKind Kind = kFind;
  int Arg = 0;       // the word of a find, the page of a jump
  int During = 0;    // 0: once the step before is done; n: when the search has fetched its n-th page since
  bool Inside = false;
};

std::string Describe(const TStep& S) {
  std::string D = KindNames[S.Kind];
  if (S.Kind == kFind) D += " " + Words()[static_cast<size_t>(S.Arg)].Text;
  if (S.Kind == kJump) D += " " + std::to_string(S.Arg);
  if (S.During) D += std::string(" while walking, at page ") + std::to_string(S.During) + (S.Inside ? " (inside)" : "");
  return D;
}

// A sequence from a seed: a search first, then eight steps; a step right after one that may walk
// is made while it walks half the time; a close ends the sequence.
std::vector<TStep> Generate(unsigned Seed) {
  std::mt19937 Rng(Seed);
  auto Pick = [&Rng](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  std::vector<TStep> Steps{{kFind, Pick(static_cast<int>(Words().size())), 0, false}};
  for (int I = 0; I < 8; ++I) {
    TStep S;
    const int R = Pick(100);
    S.Kind = R < 14 ? kFind : R < 30 ? kNext : R < 38 ? kPrior : R < 44 ? kFirst : R < 50 ? kLast : R < 64 ? kJump
             : R < 74 ? kEnd : R < 78 ? kHome : R < 83 ? kPageDown : R < 86 ? kPageUp : R < 93 ? kCancel
             : R < 97 ? kEscape : kAltF4;
    if (S.Kind == kFind) S.Arg = Pick(static_cast<int>(Words().size()));
    // A third of the jumps go to the last page: the search reaches it out of turn.
    if (S.Kind == kJump) S.Arg = Pick(3) == 0 ? Pages : 1 + Pick(Pages);
    const TStep& Before = Steps.back();
    const bool MayWalk = Before.During == 0 && (Before.Kind == kFind || Before.Kind == kNext || Before.Kind == kLast ||
                                                Before.Kind == kFirst);
    if (MayWalk && Pick(2) == 0) {
      S.During = 1 + Pick(12);
      S.Inside = Pick(2) == 0;
    }
    Steps.push_back(S);
    if (S.Kind == kEscape || S.Kind == kAltF4) break;
  }
  return Steps;
}

// What the user sees once a step is done, as the hits of a complete walk say it must be.
struct TModel {
  bool Open = true, Active = false;
  int Word = -1;
  std::vector<int> Hits;  // the pages of the search's hits
  int Shown = -1;         // the hit shown
  int Page = 1;           // the page on screen

  bool IsJump(TKind K) const { return K == kJump || K == kEnd || K == kHome || K == kPageDown || K == kPageUp; }
  bool IsSearchAction(TKind K) const { return K == kFind || K == kNext || K == kPrior || K == kFirst || K == kLast; }
  void Jump(const TStep& S) {
    switch (S.Kind) {
      case kJump: Page = S.Arg; break;
      case kEnd: Page = Pages; break;
      case kHome: Page = 1; break;
      case kPageDown: Page = std::min(Page + 1, Pages); break;
      case kPageUp: Page = std::max(Page - 1, 1); break;
      default: break;
    }
  }
  // The hit a search action ends on, -1 for none.
  int Result(const TStep& S) const {
    const int N = static_cast<int>(Hits.size());
    switch (S.Kind) {
      case kFind: return N > 0 ? 0 : -1;
      case kNext: return Shown + 1 < N ? Shown + 1 : -1;
      case kPrior: return Shown >= 1 ? Shown - 1 : -1;
      case kFirst: return N > 0 ? 0 : -1;
      case kLast: return N > 0 ? N - 1 : -1;
      default: return -1;
    }
  }
  // A search action, clicked on an enabled button (or a find typed); a jump made while it walked
  // (MovedFrom: the page it began on) keeps the page the user chose.
  void Run(const TStep& S, int MovedFrom = 0) {
    if (S.Kind == kFind) {
      Active = true;
      Word = S.Arg;
      Hits = HitPages(Words()[static_cast<size_t>(S.Arg)]);
      Shown = -1;
    }
    const int R = Result(S);
    if (R < 0) return;
    Shown = R;
    if (MovedFrom == 0 || MovedFrom == Page) Page = Hits[static_cast<size_t>(R)];
  }
  void Clear() {
    Active = false;
    Shown = -1;
  }
};

class SearchWalkSequences : public SearchWalk {
protected:
  // Makes the step as the user does; Enabled: whether the button clicked could be clicked.
  void Make(const TStep& S, bool& Enabled) {
    Enabled = true;
    auto Click = [&Enabled](TControl* C) {
      Enabled = C->Enabled();
      SearchWalk::Click(C);
    };
    switch (S.Kind) {
      case kFind: Find(Words()[static_cast<size_t>(S.Arg)].Text); break;
      case kNext: Click(Search()->NextButton); break;
      case kPrior: Click(Search()->PriorButton); break;
      case kFirst: Click(Search()->FirstButton); break;
      case kLast: Click(Search()->LastButton); break;
      case kJump: TypePage(S.Arg); break;
      case kEnd: Key(Qt::Key_End, Qt::ControlModifier); break;
      case kHome: Key(Qt::Key_Home, Qt::ControlModifier); break;
      case kPageDown: Key(Qt::Key_PageDown, Qt::ControlModifier); break;
      case kPageUp: Key(Qt::Key_PageUp, Qt::ControlModifier); break;
      case kCancel: Click(Search()->DoneButton); break;
      case kEscape: Key(Qt::Key_Escape); break;
      case kAltF4: RequestWindowClose(Window()); break;
    }
  }
  // What is on screen against the model.
  void Check(const TModel& M, const std::string& Where) {
    SCOPED_TRACE(Where);
    if (!M.Open) {
      EXPECT_TRUE(PumpUntil([this] { return !Window(); })) << "the window stays";
      EXPECT_FALSE(Report->Printing());
      return;
    }
    ASSERT_TRUE(Window()) << "the window went";
    EXPECT_EQ(M.Page, PageNo());
    const std::string Text = HitText();
    const int N = static_cast<int>(M.Hits.size());
    if (!M.Active) {
      EXPECT_EQ("", Text);
      EXPECT_EQ(0, Search()->Engine()->HighlightCount());
      return;
    }
    EXPECT_EQ(M.Shown, Search()->CurrentOccurrenceNo());
    if (N == 0) {
      EXPECT_EQ("Texto não encontrado", Text);
    } else {
      // "Encontrado n de c": n the hit shown, numbered as in the complete walk; c the hits known so
      // far, all of them once "...mais..." no longer follows.
      const std::string Head = "Encontrado " + std::to_string(M.Shown + 1) + " de ";
      ASSERT_EQ(0u, Text.rfind(Head, 0)) << Text;
      const bool More = Text.ends_with("...mais...");
      EXPECT_EQ(Search()->Engine()->AllPagesSearched(), !More) << Text;
      const int Count = std::atoi(Text.c_str() + Head.size());
      EXPECT_GE(Count, M.Shown + 1) << Text;
      EXPECT_LE(Count, N) << Text;
      if (!More) EXPECT_EQ(N, Count) << Text;
    }
    const bool OnShownPage = M.Shown >= 0 && M.Hits[static_cast<size_t>(M.Shown)] == M.Page;
    EXPECT_EQ(OnShownPage ? 1 : 0, Search()->Engine()->HighlightCount());
    // The hit buttons: prior and next while there is a hit that way (or the rest is unsearched);
    // first and last besides while the hit shown is off screen.
    const bool More = Text.ends_with("...mais...");
    const bool Prior = N > 0 && M.Shown > 0, Next = N > 0 && (M.Shown + 1 < N || More);
    const bool Away = M.Shown >= 0 && !OnShownPage;
    TppTextSearchPreview* S = Search();
    EXPECT_EQ((std::vector<bool>{Prior || Away, Prior, Next, Next || Away}),
              (std::vector<bool>{S->FirstButton->Enabled(), S->PriorButton->Enabled(), S->NextButton->Enabled(),
                                 S->LastButton->Enabled()}))
        << "first, prior, next, last";
  }

  void Play(unsigned Seed) {
    const std::vector<TStep> Steps = Generate(Seed);
    std::string Log;
    for (const TStep& S : Steps) Log += Describe(S) + "; ";
    SCOPED_TRACE("seed " + std::to_string(Seed) + ": " + Log);
    Open();
    TModel M;
    for (size_t I = 0; I < Steps.size() && M.Open; ++I) {
      const TStep& S = Steps[I];
      const TStep* Next = I + 1 < Steps.size() && Steps[I + 1].During ? &Steps[I + 1] : nullptr;
      // The step after, armed to be made while this one walks.
      bool Landed = false, NextEnabled = true;
      if (Next)
        WhileTheSearchWalks(Next->During, Next->Inside, [&, Next] {
          Landed = Search()->Engine()->Walking();
          Make(*Next, NextEnabled);
        });
      bool Enabled = true;
      Make(S, Enabled);
      ASSERT_TRUE(Settle()) << Describe(S);
      AtFetched = 0;
      WhileWalking = nullptr;
      if (Next && !Landed) {
        // The walk was over before its page came: the step is made now.
        Apply(M, S, Enabled);
        Check(M, "after " + Describe(S));
        if (!M.Open) break;
        Make(*Next, NextEnabled);
        ASSERT_TRUE(Settle()) << Describe(*Next);
        Apply(M, *Next, NextEnabled);
        Check(M, "after " + Describe(*Next) + " (made once the walk was over)");
        ++I;
        continue;
      }
      if (Next) {
        ApplyDuring(M, S, Enabled, *Next, NextEnabled);
        ++I;
        Check(M, "after " + Describe(S) + ", then " + Describe(*Next));
      } else {
        Apply(M, S, Enabled);
        Check(M, "after " + Describe(S));
      }
    }
    EXPECT_EQ((std::vector<std::string>{}), Errors);
    EXPECT_TRUE(Boxes->Calls.empty());
    Errors.clear();
  }

  // A step made on its own.
  void Apply(TModel& M, const TStep& S, bool Enabled) {
    if (M.IsJump(S.Kind)) {
      M.Jump(S);
    } else if (S.Kind == kEscape || S.Kind == kAltF4) {
      M.Open = false;
    } else if (S.Kind == kCancel) {
      if (Enabled) M.Clear();
    } else if (Enabled) {
      M.Run(S);
    }
  }
  // Step X made while A walked: a jump moves the page at once and A's hit then stays off screen;
  // a cancel or a close ends A; a new search ends A's walk (A shows nothing) and runs after it; a
  // search button waits for A.
  void ApplyDuring(TModel& M, const TStep& A, bool AEnabled, const TStep& X, bool XEnabled) {
    const int From = M.Page;
    if (M.IsJump(X.Kind)) M.Jump(X);
    if (X.Kind == kEscape || X.Kind == kAltF4) {
      M.Open = false;
      return;
    }
    if (X.Kind == kCancel) {
      M.Clear();
      return;
    }
    if (X.Kind == kFind) {
      M.Run(X);
      return;
    }
    if (AEnabled) M.Run(A, From);
    if (M.IsSearchAction(X.Kind) && XEnabled) M.Run(X);
  }
};

TEST_F(SearchWalkSequences, AgainstTheHitsOfACompleteWalk) {
  if (RanUnderXvfb()) return;
  std::vector<unsigned> Seeds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  if (const char* Range = std::getenv("MOR_SEARCH_WALK_SEEDS")) {
    unsigned From = 0, To = 0;
    if (std::sscanf(Range, "%u-%u", &From, &To) == 2 && From <= To) {
      Seeds.clear();
      for (unsigned S = From; S <= To; ++S) Seeds.push_back(S);
    }
  }
  for (unsigned Seed : Seeds) {
    Play(Seed);
    if (HasFatalFailure()) return;
  }
}

}  // namespace searchwalk
