/*
 * Lays a label's text out into lines, sizes the label to them, paints them on the design surface
 * and prints them in a report run. SetCaption copies the text into FPrintText, and LayoutLines
 * splits it at carriage returns (PlaceSourceLine), then into words (PlaceWord). CommitLine appends
 * each finished line to FWrappedLines, and FSourceLineStarts records which lines begin a source
 * line. Widths come from the printer canvas while printing, otherwise from the report's measurer
 * scaled by Zoom, otherwise from the screen. PrintLines keeps FNextLine across calls, so lines the
 * band could not hold continue when the band prints again in the next column.
 */
#include "lxreport/LXLabel.h"

#include <algorithm>
#include <cmath>

#include "lxreport/LXBands.h"
#include "lxreport/LXExport.h"
#include "lxreport/LXPrntr.h"
#include "lxreport/VexaRpt.h"
#include "platform/classes/Filer.h"

namespace {
// Bytes of the UTF-8 character starting at S[I] (a stray byte counts alone).
size_t CharLength(const std::string& S, size_t I) {
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
  // and a continuation or invalid byte is 1. For example 0xC3 >> 5 is 6, so 2.
  unsigned char C = static_cast<unsigned char>(S[I]);
  size_t N = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 1;
  // A sequence cut short at the end of S is clamped to the bytes that remain, so a substr never
  // reaches past the end.
  return std::min(N, S.size() - I);
}

// S must not be empty. The loop steps back over continuation bytes (10xxxxxx) to the lead byte of
// the last character.
size_t LastCharStart(const std::string& S) {
  size_t I = S.size() - 1;
  while (I > 0 && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) --I;
  return I;
}

// Works in double and rounds half away from zero, e.g. MulDivRound(150, 125, 100) is 187.5, which
// gives 188.
int32_t MulDivRound(int64_t A, int64_t B, int64_t C) { return static_cast<int32_t>(std::llround(double(A) * B / C)); }

// The break character stays with the word it ends, so "ab-cd" can wrap after the hyphen.
bool IsBreak(char C) { return C == '\r' || C == ' ' || C == '-'; }
}  // namespace


const TClassInfo& TLXCustomLabel::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXCustomLabel>("TLXCustomLabel", &TLXPrintable::StaticClassInfo());
  return Info;
}

const TClassInfo& TLXLabel::StaticClassInfo() {
  // The lambda runs once, on the first call, and builds the published property list on top of the
  // base class's info.
  static const TClassInfo Info = [] {
    TClassDef<TLXLabel> D("TLXLabel", &TLXCustomLabel::StaticClassInfo());
    LXPublishTextProps(D).Prop("Caption", &TLXLabel::Caption, &TLXLabel::SetCaption);
    return TClassInfo(D);
  }();
  return Info;
}

TLXCustomLabel::TLXCustomLabel(TComponent* AOwner)
    : TLXPrintable(AOwner), FSourceLines(std::make_unique<TStringList>()) {}

TLXCustomLabel::~TLXCustomLabel() { BeforeDestruction(); }

// Any value set for a single print is overwritten. The lines are laid out before Invalidate, so
// the next paint sees them.
void TLXCustomLabel::SetCaption(const std::string& V) {
  FCaption = V;
  FPrintText = V;
  LayoutLines();
  Invalidate();
}

void TLXCustomLabel::SetAutoStretch(bool V) {
  FAutoStretch = V;
  Invalidate();
}

void TLXCustomLabel::SetWordWrap(bool V) {
  FWordWrap = V;
  Invalidate();
}

void TLXCustomLabel::SetBiDiMode(TBiDiMode V) {
  // Setting the same mode returns early, so ParentBiDiMode stays as it is.
  if (V == FBiDiMode) return;
  FBiDiMode = V;
  FParentBiDiMode = false;
  Invalidate();
}

void TLXCustomLabel::SetParentBiDiMode(bool V) {
  FParentBiDiMode = V;
  if (V) FBiDiMode = bdLeftToRight;  // what every headless parent reads
  Invalidate();
}

TAlignment TLXCustomLabel::EffectiveAlignment() const {
  // Only bdRightToLeft mirrors. bdRightToLeftNoAlign and bdRightToLeftReadingOnly keep the
  // alignment, and centre always stays centre.
  if (!UseRightToLeftAlignment()) return Alignment();
  switch (Alignment()) {
    case taLeftJustify: return taRightJustify;
    case taRightJustify: return taLeftJustify;
    default: return taCenter;
  }
}

