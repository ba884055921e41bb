// The barcode components: settings and their checks, auto-sizing, the draw command they make,
// streaming of the two stored integers, and the data-aware barcode's field value.
#include "ppreport/generation/ppBarCod.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Dialogs.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DB.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDisplayFormat.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppReaderUtils.h"
#include "ppreport/core/ppUtils.h"
#include "ppreport/generation/ppGenConsts.h"

namespace {

// Lengths are held in thousandths of a millimetre, 25400 to the inch, so 0.004 inch is 101.6 and
// rounds to the 102 below.
constexpr float MicronsPerInch = 25400.0f;
constexpr int32_t MinBarWidth = 102;   // 0.004 inch
constexpr int32_t MaxBarWidth = 2540;  // 0.1 inch

// A loaded language module's text where it has one, else ours.
std::string DesignText(int N, const char* Ours) {
  // A language string is used only when a module is loaded and it returns non-empty text;
  // otherwise the built-in text is shown.
  if (ppResourceManager().ModulesLoaded()) {
    std::string Text = LanguageString(N);
    if (!Text.empty()) return Text;
  }
  return Ours;
}

// These four types are the only ones that accept an add-on code, and they keep font auto-sizing on
// (see SetAddOnCode and SetAutoSizeFont).
bool IsUPCOrEAN(TppBarCodeType T) { return T == bcUPC_A || T == bcUPC_E || T == bcEAN_13 || T == bcEAN_8; }

// Gives the bar width, in thousandths of a millimetre, that SetBarCodeType installs whenever the
// type changes. Any earlier width is replaced.
int32_t DefaultBarWidth(TppBarCodeType T) {
  switch (T) {
    case bcUPC_A:
    case bcUPC_E:
    case bcEAN_13:
    case bcEAN_8: return 330;  // 0.013 inch
    case bcInt2of5: return 381;  // 0.015 inch
    case bcPostnet: return 508;  // 0.02 inch
    case bcFIM: return 787;  // 0.031 inch
    default: return 254;  // 0.01 inch
  }
}

// Rounds to the nearest unit. For example, 1.53 inch gives 38862 and 0.5083 inch gives 12910.82,
// which becomes 12911.
int32_t InchesToMicrons(double Inches) { return static_cast<int32_t>(std::lround(Inches * MicronsPerInch)); }

}  // namespace

// ---- the base

TppCustomBarCode::TppCustomBarCode(TComponent* AOwner) : TppCustomComponent(AOwner) {
  // Every draw command this component creates is a barcode command with no owner.
  // PropertiesToDrawCommand relies on that cast.
  SetDrawCommandClass([]() -> TppDrawCommand* { return new TppDrawBarCode(nullptr); });
  AssignAutoSize(true);
  Font()->SetName("Courier New");
  // The new component keeps its left and top and takes a default size of 1.53 by 0.5083 inch.
  StoreBounds(mmLeft(), mmTop(), InchesToMicrons(1.53), InchesToMicrons(0.5083));
}

TppCustomBarCode::~TppCustomBarCode() { BeforeDestruction(); }

template <class T>
void TppCustomBarCode::Change(const char* Name, T& Field, T Value) {
  // Setting an equal value does nothing. While the component is streaming in, the field is only
  // assigned: the stream sets several properties in turn, and resizing between them would measure
  // a half-loaded barcode. Otherwise RecalcSize runs between the change notifications, so the
  // auto-size sees the new value before listeners hear of it.
  if (Field == Value) return;
  if (IsReadingOrLoading()) {
    Field = Value;
    return;
  }
  PropertyChanging(Name);
  Field = Value;
  RecalcSize();
  PropertyChanged();
}

void TppCustomBarCode::ShowDesignMessage(const std::string& Text) {
  // No dialog appears while the component loads or a report prints. The setters that call this
  // return first, so a refused value leaves the property unchanged.
  if (IsReadingOrLoading() || IsReportPrinting()) return;
  MessageDlg(Text, mtInformation, MsgButton(mbOK));
}

std::string TppCustomBarCode::GetData() { return FData; }

