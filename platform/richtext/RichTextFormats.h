#pragma once
// Character and paragraph formats of rich text, in the units RTF and the rich
// edit messages use: twips (1/1440 inch) for sizes and indents, RGB values for
// colours. Masks carry the rich edit's CFM_ values, so a caller that reads
// "the background colour, mask 0x04000000" finds it here unchanged.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/Types.h"

class TGraphic;

// Which attributes a character format carries (set), or holds alike over a
// whole range (read).
constexpr uint32_t CFM_BOLD = 0x00000001, CFM_ITALIC = 0x00000002, CFM_UNDERLINE = 0x00000004,
                   CFM_STRIKEOUT = 0x00000008, CFM_BACKCOLOR = 0x04000000, CFM_CHARSET = 0x08000000,
                   CFM_FACE = 0x20000000, CFM_COLOR = 0x40000000, CFM_SIZE = 0x80000000;
constexpr uint32_t CFM_STYLE = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
constexpr uint32_t CFM_ALL = CFM_STYLE | CFM_BACKCOLOR | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;

// Bounds of what a document holds, whatever its source says: the rich edit's
// own limits (sizes up to 1638 points, indents within 22 inches, 32 tab stops).
constexpr int MinFontTwips = 20, MaxFontTwips = 1638 * 20;
constexpr int MaxIndentTwips = 31680;
// A cell's edge: past the 16 bits word processors write a table as wide as the page in (65534), and
// small enough that a row's widths over all its cells stay far inside an int.
constexpr int MaxCellEdgeTwips = 1 << 20;
constexpr int MaxTabStops = 32;
constexpr int MaxColumns = 45;

struct TRichCharFormat {
  std::string FaceName = "Arial";  // UTF-8; the Windows name, mapped when drawn
  uint8_t Charset = 0;             // as the font table said (RTF \fcharset)
  uint8_t PitchAndFamily = 0;
  int Size = 200;  // twips (10 points)
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  // Auto colours follow the device's defaults: black text, no background.
  bool AutoColor = true;
  TColorRef Color = 0;
  bool AutoBackColor = true;
  TColorRef BackColor = 0xFFFFFF;
  // The document's picture (an index into its picture table) that an object character
  // (U+FFFC) of this format shows; -1 for none. No mask carries it: edits keep it.
  int Picture = -1;
  // Superscript and subscript (drawn at two thirds of the size, raised or lowered), a baseline
  // shift in twips (RTF \up, \dn: up is positive), small capitals, and twips of space after each
  // character (RTF \expndtw). No mask carries them either.
  bool Superscript = false, Subscript = false, SmallCaps = false;
  int Offset = 0, Spacing = 0;

  auto Tie() const {
    return std::tie(FaceName, Charset, PitchAndFamily, Size, Bold, Italic, Underline, StrikeOut, AutoColor, Color,
                    AutoBackColor, BackColor, Picture, Superscript, Subscript, SmallCaps, Offset, Spacing);
  }
  bool operator==(const TRichCharFormat& B) const { return Tie() == B.Tie(); }
  bool operator<(const TRichCharFormat& B) const { return Tie() < B.Tie(); }
  // The attributes of Mask taken from Source.
  void Apply(const TRichCharFormat& Source, uint32_t Mask);
  // The attributes in which this format and B agree.
  uint32_t SameMask(const TRichCharFormat& B) const;
};

enum class TParaAlignment { Left, Right, Center, Justify };
enum class TTabKind { Left, Right, Center, Decimal };
// What fills the room a tab takes up to its stop (RTF \tldot, \tlmdot, \tlhyph, \tlul, \tlth,
// \tleq): dots, middle dots, hyphens, a line (thin or thick: underscores) or equal signs.
enum class TTabLeader : uint8_t { None, Dots, MiddleDots, Hyphens, Underline, ThickLine, Equals };

struct TRichTab {
  int Position = 0;  // twips from the left edge of the formatting rectangle
  TTabKind Kind = TTabKind::Left;
  TTabLeader Leader = TTabLeader::None;
  bool operator==(const TRichTab&) const = default;
};

