// The RTF reader's control words: one small handler per word and one table
// that makes the dispatch. A word the table does not hold is ignored (its
// group's text still counts), as RTF asks of readers.
#include <QChar>
#include <algorithm>
#include <utility>

#include "platform/richtext/RtfReaderImpl.h"
#include "platform/rtl/Win1252.h"
#include "platform/rtl/WinCodePages.h"

namespace {
// What a file may hold in its tables; more is ignored.
constexpr size_t MaxFonts = 1024, MaxColors = 1024, MaxFontName = 128;

// A toggle word with no parameter turns its attribute on; with one, any nonzero value is on and
// only 0 is off. So \b gives true, \b0 false and \b2 true.
bool On(bool HasParam, int Param) { return !HasParam || Param != 0; }
// Clamps a twip measure to plus or minus MaxIndentTwips, so a huge or huge negative parameter
// cannot carry margins, indents or spacing past that bound.
int Twips(int Param) { return std::clamp(Param, -MaxIndentTwips, MaxIndentTwips); }
}  // namespace

// One handler per word, named after it.
struct TRtfWords {
  using R = TRtfReader;
  // Destinations.
  static void fonttbl(R& r, bool, int) { r.FState.Destination = TDestination::FontTable; }
  // Only the first colour table is read. A later \colortbl skips its whole group, so colour
  // indexes used by \cf, \highlight, \brdrcf and the shading words keep naming the first table's
  // entries.
  static void colortbl(R& r, bool, int) {
    if (r.FColorTableRead) return r.SkipDestination();  // the first table counts
    r.FColorTableRead = true;
    r.FState.Destination = TDestination::ColorTable;
  }
  // Shared by every table word whose group gives the document nothing; SkipDestination does the
  // skipping.
  static void skip(R& r, bool, int) { r.SkipDestination(); }
  static void stylesheet(R& r, bool, int) { r.FState.Destination = TDestination::StyleSheet; }
  static void listtable(R& r, bool, int) { r.FState.Destination = TDestination::ListTable; }
  static void listoverridetable(R& r, bool, int) { r.FState.Destination = TDestination::ListOverrides; }
  // Honoured only inside the list table, and only when a list with at least one level is open, so
  // the characters have a level to go to. The last level's text is cleared so that what AddChar
  // collects under LevelText replaces any earlier text; AddChar returns to ListTable on ';'.
  static void leveltext(R& r, bool, int) {
    if (r.FState.Destination != TDestination::ListTable || r.FLists.empty() || r.FLists.back().Levels.empty()) return;
    r.FState.Destination = TDestination::LevelText;
    r.FLists.back().Levels.back().Text.clear();
  }
  // The override number is kept as given; EndingParaFormat attaches it to a paragraph only when it
  // is above 0, and \pard sets it back to -1.
  static void ls(R& r, bool, int P) { r.FState.List = P; }
  // Nine levels, 0 to 8: \ilvl12 is read as 8 and \ilvl-1 as 0.
  static void ilvl(R& r, bool, int P) { r.FState.ListLevel = std::clamp(P, 0, 8); }
  // The number a word processor writes as text for readers without lists: none is made.
  static void listtext(R& r, bool, int) {
    // While ListText is set, AddChar collects characters into FListText instead of the text.
    // FListTextFontNamed starts false, so only an \f inside this group makes PutListText use the
    // group's own format rather than the level's.
    r.FParaNumbered = true;
    r.FState.ListText = true;
    r.FListTextFontNamed = false;
  }
  // \s and \cs share ApplyStyle and differ only in the flag: false for \s, true for \cs.
  static void s(R& r, bool, int Param) { r.ApplyStyle(false, Param); }
  static void cs(R& r, bool, int Param) { r.ApplyStyle(true, Param); }
  // \binN is followed by N raw bytes. A missing or non-positive count does nothing. The count is
  // cut to what the input still holds, so Skip never passes its end: \bin10 with 4 bytes left
  // copies or skips 4. The bytes are kept only in a picture whose kind a blip word or \dibitmap
  // has named.
  static void bin(R& r, bool HasParam, int Param) {
    if (!HasParam || Param <= 0) return;
    const size_t Count = std::min(static_cast<size_t>(Param), r.FIn.Remaining());
    if (r.FState.Destination == TDestination::Picture && r.FPictKnown)
      r.FPict.Data.insert(r.FPict.Data.end(), r.FIn.Data() + r.FIn.Offset(), r.FIn.Data() + r.FIn.Offset() + Count);
    r.FIn.Skip(Count);
  }
  // Pictures.
  static void pict(R& r, bool, int) {
    // The DIB flag is cleared so a previous picture's \dibitmap does not carry over to this one.
    r.StartPicture();
    r.FPictDib = false;
  }
  // Outside a picture it changes nothing. Inside one it marks the picture's kind as known, so \bin
  // data is kept, and notes it as a DIB.
  static void dibitmap(R& r, bool, int) {
    if (r.FState.Destination != TDestination::Picture) return;
    r.FPictKnown = r.FPictDib = true;
  }
  // Shapes: their own words are read where they stand (TRtfReader::ShapeWord).
  static void shp(R& r, bool, int) { r.StartShape(); }
  // Starts the text box that holds a shape's text.
  static void shptxt(R& r, bool, int) { r.StartBoxText(); }
  // Both shape margins go through Twips, so they stay within plus or minus MaxIndentTwips.
  static void margl(R& r, bool, int P) { r.FMarginLeft = Twips(P); }
  static void margt(R& r, bool, int P) { r.FMarginTop = Twips(P); }
  // One handler per picture number, chosen by a pointer to a TRichPicture field and its bounds in
  // the table. For example, \picscalex0 becomes 1 and \piccropl-2000000 becomes -1000000. Outside
  // a picture the word is ignored.
  template <int TRichPicture::*Field, int Low, int High>
  static void picnum(R& r, bool, int Param) {
    if (r.FState.Destination == TDestination::Picture) r.FPict.*Field = std::clamp(Param, Low, High);
  }
  // Sets the picture's kind and marks it known, which lets \bin bytes into its data; outside a
  // picture it does nothing.
  template <TRichPictureKind Kind>
  static void blip(R& r, bool, int) {
    if (r.FState.Destination != TDestination::Picture) return;
    r.FPict.Kind = Kind;
    r.FPictKnown = true;
  }
  // Document.
  static void deff(R& r, bool, int Param) { r.FDefaultFont = Param; }
  // A missing, zero or negative width leaves the document's default tab width unchanged.
  static void deftab(R& r, bool HasParam, int Param) {
    if (HasParam && Param > 0) r.FDoc.SetDefaultTabWidth(Param);
  }
  static void uc(R& r, bool, int Param) { r.FState.UnicodeFallback = std::clamp(Param, 0, 16); }
  static void u(R& r, bool, int Param) {
    r.AddChar(static_cast<char16_t>(Param < 0 ? Param + 65536 : Param));
    r.FUnicodeSkip = r.FState.UnicodeFallback;
  }
  // Font table entries.
  static void f(R& r, bool, int Param) {
    if (r.FState.Destination == TDestination::FontTable) {
      r.EndFontEntry();
      r.FFontPending = true;
      r.FFontNumber = Param;
      r.FFontName.clear();
      r.FFontEntry = {};
    } else {
      r.SelectFont(Param);
      if (r.FState.ListText) r.FListTextFontNamed = true;
    }
  }
  // The charset is kept clamped to a byte, and the code page is derived from it. A \cpg after it
  // in the same entry overrides that page; a \fcharset after a \cpg overrides the \cpg.
  static void fcharset(R& r, bool, int Param) {
    r.FFontEntry.Charset = static_cast<uint8_t>(std::clamp(Param, 0, 255));
    r.FFontEntry.CodePage = RtfCharsetCodePage(Param);
  }
  // Only in the font table, and only for a page Known accepts; an unknown page keeps the one
  // \fcharset gave.
  static void cpg(R& r, bool, int Param) {
    if (r.FState.Destination == TDestination::FontTable && Known(Param)) r.FFontEntry.CodePage = Param;
  }
  // The document's code page; one the reader does not know leaves Windows-1252.
  static bool Known(int Page) { return Page == 1252 || DecodeInCodePage(Page, 'A') == U'A'; }
  // An unknown page leaves FAnsiCodePage as it was.
  static void ansicpg(R& r, bool, int Param) {
    if (Known(Param)) r.FAnsiCodePage = Param;
  }
  // \mac, \pc and \pca set their fixed page directly, without the Known check.
  template <int Page>
  static void charset(R& r, bool, int) {
    r.FAnsiCodePage = Page;
  }
  // The low two bits hold the pitch and the high nibble the family, which is kept. With
  // PitchAndFamily 0x20, \fprq2 gives 0x22; \fprq5 keeps only its low bits, giving 1.
  static void fprq(R& r, bool, int Param) {
    r.FFontEntry.PitchAndFamily = static_cast<uint8_t>((r.FFontEntry.PitchAndFamily & 0xF0) | (Param & 3));
  }
  // Writes the family code into the high nibble and keeps the pitch bits: \fswiss on 0x02 gives
  // 0x22.
  static void Family(R& r, int Code) {
    r.FFontEntry.PitchAndFamily = static_cast<uint8_t>((r.FFontEntry.PitchAndFamily & 0x0F) | (Code << 4));
  }
  static void froman(R& r, bool, int) { Family(r, 1); }
  static void fswiss(R& r, bool, int) { Family(r, 2); }
  static void fmodern(R& r, bool, int) { Family(r, 3); }
  static void fscript(R& r, bool, int) { Family(r, 4); }
  static void fdecor(R& r, bool, int) { Family(r, 5); }
  // Colour table entries.
  static void red(R& r, bool, int Param) { r.FRed = std::clamp(Param, 0, 255), r.FColorPending = true; }
  static void green(R& r, bool, int Param) { r.FGreen = std::clamp(Param, 0, 255), r.FColorPending = true; }
  static void blue(R& r, bool, int Param) { r.FBlue = std::clamp(Param, 0, 255), r.FColorPending = true; }
  // Character attributes.
  static void plain(R& r, bool, int) { r.Plain(); }
  static void b(R& r, bool H, int P) { r.FState.Char.Bold = On(H, P); }
  static void i(R& r, bool H, int P) { r.FState.Char.Italic = On(H, P); }
  static void ul(R& r, bool H, int P) { r.FState.Char.Underline = On(H, P); }
  static void ulnone(R& r, bool, int) { r.FState.Char.Underline = false; }
  static void strike(R& r, bool H, int P) { r.FState.Char.StrikeOut = On(H, P); }
  // Hidden text is dropped by AddChar and is not stored as a format.
  static void v(R& r, bool H, int P) { r.FState.Hidden = On(H, P); }
  // The size is in half-points and is stored in twips, 10 per half-point: \fs24 gives 240 (12 pt).
  // The clamp keeps the product at or below MaxFontTwips. With no parameter the size is unchanged.
  static void fs(R& r, bool HasParam, int Param) {
    if (HasParam) r.FState.Char.Size = std::clamp(Param, 1, MaxFontTwips / 10) * 10;
  }
  // An index outside the table, or an automatic entry, gives AutoColor with a colour value of 0.
  static void cf(R& r, bool, int Param) {
    std::optional<TColorRef> C = r.Color(Param);
    r.FState.Char.AutoColor = !C;
    r.FState.Char.Color = C.value_or(0);
  }
  // Superscript and subscript exclude each other: turning one on, or off, always clears the other.
  static void super(R& r, bool H, int P) {
    r.FState.Char.Superscript = On(H, P);
    r.FState.Char.Subscript = false;
  }
  static void sub(R& r, bool H, int P) {
    r.FState.Char.Subscript = On(H, P);
    r.FState.Char.Superscript = false;
  }
  static void nosupersub(R& r, bool, int) { r.FState.Char.Superscript = r.FState.Char.Subscript = false; }
  // Half-points, 6 unless given.
  static void up(R& r, bool H, int P) { r.FState.Char.Offset = std::clamp(H ? P : 6, 0, MaxFontTwips / 10) * 10; }
  static void dn(R& r, bool H, int P) { r.FState.Char.Offset = -std::clamp(H ? P : 6, 0, MaxFontTwips / 10) * 10; }
  static void scaps(R& r, bool H, int P) { r.FState.Char.SmallCaps = On(H, P); }
  // Quarter points times 5 give twips: \expnd4 gives 20 twips (1 pt). The ±400 clamp maps onto the
  // same ±2000 range that \expndtw allows.
  static void expnd(R& r, bool, int P) { r.FState.Char.Spacing = std::clamp(P, -400, 400) * 5; }  // quarter points
  static void expndtw(R& r, bool, int P) { r.FState.Char.Spacing = std::clamp(P, -2000, 2000); }
  // Complex-script attributes, and which way the run reads.
  static void ab(R& r, bool H, int P) { r.FState.Associated.Bold = On(H, P); }
  static void ai(R& r, bool H, int P) { r.FState.Associated.Italic = On(H, P); }
  // Same half-point to twip rule as \fs, but for complex-script characters only; with no parameter
  // nothing changes.
  static void afs(R& r, bool HasParam, int Param) {
    if (HasParam) r.FState.Associated.Size = std::clamp(Param, 1, MaxFontTwips / 10) * 10;
  }
  // Ignored in the font table. Elsewhere it goes to the associated font when the range is
  // ComplexRange (after \rtlch, \ltrch or \plain), else to the range font that \loch, \hich or
  // \dbch last chose.
  static void af(R& r, bool, int Param) {
    if (r.FState.Destination == TDestination::FontTable) return;
    if (r.FState.FontRange == TRtfState::ComplexRange) r.FState.Associated.Font = Param;
    else r.FState.RangeFonts[r.FState.FontRange] = Param;
  }
  // Chooses the RangeFonts slot that a following \af writes.
  template <TRtfState::TFontRange Range>
  static void range(R& r, bool, int) {
    r.FState.FontRange = Range;
  }
  // Both direction words send a following \af to the associated font. The run's direction also
  // decides how FormatFor treats a weak character with no letter before it.
  static void rtlch(R& r, bool, int) {
    r.FState.RightToLeftRun = true;
    r.FState.FontRange = TRtfState::ComplexRange;
  }
  static void ltrch(R& r, bool, int) {
    r.FState.RightToLeftRun = false;
    r.FState.FontRange = TRtfState::ComplexRange;
  }
  // Also used for \cb and \chcbpat. An unknown or automatic entry gives AutoBackColor with a white
  // value.
  static void highlight(R& r, bool, int Param) {
    std::optional<TColorRef> C = r.Color(Param);
    r.FState.Char.AutoBackColor = !C;
    r.FState.Char.BackColor = C.value_or(0xFFFFFF);
  }
  // Paragraph attributes.
  static void pard(R& r, bool, int) {
    if (r.FParaBorders) Borders(r, {});
    r.FState.Para = TRichParaFormat();
    r.FState.NextTabKind = TTabKind::Left;
    r.FState.NextTabLeader = TTabLeader::None;
    r.FState.InTable = false;
    r.FState.Nesting = 1;
    // -1 means no list: EndingParaFormat attaches a list only when the number is above 0.
    r.FState.List = -1, r.FState.ListLevel = 0;
    r.FState.ParaStyle = 0, r.FState.Contextual = false;
  }
  static void rtlpar(R& r, bool, int) { r.FState.Para.RightToLeft = true; }
  static void ltrpar(R& r, bool, int) { r.FState.Para.RightToLeft = false; }
  static void ql(R& r, bool, int) { r.FState.Para.Alignment = TParaAlignment::Left; }
  static void qr(R& r, bool, int) { r.FState.Para.Alignment = TParaAlignment::Right; }
  static void qc(R& r, bool, int) { r.FState.Para.Alignment = TParaAlignment::Center; }
  static void qj(R& r, bool, int) { r.FState.Para.Alignment = TParaAlignment::Justify; }
  // \lin and \rin share these handlers; all indents and spacings go through Twips.
  static void li(R& r, bool, int P) { r.FState.Para.LeftIndent = Twips(P); }
  static void ri(R& r, bool, int P) { r.FState.Para.RightIndent = Twips(P); }
  static void fi(R& r, bool, int P) { r.FState.Para.FirstIndent = Twips(P); }
  static void sb(R& r, bool, int P) { r.FState.Para.SpaceBefore = Twips(P); }
  static void sa(R& r, bool, int P) { r.FState.Para.SpaceAfter = Twips(P); }
  // Read by EndingParaFormat, which drops the space between two adjacent paragraphs of the same
  // style.
  static void contextualspace(R& r, bool H, int P) { r.FState.Contextual = On(H, P); }
  static void sl(R& r, bool, int P) { r.FState.Para.LineSpacing = Twips(P); }
  // Any nonzero parameter makes \sl a multiple; \slmult0 makes it exact.
  static void slmult(R& r, bool, int P) { r.FState.Para.LineSpacingMultiple = P != 0; }
  // The kind applies to the next \tx only; AddTab sets it back to left.
  static void tqr(R& r, bool, int) { r.FState.NextTabKind = TTabKind::Right; }
  static void tqc(R& r, bool, int) { r.FState.NextTabKind = TTabKind::Center; }
  static void tqdec(R& r, bool, int) { r.FState.NextTabKind = TTabKind::Decimal; }
  static void tx(R& r, bool, int P) { r.AddTab(P); }
  // A bar tab consumes the pending kind and leader without adding a stop, so they do not pass on
  // to the next \tx.
  static void tb(R& r, bool, int) {  // bar tabs draw no stop
    r.FState.NextTabKind = TTabKind::Left;
    r.FState.NextTabLeader = TTabLeader::None;
  }
  template <TTabLeader Leader>
  static void tl(R& r, bool, int) {
    r.FState.NextTabLeader = Leader;
  }
  // Tables.
  static void trowd(R& r, bool, int) {
    if (!r.FState.NestedProps) ++r.FRowDefs;
    r.FRow = TRichParaFormat{};
    r.FRowDirection = false;
    r.FRowPad[0] = r.FRowPad[1] = -1, r.FRowPad[2] = r.FRowPad[3] = 0;
    NewCellDef(r);
    Borders(r, {});
    r.FShadePattern = r.FShadeColor = -1, r.FShading = 0;
  }
  static void trgaph(R& r, bool, int P) { r.FRow.CellGap = Twips(P); }
  static void trleft(R& r, bool, int P) { r.FRow.RowLeft = Twips(P); }
  static void trrh(R& r, bool, int P) { r.FRow.RowHeight = Twips(P); }
  template <TParaAlignment A>
  static void trq(R& r, bool, int) {
    r.FRow.RowAlignment = A;
  }
  // Shading is worked out only when a background colour or a nonzero shading was given. The
  // background falls back to white and the pattern to black. With a background and no \clshdng the
  // share is 0, giving the background itself. Otherwise the share is the shading clamped to
  // 0..10000.
  static void cellx(R& r, bool, int P) {
    if (r.FShadeColor >= 0 || r.FShading > 0) {
      // The pattern colour over the background colour, in the shading's share (hundredths of a per cent).
      const TColorRef Back = r.Color(r.FShadeColor).value_or(0xFFFFFF), Fore = r.Color(r.FShadePattern).value_or(0);
      const int Share = r.FShadeColor >= 0 && r.FShading == 0 ? 0 : std::clamp(r.FShading, 0, 10000);
      // Mixes one 8-bit channel at bit offset Shift. With white over black at \clshdng2500 each
      // channel is 255*7500/10000 = 191, so Shade is 0xBFBFBF.
      auto Mix = [&](int Shift) {
        return static_cast<TColorRef>(((Back >> Shift & 0xFF) * (10000 - Share) + (Fore >> Shift & 0xFF) * Share) / 10000)
               << Shift;
      };
      r.FCellDef.Shaded = true;
      r.FCellDef.Shade = Mix(0) | Mix(8) | Mix(16);
      r.FCellDef.ShadeBack = Back, r.FCellDef.ShadeFore = Fore, r.FCellDef.ShadePercent = Share;
    }
    // The right edge is clamped to plus or minus MaxCellEdgeTwips.
    r.FCellDef.Right = std::clamp(P, -MaxCellEdgeTwips, MaxCellEdgeTwips);
    // Padding the cell does not give is the row's.
    int* Pads[] = {&r.FCellDef.PadLeft, &r.FCellDef.PadRight, &r.FCellDef.PadTop, &r.FCellDef.PadBottom};
    // Left and right count as unset at -1 and top and bottom at -2. Pad never yields a negative
    // value, so a given padding is never taken for unset.
    for (int I = 0; I < 4; ++I)
      if (*Pads[I] == (I < 2 ? -1 : -2)) *Pads[I] = r.FRowPad[I];
    // Past MaxTableCells a definition is dropped, but the state below is still reset for the next
    // cell.
    if (r.FRow.Cells.size() < static_cast<size_t>(MaxTableCells)) r.FRow.Cells.push_back(r.FCellDef);
    NewCellDef(r);
    Borders(r, {});
    r.FShadePattern = r.FShadeColor = -1, r.FShading = 0;
  }
  // A cell definition not yet given its padding (-2 on top and bottom: not given).
  static void NewCellDef(R& r) {
    r.FCellDef = TRichCell{};
    r.FCellDef.PadTop = r.FCellDef.PadBottom = -2;
  }
  // Padding is clamped to 0..MaxIndentTwips, so it can never equal the negative marks that cellx
  // reads as unset.
  static int Pad(int P) { return std::clamp(P, 0, MaxIndentTwips); }
  // As word processors write and read them: \clpadl is the top padding and \clpadt the left one.
  static void clpadl(R& r, bool, int P) { r.FCellDef.PadTop = Pad(P); }
  static void clpadr(R& r, bool, int P) { r.FCellDef.PadRight = Pad(P); }
  static void clpadt(R& r, bool, int P) { r.FCellDef.PadLeft = Pad(P); }
  static void clpadb(R& r, bool, int P) { r.FCellDef.PadBottom = Pad(P); }
  // The FRowPad indexes follow the Pads array in cellx: left, right, top, bottom.
  static void trpaddl(R& r, bool, int P) { r.FRowPad[0] = Pad(P); }
  static void trpaddr(R& r, bool, int P) { r.FRowPad[1] = Pad(P); }
  static void trpaddt(R& r, bool, int P) { r.FRowPad[2] = Pad(P); }
  static void trpaddb(R& r, bool, int P) { r.FRowPad[3] = Pad(P); }
  // 0 top, 1 centre, 2 bottom.
  static void clvertalt(R& r, bool, int) { r.FCellDef.VerticalAlignment = 0; }
  static void clvertalc(R& r, bool, int) { r.FCellDef.VerticalAlignment = 1; }
  static void clvertalb(R& r, bool, int) { r.FCellDef.VerticalAlignment = 2; }
  // Sets which border sides the following \brdr* words change. Para records whether they are a
  // paragraph's sides, which \brsp and \pard check. With an empty list those words change nothing.
  static void Borders(R& r, std::initializer_list<TRichBorder*> To, bool Para = false) {
    r.FBorders.assign(To);
    r.FParaBorders = Para;
  }
  static void clbrdrt(R& r, bool, int) { Borders(r, {&r.FCellDef.Top}); }
  static void clbrdrl(R& r, bool, int) { Borders(r, {&r.FCellDef.Left}); }
  static void clbrdrb(R& r, bool, int) { Borders(r, {&r.FCellDef.Bottom}); }
  static void clbrdrr(R& r, bool, int) { Borders(r, {&r.FCellDef.RightBorder}); }
  // With the target list empty, the style, width and colour words after a row border leave every
  // side alone.
  static void trbrdr(R& r, bool, int) { Borders(r, {}); }  // the row's own borders: the cells' count
  // A paragraph's: the state's format, which the words after it change (a group's end leaves them).
  static void brdrt(R& r, bool, int) { Borders(r, {&r.FState.Para.BorderTop}, true); }
  static void brdrb(R& r, bool, int) { Borders(r, {&r.FState.Para.BorderBottom}, true); }
  static void brdrl(R& r, bool, int) { Borders(r, {&r.FState.Para.BorderLeft}, true); }
  static void brdrr(R& r, bool, int) { Borders(r, {&r.FState.Para.BorderRight}, true); }
  // All four paragraph sides take the border words that follow.
  static void box(R& r, bool, int) {
    TRichParaFormat& P = r.FState.Para;
    Borders(r, {&P.BorderTop, &P.BorderBottom, &P.BorderLeft, &P.BorderRight}, true);
  }
  // Gives 15 twips only to sides with no width yet. So \brdrw30\brdrs keeps 30, while
  // \brdrs\brdrw30 sets 15 and then 30.
  static void brdrline(R& r, bool, int) {
    for (TRichBorder* B : r.FBorders)
      if (B->Width == 0) B->Width = 15;
  }
  // Calls brdrline first, so a styled side has a width even when no \brdrw follows.
  template <TRichBorderStyle Style>
  static void brdrstyle(R& r, bool H, int P) {
    brdrline(r, H, P);
    for (TRichBorder* B : r.FBorders) B->Style = Style;
  }
  // A width of 0 marks the side as having no border; a later \brdrs would give it 15 again.
  static void brdrnone(R& r, bool, int) {
    for (TRichBorder* B : r.FBorders) B->Width = 0;
  }
  // The clamp starts at 1, so an explicit width never turns a side off.
  static void brdrw(R& r, bool, int P) {
    for (TRichBorder* B : r.FBorders) B->Width = std::clamp(P, 1, 300);
  }
  // An unknown or automatic colour gives 0.
  static void brdrcf(R& r, bool, int P) {
    for (TRichBorder* B : r.FBorders) B->Color = r.Color(P).value_or(0);
  }
  // Only paragraph sides have a spacing; after a cell's border word \brsp is ignored.
  static void brsp(R& r, bool, int P) {
    if (r.FParaBorders) r.FState.Para.BorderSpace = std::clamp(P, 0, 1440);
  }
  // Kept as raw indexes; cellx resolves them through the colour table and then resets them to -1,
  // -1 and 0.
  static void clcbpat(R& r, bool, int P) { r.FShadeColor = P; }
  static void clcfpat(R& r, bool, int P) { r.FShadePattern = P; }
  static void clshdng(R& r, bool, int P) { r.FShading = P; }
  static void intbl(R& r, bool, int) { r.FState.InTable = true; }
  // The depth is clamped to 0..64. A depth of 1 or more also sets InTable, while \itap0 sets the
  // depth to 0 without clearing InTable.
  static void itap(R& r, bool, int P) {
    r.FState.Nesting = std::clamp(P, 0, 64);
    if (P >= 1) r.FState.InTable = true;
    r.NestedParagraph();
  }
  static void nestcell(R& r, bool, int) { r.NestedCell(); }
  static void nesttableprops(R& r, bool, int) { r.NestedProps(); }
  static void nestrow(R& r, bool, int) { r.NestedRow(); }
  // One handler per merge word, chosen by field and value in the table: 1 on \clmgf and \clvmgf, 2
  // on \clmrg and \clvmrg.
  template <uint8_t TRichCell::*Merge, uint8_t Value>
  static void clmerge(R& r, bool, int) {
    r.FCellDef.*Merge = Value;
  }
  // FRowDirection records that the row gave a direction of its own; \trowd clears it.
  static void rtlrow(R& r, bool H, int P) { r.FRow.RowRightToLeft = On(H, P), r.FRowDirection = true; }
  static void ltrrow(R& r, bool, int) { r.FRow.RowRightToLeft = false, r.FRowDirection = true; }
  static void trhdr(R& r, bool H, int P) { r.FRow.RowHeader = On(H, P); }
  static void cell(R& r, bool, int) { r.Cell(); }
  static void row(R& r, bool, int) { r.Row(); }
  // Text.
  static void par(R& r, bool, int) {
    // A paragraph inside a table cell goes on in the cell, on a new line; the next one has a number
    // of its own (an empty list item still shows its number).
    if (r.InRow() && r.FState.Destination == TDestination::Text) {
      // Starting the paragraph's text here lets an empty list item in a cell still show its
      // number.
      if (!r.FParaStarted) r.ParagraphText();
      r.FParaStarted = true;
    }
    // In a nested cell the paragraph ends through the nested reader and no line break is added.
    if (r.InRow() && r.FState.Nesting >= 2) {  // in a nested cell
      r.NestedParagraphEnd();
      r.FParaStarted = r.FParaNumbered = false;
      return;
    }
    if (r.InRow()) {
      // The break count is taken before the line break, because Special or AddChar may drop it
      // (hidden text, another destination). Only a break that reached the text ends the cell's
      // paragraph.
      const int Breaks = r.FCellBreaks;
      r.Special(u'\v');
      r.FParaStarted = r.FParaNumbered = false;
      r.FComplexBefore.reset();
      if (r.FCellBreaks > Breaks) r.CellParagraphEnd();
      // Records the paragraph's alignment and that a mark came last; AddChar clears FCellMarkLast
      // as soon as more text arrives.
      r.FCellMarkAlignment = r.FState.Para.Alignment;
      r.FCellMarkLast = true;
      return;
    }
    r.Paragraph();
  }
  static void line(R& r, bool, int) { r.Special(u'\v'); }
  // A page break ends the paragraph it is in (an empty one gets the break itself); inside a table it
  // is a line break.
  static void page(R& r, bool, int) {
    // Ignored outside the body text. A paragraph with nothing in it is not ended; FPageBreak is
    // consumed by EndingParaFormat when the next paragraph ends.
    if (r.FState.Destination != TDestination::Text) return;
    if (r.InRow()) return r.Special(u'\v');
    if (r.FParaStarted || !r.FText.empty()) r.Paragraph();
    r.FPageBreak = true;
  }
  static void pagebb(R& r, bool H, int P) { r.FState.Para.PageBreakBefore = On(H, P); }
  // A section's end ends its paragraph, as a page break does; the next section starts on a new page
  // unless it says otherwise. In a row it ends a cell's paragraph; right after a row (nothing of the
  // next begun, the row's \intbl left in force) it ends the table's section, as LibreOffice reads it.
  static void sect(R& r, bool H, int P) {
    // FSectionBreak is read when the next paragraph ends, together with FSectionPage at that time.
    // So \sect\sbknone followed by text and \par gives that paragraph SectionBefore but no page
    // break.
    if (r.FState.Destination != TDestination::Text) return;
    if (r.InRow() && (!r.FCellAlignments.empty() || r.FParaStarted || !r.FText.empty()))
      return par(r, H, P);
    if (r.FParaStarted || !r.FText.empty()) r.Paragraph();
    r.FSectionBreak = true;
  }
  // \sbkpage, \sbkodd and \sbkeven start a new page; \sbknone and \sbkcol do not.
  template <bool NewPage>
  static void sbk(R& r, bool, int) {
    r.FSectionPage = NewPage;
  }
  // A section's defaults: it starts a page, in one column.
  static void sectd(R& r, bool, int) {
    r.FSectionPage = true;
    // 720 twips is half an inch between columns.
    r.FSectionColumns = 1, r.FSectionColumnSpace = 720, r.FSectionColumnLine = false;
  }
  // At least one column and at most MaxColumns.
  static void cols(R& r, bool, int P) { r.FSectionColumns = std::clamp(P, 1, MaxColumns); }
  static void colsx(R& r, bool, int P) { r.FSectionColumnSpace = std::clamp(P, 0, MaxIndentTwips); }
  static void linebetcol(R& r, bool H, int P) { r.FSectionColumnLine = On(H, P); }
  // A column break ends the paragraph it is in, as a page break does; inside a table it is a line
  // break.
  static void column(R& r, bool, int) {
    // FColumnBreak is consumed by EndingParaFormat through std::exchange, and only outside a text
    // box.
    if (r.FState.Destination != TDestination::Text) return;
    if (r.InRow()) return r.Special(u'\v');
    if (r.FParaStarted || !r.FText.empty()) r.Paragraph();
    r.FColumnBreak = !r.FInBox;  // a text box has no columns
  }
  static void tab(R& r, bool, int) { r.Special(u'\t'); }
  // One handler per fixed character; the table gives each of \emdash, \bullet, the quote and space
  // words its Unicode code point.
  template <char16_t C>
  static void character(R& r, bool, int) {
    r.AddChar(C);
  }
};