// Gives a value the type accepts, so a type change never starts with bad data. Where the check
// digit is calculated, the sample leaves it off: UPC-A is 11 digits then and 12 digits otherwise.
// The Code 128 sample starts in code set C and switches to B.
std::string TppCustomBarCode::GetSampleData() const {
  switch (FBarCodeType) {
    case bcUPC_A: return FCalcCheckDigit ? "01234567890" : "012345678905";
    case bcUPC_E: return FCalcCheckDigit ? "012345" : "0123456";
    case bcEAN_13: return "0012345678905";
    case bcEAN_8: return "20123451";
    case bcInt2of5: return FCalcCheckDigit ? "0123456789" : "01234567";
    case bcCode128: return ppCode128Char(c128StartC) + "1234" + ppCode128Char(c128CodeB) + " abcd";
    case bcCode39: return IsDataAware() ? "DBBarCode" : "BarCode";
    case bcPostnet: return "012345678";
    case bcFIM: return "A";
    case bcCodabar: return "A01234B";
    case bcMSI: return "0139725";
  }
  // A type outside the switch gets empty data, which ValidateData rejects.
  return {};
}

bool TppCustomBarCode::ValidateData(const std::string& Value, bool Quiet) {
  // Empty data is invalid and produces no message. Code 128 always passes here, and every other
  // type passes unless ppCheckBarCodeData throws.
  if (Value.empty()) return false;
  if (FBarCodeType == bcCode128) return true;  // the encoder checks its own
  try {
    ppCheckBarCodeData(FBarCodeType, Value, FCalcCheckDigit);
    return true;
  } catch (const EBarCodeError& E) {
    if (!Quiet) ShowDesignMessage(ppBarCodeErrorText(E));
    return false;
  }
}

namespace {
// Data as the print error quotes it: controls and functions by their code points.
std::string QuotedData(const std::string& Value) {
  // Walks the text one UTF-8 sequence at a time, sized from the lead byte: below 0xC0 one byte,
  // below 0xE0 two, below 0xF0 three, otherwise four. The length is clipped to what remains, so a
  // cut-off sequence at the end never reads past the string. A character whose name begins "U+" or
  // "byte" is shown as its bracketed name, and every other character is shown as it is.
  std::string Text = "\"";
  for (size_t I = 0; I < Value.size();) {
    const unsigned char Lead = static_cast<unsigned char>(Value[I]);
    const size_t Length = std::min<size_t>(Value.size() - I, Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4);
    const std::string_view Char(Value.data() + I, Length);
    const std::string Name = ppBarCodeCharName(Char);
    Text += Name.rfind("U+", 0) == 0 || Name.rfind("byte", 0) == 0 ? "[" + Name + "]" : std::string(Char);
    I += Length;
  }
  return Text + "\"";
}
}  // namespace

std::string TppCustomBarCode::RefusalOf(const std::string& Value) {
  // An empty result means the data is accepted. Data that ppHasBarCodeData finds empty is never
  // refused here.
  if (!ppHasBarCodeData(Value)) return {};
  // At one pixel an inch every element is a column or none: the check costs no pattern.
  TppBarCodeSettings S;
  S.BarCodeType = FBarCodeType;
  S.CalcCheckDigit = FCalcCheckDigit;
  S.AutoEncode = FAutoEncode;
  // The stored width is converted back to inches, so 254 becomes 0.01.
  S.BarWidth = static_cast<float>(FBarWidth / double(MicronsPerInch));
  S.WideBarRatio = WideBarRatio();
  S.Dpi = 1;
  try {
    // Both the symbol and the add-on must encode. The first EBarCodeError becomes the refusal
    // text.
    ppEncodeSymbol(Value, S);
    ppEncodeAddOn(FAddOnCode, S);
    return {};
  } catch (const EBarCodeError& E) {
    std::string Why = ppBarCodeErrorText(E);
    // The offending character is appended only when the error text does not already contain it.
    if (!E.Character().empty() && Why.find(E.Character()) == std::string::npos)
      Why += Format(SppBarCodeRefusedChar, {E.Character()});
    return RefusalText(Value, Why);
  }
}

std::string TppCustomBarCode::RefusalText(const std::string& Value, const std::string& Why) {
  const std::string Place = DataPlace();
  // The user name is shown when it is set, otherwise the component name. The data place appears in
  // parentheses only when it is non-empty.
  return Format(SppBarCodeRefused, {GetUserName().empty() ? Name() : GetUserName(),
                                    Place.empty() ? std::string() : " (" + Place + ")", QuotedData(Value), Why});
}

