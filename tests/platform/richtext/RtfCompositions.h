#pragma once
// Documents composed from a seed, for the layout checker (LayoutChecker.h): paragraphs in several
// fonts, sizes, alignments, indents, spacings and directions, lists (numbered from the list table,
// Symbol's bullets, in cells too), tab stops with leaders, page breaks, sections of columns; tables
// whose cells are merged across and down, nested two and three deep (some wider than their cells), rows right to left, header
// rows, tall and of a fixed height, wider than the page, cells whose paragraphs have their own
// formats and the other direction than their row; pictures inline and placed on their own, and
// text boxes, in paragraphs and in cells, anchored at a paragraph's start, inside it, at its end
// and in an empty one; each over a page small enough that every kind of break comes. The same seed gives the same
// document on every machine.
//
// Each kind of content has its switch. One switched off leaves the rest of the document as it was
// (its chances are drawn all the same), so that a failing seed tells which content it takes.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/Types.h"

namespace compositions {

struct TSwitches {
  bool OtherScriptWords = true;  // Hebrew words among the Latin ones
  bool RightToLeftParagraphs = true;
  bool LineSpacing = true;  // at least and exactly
  bool Lists = true;
  bool PageBreaks = true;
  bool InlinePictures = true;
  bool Shapes = true;  // pictures placed on their own and text boxes, in paragraphs
  bool ShapesAround = true;  // of those, ones the text goes around
  bool BoxesAtParagraphEnd = true;  // text boxes at the end of their paragraph or in an empty one
  bool Tables = true;
  bool MergedAcross = true;
  bool RightToLeftRows = true;
  bool RowHeights = true;  // rows of a least and of a fixed height
  bool MergedDown = true;
  bool CentredCells = true;  // \clvertalc
  bool TextInMergedCells = true;  // text in a cell merged into the one above (\clvmrg), which word processors show
  bool FixedRowsPastPageEnd = true;  // rows of a fixed height taller than the page
  bool HeaderRows = true;  // a table's first rows repeated on every page (\trhdr)
  bool WideTables = true;    // tables wider than the page
  bool PicturesInCells = true;
  bool ShapesInCells = true;
  bool ShapesAroundInCells = true;
  // Cell paragraphs' own alignments, indents, spacing and directions.
  bool CellParagraphFormats = true;
  // After the blocks above (which stay as they were without them): lists numbered from the list
  // table in a symbol font's bullets and in cells; tab stops with leaders; rows of one direction
  // whose cells hold several paragraphs of the other, justified, indented and listed; and sections
  // of columns (below).
  bool SymbolLists = true;
  bool TabLeaders = true;
  bool CellsOfTheOtherDirection = true;
  // Tables nested two and three deep, each no wider than its cell.
  bool NestedTables = true;
  // Of those, some wider than their cells (as word processors keep one pasted into a narrower cell).
  bool WideNestedTables = true;
  // Sections of two and three columns, balanced or broken, among the text above.
  bool Columns = true;
  // Where each top-level row's definition stands: before its cells, after them (just before \row, as
  // RTF allows), or in both places (Word's way). It draws nothing, so one seed composes the same
  // table in each form.
  enum class TRowDefinitions { Before, After, Both } RowDefinitions = TRowDefinitions::Before;
  // Pictures taller than the page in cells, nested ones too; with TallCells, nested tables of tall
  // cells (rows taller than the page).
  bool TallNestedRows = true;
  // Cells of many lines (their words from a stream of their own), their rows over pages.
  bool TallCells = true;
  // Of those, cells merged down whose text runs past their rows and past the page's end.
  bool TallSpans = true;
  // Words wider than their line (a long name, an address), in paragraphs and cells, broken by
  // characters; drawn from a stream of their own, so that the rest of the document stays as it was.
  // Off but for the kept seeds the seeds file names on its "long" lines: it changes most documents,
  // and the seeds named for a fault would no longer be those that meet it (MOR_LONG_WORDS=1 turns it
  // on for the others).
  bool LongWords = false;
};

struct TComposition {
  std::string Rtf;
  TRect Page;  // twips
};

class TComposer {
public:
  TComposer(uint32_t Seed, const TSwitches& Switches, std::string PictureHex)
      : FRandom(Seed), FOwn(Seed ^ 0x9E3779B9u), FNestedWidth(Seed ^ 0x85EBCA6Bu), FTall(Seed ^ 0x7F4A7C15u), FLong(Seed ^ 0x2545F491u), S(Switches), FPicture(std::move(PictureHex)) {}