const std::map<std::string_view, TRtfReader::THandler>& TRtfReader::Words() {
  using W = TRtfWords;
  static const std::map<std::string_view, THandler> Table = {
      // Destinations read.
      {"fonttbl", W::fonttbl}, {"colortbl", W::colortbl}, {"stylesheet", W::stylesheet},
      {"s", W::s}, {"cs", W::cs}, {"listtable", W::listtable}, {"listoverridetable", W::listoverridetable},
      {"leveltext", W::leveltext}, {"ls", W::ls}, {"ilvl", W::ilvl}, {"listtext", W::listtext},
      {"pntext", W::listtext},
      // Destinations skipped whole (those written without "\*").
      {"info", W::skip},
      // An embedded object shows its result; its data and names are skipped.
      {"objdata", W::skip}, {"objclass", W::skip}, {"objname", W::skip}, {"objalias", W::skip},
      {"objsect", W::skip}, {"objitem", W::skip}, {"objtopic", W::skip}, {"objtime", W::skip},
      {"header", W::skip}, {"headerl", W::skip}, {"headerr", W::skip}, {"headerf", W::skip},
      {"footer", W::skip}, {"footerl", W::skip}, {"footerr", W::skip}, {"footerf", W::skip},
      {"footnote", W::skip}, {"fldinst", W::skip}, {"pn", W::skip},
{"revtbl", W::skip}, {"filetbl", W::skip},
      {"xe", W::skip}, {"tc", W::skip}, {"txe", W::skip}, {"nonshppict", W::skip}, {"shprslt", W::skip},
      {"shptxt", W::shptxt}, {"template", W::skip}, {"atnid", W::skip},
      {"annotation", W::skip}, {"bkmkstart", W::skip}, {"bkmkend", W::skip}, {"falt", W::skip},
      {"panose", W::skip}, {"themedata", W::skip}, {"colorschememapping", W::skip},
      {"datastore", W::skip}, {"latentstyles", W::skip}, {"rsidtbl", W::skip}, {"generator", W::skip},
      {"bin", W::bin},
      // Pictures.
      {"pict", W::pict}, {"pngblip", W::blip<TRichPictureKind::Png>},
      {"jpegblip", W::blip<TRichPictureKind::Jpeg>}, {"emfblip", W::blip<TRichPictureKind::Emf>},
      {"wmetafile", W::blip<TRichPictureKind::Wmf>}, {"dibitmap", W::dibitmap},
      {"shp", W::shp}, {"margl", W::margl}, {"margt", W::margt},
      {"picw", W::picnum<&TRichPicture::PicW, 0, 1000000>}, {"pich", W::picnum<&TRichPicture::PicH, 0, 1000000>},
      {"picwgoal", W::picnum<&TRichPicture::GoalW, 0, 1000000>},
      {"pichgoal", W::picnum<&TRichPicture::GoalH, 0, 1000000>},
      {"picscalex", W::picnum<&TRichPicture::ScaleX, 1, 10000>},
      {"picscaley", W::picnum<&TRichPicture::ScaleY, 1, 10000>},
      {"piccropl", W::picnum<&TRichPicture::CropL, -1000000, 1000000>},
      {"piccropr", W::picnum<&TRichPicture::CropR, -1000000, 1000000>},
      {"piccropt", W::picnum<&TRichPicture::CropT, -1000000, 1000000>},
      {"piccropb", W::picnum<&TRichPicture::CropB, -1000000, 1000000>},
      // Document.
      {"deff", W::deff}, {"deftab", W::deftab}, {"uc", W::uc}, {"u", W::u}, {"ansicpg", W::ansicpg},
      {"mac", W::charset<10000>}, {"pc", W::charset<437>}, {"pca", W::charset<850>},
      // Font table.
      {"f", W::f}, {"fcharset", W::fcharset}, {"cpg", W::cpg}, {"fprq", W::fprq}, {"froman", W::froman},
      {"fswiss", W::fswiss}, {"fmodern", W::fmodern}, {"fscript", W::fscript}, {"fdecor", W::fdecor},
      // Colour table.
      {"red", W::red}, {"green", W::green}, {"blue", W::blue},
      // Character attributes.
      {"plain", W::plain}, {"b", W::b}, {"i", W::i}, {"ul", W::ul}, {"uld", W::ul}, {"uldb", W::ul},
      {"uldash", W::ul}, {"ulw", W::ul}, {"ulth", W::ul}, {"ulwave", W::ul}, {"ulnone", W::ulnone},
      {"strike", W::strike}, {"striked", W::strike}, {"v", W::v}, {"fs", W::fs}, {"cf", W::cf},
      {"super", W::super}, {"sub", W::sub}, {"nosupersub", W::nosupersub}, {"up", W::up}, {"dn", W::dn},
      {"scaps", W::scaps}, {"expnd", W::expnd}, {"expndtw", W::expndtw},
      {"highlight", W::highlight}, {"cb", W::highlight}, {"chcbpat", W::highlight},
      {"ab", W::ab}, {"ai", W::ai}, {"afs", W::afs}, {"af", W::af}, {"rtlch", W::rtlch}, {"ltrch", W::ltrch},
      {"loch", W::range<TRtfState::LowRange>}, {"hich", W::range<TRtfState::HighRange>},
      {"dbch", W::range<TRtfState::DoubleRange>},
      // Paragraph attributes.
      {"pard", W::pard}, {"rtlpar", W::rtlpar}, {"ltrpar", W::ltrpar}, {"ql", W::ql}, {"qr", W::qr}, {"qc", W::qc}, {"qj", W::qj}, {"li", W::li},
      {"ri", W::ri}, {"lin", W::li}, {"rin", W::ri}, {"fi", W::fi}, {"sb", W::sb}, {"sa", W::sa}, {"contextualspace", W::contextualspace}, {"sl", W::sl}, {"slmult", W::slmult},
      {"tqr", W::tqr}, {"tqc", W::tqc}, {"tqdec", W::tqdec}, {"tx", W::tx}, {"tb", W::tb},
      {"tldot", W::tl<TTabLeader::Dots>}, {"tlmdot", W::tl<TTabLeader::MiddleDots>},
      {"tlhyph", W::tl<TTabLeader::Hyphens>}, {"tlul", W::tl<TTabLeader::Underline>},
      {"tlth", W::tl<TTabLeader::ThickLine>}, {"tleq", W::tl<TTabLeader::Equals>},
      // Text. Sections, pages and table rows end paragraphs; cells end with a tab.
      {"par", W::par}, {"sect", W::sect}, {"page", W::page}, {"pagebb", W::pagebb}, {"row", W::row},
      {"line", W::line}, {"sectd", W::sectd}, {"cols", W::cols}, {"colsx", W::colsx},
      {"linebetcol", W::linebetcol}, {"column", W::column}, {"sbkpage", W::sbk<true>}, {"sbkodd", W::sbk<true>},
      {"sbkeven", W::sbk<true>}, {"sbknone", W::sbk<false>}, {"sbkcol", W::sbk<false>},
      {"brdrt", W::brdrt}, {"brdrb", W::brdrb}, {"brdrl", W::brdrl}, {"brdrr", W::brdrr}, {"box", W::box},
      {"brsp", W::brsp},
      {"tab", W::tab}, {"cell", W::cell}, {"nestcell", W::nestcell}, {"nestrow", W::nestrow},
      {"nesttableprops", W::nesttableprops}, {"nonesttables", W::skip}, {"itap", W::itap},
      // Tables: the row definition, the cells' borders and shading.
      {"trowd", W::trowd}, {"trgaph", W::trgaph}, {"trleft", W::trleft}, {"trrh", W::trrh},
      {"trql", W::trq<TParaAlignment::Left>}, {"trqc", W::trq<TParaAlignment::Center>},
      {"trqr", W::trq<TParaAlignment::Right>}, {"cellx", W::cellx},
      {"clbrdrt", W::clbrdrt}, {"clbrdrl", W::clbrdrl}, {"clbrdrb", W::clbrdrb}, {"clbrdrr", W::clbrdrr},
      {"trbrdrt", W::trbrdr}, {"trbrdrl", W::trbrdr}, {"trbrdrb", W::trbrdr}, {"trbrdrr", W::trbrdr},
      {"trbrdrh", W::trbrdr}, {"trbrdrv", W::trbrdr}, {"brdrs", W::brdrline}, {"brdrth", W::brdrline},
      {"brdrdb", W::brdrstyle<TRichBorderStyle::Double>}, {"brdrdot", W::brdrstyle<TRichBorderStyle::Dotted>},
      {"brdrdash", W::brdrstyle<TRichBorderStyle::Dashed>}, {"brdrdashsm", W::brdrstyle<TRichBorderStyle::Dashed>},
      {"brdrdashd", W::brdrstyle<TRichBorderStyle::Dashed>}, {"brdrdashdd", W::brdrstyle<TRichBorderStyle::Dashed>},
      {"brdrsh", W::brdrline},
      {"brdrhair", W::brdrline}, {"brdrnone", W::brdrnone}, {"brdrw", W::brdrw}, {"brdrcf", W::brdrcf},
      {"clpadl", W::clpadl}, {"clpadr", W::clpadr}, {"clpadt", W::clpadt}, {"clpadb", W::clpadb},
      {"trpaddl", W::trpaddl}, {"trpaddr", W::trpaddr}, {"trpaddt", W::trpaddt}, {"trpaddb", W::trpaddb},
      {"clvertalt", W::clvertalt}, {"clvertalc", W::clvertalc}, {"clvertalb", W::clvertalb},
      {"clcbpat", W::clcbpat}, {"clcfpat", W::clcfpat}, {"clshdng", W::clshdng}, {"intbl", W::intbl},
      {"clmgf", W::clmerge<&TRichCell::MergeAcross, 1>}, {"clmrg", W::clmerge<&TRichCell::MergeAcross, 2>},
      {"clvmgf", W::clmerge<&TRichCell::MergeDown, 1>}, {"clvmrg", W::clmerge<&TRichCell::MergeDown, 2>},
      {"rtlrow", W::rtlrow}, {"ltrrow", W::ltrrow}, {"trhdr", W::trhdr},
      {"emdash", W::character<0x2014>}, {"endash", W::character<0x2013>}, {"bullet", W::character<0x2022>},
      {"lquote", W::character<0x2018>}, {"rquote", W::character<0x2019>}, {"ldblquote", W::character<0x201C>},
      {"rdblquote", W::character<0x201D>}, {"emspace", W::character<0x2003>}, {"enspace", W::character<0x2002>},
      {"qmspace", W::character<0x2005>},
  };
  return Table;
}

