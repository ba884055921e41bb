// The report's naming of its objects and its lists of sub-reports.
#include <algorithm>
#include <mutex>
#include <cctype>
#include <functional>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <string_view>

#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppComponent.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppTemplate.h"
#include "platform/rtl/SysUtils.h"

namespace {
// The number after Base in Name (Base compared ignoring case), or 0 when it is not one above 0.
int64_t NumberAfter(std::string_view Name, std::string_view Base) {
  if (Name.size() <= Base.size() || !SameTextAscii(Name.substr(0, Base.size()), Base)) return 0;
  std::string_view Digits = Name.substr(Base.size());
  if (!std::all_of(Digits.begin(), Digits.end(), [](char D) { return std::isdigit(static_cast<unsigned char>(D)); }))
    return 0;
  while (!Digits.empty() && Digits.front() == '0') Digits.remove_prefix(1);
  // Longer numbers can never be the first free one.
  if (Digits.size() > 18) return 0;
  int64_t N = 0;
  for (char D : Digits) N = N * 10 + (D - '0');
  return N;
}
}  // namespace

namespace {
// Every change that may take a sub-report's number out of a tree (SubReportTreeChanged) is counted,
// and what only adds to trees since the last one listed, in order: a tree counted before takes it.
// An entry is a sub-report named or joining a band (Report null), or a report that holds no
// sub-reports joining Report as its child.
struct TTreeAddition {
  const TppComponent* SubReport = nullptr;
  const TppCustomReport* Child = nullptr;
  const TppCustomReport* Report = nullptr;
};
std::mutex SubReportLock;
uint64_t SubReportChanges = 1;
std::vector<TTreeAddition> SubReportsNamed;

bool EndsInDigit(const std::string& S) { return !S.empty() && std::isdigit(static_cast<unsigned char>(S.back())); }

// A report joining a tree with sub-reports of its own changes more than its own number.
bool HoldsSubReports(const TppCustomReport& Report) {
  for (int I = 0; I < Report.BandCount(); ++I)
    if (Report.GetBands(I)->HasSubReports()) return true;
  return false;
}
}  // namespace

void TppCustomReport::SubReportTreeChanged() {
  std::lock_guard<std::mutex> Lock(SubReportLock);
  ++SubReportChanges;
  SubReportsNamed.clear();
}

void TppCustomReport::SubReportNamed(const TppComponent* C) {
  // Listed while in a report: leaving it, or going, is a change that empties the list.
  if (!C->Band() || !C->Band()->Report()) return;
  std::lock_guard<std::mutex> Lock(SubReportLock);
  SubReportsNamed.push_back({C, nullptr, nullptr});
}

void TppCustomReport::SubReportJoined(const TppComponent* C) {
  if (const TppCustomReport* Child = C->ChildReport(); Child && HoldsSubReports(*Child)) return SubReportTreeChanged();
  SubReportNamed(C);
}

void TppCustomReport::ChildReportJoined(const TppCustomReport* Child, const TppCustomReport* Parent) {
  if (HoldsSubReports(*Child)) return SubReportTreeChanged();
  std::lock_guard<std::mutex> Lock(SubReportLock);
  SubReportsNamed.push_back({nullptr, Child, Parent});
}

TppCustomReport::TSubReportTally& TppCustomReport::SubReportTally(const std::string& Base) const {
  std::lock_guard<std::mutex> Lock(SubReportLock);
  TSubReportTally& T = FSubReportTallies[UpperCaseAscii(Base)];
  auto Count = [&T, &Base](const TppComponent* C) {
    if (const int64_t N = NumberAfter(C->GetUserName(), Base); N && T.Counted.emplace(C, N).second) T.Numbers.Add(N);
  };
  if (T.Changes != SubReportChanges) {
    T = TSubReportTally();
    T.Changes = SubReportChanges;
    T.NamedSeen = SubReportsNamed.size();
    // Every sub-report of the tree: this report's bands' and, depth first, each child report's.
    TSubReportList All;
    GetAllSubReports(All);
    T.Reports.insert(this);
    for (auto& [Caption, Child] : All) T.Reports.insert(Child);
    for (const TppCustomReport* R : T.Reports)
      for (TppBand* B : R->FBands) {
        std::vector<TppComponent*> SubReports;
        B->GetSubReports(SubReports);
        for (TppComponent* C : SubReports) Count(C);
      }
  }
  for (; T.NamedSeen < SubReportsNamed.size(); ++T.NamedSeen) {
    const TTreeAddition& A = SubReportsNamed[T.NamedSeen];
    if (const TppComponent* C = A.SubReport; C && T.Reports.count(C->Band()->Report())) {
      Count(C);
      if (const TppCustomReport* Child = C->ChildReport()) T.Reports.insert(Child);
    } else if (A.Child && T.Reports.count(A.Report)) {
      T.Reports.insert(A.Child);
    }
  }
  return T;
}

