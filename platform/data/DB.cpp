#include "platform/data/DB.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBConvert.h"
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

TDbCell TRecordStore::Cell(int64_t Rec, int Col) const {
  const TStoredCell& S = FCells[static_cast<size_t>(Rec * FColumns + Col)];
  TDbCell C;
  C.Kind = S.Kind;
  switch (S.Kind) {
    case TDbValueKind::Integer: C.I = S.Value; break;
    case TDbValueKind::Float: std::memcpy(&C.F, &S.Value, sizeof C.F); break;
    case TDbValueKind::Text:
    case TDbValueKind::Blob: C.Bytes = std::string_view(FBytes.data() + S.Value, S.Len); break;
    case TDbValueKind::Null: break;
  }
  return C;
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
// Integer columns of the first record watched for a key, and the records between two of its marks
// (a record far from the window is reached by reading at most this many from a mark).
constexpr size_t KeyCandidates = 4;
constexpr int64_t MarkRecords = 128;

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
  FGeneration = ++GOpenings;
  FFetchDone = false;
  FFirst = 0;
  // The key is learnt again: the source's records may differ from the last opening's.
  FKeys.clear();
  FKeyedTo = -1;
  FKeyWhole = false;
  FResume = false;
  {
    TOnException Undo([this] {
      InternalClose();
      DestroyFields();
      if (!KeepRecordsOnClose()) FRecords.Reset(0);
    });
    if (!KeepRecordsOnClose()) FRecords.Reset(0);
    InternalOpen();
    if (FRecords.Columns() != FFieldDefs.Count() + FHiddenColumns) {
      if (FRecords.Count() != 0) throw EDatabaseError(SRecordsMismatch);
      FRecords.Reset(FFieldDefs.Count() + FHiddenColumns);
    }
    CreateFields();
  }
  const std::string Identity = SourceIdentity();
  if (Identity.empty() || Identity != FSourceIdentity || FSource == 0) FSource = FGeneration;
  FSourceIdentity = Identity;
  FActive = true;
  if (CanRefetch()) {
    std::vector<int> Order = OrderKey();
    if (!Order.empty() && std::ranges::all_of(Order, [&](int C) { return C >= 0 && C < FRecords.Columns(); })) {
      TKey K;
      K.Columns = std::move(Order);
      K.Declared = true;
      K.Marks.Reset(static_cast<int>(K.Columns.size()));
      FKeys.push_back(std::move(K));
    }
    // Records the opening read already.
    for (int64_t P = FFirst; P < Known(); ++P) WatchKey(P);
  }
  ToFirst();
}