// The order matters. Style sheet and shape words go first to their own readers, which return true
// when they handled the word. In the list tables every word but \leveltext and \bin stops at
// ListWord, so \leveltext can change destination and \bin can still skip its bytes. A word not in
// the table is ignored.
void TRtfReader::Dispatch(std::string_view Word, bool HasParam, int Param) {
  if (FState.Destination == TDestination::StyleSheet && StyleWord(Word, HasParam, Param)) return;
  if (FState.Destination == TDestination::Shape && ShapeWord(Word, Param)) return;
  // In the list tables, their own words; others there (fonts, indents of the levels) change nothing.
  if (FState.Destination == TDestination::ListTable || FState.Destination == TDestination::ListOverrides) {
    if (Word != "leveltext" && Word != "bin") return ListWord(Word, Param);
  }
  const auto& Table = Words();
  auto It = Table.find(Word);
  if (It != Table.end()) It->second(*this, HasParam, Param);
}

// Sends one character to the current destination: the body text, a table entry, a list level's
// text or a shape property.
void TRtfReader::AddChar(char16_t C) {
  switch (FState.Destination) {
    case TDestination::Text:
      // Control characters given as \'hh or \uN are no text: a CR there would
      // pass for a paragraph mark without being one. Tabs and line breaks stay.
      if (C < 0x20 && C != u'\t' && C != u'\v') return;
      // A hidden character leaves no trace: it neither starts the paragraph nor ends a pending
      // list number.
      if (FState.Hidden) return;
      // A symbol font's glyph named by its private code (\u-3913 in Symbol) is the character it shows.
      if (C >= 0xF020 && C <= 0xF0FF) C = SymbolGlyph(FState.Char.FaceName, C, false);
      FCellMarkLast = false;
      if (!FParaStarted) ParagraphText();
      // While in \listtext, up to 64 characters are collected with the format in force and are not
      // put in the text. They are placed by PutListText before the next text character or at the
      // next Flush.
      if (FState.ListText) {
        if (FListText.size() < 64) FListText += C;
        FListTextFormat = FState.Char;
        return;
      }
      if (!FListText.empty()) PutListText(FState.Char);
      // A run is flushed only when the resolved format differs, so adjacent characters with equal
      // formats go out in one AppendText call.
      if (const TRichCharFormat& Format = FormatFor(C); FText.empty() || !(Format == FTextFormat)) {
        Flush();
        FTextFormat = Format;
      }
      FText += C;
      // Each line break is counted for the cell, and for every open nested read; par compares
      // these counts to know that a break really arrived.
      if (C == u'\v') {
        ++FCellBreaks;
        for (TNestedRead& N : FNested)
          if (N.Open) ++N.Breaks;
      }
      break;
    case TDestination::FontTable:
      // Text after ';' and before the next \f has no pending entry and is dropped. Names stop at
      // MaxFontName characters.
      if (C == u';')
        EndFontEntry();
      else if (FFontPending && FFontName.size() < MaxFontName)
        FFontName += C;
      break;
    case TDestination::ColorTable:
      // Every ';' ends an entry, even one with no colour words, which becomes an automatic entry.
      if (C == u';') EndColorEntry(true);
      break;
    case TDestination::Picture: break;
    case TDestination::Shape:
      // A property's name and value; other text of a shape is none of the document's.
      if (FState.ShapeText == 1 && FShapeName.size() < 32) FShapeName += static_cast<char>(C < 0x80 ? C : '?');
      if (FState.ShapeText == 2 && FShapeValue.size() < 32) FShapeValue += static_cast<char>(C < 0x80 ? C : '?');
      break;
    case TDestination::StyleSheet:
      if (C == u';') EndStyleEntry();
      break;
    case TDestination::LevelText: {
      // A length, then the text up to ';'. A list begun in a group inside the level's text (a list
      // table given again there) has no level yet: its text goes nowhere.
      if (C == u';') FState.Destination = TDestination::ListTable;
      else if (!FLists.empty() && !FLists.back().Levels.empty() && FLists.back().Levels.back().Text.size() < 64)
        FLists.back().Levels.back().Text += C;
      break;
    }
    case TDestination::ListTable:
    case TDestination::ListOverrides: break;
  }
}