  TComposition Compose() {
    TComposition C;
    const int Width = 1500 + Next(45) * 100, Height = 1200 + Next(40) * 100;
    C.Page = TRect{0, 0, Width, Height};
    FWidth = Width, FHeight = Height;
    std::string Body;
    const int Blocks = 3 + Next(8);
    for (int B = 0; B < Blocks; ++B) {
      switch (Next(10)) {
        case 0:
        case 1:
        case 2: Body += Paragraph(false); break;
        case 3: Body += List(); break;
        case 4:
        case 5: Body += Table(1); break;
        case 6: Body += Paragraph(true); break;  // with a shape
        case 7: Body += ShapeParagraph(); break;
        case 8: Body += Paragraph(false, true); break;  // with a picture in its line
        default: Body += "\\pard" + std::string(Use(S.PageBreaks, 3) ? "\\pagebb" : "") + " " + Words(3 + Next(10)) + "\\par\n";
      }
    }
    for (int B = Next(5); B > 0; --B) {
      switch (Next(4)) {
        case 0: Body += SymbolList(false); break;
        case 1: Body += LeaderParagraph(); break;
        case 2: Body += ColumnSection(); break;
        default: Body += OtherDirectionTable(); break;
      }
    }
    C.Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}"
            "{\\f3\\fswiss\\fcharset177 Arial;}{\\f4\\froman\\fcharset2 Symbol;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
            "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
            "\\fi-360\\li1440}\\listid1}{\\list\\listtemplateid2{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}"
            "{\\levelnumbers;}\\f4\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}"
            "{\\levelnumbers\\'01;}\\f2\\fi-360\\li1440}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1"
            "\\listoverridecount0\\ls1}{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
            "\\f0\\fs20\n" +
            Body + "\\pard " + Words(2) + "}";
    return C;
  }

private:
  int Next(int N) { return static_cast<int>(FRandom() % static_cast<uint32_t>(std::max(1, N))); }
  bool Chance(int OneIn) { return Next(OneIn) == 0; }
  // A chance of content of a switch: drawn whether or not the switch is on.
  bool Use(bool Switch, int OneIn) { return Chance(OneIn) && Switch; }

  std::string Words(int Count, bool Rtl = false) {
    static const char* Latin[] = {"a", "of", "the", "word", "layout", "page", "rich", "text", "table", "cell",
                                  "merged", "picture", "box", "anchor", "wrapping", "line", "column", "report"};
    std::string W;
    for (int I = 0; I < Count; ++I) {
      if (I) W += ' ';
      const bool Other = Chance(12);
      const int Letters = 2 + Next(6), Style = Next(30), Size = 14 + 2 * Next(12), Word = Next(18);
      if (S.LongWords && FLong() % 40 == 0) W += LongWord(Rtl || (Other && S.OtherScriptWords)) + ' ';
      if (Rtl || (Other && S.OtherScriptWords)) {
        // A Hebrew word (\uN with its fallback), in the face of a Hebrew character set.
        W += "{\\f3 ";
        for (int K = 0; K < Letters; ++K) W += "\\u" + std::to_string(0x05D0 + Next(27)) + "?";
        W += "}";
      } else if (Style < 2) {
        W += std::string(Style ? "{\\b " : "{\\i\\fs" + std::to_string(Size) + " ") + Latin[Word] + "}";
      } else {
        W += Latin[Word];
      }
    }
    return W;
  }

  // A word of 15 to 74 letters, Latin or Hebrew, some of it bold.
  std::string LongWord(bool Hebrew) {
    const int Letters = 15 + static_cast<int>(FLong() % 60);
    const int Bold = static_cast<int>(FLong() % static_cast<uint32_t>(Letters)), Plain = Letters - Bold;
    std::string W = Hebrew ? "{\\f3 " : "{";
    bool Bolded = false;
    for (int K = 0; K < Letters; ++K) {
      if (K == Plain && FLong() % 2) W += "{\\b ", Bolded = true;
      const uint32_t L = FLong();
      W += Hebrew ? "\\u" + std::to_string(0x05D0 + L % 27) + "?" : std::string(1, static_cast<char>('a' + L % 26));
    }
    return W + (Bolded ? "}}" : "}");
  }

