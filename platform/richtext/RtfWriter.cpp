#include "platform/richtext/RtfWriter.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "platform/graphics/Bidi.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/richtext/RtfReaderImpl.h"
#include "platform/rtl/Win1252.h"

namespace {
using TFontKey = std::tuple<std::string, uint8_t, uint8_t>;

TFontKey FontKey(const TRichCharFormat& F) { return {F.FaceName, F.Charset, F.PitchAndFamily}; }

void Hex(std::string& Out, unsigned B) {
  static const char Digits[] = "0123456789abcdef";
  Out += "\\'";
  Out += Digits[(B >> 4) & 15];
  Out += Digits[B & 15];
}

// Whether a font's bytes are Windows-1252, as the document says (\ansicpg1252); text in a font of
// another character set goes as \u, which readers take alike whatever the set.
bool AnsiFont(const TRichCharFormat& F) {
  const int Page = RtfCharsetCodePage(F.Charset);
  return Page == 0 || Page == 1252;
}

// Whether a run holds a letter written right to left.
bool WrittenRightToLeft(std::u16string_view Text) {
  for (char16_t C : Text)
    if (C >= 0x0590) {
      const Bidi::TClass K = Bidi::ClassOf(C);
      if (K == Bidi::TClass::R || K == Bidi::TClass::AL) return true;
    }
  return false;
}

// One UTF-16 unit of text, 7-bit.
void Char(std::string& Out, char16_t C, bool Ansi = true) {
  switch (C) {
    case u'\\': Out += "\\\\"; return;
    case u'{': Out += "\\{"; return;
    case u'}': Out += "\\}"; return;
    case u'\t': Out += "\\tab "; return;
    case u'\v': Out += "\\line "; return;
    default: break;
  }
  if (C >= 0x20 && C < 0x7F) {
    Out += static_cast<char>(C);
    return;
  }
  // Surrogates have no Windows-1252 byte: each half goes as \u, as readers expect.
  int B = (C >= 0xD800 && C <= 0xDFFF) || !Ansi ? -1 : CodePointToWin1252(C);
  if (B >= 0x80) {
    Hex(Out, static_cast<unsigned>(B));
    return;
  }
  Out += "\\u" + std::to_string(C > 32767 ? static_cast<int>(C) - 65536 : static_cast<int>(C)) + "?";
}

class TWriter {
public:
  explicit TWriter(const TRichTextDocument& Doc) : FDoc(Doc) {}