std::string TppCustomBarCode::DataPlace() {
  TppCustomReport* R = GetReport();
  TppDataPipeline* P = R ? R->DataPipeline() : nullptr;
  // Gives the record place of the report's pipeline. It is empty when there is no report or no
  // pipeline.
  return P ? P->RecordPlace() : std::string();
}

void TppCustomBarCode::DataRefused(const std::string& Why) {
  // Nothing is reported for an accepted value, while MarkInvalidData is on, or when no engine is
  // printing. Otherwise the error goes to the main report, so a barcode in a subreport reports
  // through the top report.
  if (Why.empty() || FMarkInvalidData) return;
  TppCustomReport* R = GetReport();
  TppCustomEngine* E = R ? R->Engine() : nullptr;
  if (!E || !E->Printing()) return;
  R->GetMainReport()->PrintError(Why);
}

void TppCustomBarCode::CalcPrintPosition() {
  // The current record's data is checked before the base places the component, so a refusal is
  // raised while the band generates.
  DataRefused(RefusalOf(GetData()));
  TppCustomComponent::CalcPrintPosition();
}

void TppCustomBarCode::SetMarkInvalidData(bool Value) { Change("MarkInvalidData", FMarkInvalidData, Value); }

void TppCustomBarCode::EndUpdate() {
  // The counter never goes below zero. Only the outermost EndUpdate resizes or repaints, which
  // lets SetBarCodeType batch several changes into one measurement.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount > 0) return;
  if (AutoSize()) RecalcSize();
  else InvalidateDesignControl();
}

void TppCustomBarCode::SetBarCodeType(TppBarCodeType Value) {
  if (Value == FBarCodeType) return;
  if (IsReadingOrLoading()) {
    FBarCodeType = Value;  // the stream brings the data and settings that go with it
    return;
  }
  PropertyChanging("BarCodeType");
  // While the update count is raised, the RecalcSize inside SetData returns at once. TFinally
  // lowers the count even if a setter throws, so later changes are not blocked. PropertyChanged
  // comes after EndUpdate, when the new size is already in place.
  BeginUpdate();
  {
    TFinally Done([this] { EndUpdate(); });
    FBarCodeType = Value;
    SetData(GetSampleData());
    // The sample data always suits the new type, so the code is marked valid without checking.
    FCodeOK = true;
    // These forced settings match the setters below: Postnet and FIM cannot turn auto-size off,
    // UPC/EAN cannot turn font auto-size off, and Code 128 is the only type allowed AutoEncode.
    if (Value == bcPostnet || Value == bcFIM) {
      AssignAutoSize(true);
      FPrintHumanReadable = false;
    }
    if (IsUPCOrEAN(Value)) FAutoSizeFont = true;
    if (Value == bcCode128) FAutoEncode = true;
    FBarWidth = DefaultBarWidth(Value);
  }
  PropertyChanged();
}

void TppCustomBarCode::SetData(const std::string& Value) {
  if (Value == FData) return;
  if (IsReadingOrLoading()) {
    FData = Value;
    return;
  }
  PropertyChanging("Data");
  FData = Value;
  // FCodeOK records whether the new data validates, and a bad value shows a message at design. The
  // data-aware barcode gets no PropertyChanged here, because its Notify and SetCaption feed the
  // field value back through this setter.
  FCodeOK = ValidateData(FData);
  RecalcSize();
  if (!IsDataAware()) PropertyChanged();
}

void TppCustomBarCode::SetAddOnCode(const std::string& Value) {
  if (Value == FAddOnCode) return;
  // Checks run only at design, not while loading. An add-on is refused on types other than
  // UPC/EAN, at lengths other than 0, 2 or 5, and when it contains a non-digit. For example "12"
  // and "12345" pass, but "123" is refused.
  if (!IsReadingOrLoading()) {
    if (!Value.empty() && !IsUPCOrEAN(FBarCodeType)) return ShowDesignMessage(DesignText(423, SppAddOnUPCEANOnly));
    if (Value.size() != 0 && Value.size() != 2 && Value.size() != 5)
      return ShowDesignMessage(DesignText(424, SppAddOnLength));
    // The encoder refuses anything but digits: say so now rather than draw an empty symbol later.
    for (char C : Value)
      if (C < '0' || C > '9') return ShowDesignMessage(SppAddOnDigits);
  }
  Change("AddOnCode", FAddOnCode, Value);
}

