/*
 * Rich text as a report component. The shared base keeps a rich edit with its content and an RTF
 * byte stream; TppRichText rebuilds the stream from the edit, and TppDBRichText loads it from a
 * pipeline field, an OnGetRichText handler or a listener event. During generation, GenerateContent
 * first refreshes the text. It then copies the edit into a second edit for mail merge and replaces
 * the <field> and <DBTEXT ...> tags in that copy. Finally it asks ppFitRichTextPage how much fits
 * on the page. The first and last character positions this fit yields travel through the draw
 * command and the per-page cache record. Every step that touches an edit's document takes the
 * shared rich-text lock.
 */
#include "ppreport/generation/ppRichTx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/classes/SafeFileStream.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/Graphics.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/rtl/LocaleCase.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Win1252.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDisplayFormat.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppCompUtils.h"
#include "ppreport/generation/ppGenConsts.h"

namespace {
// The language string N when language modules are loaded and the string is not empty; otherwise
// the built-in text Ours.
std::string ModuleText(int N, const char* Ours) {
  if (ppResourceManager().ModulesLoaded()) {
    std::string Text = LanguageString(N);
    if (!Text.empty()) return Text;
  }
  return Ours;
}

// Conversions at the resolution of the device text is measured on.
class TDcResolution : public IppPrinterResolution {
public:
  // A device that reports zero or negative pixels per inch, on either axis, falls back to the
  // screen's resolution on that axis.
  explicit TDcResolution(const TDeviceContext& Dc)
      : FPpi{Dc.PixelsPerInchX() > 0 ? Dc.PixelsPerInchX() : ScreenPixelsPerInch(),
             Dc.PixelsPerInchY() > 0 ? Dc.PixelsPerInchY() : ScreenPixelsPerInch()} {}
  TPoint GetPixelsPerInch() const override { return FPpi; }
  int ToPixels(int32_t Microns, int Axis) const {
    // Trunc drops the fraction, so a length that is not a whole number of pixels rounds down.
    return static_cast<int>(Trunc(ConvertFromMicrons(Microns, utPrinterPixels, Axis, this)));
  }
  // Rounded up, so that the pixels come back whole when a device truncates the length again.
  int32_t ToMicrons(int Pixels, int Axis) const {
    const double PerInch = Axis == ppVertical ? FPpi.Y : FPpi.X;
    // Pixels over pixels per inch gives inches, dividing by ppInchesPerMillimetre gives
    // millimetres, and times 1000 gives microns. The result is rounded up, then 1 is added and
    // clamped to 0 through 2e9, so a negative pixel count yields 0.
    const double Microns = std::ceil(Pixels / PerInch / static_cast<double>(ppInchesPerMillimetre) * 1000.0);
    return static_cast<int32_t>(std::clamp(Microns + 1, 0.0, 2.0e9));
  }

private:
  TPoint FPpi;
};

std::string ToUtf8(const std::u16string& S) { return Utf16ToUtf8(S); }

// Letter case folded as the platform's upper case does, for names of fields and aliases.
bool SameName(const std::string& A, const std::string& B) { return AnsiSameText(A, B); }

// The index of the first entry equal to Name with case ignored, or -1.
int IndexOfName(const TStrings& List, const std::string& Name) {
  for (int I = 0; I < List.Count(); ++I)
    if (SameName(List.Get(I), Name)) return I;
  return -1;
}

// Field names and their aliases (parallel lists).
void FieldLists(TppDataPipeline& P, TStringList& Names, TStringList& Aliases) {
  P.GetFieldNames(Names);
  // Aliases[I] is the alias of Names[I], so an index found in either list names the same field.
  for (int I = 0; I < Names.Count(); ++I) Aliases.Add(P.GetFieldAlias(Names.Get(I)));
}

// The field a tag names (by name or alias), or empty.
std::string ResolveField(TppDataPipeline& P, const std::string& Name) {
  TStringList Names, Aliases;
  FieldLists(P, Names, Aliases);
  int I = IndexOfName(Names, Name);
  // A name wins over an alias: a tag that is one field's name and another field's alias resolves
  // to the field with that name.
  if (I < 0) I = IndexOfName(Aliases, Name);
  return I < 0 ? std::string() : Names.Get(I);
}
}  // namespace

// ---- TppCustomRichText