  std::string ParaFormat(bool InCell = false) {
    std::string F = "\\pard";
    if (InCell) F += "\\intbl";
    static const char* Align[] = {"", "\\qr", "\\qc", "\\qj"};
    F += Align[Next(4)];
    if (Chance(3)) F += "\\li" + std::to_string(Next(8) * 120);
    if (Chance(4)) F += "\\ri" + std::to_string(Next(6) * 120);
    if (Chance(4)) F += "\\fi" + std::to_string(Next(7) * 120 - 360);
    if (Chance(3)) F += "\\sb" + std::to_string(Next(6) * 60);
    if (Chance(3)) F += "\\sa" + std::to_string(Next(6) * 60);
    const bool Exactly = Chance(2);
    if (Use(S.LineSpacing, 6)) F += "\\sl" + std::to_string(Exactly ? -200 : 360);
    if (Use(S.RightToLeftParagraphs, 6)) F += "\\rtlpar";
    static const char* Fonts[] = {"\\f0", "\\f1", "\\f2"};
    const std::string Font = std::string(Fonts[Next(3)]) + "\\fs" + std::to_string(16 + 2 * Next(9)) + " ";
    if (InCell && !S.CellParagraphFormats) return "\\pard\\intbl" + Font;
    return F + Font;
  }

  std::string Picture(int W, int H) {
    return "{\\pict\\pngblip\\picwgoal" + std::to_string(W) + "\\pichgoal" + std::to_string(H) + " " + FPicture + "}";
  }

  // A picture placed on its own or a text box, at most MaxW x MaxH, anchored where it stands; the text
  // goes around it (beside it on a side, above and below it) or not.
  std::string Shape(int MaxW, int MaxH, bool Around) {
    const int W = 300 + Next(MaxW - 300), H = 200 + Next(MaxH - 200);
    const int X = Next(FWidth - W / 2), Y = Chance(2) ? 0 : Next(600);
    const bool Above = Chance(3);
    const int Side = Next(4);
    std::string Sh = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(X) + "\\shptop" + std::to_string(Y) + "\\shpright" +
                     std::to_string(X + W) + "\\shpbottom" + std::to_string(Y + H) + "\\shpbypara\\shpbxcolumn" +
                     (!Around ? "\\shpwr3" : Above ? "\\shpwr1" : "\\shpwr2\\shpwrk" + std::to_string(Side));
    const bool IsPicture = Chance(2);
    const int Count = 1 + Next(12);
    if (IsPicture) return Sh + "{\\sp{\\sn pib}{\\sv " + Picture(W, H) + "}}}}";
    return Sh + "{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard " + Words(Count) + "\\par}}}";
  }

  // A paragraph of words; with a shape anchored at its start or inside it, or a picture in a line.
  std::string Paragraph(bool WithShape, bool WithPicture = false) {
    std::string P = ParaFormat();
    const int Count = 2 + Next(40);
    const int At = Next(Count + 1);
    const bool Rtl = P.find("\\rtlpar") != std::string::npos;
    const bool Around = Chance(3) != 0;
    WithShape = WithShape && S.Shapes;
    const std::string Sh = Shape(FWidth, FHeight * 2 / 3, Around && S.ShapesAround);
    if (WithShape && At == 0) P += Sh;
    P += Words(At, Rtl);
    if (WithShape && At > 0) P += " " + Sh;
    const std::string Pict = Picture(200 + Next(FWidth), 100 + Next(FHeight / 2));
    if (WithPicture && S.InlinePictures) P += " " + Pict + " ";
    P += " " + Words(Count - At, Rtl);
    return P + "\\par\n";
  }

  // A text box or a picture at the end of its paragraph or in an empty one, the text after it.
  std::string ShapeParagraph() {
    std::string P = ParaFormat();
    if (Chance(2)) P += Words(1 + Next(10)) + " ";
    const std::string Sh = Shape(FWidth, FHeight / 2, Chance(2) && S.ShapesAround);
    if (S.BoxesAtParagraphEnd && S.Shapes) P += Sh;
    P += "\\par\n";
    return P + ParaFormat() + Words(10 + Next(30)) + "\\par\n";
  }

