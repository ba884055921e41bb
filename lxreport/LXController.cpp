#include "lxreport/LXController.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "lxreport/LXConsts.h"
#include "lxreport/LXError.h"
#include "lxreport/LXEvEnvironment.h"
#include "lxreport/LXEvaluator.h"
#include "lxreport/LXPrintable.h"
#include "lxreport/LXPrntr.h"
#include "lxreport/VexaRpt.h"
#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DB.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/LocaleCase.h"

namespace {
// Masters never loop (their setters refuse it); deeper than this, a tree is damaged.
constexpr int MaxDepth = 1000;

using TClock = std::chrono::steady_clock;
constexpr TClock::duration MessageInterval = std::chrono::milliseconds(20);
// When the run's thread last handled its messages.
thread_local TClock::time_point LastMessages;

template <class T>
void Forget(std::vector<T*>& List, const TComponent* C) {
  std::erase_if(List, [C](T* X) { return static_cast<const TComponent*>(X) == C; });
}
}  // namespace

bool DataSetReady(const TDataSet* D) { return D && D->Active(); }

namespace {
std::string Named(const TComponent* C) { return C->Name().empty() ? C->ClassName() : "'" + C->Name() + "'"; }

// A band made in code has no name: said by its type, its number among the report's bands of that type
// in print order, and a sub-detail's data set.
std::string BandPlace(const TLXCustomBand* Band, const TCustomVexaRep* Report) {
  if (!Band->Name().empty()) return Format(SLXPlaceBand, {Band->Name()});
  int No = 0;
  if (Report)
    for (const TLXCustomBand* B : Report->BandList()) {
      if (B->BandType() == Band->BandType()) ++No;
      if (B == Band) break;
    }
  std::string Place = Format(SLXPlaceUnnamedBand, {LXBandText::Words[Band->BandType()], No});
  if (auto* Sub = dynamic_cast<const TLXSubDetail*>(Band); Sub && Sub->DataSet())
    Place += Format(SLXPlaceBandData, {Sub->DataSet()->Name()});
  return Place;
}

// A printable without a name: its class and its number among the band's controls.
std::string PrintablePlace(const TLXPrintable* P, const TLXCustomBand* Band) {
  if (!P->Name().empty() || !Band) return Named(P);
  for (int I = 0; I < Band->ControlCount(); ++I)
    if (Band->Controls(I) == P) return Format(SLXPlaceUnnamedPrintable, {P->ClassName(), I + 1});
  return Named(P);
}
}  // namespace

std::string LXRecordPlace(TDataSet* D) {
  std::string Place = Format(SLXPlaceRecord, {D->RecNo(), D->Name()});
  // Its first field that is no blob: usually the key the record is found by.
  for (int I = 0; I < D->FieldCount(); ++I)
    if (TField* Key = D->Fields().Fields(I); !Key->IsBlob())
      return Place + " (" + Key->FieldName() + " = " + (Key->IsNull() ? std::string("NULL") : Key->AsString()) + ")";
  return Place;
}

std::string LXRunPlace(const TComponent* C, bool WithRecord) {
  if (!C) return {};
  const auto* Band = dynamic_cast<const TLXCustomBand*>(C);
  TCustomVexaRep* Report = Band ? Band->Report() : nullptr;
  std::vector<std::string> Parts;
  std::string Place = Named(C);
  if (auto* P = dynamic_cast<const TLXPrintable*>(C)) {
    Report = P->Report();
    Band = dynamic_cast<const TLXCustomBand*>(P->Parent());
    Place = PrintablePlace(P, Band);
    if (Band) Parts.push_back(BandPlace(Band, Report));
  } else if (Band && Band->Name().empty()) {
    Place = BandPlace(Band, Report);
  }
  if (Report && !Report->Name().empty()) Parts.push_back(Format(SLXPlaceReport, {Report->Name()}));
  if (Report && Report->PageNumber() > 0) Parts.push_back(Format(SLXPlacePage, {Report->PageNumber()}));
  // The record only once the walk is under way: before page 1 the run stands on none.
  const bool Walking = WithRecord && Report && Report->PageNumber() > 0;
  if (auto* Walker = Band && Walking ? dynamic_cast<TLXController*>(Band->Controller()) : nullptr;
      Walker && DataSetReady(Walker->DataSet()) && Walker->DataSet()->RecNo() > 0)
    Parts.push_back(LXRecordPlace(Walker->DataSet()));
  for (size_t I = 0; I < Parts.size(); ++I) Place += (I == 0 ? " (" : ", ") + Parts[I];
  return Parts.empty() ? Place : Place + ")";
}

