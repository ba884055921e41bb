#pragma once
// The RTF reader's state (private to the module): RtfReader.cpp reads bytes,
// groups and control words; RtfWords.cpp holds the table of words and what
// each one does to the state, the tables and the document; RtfStyles.cpp,
// RtfLists.cpp, RtfTables.cpp, RichTextPicture.cpp, RtfShapes.cpp and
// RtfCharsets.cpp the style sheet, lists, table rows, pictures, shapes and
// character sets.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/ByteReader.h"
#include "platform/richtext/RichTextDocument.h"

// Character sets (RtfCharsets.cpp): the code page of an RTF \fcharset (0: the document's), the
// pseudo page of symbol fonts, and the character a symbol font's byte shows (0: none known).
constexpr int SymbolCodePage = 42;
int RtfCharsetCodePage(int Charset);
char32_t SymbolFontChar(std::string_view Face, uint8_t Byte);
// A character of text in a font: one of a symbol font's glyphs named as word processors name them
// (U+F020-U+F0FF, or as a Windows-1252 byte when Bytes) is the character it shows, when known.
char16_t SymbolGlyph(std::string_view Face, char16_t C, bool Bytes);
// A list number's character: a private code of a face that is no symbol font (one a list level
// names but the font table lacks) is Symbol's glyph, as word processors draw it.
char16_t NumberGlyph(std::string_view Face, char16_t C, bool Bytes);

// Whether a character is a letter of a script word processors draw with the complex-script
// attributes (\ab, \ai, \afs, \af): right-to-left ones, and those of India and South-East Asia.
bool ComplexScript(char16_t C);

enum class TDestination { Text, FontTable, ColorTable, Picture, StyleSheet, ListTable, LevelText, ListOverrides, Shape };

// What a group saves and its closing brace restores.
struct TRtfState {
  TDestination Destination = TDestination::Text;
  TRichCharFormat Char;
  TRichParaFormat Para;
  int Font = -1;  // the font table entry chosen with \f, -1 before any
  int CodePage = 0;  // of the font's bytes (\fcharset, \cpg); 0: the document's (\ansicpg)
  TTabKind NextTabKind = TTabKind::Left;
  TTabLeader NextTabLeader = TTabLeader::None;
  bool InTable = false;  // \intbl: the paragraph is in a table row
  int Nesting = 1;        // \itap: the depth of the table it is in (2: nested in a cell)
  bool NestedProps = false;  // in a nested row's definition (\nesttableprops)
  int List = -1, ListLevel = 0;  // \ls, \ilvl: the paragraph's list (-1: none) and level
  bool ListText = false;  // in a list number written as text (\listtext, \pntext)
  int ShapeText = 0;      // in a shape property's name (1, \sn) or value (2, \sv)
  bool BoxText = false;   // in a text box's text (\shptxt)
  int ParaStyle = 0;        // \s
  bool Contextual = false;  // \contextualspace: no space between paragraphs of its style
  int UnicodeFallback = 1;  // \uc
  bool Hidden = false;
  // Complex-script attributes (\ab, \ai, \afs, \af): what letters of right-to-left and other
  // complex scripts are drawn with, and the spaces, digits and signs after them; one not given is
  // the character's own. \plain forgets them.
  struct TAssociated {
    std::optional<bool> Bold, Italic;
    std::optional<int> Size;
    int Font = -1;
    bool operator==(const TAssociated&) const = default;
  } Associated;
  bool RightToLeftRun = false;  // \rtlch (\ltrch clears it): a paragraph's first signs are complex
  // The fonts of the other ranges of characters, which \af names after \loch (ASCII), \hich (the
  // rest) and \dbch (East Asian); after \rtlch, \ltrch or none of them it names the complex-script
  // font. -1: the run's own font. \plain forgets them.
  enum TFontRange { LowRange, HighRange, DoubleRange, ComplexRange };
  TFontRange FontRange = ComplexRange;
  std::array<int, 3> RangeFonts{-1, -1, -1};
};

class TRtfReader {
public:
  TRtfReader(std::string_view Bytes, TRichTextDocument& Doc, bool RawUtf8);
  void Run();

private:
  // Bytes and groups (RtfReader.cpp).
  void OpenGroup();
  void CloseGroup();
  void SkipGroup();
  void SkipDestination();
  int ReadWord(std::string& Word, bool& HasParam);
  void ControlWord();
  void ControlSymbol(uint8_t C);
  void TextByte(uint8_t C);
  // A byte of text (\'hh, or a byte above 127) in the font's code page; a lead byte waits for its trail.
  void CodeByte(uint8_t C);

