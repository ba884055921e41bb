/*
 * Implements a report group: it works out a break value for each record, either from a pipeline
 * field or from a text component's text, and signals a break whenever that value changes. It keeps
 * its header and footer bands attached to the same report as itself. It saves its page numbers and
 * break count into one 24-byte cache record per page, and rewrites earlier records of the same
 * break once that break's last page is known. Streaming writes the thresholds in microns. Legacy
 * properties are read into the FOld fields, and ConvertFromVersion turns them into the current
 * settings after loading.
 */
#include "ppreport/core/ppGroup.h"

#include <cstring>

#include "platform/classes/Filer.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppOutlineGroupNodeCreator.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppReaderUtils.h"

namespace {
// Language-string index that GetDescription puts in front of the group number.
constexpr int ppGroupDescription = 331;
}

TppGroup::TppGroup(TComponent* AOwner)
    : TppCacheable(AOwner), FOutlineSettings(std::make_unique<TppOutlineSettings>(this)) {
  // UpdateCachedPageNos divides the cache stream's size by this record size to count the records
  // it holds.
  SetCacheRecordSize(sizeof(TppGroupCacheRecord));
}

TppGroup::~TppGroup() { BeforeDestruction(); }

void TppGroup::Destroying() {
  // The report's cache manager shares the link that tells it this group is gone: keep it.
  FCacheManager = nullptr;
  FPageSnapshot.reset();
  if (FDataPipeline) {
    FDataPipeline->RemoveEventNotify(this);
    RemoveNotify(FDataPipeline);
  }
  FDataPipeline = nullptr;
  // Only a custom-field group joins a text component's break groups, so only such a group has one
  // to leave.
  if (FBreakType == btCustomField && FBreakComponent) LeaveBreakComponent(FBreakComponent);
  FBreakComponent = nullptr;
  // This runs while the bands still exist, so SetReport can detach them from the report before
  // they are deleted below.
  SetReport(nullptr);
  delete FHeaderBand;
  FHeaderBand = nullptr;
  delete FFooterBand;
  FFooterBand = nullptr;
  TppCacheable::Destroying();
}

// ---- report and bands

void TppGroup::SetReport(TppCustomReport* NewReport) {
  // The old report detaches both bands and forgets the group before the new report is taken.
  if (FReport) {
    if (FHeaderBand) FHeaderBand->SetReport(nullptr);
    if (FFooterBand) FFooterBand->SetReport(nullptr);
    FReport->RemoveGroup(this);
  }
  FReport = NewReport;
  // With no new report, or while the group is being destroyed, the group stays detached and is not
  // added again.
  if (!FReport || HasState(csDestroying)) return;
  FReport->AddGroup(this);
  if (FHeaderBand) FHeaderBand->SetReport(FReport);
  if (FFooterBand) FFooterBand->SetReport(FReport);
  // The group takes over the report's units, and the threshold getters and setters convert in
  // those units.
  FUnits = FReport->Units();
  RefreshBands();
}

void TppGroup::SetHeaderBand(TppBand* Band) {
  if (FReport && FHeaderBand) FHeaderBand->SetReport(nullptr);
  FHeaderBand = Band;
  if (Band) AddNotify(Band);  // a band its owner frees first is forgotten
  // A band joins the report only if the group already has one; otherwise a later SetReport
  // attaches it.
  if (FReport && Band) Band->SetReport(FReport);
}

void TppGroup::SetFooterBand(TppBand* Band) {
  if (FReport && FFooterBand) FFooterBand->SetReport(nullptr);
  FFooterBand = Band;
  if (Band) AddNotify(Band);
  if (FReport && Band) Band->SetReport(FReport);
}

// The group bands of the generation library react to their group's change (their caption); the
// base band has no such step, so a caption refresh stands for it.
void TppGroup::GroupChanged() {
  if (FHeaderBand) FHeaderBand->SetCaption(FHeaderBand->GetDefaultCaption());
  if (FFooterBand) FFooterBand->SetCaption(FFooterBand->GetDefaultCaption());
}