void LXRaiseEvaluationError(const TComponent* Where, const std::string& Expression, const std::string& Message) {
  throw ELXError(Format(SLXExpressionFailed, {Expression, LXRunPlace(Where), Message}));
}

// ---- TLXCustomController

const TClassInfo& TLXCustomController::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXCustomController>("TLXCustomController", &TComponent::StaticClassInfo())
                                     .Factory(nullptr);
  return Info;
}

TLXCustomController::TLXCustomController(TComponent* NamingOwner)
    : TComponent(nullptr), FNamingOwner(NamingOwner), FSelfCheck(this) {}

TLXCustomController::~TLXCustomController() = default;

void TLXCustomController::AttachMaster(TComponent* Value) {
  if (Value == this) return;
  if (Value && !dynamic_cast<TCustomVexaRep*>(Value) && !dynamic_cast<TLXCustomController*>(Value) &&
      !dynamic_cast<TLXControllerBand*>(Value))
    return;
  FMaster = Value;
  if (Value) FreeNotification(Value);
}

void TLXCustomController::CollectChildren() {
  if (HasState(csDestroying)) return;
  FBeforeList.clear();
  FAfterList.clear();
  FGroupList.clear();
  TComponent* Root = nullptr;
  if (auto* C = dynamic_cast<TLXCustomController*>(FSelfCheck))
    Root = C->FNamingOwner;
  else if (FSelfCheck)
    Root = FSelfCheck->Owner();
  CollectFrom(Root, 0);
  if (FSelfCheck != Root) CollectFrom(FSelfCheck, 0);
  ListDataSets();
}

void TLXCustomController::CollectFrom(TComponent* Owner, int Depth) {
  if (!Owner || Depth > MaxDepth) return;
  for (int I = 0; I < Owner->ComponentCount(); ++I) {
    TComponent* C = Owner->Components(I);
    if (C->HasState(csDestroying)) continue;  // going: no pointer to it may stay in the lists
    TLXCustomController* Child = dynamic_cast<TLXCustomController*>(C);
    if (auto* Band = dynamic_cast<TLXControllerBand*>(C)) Child = Band->OwnedController();
    if (Child && Child != this && Child->FMaster && Child->FMaster == FSelfCheck) {
      Child->FParentReport = FParentReport;
      (Child->FPrintBefore ? FBeforeList : FAfterList).push_back(Child);
      Child->CollectChildren();
    } else if (auto* G = dynamic_cast<TLXGroup*>(C); G && G->Master() && G->Master() == FSelfCheck) {
      FGroupList.push_back(G);
      if (FParentReport) G->SetReport(FParentReport);
    }
  }
}

// ---- A run

void TLXCustomController::ProcessMessages() {
  LastMessages = TClock::now();
  if (Application) Application->ProcessMessages();
}

void TLXCustomController::ProcessMessagesBetweenRecords() {
  if (TClock::now() - LastMessages >= MessageInterval) ProcessMessages();
}

bool TLXCustomController::RunCancelled() const {
  // Either side may cancel: the report (a closed preview) or its printer (the progress window).
  TCustomVexaRep* R = FParentReport;
  return R && (R->Cancelled() || (R->ActivePrinter() && R->ActivePrinter()->Cancelled()));
}