void TppCustomBarCode::SetAutoEncode(bool Value) {
  // AutoEncode can be turned on only for Code 128, except while loading. Turning it off is always
  // allowed.
  if (Value && FBarCodeType != bcCode128 && !IsReadingOrLoading()) return;
  Change("AutoEncode", FAutoEncode, Value);
}

void TppCustomBarCode::SetAutoSize(bool Value) {
  // Postnet and FIM keep auto-size on. Turning it on, or any change while loading, goes through.
  if (!Value && AutoSize() && (FBarCodeType == bcPostnet || FBarCodeType == bcFIM) && !IsReadingOrLoading())
    return ShowDesignMessage(DesignText(425, SppAutoSizeRequired));
  TppCustomComponent::SetAutoSize(Value);
}

void TppCustomBarCode::SetAutoSizeFont(bool Value) {
  // UPC/EAN types keep font auto-size on outside of loading.
  if (!Value && FAutoSizeFont && IsUPCOrEAN(FBarCodeType) && !IsReadingOrLoading())
    return ShowDesignMessage(DesignText(426, SppAutoSizeFontRequired));
  Change("AutoSizeFont", FAutoSizeFont, Value);
}

void TppCustomBarCode::SetBarColor(TColor Value) {
  if (Value == FBarColor) return;
  if (IsReadingOrLoading()) {
    FBarColor = Value;
    return;
  }
  PropertyChanging("BarColor");
  FBarColor = Value;
  // FontChanged copies the font colour back into FBarColor, so the bar and font colours stay equal
  // whichever one is set.
  if (Font()->Color() != Value) Font()->SetColor(Value);
  InvalidateDesignControl();
  PropertyChanged();
}

// The width is held in thousandths of a millimetre and shown in the report's Units.
float TppCustomBarCode::BarWidth() const { return MMThousandthsToUnits(FBarWidth, Units(), ppHorizontal); }

void TppCustomBarCode::SetBarWidth(float Value) { SetmmBarWidth(UnitsToMMThousandths(Units(), ppHorizontal, Value)); }

void TppCustomBarCode::SetmmBarWidth(int32_t Value) {
  if (Value == FBarWidth) return;
  // Outside loading, widths below 102 or above 2540 are refused. The message gives the limit in
  // the current units. For example, in millimetres one inch is 25.4, so the lower limit is 25.4 ×
  // 0.004 = 0.1016, rounded to four places.
  if (!IsReadingOrLoading() && (Value < MinBarWidth || Value > MaxBarWidth)) {
    const bool Small = Value < MinBarWidth;
    // Units are linear in length: the limit in inches times one inch in Units, to four places.
    const double Limit =
        std::round(MMThousandthsToUnits(25400, Units(), ppHorizontal) * (Small ? 0.004 : 0.1) * 1e4) / 1e4;
    const std::string Pattern =
        ppResourceManager().ModulesLoaded() && !LanguageString(Small ? 427 : 428).empty()
            ? ExpandMessagePlaceholders(LanguageString(Small ? 427 : 428))
            : std::string(Small ? SppBarWidthTooSmall : SppBarWidthTooLarge);
    return ShowDesignMessage(Format(Pattern, {FloatToStr(Limit)}));
  }
  Change("BarWidth", FBarWidth, Value);
}

void TppCustomBarCode::SetBearerBars(bool Value) {
  // Bearer bars can be turned on only for Interleaved 2 of 5. Turning them off is always allowed.
  if (Value && FBarCodeType != bcInt2of5 && !IsReadingOrLoading())
    return ShowDesignMessage(DesignText(429, SppBearerBarsInt2of5));
  Change("BearerBars", FBearerBars, Value);
}

void TppCustomBarCode::SetCalcCheckDigit(bool Value) {
  if (Value == FCalcCheckDigit) return;
  if (IsReadingOrLoading()) {
    FCalcCheckDigit = Value;
    return;
  }
  PropertyChanging("CalcCheckDigit");
  FCalcCheckDigit = Value;
  // The check-digit setting changes which data lengths are valid, as the UPC-A samples differ by
  // one digit, so the current data is validated again and resized.
  FCodeOK = ValidateData(FData);
  RecalcSize();
  PropertyChanged();
}