void TppGroup::RefreshBands() { GroupChanged(); }

void TppGroup::NotifyBandsMoved() {
  if (!FReport) return;
  // One object-move message goes out per band, with the band pointer as the message parameter; a
  // missing band is sent as 0.
  FReport->SendDesignerMessage(ppdmObjectMove, ppdmMessageClass, reinterpret_cast<intptr_t>(FHeaderBand));
  FReport->SendDesignerMessage(ppdmObjectMove, ppdmMessageClass, reinterpret_cast<intptr_t>(FFooterBand));
}

void TppGroup::ResetReport() {
  if (FReport) FReport->Reset();
}

TComponent* TppGroup::GetParentComponent() const { return FReport; }

void TppGroup::SetParentComponent(TComponent* Value) {
  if (auto* R = dynamic_cast<TppCustomReport*>(Value)) SetReport(R);
}

void TppGroup::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) {
  if (FHeaderBand) Proc(FHeaderBand);
  if (FFooterBand) Proc(FFooterBand);
}

// Returns -1 when the group has no report; GetDescription then returns an empty string.
int TppGroup::GetGroupNo() const { return FReport ? FReport->IndexOfGroup(this) : -1; }

std::string TppGroup::GetDescription() const {
  if (!FReport) return {};
  std::string Text;
  if (FBreakType == btCustomField) {
    if (FBreakComponent) Text = FBreakComponent->GetDescription();
  } else if (FDataPipeline) {
    Text = FDataPipeline->GetFieldAlias(FBreakName);
  }
  // For example, group 0 breaking on a field aliased "Customer" gives the language string followed
  // by " [0]: Customer".
  return LanguageString(ppGroupDescription) + " [" + std::to_string(GetGroupNo()) + "]: " + Text;
}

// ---- options

void TppGroup::SetKeepTogether(bool Value) {
  FKeepTogether = Value;
  // KeepTogether excludes NewPage and NewColumn, and each of those, when set, clears KeepTogether.
  // Only true values call the other setter, so the calls cannot loop.
  if (Value) {
    SetNewPage(false);
    SetNewColumn(false);
  }
  ResetReport();
}

void TppGroup::SetNewPage(bool Value) {
  FNewPage = Value;
  if (Value) SetKeepTogether(false);
  // Unlike the other option setters, this one leaves the report alone while the group is being
  // read or loaded.
  if (!IsReadingOrLoading()) ResetReport();
}

void TppGroup::SetNewColumn(bool Value) {
  FNewColumn = Value;
  if (Value) SetKeepTogether(false);
  ResetReport();
}

void TppGroup::SetHeaderForOrphanedFooter(bool Value) {
  FHeaderForOrphanedFooter = Value;
  ResetReport();
}

void TppGroup::SetReprintOnSubsequentPage(bool Value) {
  FReprintOnSubsequentPage = Value;
  ResetReport();
}

void TppGroup::SetReprintOnSubsequentColumn(bool Value) {
  FReprintOnSubsequentColumn = Value;
  ResetReport();
}

namespace {
// Uses the report's printer, or the shared printer when there is no report.
const IppPrinterResolution* PrinterFor(TppCustomReport* Report) {
  if (Report) return Report->GetPrinter();
  return GetSharedPrinter();
}
}  // namespace

float TppGroup::GetNewPageThreshold() const {
  // The threshold is held in microns and converted to the group's units. A printer is passed only
  // for printer pixels, because that unit depends on the printer's resolution.
  return ConvertFromMicrons(FNewPageThreshold, FUnits, ppVertical, FUnits == utPrinterPixels ? PrinterFor(FReport) : nullptr);
}

float TppGroup::GetNewColumnThreshold() const {
  return ConvertFromMicrons(FNewColumnThreshold, FUnits, ppVertical,
                            FUnits == utPrinterPixels ? PrinterFor(FReport) : nullptr);
}