void TLXCustomLabel::SetName(const std::string& NewName) {
  // The caption follows the name while it is empty or equal to the old name. Renaming Label1 to
  // Title turns a caption of "Label1" into "Title", but a caption of "Total" stays.
  std::string Old = Name();
  TLXPrintable::SetName(NewName);
  if (FCaption.empty() || FCaption == Old) SetCaption(NewName);
}

void TLXCustomLabel::SetParent(THeadlessWinControl* AParent) {
  TLXPrintable::SetParent(AParent);
  // LayoutLines does nothing without a parent, so the lines are first laid out here, once the
  // label has one.
  LayoutLines();
}

void TLXCustomLabel::SetAlignment(TAlignment V) { TLXPrintable::SetAlignment(V); }

void TLXCustomLabel::FontChanged() {
  TLXPrintable::FontChanged();
  LayoutLines();
}

void TLXCustomLabel::DefineProperties(TFiler* Filer) {
  TLXPrintable::DefineProperties(Filer);
  // Always written: the point size survives a reader at another screen resolution.
  Filer->DefineProperty(
      "FontSize", [this](TReader& R) { ReadFontSize(R); }, [this](TWriter& W) { WriteFontSize(W); }, true);
}

// Only stored here. Loaded applies it after the whole component has been read.
void TLXCustomLabel::ReadFontSize(TReader& Reader) { FStoredFontSize = Reader.ReadInteger(); }

void TLXCustomLabel::WriteFontSize(TWriter& Writer) { Writer.WriteInteger(Font()->Size()); }

void TLXCustomLabel::Loaded() {
  TLXPrintable::Loaded();
  // Only a different size is set: setting the font would end ParentFont.
  if (FStoredFontSize > 0 && Font()->Size() != FStoredFontSize) Font()->SetSize(FStoredFontSize);
  LayoutLines();
}

// ---- Measuring

bool TLXCustomLabel::MeasuresOnPrinter() const {
  // Every link is checked, and the canvas must have a handle before text can be measured on it.
  return Printing() && OutputPrinter() && OutputPrinter()->Canvas() && OutputPrinter()->Canvas()->HandleAllocated();
}

void TLXCustomLabel::UseFont(TCanvas& C) const {
  if (!(C.Font() == *Font())) C.SetFont(*Font());
}

int32_t TLXCustomLabel::MeasureLine(const std::string& Text) {
  if (MeasuresOnPrinter()) {
    TCanvas& C = *OutputPrinter()->Canvas();
    UseFont(C);
    return C.TextWidth(Text);
  }
  // The report's width is scaled by Zoom as a percentage: 80 at zoom 150 gives 120.
  if (Report()) return MulDivRound(Report()->MeasureTextWidth(Font(), Text), Zoom(), 100);
  return LXScreenTextExtent(*Font(), Text).cx;
}

int32_t TLXCustomLabel::TextLineHeight() {
  // While PrintLines lays lines out, FPrintLineHeight holds the height it measured, so no second
  // measurement is made.
  if (FPrintLineHeight >= 0 && MeasuresOnPrinter()) return FPrintLineHeight;
  if (MeasuresOnPrinter()) {
    TCanvas& C = *OutputPrinter()->Canvas();
    UseFont(C);
    return C.TextHeight("W");
  }
  // Integer division truncates before the extra pixel: 13 at zoom 150 gives 19, then 20.
  if (Report()) return Report()->MeasureTextHeight(Font(), "W") * Zoom() / 100 + 1;
  return LXScreenTextExtent(*Font(), "W").cy + 1;
}

int32_t TLXCustomLabel::LayoutWidth() const {
  // Native width converted to device pixels, so that it is comparable with MeasureLine's printer
  // widths.
  if (MeasuresOnPrinter()) return OutputPrinter()->XSize(Size()->Native(TLXPrintableSize::WidthIndex));
  return Width();
}

// ---- Layout

