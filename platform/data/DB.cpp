#include "platform/data/DB.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBConvert.h"
#include "platform/data/DBSpool.h"
#include "platform/rtl/LocaleCase.h"

namespace {
// Names compare as the class library compares them: case ignored, accented letters too.
bool SameName(std::string_view A, std::string_view B) {
  if (SameTextAscii(A, B)) return true;
  auto Ascii = [](std::string_view S) {
    for (char C : S)
      if (static_cast<unsigned char>(C) >= 0x80) return false;
    return true;
  };
  return !(Ascii(A) && Ascii(B)) && AnsiSameText(A, B);
}
}  // namespace

// ---- TRecordStore

void TRecordStore::Reset(int Columns) {
  std::vector<TStoredCell>().swap(FCells);
  std::string().swap(FBytes);
  FColumns = Columns;
}

void TRecordStore::PutNull() { FCells.push_back({0, 0, TDbValueKind::Null}); }

void TRecordStore::PutInteger(int64_t V) { FCells.push_back({V, 0, TDbValueKind::Integer}); }

void TRecordStore::PutFloat(double V) {
  int64_t Bits;
  std::memcpy(&Bits, &V, sizeof Bits);
  FCells.push_back({Bits, 0, TDbValueKind::Float});
}

void TRecordStore::PutBytes(TDbValueKind Kind, const void* Data, size_t Size) {
  if (Size > UINT32_MAX) throw EDatabaseError(SValueTooLarge);
  int64_t Off = static_cast<int64_t>(FBytes.size());
  if (Size) FBytes.append(static_cast<const char*>(Data), Size);
  FCells.push_back({Off, static_cast<uint32_t>(Size), Kind});
}

void TRecordStore::PutCell(const TDbCell& C) {
  switch (C.Kind) {
    case TDbValueKind::Null: PutNull(); break;
    case TDbValueKind::Integer: PutInteger(C.I); break;
    case TDbValueKind::Float: PutFloat(C.F); break;
    default: PutBytes(C.Kind, C.Bytes.data(), C.Bytes.size()); break;
  }
}

void TRecordStore::Put(const TDbValue& V) { PutCell(dbconv::CellOf(V)); }

void TRecordStore::DropLast() {
  if (Count() == 0) return;
  const auto From = FCells.end() - FColumns;
  // The record's texts are the last bytes.
  size_t End = FBytes.size();
  for (auto It = From; It != FCells.end(); ++It)
    if (It->Kind == TDbValueKind::Text || It->Kind == TDbValueKind::Blob)
      End = std::min(End, static_cast<size_t>(It->Value));
  FCells.erase(From, FCells.end());
  FBytes.resize(End);
}

void TRecordStore::DropFirst(int64_t N) {
  if (N <= 0 || FColumns == 0) return;
  N = std::min(N, Count());
  const auto Cut = FCells.begin() + static_cast<ptrdiff_t>(N * FColumns);
  // Texts are appended in record order: the first text left marks where the kept bytes begin.
  int64_t Start = static_cast<int64_t>(FBytes.size());
  for (auto It = Cut; It != FCells.end(); ++It)
    if (It->Kind == TDbValueKind::Text || It->Kind == TDbValueKind::Blob) {
      Start = It->Value;
      break;
    }
  FCells.erase(FCells.begin(), Cut);
  FBytes.erase(0, static_cast<size_t>(Start));
  for (auto& C : FCells)
    if (C.Kind == TDbValueKind::Text || C.Kind == TDbValueKind::Blob) C.Value -= Start;
}

// ---- TFields

TField* TFields::Fields(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
  return FList[static_cast<size_t>(Index)];
}

TField* TFields::FindField(std::string_view Name) const {
  for (TField* F : FList)
    if (SameName(F->FieldName(), Name)) return F;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view Name) const {
  TField* F = FindField(Name);
  if (!F) throw EDatabaseError(Format(SFieldNotFound, {Name}));
  return F;
}

