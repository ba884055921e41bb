/*
 * Implements the band kinds' shared generation and the detail band. Each TppCustomBand owns a
 * TOwnGeneration, which routes every generation hook back to the band's own virtual operation, and
 * those operations in turn call the Base... behaviour. The detail band builds a vertical or
 * horizontal band engine at each Init, and its BandGeneration answers that engine instead, so that
 * state and generation move there. Page cache records are zero-filled structs written per page,
 * and the detail band appends its bands-per-record count. The detail band also tracks its own data
 * pipeline by pointer and by streamed name, and carries its objects over when the pipeline
 * changes.
 */
#include "ppreport/generation/ppBands.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppComponent.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppReaderUtils.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/generation/ppBandEngine.h"
#include "ppreport/generation/ppGroupBands.h"
#include "ppreport/generation/ppPageBands.h"

// btHeader and btPageStyle share the header bit, and any kind not listed answers 0.
uint16_t ppBandKindBit(TppBandType Kind) {
  switch (Kind) {
    case btTitle: return pcTitle;
    case btSummary: return pcSummary;
    case btHeader:
    case btPageStyle: return pcHeader;
    case btFooter: return pcFooter;
    case btColumnHeader: return pcColumnHeader;
    case btColumnFooter: return pcColumnFooter;
    case btGroupHeader: return pcGroupHeader;
    case btGroupFooter: return pcGroupFooter;
    case btDetail: return pcDetail;
  }
  return 0;
}

// The number is right-aligned in eight columns, so string order matches numeric order for
// non-negative numbers of up to eight digits. For example, 5 gives "       5" and 12 gives "
// 12", and the first sorts first because a space sorts below a digit.
std::string ppBandSortKey(int Number) { return Format("%8d", {Number}); }

// The band's own generation: every hook is the band's virtual operation.
class TppCustomBand::TOwnGeneration : public TppBandGeneration {
public:
  // Only forwards each hook, so RunGeneration, run from TppBandGeneration, reaches whatever each
  // band class overrides.
  explicit TOwnGeneration(TppCustomBand* Band) { SetGenerationBand(Band); }
  void CheckPrintPosition() override { GenerationBand()->CheckPrintPosition(); }
  void CheckNewPage() override { GenerationBand()->CheckNewPage(); }
  void CompleteGeneration() override { GenerationBand()->CompleteGeneration(); }
  void AfterBandGenerate() override { GenerationBand()->AfterBandGenerate(); }
  void CheckPrintOnPage() override { GenerationBand()->CheckPrintOnPage(); }
  void BeforeBandGenerate() override { GenerationBand()->BeforeBandGenerate(); }
  void BeginBandGeneration() override { GenerationBand()->BeginBandGeneration(); }
  void CalcBandPrintPosition() override { GenerationBand()->CalcBandPrintPosition(); }
  void ExtensionHook(TppPage* Page) override { GenerationBand()->ExtensionHook(Page); }
  bool IsPageStartBand() override { return GenerationBand()->IsPageStartBand(); }
  void UpdateSpaceUsed() override { GenerationBand()->UpdateSpaceUsed(); }
};

const TClassInfo& TppCustomBand::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppCustomBand>("TppCustomBand", &TppBand::StaticClassInfo());
  return Info;
}

// The generation object is created with the band. The record size matches the base cache record,
// and the partial adjustment starts as the band's full height.
TppCustomBand::TppCustomBand(TComponent* AOwner) : TppBand(AOwner), FGeneration(new TOwnGeneration(this)) {
  SetCacheRecordSize(sizeof(TppBandCacheRecord));
  State().PartialAdjustment = mmHeight();
}

TppCustomBand::~TppCustomBand() { BeforeDestruction(); }

TppBandGeneration& TppCustomBand::BandGeneration() { return *FGeneration; }

TppCustomEngine* TppCustomBand::Engine() const { return Report() ? Report()->Engine() : nullptr; }

// Null unless the main report is printing. Otherwise it is the object at the resume position of
// whichever generation BandGeneration answers.
TppComponent* TppCustomBand::CurrentObject() const {
  TppCustomReport* R = Report();
  if (!R || !R->GetMainReport()->Printing()) return nullptr;
  return BandGeneration().ResumeObject();
}

// ---- the common behaviour

void TppCustomBand::CheckPrintPosition() { BandGeneration().BaseCheckPrintPosition(); }

// The base kind never moves generation to another band.
TppCustomBand* TppCustomBand::CheckNewPage() { return this; }

