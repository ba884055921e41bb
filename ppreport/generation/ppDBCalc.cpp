/*
 * Accumulates one aggregate of a field over the records each Compute call sees, keeping the
 * previous totals so RollBackValue can undo the last step. Init and Reset zero every total, and
 * the totals go into a fixed 32-byte record per page in the page cache. GetDisplayText turns the
 * totals into formatted text. When look-ahead applies, a TppLookAheadList made at the start of the
 * main report stores each key's text on the first pass. PropertiesToDrawCommand then writes that
 * stored value into the draw command.
 */
#include "ppreport/generation/ppDBCalc.h"

#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDisplayFormat.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppReport.h"

namespace {
#pragma pack(push, 1)
// Packed so the layout is fixed: DrawComponent at offset 0, FirstPage at 4, ResetOnCompute at 9,
// Divisor at 16 and Value at 24. The Unused bytes hold those offsets in place.
struct TCalcCacheRecord {
  uint8_t DrawComponent = 0;
  uint8_t AlreadyPrinted = 0;
  uint8_t Unused2[2] = {};
  int32_t FirstPage = 0;
  uint8_t PriorValueSame = 0;
  uint8_t ResetOnCompute = 0;
  uint8_t Unused10[6] = {};
  double Divisor = 0;
  double Value = 0;
};
#pragma pack(pop)
// The constructor gives the cache this size per record, so any change of field layout must keep it
// at 32.
static_assert(sizeof(TCalcCacheRecord) == 32);

// The names of the aggregates, dcCount to dcAverage.
constexpr int ppCalcTypeNames = 1028;

// Only these three types make GetDisplayText format the total as dtDateTime.
bool IsDateType(TppDataType T) { return T == dtDate || T == dtTime || T == dtDateTime; }
}  // namespace

TppDBCalc::TppDBCalc(TComponent* AOwner) : TppDBText(AOwner) {
  // Each page cache slot must hold a whole TCalcCacheRecord, which SaveToCache and
  // RestoreFromCache read and write.
  SetCacheRecordSize(sizeof(TCalcCacheRecord));
  // PropertiesToDrawCommand casts to TppDrawVariable and skips the look-ahead text for any other
  // class.
  SetDrawCommandClass([]() -> TppDrawCommand* { return new TppDrawVariable(nullptr); });
}

TppDBCalc::~TppDBCalc() { BeforeDestruction(); }

// ---- properties

void TppDBCalc::SetDBCalcType(TppDBCalcType Value) {
  FDBCalcType = Value;
  // The data-change notice and property change are sent only while designing, but the layout is
  // invalidated in every case.
  if (DesigningOutsidePrinting()) {
    Notify(this, ppopDataChange);
    PropertyChanged();
  }
  InvalidateLayout();
}

void TppDBCalc::SetLookAhead(bool Value) {
  // A running report keeps the LookAhead value it started with.
  if (IsReportPrinting()) return;
  FLookAhead = Value;
  // Look-ahead values come from the first pass, so turning it on forces the main report to two
  // passes.
  if (Value && !IsReadingOrLoading())
    if (TppCustomReport* R = GetReport())
      if (TppCustomReport* M = R->GetMainReport()) M->SetPassSetting(psTwoPass);
  PropertyChanged();
  InvalidateLayout();
}

void TppDBCalc::SetBand(TppBand* NewBand) {
  TppDBText::SetBand(NewBand);
  if (!Designing() || IsReadingOrLoading()) return;
  // A calculation dropped on a group band totals that group.
  TppGroup* G = nullptr;
  // Any other band, or no band, clears the reset group, so moving a calculation off a group band
  // stops its group resets.
  if (NewBand && (NewBand->GetBandType() == btGroupHeader || NewBand->GetBandType() == btGroupFooter))
    G = NewBand->GetGroup();
  SetResetGroup(G);
}

bool TppDBCalc::InPageFooter() const { return Band() && Band()->GetBandType() == btFooter; }

// ---- the totals