  std::string Run() {
    CollectTables();
    FOut = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab" + std::to_string(FDoc.DefaultTabWidth()) + "\\uc1\r\n";
    WriteFontTable();
    WriteColorTable();
    WriteLists();
    const auto& Paras = FDoc.Paragraphs();
    if (!Paras.empty() && (Paras[0].Format().Columns > 1 || Paras[0].Format().ColumnLine))
      FOut += "\\sectd" + Columns(Paras[0].Format()) + "\r\n";
    for (size_t I = 0; I < Paras.size();) {
      // The text boxes anchored in a paragraph are the paragraphs in a box after it: they go in it as
      // shapes holding them.
      size_t Next = I + 1;
      if (!Paras[I].Format().Box)
        while (Next < Paras.size() && Paras[Next].Format().Box) ++Next;
      WriteParagraph(Paras[I], I + 1, Next);
      FAfterRow = !Paras[I].Format().Cells.empty();
      if (Next >= Paras.size()) break;
      // A section that starts with the next paragraph ends this one, as word processors write it (a
      // row ends first), and gives its columns; one that starts no page says so.
      const TRichParaFormat &F = Paras[I].Format(), &G = Paras[Next].Format();
      const bool Section = G.SectionBefore || G.Columns != F.Columns || G.ColumnSpace != F.ColumnSpace ||
                           G.ColumnLine != F.ColumnLine;
      if (!F.Cells.empty()) FOut += "\\row\r\n";
      // Out of the table first: in a row, \sect is a line break. An empty paragraph ends with its own
      // mark: a \sect ends only a paragraph begun, as a reader takes the \par \sect word processors
      // write (the empty paragraph was lost).
      if (Section)
        FOut += std::string(!F.Cells.empty() ? "\\pard" : Paras[I].Text.empty() ? "\\par" : "") + "\\sect\\sectd" +
                (G.PageBreakBefore ? "" : "\\sbknone") + Columns(G);
      else if (F.Cells.empty()) FOut += "\\par";
      FSectionStart = Section;
      FAfterRow = FAfterRow && !Section;
      FOut += "\r\n";
      I = Next;
    }
    FOut += "}\r\n";
    return std::move(FOut);
  }

private:
  // A paragraph (or row) without its mark; the paragraphs [BoxFirst, BoxEnd) in boxes go in it where
  // their boxes are anchored.
  void WriteParagraph(const TRichTextDocument::TParagraph& P, size_t BoxFirst, size_t BoxEnd) {
    const TRichParaFormat& Format = P.Format();
    const std::vector<TRichCell>& Cells = Format.Cells;
    size_t Cell = 0;
    FRow = &Format;
    // A row that starts a page after another row: a reader takes \pagebb only from a table's first
    // row, as word processors do, so the page break goes before the row on its own; so too where the
    // first cell starts with a nested row, whose paragraphs' \pard leave the cell none.
    const bool NestedFirst = !Cells.empty() && !Cells[0].Nested.empty() && Cells[0].Nested[0].FirstBreak == 0;
    if (!Cells.empty() && Format.PageBreakBefore && !FSectionStart && (FAfterRow || NestedFirst))
      FOut += "\\pard\\page\r\n";
    if (!Cells.empty()) WriteRow(Format);
    WritePara(Format);
    if (!Cells.empty()) WriteCellStart(Cells[0]);
    size_t Pos = 0, Box = BoxFirst;
    // A list paragraph's number, as readers without lists show it.
    const size_t Number = Format.List && Cells.empty() && static_cast<size_t>(Format.ListText) <= P.Text.size()
                              ? static_cast<size_t>(Format.ListText)
                              : 0;
    // A list paragraph without a number keeps none: no reader makes one from the list table.
    if (Format.List && Cells.empty() && Number == 0) FOut += "{\\listtext}";
    // The boxes anchored at Offset (past the text: those anchored at its end or beyond).
    auto Boxes = [&](size_t Offset) {
      const auto& Paras = FDoc.Paragraphs();
      size_t End = Box;
      while (End < BoxEnd && (static_cast<size_t>(std::max(0, Paras[End].Format().Box->Anchor)) <= Offset ||
                              Offset >= P.Text.size()))
        ++End;
      if (End == Box) return;
      WriteBoxes(Box, End, P.Text.size());
      Box = End;
      FCurrent = -1;
    };
    for (const TRichTextDocument::TRun& R : P.Runs) {
      const bool Rtl = WrittenRightToLeft(std::u16string_view(P.Text).substr(Pos, static_cast<size_t>(R.Length)));
      // The number in its own format, named inside its group (a bullet in its symbol font).
      if (Pos == 0 && Number > 0) {
        FOut += "{\\listtext";
        FCurrent = -1;
      }
      Select(R.Format, Rtl);
      const TRichPicture* Picture = FDoc.PictureOf(FDoc.FormatAt(R.Format));
      for (size_t K = 0; K < static_cast<size_t>(R.Length); ++K) {
        if (!Cells.empty() && CellNumber(P.Text[Pos + K], R.Format, Rtl)) continue;
        if (Pos + K < Number) {
          Char(FOut, P.Text[Pos + K], FAnsi);
          if (Pos + K + 1 == Number) {
            FOut += "}";
            FCurrent = -1;  // the group's end undid what was selected in it
            Select(R.Format, Rtl);
          }
          continue;
        }
        if (Box < BoxEnd) {
          Boxes(Pos + K);
          Select(R.Format, Rtl);
        }
        if (Picture && P.Text[Pos + K] == RichObjectChar) {
          WritePicture(*Picture);
        } else if (P.Text[Pos + K] == RichCellMark && !Cells.empty()) {
          FOut += "\\cell ";
          if (++Cell < Cells.size()) {
            WriteCellStart(Cells[Cell]);
          } else {
            RowStateAgain(Format);
            // Text past the row's cells keeps the list of the state as it is, and would be numbered
            // again when read: it has its number as text already.
            if (FParaState.List) FOut += "{\\listtext}";
          }
        } else if (P.Text[Pos + K] == u'\v' && Cell < Cells.size()) {
          CellBreak(Cells[Cell]);
        } else if (P.Text[Pos + K] == RichNestedCellMark && Cell < Cells.size()) {
          NestedCellEnd(Cells[Cell]);
        } else {
          Char(FOut, P.Text[Pos + K], FAnsi);
        }
      }
      Pos += static_cast<size_t>(R.Length);
    }
    Boxes(P.Text.size());
    // A row whose last cells have no mark (an edit took them) has its format given again all the same.
    if (!Cells.empty()) RowStateAgain(Format);
    // A row ends in its own direction, whatever its last cell's.
    if (!Cells.empty() && FParaState.RightToLeft != Format.RightToLeft)
      FOut += Format.RightToLeft ? "\\rtlpar " : "\\ltrpar ";
    // The mark's format, also for the last paragraph: it is the height of an empty line.
    Select(P.MarkFormat, false);
  }

  // A character of the number at a cell paragraph's start, written in its group: whether C was one.
  bool CellNumber(char16_t C, int Format, bool Rtl) {
    if (FCellNumber == 0) return false;
    auto Close = [&] {
      if (!FInCellNumber) return;
      FOut += "}";
      FCurrent = -1;  // the group's end undid what was selected in it
      Select(Format, Rtl);
      FInCellNumber = false;
    };
    if (C == u'\v' || C == RichCellMark || C == RichNestedCellMark) {  // a number an edit cut short
      Close();
      FCellNumber = 0;
      return false;
    }
    if (!FInCellNumber) {
      FOut += "{\\listtext";
      FCurrent = -1;
      Select(Format, Rtl);
      FInCellNumber = true;
    }
    Char(FOut, C, FAnsi);
    if (--FCellNumber == 0) Close();
    return true;
  }