// A table row: a paragraph whose text holds one cell mark (U+0007) at the end of each cell, laid out
// side by side in the cells' columns. Twips from the formatting rectangle's left edge. A table nested
// in a cell (RTF \itap2) is rows of that cell's text, each a paragraph of the cell whose cells end
// with a nested cell mark (U+0008): TRichCell::Nested; one nested deeper (\itap3...) is so rows of
// its nested cell's text, that cell's Nested, the marks of each depth its own.
constexpr char16_t RichCellMark = 0x0007;
constexpr char16_t RichNestedCellMark = 0x0008;
constexpr int MaxTableCells = 63;

// Single, double (two lines of Width with Width between them), dotted or dashed.
enum class TRichBorderStyle : uint8_t { Single, Double, Dotted, Dashed };

struct TRichBorder {
  int Width = 0;  // twips; 0: no border
  TColorRef Color = 0;
  TRichBorderStyle Style = TRichBorderStyle::Single;
  bool operator==(const TRichBorder&) const = default;
};

struct TRichCell;
// A row of a table nested in a cell: the cell's line breaks (counted from 0, as TRichCell counts
// them) before its text starts and the one that ends it, and its cells, edges from the left of the
// cell's text.
struct TRichNestedRow {
  int FirstBreak = 0, EndBreak = 0;
  std::vector<TRichCell> Cells;
  int RowLeft = 0, CellGap = 0, RowHeight = 0;
  bool operator==(const TRichNestedRow&) const;
};

struct TRichCell {
  int Right = 0;  // the cell's right edge (RTF \cellx)
  TRichBorder Left, Top, RightBorder, Bottom;
  // Shading (RTF \clcbpat, \clcfpat, \clshdng): the pattern's colour over the background's in
  // ShadePercent hundredths of a per cent, drawn as their mix, Shade.
  bool Shaded = false;
  TColorRef Shade = 0xFFFFFF;
  TColorRef ShadeBack = 0xFFFFFF, ShadeFore = 0;
  int ShadePercent = 0;
  // Merged with the cells after it across (\clmgf: 1, those: \clmrg, 2), or with those below it in
  // the next rows (\clvmgf: 1, those: \clvmrg, 2): one cell, the text of those merged into it after
  // its own.
  uint8_t MergeAcross = 0, MergeDown = 0;
  TParaAlignment Alignment = TParaAlignment::Left;  // of the cell's text
  // Space between the edges and the text (RTF \clpadl...; -1 on the sides: the row's gap).
  int PadLeft = -1, PadRight = -1, PadTop = 0, PadBottom = 0;
  int VerticalAlignment = 0;  // 0 top, 1 centre, 2 bottom
  // The cell's paragraphs: one inside a cell ends with a line break. The space before and after
  // each (RTF \sb, \sa), its indents (\li, \ri, \fi, as a paragraph's), alignment and direction
  // (\rtlpar, \ltrpar: a cell of a row of the other direction keeps its own), in order, and which of
  // the cell's line breaks (counted from 0) end one, the others being \line; at most
  // MaxCellParagraphs, those after the last taking no space, the cell's alignment and the row
  // paragraph's indents and direction. A list paragraph's list, level and number's characters at its
  // start, as TRichParaFormat's.
  struct TPara {
    int Before = 0, After = 0;
    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
    TParaAlignment Alignment = TParaAlignment::Left;
    bool RightToLeft = false;
    int List = 0, ListLevel = 0, ListText = 0;
    std::vector<TRichTab> Tabs = {};  // its own tab stops
    bool operator==(const TPara&) const = default;
  };
  std::vector<TPara> Paras;
  std::vector<int> ParagraphEnds;  // ascending
  std::vector<TRichNestedRow> Nested;  // ascending
  bool operator==(const TRichCell&) const = default;
};
constexpr size_t MaxCellParagraphs = 256;
inline bool TRichNestedRow::operator==(const TRichNestedRow& B) const {
  return FirstBreak == B.FirstBreak && EndBreak == B.EndBreak && Cells == B.Cells && RowLeft == B.RowLeft &&
         CellGap == B.CellGap && RowHeight == B.RowHeight;
}