void TLXCustomController::PrepareRun() {
  ClearNotifyTargets();
  for (TLXCustomController* C : FBeforeList) C->PrepareRun();
  for (TLXCustomController* C : FAfterList) C->PrepareRun();
  for (TLXGroup* G : FGroupList) G->PrepareGroup();
  FLocalEntry = nullptr;
  if (FParentReport && FNamingOwner)
    FLocalEntry = FParentReport->Functions()->FirstElementOf(FNamingOwner->Name());
}

void TLXCustomController::UnprepareRun() {
  for (TLXCustomController* C : FBeforeList) C->UnprepareRun();
  for (TLXCustomController* C : FAfterList) C->UnprepareRun();
  for (TLXGroup* G : FGroupList) G->UnprepareGroup();
  FLocalEntry = nullptr;
}

void TLXCustomController::Run() {
  if (FPrintIfEmpty) RunEmpty();
}

void TLXCustomController::RunEmpty() {
  RunBeforeControllers();
  RunAfterControllers();
}

// By index: a list may change under a band's events.
void TLXCustomController::RunBeforeControllers() {
  for (size_t I = 0; I < FBeforeList.size(); ++I) FBeforeList[I]->Run();
}

void TLXCustomController::RunAfterControllers() {
  for (size_t I = 0; I < FAfterList.size(); ++I) FAfterList[I]->Run();
}

void TLXCustomController::UpdateLocalValue() {
  TLXEvValue V;
  LocalValue(V);
  TLXEvEnvironment::StoreValue(FLocalEntry, V);
}

void TLXCustomController::BreakGroupsAfter(size_t Index) {
  for (size_t J = Index + 1; J < FGroupList.size(); ++J) FGroupList[J]->ForceBreak();
}

bool TLXCustomController::DetectGroupBreaks() {
  for (size_t I = 0; I < FGroupList.size(); ++I) {
    FGroupList[I]->EvaluateBreak();
    if (FGroupList[I]->Broken()) {
      BreakGroupsAfter(I);
      return true;
    }
  }
  return false;
}

void TLXCustomController::ReprintGroupHeaders() {
  // During a change the groups from the first broken one on are being printed (or closed)
  // anyway; the ones outside them go on and may need their headers on the new page.
  size_t Limit = FGroupList.size();
  if (FChangingGroups)
    for (size_t I = 0; I < FGroupList.size(); ++I)
      if (FGroupList[I]->Broken()) {
        Limit = I;
        break;
      }
  for (size_t I = 0; I < FBeforeList.size(); ++I) FBeforeList[I]->ReprintGroupHeaders();
  // The marks of the change in progress (or of the last test) stay as they were.
  std::vector<bool> Marks;
  for (TLXGroup* G : FGroupList) Marks.push_back(G->Broken());
  TFinally Restore([&] {
    for (size_t I = 0; I < FGroupList.size() && I < Marks.size(); ++I) FGroupList[I]->SetBroken(Marks[I]);
  });
  for (size_t I = 0; I < Limit; ++I) {
    FGroupList[I]->CheckReprint();
    if (!FGroupList[I]->Broken()) continue;
    // The first group to reprint brings every group inside it up to the changing ones.
    for (size_t J = I; J < Limit && J < FGroupList.size(); ++J) FGroupList[J]->PrintGroupHeader();
    break;
  }
  for (size_t I = 0; I < FAfterList.size(); ++I) FAfterList[I]->ReprintGroupHeaders();
}

void TLXCustomController::PrintGroupHeaders() {
  TRestore<bool> Changing(FChangingGroups, true);
  for (size_t I = 0; I < FGroupList.size(); ++I)
    if (FGroupList[I]->Broken()) FGroupList[I]->PrintGroupHeader();
}

void TLXCustomController::PrintGroupFooters() {
  TRestore<bool> Changing(FChangingGroups, true);
  for (size_t I = FGroupList.size(); I-- > 0;)
    if (FGroupList[I]->Broken()) FGroupList[I]->PrintGroupFooter();
}

void TLXCustomController::InvertGroupBreaks() {
  for (TLXGroup* G : FGroupList) G->SetBroken(!G->Broken());
}

