// The pipeline's companions: fields, master field links, the link range index, pipeline lists.
#include <algorithm>

#include "platform/app/DataModule.h"
#include "platform/app/FormList.h"
#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/LocaleCase.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppUtils.h"

// ---- TppField

const TClassInfo& TppField::StaticClassInfo() {
  // Built once, on the first call, and shared by every later call.
  static const TClassInfo Info = FieldSettingsClassDef<TppField>("TppField", &TppRelative::StaticClassInfo());
  return Info;
}

TppField::TppField(TComponent* AOwner) : TppRelative(AOwner) {}

TppField::~TppField() { BeforeDestruction(); }

// The pipeline is told because a data set pipeline keeps its fields in an index by name and drops
// that index on FieldChanged; without the notice, a renamed field would still be found under its
// old name.
void TppField::SetFieldName(const std::string& Value) {
  StoreFieldName(Value);
  if (TppDataPipeline* P = GetDataPipeline()) P->FieldChanged();
  PropertyChanged();
}

// Only the property notice is sent: the pipeline's field index is keyed by field name alone, so it
// does not depend on the search expression.
void TppField::SetSearchExpression(const std::string& Value) {
  FSettings.SearchExpression = Value;
  PropertyChanged();
}

// The pipeline is checked before anything is stored, so a refused type leaves the old one in
// place. A field without a pipeline accepts any type, and a data set pipeline refuses dtVariant,
// dtGUID and dtNotKnown.
void TppField::SetDataType(TppDataType Value) {
  if (TppDataPipeline* P = GetDataPipeline())
    if (!P->IsDataTypeSupported(Value)) throw EInvalidPropertyError(SppDataTypeNotSupported + P->ClassName());
  FSettings.DataType = Value;
  if (TppDataPipeline* P = GetDataPipeline()) P->FieldChanged();
}

bool TppField::IsEqual(const TppField* Other) const {
  // A null Other is never equal; two fields match only when their settings and their position both
  // match.
  return Other && FSettings == Other->FSettings && GetPosition() == Other->GetPosition();
}

// A source that is not a field goes to the base class. The settings are copied before the pipeline
// is notified, so its rebuilt index sees the new name. The position is copied only when the source
// has one (zero or above).
void TppField::Assign(const TPersistent* Source) {
  const auto* S = dynamic_cast<const TppField*>(Source);
  if (!S) {
    TppRelative::Assign(Source);
    return;
  }
  FSettings = S->FSettings;
  if (TppDataPipeline* P = GetDataPipeline()) P->FieldChanged();
  if (S->GetPosition() >= 0) SetPosition(S->GetPosition());
}

// Null when the parent is missing or is not a pipeline; every value getter below then returns its
// empty default.
TppDataPipeline* TppField::GetDataPipeline() const { return dynamic_cast<TppDataPipeline*>(Parent()); }

double TppField::GetAsDouble() const {
  TppDataPipeline* P = GetDataPipeline();
  return P ? P->GetFieldAsDouble(FieldName()) : 0;
}

TPicture* TppField::GetAsPicture() const {
  TppDataPipeline* P = GetDataPipeline();
  return P ? P->GetFieldAsPicture(FieldName()) : nullptr;
}

std::string TppField::GetAsString() const {
  TppDataPipeline* P = GetDataPipeline();
  return P ? P->GetFieldAsString(FieldName()) : std::string();
}

// A field with no pipeline reads as null, in step with GetValue's empty Variant.
bool TppField::GetIsNull() const {
  TppDataPipeline* P = GetDataPipeline();
  return P ? P->IsFieldNull(FieldName()) : true;
}

Variant TppField::GetValue() const {
  TppDataPipeline* P = GetDataPipeline();
  return P ? P->GetFieldValue(FieldName()) : Variant();
}