void TLXCustomLabel::LayoutLines() {
  // Without a parent the previous lines stay as they were.
  if (!Parent()) return;
  FWrappedLines.clear();
  FSourceLineStarts.clear();
  // Resets the cut-off flag that PlaceWord sets when word wrap is off.
  FStop = false;
  if (IsCaptionBased())
    LayoutFromCaption();
  else
    for (int I = 0; I < FSourceLines->Count(); ++I) PlaceSourceLine(FSourceLines->Strings(I));
  // The guard keeps a resize done by AdjustBounds from resizing again.
  if (!FAutoSize || !Report() || FAdjustingBounds) return;
  int32_t NewWidth = 0;
  for (const std::string& L : FWrappedLines) NewWidth = std::max(NewWidth, MeasureLine(L));
  const TLXFrame& F = *Frame();
  int32_t FrameWidth;
  if (MeasuresOnPrinter())
    FrameWidth = F.Width() < 0 ? 1 : OutputPrinter()->XSize(F.Width() / 72.0L * 254);
  else
    FrameWidth = F.Width() < 0 ? 1 : MulDivRound(int64_t(Zoom()) * F.Width(), LXScreenPixelsPerInch(), 7200);
  if (F.DrawLeft()) NewWidth += FrameWidth;
  if (F.DrawRight()) NewWidth += FrameWidth;
  // The shift keeps the right edge or the centre in place: an old width of 100 and a new width of
  // 60 give a shift of 40 for right alignment and 20 for centre.
  int32_t Old = LayoutWidth(), Shift = 0;
  switch (EffectiveAlignment()) {
    case taRightJustify: Shift = Old - NewWidth; break;
    case taCenter: Shift = (Old - NewWidth) / 2; break;
    default: break;
  }
  // With no lines at design time, the height is set to exactly one line, even if it was taller.
  bool NoLines = FWrappedLines.empty() && !Printing();
  AdjustBounds(Shift, NewWidth, NoLines, TextLineHeight());
}

void TLXCustomLabel::AdjustBounds(int32_t Shift, int32_t NewWidth, bool RaiseHeight, int32_t MinHeight) {
  // TRestore sets the flag and puts the old value back on every exit, including the early return.
  TRestore<bool> Adjusting(FAdjustingBounds, true);
  if (MeasuresOnPrinter()) {
    // Device pixels back to native lengths: the control follows from Size.
    TLXPrintableSize& S = *Size();
    TLXPrinter& P = *OutputPrinter();
    // Device pixels divided by XFactor give native lengths.
    S.SetNative(TLXPrintableSize::LeftIndex, S.Native(TLXPrintableSize::LeftIndex) + Shift / P.XFactor());
    S.SetNative(TLXPrintableSize::WidthIndex, NewWidth / P.XFactor());
    // The height is only raised to MinHeight, never lowered, unless RaiseHeight asks for exactly
    // MinHeight.
    if (RaiseHeight || P.YSize(S.Native(TLXPrintableSize::HeightIndex)) < MinHeight)
      S.SetNative(TLXPrintableSize::HeightIndex, MinHeight / P.YFactor());
    S.ApplyToParent();
    return;
  }
  // The screen path follows the same height rule in control pixels.
  int NewHeight = (RaiseHeight || Height() < MinHeight) ? MinHeight : Height();
  SetBounds(Left() + Shift, Top(), NewWidth, NewHeight);
}

void TLXCustomLabel::LayoutFromCaption() {
  PlaceSourceLine(FPrintText);
  if (!Report() || FAdjustingBounds) return;
  int32_t LineHeight = TextLineHeight();
  int32_t Current = MeasuresOnPrinter() ? OutputPrinter()->YSize(Size()->Native(TLXPrintableSize::HeightIndex)) : Height();
  // A caption label gets at least one line of height. This step never shrinks it.
  if (Current >= LineHeight) return;
  TRestore<bool> Adjusting(FAdjustingBounds, true);
  if (MeasuresOnPrinter()) {
    Size()->SetNative(TLXPrintableSize::HeightIndex, LineHeight / OutputPrinter()->YFactor());
    Size()->ApplyToParent();
  } else {
    SetHeight(LineHeight);
  }
}

