/*
 * Base of every printable report component. It keeps the bounds in microns, appearance settings, a
 * font, a border and an optional link to a data pipeline and field. Each setter returns early when
 * nothing changes, announces the change with PropertyChanging, stores the value, then redraws,
 * resizes, sends PropertyChanged or invalidates the layout as that property needs. During
 * generation Init, BeginGeneration, MarkForDrawing, PrintToPage and EndGeneration steer whether
 * CreateDrawCommand puts a draw command on a page. Streaming writes the bounds as microns, reads
 * properties from older streams, and ConvertFromVersion brings old values up to date after
 * reading.
 */
#include "ppreport/core/ppPrintable.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/RtlMath.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppRTTI.h"
#include "ppreport/core/ppReaderUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {
// The default size of a new component in screen pixels, turned into microns by the constructor.
constexpr int ppDefaultWidthPixels = 65;
constexpr int ppDefaultHeightPixels = 17;
// Language string numbers that GetDefaultPropHint passes to LanguageString.
constexpr int ppHintDataField = 203;
constexpr int ppHintCaption = 154;

// No printer is passed; MMThousandthsToUnits likewise passes one only for printer pixels.
int32_t ScreenPixelsToMicrons(int Axis, int Pixels) {
  return ConvertToMicrons(utScreenPixels, Axis, nullptr, static_cast<float>(Pixels));
}
// The cast truncates toward zero: a result of 12.9 pixels gives 12.
int MicronsToScreenPixels(int Axis, int32_t Microns) {
  return static_cast<int>(ConvertFromMicrons(Microns, utScreenPixels, Axis, nullptr));
}
}  // namespace

TppPrintable::TppPrintable(TComponent* AOwner)
    : TppCacheable(AOwner),
      FBorder(std::make_unique<TppBorder>(this)),
      FFont(std::make_unique<TppFont>()),
      FHeight(ScreenPixelsToMicrons(ppVertical, ppDefaultHeightPixels)),
      FWidth(ScreenPixelsToMicrons(ppHorizontal, ppDefaultWidthPixels)) {
  // Font and border changes reach FontChanged and BorderChanged through these handlers. Destroying
  // clears them again.
  FBorder->OnChange = [this](TObject*) { BorderChanged(); };
  FFont->OnChange = [this](TGraphicsObject*) { FontChanged(); };
  // Virtual calls in a constructor reach this class only: the data-aware kinds set their own defaults.
}

TppPrintable::~TppPrintable() { BeforeDestruction(); }

void TppPrintable::Destroying() {
  // The handlers are cleared first, so changes to the font or border during teardown no longer
  // call back into this component.
  FBorder->OnChange = nullptr;
  FFont->OnChange = nullptr;
  if (FDataPipeline) RemoveNotify(FDataPipeline);
  FDataPipeline = nullptr;
  TppCacheable::Destroying();
}

bool TppPrintable::IsReadingOrLoading() const {
  // While this flag is set the component counts as not loading, so bound changes and pipeline
  // links send their design notices. Loaded clears the flag.
  if (DesignState() & dsFollowNameWhileLoading) return false;
  return HasState(csReading) || HasState(csLoading);
}

// ---- design-time notices