// Objects end first. The after-print event is skipped only when the band ran out of space without
// overflowing.
void TppCustomBand::CompleteGeneration() {
  BandGeneration().EndObjects();
  if (!GetOutOfSpace() || GetOverFlow()) DoAfterPrint();
}

void TppCustomBand::AfterBandGenerate() { DoAfterGenerate(); }

void TppCustomBand::CheckPrintOnPage() {}

void TppCustomBand::BeforeBandGenerate() { DoBeforeGenerate(); }

// The order of the steps matters: the record advances before the objects begin and before the
// before-print event, so both see the new record.
void TppCustomBand::BeginBandGeneration() {
  // A header shows the record that prints below it.
  if (IsPageStartBand())
    if (TppCustomEngine* E = Engine()) E->AdvanceRecord();
  BandGeneration().BeginObjects();
  DoBeforePrint();
}

void TppCustomBand::CalcBandPrintPosition() { BandGeneration().BaseCalcBandPrintPosition(); }

void TppCustomBand::ExtensionHook(TppPage*) {}

void TppCustomBand::UpdateSpaceUsed() { BandGeneration().BaseUpdateSpaceUsed(); }

// ---- TppBand

void TppCustomBand::Generate() { BandGeneration().RunGeneration(); }

// The base Init runs first, and then the resume state is cleared and the generation lists are
// rebuilt.
void TppCustomBand::Init() {
  TppBand::Init();
  BandGeneration().InitGeneration();
}

void TppCustomBand::SaveToCache(int Page) {
  // Value-initialised, so the reserved bytes stay 0 as the record layout requires.
  TppBandCacheRecord R{};
  FillCacheRecord(R);
  WriteRecord(Page, R);
}

void TppCustomBand::RestoreFromCache(int Page) {
  TppBandCacheRecord R{};
  // When no record is read for Page, the current state is left as it is.
  if (ReadRecord(Page, R)) TakeCacheRecord(R);
}

// ---- TppBasicBand

const TClassInfo& TppBasicBand::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppBasicBand>("TppBasicBand", &TppCustomBand::StaticClassInfo());
  return Info;
}

TppBasicBand::~TppBasicBand() { BeforeDestruction(); }

// ---- TppDetailBand

const TClassInfo& TppDetailBand::StaticClassInfo() {
  using B = TppDetailBand;
  static const TClassInfo Info = TClassDef<B>("TppDetailBand", &TppBasicBand::StaticClassInfo())
                                     .Prop("BandsPerRecord", &B::BandsPerRecord, &B::SetBandsPerRecord)
                                     .Default(1)
                                     .Prop("ColumnTraversal", &B::ColumnTraversal, &B::SetColumnTraversal)
                                     .Default(ctTopToBottom)
                                     .Prop("BottomOffset", &B::GetBottomOffset, &B::SetBottomOffset)
                                     .Stored(false)
                                     .Prop("PrintCount", &B::PrintCount, &B::SetPrintCount)
                                     .Default(0)
                                     .Prop("PrintHeight", &B::PrintHeight, &B::SetPrintHeight)
                                     .Default(phStatic)
                                     .Prop("PrintPosition", &B::GetPrintPosition, &B::SetPrintPosition)
                                     .Stored(false);
  return Info;
}

TppDetailBand::TppDetailBand(TComponent* AOwner) : TppBasicBand(AOwner) {
  // The detail band caches a larger record than the base band.
  SetCacheRecordSize(sizeof(TppDetailBandCacheRecord));
  SetPrintCount(0);  // the print mode of the kind
  // What the state reads before the first run made a band engine.
  TppBandGenerationState& S = State();
  // Until Init builds an engine, BandGeneration answers the band's own generation, so its state is
  // seeded as already complete with no resume position.
  S.GenerationComplete = true;
  S.ObjectListIndex = S.ObjectIndex = -1;
}

TppDetailBand::~TppDetailBand() { BeforeDestruction(); }

// Stops pipeline notifications and drops the engine before the base teardown runs.
void TppDetailBand::Destroying() {
  if (FDataPipeline) {
    RemoveNotify(FDataPipeline);
    FDataPipeline = nullptr;
  }
  FBandEngine.reset();
  TppBasicBand::Destroying();
}

void TppDetailBand::SetBandsPerRecord(int Value) {
  // Values below 1 are clamped, so 0 or -3 become 1. Reset follows any change.
  FBandsPerRecord = Value < 1 ? 1 : Value;
  Reset();
}