void TLXCustomController::AddNotifyTarget(TLXPrintable* P) {
  if (!P) return;
  FNotifyList.push_back(P);
  FreeNotification(P);
}

void TLXCustomController::ClearNotifyTargets() { FNotifyList.clear(); }

void TLXCustomController::NotifyTargets(int32_t Code) {
  for (size_t I = 0; I < FNotifyList.size(); ++I) FNotifyList[I]->ControllerNotify(this, Code);
}

void TLXCustomController::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMaster) FMaster = nullptr;
  if (AComponent == FSelfCheck) FSelfCheck = this;
  Forget(FNotifyList, AComponent);
  Forget(FBeforeList, AComponent);
  Forget(FAfterList, AComponent);
  Forget(FGroupList, AComponent);
}

// ---- TLXController

const TClassInfo& TLXController::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TLXController>("TLXController", &TLXCustomController::StaticClassInfo()).Factory(nullptr);
  return Info;
}

void TLXController::AttachDataSet(TDataSet* Value) {
  FDataSet = Value;
  if (Value) FreeNotification(Value);
}

void TLXController::SetHeaderBand(TLXCustomBand* Value) {
  FHeaderBand = Value;
  if (Value) FreeNotification(Value);
}

void TLXController::SetDetailBand(TLXCustomBand* Value) {
  FDetailBand = Value;
  if (Value && Value != NamingOwner()) FreeNotification(Value);
}

void TLXController::SetFooterBand(TLXCustomBand* Value) {
  FFooterBand = Value;
  if (Value) FreeNotification(Value);
}

void TLXController::ListBands() {
  TCustomVexaRep* R = ParentReport();
  if (!R) return;
  auto Append = [R](TLXCustomBand* B) {
    if (B) R->AppendBandChain(B);
  };
  Append(FHeaderBand);
  for (TLXGroup* G : GroupList()) Append(G);
  for (TLXCustomController* C : BeforeList()) C->ListBands();
  Append(FDetailBand);
  for (TLXCustomController* C : AfterList()) C->ListBands();
  for (auto It = GroupList().rbegin(); It != GroupList().rend(); ++It) Append((*It)->FooterBand());
  Append(FFooterBand);
}

void TLXController::ListDataSets() {
  TCustomVexaRep* R = ParentReport();
  FReadsInRun = false;
  FOpenedForRun = 0;
  TDbReadMoment* Moment = R ? R->ReadMoment() : nullptr;
  if (!Moment || !FDataSet) return;
  // Closed or open, it reads at the run's moment; OpenRunDataSets opens it once the moment reads.
  R->AddRunDataSet(FDataSet);
  Moment->Bind(FDataSet);
  FReadsInRun = true;
}

void TLXCustomController::OpenRunDataSets() {
  for (TLXCustomController* C : FBeforeList) C->OpenRunDataSets();
  for (TLXCustomController* C : FAfterList) C->OpenRunDataSets();
}

void TLXController::OpenRunDataSets() {
  // A master or detail the application left closed is opened for the run, as a query the run reads
  // anew would be, and closed again after it: its expressions name its fields.
  if (FReadsInRun && !FDataSet->Active()) {
    try {
      FDataSet->Open();
    } catch (const Exception& E) {
      throw ELXError(Format(SLXDataSetNotOpened, {FDataSet->Name(), E.Message()}));
    }
    FOpenedForRun = FDataSet->Opening();
  }
  TLXCustomController::OpenRunDataSets();
}

void TLXController::UnprepareRun() {
  TLXCustomController::UnprepareRun();
  // Closed only while it is in the opening the run made: one the application opened again since,
  // or has a record being changed in, stays as the application left it.
  if (FOpenedForRun != 0 && FDataSet && FDataSet->Active() && FDataSet->Opening() == FOpenedForRun &&
      FDataSet->State() == dsBrowse)
    FDataSet->Close();
  FOpenedForRun = 0;
  FReadsInRun = false;
}