TppCustomRichText::TppCustomRichText(TComponent* AOwner)
    : TppStretchable(AOwner),
      FRichEdit(CreateRichEdit()),
      FSelAttributes(std::make_unique<TTextAttributes>(*FRichEdit)),
      FParagraph(std::make_unique<TParaAttributes>(*FRichEdit)) {
  // Each page's cache record is sized for the rich-text record, which adds the stall flag and
  // character positions to the stretchable's state.
  SetCacheRecordSize(sizeof(TppRichTextCacheRecord));
  SetDrawCommandClass([]() -> TppDrawCommand* { return new TppDrawRichText(nullptr); });
  SetWordWrap(true);
}

TppCustomRichText::~TppCustomRichText() { BeforeDestruction(); }

void TppCustomRichText::ContentChanged() {
  InvalidateDesignControl();
  PropertyChanged();
  InvalidateLayout();
}

std::string TppCustomRichText::GetRichText() {
  TMemoryStream* S = GetRichTextStream();
  // An empty edit gives an empty string even when the stream still holds bytes. GetRichTextStream
  // is virtual, so the subclasses refresh the stream before it is read.
  if (FRichEdit->Length() == 0 || !S) return {};
  return std::string(reinterpret_cast<const char*>(S->Memory()), static_cast<size_t>(S->Size()));
}

void TppCustomRichText::SetRichText(const std::string& Text) {
  // The text is cut at its first NUL character. An empty text loads an empty stream, which empties
  // the edit.
  const size_t End = std::min(Text.find('\0'), Text.size());
  FRichTextStream.Clear();
  if (End > 0) FRichTextStream.Write(Text.data(), static_cast<int64_t>(End));
  // The stream is rewound so the load reads it from its start.
  FRichTextStream.Seek(0, soBeginning);
  LoadFromRTFStream(FRichTextStream);
}

TMemoryStream* TppCustomRichText::GetRichTextStream() { return &FRichTextStream; }

void TppCustomRichText::SetRichTextStrings(const TStrings* Strings) {
  // Ignored while streaming in. A null list sets empty plain text.
  if (IsReadingOrLoading()) return;
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  FRichEdit->Document().SetPlainText(Utf8ToUtf16(Strings ? Strings->Text() : std::string()));
  RefreshRichText();
}

void TppCustomRichText::LoadFromRTFStream(TStream& Stream) {
  // While the report generates, a data rich text loads every record's text: no design notices, and
  // above all no layout reset of the running engine.
  const bool Generating = ppReportGenerating(GetReport());
  if (!Generating) PropertyChanging("RichText");
  const int64_t Size = Stream.Size();
  // A length limit below the stream's size is raised to that size, capped at INT32_MAX, so the
  // load is not cut. For example, a limit of 1000 and a 5000-byte stream give a limit of 5000. A
  // limit of 0 is left alone.
  if (GetMaxLength() > 0 && GetMaxLength() < Size) SetMaxLength(static_cast<int>(std::min<int64_t>(Size, INT32_MAX)));
  FRichEdit->LoadFromStream(Stream);
  if (!Generating) ContentChanged();
}

void TppCustomRichText::SaveToRTFStream(TStream& Stream) { FRichEdit->SaveToStream(Stream); }

void TppCustomRichText::LoadFromFile(const std::string& FileName) {
  // Opened for reading, while other processes may still read the file but not write it.
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  F.Seek(0, soBeginning);
  LoadFromRTFStream(F);
}

void TppCustomRichText::SaveToFile(const std::string& FileName) {
  // Put in place only once written whole: a failed save leaves an earlier file as it was.
  TSafeFileStream F(FileName);
  SaveToRTFStream(F);
  F.Commit();
}

int TppCustomRichText::FindText(const std::string& SearchStr, int StartPos, int Length, bool WholeWord,
                                bool MatchCase) {
  // Each flag is added only when asked for; the result is the edit's match position.
  TSearchTypes Options = 0;
  if (WholeWord) Options |= stWholeWord;
  if (MatchCase) Options |= stMatchCase;
  return FRichEdit->FindText(Utf8ToUtf16(SearchStr), StartPos, Length, Options);
}