// ---- TDataSet

namespace {
// Unique over the whole program, so a bookmark never matches a later opening.
std::atomic<uint64_t> GOpenings{0};
// The window of a source that can read again: at least this many records behind the newest,
// and no more than twice as many, or the bytes below (blobs), before the oldest go.
constexpr int64_t WindowRecords = 512;
constexpr size_t WindowBytes = 8u << 20;

// FNV-1a over a record's values.
struct TDigest {
  uint64_t H = 14695981039346656037ull;
  void Add(const void* Data, size_t Size) {
    const auto* P = static_cast<const unsigned char*>(Data);
    for (size_t I = 0; I < Size; ++I) H = (H ^ P[I]) * 1099511628211ull;
  }
  template <class T>
  void AddValue(T V) {
    Add(&V, sizeof V);
  }
};
}  // namespace

const TClassInfo& TDataSet::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TDataSet>("TDataSet", &TComponent::StaticClassInfo())
      .Prop("Active", &TDataSet::Active, &TDataSet::SetActive).Default(0);
  return Info;
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  // Reached without Destroying for a stack object or a plain delete: subclasses close their sources
  // in their own destructors; the fields go here, before TComponent's pass.
  DestroyFields();
  FActive = false;
}

void TDataSet::Destroying() {
  if (FActive) DoClose();
  DestroyFields();
  TComponent::Destroying();
}

void TDataSet::CheckActive() const {
  if (!FActive) throw EDatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (FActive) throw EDatabaseError(SDataSetOpen);
}

void TDataSet::SetActive(bool Value) {
  if (HasState(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value == FActive) return;
  if (Value)
    DoOpen();
  else
    DoClose();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    Open();
  }
}

void TDataSet::DoOpen() {
  FGeneration = FOpening = ++GOpenings;
  FOverRecord = -1;
  FFetchDone = false;
  FFirst = 0;
  if (FSpool) FSpool->Clear();
  {
    TOnException Undo([this] {
      InternalClose();
      DestroyFields();
      if (!KeepRecordsOnClose()) FRecords.Reset(0);
      FSpool.reset();
    });
    if (!KeepRecordsOnClose()) FRecords.Reset(0);
    InternalOpen();
    if (FRecords.Columns() != FFieldDefs.Count() + FHiddenColumns) {
      if (FRecords.Count() != 0) throw EDatabaseError(SRecordsMismatch);
      FRecords.Reset(FFieldDefs.Count() + FHiddenColumns);
    }
    if (CanRefetch()) {
      // Records the opening read already.
      if (!FSpool) FSpool = std::make_unique<TRecordSpool>();
      for (int64_t R = 0; R < FRecords.Count(); ++R) FSpool->Append(FRecords, R);
    }
    CreateFields();
  }
  FSourceIdentity = SourceIdentity();
  FSource = SourceOfIdentity();
  FActive = true;
  ToFirst();
}

void TDataSet::DoClose() {
  FActive = false;
  EndEdit();
  InternalClose();
  DestroyFields();
  if (!KeepRecordsOnClose()) FRecords.Reset(0);
  // The spool's file goes with it.
  FSpool.reset();
  FCurrent = -1;
  FFirst = 0;
  FBOF = FEOF = true;
  FOverRecord = -1;
  FOverlayVersion = nullptr;
}

void TDataSet::CreateFields() {
  for (int I = 0; I < FFieldDefs.Count(); ++I) {
    const TFieldDef& D = FFieldDefs.Items(I);
    auto* F = static_cast<TField*>(FieldClassOf(D.DataType).Create(this));
    F->FDataSet = this;
    F->FFieldName = D.Name;
    F->FDataType = D.DataType;
    F->FSize = D.Size;
    F->FFieldNo = I + 1;
    FFields.FList.push_back(F);
  }
}