// How the text goes around a shape (a placed picture or text box), as RTF gives it: \shpwr (2, and
// 4 and 5 taken as 2: lines beside it; 1: above and below it; 3: none, drawn over), \shpwrk (beside
// it on both sides, the left only, the right only, the larger side) and the distances kept clear
// (twips). Around: the text keeps clear of it (beside it, or above and below it).
struct TRichWrap {
  int Kind = 3;
  int Side = 0;
  int Left = 180, Top = 0, Right = 180, Bottom = 0;
  bool Beside() const { return Kind == 2 || Kind == 4 || Kind == 5; }
  bool Around() const { return Beside() || Kind == 1; }
  bool operator==(const TRichWrap&) const = default;
};

// Where a shape placed on its own (a picture's, a text box's) stands, in twips: X from the
// rectangle's left edge (from its right edge in a right-to-left paragraph, as word processors mirror
// it there), Y from the top of its paragraph on the page its anchor is laid out on (or, not
// FromParagraph, from the rectangle's top), and how the text goes around it.
struct TRichPlacement {
  int X = 0, Y = 0;
  bool FromParagraph = true;
  TRichWrap Wrap;
  bool operator==(const TRichPlacement&) const = default;
};

// A text box (a shape's \shptxt): its paragraphs follow the paragraph it is anchored in (at Anchor,
// an offset in that paragraph's text) and are laid out inside it, on the page its anchor is laid out
// on, taking no room in the text unless the text goes beside it. Twips; the padding is inside its
// line, which is drawn in LineColor over the fill (none unless Filled).
struct TRichTextBox {
  TRichPlacement Place;
  int Width = 0, Height = 0;
  int Anchor = 0;
  int PadLeft = 144, PadTop = 72, PadRight = 144, PadBottom = 72;
  int Line = 15;  // the width of the box's line (0: none)
  TColorRef LineColor = 0;
  bool Filled = true;
  TColorRef FillColor = 0xFFFFFF;
  bool operator==(const TRichTextBox&) const = default;
};

// A level of a list, as the list table gives it (RTF \listlevel): its number's kind (\levelnfc:
// 0 decimal, 1 and 2 roman, 3 and 4 letters, 23 a bullet...), its first number (\levelstartat), what
// follows the number (\levelfollow: 0 a tab, 1 a space, 2 nothing) and its text (\leveltext:
// characters 0 to 8 stand for the numbers of those levels); the font its number is drawn in (the
// level's \f: face, character set and pitch; no face: the paragraph's text's) and its indents (\li,
// \fi, when Indented), kept and written back with the list. A paragraph of the level is laid out
// with its own indents.
struct TRichListLevel {
  int Kind = 0, Start = 1, Follow = 0;
  std::u16string Text;
  std::string Face;
  uint8_t Charset = 0, PitchAndFamily = 0;
  bool Indented = false;
  int LeftIndent = 0, FirstIndent = 0;
  bool operator==(const TRichListLevel&) const = default;
};
// A list (RTF \list), by the number its paragraphs name it with (\ls).
struct TRichList {
  int Id = 0;
  std::vector<TRichListLevel> Levels;
  bool operator==(const TRichList&) const = default;
};