void TppGroup::SetNewColumnThreshold(float Value) {
  FNewColumnThreshold =
      ConvertToMicrons(FUnits, ppVertical, FUnits == utPrinterPixels ? PrinterFor(FReport) : nullptr, Value);
  ResetReport();
}

void TppGroup::SetNewPageThreshold(float Value) {
  // The property is Stored(false), so it is read only from older streams; current streams carry
  // mmNewPageThreshold through DefineProperties.
  if (HasState(csReading)) {
    FOldThreshold = Value;  // converted by ConvertFromVersion
    return;
  }
  FNewPageThreshold =
      ConvertToMicrons(FUnits, ppVertical, FUnits == utPrinterPixels ? PrinterFor(FReport) : nullptr, Value);
  ResetReport();
}

void TppGroup::SetBreakType(TppBreakType Value) {
  // Has no effect without a report, while the report prints, or when nothing changes. Streaming
  // sets FBreakType directly through the class record instead, so this guard does not apply there.
  if (!FReport || FReport->Printing() || Value == FBreakType) return;
  FBreakType = Value;
  // Makes GetBreakComponent look the component up again under the new break type.
  FLookUpAgain = true;
}

void TppGroup::JoinBreakComponent(TppComponent* Component) {
  // Only text components keep break groups; any other component, or null, is ignored.
  if (Component && Component->IsText()) Component->AddBreakGroup(this);
}

void TppGroup::LeaveBreakComponent(TppComponent* Component) {
  if (Component && Component->IsText()) Component->RemoveBreakGroup(this);
}

void TppGroup::SetBreakName(const std::string& Value) {
  if (Value == FBreakName) return;
  // While streaming, or for a data-field break, the name is kept as given; the component is looked
  // up later in Loaded.
  if (IsReadingOrLoading() || FBreakType == btDataField) {
    FBreakName = Value;
  } else {
    // For a custom-field break, the old component is left first. If the new name does not find a
    // text component, the name is cleared to empty, for example when it names a non-text
    // component.
    LeaveBreakComponent(GetBreakComponent());
    FBreakName = Value;
    TppComponent* Found = FindBreakComponent();
    if (Found && Found->IsText()) JoinBreakComponent(Found);
    else FBreakName.clear();
  }
  FLookUpAgain = true;
  ResetReport();
  GroupChanged();
}

TppComponent* TppGroup::FindBreakComponent() {
  // Clears the cached pointer first, so a failed lookup leaves it null. During reading the search
  // is skipped because components may not exist yet; Loaded repeats the lookup afterwards.
  FBreakComponent = nullptr;
  if (HasState(csReading)) return nullptr;
  if (FReport && FBreakType == btCustomField) FBreakComponent = FReport->FindObjectByName(FBreakName);
  // AddNotify lets Notify clear FBreakComponent when this component is removed.
  if (FBreakComponent) AddNotify(FBreakComponent);
  return FBreakComponent;
}

TppComponent* TppGroup::GetBreakComponent() {
  if (FBreakType == btDataField) {
    FBreakComponent = nullptr;
    return nullptr;
  }
  // The search is repeated when a change has asked for it, or when no component is cached.
  if (FLookUpAgain || !FBreakComponent) FindBreakComponent();
  return FBreakComponent;
}

// ---- pipeline

void TppGroup::SetDataPipeline(TppDataPipeline* Value) {
  if (FDataPipeline) FDataPipeline->RemoveEventNotify(this);
  FDataPipeline = Value;
  if (Value) Value->AddEventNotify(this);  // links both ways too
  // Passes ppopDataChange to this group's own Notify; the override below only acts on ppopRemove,
  // so only the base class handles it.
  Notify(Value, ppopDataChange);
  ResetReport();
}