// Nothing below U+0590 (where Hebrew starts) and no lone surrogate counts as complex. The listed
// scripts do; any other character counts only when its bidirectional class is right-to-left (R or
// AL).
bool ComplexScript(char16_t C) {
  if (C < 0x0590 || (C >= 0xD800 && C <= 0xDFFF)) return false;
  switch (QChar::script(C)) {
    case QChar::Script_Hebrew:
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Samaritan:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer: return true;
    default: break;
  }
  const QChar::Direction D = QChar::direction(C);
  return D == QChar::DirR || D == QChar::DirAL;
}

namespace {
// Spaces, digits, signs and marks: of no script of their own.
bool Weak(char16_t C) {
  // Surrogate halves count as weak, so both halves of a pair take the choice of the letter before
  // them.
  if (C >= 0xD800 && C <= 0xDFFF) return true;
  const QChar::Script S = QChar::script(C);
  return S == QChar::Script_Common || S == QChar::Script_Inherited;
}
}  // namespace

const TRichCharFormat& TRtfReader::FormatFor(char16_t C) {
  // A letter says its script; a space, digit or sign goes with the letter before it in the
  // paragraph, before any with the run's or the paragraph's direction.
  bool Complex;
  // ASCII letters are strong and never complex; other characters are strong unless Weak says
  // otherwise. A strong character records its choice in FComplexBefore, which Paragraph and par
  // reset. For example, in "Hello 123" the space and digits go with the 'o', while a space after
  // an Arabic letter counts as complex.
  if (C < 0x80 ? (C | 0x20) >= 'a' && (C | 0x20) <= 'z' : !Weak(C)) {
    Complex = C >= 0x80 && ComplexScript(C);
    FComplexBefore = Complex;
  } else {
    Complex = FComplexBefore.value_or(FState.RightToLeftRun || FState.Para.RightToLeft);
  }
  if (!Complex) return RangeFormat(C);
  const TRtfState::TAssociated& A = FState.Associated;
  // With no associated attribute set, a complex character keeps the run's format unchanged.
  if (A == TRtfState::TAssociated{}) return FState.Char;
  // The complex format is cached and rebuilt only when the run's format or the associated
  // attributes change. The returned reference stays valid until the next rebuild.
  if (!FComplexMade || !(FComplexAssociated == A) || !(FComplexFrom == FState.Char)) {
    FComplexFrom = FState.Char;
    FComplexAssociated = A;
    FComplexMade = true;
    TRichCharFormat& F = FComplexFormat;
    F = FState.Char;
    F.Bold = A.Bold.value_or(F.Bold);
    F.Italic = A.Italic.value_or(F.Italic);
    F.Size = A.Size.value_or(F.Size);
    // A negative or unknown associated font keeps the run's face, charset and pitch.
    if (auto It = FFonts.find(A.Font); A.Font >= 0 && It != FFonts.end()) {
      F.FaceName = It->second.Name;
      F.Charset = It->second.Charset;
      F.PitchAndFamily = It->second.PitchAndFamily;
    }
  }
  return FComplexFormat;
}