void TLXController::PrepareRun() {
  TLXCustomController::PrepareRun();
  // A sub-detail's record source, when it has one.
  if (auto* S = dynamic_cast<TLXSubDetail*>(SelfCheck()); S && S->OnNeedData) OnNeedData = S->OnNeedData;
  FPushParameters = false;
  auto* Q = dynamic_cast<TQuery*>(FDataSet);
  TCustomVexaRep* R = ParentReport();
  if (!Q || !R) return;
  for (int I = 0; I < Q->ParamCount(); ++I) {
    const TParam* P = Q->Params()[I];
    if (R->Functions()->IndexOf(AnsiUpperCase(P->Name())) >= 0) FPushParameters = true;
    // Neither the run nor the application gives it a value: it would select nothing for every record.
    else if (P->IsNull()) throw ELXError(Format(SLXParameterUnnamed, {P->Name(), Q->Name()}));
  }
}

void TLXController::RunEmpty() {
  TCustomVexaRep* R = ParentReport();
  if (!R) return;
  R->PlaceBand(FHeaderBand);
  RunBeforeControllers();
  R->PlaceBand(FDetailBand);
  RunAfterControllers();
  R->PlaceBand(FFooterBand);
}

namespace {
// A controller's walk over its data set: where it stands in its own reading. A report printed from
// inside the events of another over the same data set reads it anew, at a moment of its own; the
// walk it disturbed takes its reading and its place back before it moves on. The application
// closing the data set ends the run, naming it.
class TWalk {
public:
  TWalk(TDataSet* D, TLXCustomBand* Where, const TCustomVexaRep* Report)
      : FD(D), FWhere(Where), FReport(Report), FOpening(D->Opening()) {
    for (TWalk* W : Walks)
      if (W->FD == D) W->FDisturbed = true;
    // A parameter query's values, as this walk selected with them.
    if (auto* Q = dynamic_cast<TQuery*>(D))
      for (int I = 0; I < Q->ParamCount(); ++I) FParams.push_back(*Q->Params()[I]);
    Moved();
    Walks.push_back(this);
  }
  ~TWalk() { std::erase(Walks, this); }
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;

  // Report's walks, outermost first (a sub-detail's parameters follow its master's record).
  static void KeepAll(const TCustomVexaRep* Report) {
    for (size_t I = 0; I < Walks.size(); ++I)
      if (Walks[I]->FReport == Report) Walks[I]->Keep();
  }

  // After the walk's own move.
  void Moved() {
    FRecNo = FD->RecNo();
    FEof = FD->Eof();
  }
  // Before the walk moves or leaves its record to the bands: its reading and its place as it left them.
  void Keep() {
    if (!FD->Active() || (FD->Opening() != FOpening && !FDisturbed))
      throw ELXError(Format(SLXDataSetClosedInRun, {FD->Name(), LXRunPlace(FWhere)}));
    if (FDisturbed) {
      if (auto* Q = dynamic_cast<TQuery*>(FD); Q && !FParams.empty()) {
        Q->Close();
        for (int I = 0; I < Q->ParamCount() && I < static_cast<int>(FParams.size()); ++I)
          Q->Params()[I]->AssignParam(FParams[static_cast<size_t>(I)]);
        Q->Open();
      } else {
        // Bound again to this run's moment: read as this run read it.
        FD->ReadAnew();
      }
      FOpening = FD->Opening();
      FDisturbed = false;
    } else if (FD->RecNo() == FRecNo && FD->Eof() == FEof) {
      return;
    }
    if (FRecNo > 0 && !FD->MoveTo(FRecNo - 1))
      throw ELXError(Format(SLXDataSetLostPlace, {FD->Name(), LXRunPlace(FWhere)}));
    if (FEof) FD->Next();
  }

private:
  static thread_local std::vector<TWalk*> Walks;
  TDataSet* FD;
  TLXCustomBand* FWhere;
  const TCustomVexaRep* FReport;
  uint64_t FOpening;
  std::vector<TParam> FParams;
  int64_t FRecNo = 0;
  bool FEof = false;
  bool FDisturbed = false;
};
thread_local std::vector<TWalk*> TWalk::Walks;
}  // namespace

