/*
 * Implements the data-aware text of one pipeline field: it formats the field's value into display
 * text and decides, record by record, whether a repeated value prints. At design time, setters and
 * Notify refresh the caption. While printing, Init registers the component with the engine. Each
 * traversal event then runs Compute, which runs RecordValue to compare the new text with the prior
 * one, and UpdateDrawState uses that comparison to print the text or give up its space.
 * SaveToCache and RestoreFromCache carry the suppression flags in a fixed 12-byte page record and
 * the prior text in FPagePriorValues, so a restored page resumes with the same comparison.
 */
#include "ppreport/generation/ppDBText.h"

#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDisplayFormat.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppGroup.h"

namespace {
// The variant types BlankWhenZero treats as numbers (dates included).
bool IsNumberOrDate(const Variant& V) {
  // Dates count as numbers, so with BlankWhenZero a zero date prints empty too; strings, nulls and
  // every other type return false.
  switch (V.VarType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return true;
    default: return false;
  }
}
}  // namespace

TppDBText::TppDBText(TComponent* AOwner) : TppCustomText(AOwner) {
  AssignAutoSize(false);
  // Reserves one TTextCacheRecord per page, which SaveToCache writes and RestoreFromCache reads
  // back.
  SetCacheRecordSize(sizeof(TTextCacheRecord));
  // Without this, EventNotify never receives the per-record traversal event that drives Compute.
  EventMask().Include(ciEngineTraversal);
}

TppDBText::~TppDBText() { BeforeDestruction(); }

// ---- properties

void TppDBText::SetBlankWhenZero(bool Value) {
  if (Value == FBlankWhenZero) return;
  FBlankWhenZero = Value;
  // The cached text was formatted under the old setting; a hit on the same record key would
  // otherwise return it unchanged.
  ForgetDisplayText();
  PropertyChanged();
}

void TppDBText::SetReprintOnSubsequent(bool Value) {
  if (Value == FReprintOnSubsequent) return;
  FReprintOnSubsequent = Value;
  // These flags change whether the text takes space, not what it says, so the layout is redone and
  // the cached text kept.
  InvalidateLayout();
  PropertyChanged();
}

void TppDBText::SetSuppressRepeatedValues(bool Value) {
  if (Value == FSuppressRepeatedValues) return;
  FSuppressRepeatedValues = Value;
  InvalidateLayout();
  PropertyChanged();
}

void TppDBText::SetDisplayFormat(const std::string& Value) {
  TppCustomText::SetDisplayFormat(Value);
  ForgetDisplayText();
  SetCaption(GetText());
}

void TppDBText::SetUserName(const std::string& Value) {
  TppCustomText::SetUserName(Value);
  // While streaming, the data field and pipeline may not be read yet, so the caption waits.
  if (!HasState(csReading) && !HasState(csLoading)) SetCaption(GetText());
}

void TppDBText::SetDataField(const std::string& Value) {
  TppCustomText::SetDataField(Value);
  ForgetDisplayText();
  // Routed through Notify so that, at design time, the caption follows the new field.
  Notify(this, ppopDataChange);
  PropertyChanged();
}

void TppDBText::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCustomText::Notify(Partner, Operation);
  if (HasState(csDestroying)) return;
  // A pipeline tells of every record: only a design-time change is looked at further.
  if (!((Operation == ppopRemove || Operation == ppopDataChange) && DesigningOutsidePrinting())) return;
  // The listeners of look-ahead commands are no data sources.
  if (Partner && dynamic_cast<TppDrawVariable*>(Partner->Owner())) return;
  SetCaption(GetText());
}

// ---- text

std::string TppDBText::GetDisplayText() const {
  // Without data the result is empty while printing, the user name when no field is set, and the
  // field's display name otherwise.
  if (!IsDataAvailable()) {
    if (IsReportPrinting()) return {};
    if (DataField().empty()) return GetUserName();
    return FieldDisplayName();
  }
  TppDataPipeline* P = GetDataPipeline();
  // Kept while the engine generates only (each run starts afresh; the formats stay put meanwhile).
  // A handler of OnFormat may answer differently each time: it is asked every time.
  TppDataPipeline::TRecordKey Key;
  const TppCustomEngine* E = ReportEngine();
  // Caching needs no OnFormat handler, a printing engine and a record key; if GetRecordKey fails,
  // every call formats again.
  const bool Keyed = !OnFormat && E && E->Printing() && P->GetRecordKey(Key);
  // A hit needs both the same pipeline and the same key, so the traversal, the layout and the draw
  // command asking about one record format it once.
  if (Keyed && FDisplay.Valid && FDisplay.Pipeline == P && FDisplay.Key == Key) return FDisplay.Text;
  std::string Text = DisplayTextOf(*P);
  if (Keyed) FDisplay = {true, P, Key, Text};
  return Text;
}