  // Paragraphs in text boxes as the shapes holding them, a shape for the paragraphs of one box. Boxes
  // alike but for anchors past their paragraph's end are one: a reader anchors both at the end, and
  // could not tell them apart.
  void WriteBoxes(size_t First, size_t End, size_t TextSize) {
    auto Anchored = [&](TRichTextBox B) {
      B.Anchor = static_cast<int>(std::min(static_cast<size_t>(std::max(0, B.Anchor)), TextSize));
      return B;
    };
    const auto& Paras = FDoc.Paragraphs();
    const TRichCell::TPara State = FParaState;
    const TRichParaFormat* const Row = FRow;
    const bool Section = std::exchange(FSectionStart, false);  // a box's paragraphs start none
    const bool RowStateLost = FRowStateLost;
    const bool AfterRow = std::exchange(FAfterRow, false);  // a box's rows are a table of their own
    for (size_t I = First; I < End;) {
      const TRichTextBox& B = *Paras[I].Format().Box;
      FOut += "{\\shp{\\*\\shpinst";
      WriteShapePlace(B.Place, B.Width, B.Height);
      const std::pair<const char*, int> Lengths[] = {{"dxTextLeft", B.PadLeft},   {"dyTextTop", B.PadTop},
                                                     {"dxTextRight", B.PadRight}, {"dyTextBottom", B.PadBottom},
                                                     {"lineWidth", B.Line}};
      FOut += "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fLine}{\\sv " + std::string(B.Line ? "1" : "0") + "}}";
      for (const auto& [Name, Twips] : Lengths) ShapeProperty(Name, Twips * 635);
      ShapeProperty("lineColor", static_cast<int>(B.LineColor & 0xFFFFFF));
      ShapeProperty("fFilled", B.Filled ? 1 : 0);
      ShapeProperty("fillColor", static_cast<int>(B.FillColor & 0xFFFFFF));
      FOut += "{\\shptxt\r\n";
      for (; I < End && Anchored(*Paras[I].Format().Box) == Anchored(B); ++I) {
        WriteParagraph(Paras[I], 0, 0);
        FAfterRow = !Paras[I].Format().Cells.empty();
        FOut += Paras[I].Format().Cells.empty() ? "\\par\r\n" : "\\row\r\n";
      }
      FOut += "}}}";
    }
    // The shape's group leaves the reader's formats as they were before it.
    FCurrent = -1;
    FParaState = State;
    FSectionStart = Section;
    FRow = Row;
    FRowStateLost = RowStateLost;
    FAfterRow = AfterRow;
  }

  // A shape's place and size, what they are measured from, and how the text goes around it: \shpwr;
  // \shpwrk for text beside it (word processors take a wrap without it as none), not for text above
  // and below it (which they would then take as beside it); the distances it keeps where they are not
  // the usual ones.
  void WriteShapePlace(const TRichPlacement& Place, int Width, int Height) {
    const TRichWrap& Wrap = Place.Wrap;
    FOut += "\\shpleft" + std::to_string(Place.X) + "\\shptop" + std::to_string(Place.Y) + "\\shpright" +
            std::to_string(Place.X + Width) + "\\shpbottom" + std::to_string(Place.Y + Height) +
            "\\shpbxcolumn\\shpbxignore" + (Place.FromParagraph ? "\\shpbypara" : "\\shpbymargin") +
            "\\shpbyignore\\shpwr" + std::to_string(Wrap.Kind) +
            (Wrap.Beside() || Wrap.Side ? "\\shpwrk" + std::to_string(Wrap.Side) : std::string()) +
            "{\\sp{\\sn posrelh}{\\sv 2}}{\\sp{\\sn posrelv}{\\sv " + (Place.FromParagraph ? "2" : "0") + "}}";
    const TRichWrap Usual;
    const std::tuple<const char*, int, int> Distances[] = {{"dxWrapDistLeft", Wrap.Left, Usual.Left},
                                                           {"dyWrapDistTop", Wrap.Top, Usual.Top},
                                                           {"dxWrapDistRight", Wrap.Right, Usual.Right},
                                                           {"dyWrapDistBottom", Wrap.Bottom, Usual.Bottom}};
    for (const auto& [Name, Twips, Default] : Distances)
      if (Twips != Default) ShapeProperty(Name, Twips * 635);
  }

  void ShapeProperty(const char* Name, int Value) {
    FOut += std::string("{\\sp{\\sn ") + Name + "}{\\sv " + std::to_string(Value) + "}}";
  }

  void CollectTables() {
    AddFont(FDoc.DefaultCharFormat());
    FColors.push_back(0);  // entry 0: the automatic colour, written empty
    // The formats in use, in the order of the text (the table also keeps ones that edits left unused).
    auto Add = [&](int Index) {
      const TRichCharFormat& F = FDoc.FormatAt(Index);
      AddFont(F);
      if (!F.AutoColor) AddColor(F.Color);
      if (!F.AutoBackColor) AddColor(F.BackColor);
    };
    for (const TRichTextDocument::TParagraph& P : FDoc.Paragraphs()) {
      for (const TRichTextDocument::TRun& R : P.Runs) Add(R.Format);
      for (size_t I = 0; I < P.Text.size() && !FComplex; ++I)
        FComplex = P.Text[I] >= 0x0590 && ComplexScript(P.Text[I]);
      Add(P.MarkFormat);
      const TRichParaFormat& F = P.Format();
      for (const TRichBorder* B : {&F.BorderTop, &F.BorderBottom, &F.BorderLeft, &F.BorderRight})
        if (B->Width) AddColor(B->Color);
      for (const TRichCell& C : F.Cells) AddCellColors(C);
    }
    // The fonts of the lists' numbers.
    for (const auto& [Number, List] : FDoc.Lists())
      for (const TRichListLevel& L : List.Levels)
        if (!L.Face.empty()) AddFont(LevelFont(L));
  }
  static TRichCharFormat LevelFont(const TRichListLevel& L) {
    TRichCharFormat F;
    F.FaceName = L.Face, F.Charset = L.Charset, F.PitchAndFamily = L.PitchAndFamily;
    return F;
  }
  void AddCellColors(const TRichCell& C) {
    for (const TRichBorder* B : {&C.Left, &C.Top, &C.RightBorder, &C.Bottom})
      if (B->Width) AddColor(B->Color);
    if (C.Shaded) AddColor(C.ShadePercent ? C.ShadeBack : C.Shade), AddColor(C.ShadeFore);
    for (const TRichNestedRow& Row : C.Nested)
      for (const TRichCell& N : Row.Cells) AddCellColors(N);
  }
  void AddFont(const TRichCharFormat& F) {
    if (FFontIndex.emplace(FontKey(F), static_cast<int>(FFonts.size())).second) FFonts.push_back(F);
  }
  void AddColor(TColorRef C) {
    C &= 0xFFFFFF;
    if (FColorIndex.emplace(C, static_cast<int>(FColors.size())).second) FColors.push_back(C);
  }