void TppPrintable::PropertyChanged() {
  // Nothing is sent while the report prints or while a quiet change or template load is under way;
  // otherwise the designer hears of the change and the report is marked modified.
  if (IsReportPrinting() || (DesignState() & (dsQuietChange | dsTemplateLoading))) return;
  SendDesignerMessage(ppdmPropertyChange, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
  DesignerModified();
}

void TppPrintable::InvalidateDesignControl() {
  if (Designing() && !IsReportPrinting()) SendEventNotify(this, ciPrintableDesignRedraw, nullptr);
}

void TppPrintable::NotifyBoundsChange() { SendEventNotify(this, ciPrintableBoundsChange, nullptr); }

void TppPrintable::SetName(const std::string& Value) {
  TppCacheable::SetName(Value);
  InvalidateDesignControl();
  // A rename is announced even when the name is unchanged.
  SendDesignerMessage(ppdmComponentRename, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
}

void TppPrintable::SetUserName(const std::string& Value) {
  TppCacheable::SetUserName(Value);
  InvalidateDesignControl();
  SendDesignerMessage(ppdmComponentRename, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
}

// ---- appearance

void TppPrintable::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  PropertyChanging("Alignment");
  FAlignment = Value;
  // FAlignment and FTextAlignment are kept in step: right and center map across, and anything else
  // becomes left justified.
  FTextAlignment = Value == taRightJustify ? taRightJustified : Value == taCenter ? taCentered : taLeftJustified;
  InvalidateDesignControl();
  PropertyChanged();
}

void TppPrintable::SetTextAlignment(TppTextAlignment Value) {
  if (Value == FTextAlignment) return;
  // Full justification is refused outright for kinds where CanFullJustify is false. When it is
  // accepted, FAlignment becomes taLeftJustify.
  if (Value == taFullJustified && !CanFullJustify()) return;
  PropertyChanging("TextAlignment");
  FTextAlignment = Value;
  FAlignment = Value == taRightJustified ? taRightJustify : Value == taCentered ? taCenter : taLeftJustify;
  InvalidateDesignControl();
  RecalcSize();
  PropertyChanged();
}

void TppPrintable::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  PropertyChanging("AutoSize");
  FAutoSize = Value;
  RecalcSize();
  PropertyChanged();
}

void TppPrintable::SetColor(TColor Value) {
  // Kinds without a color (HasColor false) ignore the call and announce nothing.
  if (Value == FColor || !HasColor()) return;
  PropertyChanging("Color");
  FColor = Value;
  InvalidateDesignControl();
  PropertyChanged();
  InvalidateLayout();
}

void TppPrintable::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  PropertyChanging("Transparent");
  FTransparent = Value;
  InvalidateDesignControl();
  PropertyChanged();
  InvalidateLayout();
}

void TppPrintable::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  PropertyChanging("WordWrap");
  FWordWrap = Value;
  RecalcSize();
  PropertyChanged();
  InvalidateLayout();
}

void TppPrintable::SetForceJustifyLastLine(bool Value) {
  if (Value == FForceJustifyLastLine) return;
  PropertyChanging("ForceJustifyLastLine");
  FForceJustifyLastLine = Value;
  InvalidateDesignControl();
  PropertyChanged();
}

void TppPrintable::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  PropertyChanged();
  InvalidateLayout();
}

void TppPrintable::SetReprintOnOverFlow(bool Value) {
  if (Value == FReprintOnOverFlow) return;
  FReprintOnOverFlow = Value;
  PropertyChanged();
  InvalidateLayout();
}

void TppPrintable::SetStretchWithParent(bool Value) {
  if (Value == FStretchWithParent) return;
  FStretchWithParent = Value;
  PropertyChanged();
  InvalidateLayout();
}

void TppPrintable::SetFont(const TFont* Value) {
  PropertyChanging("Font");
  // A null font still sends the PropertyChanging and PropertyChanged pair, but nothing changes.
  if (Value) FFont->Assign(Value);  // the font's change notice runs FontChanged
  PropertyChanged();
}

void TppPrintable::SetBorder(const TppBorder* Value) {
  // No notice is sent here; the border's change handler runs BorderChanged, which sends
  // PropertyChanged.
  if (Value) FBorder->Assign(Value);
}

void TppPrintable::SetFontColor(TColor Value) {
  if (!HasFont()) return;
  PropertyChanging("Font.Color");
  FFont->SetColor(Value);
  PropertyChanged();
}

void TppPrintable::SetBackgroundColor(TColor Value, bool Transparent) {
  // Transparency is set first, and a transparent call leaves FColor as it was:
  // SetBackgroundColor(clRed, true) keeps the old color.
  SetTransparent(Transparent);
  if (!Transparent) SetColor(Value);
}