// Visible is read and discarded, and the writer writes nothing, so old streams still load and new
// ones never carry it.
void TppField::DefineProperties(TFiler* Filer) {
  TppRelative::DefineProperties(Filer);
  // Older streams carry Visible; it means nothing any more.
  Filer->DefineProperty("Visible", [](TReader& R) { R.ReadBoolean(); }, [](TWriter&) {}, false);
}

// ---- TppMasterFieldLink

const TClassInfo& TppMasterFieldLink::StaticClassInfo() {
  using L = TppMasterFieldLink;
  // Four of the six properties are given defaults: sort order, case sensitivity, collation and
  // GUID collation.
  static const TClassInfo Info = TClassDef<L>("TppMasterFieldLink", &TppRelative::StaticClassInfo())
                                     .Prop("MasterFieldName", &L::MasterFieldName, &L::MasterFieldName)
                                     .Prop("DetailFieldName", &L::DetailFieldName, &L::DetailFieldName)
                                     .Prop("DetailSortOrder", &L::DetailSortOrder, &L::DetailSortOrder)
                                     .Default(soAscending)
                                     .Prop("IsCaseSensitive", &L::IsCaseSensitive, &L::IsCaseSensitive)
                                     .Default(0)
                                     .Prop("CollationType", &L::CollationType, &L::CollationType)
                                     .Default(ctANSI)
                                     .Prop("GuidCollationType", &L::GuidCollationType, &L::GuidCollationType)
                                     .Default(gcString);
  return Info;
}

TppMasterFieldLink::~TppMasterFieldLink() { BeforeDestruction(); }

// ---- TppLinkRangeIndex

void TppLinkRangeIndex::Clear() {
  // FKeys, FRanges and FIndex must be cleared together: FIndex holds positions into the two
  // vectors, which are kept in step.
  FKeys.clear();
  FRanges.clear();
  FIndex.clear();
}

int TppLinkRangeIndex::IndexOfMasterRecNo(int RecNo) const {
  auto It = FIndex.find(RecNo);
  // -1 means this master record has no range recorded.
  return It == FIndex.end() ? -1 : static_cast<int>(It->second);
}

TppLinkRangeIndex::TRange* TppLinkRangeIndex::FindRange(int RecNo) {
  const int I = IndexOfMasterRecNo(RecNo);
  // The pointer goes into FRanges and is good only until the next append in SetRange.
  return I < 0 ? nullptr : &FRanges[static_cast<size_t>(I)];
}

void TppLinkRangeIndex::SetRange(int RecNo, int Start, int End) {
  if (TRange* R = FindRange(RecNo)) {
    *R = {Start, End};
    return;
  }
  // The position is taken before the push. For example, an empty index given SetRange(7, 3, 5)
  // gets FIndex {7: 0}, FKeys [7] and FRanges [{3, 5}]; a later SetRange(7, 4, 6) overwrites entry
  // 0 in place.
  FIndex.emplace(RecNo, FKeys.size());
  FKeys.push_back(RecNo);
  FRanges.push_back({Start, End});
}

bool TppLinkRangeIndex::GetRangeStart(int RecNo, int& Start) const {
  const int I = IndexOfMasterRecNo(RecNo);
  // A negative Start counts as no range, like a missing key.
  if (I < 0 || FRanges[static_cast<size_t>(I)].Start < 0) return false;
  Start = FRanges[static_cast<size_t>(I)].Start;
  return true;
}

bool TppLinkRangeIndex::GetRangeEnd(int RecNo, int& End) const {
  const int I = IndexOfMasterRecNo(RecNo);
  if (I < 0 || FRanges[static_cast<size_t>(I)].End < 0) return false;
  End = FRanges[static_cast<size_t>(I)].End;
  return true;
}

// ---- TppDataPipelineList

TppDataPipelineList::TppDataPipelineList(TComponent* Report) : FReport(Report) { Refresh(); }

void TppDataPipelineList::Changed() {
  TStringList::Changed();
  // AddPipeline has already put the new pipeline in FListed, so the set stays valid while FAdding
  // is set. The name map is stale after any change.
  if (!FAdding) FListedValid = false;
  FByNameValid = false;
}