std::string TppCustomReport::GetUniqueUserName(const TComponent* Component) const {
  if (auto* Band = dynamic_cast<const TppBand*>(Component)) return Band->GetUserName();
  const std::string Class = Component->ClassName();
  const std::string Base = Class.size() > 3 ? Class.substr(3) : "";
  auto* Object = dynamic_cast<const TppComponent*>(Component);
  const bool SubReport = Object && Object->IsSubReport();
  // The band objects are numbered by class as they come and go; a report's tree of sub-reports is
  // counted once, and again only after a change that may free a number.
  if (!SubReport) {
    if (const int64_t Free = FMemberNames->ClassFree(*Component->ClassInfo(), Component))
      return Base + std::to_string(Free);
  } else if (!Base.empty() && !EndsInDigit(Base)) {
    const TSubReportTally& T = SubReportTally(Base);
    const int64_t Free = T.Numbers.LowestFree();
    // Every number below Free is in use: the asking one's own is free for it when only it holds it.
    if (auto It = T.Counted.find(Component); It != T.Counted.end() && It->second < Free && T.Numbers.Count(It->second) == 1)
      return Base + std::to_string(It->second);
    return Base + std::to_string(Free);
  }
  // A set, not a list: a number used twice (two child reports) must not hide a free one.
  std::set<int64_t> Used;
  auto Count = [&](const TppCommunicator* C) {
    if (C == Component) return;
    if (int64_t N = NumberAfter(C->GetUserName(), Base)) Used.insert(N);
  };
  if (SubReport) {
    TSubReportList All;
    GetAllSubReports(All);
    // The list holds the child reports; their sub-report objects carry the names.
    std::set<const TppCustomReport*> Reports = {this};
    for (auto& [Caption, Child] : All) Reports.insert(Child);
    for (const TppCustomReport* R : Reports)
      for (TppBand* B : R->FBands) {
        std::vector<TppComponent*> SubReports;
        B->GetSubReports(SubReports);
        for (TppComponent* C : SubReports) Count(C);
      }
  } else {
    // Only band objects are counted: a class outside their line (a child report, made for every
    // sub-report) meets none of them, and the walk would make adding sub-reports quadratic.
    const TClassInfo* Class = Component->ClassInfo();
    const TClassInfo* Objects = &TppComponent::StaticClassInfo();
    if (Class->InheritsFrom(Objects) || Objects->InheritsFrom(Class))
      for (TppBand* B : FBands)
        for (int I = 0; I < B->GetObjectCount(); ++I)
          if (TppComponent* C = B->GetObjects(I); C->InheritsFrom(*Class)) Count(C);
  }
  int64_t N = 1;
  while (Used.count(N)) ++N;
  return Base + std::to_string(N);
}

TppCommunicator* TppCustomReport::FindMemberUserName(const std::string& Value) const {
  std::vector<TppCommunicator*> Named;
  FMemberNames->FindUnder(Value, [&](TppCommunicator* C) {
    if (SameTextAscii(C->GetUserName(), Value)) Named.push_back(C);
    return false;
  });
  if (Named.size() <= 1) return Named.empty() ? nullptr : Named.front();
  // Several carry it (bands may share a user name): the one a walk of the bands, each followed by
  // its objects, and then of the groups would meet first.
  auto Place = [this](TppCommunicator* C) -> std::pair<int, int> {
    if (auto* B = dynamic_cast<TppBand*>(C)) return {IndexOfBand(B), -1};
    if (auto* O = dynamic_cast<TppComponent*>(C))
      return {IndexOfBand(O->Band()), O->Band() ? O->Band()->IndexOfObject(O) : -1};
    return {BandCount(), IndexOfGroup(static_cast<TppGroup*>(C))};
  };
  TppCommunicator* First = Named.front();
  std::pair<int, int> FirstPlace = Place(First);
  for (size_t I = 1; I < Named.size(); ++I)
    if (const std::pair<int, int> P = Place(Named[I]); P < FirstPlace) {
      First = Named[I];
      FirstPlace = P;
    }
  return First;
}

TppCommunicator* TppCustomReport::FindUserName(const std::string& Value) const {
  if (SameTextAscii(GetUserName(), Value)) return const_cast<TppCustomReport*>(this);
  if (TppCommunicator* Member = FindMemberUserName(Value)) return Member;
  TppCommunicator* Found = TppProducer::FindUserName(Value);
  if (dynamic_cast<TppBand*>(Found) || dynamic_cast<TppComponent*>(Found) || dynamic_cast<TppGroup*>(Found))
    return nullptr;
  return Found;
}