void TppCustomRichText::SelectAll() { FRichEdit->SelectAll(); }
int TppCustomRichText::GetSelStart() const { return FRichEdit->SelStart(); }
void TppCustomRichText::SetSelStart(int Value) { FRichEdit->SetSelStart(Value); }
int TppCustomRichText::GetSelLength() const { return FRichEdit->SelLength(); }
void TppCustomRichText::SetSelLength(int Value) { FRichEdit->SetSelLength(Value); }
std::string TppCustomRichText::GetSelText() const { return ToUtf8(FRichEdit->SelText()); }
void TppCustomRichText::SetSelText(const std::string& Value) { FRichEdit->SetSelText(Utf8ToUtf16(Value)); }

TStrings* TppCustomRichText::GetRichTextStrings() {
  std::string Text = ToUtf8(FRichEdit->Text());
  // Paragraph marks end lines; a line break inside a paragraph stays in its line.
  std::replace(Text.begin(), Text.end(), '\v', '\n');
  FRichTextStrings.Clear();
  size_t Start = 0;
  // The text is split at each '\r'. For example, "a\rb\r" gives the lines "a", "b" and "". A text
  // with no '\r' gives one line.
  for (size_t At; (At = Text.find('\r', Start)) != std::string::npos; Start = At + 1)
    FRichTextStrings.Add(Text.substr(Start, At - Start));
  FRichTextStrings.Add(Text.substr(Start));
  return &FRichTextStrings;
}
int TppCustomRichText::GetMaxLength() const { return FRichEdit->MaxLength(); }
void TppCustomRichText::SetMaxLength(int Value) { FRichEdit->SetMaxLength(Value); }

std::string TppCustomRichText::GetPlainText() {
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  FRichEdit->SelectAll();
  // The text is taken through the selection, so the main edit is left with all of it selected.
  return ToUtf8(FRichEdit->SelText());
}

TppRichEdit& TppCustomRichText::GetActiveRichEdit() {
  // Without mail merge, the stored edit itself is measured and drawn.
  if (!FMailMerge) return *FRichEdit;
  // Merged values may make the copy longer than the content: no length limit cuts them.
  if (!FMergeEdit) FMergeEdit = CreateRichEdit();
  return *FMergeEdit;
}

void TppCustomRichText::SetMailMerge(bool Value) {
  FMailMerge = Value;
  InvalidateLayout();
}

void TppCustomRichText::PerformMailMerge() {
  if (!FMailMerge) return;
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TppRichEdit& Merge = GetActiveRichEdit();
  // Each run copies the stored document afresh, so merged values never reach the component's own
  // content, and a new record's values replace the last one's.
  Merge.Document() = FRichEdit->Document();
  Merge.SetSelStart(0);
}

// ---- mail merge

void TppCustomRichText::MergeFields() {
  if (!FMailMerge) return;
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TppRichEdit& Edit = GetActiveRichEdit();
  TppCustomReport* Report = GetReport();
  if (TppDataPipeline* P = Report ? Report->DataPipeline() : nullptr) {
    TStringList Names, Aliases;
    FieldLists(*P, Names, Aliases);
    int Pos = 0;
    for (;;) {
      // Each pass looks for the next '<' and the next '>' from Pos. A tag runs from the '<' to the
      // '>' inclusive, and the name between them is matched first as a field name, then as an
      // alias.
      const int A = Edit.FindText(u"<", Pos, -1, 0), B = Edit.FindText(u">", Pos, -1, 0);
      if (A >= 0 && B >= 0 && A < B) {
        Edit.Select(A, B - A + 1);
        const std::u16string Tag = Edit.SelText();
        const std::string Name = ToUtf8(Tag.substr(1, Tag.size() - 2));
        int I = IndexOfName(Names, Name);
        if (I < 0) I = IndexOfName(Aliases, Name);
        if (I >= 0) {
          Edit.SetSelText(Utf8ToUtf16(P->GetFieldAsString(Names.Get(I))));
          // A value holding a tag is not merged again: the search goes on after it.
          Pos = Edit.SelStart();
          continue;
        }
      }
      // An unknown tag, or a '>' before any '<', moves the search one past the earlier of the two.
      // For example, in "a > b <X>" the '>' at 2 gives Pos 3; the next pass tries "<X>", and when
      // X is no field, Pos becomes 7, then 9, and then the loop ends.
      if (A >= 0 && B >= 0)
        Pos = A < B ? A + 1 : B + 1;
      else if (B >= 0)
        Pos = B + 1;
      else if (A >= 0)
        Pos = A + 1;
      else
        break;
    }
  }
  // The DBTEXT tags are merged after the plain tags. They are merged even when the report has no
  // pipeline, because such a tag can name its own.
  MergeDBTextTags();
}