void TLXCustomLabel::PlaceSourceLine(std::string Line) {
  // Line feeds are dropped, so CR LF counts as one break and a lone LF breaks nothing.
  std::erase(Line, '\n');
  if (Line.find('\r') != std::string::npos) {
    // Each carriage return starts a new line.
    for (size_t P; (P = Line.find('\r')) != std::string::npos; Line.erase(0, P + 1)) PlaceSourceLine(Line.substr(0, P));
    // The text after the last carriage return is placed too. "A\rB\r" gives "A", "B" and a
    // trailing empty line, each recursion recording its own start.
    PlaceSourceLine(Line);
    return;
  }
  FLine.clear();
  FStop = false;
  // Before lets an empty source line still commit one empty line.
  size_t Before = FWrappedLines.size();
  FSourceLineStarts.push_back(Before);
  if (FAutoSize) {
    // With AutoSize the whole line is kept unmeasured. FStop keeps the final commit below from
    // adding it a second time.
    FLine = Line;
    CommitLine();
    FStop = true;
  } else if (!Line.empty() && MeasureLine(Line) <= LayoutWidth()) {
    // A line that fits whole is one line: word by word, each would have fit after the others,
    // as a text's width only grows with it.
    FLine = std::move(Line);
  } else {
    // FStop, set by PlaceWord when word wrap is off, ends the words early.
    for (size_t B = 0; B < Line.size() && !FStop;) {
      size_t E = B;
      while (E < Line.size() && !IsBreak(Line[E])) ++E;
      // "ab-cd ef" yields the words "ab-", "cd " and "ef".
      if (E < Line.size()) ++E;  // the break character ends its word
      PlaceWord(Line.substr(B, E - B));
      B = E;
    }
  }
  // What a cut word leaves is no line of its own; an empty source line is.
  if (!FStop && (!FLine.empty() || FWrappedLines.size() == Before)) CommitLine();
}

void TLXCustomLabel::PlaceWord(std::string Word) {
  int32_t W = LayoutWidth();
  // Measured together with the line so far, so spacing between the words counts.
  if (MeasureLine(FLine + Word) <= W) {
    FLine += Word;
    return;
  }
  if (FLine.empty()) {
    // A word too long for an empty line is cut, not broken across lines; but it keeps at
    // least its first character, or nothing would ever be placed.
    size_t I = 0;
    while (I < Word.size()) {
      size_t N = CharLength(Word, I);
      // The loop stops before the character that brings the line up to W. The first character is
      // always kept unless W is 0 or less.
      if (MeasureLine(FLine + Word.substr(I, N)) >= W && (I > 0 || W <= 0)) break;
      FLine += Word.substr(I, N);
      I += N;
    }
    // The rest of the long word is dropped.
    Word.clear();
  }
  // Commits either the cut word or the line that was full before this word.
  CommitLine();
  if (!FWordWrap) {
    // Without word wrap a source line gives one line: the words that fit.
    FStop = true;
    return;
  }
  // A word that does not fit even on a fresh line is trimmed from its end, keeping at least its
  // first character. It becomes a line of its own, or is dropped when W is 0 or less.
  if (!Word.empty() && MeasureLine(Word) > W) {
    if (W > 0) {
      while (Word.size() > CharLength(Word, 0) && MeasureLine(Word) > W) Word.erase(LastCharStart(Word));
      FLine = Word;
      CommitLine();
    }
    Word.clear();
  }
  // Otherwise the word starts the next line.
  FLine = Word;
}

void TLXCustomLabel::CommitLine() {
  FWrappedLines.push_back(FLine);
  FLine.clear();
}

// ---- Design surface

void TLXCustomLabel::Paint() {
  if (Printing()) return;
  TCanvas& C = Canvas();
  TFont F(*Font());
  // The font is scaled by Zoom as a percentage: 10 points at zoom 150 gives 15.
  int Scaled = static_cast<int>(std::lround(F.Size() * Zoom() / 100.0));
  if (Scaled != F.Size()) F.SetSize(Scaled);
  C.SetFont(F);
  // The base paint comes first, then the lines, then the corners, so the corners stay on top.
  TLXPrintable::Paint();
  int32_t LineHeight = C.TextHeight("W");
  DrawLines(ClientRect(), LineHeight);
  PaintCorners();
}