TppUserNameIndex* TppCustomReport::NameWalks(uint64_t& Stamp) const {
  Stamp = HashTextAscii(GetUserName());
  if (GetParentCommunicator() || Owner()) {
    // What the inherited lookup reads must be followed too, or a name freed there goes unseen.
    uint64_t Below = 0;
    const TppUserNameIndex* Next = TppProducer::NameWalks(Below);
    if (!Next) return nullptr;
    for (uint64_t Part : {Below, Next->Epoch(), HashPointer(Next)}) Stamp = (Stamp ^ Part) * UINT64_C(1099511628211);
  }
  return FMemberNames.get();
}

void TppCustomReport::SetName(const std::string& Value) {
  const std::string OldName = Name();
  TppProducer::SetName(Value);
  // An empty old name would be a prefix of every name.
  if ((DesignState() & 1) && !OldName.empty() && OldName != Value) {
    auto Follow = [&](TComponent* C) {
      const std::string& N = C->Name();
      if (N.size() >= OldName.size() && N.compare(0, OldName.size(), OldName) == 0)
        C->SetName(Value + N.substr(OldName.size()));
    };
    for (TppGroup* G : std::vector<TppGroup*>(FGroups)) Follow(G);
    for (TppBand* B : std::vector<TppBand*>(FBands))
      for (int I = 0; I < B->GetObjectCount(); ++I) Follow(B->GetObjects(I));
  }
  SendDesignerMessage(1124, 5050, reinterpret_cast<intptr_t>(this));
}

void TppCustomReport::GetSubReports(TSubReportList& List) const {
  std::vector<TppComponent*> SubReports;
  for (TppBand* B : FBands) B->GetSubReports(SubReports);
  for (TppComponent* C : SubReports)
    if (TppCustomReport* Child = C->ChildReport()) List.emplace_back(C->GetCaption(), Child);
}

void TppCustomReport::GetAllSubReports(TSubReportList& List) const {
  TSubReportList Own;
  GetSubReports(Own);
  for (auto& Entry : Own) {
    List.push_back(Entry);
    Entry.second->GetAllSubReports(List);
  }
}

void TppCustomReport::GetSubReportsInPrintOrder(std::vector<TComponent*>& List) const {
  const TppBand* Detail = GetDetailBand();
  auto Append = [&List](const TppBand* B) {
    std::vector<TppComponent*> SubReports;
    B->GetSubReports(SubReports);
    List.insert(List.end(), SubReports.begin(), SubReports.end());
  };
  for (TppBand* B : FBands) {
    // The first group prints the detail band's sub-reports among its own.
    if (B == Detail && !FGroups.empty())
      List.push_back(FGroups.front());
    else
      Append(B);
  }
}

void TppCustomReport::ChangeReportDesigner(TComponent* Designer, bool MayLoadTemplate) {
  if (Designer == GetDesigner()) return;
  const bool Load = MayLoadTemplate && HasState(csDesigning) && FSaveAsTemplate && !(DesignState() & 0x80) &&
                    GetMainReport() == this;
  SendDesignerMessage(1143, 5050, reinterpret_cast<intptr_t>(this));
  SetDesigner(Designer);
  if (Load && Designer) FTemplate->Load();
  SendDesignerMessage(1142, 5050, reinterpret_cast<intptr_t>(this));
  TSubReportList SubReports;
  GetSubReports(SubReports);
  for (auto& Entry : SubReports) Entry.second->ChangeReportDesigner(Designer, MayLoadTemplate);
}

std::vector<TObject*> TppCustomReport::OutlineChildrenOf(TObject* Participant) {
  std::vector<TObject*> L;
  if (auto* P = dynamic_cast<IppOutlineParticipant*>(Participant)) {
    for (TComponent* C : P->GetOutlineChildren()) L.push_back(C);
  } else if (auto* R = dynamic_cast<TppCustomReport*>(Participant)) {
    std::vector<TComponent*> Own;
    R->GetSubReportsInPrintOrder(Own);
    L.assign(Own.begin(), Own.end());
  }
  return L;
}

TObject* TppCustomReport::FindObjectContainer(TObject* Container, const TObject* Object,
                                              const TOutlineChildren& ChildrenOf) {
  // Each participant is searched once, so a participant listed twice (or under itself) cannot
  // make the search endless.
  std::unordered_set<const TObject*> Seen;
  std::function<TObject*(TObject*)> Search = [&](TObject* C) -> TObject* {
    if (!C || !Seen.insert(C).second) return nullptr;
    const std::vector<TObject*> Children = ChildrenOf(C);
    if (std::find(Children.begin(), Children.end(), Object) != Children.end()) return C;
    for (TObject* Child : Children)
      if (TObject* Found = Search(Child)) return Found;
    return nullptr;
  };
  return Search(Container);
}