void TppCustomBarCode::SetOrientation(TppBarCodeOrientation Value) { Change("Orientation", FOrientation, Value); }

void TppCustomBarCode::SetPrintHumanReadable(bool Value) {
  Change("PrintHumanReadable", FPrintHumanReadable, Value);
}

// The ratio is held as the value times 25400 so that it streams as an integer: 2.5 is stored as
// 63500 and read back as 63500 / 25400 = 2.5.
float TppCustomBarCode::WideBarRatio() const { return static_cast<float>(FWideBarRatio / double(MicronsPerInch)); }

void TppCustomBarCode::SetWideBarRatio(float Value) {
  // Zero, negative and NaN ratios are ignored without a message.
  if (!(Value > 0)) return;
  const int32_t Held = InchesToMicrons(Value);
  Change("WideBarRatio", FWideBarRatio, Held);
}

// ---- overrides

void TppCustomBarCode::FontChanged() {
  // Keeps FBarColor equal to the font colour, the reverse of SetBarColor.
  if (Font()->Color() != FBarColor) FBarColor = Font()->Color();
  TppCustomComponent::FontChanged();
}

void TppCustomBarCode::SetFont(const TFont* Value) {
  if (DesignState() & (1u << 10)) return;
  TppCustomComponent::SetFont(Value);
}

// The caption shows the barcode's current data. For the data-aware barcode, that is the field
// value.
std::string TppCustomBarCode::GetCaption() { return GetData(); }

void TppCustomBarCode::SetCaption(const std::string& Value) { TppCustomComponent::SetCaption(Value); }

std::string TppCustomBarCode::GetDefaultPropHint() const { return DesignText(694, SppBarCodeDataHint); }

void TppCustomBarCode::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppCustomComponent::PropertiesToDrawCommand(DrawCommand);
  // A command that is not a barcode command gets only the base properties. This method also fills
  // FSizer for measuring, and there PageRect is the designed box at the origin.
  auto* B = dynamic_cast<TppDrawBarCode*>(DrawCommand);
  if (!B) return;
  B->SetAlignment(Alignment());
  B->SetAddOnCode(FAddOnCode);
  B->SetAutoEncode(FAutoEncode);
  B->SetAutoSize(AutoSize());
  B->SetAutoSizeFont(FAutoSizeFont);
  B->SetBarCodeType(FBarCodeType);
  B->SetBarColor(FBarColor);
  B->SetBarWidth(FBarWidth);
  B->SetBearerBars(FBearerBars);
  B->SetCalcCheckDigit(FCalcCheckDigit);
  B->SetColor(Color());
  const std::string Value = GetData();
  B->SetData(Value);
  // Quiet: the setter that brought the data has said what is wrong with it.
  B->SetCodeOK(ValidateData(Value, true));
  B->SetFont(Font());
  B->SetOrientation(FOrientation);
  B->SetPrintHumanReadable(FPrintHumanReadable);
  B->SetTransparent(Transparent());
  B->SetWideBarRatio(WideBarRatio());
  const TRect R = PageRect();
  B->SetLeft(R.Left);
  B->SetTop(R.Top);
  B->SetWidth(R.Width());
  B->SetHeight(R.Height());
  // Measuring against the printer fixes the command's size and tells whether the data can be drawn
  // at that resolution.
  B->CalcSize(GetPrinter());
  // Data the check above let through but the printer's resolution cannot draw (a symbol wider than
  // any pattern): the page's command, not the sizer's, stops the run.
  if (B != FSizer.get() && B->Refused() && !B->RefusalText().empty())
    DataRefused(RefusalText(Value, B->RefusalText()));
}

void TppCustomBarCode::MeasureDrawCommand() {
  if (!FSizer) FSizer.reset(new TppDrawBarCode(nullptr));
  // Measured in a box of the designed size at the origin; a setting changed while the band
  // generates must not move the control from its place on the page.
  const TRect Placed = PageRect();
  // The page position is put back even if measuring throws.
  TFinally Back([&] { SetPrintRect(Placed); });
  SetPrintRect({0, 0, mmWidth(), mmHeight()});
  PropertiesToDrawCommand(FSizer.get());
}