void TLXCustomLabel::DrawLines(const TRect& R, int32_t LineHeight) {
  // The lines are laid out again on every paint, so they follow the current width and font.
  LayoutLines();
  TCanvas& C = Canvas();
  if (!Transparent()) {
    C.Brush().SetColor(Color());
    C.Brush().SetStyle(bsSolid);
    C.FillRect(R);
  }
  const TLXFrame& F = *Frame();
  int FrameWidth = F.Width() < 0 ? 1 : MulDivRound(int64_t(Zoom()) * F.Width(), LXScreenPixelsPerInch(), 7200);
  int X = R.Left + (F.DrawLeft() ? FrameWidth : 0);
  int Y = R.Top + (F.DrawTop() ? FrameWidth : 0);
  C.SetBkMode(TRANSPARENT);
  // Text is anchored at the left edge, right edge or middle of R, to match the alignment set on
  // the canvas.
  switch (EffectiveAlignment()) {
    case taRightJustify:
      C.SetTextAlign(TA_RIGHT | TA_TOP);
      X += R.Right - R.Left;
      break;
    case taCenter:
      C.SetTextAlign(TA_CENTER | TA_TOP);
      X += (R.Right - R.Left) / 2;
      break;
    default: C.SetTextAlign(TA_LEFT | TA_TOP); break;
  }
  for (size_t I = 0; I < FWrappedLines.size(); ++I)
    if (!FWrappedLines[I].empty()) C.TextOut(X, Y + static_cast<int>(I) * LineHeight, FWrappedLines[I]);
}

// ---- Run

void TLXCustomLabel::BeginPrinting() {
  TLXPrintable::BeginPrinting();
  // Lays the lines out again from Caption, dropping any value left from a single print.
  SetCaption(FCaption);
}

void TLXCustomLabel::EndPrinting() { TLXPrintable::EndPrinting(); }

void TLXCustomLabel::PrintAt(int32_t X, int32_t Y) {
  // Nothing prints without a canvas to measure and draw on.
  if (!IsOutputEnabled() || !Report() || !MeasuresOnPrinter()) return;
  TLXPrinter& P = *OutputPrinter();
  UseFont(*P.Canvas());
  const TLXPrintableSize& S = *Size();
  // The band's origin plus the label's own native offsets.
  long double Left = X + S.Native(TLXPrintableSize::LeftIndex);
  long double Top = Y + S.Native(TLXPrintableSize::TopIndex);
  PrintLines(Left, Top, S.Native(TLXPrintableSize::WidthIndex), S.Native(TLXPrintableSize::HeightIndex),
             P.Canvas()->TextHeight("W"));
}