void LXKeepRunPlaces(const TCustomVexaRep* Report) { TWalk::KeepAll(Report); }

void TLXController::Run() {
  for (TLXGroup* G : GroupList()) G->SetHasValue(false);
  TCustomVexaRep* R = ParentReport();
  bool Designing = SelfCheck() && SelfCheck()->HasState(csDesigning);
  // A data set the run opened or found open and the application closed since: never an empty detail.
  if (FReadsInRun && !DataSetReady(FDataSet))
    throw ELXError(Format(SLXDataSetClosedInRun, {FDataSet ? FDataSet->Name() : std::string(), LXRunPlace(FDetailBand)}));
  if (!R || (!DataSetReady(FDataSet) && !OnNeedData)) {
    if (PrintIfEmpty()) RunEmpty();
    return;
  }
  bool MoreData = true;
  bool UseDataSet = DataSetReady(FDataSet);
  int64_t Count = 1;
  auto* Rep = dynamic_cast<TVexaRep*>(R);
  std::optional<TWalk> Walk;
  if (UseDataSet) {
    // Not the reading of an earlier run: the rows as they are at this run's moment.
    if (TDbReadMoment* Moment = R->ReadMoment()) Moment->Bind(FDataSet);
    if (FPushParameters) PushReportVariablesToQuery(dynamic_cast<TQuery*>(FDataSet), R->Functions());
    FDataSet->ReadAnew();
    if (FOpenedForRun != 0 && FPushParameters) FOpenedForRun = FDataSet->Opening();
    Walk.emplace(FDataSet, FDetailBand, R);
    MoreData = !FDataSet->Eof();
    if (Rep) Count = Rep->DataSetRecordCount();
    if (!MoreData && PrintIfEmpty()) RunEmpty();
  } else if (OnNeedData && !Designing) {
    OnNeedData(SelfCheck(), MoreData);
  }
  // Before the walk's next move, and before bands read its record once more.
  auto Keep = [&] {
    if (Walk) Walk->Keep();
  };
  auto Move = [&](void (TDataSet::*Step)()) {
    Keep();
    (FDataSet->*Step)();
    Walk->Moved();
  };
  FDetailNumber = 0;
  if (FDetailBand) FDetailBand->SetController(this);
  if (!MoreData) return;
  auto* ReportSelf = dynamic_cast<TCustomVexaRep*>(SelfCheck());
  // A sub-detail starts once for every record of its master.
  if (ReportSelf) ProcessMessages();
  else ProcessMessagesBetweenRecords();
  if (RunCancelled()) return;
  if (FHeaderBand) {
    R->PlaceBand(FHeaderBand);
    if (ReportSelf) R->SetSkipNextPageBreak(true);
  }
  if ((R->PageNumber() <= 1 || R->AppendRun()) && ReportSelf)
    if (TLXCustomBand* ColumnHeader = R->BandOfType(rbColumnHeader); ColumnHeader && ColumnHeader->Enabled()) {
      R->PlaceBand(ColumnHeader);
      R->SetSkipNextPageBreak(true);
    }
  Keep();
  DetectGroupBreaks();
  bool Progress = Rep && UseDataSet && Rep->DataSet() == FDataSet && Count != 0;
  while (MoreData) {
    ProcessMessagesBetweenRecords();
    if (RunCancelled()) return;  // no footers
    ++FDetailNumber;
    Keep();
    PrintGroupHeaders();
    Keep();
    RunBeforeControllers();
    Keep();
    R->PlaceBand(FDetailBand);
    Keep();
    RunAfterControllers();
    if (UseDataSet) {
      Move(&TDataSet::Next);
      MoreData = !FDataSet->Eof();
    } else {
      MoreData = false;
      if (OnNeedData && !Designing) OnNeedData(SelfCheck(), MoreData);
    }
    if (DetectGroupBreaks()) {
      // The footers see the last record of the group that closes.
      if (UseDataSet) Move(&TDataSet::Prior);
      PrintGroupFooters();
      if (UseDataSet) Move(&TDataSet::Next);
    }
    if (Progress && R->ActivePrinter())
      R->ActivePrinter()->SetProgress(static_cast<int32_t>(int64_t(FDetailNumber) * 100 / Count));
  }
  if (RunCancelled()) return;
  InvertGroupBreaks();
  Keep();
  PrintGroupFooters();
  if (FFooterBand) {
    if (R->PageNumber() == 0) R->AdvancePage();
    Keep();
    R->PlaceBand(FFooterBand);
  }
}