void TppCustomBarCode::RecalcSize() {
  // Resizing is skipped inside an update batch, while loading, and when already resizing:
  // SetBounds could otherwise lead back here. TRestore clears the flag on every exit.
  if (FUpdateCount > 0 || IsReadingOrLoading() || FSizing) return;
  TRestore<bool> Sizing(FSizing, true);
  if (AutoSize()) {
    MeasureDrawCommand();
    // The measured size is adopted only when the sizer accepts the code. Invalid data keeps the
    // previous bounds.
    if (FSizer->CodeOK()) {
      FAutoSizedWidth = FSizer->Width();
      FAutoSizedHeight = FSizer->Height();
      SetBounds(mmLeft(), mmTop(), FAutoSizedWidth, FAutoSizedHeight);
    }
  }
  InvalidateDesignControl();
}

void TppCustomBarCode::DefineProperties(TFiler* Filer) {
  TppCustomComponent::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppCustomBarCode*>(Filer->Ancestor());
  // The published BarWidth and WideBarRatio are not stored, so these integer values, compared
  // against the ancestor's, are their only streamed form.
  TppHReaderUtils::DefineMicrons(*Filer, "mmBarWidth", FBarWidth, Anc ? &Anc->FBarWidth : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmWideBarRatio", FWideBarRatio, Anc ? &Anc->FWideBarRatio : nullptr);
}

// ---- the typed barcode

TppBarCode::TppBarCode(TComponent* AOwner) : TppCustomBarCode(AOwner) { SetDefaultProp("Data", 1); }

TppBarCode::~TppBarCode() { BeforeDestruction(); }

// ---- the data-aware barcode

TppDBBarCode::TppDBBarCode(TComponent* AOwner) : TppCustomBarCode(AOwner) {}

TppDBBarCode::~TppDBBarCode() { BeforeDestruction(); }

std::string TppDBBarCode::GetData() {
  // Without data, printing gives empty data, while design shows the sample so the control still
  // displays a symbol.
  if (!IsDataAvailable()) return IsReportPrinting() ? std::string() : GetSampleData();
  TppDataPipeline* P = GetDataPipeline();
  try {
    TppDataType Type = dtString;
    try {
      // When the field type cannot be read, the value is formatted as a string.
      Type = P->GetFieldDataType(DataField());
    } catch (const Exception&) {
      Type = dtString;
    }
    const Variant V = P->GetFieldValue(DataField());
    // Null and empty field values print as empty data. Database, conversion and variant errors
    // also give empty data instead of stopping the run.
    if (V.IsNull() || V.IsEmpty()) return {};
    return FormatDisplayValue("", Type, V);
  } catch (const EDatabaseError&) {
    return {};
  } catch (const EConvertError&) {
    return {};
  } catch (const EVariantError&) {
    return {};
  }
}

std::string TppDBBarCode::DataPlace() {
  TppDataPipeline* P = GetDataPipeline();
  const std::string Where = P ? P->RecordPlace() : std::string();
  // The result is the field name, followed by ", " and the pipeline's record place when there is
  // one.
  return DataField() + (Where.empty() ? std::string() : ", " + Where);
}

void TppDBBarCode::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCustomBarCode::Notify(Partner, Operation);
  // At design, while not printing, a removal or data change reads the field again, so the shown
  // data and size follow the pipeline.
  if ((Operation == ppopRemove || Operation == ppopDataChange) && Designing() && !IsReportPrinting())
    SetData(GetData());
}

void TppDBBarCode::SetCaption(const std::string&) {
  // The given text is ignored; the caption is always refreshed from the field.
  if (Designing() && !IsReportPrinting()) SetData(GetData());
}

void TppDBBarCode::SetDataField(const std::string& Value) {
  TppCustomBarCode::SetDataField(Value);
  if (IsReadingOrLoading()) return;
  // Notifying itself of a data change makes Notify read the new field.
  Notify(this, ppopDataChange);
  PropertyChanged();
}

// ---- class records and start-up

const TClassInfo& TppCustomBarCode::StaticClassInfo() {
  using C = TppCustomBarCode;
  static const TClassInfo Info = TClassDef<C>("TppCustomBarCode", &TppCustomComponent::StaticClassInfo());
  return Info;
}