void TppDBCalc::Init() {
  TppDBText::Init();
  FValue = FDivisor = FPriorValue = FPriorDivisor = FCachedValue = FCachedDivisor = 0;
  // Only a page-footer calculation receives the engine's dynamic-band overflow event.
  if (InPageFooter())
    EventMask().Include(ciEngineDynamicBandOverflow);
  else
    EventMask().Exclude(ciEngineDynamicBandOverflow);
}

void TppDBCalc::Reset() {
  TppDBText::Reset();
  FValue = FDivisor = FPriorValue = FPriorDivisor = FCachedValue = FCachedDivisor = 0;
  // A footer's page record already written holds the totals before the reset.
  const TppBandType Kind = Band() ? Band()->GetBandType() : btDetail;
  // The cached totals were zeroed just above, so the rewrite stores zeros for the current absolute
  // page. The flag is cleared first and set again by SaveToCache.
  if (FCacheWritten && (Kind == btFooter || Kind == btColumnFooter)) {
    FCacheWritten = false;
    TppCustomReport* R = GetReport();
    TppCustomReport* M = R ? R->GetMainReport() : nullptr;
    if (M) SaveToCache(M->AbsolutePageNo());
  }
}

std::optional<double> TppDBCalc::FieldAsFloat() {
  // With no pipeline or field, 0 is returned as a value, so it is counted rather than skipped.
  if (!GetDataPipeline() || DataField().empty()) return 0.0;
  const Variant V = GetFieldValue();
  if (V.IsNull()) return std::nullopt;
  // Numeric and date variants convert to a float. Any other type, such as a string, gives 0 and is
  // counted.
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
    case varInt64:
      try {
        return V.AsFloat();
      } catch (const EVariantError&) {
        return 0.0;
      }
    default: return 0.0;
  }
}

void TppDBCalc::Compute() {
  FPriorValue = FValue;
  FPriorDivisor = FDivisor;
  TppDataPipeline* P = GetDataPipeline();
  // With no records, nothing accumulates and the divisor stays unchanged. The value is zeroed only
  // when the report's own pipeline is also empty.
  if (P && P->NoRecords()) {
    TppCustomReport* R = Band() ? Band()->Report() : nullptr;
    if (R && R->DataPipeline() && R->DataPipeline()->NoRecords()) FValue = 0;
  } else {
    if (ResetOnCompute() && OnGroupBreak) OnGroupBreak(this);
    // A count counts records; the others skip nulls, so that their divisor counts the values they
    // took and a minimum over a null and 5 is 5, not 0.
    if (FDBCalcType == dcCount) {
      FDivisor += 1;
      FValue = FDivisor;
    } else if (const std::optional<double> X = FieldAsFloat()) {
      // The first value is taken as it is. For example, the maximum of -3 then -7 is -3, not the
      // initial 0.
      const bool First = ResetOnCompute() || FDivisor == 0;
      FDivisor += 1;
      switch (FDBCalcType) {
        case dcCount: break;
        case dcSum:
        case dcAverage: FValue += *X; break;
        case dcMinimum: FValue = First || *X < FValue ? *X : FValue; break;
        case dcMaximum: FValue = First || *X > FValue ? *X : FValue; break;
      }
    }
  }
  TppDBText::Compute();
  if (OnCalc) OnCalc(this);
  SendEventNotify(this, ciVariableCalc, nullptr);
  // On the first pass the text is stored under this key and traversal count, for the second pass
  // to read.
  if (FLookAheadList) {
    TppCustomReport* R = GetReport();
    TppCustomReport* M = R ? R->GetMainReport() : nullptr;
    if (M && M->FirstPass()) FLookAheadList->Update(GetLookAheadKey(), TraversalCount(), GetText());
  }
  // SaveToCache writes these copies, which RollBackValue leaves at the rolled-back record's
  // totals.
  FCachedValue = FValue;
  FCachedDivisor = FDivisor;
}

void TppDBCalc::RollBackValue() {
  // Only one step can be undone, because each Compute overwrites the prior values.
  FValue = FPriorValue;
  FDivisor = FPriorDivisor;
}

// ---- the page cache

