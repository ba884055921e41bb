// The windowless rich edit: selection, selected text, replacing, character
// formats of a range and forward search, counted as the rich edit counts.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/classes/Streams.h"
#include "platform/richtext/RichEditStrings.h"
#include "platform/richtext/RichTextLock.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
constexpr const char* Rtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl ;\\red255\\green0\\blue0;}"
    "\\fs20 Caro {\\b\\cf1 <Nome>},\\par\\qc segue {\\f1\\fs28 a fatura}.}";
}  // namespace

TEST(RichEditTest, SelectionStaysInsideTheText) {
  TRichEdit E = Loaded(Rtf);
  ASSERT_EQ(U8(E.Text()), "Caro <Nome>,\rsegue a fatura.");
  ASSERT_EQ(E.Length(), 28);
  struct TCase {
    int Start, Length, WantStart, WantLength;
    const char* Text;
  };
  const TCase Cases[] = {
      {5, 6, 5, 6, "<Nome>"},
      {12, 2, 12, 2, "\rs"},        // the mark is one character
      {20, 100, 20, 8, " fatura."},  // stops at the end
      {100, 5, 28, 0, ""},
      {-3, 4, 0, 4, "Caro"},
  };
  for (const TCase& C : Cases) {
    E.Select(C.Start, C.Length);
    EXPECT_EQ(E.SelStart(), C.WantStart) << C.Start;
    EXPECT_EQ(E.SelLength(), C.WantLength) << C.Start;
    EXPECT_EQ(U8(E.SelText()), C.Text) << C.Start;
  }
  E.SelectAll();
  EXPECT_EQ(E.SelLength(), E.Length());
}

TEST(RichEditTest, ReplacingKeepsFormatsAndPositions) {
  TRichEdit E = Loaded(Rtf);
  // A merge tag replaced by a value takes the tag's format.
  E.Select(5, 6);
  E.SetSelText(u"Ana Luísa");
  EXPECT_EQ(U8(E.Text()), "Caro Ana Luísa,\rsegue a fatura.");
  EXPECT_EQ(E.SelStart(), 14);
  E.Select(5, 9);
  uint32_t Mask = 0;
  TRichCharFormat F = E.SelAttributes(&Mask);
  EXPECT_TRUE(F.Bold);
  EXPECT_FALSE(F.AutoColor);
  EXPECT_EQ(F.Color, 0x0000FFu);
  EXPECT_EQ(Mask & (CFM_BOLD | CFM_COLOR), CFM_BOLD | CFM_COLOR);
  // A range of mixed formats answers the first character's, with a mask of what holds alike.
  E.Select(3, 4);
  F = E.SelAttributes(&Mask);
  EXPECT_FALSE(F.Bold);
  EXPECT_EQ(Mask & (CFM_BOLD | CFM_COLOR), 0u);
  EXPECT_NE(Mask & CFM_FACE, 0u);

  // Replacing across the mark joins the paragraphs; the later one's format stays.
  E.Select(14, 3);
  E.SetSelText(u" s");
  EXPECT_EQ(U8(E.Text()), "Caro Ana Luísa segue a fatura.");
  EXPECT_EQ(E.Document().ParagraphCount(), 1);
  EXPECT_EQ(E.Document().ParaFormat(0).Alignment, TParaAlignment::Center);
  // Line ends of every kind become marks; other control characters go.
  E.Select(0, 0);
  E.SetSelText(u"a\r\nb\nc\rd\x2028" u"e\x01\tf");
  EXPECT_EQ(U8(E.Text().substr(0, 11)), "a\rb\rc\rd\ve\tf");
  EXPECT_EQ(E.Document().ParagraphCount(), 4);

  // Setting a format on a range changes just that range.
  TRichEdit G = Loaded(Rtf);
  TRichCharFormat Big;
  Big.Size = 480;
  G.Select(0, 4);
  G.SetSelAttributes(Big, CFM_SIZE);
  G.Select(0, 4);
  EXPECT_EQ(G.SelAttributes().Size, 480);
  G.Select(4, 1);
  EXPECT_EQ(G.SelAttributes().Size, 200);
}

TEST(RichEditTest, MaxLengthBoundsLoadingAndTyping) {
  TRichEdit E;
  E.SetMaxLength(10);
  E.LoadFromBytes("0123456789abcdef");
  EXPECT_EQ(U8(E.Text()), "0123456789");
  E.Select(2, 3);
  E.SetSelText(u"ABCDEF");
  EXPECT_EQ(U8(E.Text()), "01ABC56789");
  E.SetMaxLength(0);
  E.SetSelText(u"xyz");
  EXPECT_EQ(E.Length(), 13);
}