  void WriteFontTable() {
    static const char* const Families[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor"};
    FOut += "{\\fonttbl";
    for (size_t I = 0; I < FFonts.size(); ++I) {
      const TRichCharFormat& F = FFonts[I];
      int Family = F.PitchAndFamily >> 4;
      FOut += "{\\f" + std::to_string(I) + "\\" + (Family <= 5 ? Families[Family] : "fnil") + "\\fcharset" +
              std::to_string(F.Charset);
      if (F.PitchAndFamily & 3) FOut += "\\fprq" + std::to_string(F.PitchAndFamily & 3);
      FOut += ' ';
      // A semicolon ends the entry, whatever escapes it: the name goes without.
      for (char16_t C : Utf8ToUtf16(F.FaceName))
        if (C != u';') Char(FOut, C, AnsiFont(F));
      FOut += ";}";
    }
    FOut += "}\r\n";
  }

  // The lists the paragraphs name: each list's levels, and the number naming it (\ls).
  void WriteLists() {
    const std::map<int, TRichList> Lists = FDoc.Lists();
    if (Lists.empty()) return;
    FOut += "{\\*\\listtable";
    std::map<int, const TRichList*> ById;
    for (const auto& [Number, List] : Lists) ById.emplace(List.Id, &List);
    for (const auto& [Id, List] : ById) {
      FOut += "{\\list\\listtemplateid" + std::to_string(Id);
      for (const TRichListLevel& L : List->Levels) {
        FOut += "{\\listlevel\\levelnfc" + std::to_string(L.Kind) + "\\levelnfcn" + std::to_string(L.Kind) +
                "\\leveljc0\\leveljcn0\\levelfollow" + std::to_string(L.Follow) + "\\levelstartat" +
                std::to_string(L.Start) + "{\\leveltext ";
        // Its length first, then the text, whose characters 0 to 8 stand for the levels' numbers, at the
        // places \levelnumbers gives; after a space, as a letter or digit first would go on the word.
        std::string Numbers;
        for (size_t I = 0; I < L.Text.size(); ++I) {
          if (L.Text[I] < 0x20) Hex(FOut, L.Text[I]);
          else Char(FOut, L.Text[I], true);
          if (I > 0 && L.Text[I] < 9) Hex(Numbers, static_cast<unsigned>(I));
        }
        FOut += ";}{\\levelnumbers" + Numbers + ";}";
        if (!L.Face.empty()) FOut += "\\f" + std::to_string(FFontIndex.at(FontKey(LevelFont(L))));
        if (L.Indented) FOut += "\\fi" + std::to_string(L.FirstIndent) + "\\li" + std::to_string(L.LeftIndent);
        FOut += "}";
      }
      FOut += "\\listid" + std::to_string(Id) + "}";
    }
    FOut += "}\r\n{\\*\\listoverridetable";
    for (const auto& [Number, List] : Lists)
      FOut += "{\\listoverride\\listid" + std::to_string(List.Id) + "\\listoverridecount0\\ls" + std::to_string(Number) + "}";
    FOut += "}\r\n";
  }

  void WriteColorTable() {
    if (FColors.size() <= 1) return;
    FOut += "{\\colortbl ;";
    for (size_t I = 1; I < FColors.size(); ++I) {
      TColorRef C = FColors[I];
      FOut += "\\red" + std::to_string(C & 0xFF) + "\\green" + std::to_string((C >> 8) & 0xFF) + "\\blue" +
              std::to_string((C >> 16) & 0xFF) + ";";
    }
    FOut += "}\r\n";
  }

  void WritePara(const TRichParaFormat& P) {
    FOut += "\\pard";
    switch (P.Alignment) {
      case TParaAlignment::Left: break;
      case TParaAlignment::Right: FOut += "\\qr"; break;
      case TParaAlignment::Center: FOut += "\\qc"; break;
      case TParaAlignment::Justify: FOut += "\\qj"; break;
    }
    auto Num = [&](const char* Word, int Value) {
      if (Value != 0) FOut += std::string("\\") + Word + std::to_string(Value);
    };
    Num("li", P.LeftIndent);
    Num("ri", P.RightIndent);
    Num("fi", P.FirstIndent);
    Num("sb", P.SpaceBefore);
    Num("sa", P.SpaceAfter);
    FParaState = {P.SpaceBefore, P.SpaceAfter, P.LeftIndent, P.RightIndent, P.FirstIndent, P.Alignment, P.RightToLeft};
    FParaState.Tabs = P.Tabs;
    if (P.PageBreakBefore && !FSectionStart) FOut += "\\pagebb";  // a section's \sect says it
    // A column break before a paragraph (a row's would be a line break in its first cell).
    if (P.ColumnBreakBefore && P.Cells.empty()) FOut += "\\column";
    if (P.List) FOut += "\\ls" + std::to_string(P.List) + "\\ilvl" + std::to_string(P.ListLevel);
    if (P.RightToLeft) FOut += "\\rtlpar";
    Borders(P);
    LineSpacing(P);
    Tabs(P.Tabs);
    FOut += ' ';
    FCurrent = -1;  // \pard leaves character attributes alone, but a fresh run start is clearer
    FRowStateLost = false;
  }

  void Borders(const TRichParaFormat& P) {
    const std::pair<const char*, const TRichBorder*> Sides[] = {
        {"t", &P.BorderTop}, {"b", &P.BorderBottom}, {"l", &P.BorderLeft}, {"r", &P.BorderRight}};
    for (const auto& [Side, B] : Sides)
      if (B->Width) {
        FOut += std::string("\\brdr") + Side;
        Border(*B);
        if (P.BorderSpace != 0) FOut += "\\brsp" + std::to_string(P.BorderSpace);
      }
  }

  // A reader takes a row's paragraph format (its borders, line spacing and tab stops) from the state at
  // its end: after a cell's paragraph or a nested row reset it with \pard, the row's is given again.
  void RowStateAgain(const TRichParaFormat& Row) {
    if (!FRowStateLost) return;
    FOut += "\\pard\\intbl";
    Borders(Row);
    LineSpacing(Row);
    Tabs(Row.Tabs);
    FOut += ' ';
    FParaState = {};
    FParaState.Tabs = Row.Tabs;
    FRowStateLost = false;
  }

  void LineSpacing(const TRichParaFormat& P) {
    if (P.LineSpacing == 0) return;
    FOut += "\\sl" + std::to_string(P.LineSpacing) + (P.LineSpacingMultiple ? "\\slmult1" : "\\slmult0");
  }

  void Tabs(const std::vector<TRichTab>& Stops) {
    for (const TRichTab& T : Stops) {
      static const char* const Leaders[] = {"", "\\tldot", "\\tlmdot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq"};
      FOut += Leaders[static_cast<size_t>(T.Leader) % std::size(Leaders)];
      switch (T.Kind) {
        case TTabKind::Left: break;
        case TTabKind::Right: FOut += "\\tqr"; break;
        case TTabKind::Center: FOut += "\\tqc"; break;
        case TTabKind::Decimal: FOut += "\\tqdec"; break;
      }
      FOut += "\\tx" + std::to_string(T.Position);
    }
  }

  // A section's columns, when it has more than one or a line between them.
  static std::string Columns(const TRichParaFormat& F) {
    std::string Out;
    if (F.Columns > 1) Out += "\\cols" + std::to_string(F.Columns) + "\\colsx" + std::to_string(F.ColumnSpace);
    if (F.ColumnLine) Out += "\\linebetcol";
    return Out + " ";
  }

  // A row's definition: its edges, then each cell's borders, shading, merges and right edge.
  void WriteRow(const TRichParaFormat& F) {
    FOut += "\\trowd";
    FOut += F.RowRightToLeft ? "\\rtlrow" : "\\ltrrow";
    if (F.RowHeader) FOut += "\\trhdr";
    if (F.RowAlignment == TParaAlignment::Center) FOut += "\\trqc";
    if (F.RowAlignment == TParaAlignment::Right) FOut += "\\trqr";
    WriteCells(F.Cells, F.RowLeft, F.CellGap, F.RowHeight);
    FOut += "\r\n";
  }

  void WriteCells(const std::vector<TRichCell>& Cells, int Left, int Gap, int Height) {
    FOut += "\\trgaph" + std::to_string(Gap) + "\\trleft" + std::to_string(Left);
    if (Height) FOut += "\\trrh" + std::to_string(Height);
    for (const TRichCell& C : Cells) {
      const std::pair<const char*, const TRichBorder*> Borders[] = {
          {"t", &C.Top}, {"l", &C.Left}, {"b", &C.Bottom}, {"r", &C.RightBorder}};
      for (const auto& [Side, B] : Borders)
        if (B->Width) {
          FOut += std::string("\\clbrdr") + Side;
          Border(*B);
        }
      if (C.Shaded) {
        // Without a pattern, the colour drawn is the background's.
        FOut += "\\clcbpat" + std::to_string(FColorIndex.at((C.ShadePercent ? C.ShadeBack : C.Shade) & 0xFFFFFF));
        if (C.ShadeFore & 0xFFFFFF) FOut += "\\clcfpat" + std::to_string(FColorIndex.at(C.ShadeFore & 0xFFFFFF));
        if (C.ShadePercent) FOut += "\\clshdng" + std::to_string(C.ShadePercent);
      }
      if (C.MergeAcross) FOut += C.MergeAcross == 1 ? "\\clmgf" : "\\clmrg";
      if (C.MergeDown) FOut += C.MergeDown == 1 ? "\\clvmgf" : "\\clvmrg";
      // Word processors take \clpadt for the left padding and \clpadl for the top one.
      const std::pair<const char*, int> Pads[] = {{"t", C.PadLeft}, {"r", C.PadRight}, {"l", C.PadTop}, {"b", C.PadBottom}};
      for (const auto& [Side, Pad] : Pads)
        if (Pad >= 0) FOut += std::string("\\clpadf") + Side + "3\\clpad" + Side + std::to_string(Pad);
      if (C.VerticalAlignment == 1) FOut += "\\clvertalc";
      if (C.VerticalAlignment == 2) FOut += "\\clvertalb";
      FOut += "\\cellx" + std::to_string(C.Right);
    }
  }

  void Border(const TRichBorder& B) {
    static const char* const Styles[] = {"\\brdrs", "\\brdrdb", "\\brdrdot", "\\brdrdash"};
    FOut += std::string(Styles[static_cast<size_t>(B.Style) & 3]) + "\\brdrw" + std::to_string(B.Width) + "\\brdrcf" +
            std::to_string(FColorIndex.at(B.Color & 0xFFFFFF));
  }

  void Alignment(TParaAlignment A) {
    FParaState.Alignment = A;
    switch (A) {
      case TParaAlignment::Left: FOut += "\\ql"; break;
      case TParaAlignment::Right: FOut += "\\qr"; break;
      case TParaAlignment::Center: FOut += "\\qc"; break;
      case TParaAlignment::Justify: FOut += "\\qj"; break;
    }
  }

  void WriteCellStart(const TRichCell& C) {
    FOut += "\\intbl";
    FFirstCell = &C == FRow->Cells.data();
    FCellParagraph = 0;
    FCellBreak = 0;
    FNested.clear();
    CellParagraph(C);
    NestedStart(C);
  }

  // A line break in a cell: one that ends a paragraph goes as \par, the next paragraph's spacing after
  // it (the state keeps the rest of the cell's format); in a nested table's cell, as its paragraph's
  // end; one that ends a nested row, as the row's definition and end, the cell around it going on.
  void CellBreak(const TRichCell& C) {
    if (!FNested.empty()) {
      const TNestedWrite N = FNested.back();
      const int Around = FNested.size() >= 2 ? FNested[FNested.size() - 2].Break : FCellBreak;
      for (TNestedWrite& O : FNested) ++O.Break;
      ++FCellBreak;
      if (N.Row->EndBreak != Around) {
        // A nested cell's line break: one that ends its paragraph (all do in a cell that keeps none)
        // as \par, the next one's format after it.
        const TRichCell* In = InnerCell(C);
        if (In && !In->Paras.empty() && !std::binary_search(In->ParagraphEnds.begin(), In->ParagraphEnds.end(), N.Break)) {
          FOut += "\\line ";
          return NestedStart(C);
        }
        FOut += "\\par";
        if (In) NestedParagraph(*In, ++FNested.back().Para);
        FOut += ' ';
        return NestedStart(C);
      }
      const std::string Depth = std::to_string(FNested.size() + 1), Outer = std::to_string(FNested.size());
      FOut += "{\\*\\nesttableprops\\trowd\\itap" + Depth;
      WriteCells(N.Row->Cells, N.Row->RowLeft, N.Row->CellGap, N.Row->RowHeight);
      EndedByNestedRow(C);
      FOut += "\\nestrow}{\\nonesttables\\par}\r\n\\pard\\intbl\\itap" + Outer;
      FNested.pop_back();
      FRowStateLost = true;
      FParaState = {};
      if (FNested.empty()) {
        ++FCellParagraph;
        CellParagraph(C);
      } else {
        if (const TRichCell* In = InnerCell(C)) NestedParagraph(*In, ++FNested.back().Para);
        FOut += ' ';
      }
      return NestedStart(C);
    }
    const int Break = FCellBreak++;
    const bool Ends = std::binary_search(C.ParagraphEnds.begin(), C.ParagraphEnds.end(), Break);
    if (!Ends) {
      // A row nested after a line break (a paragraph read so went on into it) starts there too.
      FOut += "\\line ";
      return NestedStart(C);
    }
    FOut += "\\par";
    ++FCellParagraph;
    CellParagraph(C);
    NestedStart(C);
  }

  // The paragraph of the cell around a nested row that the row's end ends takes its format from the
  // state at \nestrow, as a reader takes it: it is given there, inside the row's properties (whose
  // group leaves the state as it was), not where it started (the row's cells reset it with \pard).
  void EndedByNestedRow(const TRichCell& C) {
    TRichCell::TPara S;
    if (FNested.size() >= 2) {
      const TNestedWrite& Around = FNested[FNested.size() - 2];
      if (Around.Cell >= Around.Row->Cells.size()) return;
      S = CellPara(Around.Row->Cells[Around.Cell], Around.Para);
    } else {
      S = CellPara(C, FCellParagraph);
    }
    S.List = S.ListLevel = 0;  // such a paragraph is no list item
    ParagraphFormat(S);
  }

  // The cell written now: the innermost nested row's (none past its cells), or the row's own.
  const TRichCell* InnerCell(const TRichCell& C) const {
    if (FNested.empty()) return &C;
    const TNestedWrite& N = FNested.back();
    return N.Cell < N.Row->Cells.size() ? &N.Row->Cells[N.Cell] : nullptr;
  }

  // The rows nested where the cell written now is: each starts at its first cell's paragraph, one
  // nested at the start of that cell inside it.
  void NestedStart(const TRichCell& C) {
    const size_t Before = FNested.size();
    while (const TRichCell* In = InnerCell(C)) {
      const int Break = FNested.empty() ? FCellBreak : FNested.back().Break;
      const auto Row = std::find_if(In->Nested.begin(), In->Nested.end(), [&](const TRichNestedRow& R) {
        return R.FirstBreak == Break && R.EndBreak >= Break && !R.Cells.empty();
      });
      if (Row == In->Nested.end()) break;
      FNested.push_back({&*Row, 0, 0});
    }
    if (FNested.size() == Before) return;
    FOut += "\\pard\\intbl\\itap" + std::to_string(FNested.size() + 1);
    FRowStateLost = true;
    FParaState = {};
    NestedParagraph(FNested.back().Row->Cells[0], 0);
    FOut += ' ';
  }

  // A nested cell's end, and the next one's alignment.
  void NestedCellEnd(const TRichCell& C) {
    if (FNested.empty()) {
      FOut += "\\tab ";
      return;
    }
    TNestedWrite& N = FNested.back();
    FOut += "\\nestcell";
    ++N.Cell, N.Break = 0, N.Para = 0;
    if (N.Cell < N.Row->Cells.size()) NestedParagraph(N.Row->Cells[N.Cell], 0);
    FOut += ' ';
    NestedStart(C);
  }

  // The format of a cell's paragraph K: its own, or after the last it keeps the cell's alignment and
  // the row's direction and indents.
  TRichCell::TPara CellPara(const TRichCell& C, size_t K) const {
    if (K < C.Paras.size()) return C.Paras[K];
    TRichCell::TPara S;
    S.Alignment = C.Alignment, S.RightToLeft = FRow->RightToLeft;
    S.LeftIndent = FRow->LeftIndent, S.RightIndent = FRow->RightIndent, S.FirstIndent = FRow->FirstIndent;
    S.Tabs = FRow->Tabs;
    return S;
  }

  // The format of the cell's paragraph that starts, with its list's number, and the space that ends its
  // last control word: it goes before an empty number's group, where a space after the group would be
  // text.
  void CellParagraph(const TRichCell& C) {
    const TRichCell::TPara S = CellPara(C, FCellParagraph);
    ParagraphFormat(S);
    FOut += ' ';
    FCellNumber = S.List ? std::max(0, S.ListText) : 0;
    if (S.List && FCellNumber == 0) FOut += "{\\listtext}";
  }

  // A nested cell's paragraph K that starts (no list of its own: its number is its text).
  void NestedParagraph(const TRichCell& C, size_t K) {
    TRichCell::TPara S = CellPara(C, K);
    S.List = S.ListLevel = 0;
    ParagraphFormat(S);
  }

  // A cell paragraph's format (its alignment, direction, indents, the space around it and its list),
  // where it differs from the state's.
  void ParagraphFormat(const TRichCell::TPara& S) {
    if (S.Tabs != FParaState.Tabs) {
      // Tab stops add up until \pard: a paragraph of other stops starts afresh, in its cell, with the
      // row's own line spacing (and its page break, at its first cell's start) again.
      FOut += "\\pard\\intbl";
      FRowStateLost = true;
      if (!FNested.empty()) FOut += "\\itap" + std::to_string(FNested.size() + 1);
      if (FRow->PageBreakBefore && !FSectionStart && FCellParagraph == 0 && FFirstCell && FNested.empty())
        FOut += "\\pagebb";
      LineSpacing(*FRow);
      Tabs(S.Tabs);
      FParaState = {};
      FParaState.Tabs = S.Tabs;
    }
    if (S.Alignment != FParaState.Alignment) Alignment(S.Alignment);
    if (S.RightToLeft != FParaState.RightToLeft) FOut += S.RightToLeft ? "\\rtlpar" : "\\ltrpar";
    const std::tuple<const char*, int, int> Numbers[] = {{"li", S.LeftIndent, FParaState.LeftIndent},
                                                         {"ri", S.RightIndent, FParaState.RightIndent},
                                                         {"fi", S.FirstIndent, FParaState.FirstIndent},
                                                         {"sb", S.Before, FParaState.Before},
                                                         {"sa", S.After, FParaState.After}};
    for (const auto& [Word, Value, Was] : Numbers)
      if (Value != Was) FOut += std::string("\\") + Word + std::to_string(Value);
    // A list paragraph's list (\ls0: none), and its number, as the paragraphs outside tables have them.
    if (S.List != FParaState.List || S.ListLevel != FParaState.ListLevel)
      FOut += "\\ls" + std::to_string(S.List) + "\\ilvl" + std::to_string(S.ListLevel);
    FParaState = S;
  }

  void WritePicture(const TRichPicture& P) {
    if (P.Floating) {
      // A picture of a shape goes as a shape holding it, at its place and size.
      FOut += "{\\shp{\\*\\shpinst";
      WriteShapePlace(P.Place, P.Width, P.Height);
      // A picture frame, of no line of its own.
      FOut += "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn pib}{\\sv ";
      WritePict(P);
      FOut += "}}}}";
      return;
    }
    WritePict(P);
  }

  void WritePict(const TRichPicture& P) {
    static const char Digits[] = "0123456789abcdef";
    FOut += P.Kind == TRichPictureKind::Png    ? "{\\pict\\pngblip"
            : P.Kind == TRichPictureKind::Jpeg ? "{\\pict\\jpegblip"
            : P.Kind == TRichPictureKind::Emf  ? "{\\pict\\emfblip"
            : P.Kind == TRichPictureKind::Dib  ? "{\\pict\\dibitmap0"
                                               : "{\\pict\\wmetafile8";
    auto Num = [&](const char* Word, int Value) { FOut += std::string("\\") + Word + std::to_string(Value); };
    if (P.PicW > 0) Num("picw", P.PicW);
    if (P.PicH > 0) Num("pich", P.PicH);
    Num("picwgoal", P.GoalW);
    Num("pichgoal", P.GoalH);
    if (P.ScaleX != 100) Num("picscalex", P.ScaleX);
    if (P.ScaleY != 100) Num("picscaley", P.ScaleY);
    if (P.CropL) Num("piccropl", P.CropL);
    if (P.CropR) Num("piccropr", P.CropR);
    if (P.CropT) Num("piccropt", P.CropT);
    if (P.CropB) Num("piccropb", P.CropB);
    for (size_t I = 0; I < P.Data.size(); ++I) {
      if (I % 64 == 0) FOut += "\r\n";
      FOut += Digits[P.Data[I] >> 4];
      FOut += Digits[P.Data[I] & 15];
    }
    FOut += "}";
  }

  // A run's format; the run reads right to left when its text is written so. Word processors draw
  // letters of complex scripts (and the signs after them) with the complex-script attributes, which
  // they take after \rtlch: the same as the others, in a text that has such letters.
  void Select(int Format, bool RightToLeft) {
    if (Format == FCurrent && RightToLeft == FCurrentRtl) return;
    FCurrent = Format;
    FCurrentRtl = RightToLeft;
    const TRichCharFormat& F = FDoc.FormatAt(Format);
    FAnsi = AnsiFont(F);
    FOut += "\\plain\\f" + std::to_string(FFontIndex.at(FontKey(F)));
    FOut += "\\fs" + std::to_string(std::max(1, (F.Size + 5) / 10));
    if (F.Bold) FOut += "\\b";
    if (F.Italic) FOut += "\\i";
    if (F.Underline) FOut += "\\ul";
    if (F.StrikeOut) FOut += "\\strike";
    if (F.Superscript) FOut += "\\super";
    if (F.Subscript) FOut += "\\sub";
    if (F.Offset > 0) FOut += "\\up" + std::to_string((F.Offset + 5) / 10);
    if (F.Offset < 0) FOut += "\\dn" + std::to_string((-F.Offset + 5) / 10);
    if (F.SmallCaps) FOut += "\\scaps";
    if (F.Spacing) FOut += "\\expndtw" + std::to_string(F.Spacing);
    if (!F.AutoColor) FOut += "\\cf" + std::to_string(FColorIndex.at(F.Color & 0xFFFFFF));
    if (!F.AutoBackColor) FOut += "\\highlight" + std::to_string(FColorIndex.at(F.BackColor & 0xFFFFFF));
    if (FComplex) {
      FOut += "\\rtlch\\af" + std::to_string(FFontIndex.at(FontKey(F))) + "\\afs" +
              std::to_string(std::max(1, (F.Size + 5) / 10));
      if (F.Bold) FOut += "\\ab";
      if (F.Italic) FOut += "\\ai";
      if (!RightToLeft) FOut += "\\ltrch";
    }
    FOut += ' ';
  }

  const TRichTextDocument& FDoc;
  std::string FOut;
  std::vector<TRichCharFormat> FFonts;
  std::map<TFontKey, int> FFontIndex;
  std::vector<TColorRef> FColors;
  std::map<TColorRef, int> FColorIndex;
  int FCurrent = -1;
  bool FCurrentRtl = false;
  bool FComplex = false;  // the text has letters of complex scripts: their attributes are written
  bool FAnsi = true;  // the current font's bytes are Windows-1252
  // The paragraph spacing in force, and the cell being written: its paragraph and line break.
  TRichCell::TPara FParaState;
  const TRichParaFormat* FRow = nullptr;  // the row being written
  bool FSectionStart = false;  // a \sect starts the paragraph written now (it says its page break)
  bool FAfterRow = false;  // the paragraph written now follows a row of its table
  size_t FCellParagraph = 0;
  bool FFirstCell = false;  // the cell written now is its row's first
  bool FRowStateLost = false;  // a \pard in the row's cells since its format was written
  // The characters of the number at the start of the cell's paragraph written now, not yet written;
  // whether its group is open.
  int FCellNumber = 0;
  bool FInCellNumber = false;
  int FCellBreak = 0;
  // The rows nested in the cell being written, outermost first: each row, its cell being written and
  // that cell's line breaks so far.
  struct TNestedWrite {
    const TRichNestedRow* Row = nullptr;
    size_t Cell = 0;
    int Break = 0;
    size_t Para = 0;  // the cell's paragraph being written
  };
  std::vector<TNestedWrite> FNested;
};
}  // namespace

std::string WriteRichText(const TRichTextDocument& Doc) {
  TLock L(RichTextLock());
  return TWriter(Doc).Run();
}

std::string WriteRichText(const TRichTextDocument& Doc, int Start, int Count) {
  TLock L(RichTextLock());
  TRichTextDocument Part(Doc);
  int Length = Part.Length();
  Start = std::clamp(Start, 0, Length);
  if (Count >= 0 && Start + Count < Length) Part.Replace(Start + Count, -1, u"");
  Part.Replace(0, Start, u"");
  return TWriter(Part).Run();
}