void TppDBCalc::SaveToCache(int Page) {
  const TTextCacheRecord T = TextRecord();
  TCalcCacheRecord R;
  R.DrawComponent = T.DrawComponent;
  R.AlreadyPrinted = T.AlreadyPrinted;
  R.FirstPage = T.FirstPage;
  R.PriorValueSame = T.PriorValueSame;
  R.ResetOnCompute = T.ResetOnCompute;
  R.Divisor = FCachedDivisor;
  R.Value = FCachedValue;
  WriteRecord(Page, R);
  FCacheWritten = true;
}

void TppDBCalc::RestoreFromCache(int Page) {
  TCalcCacheRecord R;
  // When the page has no record, the current state stays as it is.
  if (!ReadRecord(Page, R)) return;
  TTextCacheRecord T;
  T.DrawComponent = R.DrawComponent;
  T.AlreadyPrinted = R.AlreadyPrinted;
  T.FirstPage = R.FirstPage;
  T.PriorValueSame = R.PriorValueSame;
  T.ResetOnCompute = R.ResetOnCompute;
  TakeTextRecord(T);
  // Setting the cached copies too means a SaveToCache before the next Compute writes the same
  // totals.
  FValue = FCachedValue = R.Value;
  FDivisor = FCachedDivisor = R.Divisor;
}

// ---- text

std::string TppDBCalc::DesignCaption(bool Alias) const {
  // The aggregate's name is the language string at ppCalcTypeNames plus the type's ordinal. With
  // no field, a count shows "(*)" and the other types show "(?)".
  std::string Text = LanguageString(ppCalcTypeNames + static_cast<int>(FDBCalcType)) + "(";
  if (!DataField().empty()) return Text + (Alias ? FieldDisplayName() : DataField()) + ")";
  return Text + (FDBCalcType == dcCount ? "*)" : "?)");
}

std::string TppDBCalc::GetDisplayText() const {
  if (DesigningOutsidePrinting()) return DesignCaption(true);
  // A minimum, maximum or average of no value (no record, or nulls alone) prints nothing rather than
  // a 0 no record holds; a sum of none is 0.
  const bool OfValues = FDBCalcType == dcMinimum || FDBCalcType == dcMaximum || FDBCalcType == dcAverage;
  if (OfValues && FDivisor == 0) return {};
  double V = FValue;
  // For example, a sum of 10 over 4 values prints 2.5. The zero divisor was handled above.
  if (FDBCalcType == dcAverage) V = FValue / FDivisor;
  if (BlankWhenZero() && V == 0) return {};
  TppDataType Type = dtDouble;
  if (FDBCalcType == dcCount) {
    Type = dtInteger;
  } else if (TppDataPipeline* P = GetDataPipeline()) {
    try {
      // If the field's type cannot be read, the exception is swallowed and the total is formatted
      // as dtDouble.
      if (IsDateType(P->GetFieldDataType(DataField()))) Type = dtDateTime;
    } catch (const std::exception&) {
    }
  }
  // A zero date total prints nothing rather than the zero date.
  if (Type == dtDateTime && V == 0) return {};
  const Variant Value(V);
  std::string Text;
  try {
    Text = FormatDisplayValue(DisplayFormat(), Type, Value);
  } catch (const EVariantError&) {
    Text.clear();
  }
  // OnFormat receives the text even when formatting failed and left it empty, and may replace it.
  if (OnFormat) OnFormat(const_cast<TppDBCalc*>(this), DisplayFormat(), Type, Value, Text);
  return Text;
}

std::string TppDBCalc::GetDescription() const { return GetUserName() + ": " + DesignCaption(false); }

// ---- look-ahead

bool TppDBCalc::LookAheadApplies() const {
  const TppCustomReport* R = GetReport();
  const TppCustomReport* M = R ? R->GetMainReport() : nullptr;
  // Look-ahead needs both the property and a two-pass main report.
  return FLookAhead && M && M->PassSetting() == psTwoPass;
}

void TppDBCalc::StartOfMainReport() {
  TppDBText::StartOfMainReport();
  // Each run of the main report starts with a fresh list or none, so values from an earlier run
  // never carry over.
  FLookAheadList.reset();
  if (LookAheadApplies()) FLookAheadList = std::make_unique<TppLookAheadList>(this);
}