void TppGroup::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCacheable::Notify(Partner, Operation);
  if (Operation != ppopRemove || !Partner) return;
  // Each pointer is checked separately, so a partner held in more than one role is cleared from
  // every one. Losing the pipeline resets the report because its pages depended on that data.
  if (Partner == FDataPipeline) {
    FDataPipeline = nullptr;
    ResetReport();
  }
  if (Partner == FCacheManager) FCacheManager = nullptr;
  if (Partner == FHeaderBand) FHeaderBand = nullptr;
  if (Partner == FFooterBand) FFooterBand = nullptr;
  if (Partner == FBreakComponent) FBreakComponent = nullptr;
}

void TppGroup::ResolveDataPipeline(const TppDataPipelineList& List) {
  // Only a data-field group with no pipeline yet, but with a name read from the stream, is
  // resolved; a name the list does not find still goes to SetDataPipeline.
  if (FBreakType == btDataField && !FDataPipeline && !FDataPipelineName.empty())
    SetDataPipeline(List.GetDataPipelineForName(FDataPipelineName));
}

void TppGroup::ReplaceDataPipeline(TppDataPipeline* NewPipeline, const std::string& UserName) {
  // The pipeline is replaced only when the current one's user name matches exactly.
  if (FDataPipeline && FDataPipeline->GetUserName() == UserName) SetDataPipeline(NewPipeline);
}

void TppGroup::RenameDataField(const std::string& OldName, const std::string& NewName) {
  // Compares ASCII case-insensitively and changes only the name, with no reset or new caption;
  // RenameBreakComponent compares case-sensitively and acts only on custom-field breaks.
  if (SameTextAscii(FBreakName, OldName)) FBreakName = NewName;
}

void TppGroup::RenameBreakComponent(const std::string& OldName, const std::string& NewName) {
  if (FBreakType != btCustomField || FBreakName != OldName) return;
  FBreakName = NewName;
  GroupChanged();
}

// ---- breaks

std::string TppGroup::GetCurrentValue() {
  // Starts from the last break value, so a data-field group without a pipeline, or a custom-field
  // group without a component, keeps reporting that value. OnGetBreakValue can then change it, and
  // event listeners get the last word through the bound "BreakValue" parameter.
  std::string Value = FBreakValue;
  if (FBreakType == btDataField && FDataPipeline) Value = FDataPipeline->GetFieldAsString(FBreakName);
  else if (FBreakType == btCustomField)
    if (TppComponent* C = GetBreakComponent()) Value = C->GetText();
  if (OnGetBreakValue) OnGetBreakValue(this, Value);
  TraParamList Params;
  Params.AddParam("BreakValue", vkString, nullptr, {}, false, true);
  Params.BindParam(0, &Value);
  SendEventNotify(this, ciGroupGetBreakValue, &Params);
  return Value;
}

void TppGroup::CheckForBreak() {
  FPriorValue = FBreakValue;
  FBreakValue = GetCurrentValue();
  // For example, "A" followed by "A" gives no break, while "A" followed by "B" starts one. A
  // pipeline that reports no records forces a break even when the value is unchanged.
  if (FBreakValue != FPriorValue) StartBreak();
  else if (FDataPipeline && (FDataPipeline->State() & ppdsNoRecords)) StartBreak();
}

void TppGroup::StartBreak() {
  // Nothing here clears the breaking flags; InitializeBreak clears the group's flag.
  FBreaking = true;
  if (FHeaderBand) FHeaderBand->SetBreaking(true);
  if (FFooterBand) FFooterBand->SetBreaking(true);
  SendEventNotify(this, ciGroupBreakStart, nullptr);
}

void TppGroup::InitBreakValue() {
  // Unlike InitializeBreak, this sets only the two values and leaves counters, page numbers and
  // flags as they are.
  FPriorValue = GetCurrentValue();
  FBreakValue = FPriorValue;
}