void TDataSet::DestroyFields() {
  std::vector<TField*> L;
  L.swap(FFields.FList);
  for (auto It = L.rbegin(); It != L.rend(); ++It) (*It)->Free();
}

int64_t TDataSet::RecordsRead() const { return FSpool ? FSpool->Count() : Known(); }

bool TDataSet::Fetched(int64_t Rec) {
  if (FSpool) {
    // Before the window: it ends at Rec (a step back goes on within it), or begins just before a
    // record far back. Far ahead: it begins just before Rec, or where the spool ends.
    if (Rec < FFirst)
      MoveWindow(FFirst - Rec <= WindowRecords ? Rec - WindowRecords : Rec - 1);
    else if (Rec - Known() > 2 * WindowRecords && Known() < FSpool->Count())
      MoveWindow(Rec - 1);
  }
  // The record before Rec stays too: a step back from Rec goes on within the window.
  FKeep = Rec - 1;
  while (Known() <= Rec && FetchNext()) {
  }
  return Rec >= FFirst && Rec < Known();
}

void TDataSet::MoveWindow(int64_t From) {
  FRecords.Reset(FRecords.Columns());
  FFirst = std::clamp<int64_t>(From, 0, RecordsRead());
}

bool TDataSet::FetchNext() {
  if (FSpool && Known() < FSpool->Count()) {
    FSpool->Read(Known(), FRecords);
    Trim();
    return true;
  }
  if (FFetchDone) return false;
  if (FetchRecord()) {
    if (FSpool) FSpool->Append(FRecords, FRecords.Count() - 1);
    Trim();
    return true;
  }
  FFetchDone = true;
  return false;
}

void TDataSet::FetchAll() {
  while (FetchNext()) {
  }
}

void TDataSet::SpoolRest(const std::function<void()>& Between) {
  // Each record through the window's end, where it is dropped again: the window stays as it is.
  for (uint32_t N = 1; !FFetchDone; ++N) {
    if (!FetchRecord()) {
      FFetchDone = true;
      break;
    }
    {
      TFinally Drop([this] { FRecords.DropLast(); });
      FSpool->Append(FRecords, FRecords.Count() - 1);
    }
    if (Between && N % 256 == 0) Between();
  }
}

void TDataSet::ReleaseRead(const std::function<void()>& Between) {
  if (FActive && FSpool && !FFetchDone) SpoolRest(Between);
}

uint64_t TDataSet::SourceOfIdentity() const {
  if (FSourceIdentity.empty()) return FGeneration;
  // A text opened before within the same reading reads the same records: a parameter query opened
  // again for an earlier master (after others) keeps that master's bookmarks good. The top bit keeps
  // it apart from every opening's number.
  TDigest D;
  D.Add(FSourceIdentity.data(), FSourceIdentity.size());
  D.AddValue(FSourceReading);
  return D.H | (uint64_t{1} << 63);
}

uint64_t TDataSet::Digest(int64_t Rec) const {
  TDigest D;
  for (int C = 0; C < FRecords.Columns(); ++C) {
    const TDbCell Cell = FRecords.Cell(Rec - FFirst, C);
    D.AddValue(static_cast<uint8_t>(Cell.Kind));
    switch (Cell.Kind) {
      case TDbValueKind::Integer: D.AddValue(Cell.I); break;
      case TDbValueKind::Float: D.AddValue(Cell.F); break;
      case TDbValueKind::Text:
      case TDbValueKind::Blob:
        D.AddValue(Cell.Bytes.size());
        D.Add(Cell.Bytes.data(), Cell.Bytes.size());
        break;
      case TDbValueKind::Null: break;
    }
  }
  return D.H;
}

void TDataSet::Trim() {
  if (!FSpool) return;
  const int64_t Count = FRecords.Count();
  const bool Full = FRecords.MemoryUsed() > WindowBytes;
  if (Count < 2 * WindowRecords && !(Full && Count > 2)) return;
  int64_t Drop = Full ? Count - 2 : Count - WindowRecords;
  if (!FLoose) Drop = std::min(Drop, FKeep - FFirst);
  if (Drop <= 0) return;
  FRecords.DropFirst(Drop);
  FFirst += Drop;
}