namespace {
// What both barcodes publish; the bar width and ratio are stored as integers (DefineProperties).
template <class C>
TClassDef<C>& Publish(TClassDef<C>& D) {
  // This is the property list both barcodes share. Each class first adds its own data property:
  // Data for the typed barcode, DataField and the pipelines for the data-aware one. Position and
  // size are not stored under these names.
  return D.template SetProp<TppAnchorType>("Anchors", &C::Anchors, &C::SetAnchors)
      .Default(ppAnchorLeft | ppAnchorTop)
      .Prop("AddOnCode", &C::AddOnCode, &C::SetAddOnCode)
      .Prop("Alignment", &C::Alignment, &C::SetAlignment)
      .Default(taLeftJustify)
      .Prop("AutoEncode", &C::AutoEncode, &C::SetAutoEncode)
      .Default(0)
      .Prop("AutoSizeFont", &C::AutoSizeFont, &C::SetAutoSizeFont)
      .Default(1)
      .Prop("BarColor", &C::BarColor, &C::SetBarColor)
      .Default(clBlack)
      .Prop("BarCodeType", &C::BarCodeType, &C::SetBarCodeType)
      .Default(bcCode39)
      .Prop("BarWidth", &C::BarWidth, &C::SetBarWidth)
      .Stored(false)
      .Prop("BearerBars", &C::BearerBars, &C::SetBearerBars)
      .Default(0)
      .Prop("Border", &C::Border, &C::SetBorder)
      .Prop("CalcCheckDigit", &C::CalcCheckDigit, &C::SetCalcCheckDigit)
      .Default(1)
      .Prop("Color", &C::Color, &C::SetColor)
      .Default(clWhite)
      .Prop("Font", &C::Font, &C::SetFont)
      .Prop("Orientation", &C::Orientation, &C::SetOrientation)
      .Default(orLeftToRight)
      .Prop("PrintHumanReadable", &C::PrintHumanReadable, &C::SetPrintHumanReadable)
      .Default(1)
      .Prop("Transparent", &C::Transparent, &C::SetTransparent)
      .Default(0)
      .Prop("AutoSize", &C::AutoSize, &C::SetAutoSize)
      .Default(1)
      .Prop("WideBarRatio", &C::WideBarRatio, &C::SetWideBarRatio)
      .Stored(false)
      .Prop("Left", &C::GetLeft, &C::SetLeft)
      .Stored(false)
      .Prop("Top", &C::GetTop, &C::SetTop)
      .Stored(false)
      .Prop("Width", &C::GetWidth, &C::SetWidth)
      .Stored(false)
      .Prop("Height", &C::GetHeight, &C::SetHeight)
      .Stored(false)
      .Prop("MarkInvalidData", &C::MarkInvalidData, &C::SetMarkInvalidData)
      .Default(0)
      .Prop("Visible", &C::Visible, &C::SetVisible)
      .Default(1)
      .Prop("ReprintOnOverFlow", &C::ReprintOnOverFlow, &C::SetReprintOnOverFlow)
      .Default(0)
      .Event("OnDrawCommandClick", &C::OnDrawCommandClick)
      .Event("OnDrawCommandCreate", &C::OnDrawCommandCreate);
}
}  // namespace

const TClassInfo& TppBarCode::StaticClassInfo() {
  using C = TppBarCode;
  // The class record is built once, on first use.
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppBarCode", &TppCustomBarCode::StaticClassInfo());
    D.Prop("Data", &C::Data, &C::SetData);
    Publish(D);
    return TClassInfo(D);
  }();
  return Info;
}

const TClassInfo& TppDBBarCode::StaticClassInfo() {
  using C = TppDBBarCode;
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppDBBarCode", &TppCustomBarCode::StaticClassInfo());
    D.Prop("DataField", &C::DataField, &C::SetDataField);
    D.Prop("DataPipeline", &C::GetDataPipeline, &C::SetDataPipeline);
    D.Prop("ParentDataPipeline", &C::ParentDataPipeline, &C::SetParentDataPipeline).Default(1);
    Publish(D);
    return TClassInfo(D);
  }();
  return Info;
}