namespace {
// Letters and signs word processors draw in a document's East Asian font.
bool EastAsian(char16_t C) {
  return (C >= 0x1100 && C < 0x1200) || (C >= 0x2E80 && C < 0xA4D0) || (C >= 0xAC00 && C < 0xD7B0) ||
         (C >= 0xF900 && C < 0xFB00) || (C >= 0xFE30 && C < 0xFE50) || (C >= 0xFF00 && C < 0xFFF0);
}
}  // namespace

const TRichCharFormat& TRtfReader::RangeFormat(char16_t C) {
  // ASCII uses the low range's font, East Asian characters the double-byte one and everything else
  // the high one. A slot is -1 until \af fills it.
  const int Font = FState.RangeFonts[C < 0x80 ? TRtfState::LowRange : EastAsian(C) ? TRtfState::DoubleRange
                                                                                    : TRtfState::HighRange];
  const auto It = FFonts.find(Font);
  // An unset or unknown range font leaves the run's format as it is.
  if (Font < 0 || It == FFonts.end()) return FState.Char;
  // Cached like the complex format: rebuilt only when the font or the run's format changes.
  if (FRangeFont != Font || !(FRangeFrom == FState.Char)) {
    FRangeFrom = FRangeFormat = FState.Char;
    FRangeFont = Font;
    FRangeFormat.FaceName = It->second.Name;
    FRangeFormat.Charset = It->second.Charset;
    FRangeFormat.PitchAndFamily = It->second.PitchAndFamily;
  }
  return FRangeFormat;
}