void TDataSet::ReadAgain() {
  CheckCanReadAgain();
  FRecords.Reset(FRecords.Columns());
  FFirst = 0;
  FFetchDone = false;
  // A new reading: old bookmarks would name other records, whatever text they were opened with.
  FGeneration = ++GOpenings;
  FSourceReading = FGeneration;
  FSource = SourceOfIdentity();
  FOverRecord = -1;
  if (FSpool) FSpool->Clear();
  Refetch();
  ToFirst();
}

void TDataSet::SetOverlay(const uint64_t* Version) {
  FOverlayVersion = Version;
  FOverRecord = -1;
}

void TDataSet::RecordsAppended() {
  if (FActive && FCurrent < 0 && Fetched(0)) {
    FCurrent = 0;
    FBOF = true;
    FEOF = false;
  }
}

void TDataSet::ToFirst() {
  FCurrent = Fetched(0) ? 0 : -1;
  FBOF = true;
  FEOF = FCurrent < 0;
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  ToFirst();
}

void TDataSet::ReadAnew() {
  CheckActive();
  CheckBrowseMode();
  if (CanRefetch() && !ReadAtThisMoment()) ReadAgain();
  else ToFirst();
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (FEOF) return;
  FBOF = false;
  if (Fetched(FCurrent + 1))
    ++FCurrent;
  else
    FEOF = true;
}

void TDataSet::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (FBOF) return;
  FEOF = false;
  if (FCurrent > 0 && Fetched(FCurrent - 1))
    --FCurrent;
  else
    FBOF = true;
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  // The records read before the last are not walked again.
  if (FSpool && FSpool->Count() - Known() > 2 * WindowRecords) MoveWindow(FSpool->Count() - 1);
  {
    TRestore<bool> Loose(FLoose, true);
    FetchAll();
  }
  FCurrent = Known() - 1;
  FEOF = true;
  FBOF = FCurrent < 0;
}

bool TDataSet::IsEmpty() const { return !FActive || FCurrent < 0; }

int64_t TDataSet::RecordCount() {
  CheckActive();
  if (FFetchDone) return RecordsRead();
  if (!FSpool) {
    FetchAll();
    return Known();
  }
  if (int64_t N = CountRecords(); N >= 0) return N;
  SpoolRest();
  return RecordsRead();
}

int64_t TDataSet::RecNo() const { return FActive && FCurrent >= 0 ? FCurrent + 1 : 0; }

TDbCell TDataSet::CurrentCell(int FieldNo) const {
  if (FEditState != dsBrowse && FieldNo >= 1 && FieldNo <= static_cast<int>(FEditValues.size()))
    return dbconv::CellOf(FEditValues[static_cast<size_t>(FieldNo - 1)]);
  if (FCurrent < FFirst || FCurrent >= Known() || FieldNo < 1 || FieldNo > FRecords.Columns()) return TDbCell();
  // Laid over once a record and a version: a field read again costs nothing more.
  if (FOverlayVersion && *FOverlayVersion != 0) {
    if (FOverRecord != FCurrent || FOverSeen != *FOverlayVersion) {
      FOver.clear();
      LayOver(FOver);
      FOverRecord = FCurrent;
      FOverSeen = *FOverlayVersion;
    }
    if (static_cast<size_t>(FieldNo) <= FOver.size() && FOver[static_cast<size_t>(FieldNo - 1)])
      return dbconv::CellOf(*FOver[static_cast<size_t>(FieldNo - 1)]);
  }
  return FRecords.Cell(FCurrent - FFirst, FieldNo - 1);
}