void TDataSet::DoClose() {
  FActive = false;
  FResume = false;
  EndEdit();
  InternalClose();
  DestroyFields();
  if (!KeepRecordsOnClose()) FRecords.Reset(0);
  FCurrent = -1;
  FFirst = 0;
  FBOF = FEOF = true;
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

bool TDataSet::Fetched(int64_t Rec) {
  // Far ahead: nearer a mark of the key than reading up to it takes.
  const int64_t Far = KeyReady() ? 2 * MarkRecords : 2 * WindowRecords;
  if (CanRefetch() && (Rec < FFirst || (Rec - Known() > Far && !FFetchDone))) Reposition(Rec);
  while (Known() <= Rec && FetchNext()) {
  }
  return Rec >= FFirst && Rec < Known();
}

bool TDataSet::FetchNext() {
  if (FFetchDone) return false;
  Resume();
  if (FetchRecord()) {
    WatchKey(Known() - 1);
    Trim();
    return true;
  }
  FFetchDone = true;
  if (FKeyedTo == Known() - 1 && !FKeys.empty()) FKeyWhole = true;
  return false;
}

void TDataSet::FetchAll() {
  while (FetchNext()) {
  }
}

void TDataSet::Reposition(int64_t Rec) {
  if (SeekMark(Rec)) return;
  if (Rec >= Known()) {
    // Far ahead: passed over unread up to the window behind Rec (or read up to, when the source cannot).
    if (FFetchDone) return;
    int64_t From = Known();
    if (FResume) {
      // The source let go: from its first record SQLite passes over records faster than from here.
      FRecords.Reset(FRecords.Columns());
      FFirst = From = 0;
      Restart();
    }
    if (const int64_t Passed = SkipRecords(Rec - WindowRecords - From); Passed > 0) {
      FRecords.Reset(FRecords.Columns());
      FFirst = From + Passed;
    }
    return;
  }
  // Before the window: read again from the first record, passing over what the window would drop.
  FRecords.Reset(FRecords.Columns());
  FFirst = 0;
  FFetchDone = false;
  Restart();
  if (const int64_t Skip = Rec - WindowRecords; Skip > 0)
    if (const int64_t Passed = SkipRecords(Skip); Passed > 0) FFirst = Passed;
}

bool TDataSet::KeyReady() const {
  return !FKeys.empty() && (FKeys.front().Declared || FKeyWhole) && FKeys.front().Marks.Count() > 0;
}

bool TDataSet::SeekMark(int64_t Rec) {
  if (!KeyReady()) return false;
  const TKey& K = FKeys.front();
  // The mark at or before the record before Rec, so a step back from Rec stays in the window.
  const int64_t M = std::min<int64_t>(std::max<int64_t>(Rec - 1, 0) / MarkRecords, K.Marks.Count() - 1);
  const int64_t Pos = M * MarkRecords;
  // The first mark is the first record, where starting again is as good; one in reach is read up
  // to; a mark far behind (the source was read only so far) is no nearer than passing over.
  if (M <= 0 || (Pos >= FFirst && Pos <= Known()) || Rec - Pos > 2 * WindowRecords) return false;
  std::vector<TDbCell> Key;
  for (int I = 0; I < K.Marks.Columns(); ++I) Key.push_back(K.Marks.Cell(M, I));
  if (!SeekRecord(K.Columns, Key)) return false;
  FResume = false;
  FRecords.Reset(FRecords.Columns());
  FFirst = Pos;
  FFetchDone = false;
  // The source must read as it did: the mark's record comes first.
  if (FetchRecord() && HoldsKey(Pos, K.Columns, Key)) return true;
  // It does not: no more marks until the source is read again from its first record, where it starts now.
  ForgetMarks();
  FRecords.Reset(FRecords.Columns());
  FFirst = 0;
  Restart();
  return false;
}

void TDataSet::ForgetMarks() {
  FKeyWhole = false;
  FKeyedTo = -1;
  std::erase_if(FKeys, [](TKey& K) {
    K.Marks.Reset(K.Marks.Columns());
    return !K.Declared;
  });
}

bool TDataSet::HoldsKey(int64_t Rec, const std::vector<int>& Columns, const std::vector<TDbCell>& Key) const {
  for (size_t I = 0; I < Columns.size(); ++I) {
    const TDbCell A = FRecords.Cell(Rec - FFirst, Columns[I]);
    const TDbCell& B = Key[I];
    if (A.Kind != B.Kind) return false;
    switch (A.Kind) {
      case TDbValueKind::Integer:
        if (A.I != B.I) return false;
        break;
      case TDbValueKind::Float:
        if (A.F != B.F) return false;
        break;
      case TDbValueKind::Text:
      case TDbValueKind::Blob:
        if (A.Bytes != B.Bytes) return false;
        break;
      case TDbValueKind::Null: break;
    }
  }
  return true;
}

void TDataSet::ReleaseRead() {
  if (FActive && !FFetchDone && !FResume && CanRefetch() && InternalReleaseRead()) FResume = true;
}

void TDataSet::Restart() {
  FResume = false;
  Refetch();
}

void TDataSet::Resume() {
  if (!FResume) return;
  FResume = false;
  const int64_t Last = Known() - 1;
  if (!FKeys.empty() && (FKeys.front().Declared || FKeyWhole) && Last >= FFirst) {
    // At the key of the last record held: it comes first, and goes again.
    const TKey& K = FKeys.front();
    TRecordStore Held;
    Held.Reset(static_cast<int>(K.Columns.size()));
    for (int C : K.Columns) Held.PutCell(FRecords.Cell(Last - FFirst, C));
    std::vector<TDbCell> Key;
    for (int I = 0; I < Held.Columns(); ++I) Key.push_back(Held.Cell(0, I));
    if (SeekRecord(K.Columns, Key)) {
      const int64_t Count = FRecords.Count();
      const bool Found = FetchRecord() && HoldsKey(Last + 1, K.Columns, Key);
      if (FRecords.Count() > Count) FRecords.DropLast();
      if (Found) return;
    }
  }
  // Past as many records from the first.
  const int64_t Read = Known();
  Restart();
  if (SkipRecords(Read) < 0)
    for (int64_t I = 0; I < Read && FetchRecord(); ++I) FRecords.DropLast();
}

void TDataSet::WatchKey(int64_t Pos) {
  // Only the records read one after the other from the first tell that a column grows throughout.
  if (Pos != FKeyedTo + 1 || Pos < FFirst || Pos >= Known()) return;
  const int64_t Rec = Pos - FFirst;
  if (!FKeys.empty() && FKeys.front().Declared) {
    // The source's own order: nothing to learn.
  } else if (Pos == 0) {
    FKeys.clear();
    for (int C = 0; C < FRecords.Columns() && FKeys.size() < KeyCandidates; ++C)
      if (const TDbCell Cell = FRecords.Cell(Rec, C); Cell.Kind == TDbValueKind::Integer) {
        TKey K;
        K.Columns = {C};
        K.Last = Cell.I;
        K.Marks.Reset(1);
        FKeys.push_back(std::move(K));
      }
  } else {
    std::erase_if(FKeys, [&](TKey& K) {
      const TDbCell Cell = FRecords.Cell(Rec, K.Columns.front());
      if (Cell.Kind != TDbValueKind::Integer || Cell.I <= K.Last) return true;
      K.Last = Cell.I;
      return false;
    });
  }
  if (Pos % MarkRecords == 0)
    for (TKey& K : FKeys)
      for (int C : K.Columns) K.Marks.PutCell(FRecords.Cell(Rec, C));
  FKeyedTo = Pos;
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
  if (!CanRefetch()) return;
  const int64_t Count = FRecords.Count();
  const bool Full = FRecords.MemoryUsed() > WindowBytes;
  if (Count < 2 * WindowRecords && !(Full && Count > 2)) return;
  int64_t Drop = Full ? Count - 2 : Count - WindowRecords;
  if (!FLoose && FCurrent >= FFirst && FCurrent < Known()) Drop = std::min(Drop, FCurrent - 1 - FFirst);
  if (Drop <= 0) return;
  FRecords.DropFirst(Drop);
  FFirst += Drop;
}

void TDataSet::ReadAgain() {
  FRecords.Reset(FRecords.Columns());
  FFirst = 0;
  FFetchDone = false;
  // The records may have moved: old bookmarks would name others, and the key marks them again.
  FGeneration = ++GOpenings;
  FSource = FGeneration;
  ForgetMarks();
  Restart();
  ToFirst();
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
  // The last mark is nearer the end than the window may be.
  if (CanRefetch() && KeyReady() && !FFetchDone) {
    const int64_t LastMark = (FKeys.front().Marks.Count() - 1) * MarkRecords;
    if (LastMark > Known() + 2 * WindowRecords) Reposition(LastMark + 1);
  }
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
  if (FFetchDone) return Known();
  if (CanRefetch())
    if (int64_t N = CountRecords(); N >= 0) return N;
  FetchAll();
  return Known();
}

int64_t TDataSet::RecNo() const { return FActive && FCurrent >= 0 ? FCurrent + 1 : 0; }

TDbCell TDataSet::CurrentCell(int FieldNo) const {
  if (FEditState != dsBrowse && FieldNo >= 1 && FieldNo <= static_cast<int>(FEditValues.size()))
    return dbconv::CellOf(FEditValues[static_cast<size_t>(FieldNo - 1)]);
  if (FCurrent < FFirst || FCurrent >= Known() || FieldNo < 1 || FieldNo > FRecords.Columns()) return TDbCell();
  return FRecords.Cell(FCurrent - FFirst, FieldNo - 1);
}

TBookmark TDataSet::GetBookmark() const {
  if (!FActive || FCurrent < FFirst || FCurrent >= Known()) return TBookmark();
  return TBookmark{this, FGeneration, FSource, FCurrent, Digest(FCurrent)};
}

bool TDataSet::BookmarkValid(const TBookmark& B) const {
  // A record outside the window is read again; one beyond the end is not there.
  return FActive && B.DataSet == this && B.Source == FSource && B.Record >= 0 && (B.Record < Known() || !FFetchDone);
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