void TppDetailBand::SetColumnTraversal(TppColumnTraversalType Value) {
  FColumnTraversal = Value;
  Reset();
  // Left-to-right traversal cannot have dynamic height, so switching to it turns an existing
  // dynamic height into static.
  if (PrintHeight() == phDynamic && Value == ctLeftToRight) TppBasicBand::SetPrintHeight(phStatic);
}

void TppDetailBand::SetPrintHeight(TppPrintHeightType Value) {
  // A dynamic height asked for while traversal is left to right is ignored.
  if (Value == phDynamic && FColumnTraversal == ctLeftToRight) return;
  TppBasicBand::SetPrintHeight(Value);
}

TppDataPipeline* TppDetailBand::GetDataPipeline() const {
  return FDataPipeline ? FDataPipeline : TppBasicBand::GetDataPipeline();
}

void TppDetailBand::SetDataPipeline(TppDataPipeline* Value) {
  // Assigning the report's own pipeline is ignored, and so is assigning the current one.
  if (Report() && Value == Report()->DataPipeline()) return;
  if (Value == FDataPipeline) return;
  // The objects that followed the band (its own pipeline or the report's) follow it on.
  TppDataPipeline* Old = GetDataPipeline();
  if (FDataPipeline) RemoveNotify(FDataPipeline);
  FDataPipeline = Value;
  if (Value) AddNotify(Value);
  Reset();
  // While reading or loading, or under that design-state bit, only the pointer and the
  // notification change. The streamed name and the objects stay as they are.
  if (IsReadingOrLoading() || (DesignState() & 128)) return;
  FDataPipelineName = Value ? Value->Name() : std::string();
  // Only data-aware objects that follow their parent's pipeline are moved. An object with its own
  // pipeline moves when that pipeline was the old effective one. An object with none moves when
  // its DataField is empty, or when Value has that field: DataField "Amount" moves only if
  // Value->IndexOfFieldName("Amount") is not -1.
  for (int I = 0; I < GetObjectCount(); ++I) {
    TppComponent* C = GetObjects(I);
    if (!C->IsDataAware() || !C->ParentDataPipeline()) continue;
    TppDataPipeline* Own = C->GetDataPipeline();
    const bool Take =
        Own ? Own == Old : C->DataField().empty() || (Value && Value->IndexOfFieldName(C->DataField()) != -1);
    if (Take) C->SetDataPipeline(Value);
  }
}

void TppDetailBand::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppBasicBand::Notify(Partner, Operation);
  if (!Partner) return;
  if (Partner != FDataPipeline) return;
  // On removal the pointer is only cleared, with no RemoveNotify call. A data change only resets
  // the band.
  if (Operation == ppopRemove) {
    FDataPipeline = nullptr;
    Reset();
  } else if (Operation == ppopDataChange) {
    Reset();
  }
}

void TppDetailBand::ResolveDataPipeline(const TppDataPipelineList& List) {
  // The name streamed in is resolved against List only when no pipeline is set yet.
  if (!FDataPipeline && !FDataPipelineName.empty())
    if (TppDataPipeline* P = List.GetDataPipelineForName(FDataPipelineName)) SetDataPipeline(P);
  TppBasicBand::ResolveDataPipeline(List);
}

void TppDetailBand::ReplaceDataPipeline(TppDataPipeline* NewPipeline, const std::string& UserName) {
  // The own pipeline is swapped only when its user name matches exactly. The base then applies its
  // own replacement.
  if (FDataPipeline && FDataPipeline->GetUserName() == UserName) SetDataPipeline(NewPipeline);
  TppBasicBand::ReplaceDataPipeline(NewPipeline, UserName);
}