TDbCell TDataSet::ReadCell(int FieldNo) const {
  if (FCurrent < FFirst || FCurrent >= Known() || FieldNo < 1 || FieldNo > FRecords.Columns()) return TDbCell();
  return FRecords.Cell(FCurrent - FFirst, FieldNo - 1);
}

TBookmark TDataSet::GetBookmark() const {
  if (!FActive || FCurrent < FFirst || FCurrent >= Known()) return TBookmark();
  return TBookmark{this, FGeneration, FSource, FCurrent, Digest(FCurrent)};
}

bool TDataSet::BookmarkValid(const TBookmark& B) const {
  // A record outside the window is read from the spool; one beyond the end is not there.
  return FActive && B.DataSet == this && B.Source == FSource && B.Record >= 0 &&
         (B.Record < RecordsRead() || !FFetchDone);
}

bool TDataSet::MoveTo(int64_t Index) {
  CheckActive();
  CheckBrowseMode();
  if (Index < 0) return false;
  if (!Fetched(Index)) {
    if (FCurrent >= 0) Fetched(FCurrent);  // the search may have moved the window away from it
    return false;
  }
  FCurrent = Index;
  FBOF = FEOF = false;
  return true;
}

void TDataSet::GotoBookmark(const TBookmark& B) {
  CheckActive();
  if (!B.Assigned()) return;
  if (!TryGotoBookmark(B)) throw EDatabaseError(SRecordNotFound);
}

bool TDataSet::TryGotoBookmark(const TBookmark& B) {
  CheckActive();
  CheckBrowseMode();
  if (!BookmarkValid(B) || !Fetched(B.Record) || Digest(B.Record) != B.Content) {
    // The search may have moved the window away from the current record: it is read again.
    if (FCurrent >= 0) Fetched(FCurrent);
    return false;
  }
  FCurrent = B.Record;
  FBOF = FEOF = false;
  return true;
}

int TDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) const {
  if (!A.Assigned() || !B.Assigned()) return A.Assigned() == B.Assigned() ? 0 : (A.Assigned() ? 1 : -1);
  return A.Record < B.Record ? -1 : (A.Record > B.Record ? 1 : 0);
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field) const {
  if (!Field || Field->DataSet() != this || !Field->IsBlob())
    throw EDatabaseError(Format(SNotBlobField, {Field ? Field->FieldName() : std::string()}));
  auto S = std::make_unique<TMemoryStream>();
  static_cast<TBlobField*>(Field)->SaveToStream(*S);
  S->SetPosition(0);
  return S;
}

// ---- TParam, TParams

std::string TParam::AsString() const {
  if (FValue.Kind == TDbValueKind::Null) return "";
  if (FDataType == ftBoolean) return AsBoolean() ? STextTrue : STextFalse;
  return dbconv::Text(dbconv::CellOf(FValue));
}

int64_t TParam::AsInteger() const { return dbconv::Integer(dbconv::CellOf(FValue)); }
double TParam::AsFloat() const { return dbconv::Float(dbconv::CellOf(FValue)); }
bool TParam::AsBoolean() const { return dbconv::Boolean(dbconv::CellOf(FValue)); }
TDateTime TParam::AsDateTime() const { return dbconv::DateTime(dbconv::CellOf(FValue)); }

TParam* TParams::FindParam(std::string_view Name) const {
  for (auto& P : FItems)
    if (SameName(P->Name(), Name)) return P.get();
  return nullptr;
}

TParam* TParams::ParamByName(std::string_view Name) const {
  TParam* P = FindParam(Name);
  if (!P) throw EDatabaseError(Format(SParamNotFound, {Name}));
  return P;
}

TParam* TParams::CreateParam(TFieldType DataType, const std::string& Name) {
  FItems.push_back(std::make_unique<TParam>(Name, DataType));
  return FItems.back().get();
}

void TParams::AssignValues(const TParams& Source) {
  for (auto& P : FItems)
    if (TParam* S = Source.FindParam(P->Name())) P->AssignParam(*S);
}