  // Words and content (RtfWords.cpp).
  void Dispatch(std::string_view Word, bool HasParam, int Param);
  void AddChar(char16_t C);
  // The format a character of the text takes: its complex-script attributes for a letter of such
  // a script (and the signs after one), the state's own otherwise.
  const TRichCharFormat& FormatFor(char16_t C);
  // A letter's or sign's of no complex script: the state's own, in its range's font when one is named.
  const TRichCharFormat& RangeFormat(char16_t C);
  void AddCodePoint(char32_t C);
  void Special(char16_t C);
  void Flush();
  void Paragraph();
  void Finish();
  void Plain();
  void SelectFont(int Number);
  void EndFontEntry();
  void FontTableRead();
  void EndColorEntry(bool Always);
  std::optional<TColorRef> Color(int Index) const;
  void AddTab(int Position);
  // Pictures: \pict starts one, its hex digits or \bin bytes are its data, and the end of its
  // group puts it in the text (RtfPicture.cpp).
  void StartPicture();
  void PictureByte(uint8_t C);
  void EndPicture();
  // The picture into the document, and its object character into the text (nothing when the
  // document takes no more pictures).
  void AddPictureChar(TRichPicture&& Picture);
  // Styles: the style sheet's entries kept as the formatting words they hold, and given to the text
  // again where \s or \cs names them (RtfStyles.cpp).
  bool StyleWord(std::string_view Word, bool HasParam, int Param);
  void EndStyleEntry();
  void ApplyStyle(bool Character, int Number);

  // A word's effect; the table in RtfWords.cpp names one per word.
  using THandler = void (*)(TRtfReader& R, bool HasParam, int Param);
  static const std::map<std::string_view, THandler>& Words();
  friend struct TRtfWords;

  TByteReader FIn;
  std::string_view FBytes;  // all of them, for a look ahead
  TRichTextDocument& FDoc;
  const bool FRawUtf8;
  bool FDone = false;
  TRtfState FState;
  std::vector<TRtfState> FStack;
  int FUnicodeSkip = 0;  // fallback characters of a \u still to skip
  TRichCharFormat FDefaultChar;

  // Text waiting for its run (one format).
  std::u16string FText;
  TRichCharFormat FTextFormat;

  // Font table: entries by number; the entry being read.
  struct TFontEntry {
    std::string Name;
    uint8_t Charset = 0, PitchAndFamily = 0;
    int CodePage = 0;  // 0: the document's
  };
  std::map<int, TFontEntry> FFonts;
  int FDefaultFont = 0;
  bool FFontPending = false;
  int FFontNumber = 0;
  std::u16string FFontName;
  TFontEntry FFontEntry;
  int FAnsiCodePage = 1252;  // \ansicpg, \mac, \pc, \pca
  uint8_t FLeadByte = 0;     // of a double-byte character whose trail byte is next
  bool FSkipTrail = false;   // the next \'hh is the trail byte of a skipped fallback
  int CurrentCodePage() const;

  // Colour table: an entry without components is the automatic colour.
  std::vector<std::optional<TColorRef>> FColors;
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorPending = false;
  bool FColorTableRead = false;

  struct TStyleWord {
    std::string Name;
    bool HasParam = false;
    int Param = 0;
  };
  struct TStyle {
    int Based = -1;
    std::vector<TStyleWord> Words;
  };
  std::map<int, TStyle> FParaStyles, FCharStyles;
  TStyle FStyle;          // the entry being read
  int FStyleNumber = -1;  // and its number (-1: none yet, or an entry of a kind not kept)
  bool FStyleCharacter = false;