void TppDBCalc::EndOfMainReport() {
  TppDBText::EndOfMainReport();
  if (FLookAheadList) FLookAheadList->Disconnect();
}

int TppDBCalc::TraversalCount() const {
  // The pipeline is looked for in this order: the calculation's own, the reset group's, the detail
  // band's, then the report's. With none found the count is 0.
  if (TppDataPipeline* P = GetDataPipeline()) return P->TraversalCount();
  if (const TppGroup* G = ResetGroup(); G && G->DataPipeline()) return G->DataPipeline()->TraversalCount();
  TppBand* B = Band();
  if (auto* D = dynamic_cast<TppDetailBand*>(B); D && D->GetDataPipeline()) return D->GetDataPipeline()->TraversalCount();
  if (TppCustomReport* R = B ? B->Report() : nullptr; R && R->DataPipeline()) return R->DataPipeline()->TraversalCount();
  return 0;
}

std::string TppDBCalc::GetLookAheadKey() const {
  const TppBandType Kind = Band() ? Band()->GetBandType() : btDetail;
  const TppCustomReport* R = GetReport();
  // Inside a sub-report each instance (each completed child run) has keys of its own.
  std::string Prefix;
  const TppCustomReport* M = R ? R->GetMainReport() : nullptr;
  if (M && R != M && M->PassSetting() == psTwoPass && FLookAhead)
    if (auto* Banded = dynamic_cast<const TppBandedReport*>(R)) Prefix = Banded->GetSubReportKey();
  int BreakNo = 0, Column = 0;
  if (const TppGroup* G = ResetGroup()) {
    BreakNo = G->BreakNo();
  } else if (R && (Kind == btHeader || Kind == btColumnHeader || Kind == btColumnFooter || Kind == btFooter)) {
    BreakNo = R->AbsolutePageNo();
    if (Kind == btColumnHeader || Kind == btColumnFooter) Column = R->CurrentColumn();
  }
  // For example, reset group break 3 gives "       3|       0". A column footer in column 1 of
  // page 2 with no group gives "       2|       1", and a detail band with no group gives "
  // 0|       0".
  return Prefix + Format("%8d", {BreakNo}) + "|" + Format("%8d", {Column});
}

std::string TppDBCalc::GetLookAheadValue(const std::string& Key) const {
  // "0" is returned when there is no list, and is the list's default for a key it lacks.
  return FLookAheadList ? FLookAheadList->GetValue(Key, TraversalCount(), "0") : std::string("0");
}

void TppDBCalc::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppDBText::PropertiesToDrawCommand(DrawCommand);
  auto* Command = dynamic_cast<TppDrawVariable*>(DrawCommand);
  if (!FLookAheadList || !Command) return;
  const std::string Key = GetLookAheadKey();
  // The stored value for this key and traversal count replaces the text. When none is stored, the
  // command keeps its own text.
  Command->SetText(FLookAheadList->GetValue(Key, TraversalCount(), Command->Text()));
  TppCustomReport* R = GetReport();
  TppCustomReport* M = R ? R->GetMainReport() : nullptr;
  // On the first pass the command is registered with the list under its key.
  if (M && M->FirstPass()) FLookAheadList->Listen(*Command, Key);
}

// ---- class record

const TClassInfo& TppDBCalc::StaticClassInfo() {
  using C = TppDBCalc;
  // The class record is built once, on the first call. It publishes the two properties with their
  // defaults and the two events, then the shared DBText properties.
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppDBCalc", &TppDBText::StaticClassInfo());
    D.Prop("DBCalcType", &C::DBCalcType, &C::SetDBCalcType)
        .Default(dcSum)
        .Prop("LookAhead", &C::LookAhead, &C::SetLookAhead)
        .Default(0)
        .Event("OnCalc", &C::OnCalc)
        .Event("OnGroupBreak", &C::OnGroupBreak);
    PublishDBTextProperties(D);
    return TClassInfo(D);
  }();
  return Info;
}