void TppGroup::InitializeBreak() {
  FBreakNo = 0;
  // Resets the break count to 0 and the page and column numbers to 1, then sends a break-start
  // notice without setting FBreaking.
  FFirstPageNo = FLastPageNo = FFirstColumn = 1;
  FBreakValue = GetCurrentValue();
  FPriorValue = FBreakValue;
  FBreaking = false;
  SendEventNotify(this, ciGroupBreakStart, nullptr);
}

void TppGroup::Init() {
  FFirstPageNo = FLastPageNo = FFirstColumn = 1;
  // Leaves FBreakNo unchanged and clears both values to empty, so the first CheckForBreak
  // afterwards sees a change whenever the current value is not empty.
  FBreakValue.clear();
  FPriorValue.clear();
}

void TppGroup::CheckBeforeGroupBreak() {
  // Fires only for a breaking header band that has neither overflowed nor been partly generated.
  if (FHeaderBand && FHeaderBand->Breaking() && !FHeaderBand->OverFlow() && !FHeaderBand->PartialGeneration())
    DoBeforeGroupBreak();
}

void TppGroup::DoBeforeGroupBreak() {
  if (BeforeGroupBreak) BeforeGroupBreak(this);
  SendEventNotify(this, ciGroupBeforeBreak, nullptr);
}

void TppGroup::DoAfterGroupBreak() {
  if (AfterGroupBreak) AfterGroupBreak(this);
  SendEventNotify(this, ciGroupAfterBreak, nullptr);
}

void TppGroup::UpdateLastPageNo() {
  if (FReport) FLastPageNo = FReport->AbsolutePageNo();
  // After the last page is set, the cached records of the current break are updated to match.
  UpdateCachedPageNos();
}

void TppGroup::DoBeforeHeader() { SendEventNotify(this, ciGroupBeforeHeader, nullptr); }
void TppGroup::DoBeforeFooter() { SendEventNotify(this, ciGroupBeforeFooter, nullptr); }

// ---- page numbers and the cache record

bool TppGroup::GetFirstPage() const { return FReport && FReport->AbsolutePageNo() == FFirstPageNo; }

// For example, with the first page at 3 and the report on absolute page 5, the result is 3.
int TppGroup::GetPageNo() const { return (FReport ? FReport->AbsolutePageNo() : 0) - FFirstPageNo + 1; }

void TppGroup::SaveToCache(int Page) {
  // Value-initialising the record leaves its reserved bytes at 0, as the record layout requires.
  TppGroupCacheRecord R{};
  R.FirstPageNo = FFirstPageNo;
  R.LastPageNo = FLastPageNo;
  R.Breaking = FBreaking ? 1 : 0;
  R.BreakNo = FBreakNo;
  R.FirstColumn = FFirstColumn;
  R.KeptTogether = FKeptTogether ? 1 : 0;
  WriteRecord(Page, R);
}

void TppGroup::RestoreFromCache(int Page) {
  FKeepTogetherSaved = false;  // a restore point belongs to the page it was taken on
  TppGroupCacheRecord R{};
  // When no record exists for the page, the fields keep their current values; FKeepTogetherSaved
  // has already been cleared.
  if (!ReadRecord(Page, R)) return;
  FFirstPageNo = R.FirstPageNo;
  FLastPageNo = R.LastPageNo;
  FBreaking = R.Breaking != 0;
  FBreakNo = R.BreakNo;
  FFirstColumn = R.FirstColumn;
  FKeptTogether = R.KeptTogether != 0;
}

void TppGroup::CacheTruncated(int Pages) {
  TppCacheable::CacheTruncated(Pages);
  // Truncating the cache drops pages, so any keep-together state taken on them no longer applies.
  FKeptTogether = false;
  FKeepTogetherSaved = false;
}