  // Lists (RtfLists.cpp): the list table's levels (number kind, start, text with the places of the
  // level numbers), the overrides that number them, and each list's count so far. A paragraph of a
  // list whose number the document does not write (\listtext) gets it at its start.
  using TList = TRichList;
  void ListWord(std::string_view Word, int Param);
  void ParagraphText();
  // The list and level of the paragraph being read (none: null), and a number's format in its
  // level's font.
  const TRichList* ParagraphList() const;
  const TRichListLevel* ParagraphLevel() const;
  TRichCharFormat LevelFormat(const TRichCharFormat& Text) const;
  // The lists the document's paragraphs name (\ls), for the document.
  std::map<int, TRichList> ReadLists() const;
  std::vector<TList> FLists;
  std::map<int, int> FListOverrides;              // \ls: \listid
  std::map<int, std::vector<int>> FListCounts;    // \ls: the count of each level (0: not started)
  int FOverrideList = 0;
  bool FParaStarted = false, FParaNumbered = false;
  int FParaListText = 0;  // the characters of the paragraph's number at its start
  // Whether the text read so far ends a paragraph: none yet in the paragraph, or a cell's paragraph
  // (not a nested cell's, whose numbers are text) ended with a line break or a cell mark.
  bool AtParagraphStart();
  // A list number written as text, held until the paragraph's text shows its format: the number
  // takes it unless its own group named a font.
  std::u16string FListText;
  TRichCharFormat FListTextFormat;
  bool FListTextFontNamed = false;
  void PutListText(const TRichCharFormat& ParaFormat);
  // Page breaks: a \page (or a \sect starting its section on a new page) before the next paragraph.
  bool FPageBreak = false, FSectionBreak = false, FSectionPage = true;
  // The columns of the section being read (\cols, \colsx, \linebetcol), and a column break (\column)
  // before the next paragraph.
  int FSectionColumns = 1, FSectionColumnSpace = 720;
  bool FSectionColumnLine = false, FColumnBreak = false;
  // The format a paragraph (or a table row) ends with: its own, a page break before it, and no
  // space between it and the one before when both are of one style that says so.
  TRichParaFormat EndingParaFormat(const TRichParaFormat& Format, bool Row = false);
  struct TEnded {
    int Index = -1, Style = 0;
    bool Contextual = false;
    TRichParaFormat Format;
  } FEnded;  // the paragraph ended last (Index -1: none, or a row)
  size_t FKept = 0;  // characters given to the document (text and marks)
  // Whether the paragraph's last letter was of a complex script (none yet: unset), and the state's
  // format with its complex-script attributes, made again when the state changes.
  std::optional<bool> FComplexBefore;
  TRichCharFormat FComplexFormat, FComplexFrom;
  TRtfState::TAssociated FComplexAssociated;
  bool FComplexMade = false;
  // The state's format in the font of a range (\loch, \hich, \dbch), made again when either changes.
  TRichCharFormat FRangeFormat, FRangeFrom;
  int FRangeFont = -1;

  // Tables (RtfTables.cpp): the row definition being read (\trowd ... \cellx), the cell being
  // defined and which of its borders the border words go to, and the row's cells so far.
  void Cell();
  void Row();
  // Nested tables: a nested cell's end, its row's definition starting, and the row's end.
  void NestedCell();
  void NestedProps();
  void NestedRow();
  // A paragraph in a nested table's cell: the rows of its depth and those around it are open from the
  // line break of their cells counted here.
  void NestedParagraph();
  // A paragraph inside a nested table's cell ends (\par): a line break that ends one of its cell's
  // paragraphs, the format it had kept.
  void NestedParagraphEnd();
  void LooseNestedMarks(TRichTextDocument& Doc, int Index);
  // A row nested in a cell being read, one for each depth from 2 (\itap2): open from its cell's line
  // break FirstBreak, its cells' alignments, the cells read (the rows nested in each) and the one
  // being read, with its line breaks so far.
  struct TNestedRead {
    bool Open = false;
    int FirstBreak = 0;
    std::vector<TParaAlignment> Alignments;
    std::vector<TRichCell> Cells;
    TRichCell Now;
    int Breaks = 0;
  };
  std::vector<TNestedRead> FNested;
  // The line breaks so far of the cell a row of depth Depth stands in, and the rows nested in it.
  int& BreaksAround(int Depth) { return Depth <= 2 ? FCellBreaks : FNested[static_cast<size_t>(Depth) - 3].Breaks; }
  std::vector<TRichNestedRow>& RowsAround(int Depth) {
    return Depth <= 2 ? FCellNow.Nested : FNested[static_cast<size_t>(Depth) - 3].Now.Nested;
  }
  TRichParaFormat FOuterRow;  // the row definition nested props stand in for, and whether it says its direction
  bool FOuterRowDirection = false;
  int FPropsDepth = 2;        // and the depth of the row they define
  // The format of the paragraph a row's end closes: the row's, or a plain paragraph's when the row has
  // no definition (Text: its cell marks are to become tabs then).
  TRichParaFormat RowFormat(bool& Text);
  TRichParaFormat FRow, FRowInUse;
  bool FRowDirection = false, FRowInUseDirection = false;  // the definition says its direction (\rtlrow, \ltrrow)
  // A row that names no direction reads in the one its table names: the last row before it that
  // names one, else the first after it (its format set then), else left to right, as word processors
  // read such rows; the document's table being read and a text box's.
  struct TTableDirection {
    std::vector<int> Unnamed;  // paragraphs of the rows before the first that names one
    bool Named = false, RightToLeft = false;
    bool Rows = false;  // a row of the table has ended
  };
  TTableDirection FTableDirections[2];
  TTableDirection& TableDirection() { return FTableDirections[FInBox ? 1 : 0]; }
  void RowRead(int Index, const TRichParaFormat& Format);
  // The first paragraph of the row's first cell starts a page (\pagebb): a table's first row does, as
  // word processors start a table on a new page; elsewhere in a table it is none.
  bool FFirstCellPageBreak = false;
  // Row definitions read (\trowd, not a nested row's), and how many when the row's cells began: a
  // definition read after them, before the row's end, is the row's own (RTF allows it there).
  int FRowDefs = 0, FRowDefsAtCells = 0;
  // In a table's cell: a table paragraph with a definition in force, or one that comes before the
  // next row's end (the first row of a table written so); the bytes ahead looked at once a row.
  bool InRow();
  size_t FAheadUntil = 0;
  bool FAheadDefinition = false;
  TRichCell FCellDef;
  // The borders the border words (\brdrs, \brdrw...) go to: a cell's side, or a paragraph's sides.
  std::vector<TRichBorder*> FBorders;
  bool FParaBorders = false;
  int FShadePattern = -1, FShadeColor = -1, FShading = 0;  // \clcfpat, \clcbpat, \clshdng
  int FRowPad[4] = {-1, -1, 0, 0};                         // \trpaddl, r, t, b: the cells' own unless given
  std::vector<TParaAlignment> FCellAlignments;
  // The paragraphs of the cell being read (its line breaks so far, the spacing of the paragraphs
  // ended, which breaks ended them), and those of the row's cells read so far.
  void CellParagraphEnd();
  TRichCell::TPara CellPara();
  int FCellBreaks = 0;
  TRichCell FCellNow;
  std::vector<TRichCell> FCellParagraphs;
  TParaAlignment FCellMarkAlignment = TParaAlignment::Left;  // of the cell's paragraph that ended last
  bool FCellMarkLast = false;                                // and no text after its mark yet