void TppCustomRichText::MergeDBTextTags() {
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TppRichEdit& Edit = GetActiveRichEdit();
  constexpr int CloseLength = 9;  // "</DBTEXT>"
  int Pos = 0;
  for (;;) {
    // The opening tag is matched without its '>' so that attributes can follow it.
    const int S = Edit.FindText(u"<DBTEXT", Pos, -1, 0), E = Edit.FindText(u"</DBTEXT>", Pos, -1, 0);
    if (S < 0 || E < 0) break;
    if (E < S) {
      // A closing tag before any opening one closes nothing: it stays, and the search goes on after it.
      Pos = E + CloseLength;
      continue;
    }
    // The selection runs from the opening tag to the end of the first closing tag after it, so E -
    // S + 9 characters are replaced by the value.
    Edit.Select(S, E - S + CloseLength);
    TppMergeInfo Info;
    ParseMergeTag(ToUtf8(Edit.SelText()), Info);
    const std::string Value = GetMergeValue(Info);
    Edit.SetSelText(Utf8ToUtf16(Value));
    Pos = Edit.SelStart();
  }
}

// Positions are 1-based: From 1 (or less) searches from the first character, and the result is the
// match position plus 1, or 0 when there is none or From lies past the end. For example, S "a'b'"
// with From 1 gives 2.
int TppCustomRichText::FindCharFrom(char C, const std::string& S, int From) {
  const size_t Start = From <= 1 ? 0 : static_cast<size_t>(From - 1);
  if (Start >= S.size()) return 0;
  const size_t At = S.find(C, Start);
  return At == std::string::npos ? 0 : static_cast<int>(At) + 1;
}

void TppCustomRichText::ParseMergeTag(const std::string& Tag, TppMergeInfo& Info) {
  // Keywords in any letter case; values as written. ASCII upper case keeps every position.
  std::string U = Tag;
  // This upper case changes only ASCII letters, one character for one, so a position found in U is
  // the same position in Tag.
  std::transform(U.begin(), U.end(), U.begin(), [](char Ch) { return Ch >= 'a' && Ch <= 'z' ? Ch - 32 : Ch; });
  // The value is the text between the first two quotes after the keyword. For example, in "X='ab'"
  // the first quote gives Q1 3 and the second gives Q2 6, so substr(3, 2) is "ab". A missing
  // keyword or quote gives an empty value.
  const auto Quoted = [&](const char* Keyword) -> std::string {
    const size_t K = U.find(Keyword);
    if (K == std::string::npos) return {};
    const int Q1 = FindCharFrom('\'', U, static_cast<int>(K) + 1);
    const int Q2 = Q1 > 0 ? FindCharFrom('\'', U, Q1 + 1) : 0;
    if (Q1 == 0 || Q2 == 0) return {};
    return Tag.substr(static_cast<size_t>(Q1), static_cast<size_t>(Q2 - Q1 - 1));
  };
  Info.SetDataPipeline(Quoted("DATAPIPELINE"));
  Info.SetDisplayFormat(Quoted("DISPLAYFORMAT"));
  // The field name is the text between the tag's first '>' and the next '<'. For example, "<DBTEXT
  // DATAPIPELINE='P'>Name</DBTEXT>" gives "Name".
  const int R = FindCharFrom('>', U, 1);
  const int L = R > 0 ? FindCharFrom('<', U, R + 1) : 0;
  Info.SetFieldName(R > 0 && L > R ? Tag.substr(static_cast<size_t>(R), static_cast<size_t>(L - R - 1)) : std::string());
}