struct TRichParaFormat {
  TParaAlignment Alignment = TParaAlignment::Left;
  // Twips; the first line starts at LeftIndent + FirstIndent (which may be negative).
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
  int SpaceBefore = 0, SpaceAfter = 0;
  // RTF \sl: 0 single; positive "at least", negative "exactly" that many twips;
  // with LineSpacingMultiple, a multiple of single spacing in 240ths.
  int LineSpacing = 0;
  bool LineSpacingMultiple = false;
  std::vector<TRichTab> Tabs;  // ascending, at most MaxTabStops
  // A table row's cells (none: an ordinary paragraph), its left edge, the space on each side of a
  // cell's text (RTF \trgaph) and its height (positive: at least; negative: exactly).
  std::vector<TRichCell> Cells;
  int RowLeft = 0, CellGap = 0, RowHeight = 0;
  // Where the row stands across the rectangle (RTF \trql, \trqc, \trqr); one wider than the
  // rectangle stands at its left edge as a row aligned left does.
  TParaAlignment RowAlignment = TParaAlignment::Left;
  // A right-to-left row (RTF \rtlrow, \taprtl): its first cell at its right, the cells mirrored
  // across its extent. A header row (\trhdr), as the table's first rows are marked.
  bool RowRightToLeft = false, RowHeader = false;
  // Borders around the paragraph (RTF \brdrt, \brdrb, \brdrl, \brdrr, \box) and the twips between
  // them and the text (\brsp); paragraphs of the same borders one after another share one box.
  TRichBorder BorderTop, BorderBottom, BorderLeft, BorderRight;
  int BorderSpace = 0;
  // The paragraph starts a new page (RTF \pagebb, or a \page before it): a layout stops before it,
  // unless it is the first thing laid out.
  bool PageBreakBefore = false;
  // The section the paragraph is in: its columns (RTF \cols, \colsx, \linebetcol: the text goes down
  // the first and on at the top of the next, the columns as wide as the room less the space between
  // them allows, a line in that space), and whether a section starts with it (after \sect: one that
  // starts no page balances the columns of the one before it on that page) or a column break (RTF
  // \column) stands before it.
  int Columns = 1, ColumnSpace = 720;
  bool ColumnLine = false, SectionBefore = false, ColumnBreakBefore = false;
  // A right-to-left paragraph (RTF \rtlpar): its lines read from the right, the left indent (with the
  // first line's) at its right and the right one at its left, tab stops counted from the right.
  // Alignments stay where they are on the page (\qr is the right edge).
  bool RightToLeft = false;
  // A paragraph of a list (RTF \ls: the document's list of that number; 0: none) at a level (\ilvl),
  // and how many of its first characters are its number (RTF \listtext), which the list's readers
  // make again.
  int List = 0, ListLevel = 0, ListText = 0;
  // A paragraph of a text box: drawn in the box, not in the text's flow.
  std::optional<TRichTextBox> Box;
  bool operator==(const TRichParaFormat&) const = default;
};

// A picture in the text, as RTF's \pict gives it. The shown size is the goal size (or the
// picture's own), less the crops, scaled; the crops cut the same share of the image.
// Dib: a device-independent bitmap (its header, colours and bits, as \dibitmap carries it).
enum class TRichPictureKind { Png, Jpeg, Emf, Wmf, Dib };
constexpr char16_t RichObjectChar = 0xFFFC;  // the character that holds a picture's place

struct TRichPicture {
  TRichPictureKind Kind = TRichPictureKind::Png;
  std::vector<uint8_t> Data;
  int PicW = 0, PicH = 0;    // \picw \pich: pixels, or hundredths of a millimetre for a metafile
  int GoalW = 0, GoalH = 0;  // \picwgoal \pichgoal: twips of the whole picture
  int ScaleX = 100, ScaleY = 100;                  // per cent
  int CropL = 0, CropT = 0, CropR = 0, CropB = 0;  // twips of the goal size
  // Twips the picture takes in its line (at least 1), as the reader works them out.
  int Width = 1, Height = 1;
  // A picture anchored where its object character stands but placed on its own (RTF \shp): it takes
  // no room in its line and is drawn at its placement, Width by Height.
  bool Floating = false;
  TRichPlacement Place;
  // A bitmap's picture, made from Data when first drawn (Tried then), its pixels decoded within the
  // picture budget of the whole program (platform/graphics/PictureBudget.h).
  mutable bool Tried = false;
  mutable std::shared_ptr<TGraphic> Graphic;
};

// FindText options (the search types' bits: whole word first, then match case).
using TSearchTypes = uint32_t;
constexpr TSearchTypes stWholeWord = 1, stMatchCase = 2;