std::string TppDBText::DisplayTextOf(TppDataPipeline& Pipeline) const {
  TppDataPipeline* P = &Pipeline;
  TppDataType Type = dtString;
  try {
    Type = P->GetFieldDataType(DataField());
  } catch (const std::exception&) {
    Type = dtString;
  }
  // With a handler the value is formatted without the display format; the handler receives
  // DisplayFormat separately.
  const std::string Format = OnFormat ? std::string() : DisplayFormat();
  Variant Value;
  try {
    // On these errors Value stays unassigned and still goes on to formatting.
    Value = P->GetFieldValue(DataField());
  } catch (const EDataError&) {
  } catch (const EConvertError&) {
  } catch (const EVariantError&) {
  }
  // For example, a numeric 0.0 returns an empty string, while the string "0" is not a number and
  // is formatted. These early returns also skip OnFormat.
  if (FBlankWhenZero && IsNumberOrDate(Value) && Value.AsFloat() == 0) return {};
  if (Value.IsString() && Value.AsString().empty()) return {};
  if ((Type == dtDate || Type == dtDateTime) && Value.IsNull()) return {};
  std::string Text;
  try {
    Text = FormatDisplayValue(Format, Type, Value);
  } catch (const EVariantError&) {
    Text.clear();
  }
  if (OnFormat) OnFormat(const_cast<TppDBText*>(this), DisplayFormat(), Type, Value, Text);
  return Text;
}

std::string TppDBText::GetDescription() const {
  // For example, user name "DBText1" with field "Amount" gives "DBText1: Amount".
  return DataField().empty() ? GetUserName() : GetUserName() + ": " + DataField();
}

Variant TppDBText::GetFieldValue() {
  // The integer 0 is returned when there is no pipeline or field, and after a failed read.
  Variant Value(0);
  TppDataPipeline* P = GetDataPipeline();
  if (!P || DataField().empty()) return Value;
  std::string Error;
  try {
    return P->GetFieldValue(DataField());
  } catch (const EDataError& E) {
    Error = E.Message();
  } catch (const EConvertError& E) {
    Error = E.Message();
  }
  TppCustomReport* R = GetReport();
  // Outside a printing run, the error is dropped.
  if (!(R && R->Engine() && R->Engine()->Printing())) return Value;
  // Said of this component, its field and the record, in the user's words.
  if (const std::string Missing = MissingDataField(); !Missing.empty()) {
    Error = Missing;
  } else {
    const std::string Where = P->RecordPlace();
    Error = (GetUserName().empty() ? Name() : GetUserName()) + " (" + DataField() + (Where.empty() ? "" : ", " + Where) +
            "): " + Error;
  }
  R->PrintError(Error);
  return Value;
}

// ---- the record traversal

TppCustomEngine* TppDBText::ReportEngine() const {
  TppCustomReport* R = GetReport();
  return R ? R->Engine() : nullptr;
}

int TppDBText::ReportAbsolutePageNo() const {
  TppCustomReport* R = GetReport();
  return R ? R->AbsolutePageNo() : 0;
}

void TppDBText::ClearSuppression() {
  FAlreadyPrinted = false;
  // -1 marks that no value has started on any page.
  FFirstPage = -1;
  FPriorValue.clear();
  FPriorValueSame = false;
}

void TppDBText::Init() {
  TppCustomText::Init();
  ClearSuppression();
  ForgetDisplayText();
  // Outside a report there is no engine, so no traversal events arrive.
  if (TppCustomEngine* E = ReportEngine()) E->AddEventNotify(this);
}

void TppDBText::Reset() {
  TppCustomText::Reset();
  ClearSuppression();
  ForgetDisplayText();
}

void TppDBText::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppCustomText::EventNotify(Sender, EventID, Params);
  // A break of the reset group clears the suppression, so the first value after the break prints.
  if (Sender && Sender == ResetGroup() && EventID == ciGroupAfterBreak) {
    Reset();
    return;
  }
  if (!Sender || Sender != ReportEngine()) return;
  if (EventID == ciEngineTraversal)
    Compute();
  else if (EventID == ciEngineDynamicBandOverflow)
    RollBackValue();
}

void TppDBText::Compute() {
  RecordValue();
  // Cleared so that, after the first record, later computes compare against the prior value
  // instead of starting afresh.
  SetResetOnCompute(false);
}