std::string TppCustomRichText::GetMergeValue(const TppMergeInfo& Info) {
  TppCustomReport* Report = GetReport();
  TppDataPipeline* P = Report ? Report->DataPipeline() : nullptr;
  // When no pipeline of that name is listed, P stays the report's own pipeline.
  if (Report && !Info.DataPipeline().empty()) {
    // The first of the name, as the list names them: the report's own form before other modules.
    TppDataPipelineList List(Report);
    for (int I = 0; I < List.Count(); ++I)
      if (TppDataPipeline* Each = List.GetDataPipeline(I); Each && Each->Name() == Info.DataPipeline()) {
        P = Each;
        break;
      }
  }
  if (!P) return {};
  const std::string Name = ResolveField(*P, Info.FieldName());
  // An unknown field name or alias merges as an empty string.
  if (Name.empty()) return {};
  const Variant V = P->GetFieldValue(Name);
  // A display format is applied according to the field's data type. Without one, a null value
  // merges as an empty string.
  if (!Info.DisplayFormat().empty()) return FormatDisplayValue(Info.DisplayFormat(), P->GetFieldDataType(Name), V);
  return V.IsNull() ? std::string() : VarToStr(V);
}

// ---- generation

void TppCustomRichText::Init() {
  TppStretchable::Init();
  // A position of -1 means no character is placed yet.
  FStartCharPos = FEndCharPos = -1;
  FStalled = false;
  FDrawHeight = 0;
}

// The answer tells ppFitRichTextPage whether the room it gets counts as a whole page. A stalled
// text always counts. With a ShiftRelativeTo chain, only zero space used by every component up the
// chain counts. Otherwise the room counts only while the band's page has not started and the band
// has used no space; with no band, it counts.
bool TppCustomRichText::RoomIsWholePage() const {
  if (FStalled) return true;
  // Placed below the band's top: a page where the text goes on gives more room.
  if (!OverFlow() && mmTop() > 0) return false;
  if (const TppStretchable* R = ShiftRelativeTo()) {
    int64_t Above = 0;
    for (; R; R = R->ShiftRelativeTo()) Above += R->SpaceUsed();
    return Above == 0;
  }
  TppCustomBand* B = GenerationBand();
  if (!B) return true;
  TppCustomEngine* E = B->Engine();
  return !(E && E->GetPageStarted()) && B->GetSpaceUsed() <= 0;
}