  std::string List() {
    std::string L;
    for (int I = 1 + Next(5); I > 0; --I) {
      const int Level = Next(2);
      const std::string Text = Words(1 + Next(20));
      L += (S.Lists ? "\\pard\\ls1\\ilvl" + std::to_string(Level) + (Level ? "\\fi-360\\li1440" : "\\fi-360\\li720") + " "
                    : std::string("\\pard ")) +
           Text + "\\par\n";
    }
    return L;
  }

  // A list of the second list's levels (a Symbol bullet and letters in Courier New), numbered from the
  // list table; in a cell, the cell's paragraphs.
  std::string SymbolList(bool InCell) {
    std::string L;
    for (int I = 1 + Next(4); I > 0; --I) {
      const int Level = Next(2);
      const bool Rtl = Chance(5);
      const std::string Format = std::string(InCell ? "\\pard\\intbl" : "\\pard") + (Rtl ? "\\rtlpar" : "") +
                                 (S.SymbolLists ? "\\ls2\\ilvl" + std::to_string(Level) : "") +
                                 (Level ? "\\fi-360\\li1440 " : "\\fi-360\\li720 ");
      L += Format + Words(1 + Next(15), Rtl) + (InCell && I == 1 ? "" : "\\par\n");
    }
    return L;
  }