namespace {
// The parameter takes the value by the value's own kind: a REAL master column gives a float, a
// 64-bit key an integer, whatever the parameter held before. A date or time parameter converts a
// text as the platform does; a variable that is one field alone passes its null as a null (which
// pairs with nothing, as in SQL) and its dates as dates. A null, a field's or an expression's over
// one ("Suppliers.Id + 0"), is passed as a null.
void SetParamValue(TParam* P, const TLXEvValue& Value, const TLXFieldAccess* Field) {
  const TFieldType Declared = P->DataType();
  if (Value.Kind == evNull || (Field && Field->IsNull())) return P->Clear();
  if (Field && Field->Kind() == TLXFieldKind::fkDate) return P->SetAsDate(Field->AsDateTime());
  if (Field && Field->Kind() == TLXFieldKind::fkDateTime) return P->SetAsDateTime(Field->AsDateTime());
  switch (Value.Kind) {
    case evString:
      if (Declared == ftDate) return P->SetAsDate(StrToDate(Value.Text()));
      if (Declared == ftTime) return P->SetAsTime(StrToTime(Value.Text()));
      if (Declared == ftDateTime) return P->SetAsDateTime(StrToDateTime(Value.Text()));
      return P->SetAsString(Value.Text());
    case evInteger:
      P->SetAsInteger(Value.Integer);
      // A small integer parameter stays one.
      if (Declared == ftSmallint || Declared == ftWord) P->SetDataType(Declared);
      return;
    case evFloat:
      P->SetAsFloat(Value.Float);
      if (Declared == ftCurrency || Declared == ftBCD) P->SetDataType(Declared);
      return;
    default: return P->SetAsBoolean(Value.Boolean);
  }
}
}  // namespace

void PushReportVariablesToQuery(TQuery* Query, TLXEvEnvironment* Environment) {
  if (!Query || !Environment) return;
  Query->Close();
  for (int I = 0; I < Query->ParamCount(); ++I) {
    TParam* P = Query->Params()[I];
    if (Environment->IndexOf(P->Name()) < 0) continue;
    TLXEvValue V;
    Environment->ValueOf(P->Name(), V);
    // A parameter left as it was would select another master's details.
    try {
      if (V.Kind == evError) throw ELXError(V.Text());
      SetParamValue(P, V, Environment->FieldOf(P->Name()));
    } catch (const Exception& E) {
      throw ELXError(Format(SLXParameterFailed, {P->Name(), Query->Name(), E.Message()}));
    }
  }
  Query->Open();
}

void TLXController::Notification(TComponent* AComponent, TOperation Operation) {
  TLXCustomController::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FHeaderBand) FHeaderBand = nullptr;
  if (AComponent == FDetailBand) FDetailBand = nullptr;
  if (AComponent == FFooterBand) FFooterBand = nullptr;
  if (AComponent == static_cast<TComponent*>(FDataSet)) FDataSet = nullptr;
}

// ---- TLXGroup

const TClassInfo& TLXGroup::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXGroup>("TLXGroup", &TLXCustomBand::StaticClassInfo())
                                     .Prop("Expression", &TLXGroup::Expression, &TLXGroup::SetExpression)
                                     .Prop("FooterBand", &TLXGroup::FooterBand, &TLXGroup::SetFooterBand)
                                     .Prop("Master", &TLXGroup::Master, &TLXGroup::SetMaster)
                                     .Prop("ReprintOnNewPage", &TLXGroup::ReprintOnNewPage,
                                           &TLXGroup::SetReprintOnNewPage)
                                     .Default(0);
  return Info;
}