void TppDetailBand::DefineProperties(TFiler* Filer) {
  TppBasicBand::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppDetailBand*>(Filer->Ancestor());
  // Stored only when the band has a pipeline whose Name differs from the ancestor's. Reading keeps
  // just the name, which ResolveDataPipeline later turns into a pointer.
  const bool Store =
      FDataPipeline && !(Anc && Anc->FDataPipeline && Anc->FDataPipeline->Name() == FDataPipeline->Name());
  Filer->DefineProperty(
      "DataPipeline", [this](TReader& R) { FDataPipelineName = R.ReadIdent(); },
      [this](TWriter& W) { W.WriteIdent(W.ReferencedName(FDataPipeline)); }, Store);
  // Properties of older streams.
  Filer->DefineProperty(
      "DataSource", [](TReader& R) { R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty(
      "NoRecordsAction", [](TReader& R) { R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty(
      "SkipWhenNoRecords", [](TReader& R) { R.ReadBoolean(); }, nullptr, false);
}

void TppDetailBand::ReadState(TReader& Reader) {
  // The pipeline name is peeked before the base reads the state.
  FDataPipelineName = TppHReaderUtils::PeekIdentProperty(Reader, "DataPipeline");
  TppBasicBand::ReadState(Reader);
}

std::string TppDetailBand::GetDefaultCaption() const { return LanguageString(189); }

int TppDetailBand::BandsPerRecordCount() const { return FBandEngine ? FBandEngine->BandsPerRecordCount() : 0; }

TppBandGeneration& TppDetailBand::BandGeneration() {
  // The engine, once built, replaces the band's own generation for all callers.
  if (FBandEngine) return *FBandEngine;
  return TppCustomBand::BandGeneration();
}

void TppDetailBand::Init() {
  TppCustomReport* R = Report();
  // A new engine for the run; the old one goes only after its state is no longer reached.
  std::unique_ptr<TppDetailBandEngine> Engine;
  // A horizontal engine is chosen only for left-to-right traversal in a report of two or more
  // columns. In every other case the engine is vertical.
  if (FColumnTraversal == ctLeftToRight && R && R->Columns() >= 2)
    Engine = std::make_unique<TppHorizontalBandEngine>();
  else
    Engine = std::make_unique<TppVerticalBandEngine>();
  Engine->SetBand(this);
  // The engine's events call back into the band's Do... methods, so handlers on the band fire as
  // they would under its own generation.
  Engine->BeforePrint = [this](TObject*) { DoBeforePrint(); };
  Engine->AfterPrint = [this](TObject*) { DoAfterPrint(); };
  Engine->BeforeGenerate = [this](TObject*) { DoBeforeGenerate(); };
  Engine->AfterGenerate = [this](TObject*) { DoAfterGenerate(); };
  FBandEngine = std::move(Engine);
  // The engine is initialised only after it is installed, so that BandGeneration already answers
  // the new engine.
  FBandEngine->Init();
}

void TppDetailBand::Generate() {
  // Builds the engine lazily when Generate runs before any Init.
  if (!FBandEngine) Init();
  FBandEngine->Generate();
}

void TppDetailBand::EndOfPage() {
  TppCustomBand::EndOfPage();
  // The band's own end of page runs first, then the engine's.
  if (FBandEngine) FBandEngine->EndOfPage();
}

void TppDetailBand::SaveToCache(int Page) {
  TppDetailBandCacheRecord R{};
  FillCacheRecord(R.Band);
  // The common part is filled exactly as the base band fills it, and the engine's count follows
  // it. The count is 0 when there is no engine.
  R.BandsPerRecordCount = BandsPerRecordCount();
  WriteRecord(Page, R);
}

void TppDetailBand::RestoreFromCache(int Page) {
  TppDetailBandCacheRecord R{};
  if (!ReadRecord(Page, R)) return;
  TakeCacheRecord(R.Band);
  // The saved count is applied only when an engine exists to take it.
  if (FBandEngine) FBandEngine->SetBandsPerRecordCount(R.BandsPerRecordCount);
}

// ---- start-up

void InitializeBandsUnit() {
  // Registers the nine band classes and the traversal enum type. Finalize removes the enum first,
  // then the classes.
  RegisterPPClasses({&TppHeaderBand::StaticClassInfo(), &TppTitleBand::StaticClassInfo(),
                     &TppDetailBand::StaticClassInfo(), &TppSummaryBand::StaticClassInfo(),
                     &TppFooterBand::StaticClassInfo(), &TppGroupHeaderBand::StaticClassInfo(),
                     &TppGroupFooterBand::StaticClassInfo(), &TppColumnHeaderBand::StaticClassInfo(),
                     &TppColumnFooterBand::StaticClassInfo()});
  RegisterEnumType("TppColumnTraversalType", EnumInfo<TppColumnTraversalType>());
}

void FinalizeBandsUnit() {
  UnregisterEnumType("TppColumnTraversalType");
  UnregisterPPClasses({&TppHeaderBand::StaticClassInfo(), &TppTitleBand::StaticClassInfo(),
                       &TppDetailBand::StaticClassInfo(), &TppSummaryBand::StaticClassInfo(),
                       &TppFooterBand::StaticClassInfo(), &TppGroupHeaderBand::StaticClassInfo(),
                       &TppGroupFooterBand::StaticClassInfo(), &TppColumnHeaderBand::StaticClassInfo(),
                       &TppColumnFooterBand::StaticClassInfo()});
}
