// The report's master pipeline and how band objects and groups follow it.
#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppTemplate.h"

// Keeps the report's master pipeline and the pipelines of its band objects and groups in step.
// SetDataPipeline swaps the event and notify links, hands the pipeline to a parent sub-report, and
// outside reading and template loading lets ReplaceBandDataPipelines move what followed the old
// pipeline, then resets and tells the designer. Notify and EventNotify react to the pipeline being
// removed or changing. ResolveDataPipelines relinks by name after loading. A detail band whose
// pipeline differs from the master counts as having its own, and its objects are left alone.
TppDataPipeline* TppCustomReport::OwnDataPipelineOf(const TppBand* Band) const {
  if (Band->GetBandType() != btDetail) return nullptr;
  TppDataPipeline* P = Band->GetDataPipeline();
  return P != FDataPipeline ? P : nullptr;
}

namespace {
// An empty field name counts as present, so an object without a field may take any pipeline.
bool HasField(TppDataPipeline* Pipeline, const std::string& Name) {
  return Name.empty() || Pipeline->GetFieldObjects(Name) != nullptr;
}
}  // namespace

void TppCustomReport::SetDataPipeline(TppDataPipeline* Value) {
  // The same pipeline again changes nothing, not even a reset.
  if (Value == FDataPipeline) return;
  TppDataPipeline* Old = FDataPipeline;
  if (Old) {
    Old->RemoveEventNotify(this);
    RemoveNotify(Old);
  }
  FDataPipeline = Value;
  if (Value) {
    Value->AddEventNotify(this);
    AddNotify(Value);
  }
  // When the report sits in a sub-report component, that component takes the same pipeline.
  if (auto* SubReport = dynamic_cast<TppComponent*>(Parent()); SubReport && SubReport->IsSubReport())
    SubReport->SetDataPipeline(Value);
  Notify(Value, ppopDataChange);
  if (GetReportDesigner()) SendNotify(Value, ppopDataChange);
  // While reading, loading or loading a template only the link changes: band objects keep their
  // stored pipelines and AutoStop its stored value.
  if (ReadingOrLoading() || (DesignState() & dsTemplateLoading)) return;
  ReplaceBandDataPipelines(Value, Old);
  FAutoStop = Value == nullptr;
  Reset();
  SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
}

void TppCustomReport::ReplaceBandDataPipelines(TppDataPipeline* NewPipeline, TppDataPipeline* OldPipeline) {
  // Bands and groups are walked over copies of the lists, so the loops do not run over the
  // report's own vectors while pipelines are set.
  for (TppBand* B : std::vector<TppBand*>(FBands)) {
    if (OwnDataPipelineOf(B)) continue;
    for (int I = 0; I < B->GetObjectCount(); ++I) {
      TppComponent* C = B->GetObjects(I);
      if (!C->IsDataAware() || !C->ParentDataPipeline()) continue;
      // An object on the old pipeline always moves; one without a pipeline takes the new one only
      // when it has the object's field. With NewPipeline null, objects on the old one are left
      // without a pipeline.
      if (TppDataPipeline* P = C->GetDataPipeline()) {
        if (P == OldPipeline) C->SetDataPipeline(NewPipeline);
      } else if (NewPipeline && HasField(NewPipeline, C->DataField())) {
        C->SetDataPipeline(NewPipeline);
      }
    }
  }
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) {
    // Only groups that break on a data field follow the pipeline.
    if (G->BreakType() != btDataField) continue;
    if (G->DataPipeline() == OldPipeline)
      G->SetDataPipeline(NewPipeline);
    else if (NewPipeline && HasField(NewPipeline, G->BreakName()))
      G->SetDataPipeline(NewPipeline);
  }
}