void TppPrintable::GetBackgroundColor(TColor& Value, bool& Transparent) const {
  if (HasColor()) {
    Value = FColor;
    Transparent = FTransparent;
  } else {
    // Kinds without a color always report white and transparent.
    Value = clWhite;
    Transparent = true;
  }
}

void TppPrintable::GetFontColor(TColor& Value, bool& Transparent) const {
  if (HasFont()) {
    Value = FFont->Color();
    Transparent = FTransparent;
  } else {
    // Without a font only Transparent is written; Value keeps whatever the caller put in it.
    Transparent = true;
  }
}

void TppPrintable::FontChanged() {
  // Unlike BorderChanged, this sends no PropertyChanged; SetFont and SetFontColor send it
  // themselves.
  RecalcSize();
  InvalidateDesignControl();
}

void TppPrintable::BorderChanged() {
  RecalcSize();
  InvalidateDesignControl();
  PropertyChanged();
}

// ---- caption and text

void TppPrintable::SetCaption(const std::string& Value) {
  // Data-aware components change the caption without change notices. FText always follows the
  // caption, and the size is recalculated only under AutoSize and only when the text really
  // differs.
  const bool Changed = !IsDataAware() && Value != FCaption;
  if (Changed) PropertyChanging("Caption");
  const std::string Old = FCaption;
  FCaption = Value;
  FText = FCaption;
  if (FAutoSize && FCaption != Old) RecalcSize();
  InvalidateDesignControl();
  if (Changed) PropertyChanged();
}

std::string TppPrintable::GetCaption() {
  // At design time an empty caption is filled once from GetText. A data-aware component without
  // live data shows its field's display name instead. The caption is stored, so later calls return
  // it unchanged.
  if (FCaption.empty() && Designing() && !IsReportPrinting()) {
    FCaption = GetText();
    if (IsDataAware() && !IsDataAvailable()) FCaption = FieldDisplayName();
  }
  return FCaption;
}

void TppPrintable::SetText(const std::string& Value) {
  FText = Value;
  // The caption is left alone; only non-data-aware components announce the change.
  if (!IsDataAware()) PropertyChanged();
}

std::string TppPrintable::GetComponentTypeName() const { return ClassName(); }

std::string TppPrintable::GetDefaultPropHint() const {
  if (IsDataAware()) return LanguageString(ppHintDataField);
  if (FDefaultPropName == "Caption") return LanguageString(ppHintCaption);
  return {};
}

// ---- data binding

std::string TppPrintable::FieldDisplayName() const {
  // Falls back to the raw field name when there is no pipeline or when the alias lookup throws.
  if (!FDataPipeline) return FDataField;
  try {
    return FDataPipeline->GetFieldAlias(FDataField);
  } catch (const Exception&) {
    return FDataField;
  }
}

void TppPrintable::SetDataPipeline(TppDataPipeline* Value) {
  const bool Same = Value == FDataPipeline;
  if (!Same) PropertyChanging("DataPipeline");
  // The notify link is dropped and made again even when Value is the same pipeline, and
  // ppopDataChange is sent either way.
  if (FDataPipeline) RemoveNotify(FDataPipeline);
  FDataPipeline = Value;
  if (Value) AddNotify(Value);
  Notify(Value, ppopDataChange);
  // While reading or loading the link is made silently: no designer message, no layout
  // invalidation and no PropertyChanged.
  if (IsReadingOrLoading()) return;
  SendDesignerMessage(ppdmDataPipelineChange, ppdmMessageClass, 0);
  InvalidateLayout();
  if (!Same) PropertyChanged();
}

void TppPrintable::SetDataField(const std::string& Value) {
  if (!IsDataAware()) return;
  if (Value != FDataField) PropertyChanging("DataField");
  FDataField = Value;
  // An empty field makes the caption the component name. Without live data the caption shows the
  // field's display name; with live data it is left as it was.
  if (Value.empty()) SetCaption(Name());
  else if (!IsDataAvailable()) SetCaption(FieldDisplayName());
  InvalidateLayout();
}