// Null and invisible pipelines are skipped, and a pipeline already listed is added only once.
// FListed is rebuilt from the list's objects whenever it was marked stale.
void TppDataPipelineList::AddPipeline(TppDataPipeline* Pipeline) {
  if (!Pipeline || !Pipeline->Visible()) return;
  if (!FListedValid) {
    FListed.clear();
    for (int I = 0; I < Count(); ++I) FListed.insert(static_cast<TppDataPipeline*>(GetObject(I)));
    FListedValid = true;
  }
  if (!FListed.insert(Pipeline).second) return;
  // FAdding is held true only across AddObject and restored afterwards, so the Changed that
  // AddObject raises keeps FListed.
  TRestore<bool> Adding(FAdding, true);
  AddObject(Pipeline->GetUserName(), Pipeline);
}

void TppDataPipelineList::AddOwnedBy(const TComponent* Owner) {
  if (!Owner) return;
  // An owner of many components keeps its pipelines apart: a form of thousands of report objects
  // is not walked for each report of it.
  if (const std::vector<TppCommunicator*>* Pipelines = OwnedPipelines(Owner)) {
    // The loop runs over a copy, so a change to the owner's list while AddPipeline runs does not
    // disturb it.
    for (TppCommunicator* P : std::vector<TppCommunicator*>(*Pipelines)) AddPipeline(static_cast<TppDataPipeline*>(P));
    return;
  }
  // dynamic_cast gives null for a component that is not a pipeline, and AddPipeline skips null.
  for (int I = 0; I < Owner->ComponentCount(); ++I)
    AddPipeline(dynamic_cast<TppDataPipeline*>(Owner->Components(I)));
}

// The order of sources decides which duplicate is kept, because a pipeline already listed is never
// added again: the report's data module pipelines first, then the report's owner, then the data
// modules, then the forms.
void TppDataPipelineList::Refresh() {
  Clear();
  if (!FReport) return;
  if (auto* R = dynamic_cast<IppPipelineReport*>(FReport))
    R->GetDataModulePipelines([this](TppDataPipeline* P) { AddPipeline(P); });
  // A designer would enumerate the pipelines of its forms here; none runs in this program.
  const TComponent* Owner = FReport->Owner();
  AddOwnedBy(Owner);
  // The application's data modules on its thread; a background print's worker sees its own copies.
  if (IsMainThreadContext() || InDataModuleScope())
    for (int I = 0; I < DataModuleCount(); ++I)
      if (const TComponent* M = DataModules(I); M != Owner) AddOwnedBy(M);
  // Forms are walked only on the main thread.
  if (!IsMainThreadContext()) return;
  // The forms come from the widget library's list (none in a program without windows).
  for (const TComponent* Form : ApplicationForms())
    if (Form != Owner) AddOwnedBy(Form);
}

TppDataPipeline* TppDataPipelineList::GetDataPipelineForName(const std::string& Name) const {
  if (!FByNameValid) {
    FByName.clear();
    for (int I = 0; I < Count(); ++I) {
      auto* P = static_cast<TppDataPipeline*>(GetObject(I));
      // Names are matched by AnsiUpperCase, so the lookup ignores case. With emplace, the pipeline
      // listed first keeps a shared name.
      FByName.emplace(AnsiUpperCase(P->Name()), P);  // the first listed keeps the name
    }
    FByNameValid = true;
  }
  auto It = FByName.find(AnsiUpperCase(Name));
  // A name that is not found, or any name in an empty list, gives null.
  return It == FByName.end() ? nullptr : It->second;
}

TppDataPipeline* TppDataPipelineList::GetDataPipeline(int Index) const {
  // An index outside 0 to Count()-1 throws EListError instead of reading past the list.
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
  return static_cast<TppDataPipeline*>(GetObject(Index));
}