void TppCustomReport::ResolveDataPipelines() {
  TppDataPipelineList List(this);
  // Master-detail links are resolved before any band or group takes a pipeline from the list.
  for (int I = 0; I < List.Count(); ++I) List.GetDataPipeline(I)->ResolveMasterDataPipeline(List);
  // Only a report without a pipeline looks up its stored name.
  if (!FDataPipeline && !FDataPipelineName.empty())
    SetDataPipeline(List.GetDataPipelineForName(FDataPipelineName));
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->ResolveDataPipeline(List);
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->ResolveDataPipeline(List);
}

void TppCustomReport::GetDataPipelines(std::vector<TppDataPipeline*>& List) const {
  auto Add = [&List](TppDataPipeline* P) {
    if (P && std::find(List.begin(), List.end(), P) == List.end()) List.push_back(P);
  };
  Add(FDataPipeline);
  // The detail band's pipeline is added only when it differs from the master's.
  if (const TppBand* Detail = GetDetailBand()) Add(OwnDataPipelineOf(Detail));
  for (TppBand* B : FBands)
    for (int I = 0; I < B->GetObjectCount(); ++I) {
      std::vector<TppDataPipeline*> Own;
      B->GetObjects(I)->GetDataPipelines(Own);
      for (TppDataPipeline* P : Own) Add(P);
    }
}

std::string TppCustomReport::MissingDataField() const {
  for (TppBand* B : FBands)
    for (int I = 0; I < B->GetObjectCount(); ++I)
      if (std::string Missing = B->GetObjects(I)->MissingDataField(); !Missing.empty()) return Missing;
  for (TppGroup* G : FGroups) {
    TppDataPipeline* P = G->DataPipeline();
    // Groups with an empty break name or a missing or closed pipeline are not checked.
    if (G->BreakType() != btDataField || G->BreakName().empty() || !P || !P->GetActive()) continue;
    if (!P->HasField(G->BreakName()))
      return Format(SppGroupFieldMissing, {G->GetUserName().empty() ? G->Name() : G->GetUserName(), G->BreakName(),
                                           P->DisplayName()});
  }
  return {};
}

void TppCustomReport::RenameDataField(TppDataPipeline* Pipeline, const std::string& OldName,
                                      const std::string& NewName) {
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->RenameDataField(Pipeline, OldName, NewName);
  // Groups follow only the master pipeline, so a rename in another pipeline leaves their break
  // names alone.
  if (Pipeline && Pipeline == FDataPipeline)
    for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->RenameDataField(OldName, NewName);
}

void TppCustomReport::ReplaceDataPipeline(TppDataPipeline* NewPipeline, const std::string& UserName) {
  if (FDataPipeline && FDataPipeline->GetUserName() == UserName) SetDataPipeline(NewPipeline);
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->ReplaceDataPipeline(NewPipeline, UserName);
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->ReplaceDataPipeline(NewPipeline, UserName);
}

void TppCustomReport::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppProducer::Notify(Partner, Operation);
  if (!Partner) return;
  if (Partner == FDataPipeline) {
    // Removal clears the caches before the link is dropped, turns AutoStop on and resets the
    // report.
    if (Operation == ppopRemove) {
      ClearCaches();
      FDataPipeline = nullptr;
      FAutoStop = true;
      Reset();
      SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
    } else if (Operation == ppopDataChange) {
      Reset();
    } else if (Operation == ppopUserNameChange) {
      SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
    }
    return;
  }
  // For any other partner only removal matters: a removed parent report or template pipeline is
  // unlinked.
  if (Operation != ppopRemove) return;
  if (Partner == FParentReport) FParentReport = nullptr;
  if (TppTemplateDBSettings* Settings = FTemplate ? FTemplate->DatabaseSettings() : nullptr;
      Settings && Partner == Settings->DataPipeline())
    Settings->SetDataPipeline(nullptr);
}

void TppCustomReport::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppProducer::EventNotify(Sender, EventID, Params);
  // The caches are cleared only while the main report is not printing.
  if (EventID == ciReportPipelineNotice && Sender && Sender == FDataPipeline && !GetMainReport()->Printing())
    ClearCaches();
}