void TppGroup::UpdateCachedPageNos() {
  TStream* Stream = CacheStream();
  if (!Stream || CacheRecordSize() < 1 || CacheCount() < 1) return;
  // Walks backwards from the last cached page and rewrites the first and last page numbers of
  // every record with the current BreakNo, stopping at the first record of another break. For
  // example, a 240-byte stream with 24-byte records holds 10 records, and with CacheCount 2 the
  // walk starts at P = 4.
  const int64_t Records = Round(static_cast<long double>(Stream->Size()) / CacheRecordSize());
  int P = static_cast<int>(Round(static_cast<long double>(Records) / CacheCount())) - 1;
  for (; P >= 0; --P) {
    TppGroupCacheRecord R{};
    if (!ReadRecord(P, R) || R.BreakNo != FBreakNo) break;
    R.FirstPageNo = FFirstPageNo;
    R.LastPageNo = FLastPageNo;
    WriteRecord(P, R);
  }
}

// ---- outline

std::vector<TComponent*> TppGroup::GetOutlineChildren() const {
  std::vector<TComponent*> Children;
  if (!FReport) return Children;
  const int No = GetGroupNo();
  // The last group's children are the sub-reports in the detail band; any other group's child is
  // the next group. For example, with 3 groups, group 1's child is group 2.
  if (No == FReport->GroupCount() - 1) {
    if (TppBand* Detail = FReport->GetDetailBand()) {
      std::vector<TppComponent*> SubReports;
      Detail->GetSubReports(SubReports);
      Children.assign(SubReports.begin(), SubReports.end());
    }
  } else if (No >= 0) {
    Children.push_back(FReport->GetGroup(No + 1));
  }
  return Children;
}

TComponent* TppGroup::GetOutlineParent() const {
  // A child report's first group hangs under the sub-report that prints it, not under the report.
  if (!FReport) return nullptr;
  TppCustomReport* Main = FReport->GetMainReport();
  if (!Main) return nullptr;
  // Returns null when the container found is not a TComponent.
  return dynamic_cast<TComponent*>(
      TppCustomReport::FindObjectContainer(Main, this, TppCustomReport::OutlineChildrenOf));
}

void TppGroup::ResetOutlineReport() { ResetReport(); }

const TClassInfo& TppGroup::GetNodeCreatorClass() const { return TppOutlineGroupNodeCreator::StaticClassInfo(); }

void TppGroup::SetOutlineSettings(const TppOutlineSettings* Value) {
  if (Value) FOutlineSettings->Assign(Value);
}

// ---- streaming

void TppGroup::ReadState(TReader& Reader) {
  // The pipeline name is peeked before the base reads the state, so ResolveDataPipeline can use it
  // afterwards.
  FDataPipelineName = TppHReaderUtils::PeekIdentProperty(Reader, "DataPipeline");
  TppCacheable::ReadState(Reader);
}

void TppGroup::Loaded() {
  // The break-component lookup that was skipped during reading runs here, now that all components
  // are loaded.
  if (FBreakType == btCustomField)
    if (TppComponent* C = FindBreakComponent()) JoinBreakComponent(C);
  TppCacheable::Loaded();
}

void TppGroup::DefineProperties(TFiler* Filer) {
  TppCacheable::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppGroup*>(Filer->Ancestor());
  // Thresholds are streamed in microns, and compared with the ancestor's values when the filer has
  // one.
  TppHReaderUtils::DefineMicrons(*Filer, "mmNewColumnThreshold", FNewColumnThreshold,
                                 Anc ? &Anc->FNewColumnThreshold : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmNewPageThreshold", FNewPageThreshold,
                                 Anc ? &Anc->FNewPageThreshold : nullptr);
  // Written only when the pipeline differs from the ancestor's, as its referenced name or as an
  // empty string.
  Filer->DefineProperty(
      "DataPipelineName", [this](TReader& R) { FDataPipelineName = R.ReadString(); },
      [this](TWriter& W) { W.WriteString(FDataPipeline ? W.ReferencedName(FDataPipeline) : std::string()); },
      !Anc || Anc->FDataPipeline != FDataPipeline);
  // Legacy properties have no writer. FieldName and ReprintOnSubsequent are kept in the FOld
  // fields for ConvertFromVersion, while Left and Top are read and discarded.
  Filer->DefineProperty("FieldName", [this](TReader& R) { FOldFieldName = R.ReadString(); }, nullptr, false);
  Filer->DefineProperty("ReprintOnSubsequent", [this](TReader& R) { FOldReprint = R.ReadBoolean(); }, nullptr,
                        false);
  Filer->DefineProperty("Left", [](TReader& R) { R.SkipValue(); }, nullptr, false);
  Filer->DefineProperty("Top", [](TReader& R) { R.SkipValue(); }, nullptr, false);
}