void TppCustomRichText::GenerateContent() {
  // Called for its side effect: the virtual GetRichTextStream reloads the current content, such as
  // a data rich text's field for this record.
  GetRichText();
  PerformMailMerge();
  MergeFields();
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TppRichEdit& Edit = GetActiveRichEdit();
  FDrawHeight = 0;
  // A fixed text places every character and uses the smaller of its print-rect height and its own
  // height, never less than 0.
  if (!IsContainerDynamic() || !Stretch()) {
    // Fixed: the whole content in the component's height.
    FStartCharPos = 0;
    FEndCharPos = Edit.Length() - 1;
    SetSpaceUsed(std::max(0, std::min(PrintRect().Height(), mmHeight())));
    SetOverFlow(false);
    return;
  }
  // A continuing text starts one past the last character of the previous page. The stall case sets
  // that character too, to NextStart - 1.
  const int Start = OverFlow() ? FEndCharPos + 1 : 0;
  TppPrinter* Printer = GetPrinter();
  TDeviceContext* Dc = nullptr;
  try {
    // A printer whose device context fails to open is treated like no printer: text is then
    // measured on a 1x1 bitmap at screen resolution.
    if (Printer) Dc = Printer->GetDC();
  } catch (const Exception&) {
    Dc = nullptr;
  }
  TBitmap ScreenBitmap(1, 1);
  std::unique_ptr<TDeviceContext> ScreenDc;
  if (!Dc) {
    ScreenDc = CreateBitmapDC(ScreenBitmap, ScreenPixelsPerInch(), ScreenPixelsPerInch());
    Dc = ScreenDc.get();
  }
  const TDcResolution Res(*Dc);
  const TRect PageRect = PrintRect();
  // The print rectangle is in microns; the fit works in device pixels.
  const TRect Rect{Res.ToPixels(PageRect.Left, ppHorizontal), Res.ToPixels(PageRect.Top, ppVertical),
                   Res.ToPixels(PageRect.Right, ppHorizontal), Res.ToPixels(PageRect.Bottom, ppVertical)};
  const bool Keep = KeepTogetherApplies();
  const TppRichTextPageFit Fit = ppFitRichTextPage(Edit, *Dc, Rect, Start, RoomIsWholePage(), Keep);
  if (Fit.Unplaceable >= 0) {
    // A page taller than the paper would lose what the paper cuts off: the run stops, naming where.
    FStartCharPos = FEndCharPos = -1;
    SetSpaceUsed(0);
    SetOverFlow(false);
    FStalled = false;
    const TRichTextDocument& Doc = Edit.Document();
    std::u16string Words = Doc.Paragraphs()[static_cast<size_t>(Fit.Unplaceable)].Text.substr(0, 40);
    for (char16_t& C : Words)
      if (C < u' ') C = u' ';
    // A paragraph start made only of spaces makes find_last_not_of return npos, and npos + 1 is 0,
    // so every character is erased.
    Words.erase(Words.find_last_not_of(u' ') + 1);
    if (TppCustomReport* Report = GetReport())
      Report->GetMainReport()->PrintError(Format(SppRichTextCannotBePaged, {GetUserName(), std::to_string(Fit.Unplaceable + 1),
                                                                             Utf16ToUtf8(Words)}));
    return;
  }
  if (Fit.EndCharPos >= 0) {
    FStartCharPos = Fit.StartCharPos;
    FEndCharPos = Fit.EndCharPos;
    // The pixel height goes back to microns, and the space used is capped at the room the print
    // rectangle gives, or 0 when that height is negative.
    const int32_t Used = Res.ToMicrons(Fit.Height, ppVertical);
    const int32_t Room = std::max(PageRect.Height(), 0);
    SetSpaceUsed(std::min(Used, Room));
    // A first line taller than a whole page is drawn whole, past the page's room.
    if (Used > Room) FDrawHeight = Used;
    FStalled = false;
    // The text overflows whenever the fit reports where the next page starts.
    SetOverFlow(Fit.NextStart >= 0);
    if (!OverFlow()) SetKeptTogether(false);
    return;
  }
  // No character placed and no next start.
  if (Fit.NextStart < 0) {
    // Nothing (left) to print.
    FStartCharPos = FEndCharPos = -1;
    SetSpaceUsed(0);
    SetOverFlow(false);
    SetKeptTogether(false);
    FStalled = false;
    return;
  }
  // Nothing printed here: the text waits for the next page, which starts at EndCharPos + 1.
  FStartCharPos = -1;
  // For example, NextStart 120 stores 119, so the next page's GenerateContent starts at 120.
  FEndCharPos = Fit.NextStart - 1;
  SetSpaceUsed(0);
  SetOverFlow(true);
  SetKeptTogether(Fit.KeptTogether);
  // Moved for want of room: the next page prints what fits, whatever is above it there.
  FStalled = !Fit.KeptTogether;
}

void TppCustomRichText::CreateDrawCommand(TppPage* Page) {
  // A page that prints nothing of the text gets no command.
  if (FStartCharPos < 0 && IsContainerDynamic() && Stretch()) return;
  TppStretchable::CreateDrawCommand(Page);
}

void TppCustomRichText::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppStretchable::PropertiesToDrawCommand(DrawCommand);
  auto* D = dynamic_cast<TppDrawRichText*>(DrawCommand);
  if (!D) return;
  const TRect R = PrintRect();
  D->SetColor(Color());
  D->SetLeft(R.Left);
  D->SetTop(R.Top);
  // The height grows to FDrawHeight so that an oversized first line is drawn whole.
  D->SetHeight(std::max(R.Height(), FDrawHeight));
  D->SetWidth(R.Width());
  D->SetStartCharPos(FStartCharPos);
  D->SetEndCharPos(FEndCharPos);
  D->SetTransparent(Transparent());
  // The command carries the active edit's whole content, which is the merged copy under mail
  // merge; the start and end positions choose what is drawn.
  const std::string Bytes = GetActiveRichEdit().SaveToBytes();
  D->RichTextStream().Clear();
  if (!Bytes.empty()) D->RichTextStream().Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

void TppCustomRichText::SaveToCache(int Page) {
  // The record is assembled field by field from the stretchable's record plus the rich-text state;
  // RestoreFromCache reverses it.
  TppStretchableCacheRecord S{};
  FillStretchableRecord(S);
  TppRichTextCacheRecord R{};
  R.DrawComponent = S.DrawComponent;
  R.ShiftersActive = S.ShiftersActive;
  R.KeptTogether = KeptTogether();
  R.OverFlow = S.OverFlow;
  R.ShifterIndex = S.ShifterIndex;
  R.PartialGeneration = S.PartialGeneration;
  R.Stalled = FStalled;
  R.StartCharPos = FStartCharPos;
  R.EndCharPos = FEndCharPos;
  WriteRecord(Page, R);
}