  // A paragraph of tab stops with leaders (dots, middle dots, hyphens, lines, equal signs) of each
  // kind, and words between its tabs.
  std::string LeaderParagraph() {
    static const char* Leaders[] = {"\\tldot", "\\tlmdot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq"};
    static const char* Kinds[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
    std::string P = "\\pard" + std::string(Chance(4) ? "\\rtlpar" : "");
    const int Stops = 1 + Next(3);
    for (int K = 1; K <= Stops; ++K)
      P += std::string(Leaders[Next(6)]) + Kinds[Next(4)] + "\\tx" + std::to_string(FWidth * K / (Stops + 1) + Next(200));
    P += " " + Words(Next(3));
    for (int T = Next(Stops + 2); T > 0; --T) P += (S.TabLeaders ? "\\tab " : " ") + Words(Next(3)) + (Chance(3) ? " 12.5" : "");
    return P + "\\par\n";
  }

  // A section of two or three columns (a line between them, a column break among its paragraphs),
  // balanced before the section after it, which starts no page; or one on a page of its own.
  std::string ColumnSection() {
    int Columns = 2 + Next(2), Space = 120 + Next(5) * 120;
    const bool Line = Chance(3), NewPage = Chance(4);
    // Word processors keep a column at least half an inch wide (LibreOffice draws the letters of a
    // narrower one past it, and past the page): fewer columns, closer, on a narrow page.
    while (Columns > 1 && FWidth - (Columns - 1) * Space < Columns * 720) {
      if (Space > 120) Space -= 120;
      else --Columns;
    }
    std::string Sec = "\\sect\\sectd" + std::string(NewPage ? "" : "\\sbknone");
    if (S.Columns && Columns > 1) Sec += "\\cols" + std::to_string(Columns) + "\\colsx" + std::to_string(Space) + (Line ? "\\linebetcol" : "");
    Sec += "\n";
    for (int P = 1 + Next(4); P > 0; --P) {
      switch (Next(4)) {
        case 0: Sec += SymbolList(false); break;
        // No column break in one column: LibreOffice breaks the page there only in a section that
        // starts one, and draws an empty line in one that does not.
        case 1: Sec += "\\pard" + std::string(Use(S.Columns && Columns > 1, 3) ? "\\column " : " ") + Words(5 + Next(30)) + "\\par\n"; break;
        default: Sec += Paragraph(false); break;
      }
    }
    return Sec + "\\sect\\sectd\\sbknone\n";
  }

  // A row of one direction whose cells hold paragraphs of the other (some justified, indented or
  // listed), each several.
  std::string OtherDirectionTable() {
    const bool Rtl = Chance(2);
    const int Cells = 1 + Next(3);
    std::vector<int> Rights;
    for (int C = 1; C <= Cells; ++C) Rights.push_back(std::max(C * 400, FWidth * C / Cells));
    std::string T;
    for (int R = 1 + Next(3); R > 0; --R) {
      T += RowDef(Rights, std::vector<int>(static_cast<size_t>(Cells), 0), -1, Rtl, 0);
      for (int C = 0; C < Cells; ++C) {
        for (int P = 1 + Next(3); P > 0; --P) {
          const bool Other = S.CellsOfTheOtherDirection && !Chance(4);
          const std::string Direction = Other == Rtl ? "\\ltrpar" : "\\rtlpar";
          if (Chance(4)) {
            T += SymbolList(true) + (P > 1 ? "\\par\n" : "");
            continue;
          }
          T += "\\pard\\intbl" + Direction + (Chance(2) ? "\\qj" : "") +
               (Chance(3) ? "\\li" + std::to_string(Next(4) * 120) + "\\ri" + std::to_string(Next(3) * 120) : "") + " " +
               Words(1 + Next(20), Other != Rtl && Chance(2)) + (P > 1 ? "\\par\n" : "");
        }
        T += "\\cell\n";
      }
      T += "\\row\n";
    }
    return T;
  }

  // The text of a cell Width wide: words (many, Tall), and maybe a picture or a shape.
  std::string CellText(int Width, bool Tall, bool Nested) {
    std::string T = Words(Next(12));
    // The many words of a tall cell come from a stream of their own, so that the rest of the
    // document stays as it was without them.
    if (Tall) {
      std::swap(FRandom, FTall);
      T += (T.empty() ? "" : " ") + Words(30 + Next(60));
      std::swap(FRandom, FTall);
    }
    const int PictureHeight = 100 + Next(S.TallNestedRows ? 2 * FHeight : FHeight / 3);
    const int PictureWidth = 100 + Next(Width);
    const std::string Pict = Picture(PictureWidth, PictureHeight);
    if (Use(S.PicturesInCells && (!Nested || S.TallNestedRows || PictureHeight < FHeight / 3), 6))
      T += " " + Pict;
    const bool Around = Chance(2);
    const std::string Sh = Shape(std::max(400, Width), FHeight / 3, Around && S.ShapesAroundInCells);
    if (Use(S.ShapesInCells, 8)) T += " " + Sh;
    return T;
  }

  // A row's definition: each cell's right edge, merges across (Across: the first cell merged with the
  // next) and down, borders, vertical alignment; a height (negative: exactly).
  std::string RowDef(const std::vector<int>& Rights, const std::vector<int>& Down, int Across, bool Rtl, int Height) {
    std::string D = "\\trowd\\trgaph" + std::to_string(Next(3) * 60) + "\\trleft0";
    D += Rtl ? "\\rtlrow" : "\\ltrrow";  // as word processors write every row
    if (Height) D += "\\trrh" + std::to_string(Height);
    for (size_t C = 0; C < Rights.size(); ++C) {
      if (static_cast<int>(C) == Across) D += "\\clmgf";
      if (Across >= 0 && static_cast<int>(C) == Across + 1) D += "\\clmrg";
      if (Down[C] == 1) D += "\\clvmgf";
      if (Down[C] == 2) D += "\\clvmrg";
      if (Chance(2)) D += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
      if (Use(S.CentredCells, 5)) D += "\\clvertalc";
      D += "\\cellx" + std::to_string(Rights[C]);
    }
    return D + "\n";
  }

  // A table of a few rows, Depth deep (tables nested in its cells one level further, to three).
  std::string Table(int Depth, int Width = 0) {
    if (!Width) Width = FWidth;
    // A nested table is as wide as its cell at most, with as many cells as leave each room for its
    // text beside its gaps: word processors make a table nested in a cell inside it, and none
    // writes a cell narrower than its gaps. Some are half again as wide (a table pasted into a
    // narrower cell keeps its width), drawn from a stream of their own.
    const int Cells = Depth > 1 ? std::clamp(1 + Next(4), 1, std::max(1, Width / 500)) : 1 + Next(4);
    std::vector<int> Rights;
    int Total = Use(S.WideTables, 8) && Depth == 1 ? Width + 500 : Width - Next(Width / 4 + 1);
    if (Depth > 1 && FNestedWidth() % 5 == 0 && S.WideNestedTables) Total = Width * 3 / 2;
    for (int C = 1; C <= Cells; ++C) Rights.push_back(std::max(C * 200, Total * C / Cells));
    const bool Rtl = Use(S.RightToLeftRows, 5);
    std::vector<int> Down(static_cast<size_t>(Cells), 0);
    std::string T;
    const int Rows = 1 + Next(4);
    // Header rows: the first one or two, a row below them at least.
    const int Heads = Depth == 1 && FOwn() % 3 == 0 && S.HeaderRows ? 1 + static_cast<int>(FOwn() % 2) : 0;
    for (int R = 0; R < Rows; ++R) {
      // Merged down: a span starts in a row, goes on in the rows below while it lasts.
      for (int& D : Down) D = D == 1 || D == 2 ? (Chance(2) ? 2 : 0) : 0;
      const int First = Next(Cells);
      if (R + 1 < Rows && Use(S.MergedDown, 3)) Down[static_cast<size_t>(First)] = 1;
      const int Across = Cells > 1 && Use(S.MergedAcross, 4) ? Next(Cells - 1) : -1;
      const bool Fixed = Chance(6), AtLeast = Chance(6);
      const int Tall = Next(FHeight);
      const int Height = !S.RowHeights ? 0
                         : Fixed     ? -(300 + (S.FixedRowsPastPageEnd ? Tall : std::min(Tall, FHeight - 600)))
                         : AtLeast   ? 300 + Tall
                                     : 0;
      std::string Def = RowDef(Rights, Down, Across, Rtl, Height);
      if (R < Heads && R + 1 < Rows) Def.insert(6, "\\trhdr");  // after \trowd
      const bool Before = S.RowDefinitions != TSwitches::TRowDefinitions::After,
                 After = S.RowDefinitions != TSwitches::TRowDefinitions::Before;
      if (Depth == 1 && Before) T += Def;
      std::string Text;
      for (int C = 0; C < Cells; ++C) {
        const size_t K = static_cast<size_t>(C);
        const int CellWidth = Rights[K] - (C ? Rights[K - 1] : 0);
        const bool Spanned = Down[K] == 2, Merged = Across >= 0 && C == Across + 1;
        const bool Many = Use(S.TallCells && (Down[K] == 1 ? S.TallSpans : Depth == 1 || S.TallNestedRows), 4);
        const std::string Own = CellText(CellWidth, Many, Depth > 1);
        std::string Cell = (Spanned && !S.TextInMergedCells) || Merged ? "" : Own;
        // A table nested in the cell, a level deeper, where the cell has room for one of a cell.
        const bool Nest = Depth < 3 && Use(S.NestedTables, 5) && CellWidth >= 760;
        if (Nest && !Spanned && !Merged) Cell += Nested(Depth + 1, CellWidth);
        Text += ParaFormat(true) + (Depth > 1 ? "\\itap" + std::to_string(Depth) + " " : "") + Cell +
                (Depth > 1 ? "\\nestcell\n" : "\\cell\n");
      }
      if (Depth == 1) T += Text + (After ? "{" + Def + "\\row}\n" : "\\row\n");
      else T += Text + "{\\*\\nesttableprops" + Def + "\\nestrow}{\\nonesttables\\par}\n";
    }
    return S.Tables || Depth > 1 ? T : "";
  }

  // A table nested in a cell Depth deep: its rows, then the cell's paragraph goes on at its own level.
  std::string Nested(int Depth, int Width) {
    const std::string Inner = Table(Depth, Width - 240);  // inside the cell's widest gaps
    return "\\par\n" + Inner + "\\pard\\intbl" + (Depth > 2 ? "\\itap" + std::to_string(Depth - 1) : std::string()) +
           " " + Words(Next(4));
  }

  std::mt19937 FRandom;
  // Draws of content added after seeds were kept, so that those documents stay as they were.
  std::mt19937 FOwn;
  std::mt19937 FNestedWidth;  // and of the nested tables wider than their cells, added after those
  std::mt19937 FTall;  // a tall cell's words
  std::mt19937 FLong;  // where words wider than their line go, and their letters
  const TSwitches S;
  std::string FPicture;
  int FWidth = 0, FHeight = 0;
};

}  // namespace compositions