TLXGroup::TLXGroup(TComponent* AOwner) : TLXCustomBand(AOwner), FEvaluator(std::make_unique<TLXEvaluator>()) {
  SetBandType(rbGroupHeader);
}

TLXGroup::~TLXGroup() = default;

void TLXGroup::PrepareGroup() {
  TCustomVexaRep* R = Report();
  if (R) {
    FEvaluator->AssignDataSets(R->DataSets());
    FEvaluator->SetEnvironment(R->Functions());
  }
  FEvaluator->Compile(FExpression);
  FHasValue = false;
  FHeaderPage = 1;
}

void TLXGroup::UnprepareGroup() { FEvaluator->Discard(); }

void TLXGroup::PrintGroupHeader() {
  if (Report()) Report()->PlaceBand(this);
  FOpen = true;
  if (Report()) FHeaderPage = Report()->PageNumber();
}

void TLXGroup::PrintGroupFooter() {
  if (FFooterBand && Report()) Report()->PlaceBand(FFooterBand);
  FOpen = false;
}

namespace {
bool SameValue(const TLXEvValue& A, const TLXEvValue& B) {
  if (A.Kind != B.Kind) return false;
  switch (A.Kind) {
    case evInteger: return A.Integer == B.Integer;
    case evFloat: return A.Float == B.Float;
    case evString: return A.Text() == B.Text();
    case evBoolean: return A.Boolean == B.Boolean;
    default: return true;  // two errors never break; nulls group together, as SQL's GROUP BY has them
  }
}
}  // namespace

void TLXGroup::CurrentValue(TLXEvValue& V) {
  FEvaluator->CurrentValue(V);
  // A group without an expression breaks once, at the first record; one whose expression fails
  // would print its records as one group.
  if (V.Kind == evError && !Trim(FExpression).empty()) LXRaiseEvaluationError(this, FExpression, V.Text());
}

void TLXGroup::EvaluateBreak() {
  FBroken = false;
  if (!FHasValue) {
    ForceBreak();
    return;
  }
  TLXEvValue V;
  CurrentValue(V);
  FBroken = !SameValue(V, FLastValue);
  if (FBroken) FLastValue = V;
}

void TLXGroup::ForceBreak() {
  CurrentValue(FLastValue);
  FBroken = true;
  FHasValue = true;
}

void TLXGroup::CheckReprint() {
  int32_t Page = Report() ? Report()->PageNumber() : 0;
  FBroken = FReprintOnNewPage && FOpen && Page != FHeaderPage;
  if (FBroken) FHeaderPage = Page;
}

void TLXGroup::SetFooterBand(TLXBand* Value) {
  FFooterBand = Value;
  if (Value) {
    Value->SetBandType(rbGroupFooter);
    FreeNotification(Value);
  }
}

void TLXGroup::SetMaster(TComponent* Value) {
  if (!dynamic_cast<TLXControllerBand*>(Value) && !dynamic_cast<TCustomVexaRep*>(Value)) return;
  FMaster = Value;
  if (Report() && !HasState(csLoading) && !Report()->HasState(csDestroying)) {
    Report()->OrderBands();
    Report()->LayoutBands();
  }
  FreeNotification(Value);
}

void TLXGroup::SetParent(THeadlessWinControl* AParent) {
  TLXCustomBand::SetParent(AParent);
  if (!FMaster)
    if (auto* R = dynamic_cast<TCustomVexaRep*>(Parent())) SetMaster(R);
}

void TLXGroup::Notification(TComponent* AComponent, TOperation Operation) {
  TLXCustomBand::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FFooterBand) FFooterBand = nullptr;
  if (AComponent == FMaster) FMaster = nullptr;
}