bool TppPrintable::IsDataAvailable() const {
  // Data counts as available only for a data-aware component with a field and an active pipeline.
  // At design time it also needs dsDisplayData or a running print. An exception from the pipeline
  // counts as no data.
  if (!IsDataAware() || FDataField.empty() || !FDataPipeline) return false;
  try {
    if (!FDataPipeline->GetActive()) return false;
    // No pipeline of this program restricts fields at design time, so the design-time field query
    // has nothing to refuse.
    return !Designing() || (DesignState() & dsDisplayData) || IsReportPrinting();
  } catch (const Exception&) {
    return false;
  }
}

void TppPrintable::GetDataPipelines(std::vector<TppDataPipeline*>& List) const {
  if (!IsDataAware() || !FDataPipeline) return;
  // Each pipeline is added only once, so the same list can be passed to many components.
  if (std::find(List.begin(), List.end(), FDataPipeline) == List.end()) List.push_back(FDataPipeline);
}

std::string TppPrintable::MissingDataField() const {
  if (!IsDataAware() || FDataField.empty()) return {};
  TppDataPipeline* P = GetDataPipeline();
  // A message is produced only when the pipeline is active and lacks the field; an inactive or
  // missing pipeline gives an empty string.
  if (!P || !P->GetActive() || P->HasField(FDataField)) return {};
  // The component is named by its user name, or by Name when that is empty.
  return Format(SppComponentFieldMissing, {GetUserName().empty() ? Name() : GetUserName(), FDataField, P->DisplayName()});
}

void TppPrintable::RenameDataField(TppDataPipeline* Pipeline, const std::string& OldName,
                                   const std::string& NewName) {
  // The field name is matched ignoring ASCII case, and only for this component's own pipeline.
  if (IsDataAware() && Pipeline == FDataPipeline && SameTextAscii(FDataField, OldName)) FDataField = NewName;
}

void TppPrintable::ReplaceDataPipeline(TppDataPipeline* NewPipeline, const std::string& UserName) {
  // Pipelines are matched by exact user name.
  if (IsDataAware() && FDataPipeline && FDataPipeline->GetUserName() == UserName) SetDataPipeline(NewPipeline);
}

void TppPrintable::ResolveDataPipeline(const TppDataPipelineList& List) {
  // Only a component with no pipeline yet and a name kept from reading (ReadState or
  // DataPipelineName) is linked.
  if (IsDataAware() && !FDataPipeline && !FDataPipelineName.empty())
    SetDataPipeline(List.GetDataPipelineForName(FDataPipelineName));
}

void TppPrintable::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCacheable::Notify(Partner, Operation);
  // When the linked pipeline is removed, the pointer is simply cleared, with no RemoveNotify, and
  // the layout is rebuilt.
  if (Operation == ppopRemove && Partner && Partner == FDataPipeline) {
    FDataPipeline = nullptr;
    InvalidateLayout();
  }
}

void TppPrintable::DesignStateChanged(uint16_t Flags) {
  // Data-aware components refresh through a data change notice when dsDisplayData is among the
  // changed flags.
  if (IsDataAware() && (Flags & dsDisplayData)) Notify(FDataPipeline, ppopDataChange);
}

// ---- bounds

void TppPrintable::SetBound(int32_t& Field, int32_t Value, const char* Change) {
  // There is no equality check, so setting the same value still sends the change notices and
  // invalidates the layout.
  PropertyChanging(Change);
  Field = Value;
  BoundsChanged();
  InvalidateLayout();
}

void TppPrintable::SetmmLeft(int32_t Value) { SetBound(FLeft, Value, "MoveBounds"); }
void TppPrintable::SetmmTop(int32_t Value) { SetBound(FTop, Value, "MoveBounds"); }
void TppPrintable::SetmmWidth(int32_t Value) { SetBound(FWidth, Value, "ResizeBounds"); }
void TppPrintable::SetmmHeight(int32_t Value) { SetBound(FHeight, Value, "ResizeBounds"); }