// Line breaks and tabs reach only the body text; in tables, pictures or shapes they are dropped.
void TRtfReader::Special(char16_t C) {
  if (FState.Destination == TDestination::Text) AddChar(C);
}

void TRtfReader::PutListText(const TRichCharFormat& ParaFormat) {
  // A number whose group names no font is in its level's (a symbol font's bullet there in it), else
  // in the paragraph's text's.
  const TRichCharFormat Format = FListTextFontNamed ? FListTextFormat : LevelFormat(ParaFormat);
  // Moving the string out and then clearing FListText ensures it is empty, so a recursive Flush
  // does not put the number twice.
  std::u16string Text = std::move(FListText);
  FListText.clear();
  Text.erase(0, Text.find_first_not_of(u' '));  // as LibreOffice writes it after \plain
  // Each character is mapped through NumberGlyph for the number's face. For example, " 1." becomes
  // "1." and records a length of 2.
  for (char16_t& C : Text) C = NumberGlyph(Format.FaceName, C, false);
  if (Text.empty()) return;
  // The length is recorded only when the number opens the paragraph; EndingParaFormat passes it on
  // as ListText and then resets it.
  if (AtParagraphStart()) FParaListText = static_cast<int>(Text.size());
  if (!FText.empty() && !(Format == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = Format;
  FText += Text;
}

void TRtfReader::Flush() {
  // A pending list number goes out first, so it always comes before the text it numbers.
  if (!FListText.empty()) PutListText(FState.Char);
  if (FText.empty()) return;
  // FKept counts every character handed to the target; Paragraph adds one for each paragraph mark.
  FKept += FText.size();
  Target().AppendText(FText, FTextFormat);
  FText.clear();
}

void TRtfReader::Paragraph() {
  // Outside the body text it does nothing. With cells pending, a paragraph mark ends the row
  // instead.
  if (FState.Destination != TDestination::Text) return;
  if (!FCellAlignments.empty()) return Row();
  if (!FParaStarted) ParagraphText();  // an empty item still shows its number
  FParaStarted = FParaNumbered = false;
  FComplexBefore.reset();
  FCellNow = TRichCell{};  // a paragraph's line breaks are no cell's
  FCellBreaks = 0;
  FNested.clear();
  // The text is flushed before the mark, so the run lands in the paragraph being ended.
  Flush();
  ++FKept;
  TableDirection() = {};  // a paragraph between rows ends their table
  // EndingParaFormat runs as an argument, before the mark is appended. There ParagraphCount()-1 is
  // still the paragraph being ended, and afterwards that paragraph is at ParagraphCount()-2.
  Target().AppendParagraphMark(FState.Char, EndingParaFormat(FState.Para));
  LooseNestedMarks(Target(), Target().ParagraphCount() - 2);
  if (!FInBox) PutBoxes(false);
}

// Builds the format a paragraph (or a row, when Row is true) ends with, and consumes the pending
// page, section and column flags. It also applies contextual spacing to the previous paragraph.
TRichParaFormat TRtfReader::EndingParaFormat(const TRichParaFormat& Format, bool Row) {
  TRichParaFormat F = Format;
  // A paragraph of a list, and its number's characters.
  if (!Row && FState.List > 0) F.List = FState.List, F.ListLevel = FState.ListLevel, F.ListText = FParaListText;
  FParaListText = 0;
  if (FPageBreak || (FSectionBreak && FSectionPage)) F.PageBreakBefore = true;
  // A text box's paragraphs are of no section's columns.
  if (!FInBox) {
    F.SectionBefore = FSectionBreak;
    F.ColumnBreakBefore = std::exchange(FColumnBreak, false);
    F.Columns = FSectionColumns, F.ColumnSpace = FSectionColumnSpace, F.ColumnLine = FSectionColumnLine;
  }
  FPageBreak = FSectionBreak = false;
  // Contextual spacing applies only between paragraphs of the same style. For two
  // \s2\contextualspace\sb120\sa120 paragraphs, the first's SpaceAfter is set back to 0 and the
  // second's SpaceBefore becomes 0.
  if (!Row && FEnded.Index >= 0 && FEnded.Style == FState.ParaStyle) {
    if (FState.Contextual) F.SpaceBefore = 0;
    if (FEnded.Contextual && FEnded.Format.SpaceAfter != 0) {
      FEnded.Format.SpaceAfter = 0;
      Target().SetParagraphFormatAt(FEnded.Index, FEnded.Format);
    }
  }
  // A row records -1, so the paragraph after it never changes anything across the row.
  FEnded.Index = Row ? -1 : Target().ParagraphCount() - 1;
  FEnded.Style = FState.ParaStyle;
  FEnded.Contextual = FState.Contextual;
  if (FEnded.Contextual) FEnded.Format = F;  // kept only to be set again
  return F;
}

void TRtfReader::Finish() {
  Flush();
  FDoc.SetLists(ReadLists());
  // Text boxes anchored in the last paragraph follow it, the last of them the document's last.
  const bool Boxes = FBoxDoc.ParagraphCount() > 1;
  bool Text = false;
  const bool Cells = !FCellAlignments.empty();
  // With cells pending, RowFormat decides whether they end as a row or as text. For text the cell
  // marks in the last paragraph become tabs.
  const TRichParaFormat Format = Cells ? RowFormat(Text) : EndingParaFormat(FState.Para);
  if (Text) FDoc.ReplaceInLastParagraph(RichCellMark, u'\t');
  const bool Row = Cells && !Text;
  if (!Boxes) {
    // Without boxes the open last paragraph takes the ending format directly. With boxes a mark is
    // appended first, so the boxes follow it and the indexes shift down by one.
    FDoc.SetLastParagraph(FState.Char, Format);
    if (Row) RowRead(FDoc.ParagraphCount() - 1, Format);
    return LooseNestedMarks(FDoc, FDoc.ParagraphCount() - 1);
  }
  FDoc.AppendParagraphMark(FState.Char, Format);
  if (Row) RowRead(FDoc.ParagraphCount() - 2, Format);
  LooseNestedMarks(FDoc, FDoc.ParagraphCount() - 2);
  PutBoxes(true);
}

void TRtfReader::Plain() {
  // The default character format takes the font table's default font once FontTableRead has run.
  FState.Char = FDefaultChar;
  FState.Associated = {};
  FState.RangeFonts = {-1, -1, -1};
  FState.FontRange = TRtfState::ComplexRange;
  FState.RightToLeftRun = false;
  FState.Hidden = false;
  FState.Font = -1;
  // FState.Font goes back to -1 after SelectFont, so the state counts as having no font chosen.
  // FontTableRead uses that to apply the default font once the table is read.
  SelectFont(FDefaultFont);
  FState.Font = -1;
}

void TRtfReader::SelectFont(int Number) {
  // A number the table lacks takes the default font, else the document's face.
  auto It = FFonts.find(Number);
  if (It == FFonts.end()) It = FFonts.find(FDefaultFont);
  // The number asked for is kept even when the table lacks it. The code page is 0 when neither
  // that font nor the default exists.
  FState.Font = Number;
  FState.CodePage = It == FFonts.end() ? 0 : It->second.CodePage;
  if (It == FFonts.end()) {
    FState.Char.FaceName = FDefaultChar.FaceName;
    FState.Char.Charset = FDefaultChar.Charset;
    FState.Char.PitchAndFamily = FDefaultChar.PitchAndFamily;
    return;
  }
  FState.Char.FaceName = It->second.Name;
  FState.Char.Charset = It->second.Charset;
  FState.Char.PitchAndFamily = It->second.PitchAndFamily;
}

void TRtfReader::EndFontEntry() {
  // FFontPending makes each entry end only once, whether on ';' or at the next \f.
  if (!FFontPending) return;
  FFontPending = false;
  std::string Name = Utf16ToUtf8(FFontName);
  while (!Name.empty() && Name.back() == ' ') Name.pop_back();
  while (!Name.empty() && Name.front() == ' ') Name.erase(0, 1);
  // A name of spaces only is dropped. Once MaxFonts entries exist nothing more is stored; below
  // that, a repeated number replaces its earlier entry.
  if (Name.empty() || FFonts.size() >= MaxFonts) return;
  FFontEntry.Name = Name;
  FFonts[FFontNumber] = FFontEntry;
}

void TRtfReader::FontTableRead() {
  // Text chosen no font yet takes the default one, in every open group.
  auto Apply = [&](TRtfState& S) {
    if (S.Font >= 0 || S.Destination != TDestination::Text) return;
    std::swap(S, FState);
    SelectFont(FDefaultFont);
    FState.Font = -1;
    std::swap(S, FState);
  };
  for (TRtfState& S : FStack) Apply(S);
  // The current state is copied, so Apply never swaps FState with itself.
  TRtfState Current = FState;
  Apply(Current);
  FState = Current;
  // \plain goes back to the default font from now on.
  auto It = FFonts.find(FDefaultFont);
  if (It != FFonts.end()) {
    FDefaultChar.FaceName = It->second.Name;
    FDefaultChar.Charset = It->second.Charset;
    FDefaultChar.PitchAndFamily = It->second.PitchAndFamily;
  }
}

// Always is true on ';'. Called with false, it stores an entry only when colour words were given.
// Past MaxColors the entry is dropped, but the components are still reset for the next one.
void TRtfReader::EndColorEntry(bool Always) {
  if (!Always && !FColorPending) return;
  if (FColors.size() < MaxColors)
    FColors.push_back(FColorPending ? std::optional<TColorRef>(RGB(static_cast<uint8_t>(FRed),
                                                                   static_cast<uint8_t>(FGreen),
                                                                   static_cast<uint8_t>(FBlue)))
                                    : std::nullopt);
  FRed = FGreen = FBlue = 0;
  FColorPending = false;
}

// A negative or out-of-range index gives nullopt, the same as an automatic entry; each caller
// picks its own fallback.
std::optional<TColorRef> TRtfReader::Color(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FColors.size()) return std::nullopt;
  return FColors[static_cast<size_t>(Index)];
}

void TRtfReader::AddTab(int Position) {
  std::vector<TRichTab>& Tabs = FState.Para.Tabs;
  // The pending kind and leader are consumed here and reset to left and none.
  TRichTab T{std::clamp(Position, 0, MaxIndentTwips), FState.NextTabKind, FState.NextTabLeader};
  FState.NextTabKind = TTabKind::Left;
  FState.NextTabLeader = TTabLeader::None;
  // Stops are kept sorted by position. With stops at 720 and 1440, \tqc\tx1440 turns the second
  // into a centre stop and \tx1000 is inserted between them. Past MaxTabStops new positions are
  // dropped, but replacements still apply.
  auto It = std::find_if(Tabs.begin(), Tabs.end(), [&](const TRichTab& X) { return X.Position >= T.Position; });
  if (It != Tabs.end() && It->Position == T.Position)
    *It = T;
  else if (Tabs.size() < static_cast<size_t>(MaxTabStops))
    Tabs.insert(It, T);
}