void TppDBText::RecordValue() {
  FCurrentText = GetText();
  const TppGroup* G = ResetGroup();
  // After a restored page, FPriorValue may hold the ppPriorValueIgnore marker, meaning the value
  // already printed within its group; it then counts as the same value.
  const bool SuppressInGroup = FSuppressRepeatedValues && !FReprintOnSubsequent && G && !G->KeptTogether();
  if (SuppressInGroup && FPriorValue == ppPriorValueIgnore) {
    FPriorValueSame = true;
  } else if (ResetOnCompute() || FPriorValue != FCurrentText) {
    FPriorValue = FCurrentText;
    FPriorValueSame = false;
    FFirstPage = ReportAbsolutePageNo();
  } else {
    FPriorValueSame = true;
  }
}

void TppDBText::ReprintCheck() {
  // With ReprintOnSubsequent this leaves FAlreadyPrinted false, so the value may print again at
  // the top of the next page.
  if (FFirstPage != -1) FAlreadyPrinted = !FReprintOnSubsequent;
}

void TppDBText::UpdateDrawState() {
  TppDataPipeline* P = GetDataPipeline();
  const bool OnFirstRecord = P && P->FirstRecord();
  bool Print;
  if (!FPriorValueSame || (OnFirstRecord && !FAlreadyPrinted)) {
    Print = true;
  } else if (FSuppressRepeatedValues) {
    TppCustomEngine* E = ReportEngine();
    // For example, a value started on page 3 prints once more on page 4, and then FAlreadyPrinted
    // stops further repeats.
    Print = FReprintOnSubsequent && E && E->AbsolutePageNo() > FFirstPage && !FAlreadyPrinted;
  } else {
    // When repeats are not suppressed, the draw decision already made stands.
    Print = DrawComponent();
  }
  if (Print) {
    FAlreadyPrinted = true;
  } else {
    // A suppressed text takes no space in the band.
    SetSpaceUsed(0);
    SetDrawComponent(false);
  }
  // Recorded after the decision, so the next record compares with this one.
  RecordValue();
}

// ---- the page cache

TppDBText::TTextCacheRecord TppDBText::TextRecord() const {
  TTextCacheRecord R;
  R.DrawComponent = DrawComponent() ? 1 : 0;
  R.AlreadyPrinted = FAlreadyPrinted ? 1 : 0;
  R.FirstPage = FFirstPage;
  R.PriorValueSame = FPriorValueSame ? 1 : 0;
  R.ResetOnCompute = ResetOnCompute() ? 1 : 0;
  return R;
}

void TppDBText::TakeTextRecord(const TTextCacheRecord& R) {
  SetDrawComponent(R.DrawComponent != 0);
  FFirstPage = R.FirstPage;
  FPriorValueSame = R.PriorValueSame != 0;
  FAlreadyPrinted = R.AlreadyPrinted != 0;
  SetResetOnCompute(R.ResetOnCompute != 0);
  // The page record has no room for text, so the marker stands in for it; RestoreFromCache then
  // overwrites it when a saved prior value exists.
  if (FSuppressRepeatedValues && !FReprintOnSubsequent && ResetGroup()) FPriorValue = ppPriorValueIgnore;
}

void TppDBText::SaveToCache(int Page) {
  WriteRecord(Page, TextRecord());
  if (!FSuppressRepeatedValues || Page < 0) return;
  // For example, page 4 with a size of 2 grows the list to 5, leaving the gaps as empty strings.
  if (FPagePriorValues.size() <= static_cast<size_t>(Page)) FPagePriorValues.resize(static_cast<size_t>(Page) + 1);
  FPagePriorValues[static_cast<size_t>(Page)] = FPriorValue;
}

void TppDBText::RestoreFromCache(int Page) {
  TTextCacheRecord R;
  // When the page has no record, the current state is left as it is.
  if (!ReadRecord(Page, R)) return;
  TakeTextRecord(R);
  if (FSuppressRepeatedValues && Page >= 0 && static_cast<size_t>(Page) < FPagePriorValues.size())
    FPriorValue = FPagePriorValues[static_cast<size_t>(Page)];
}

void TppDBText::CacheTruncated(int Pages) {
  TppCustomText::CacheTruncated(Pages);
  // Pages 0 .. Pages - 1 stay.
  if (Pages >= 0 && static_cast<size_t>(Pages) < FPagePriorValues.size()) FPagePriorValues.resize(static_cast<size_t>(Pages));
}

// ---- class record

const TClassInfo& TppDBText::StaticClassInfo() {
  using C = TppDBText;
  // Built once on first use, on top of TppCustomText's class record, with the properties of
  // PublishDBTextProperties.
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppDBText", &TppCustomText::StaticClassInfo());
    PublishDBTextProperties(D);
    return TClassInfo(D);
  }();
  return Info;
}