  // The picture being read: its blip kind when it is one drawn here, and half a byte of hex; a
  // device-independent bitmap (\dibitmap) is made a PNG at its end.
  TRichPicture FPict;
  bool FPictKnown = false, FPictDib = false;
  int FPictNibble = -1;

  // Shapes (RtfShapes.cpp): a \shp group's place and size, its wrapping and what its position is
  // measured from, and its picture (the "pib" property) or its text (\shptxt); the group's end puts
  // the picture in the text, or gives the text's paragraphs their box.
  struct TShape {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int FromX = 2, FromY = 2;  // 0 margin, 1 page, 2 column / paragraph
    int Wrap = 2;              // \shpwr: 1 above and below, 2 around, 3 none...
    int WrapSide = 0;          // \shpwrk
    int WrapDistance[4] = {180, 0, 180, 0};  // twips: left, top, right, bottom
    int Padding[4] = {144, 72, 144, 72};  // a text box's, inside its line: left, top, right, bottom
    bool Line = true, Filled = true;
    int LineWidth = 15;
    TColorRef LineColor = 0, FillColor = 0xFFFFFF;
    int Anchor = 0;  // where it stands in its paragraph's text
    bool HasPicture = false;
    TRichPicture Picture;
    int TextFirst = -1, TextEnd = -1;  // FBoxDoc's paragraphs of its text (-1: it has none)
  };
  void StartShape();
  bool ShapeWord(std::string_view Word, int Param);  // true when the word was a shape's own
  void ShapePicture(TRichPicture Picture);
  void ShapeProperty();
  void EndShape();
  TRichPlacement ShapePlace(const TShape& S) const;
  TShape FShape;
  // Text boxes: a shape's \shptxt is read into a document of its own, the reading of the paragraph it
  // stands in saved meanwhile; the end of the paragraph it is anchored in (a row's, the document's)
  // puts the boxes' paragraphs into the document after it, so their words are shown and kept.
  void StartBoxText();
  void EndBoxText();
  void PutBoxes(bool Last);
  TRichTextDocument& Target() { return FInBox ? FBoxDoc : FDoc; }
  TRichTextDocument FBoxDoc;
  bool FInBox = false;
  struct TSavedReading {
    bool ParaStarted = false, ParaNumbered = false, PageBreak = false, SectionBreak = false;
    TEnded Ended;
    std::vector<TParaAlignment> CellAlignments;
    std::vector<TRichCell> CellParagraphs;
    TRichCell CellNow;
    int CellBreaks = 0;
    bool CellMarkLast = false;
    TParaAlignment CellMarkAlignment = TParaAlignment::Left;
    TRichParaFormat Row, RowInUse;
    bool RowDirection = false, RowInUseDirection = false;
    std::vector<TNestedRead> Nested;
  } FSaved;
  std::string FShapeName, FShapeValue;
  int FMarginLeft = 1800, FMarginTop = 1440;  // \margl, \margt: where a page's positions start
};