void TppPrintable::StoreBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  FLeft = Left;
  FTop = Top;
  FWidth = Width;
  FHeight = Height;
}

void TppPrintable::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  // A move wins: when the position and the size both change, the change is reported as MoveBounds.
  PropertyChanging(Left != FLeft || Top != FTop ? "MoveBounds" : "ResizeBounds");
  StoreBounds(Left, Top, Width, Height);
  BoundsChanged();
  InvalidateLayout();
}

void TppPrintable::BoundsChanged() {
  // Only design-time edits are reported; printing and loading change the bounds silently.
  if (!Designing() || IsReportPrinting() || IsReadingOrLoading()) return;
  NotifyBoundsChange();
  PropertyChanged();
  // The design control is redrawn only when the size differs from the last size recorded here, so
  // a pure move does not redraw it.
  if (FHeight != FPriorHeight || FWidth != FPriorWidth) {
    FPriorHeight = FHeight;
    FPriorWidth = FWidth;
    InvalidateDesignControl();
  }
}

float TppPrintable::MMThousandthsToUnits(int32_t Value, TppUnitType Unit, int Axis) const {
  // A printer is needed only to convert printer pixels.
  return ConvertFromMicrons(Value, Unit, Axis, Unit == utPrinterPixels ? GetPrinter() : nullptr);
}

int32_t TppPrintable::UnitsToMMThousandths(TppUnitType Unit, int Axis, float Value) const {
  return ConvertToMicrons(Unit, Axis, Unit == utPrinterPixels ? GetPrinter() : nullptr, Value);
}

float TppPrintable::GetLeft() const { return MMThousandthsToUnits(FLeft, FUnits, ppHorizontal); }
float TppPrintable::GetTop() const { return MMThousandthsToUnits(FTop, FUnits, ppVertical); }
float TppPrintable::GetWidth() const { return MMThousandthsToUnits(FWidth, FUnits, ppHorizontal); }
float TppPrintable::GetHeight() const { return MMThousandthsToUnits(FHeight, FUnits, ppVertical); }

void TppPrintable::SetPublishedBound(int32_t& Field, int Axis, float Value, void (TppPrintable::*Set)(int32_t)) {
  // Old streams hold screen pixels here (ConvertFromVersion rescales them); newer ones overwrite
  // the field with the stored microns read later.
  if (HasState(csReading)) Field = static_cast<int32_t>(Round(Value));
  else (this->*Set)(UnitsToMMThousandths(FUnits, Axis, Value));
}

void TppPrintable::SetLeft(float Value) { SetPublishedBound(FLeft, ppHorizontal, Value, &TppPrintable::SetmmLeft); }
void TppPrintable::SetTop(float Value) { SetPublishedBound(FTop, ppVertical, Value, &TppPrintable::SetmmTop); }
void TppPrintable::SetWidth(float Value) {
  SetPublishedBound(FWidth, ppHorizontal, Value, &TppPrintable::SetmmWidth);
}
void TppPrintable::SetHeight(float Value) {
  SetPublishedBound(FHeight, ppVertical, Value, &TppPrintable::SetmmHeight);
}

// Conversions to screen pixels truncate, see MicronsToScreenPixels.
int TppPrintable::GetspLeft() const { return MicronsToScreenPixels(ppHorizontal, FLeft); }
int TppPrintable::GetspTop() const { return MicronsToScreenPixels(ppVertical, FTop); }
int TppPrintable::GetspWidth() const { return MicronsToScreenPixels(ppHorizontal, FWidth); }
int TppPrintable::GetspHeight() const { return MicronsToScreenPixels(ppVertical, FHeight); }
void TppPrintable::SetspLeft(int Value) { SetmmLeft(ScreenPixelsToMicrons(ppHorizontal, Value)); }
void TppPrintable::SetspTop(int Value) { SetmmTop(ScreenPixelsToMicrons(ppVertical, Value)); }
void TppPrintable::SetspWidth(int Value) { SetmmWidth(ScreenPixelsToMicrons(ppHorizontal, Value)); }
void TppPrintable::SetspHeight(int Value) { SetmmHeight(ScreenPixelsToMicrons(ppVertical, Value)); }