void TppCustomRichText::RestoreFromCache(int Page) {
  TppRichTextCacheRecord R{};
  // A page with no record leaves the current state as it is.
  if (!ReadRecord(Page, R)) return;
  TppStretchableCacheRecord S{};
  S.DrawComponent = R.DrawComponent;
  S.ShiftersActive = R.ShiftersActive;
  S.ShifterIndex = R.ShifterIndex;
  S.OverFlow = R.OverFlow;
  S.PartialGeneration = R.PartialGeneration;
  TakeStretchableRecord(S);
  SetKeptTogether(R.KeptTogether != 0);
  FStalled = R.Stalled != 0;
  FStartCharPos = R.StartCharPos;
  // An end position below -1 is raised to -1.
  FEndCharPos = std::max(R.EndCharPos, -1);
}

// ---- TppRichText

TppRichText::TppRichText(TComponent* AOwner) : TppCustomRichText(AOwner) { SetDefaultProp("Caption", 0); }

TppRichText::~TppRichText() { BeforeDestruction(); }

// Here the edit is the source: every stream request rewrites the stream from the edit and rewinds
// it.
void TppRichText::RefreshRichText() {
  TMemoryStream& S = RichTextStreamStorage();
  S.Clear();
  RichEdit().SaveToStream(S);
  S.Seek(0, soBeginning);
  InvalidateDesignControl();
}

TMemoryStream* TppRichText::GetRichTextStream() {
  RefreshRichText();
  return TppCustomRichText::GetRichTextStream();
}

void TppRichText::SetRichTextStrings(const TStrings* Strings) {
  if (IsReadingOrLoading()) return;
  PropertyChanging("RichText");
  // The base sets the edit's text and then calls this class's RefreshRichText, so the stream
  // follows the new lines.
  TppCustomRichText::SetRichTextStrings(Strings);
  InvalidateLayout();
  PropertyChanged();
}

void TppRichText::SetMailMerge(bool Value) {
  // Setting the same value sends no property notices.
  if (Value == MailMerge()) return;
  PropertyChanging("MailMerge");
  TppCustomRichText::SetMailMerge(Value);
  PropertyChanged();
}

// ---- TppDBRichText

TppDBRichText::TppDBRichText(TComponent* AOwner) : TppCustomRichText(AOwner) {}

TppDBRichText::~TppDBRichText() { BeforeDestruction(); }

TMemoryStream* TppDBRichText::GetRichTextStream() {
  // An OnGetRichText handler comes first, then a listener of the text event, and then the field. A
  // listener that leaves the text empty falls back to the field.
  if (OnGetRichText) {
    std::string Text;
    OnGetRichText(this, Text);
    SetRichText(Text);
  } else if (IsEventRequested(ciTextGetText)) {
    std::string Text;
    TraParamList Params;
    Params.AddParam("Text", vkString, nullptr, {}, false, true);
    Params.BindParam(0, &Text);
    SendEventNotify(this, ciTextGetText, &Params);
    if (!Text.empty())
      SetRichText(Text);
    else
      RefreshRichText();
  } else {
    RefreshRichText();
  }
  return TppCustomRichText::GetRichTextStream();
}

void TppDBRichText::RefreshRichText() {
  // Only with AutoDisplay on and data available. A field that cannot be read shows language string
  // 414 or the built-in message; otherwise the stream keeps its content.
  if (FAutoDisplay && IsDataAvailable()) {
    std::string Text;
    bool Read = true;
    try {
      Text = GetDataPipeline()->GetFieldAsString(DataField());
    } catch (const std::exception&) {
      Read = false;
    }
    SetRichText(Read ? Text : ModuleText(414, SppRichTextFieldUnreadable));
  }
  InvalidateDesignControl();
}