TEST(RichEditTest, FindSearchesForward) {
  TRichEdit E = Loaded("{\\rtf1 Ação ACAO ação, Nome nomes\\par _nome nome2 fim nome}");
  const std::u16string T = E.Text();
  struct TCase {
    const char* What;
    int Start, Length;
    TSearchTypes Options;
    int Want;
  };
  const TCase Cases[] = {
      {"ação", 0, -1, 0, 0},
      {"ação", 1, -1, 0, 10},                       // forward from 1
      {"AÇÃO", 1, -1, 0, 10},                       // accents fold with case
      {"ação", 1, -1, stMatchCase, 10},
      {"Ação", 1, -1, stMatchCase, -1},
      {"nome", 0, -1, 0, 16},
      {"nome", 0, -1, stMatchCase, 21},              // "nomes"
      {"nome", 0, -1, stWholeWord, 16},
      {"nome", 17, -1, stWholeWord, 43},             // not "nomes", "_nome" nor "nome2"
      {"nome", 17, -1, stWholeWord | stMatchCase, 43},
      {"nome", 43, 3, 0, -1},                        // the match must lie inside the range
      {"nome", 43, 4, 0, 43},
      {"s\r_", 0, -1, 0, 25},                        // across the mark
      {"ação,", 0, -1, stWholeWord, 10},  // an end that is no word character needs no boundary
      {"ção,", 0, -1, stWholeWord, -1},
      {"", 0, -1, 0, -1},
      {"x", 100, -1, 0, -1},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(E.FindText(U16(C.What), C.Start, C.Length, C.Options), C.Want)
        << C.What << " from " << C.Start << " in " << U8(T);
}

// Two threads editing and measuring their own documents: every call takes the
// one lock, and a thread may hold it across calls.
TEST(RichEditTest, TheLockIsProcessWideAndReentrant) {
  auto Work = [] {
    for (int I = 0; I < 200; ++I) {
      TRichEdit E = Loaded(Rtf);
      TLock Outer(RichTextLock());
      E.Select(5, 6);
      E.SetSelText(u"valor");
      TLock Inner(RichTextLock());
      EXPECT_EQ(U8(E.Text()), "Caro valor,\rsegue a fatura.");
    }
  };
  std::thread A(Work), B(Work);
  A.join();
  B.join();
}

// The edit's lines: one a paragraph, an empty last paragraph none; writing keeps the format of what it
// replaces; a stream carries RTF both ways.
TEST(RichEditTest, LinesAreTheParagraphsAndWriteThroughToTheText) {
  TRichEdit E = Loaded("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\fs20 Caro {\\b <Nome>},\\par"
                       "{\\f1\\fs28 segue} a fatura.}");
  TRichEditStrings Lines(E);
  ASSERT_EQ(Lines.Count(), 2);
  EXPECT_EQ(Lines.Get(0), "Caro <Nome>,");
  EXPECT_EQ(Lines.Text(), "Caro <Nome>,\r\nsegue a fatura.\r\n");

  Lines.Put(1, "mais ação");
  EXPECT_EQ(U8(E.Text()), "Caro <Nome>,\rmais ação");
  EXPECT_EQ(E.Document().CharFormat(13, 9).FaceName, "Courier New");  // the format of what it replaced
  EXPECT_TRUE(E.Document().CharFormat(5, 1).Bold);

  struct TCase {
    const char* Name;
    std::function<void(TStrings&)> Change;
    const char* Text;
    int Count;
  };
  const TCase Cases[] = {
      {"insert first", [](TStrings& L) { L.Insert(0, "topo"); }, "topo\rCaro <Nome>,\rmais ação", 3},
      {"add after a last line without mark", [](TStrings& L) { L.Add("fim"); }, "Caro <Nome>,\rmais ação\rfim", 3},
      {"delete the first", [](TStrings& L) { L.Delete(0); }, "mais ação", 1},
      {"delete the last takes the mark before it", [](TStrings& L) { L.Delete(1); }, "Caro <Nome>,", 1},
      {"a line with a break is two", [](TStrings& L) { L.Put(0, "a\r\nb"); }, "a\rb\rmais ação", 3},
      {"set text: a closing break is no line", [](TStrings& L) { L.SetText("x\ny\r\n"); }, "x\ry\r", 2},
      {"clear", [](TStrings& L) { L.Clear(); }, "", 0},
  };
  const std::string Before = E.SaveToBytes();
  for (const TCase& C : Cases) {
    TRichEdit Copy = Loaded(Before);
    TRichEditStrings L(Copy);
    C.Change(L);
    EXPECT_EQ(U8(Copy.Text()), C.Text) << C.Name;
    EXPECT_EQ(L.Count(), C.Count) << C.Name;
  }

  // An empty edit has no line; adding to it starts the first.
  TRichEdit Empty;
  TRichEditStrings None(Empty);
  EXPECT_EQ(None.Count(), 0);
  None.Add("um");
  None.Add("dois");
  EXPECT_EQ(U8(Empty.Text()), "um\rdois\r");
  EXPECT_EQ(None.Count(), 2);
  for (int Bad : {-1, 2}) {
    EXPECT_THROW(None.Get(Bad), EListError) << Bad;
    EXPECT_THROW(None.Delete(Bad), EListError) << Bad;
  }
  EXPECT_THROW(None.Insert(3, "x"), EListError);

  // The stream is RTF: what one list saves, another loads with its formats.
  TMemoryStream S;
  Lines.SaveToStream(S);
  S.SetPosition(0);
  TRichEdit Back;
  TRichEditStrings(Back).LoadFromStream(S);
  EXPECT_EQ(U8(Back.Text()), U8(E.Text()));
  EXPECT_EQ(Back.Document().CharFormat(13, 9).FaceName, "Courier New");
  EXPECT_TRUE(Back.Document().CharFormat(5, 6).Bold);
}