void TppPrintable::SetSpBounds(int Left, int Top, int Width, int Height) {
  SetBounds(ScreenPixelsToMicrons(ppHorizontal, Left), ScreenPixelsToMicrons(ppVertical, Top),
            ScreenPixelsToMicrons(ppHorizontal, Width), ScreenPixelsToMicrons(ppVertical, Height));
}

TRect TppPrintable::GetClientRect() const { return TRect{0, 0, GetspWidth(), GetspHeight()}; }

TRect TppPrintable::GetSpBoundsRect() const {
  // The right and bottom edges are converted from the far edge in microns rather than by adding
  // the truncated width, so truncation errors do not add up.
  return TRect{GetspLeft(), GetspTop(), MicronsToScreenPixels(ppHorizontal, FLeft + FWidth),
               MicronsToScreenPixels(ppVertical, FTop + FHeight)};
}

// ---- generation

void TppPrintable::Init() {
  FOverFlow = false;
  // Overflow is cleared every time, but a full Reset runs only for kinds that ask for one.
  if (NeedsResetOnInit()) Reset();
}

void TppPrintable::BeginGeneration() {
  FGenerationComplete = false;
  FSpaceUsed = 0;
  FOutOfSpace = false;
}

void TppPrintable::MarkForDrawing() {
  // Once set, the flag stays set until EndGeneration finds generation complete, so an unfinished
  // component draws again on the next page.
  if (FVisible) FDrawComponent = true;
}

void TppPrintable::PrintToPage(TppPage* Page) {
  if (FDrawComponent && FVisible) CreateDrawCommand(Page);
}

void TppPrintable::EndGeneration() {
  if (FGenerationComplete) FDrawComponent = false;
}

void TppPrintable::DoOnPrint() {
  // The event handler runs first, then the event notification.
  if (OnPrint) OnPrint(this);
  SendEventNotify(this, ciPrintablePrint, nullptr);
}

// ---- draw commands

void TppPrintable::CreateDrawCommand(TppPage* Page) {
  if (!FDrawCommandClass) return;
  // Kinds with no draw command class draw nothing.
  std::unique_ptr<TppDrawCommand> Command(FDrawCommandClass());
  PropertiesToDrawCommand(Command.get());
  // A command is clickable when a click handler is set or when a listener has asked for the click
  // event.
  Command->SetClickable(static_cast<bool>(OnDrawCommandClick) || IsEventRequested(ciPrintableDrawCommandClick));
  Command->SetComponent(this);
  Command->SetOnDrawCommandClick(this, [this](TppDrawCommand* C) { DrawCommandClick(C); });
  if (Page && Page->PrinterSetup()) Command->SetPageRect(Page->PageDef()->GetPrintableRect());
  // The create handler sees the command before it is placed on a page, so its changes are in place
  // when the page takes it.
  if (OnDrawCommandCreate) OnDrawCommandCreate(this, Command.get());
  TppDrawCommand* Placed = Command.get();
  if (Page) {
    Placed->SetPage(Page);  // the page owns it from here
    // The command is released only when it really landed on Page; otherwise, as with no page at
    // all, it is freed when this method returns, after the create event below.
    if (Placed->Page() == Page) Command.release();
  }
  SendObjectEvent(ciPrintableDrawCommandCreate, "aDrawCommand", TObjectClassInfo(), Placed);
}

void TppPrintable::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  DrawCommand->SetTag(Tag());
  DrawCommand->SetBorder(FBorder.get());
  // The field's data type is passed on only when data is available.
  if (IsDataAvailable()) DrawCommand->SetDataType(FDataPipeline->GetFieldDataType(FDataField));
}