void TLXCustomLabel::PrintLines(long double Left, long double Top, long double Width, long double Height,
                                int32_t LinePixels) {
  TLXPrinter& P = *OutputPrinter();
  TCanvas& C = *P.Canvas();
  const TLXPrintableSize& S = *Size();
  std::string Saved;
  bool Changed = false;
  // OnPrint runs only for non-empty text. The handler may change the font or size, so the height
  // and line height are read again afterwards.
  if (!FPrintText.empty() && OnPrint) {
    std::string Value = FPrintText;
    OnPrint(this, Value);
    UseFont(C);
    Height = S.Native(TLXPrintableSize::HeightIndex);
    LinePixels = C.TextHeight("W");
    if (Value != FPrintText) {
      Saved = FPrintText;
      FPrintText = Value;
      Changed = true;
    }
  }
  // The changed text is used for this print only. Caption's text is put back on every exit.
  TFinally Restore([&] {
    if (Changed) FPrintText = Saved;
  });
  // Device pixels divided by YFactor give the native height of one line.
  const long double LineHeight = LinePixels / P.YFactor();
  long double WidthBefore = Width;
  {
    // TextLineHeight answers with LinePixels during this layout. With AutoSize the layout may
    // change the native width, so it is read again below.
    TRestore<int32_t> Known(FPrintLineHeight, LinePixels);
    LayoutLines();
  }
  Width = S.Native(TLXPrintableSize::WidthIndex);
  // AutoSize keeps the right edge or the centre where it was.
  long double XLeft = Left;
  // A width that grows from 200 to 260 moves XLeft 60 to the left for right alignment, or 30 for
  // centre.
  if (FAutoSize && Alignment() == taRightJustify)
    XLeft = Left - (Width - WidthBefore);
  else if (FAutoSize && Alignment() == taCenter)
    XLeft = Left - (Width - WidthBefore) / 2;
  // Without rendering, lines are only passed to the export filter.
  bool Rendering = Report()->Rendering();
  auto Fill = [&](long double T, long double B) {
    C.Brush().SetColor(Color());
    C.Brush().SetStyle(bsSolid);
    C.FillRect(Rect(P.XPos(XLeft), P.YPos(T), P.XPos(XLeft + Width), P.YPos(B)));
  };
  if (Rendering && !Transparent()) Fill(Top, Top + Height);
  TRect OutRect = Rect(0, 0, P.XSize(Width), P.YSize(LineHeight));
  uint32_t Options = 0, Align = TA_TOP;
  if (UseRightToLeftReading()) {
    Options |= ETO_RTLREADING;
    Align |= TA_RTLREADING;
  }
  long double TextX = XLeft;
  switch (EffectiveAlignment()) {
    case taRightJustify:
      Align |= TA_RIGHT;
      TextX = XLeft + Width;
      break;
    case taCenter:
      Align |= TA_CENTER;
      TextX = XLeft + Width / 2;
      break;
    default: Align |= TA_LEFT; break;
  }
  C.SetBkMode(TRANSPARENT);
  C.SetTextAlign(Align);

  // Limit allows one unit of rounding. Stretch is how far the band has grown beyond its height.
  long double Y = Top, Limit = Top + Height + 1, Stretch = 0;
  bool HasGrown = false;
  auto RoomForLine = [&] {
    if (Y + LineHeight <= Limit) return true;
    if (!FAutoStretch) return false;
    auto* Band = dynamic_cast<TLXCustomBand*>(Parent());
    if (!Band || !Band->HasRoomFor(LineHeight)) return false;
    long double Previous = Stretch, NewExpanded = 0;
    // The band reports its total growth, and the strip between the old and new stretch is filled.
    Band->GrowBy(NewExpanded, HasGrown, LineHeight);
    Stretch = NewExpanded;
    Limit = Top + Height + 1 + Stretch;
    if (Rendering && !Transparent()) Fill(Top + Height + Previous, Top + Height + Stretch);
    return true;
  };
  // A finished label starts again from its first line. Otherwise it continues after the lines
  // printed in an earlier column.
  if (Finished()) FNextLine = 0;
  int32_t Count = static_cast<int32_t>(FWrappedLines.size());
  // The filters get the anchor the text is drawn at: the right edge of a right-aligned line, the
  // middle of a centred one. Each line waits for the next, so that a filter of text cells can take
  // the lines the box cuts off with the last one it shows.
  TLXExportFilter* Filter = Report()->Exporting() ? Report()->ExportFilter() : nullptr;
  std::string Pending;
  long double PendingY = Top;
  bool HasPending = false;
  const bool RightToLeft = UseRightToLeftReading();
  auto Export = [&] {
    if (Filter && HasPending && RightToLeft)
      Filter->RightToLeftTextOut(TextX, PendingY, Font(), Color(), EffectiveAlignment(), Pending);
    else if (Filter && HasPending)
      Filter->TextOut(TextX, PendingY, Font(), Color(), EffectiveAlignment(), Pending);
    HasPending = false;
  };
  while (FNextLine < Count && RoomForLine()) {
    const std::string& Line = FWrappedLines[static_cast<size_t>(FNextLine)];
    if (Rendering && !Line.empty()) C.ExtTextOut(P.XPos(TextX), P.YPos(Y), Options, &OutRect, Line);
    Export();
    Pending = Line, PendingY = Y, HasPending = true;
    Y += LineHeight;
    ++FNextLine;
  }
  // Leftover lines keep the label unfinished only with AutoStretch. Without it, they never print.
  SetFinished(!(FNextLine < Count && FAutoStretch));
  if (Filter && Filter->TakesWholeTexts() && FNextLine < Count && !FAutoStretch) {
    // Lines the box cuts off never print; a text cell still holds them ("\r=1+1" in a box of one
    // line is no empty cell), after a line break where the text had one.
    HasPending = true;
    for (size_t I = static_cast<size_t>(FNextLine); I < FWrappedLines.size(); ++I) {
      // binary_search needs FSourceLineStarts in ascending order, which is the order
      // PlaceSourceLine pushes them. For "\r=1+1" the lines are "" and "=1+1" with starts 0 and 1,
      // so a one-line box passes "\r\n=1+1".
      if (std::binary_search(FSourceLineStarts.begin(), FSourceLineStarts.end(), I) && !(Pending.empty() && I == 0))
        Pending += "\r\n";
      Pending += FWrappedLines[I];
    }
    FNextLine = Count;
  }
  // Sends the last line, which waited in Pending.
  Export();
  // The frame reaches down over any stretch the band gave the label.
  if (Rendering && Frame()->HasAnySide())
    Frame()->DrawOn(C, Rect(P.XPos(XLeft), P.YPos(Top), P.XPos(XLeft + Width), P.YPos(Top + Height + Stretch)),
                    P.XFactor(), P.YFactor());
}