void TppDBRichText::SetAutoDisplay(bool Value) {
  FAutoDisplay = Value;
  if (Value) {
    RefreshRichText();
  } else {
    // Turning AutoDisplay off empties both the stream and the edit, the edit under the lock.
    RichTextStreamStorage().Clear();
    std::lock_guard<TCriticalSection> Lock(RichTextLock());
    RichEdit().Document().Clear();
  }
  InvalidateDesignControl();
}

void TppDBRichText::SetDataField(const std::string& Value) {
  TppCustomRichText::SetDataField(Value);
  RefreshRichText();
  PropertyChanged();
}

void TppDBRichText::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCustomRichText::Notify(Partner, Operation);
  if (HasState(csDestroying)) return;
  // At design time, a removed partner or changed data reloads the field, unless the report is
  // printing. Nothing reloads once the component is being destroyed.
  if ((Operation == ppopRemove || Operation == ppopDataChange) && Designing() && !IsReportPrinting())
    RefreshRichText();
}

// ---- class records and start-up

const TClassInfo& TppCustomRichText::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppCustomRichText>("TppCustomRichText", &TppStretchable::StaticClassInfo());
  return Info;
}

namespace {
// What both components publish beyond the stretchable's.
template <class C>
TClassDef<C>& PublishRichText(TClassDef<C>& D) {
  // The position and size properties are not stored through these entries, and properties equal to
  // their defaults are not written.
  return D.template SetProp<TppAnchorType>("Anchors", &C::Anchors, &C::SetAnchors)
      .Default(ppAnchorLeft | ppAnchorTop)
      .Prop("Border", &C::Border, &C::SetBorder)
      .Prop("BottomOffset", &C::GetBottomOffset, &C::SetBottomOffset)
      .Stored(false)
      .Prop("Color", &C::Color, &C::SetColor)
      .Default(clWhite)
      .Prop("Height", &C::GetHeight, &C::SetHeight)
      .Stored(false)
      .Prop("Left", &C::GetLeft, &C::SetLeft)
      .Stored(false)
      .Event("OnDrawCommandClick", &C::OnDrawCommandClick)
      .Event("OnDrawCommandCreate", &C::OnDrawCommandCreate)
      .Event("OnPrint", &C::OnPrint)
      .Prop("OverFlowOffset", &C::GetOverFlowOffset, &C::SetOverFlowOffset)
      .Stored(false)
      .Prop("ReprintOnOverFlow", &C::ReprintOnOverFlow, &C::SetReprintOnOverFlow)
      .Default(0)
      .Prop("ShiftRelativeTo", &C::ShiftRelativeTo, &C::SetShiftRelativeTo)
      .Prop("Top", &C::GetTop, &C::SetTop)
      .Stored(false)
      .Prop("Transparent", &C::Transparent, &C::SetTransparent)
      .Default(0)
      .Prop("Visible", &C::Visible, &C::SetVisible)
      .Default(1)
      .Prop("Width", &C::GetWidth, &C::SetWidth)
      .Stored(false);
}
}  // namespace

const TClassInfo& TppRichText::StaticClassInfo() {
  using C = TppRichText;
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppRichText", &TppCustomRichText::StaticClassInfo());
    D.Prop("Caption", &C::Caption, &C::SetCaption);
    D.Prop("MailMerge", &C::MailMerge, &C::SetMailMerge).Default(0);
    // The getter goes through const_cast because GetRichText refreshes the stream first, which is
    // not a const operation.
    D.Prop("RichText", [](const C& T) { return const_cast<C&>(T).GetRichText(); }, &C::SetRichText);
    PublishRichText(D);
    return TClassInfo(D);
  }();
  return Info;
}

const TClassInfo& TppDBRichText::StaticClassInfo() {
  using C = TppDBRichText;
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppDBRichText", &TppCustomRichText::StaticClassInfo());
    // AutoDisplay and ParentDataPipeline both default to true (1) and are written only when false.
    D.Prop("AutoDisplay", &C::AutoDisplay, &C::SetAutoDisplay).Default(1);
    D.Prop("DataField", &C::DataField, &C::SetDataField);
    D.Prop("DataPipeline", &C::GetDataPipeline, &C::SetDataPipeline);
    D.Prop("ParentDataPipeline", &C::ParentDataPipeline, &C::SetParentDataPipeline).Default(1);
    D.Event("OnGetRichText", &C::OnGetRichText);
    PublishRichText(D);
    return TClassInfo(D);
  }();
  return Info;
}