void TppPrintable::DrawCommandClick(TObject* DrawCommand) {
  auto* Command = dynamic_cast<TppDrawCommand*>(DrawCommand);
  // Anything that is not a draw command is ignored.
  if (!Command) return;
  if (OnDrawCommandClick) OnDrawCommandClick(this, Command);
  SendObjectEvent(ciPrintableDrawCommandClick, "aDrawCommand", TObjectClassInfo(), Command);
}

// ---- streaming

void TppPrintable::ReadState(TReader& Reader) {
  // The pipeline's name is taken before the base reads the properties and kept for
  // ResolveDataPipeline.
  if (IsDataAware()) FDataPipelineName = TppHReaderUtils::PeekIdentProperty(Reader, "DataPipeline");
  TppCacheable::ReadState(Reader);
}

void TppPrintable::Loaded() {
  // Clearing the flag lets IsReadingOrLoading report loading again.
  if (DesignState() & dsFollowNameWhileLoading) RemoveDesignState(dsFollowNameWhileLoading);
  TppCacheable::Loaded();
}

void TppPrintable::DefineProperties(TFiler* Filer) {
  TppCacheable::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppPrintable*>(Filer->Ancestor());
  Filer->DefineProperty(
      "DataPipelineName", [this](TReader& R) { FDataPipelineName = R.ReadString(); },
      [this](TWriter& W) { W.WriteString(FDataPipeline ? W.ReferencedName(FDataPipeline) : std::string()); },
      Anc ? Anc->FDataPipeline != FDataPipeline : FDataPipeline != nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmHeight", FHeight, Anc ? &Anc->FHeight : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmLeft", FLeft, Anc ? &Anc->FLeft : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmTop", FTop, Anc ? &Anc->FTop : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmWidth", FWidth, Anc ? &Anc->FWidth : nullptr);
  // The remaining properties are only read, never written. DataSource and ReportField are kept for
  // ConvertFromVersion; the others are read and dropped.
  Filer->DefineProperty("DataSource", [this](TReader& R) { FOldDataSourceName = R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty("OnFormatText", [](TReader& R) { R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty("Region", [](TReader& R) { R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty("ReportField", [this](TReader& R) { FOldReportField = R.ReadString(); }, nullptr, false);
  Filer->DefineProperty("ParentDataSource", [](TReader& R) { R.ReadBoolean(); }, nullptr, false);
  Filer->DefineProperty(
      "Alignment",
      [this](TReader& R) {
        const std::string Ident = R.ReadIdent();
        // An older Alignment stored as an identifier goes through SetAlignment, so the text
        // alignment follows; an unknown identifier is ignored.
        if (Ident == "taLeftJustify") SetAlignment(taLeftJustify);
        else if (Ident == "taCenter") SetAlignment(taCenter);
        else if (Ident == "taRightJustify") SetAlignment(taRightJustify);
      },
      nullptr, false);
}

void TppPrintable::ConvertFromVersion(int Version) {
  // Streams older than data fields get their field from the kept ReportField value.
  if (Version < ppVersionDataField) FDataField = FOldReportField;
  // SetPublishedBound stored these bounds unconverted while reading, so they are rescaled from
  // screen pixels to microns here.
  if (Version <= ppVersionScreenPixels) {
    FLeft = ScreenPixelsToMicrons(ppHorizontal, FLeft);
    FWidth = ScreenPixelsToMicrons(ppHorizontal, FWidth);
    FTop = ScreenPixelsToMicrons(ppVertical, FTop);
    FHeight = ScreenPixelsToMicrons(ppVertical, FHeight);
  }
  // Streams older than user names get their component name as user name.
  if (Version < ppVersionUserNames) SetUserName(Name());
}

// ---- class record

const TClassInfo& TppPrintable::StaticClassInfo() {
  using P = TppPrintable;
  // The class record names TppCacheable as the parent class.
  static const TClassInfo Info = TClassDef<P>("TppPrintable", &TppCacheable::StaticClassInfo());
  return Info;
}