void TppGroup::ConvertFromVersion(int Version) {
  // Streams older than ppVersionDataField name the break field through FieldName.
  if (Version < ppVersionDataField) FBreakName = FOldFieldName;
  // Up to ppVersionScreenPixels, NewColumn copies NewPage and the single reprint flag applies to
  // both pages and columns. The one threshold, read in the report's units, becomes the micron
  // value of both thresholds. Without a report, none of this is converted.
  if (FReport && Version <= ppVersionScreenPixels) {
    FNewColumn = FNewPage;
    FReprintOnSubsequentPage = FOldReprint;
    FReprintOnSubsequentColumn = FOldReprint;
    const TppUnitType Unit = FReport->Units();
    const int32_t T =
        ConvertToMicrons(Unit, ppVertical, Unit == utPrinterPixels ? PrinterFor(FReport) : nullptr, FOldThreshold);
    FNewPageThreshold = T;
    FNewColumnThreshold = T;
  }
}

// ---- class record

const TClassInfo& TppGroup::StaticClassInfo() {
  using G = TppGroup;
  // BreakType is set straight into the field, so loading it skips SetBreakType's checks and does
  // not request a new component lookup. The two threshold properties are Stored(false) because
  // DefineProperties streams them in microns.
  static const TClassInfo Info =
      TClassDef<G>("TppGroup", &TppCacheable::StaticClassInfo())
          .Event("AfterGroupBreak", &G::AfterGroupBreak)
          .Event("BeforeGroupBreak", &G::BeforeGroupBreak)
          .Prop("BreakName", &G::BreakName, &G::SetBreakName)
          .Prop("BreakType", &G::BreakType, [](G& S, TppBreakType V) { S.FBreakType = V; })
          .Default(btDataField)
          .Prop("DataPipeline", &G::DataPipeline, &G::SetDataPipeline)
          .Prop("HeaderForOrphanedFooter", &G::HeaderForOrphanedFooter, &G::SetHeaderForOrphanedFooter)
          .Default(1)
          .Prop("KeepTogether", &G::KeepTogether, &G::SetKeepTogether)
          .Default(0)
          .Event("OnGetBreakValue", &G::OnGetBreakValue)
          .Prop("NewColumn", &G::NewColumn, &G::SetNewColumn)
          .Default(0)
          .Prop("NewPage", &G::NewPage, &G::SetNewPage)
          .Default(0)
          .Prop("NewColumnThreshold", &G::GetNewColumnThreshold, &G::SetNewColumnThreshold)
          .Stored(false)
          .Prop("NewPageThreshold", &G::GetNewPageThreshold, &G::SetNewPageThreshold)
          .Stored(false)
          .Prop("OutlineSettings", &G::OutlineSettings, &G::SetOutlineSettings)
          .Prop("ResetPageNo", &G::ResetPageNo, &G::SetResetPageNo)
          .Default(0)
          .Prop("ReprintOnSubsequentColumn", &G::ReprintOnSubsequentColumn, &G::SetReprintOnSubsequentColumn)
          .Default(1)
          .Prop("ReprintOnSubsequentPage", &G::ReprintOnSubsequentPage, &G::SetReprintOnSubsequentPage)
          .Default(1)
          .Prop("UserName", &G::GetUserName, &G::SetUserName);
  return Info;
}
