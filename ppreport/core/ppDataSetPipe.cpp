#include "ppreport/core/ppDataSetPipe.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConvert.h"
#include "platform/data/DBTables.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/LocaleCase.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppUnits.h"

namespace {
// What one side of a link is to SQL's comparison: a column of a numeric or text affinity, a column
// without one (Blob: no type declared, or BLOB), an expression (None), or a date. SQL compares two
// columns as numbers when either is numeric and as they are otherwise, and an expression by the
// column's affinity (a text against a numeric column compares as a number where it reads as one).
// Dates compare by value: an ISO text and a day count alike. A data set that cannot say (not SQL)
// has its field's type stand for the column.
enum class TLinkSide : uint8_t { None, Blob, Text, Numeric, Date };

TLinkSide SideOf(TFieldType Type) {
  switch (Type) {
    case ftString:
    case ftMemo: return TLinkSide::Text;
    case ftDate:
    case ftTime:
    case ftDateTime: return TLinkSide::Date;
    case ftBlob:
    case ftGraphic:
    case ftUnknown: return TLinkSide::None;
    default: return TLinkSide::Numeric;
  }
}

TLinkSide SideOf(TppDataType Type) {
  switch (Type) {
    case dtString:
    case dtChar:
    case dtMemo:
    case dtGUID: return TLinkSide::Text;
    case dtDate:
    case dtTime:
    case dtDateTime: return TLinkSide::Date;
    case dtBLOB:
    case dtGraphic:
    case dtVariant:
    case dtNotKnown: return TLinkSide::None;
    default: return TLinkSide::Numeric;
  }
}

// A field as its column compares, and the column's collation (empty: an expression, or not said).
TLinkSide SideOf(const TDataSet& D, const TField& F, std::string& Collation) {
  const TLinkSide ByType = SideOf(F.DataType());
  TDbColumnRule Rule;
  if (!D.ColumnRule(F.FieldNo(), Rule)) return ByType;
  Collation = Rule.Collation;
  if (ByType == TLinkSide::Date) return ByType;  // declared a date
  switch (Rule.Affinity) {
    case TDbColumnRule::TAffinity::Numeric: return TLinkSide::Numeric;
    case TDbColumnRule::TAffinity::Text: return TLinkSide::Text;
    case TDbColumnRule::TAffinity::Blob: return TLinkSide::Blob;
    case TDbColumnRule::TAffinity::None: break;
  }
  return TLinkSide::None;
}

enum class TConvert : uint8_t { None, Numeric, Date, Text };

// What both sides' values become before SQL compares them.
TConvert ComparisonOf(TLinkSide A, TLinkSide B) {
  if (A == TLinkSide::Date || B == TLinkSide::Date) return TConvert::Date;
  if (A == TLinkSide::Numeric || B == TLinkSide::Numeric) return TConvert::Numeric;
  if (A != TLinkSide::None && B != TLinkSide::None) return TConvert::None;  // two columns, neither numeric
  return (A == TLinkSide::None ? B : A) == TLinkSide::Text ? TConvert::Text : TConvert::None;
}

// How texts compare under a column's collation and the link's case rule; false for a collation the
// link cannot follow.
struct TTextRule {
  bool Fold = false, Trim = false;
  bool operator==(const TTextRule&) const = default;
};
bool TextRuleOf(const std::string& Collation, bool LinkFolds, TTextRule& Rule) {
  Rule = {LinkFolds || Collation == "NOCASE", Collation == "RTRIM"};
  return Collation.empty() || Collation == "BINARY" || Collation == "NOCASE" || Collation == "RTRIM";
}

TDbValue ValueOf(const TDbCell& C) {
  switch (C.Kind) {
    case TDbValueKind::Null: return {};
    case TDbValueKind::Integer: return TDbValue(C.I);
    case TDbValueKind::Float: return TDbValue(C.F);
    case TDbValueKind::Text: return TDbValue(std::string(C.Bytes));
    case TDbValueKind::Blob: return TDbValue::Blob(std::string(C.Bytes));
  }
  return {};
}

TDbValue ValueOf(const Variant& V) {
  if (V.IsNull() || V.IsEmpty()) return {};
  switch (V.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varBoolean: return TDbValue(V.AsInteger());
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate: return TDbValue(V.AsFloat());
    default: return TDbValue(V.AsString());
  }
}

Variant VariantOf(const TDbValue& V) {
  switch (V.Kind) {
    case TDbValueKind::Null: return Variant::Null();
    case TDbValueKind::Integer: return Variant(V.I);
    case TDbValueKind::Float: return Variant(V.F);
    default: return Variant(V.S);
  }
}

// A text that reads as a number, as SQLite reads one for a numeric column: blanks around it, a sign,
// digits with a point and an exponent; an integer that fits in 64 bits stays one.
bool NumberOf(std::string_view S, TDbValue& Out) {
  auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; };
  while (!S.empty() && Blank(S.front())) S.remove_prefix(1);
  while (!S.empty() && Blank(S.back())) S.remove_suffix(1);
  size_t I = 0;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
  size_t Digits = 0;
  bool Real = false;
  while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I, ++Digits;
  if (I < S.size() && S[I] == '.') {
    Real = true;
    for (++I; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I) ++Digits;
  }
  if (Digits == 0) return false;
  if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
    Real = true;
    ++I;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
    const size_t From = I;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I;
    if (I == From) return false;
  }
  if (I != S.size()) return false;
  const char* B = S.data() + (S.front() == '+' ? 1 : 0);
  if (!Real) {
    int64_t V = 0;
    if (std::from_chars(B, S.data() + S.size(), V).ec == std::errc()) {
      Out = TDbValue(V);
      return true;
    }
  }
  double D = 0;
  if (std::from_chars(B, S.data() + S.size(), D).ec != std::errc()) return false;
  Out = TDbValue(D);
  return true;
}

// A number as SQLite writes it where a text is wanted ("3", "2.5", "1.0e+20").
std::string NumberText(const TDbValue& V) {
  if (V.Kind == TDbValueKind::Integer) return std::to_string(V.I);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.15g", V.F);
  std::string T = Buf;
  if (T.find_first_of(".en") == std::string::npos) T += ".0";
  else if (T.find('.') == std::string::npos && T.find('e') != std::string::npos) T.insert(T.find('e'), ".0");
  return T;
}

void Convert(TDbValue& V, TConvert How, TTextRule Texts) {
  switch (How) {
    case TConvert::None: break;
    case TConvert::Numeric:
      if (V.Kind == TDbValueKind::Text) NumberOf(V.S, V);
      break;
    case TConvert::Date:
      if (V.Kind == TDbValueKind::Text) {
        try {
          V = TDbValue(static_cast<double>(dbconv::DateTime(dbconv::CellOf(V))));
        } catch (const EConvertError&) {
          // Not a date: it stays the text it is, after every date as SQLite orders them.
        }
      }
      break;
    case TConvert::Text:
      if (V.Kind == TDbValueKind::Integer || V.Kind == TDbValueKind::Float) V = TDbValue(NumberText(V));
      break;
  }
  if (V.Kind != TDbValueKind::Text) return;
  if (Texts.Trim)
    while (!V.S.empty() && V.S.back() == ' ') V.S.pop_back();
  if (Texts.Fold)
    for (char& C : V.S)
      if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
}

int Sign(int64_t C) { return (C > 0) - (C < 0); }

// An integer against a float, exactly (the float's integer part first, then its fraction).
int CompareIntFloat(int64_t I, double F) {
  if (F < -9223372036854775808.0) return 1;
  if (F >= 9223372036854775808.0) return -1;
  const auto T = static_cast<int64_t>(F);
  if (I != T) return I < T ? -1 : 1;
  const double Fraction = F - static_cast<double>(T);
  return Fraction > 0 ? -1 : (Fraction < 0 ? 1 : 0);
}

// SQLite's order of two values: NULL, then numbers by value, then texts and blobs byte by byte.
int CompareValues(const TDbValue& A, const TDbValue& B) {
  auto Rank = [](TDbValueKind K) {
    switch (K) {
      case TDbValueKind::Null: return 0;
      case TDbValueKind::Integer:
      case TDbValueKind::Float: return 1;
      case TDbValueKind::Text: return 2;
      case TDbValueKind::Blob: return 3;
    }
    return 0;
  };
  const int RA = Rank(A.Kind), RB = Rank(B.Kind);
  if (RA != RB) return RA < RB ? -1 : 1;
  if (RA == 0) return 0;
  if (RA == 1) {
    if (A.Kind == TDbValueKind::Integer && B.Kind == TDbValueKind::Integer) return A.I < B.I ? -1 : (A.I > B.I ? 1 : 0);
    if (A.Kind == TDbValueKind::Float && B.Kind == TDbValueKind::Float) return A.F < B.F ? -1 : (A.F > B.F ? 1 : 0);
    return A.Kind == TDbValueKind::Integer ? CompareIntFloat(A.I, B.F) : -CompareIntFloat(B.I, A.F);
  }
  return Sign(A.S.compare(B.S));
}

// A value as a message shows it: numbers exactly, texts as they are.
std::string ValueText(const TDbValue& V) {
  switch (V.Kind) {
    case TDbValueKind::Null: return "NULL";
    case TDbValueKind::Integer: return std::to_string(V.I);
    case TDbValueKind::Float: {
      char Buf[32];
      std::snprintf(Buf, sizeof Buf, "%.15g", V.F);
      return Buf;
    }
    case TDbValueKind::Text: return V.S;
    case TDbValueKind::Blob: return "(BLOB)";
  }
  return {};
}

template <class T>
std::vector<T*> ChildrenOf(const TppRelative& R) {
  std::vector<T*> L;
  for (int I = 0; I < R.GetChildCount(); ++I)
    if (auto* C = dynamic_cast<T*>(R.GetChild(I))) L.push_back(C);
  return L;
}

char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

struct TAsciiNoCaseHash {
  size_t operator()(const std::string& S) const {
    size_t H = 14695981039346656037ull;
    for (char C : S) H = (H ^ static_cast<unsigned char>(AsciiUpper(C))) * 1099511628211ull;
    return H;
  }
};
struct TAsciiNoCaseEqual {
  bool operator()(const std::string& A, const std::string& B) const { return SameTextAscii(A, B); }
};
}  // namespace

struct TppDataSetPipeline::TChildIndex {
  std::vector<TppField*> Fields;
  std::vector<TppMasterFieldLink*> Links;
  std::unordered_map<std::string, TppField*, TAsciiNoCaseHash, TAsciiNoCaseEqual> ByName;
};

const TClassInfo& TppDataSetPipeline::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppDataSetPipeline>("TppDataSetPipeline", &TppDataPipeline::StaticClassInfo())
          .Prop("DataSet", &TppDataSetPipeline::DataSet, &TppDataSetPipeline::SetDataSet);
  return Info;
}

TppDataSetPipeline::TppDataSetPipeline(TComponent* AOwner) : TppDataPipeline(AOwner) {}

TppDataSetPipeline::~TppDataSetPipeline() { BeforeDestruction(); }

TppDataType TppDataSetPipeline::DataTypeOf(TFieldType Type) {
  switch (Type) {
    case ftString: return dtString;
    case ftSmallint:
    case ftInteger:
    case ftWord: return dtInteger;
    case ftBoolean: return dtBoolean;
    case ftFloat: return dtDouble;
    case ftCurrency:
    case ftBCD: return dtCurrency;
    case ftDate: return dtDate;
    case ftTime: return dtTime;
    case ftDateTime: return dtDateTime;
    case ftBlob: return dtBLOB;
    case ftMemo: return dtMemo;
    case ftGraphic: return dtGraphic;
    case ftUnknown: break;
  }
  return dtNotKnown;
}

void TppDataSetPipeline::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) RemoveFreeNotification(FDataSet);
  FreeFields();
  FBookmarks.clear();
  FOpenedDataSet = 0;
  FDataSet = Value;
  if (FDataSet) FreeNotification(FDataSet);
  DoOnDataChange();
}

void TppDataSetPipeline::Notification(TComponent* AComponent, TOperation Operation) {
  TppDataPipeline::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) {
    FDataSet = nullptr;
    FOpenedDataSet = 0;
    FBookmarks.clear();
  }
}

std::string TppDataSetPipeline::DataText() const {
  if (const auto* T = dynamic_cast<const TTable*>(FDataSet)) return T->TableName();
  const auto* Q = dynamic_cast<const TQuery*>(FDataSet);
  if (!Q) return {};
  // Enough of the select to tell the report's selects apart, on one line; a long one keeps its
  // closing ORDER BY, which a message about the order of its records is about.
  std::string Sql;
  for (char C : Q->SQLText()) {
    const bool Blank = C == ' ' || C == '\t' || C == '\r' || C == '\n';
    if (!Blank) Sql += C;
    else if (!Sql.empty() && Sql.back() != ' ') Sql += ' ';
  }
  while (!Sql.empty() && (Sql.back() == ' ' || Sql.back() == ';')) Sql.pop_back();
  if (Sql.size() <= 80) return Sql;
  // Cut between characters, never inside one.
  auto Cut = [&Sql](size_t At) {
    while (At > 0 && (static_cast<unsigned char>(Sql[At]) & 0xC0) == 0x80) --At;
    return Sql.substr(0, At);
  };
  const size_t Order = UpperCaseAscii(Sql).rfind("ORDER BY");
  const bool Closing = Order != std::string::npos && Order > 40 && Sql.find_first_of("()", Order) == std::string::npos;
  if (!Closing) return Cut(77) + "...";
  // Its start up to a word's end, then its order.
  size_t Head = Sql.rfind(' ', std::min<size_t>(60, Order));
  if (Head == std::string::npos || Head < 30) Head = std::min<size_t>(60, Order);
  return Cut(Head) + " ... " + Sql.substr(Order);
}

std::string TppDataSetPipeline::RecordKeyText() const {
  const auto* D = dynamic_cast<const TDBDataSet*>(FDataSet);
  const TField* F = D && OnRecord() ? D->KeyField() : nullptr;
  if (!F || F->IsNull()) return {};
  return F->FieldName() + " = " + ValueText(ValueOf(FDataSet->CurrentCell(F->FieldNo())));
}

bool TppDataSetPipeline::HasField(const std::string& FieldName) {
  return GetActive() ? FDataSet->FindField(FieldName) != nullptr : TppDataPipeline::HasField(FieldName);
}

// ---- opening and moving

bool TppDataSetPipeline::GetActive() const { return FDataSet && FDataSet->Active(); }

bool TppDataSetPipeline::IsDataAvailable() const {
  CheckNotClosedUnderRun();
  return GetActive();
}

void TppDataSetPipeline::CheckNotClosedUnderRun() const {
  // A data set a run reads that the application closed (and did not open again) would end the
  // document there, or blank every later value.
  if (FDataSet && !FDataSet->Active() && TDbReadMoment::ReadsNow(FDataSet))
    throw EDataError(Format(SppDataSetClosedUnderRun, {NameAndData()}));
}

bool TppDataSetPipeline::IsDataBOF() const {
  CheckNotClosedUnderRun();
  return !GetActive() || FDataSet->Bof();
}

bool TppDataSetPipeline::IsDataEOF() const {
  CheckNotClosedUnderRun();
  return !GetActive() || FDataSet->Eof();
}

bool TppDataSetPipeline::DataChangesSuppressed() const { return FDataSet && FDataSet->ControlsDisabled(); }

void TppDataSetPipeline::OpenData() {
  if (!FDataSet) return;
  if (!FDataSet->Active()) {
    FDataSet->Open();
    FOpenedDataSet = FDataSet->Opening();
  }
  if (GetFieldCount() == 0) CreateFields();
}

void TppDataSetPipeline::CloseData() {
  // Closed only while it is in the opening made here: one the application closed and opened again
  // since, or has a record being changed in, is the application's, and stays as it left it (a run
  // refuses to start over it, naming it, instead of dropping the edit).
  const bool Ours = FDataSet && FOpenedDataSet != 0 && FDataSet->Active() &&
                    FDataSet->Opening() == FOpenedDataSet && FDataSet->State() == dsBrowse;
  FOpenedDataSet = 0;
  // The bookmarks stay: the data set knows them again when it opens the same source.
  if (Ours) FDataSet->Close();
}

void TppDataSetPipeline::ReleaseRead(const std::function<void()>& Between) {
  if (!FDataSet) return;
  try {
    FDataSet->ReleaseRead(Between);
  } catch (const EDatabaseError& E) {
    // The record the rest of the select failed at, named as a run's read names it.
    ReadFailed(E, FDataSet->RecordsRead());
  }
}

void TppDataSetPipeline::ReadAnew() {
  if (!GetActive() || FDataSet->State() != dsBrowse) return;
  const int64_t At = FDataSet->RecNo();
  FDataSet->ReadAnew();
  if (At > 1 && !FDataSet->MoveTo(At - 1) && !FDataSet->IsEmpty()) FDataSet->Last();
}

void TppDataSetPipeline::BindToMoment(TDbReadMoment& Moment) {
  if (FDataSet) Moment.Bind(FDataSet, FDataSet->Name().empty() ? GetUserName() : FDataSet->Name());
}

void TppDataSetPipeline::CheckNotChanging() const {
  if (FDataSet) TDbReadMoment::CheckNotChanging(FDataSet, FDataSet->Name().empty() ? GetUserName() : FDataSet->Name());
}

uint64_t TppDataSetPipeline::Reading() const { return GetActive() ? FDataSet->Reading() : 0; }

uint64_t TppDataSetPipeline::Revision() const { return GetActive() ? FDataSet->Revision() : 0; }

void TppDataSetPipeline::GotoFirstRecord() {
  if (GetActive()) {
    CheckOrderThrough(0);
    try {
      FDataSet->First();
    } catch (const EDatabaseError& E) {
      ReadFailed(E, 0);
    }
  }
  TppDataPipeline::GotoFirstRecord();
}

void TppDataSetPipeline::GotoLastRecord() {
  if (GetActive()) {
    // The last record of a linked detail is found once every record was found in order.
    CheckOrderThrough(INT64_MAX - 1);
    try {
      FDataSet->Last();
    } catch (const EDatabaseError& E) {
      ReadFailed(E, FDataSet->RecNo());
    }
  }
  TppDataPipeline::GotoLastRecord();
}

int TppDataSetPipeline::MoveDataBy(int Count) {
  if (!GetActive() || Count == 0) return 0;
  int Moved = 0;
  for (int64_t I = 0, N = std::abs(int64_t(Count)); I < N; ++I) {
    const int64_t Before = FDataSet->RecNo();
    if (Count > 0) CheckOrderThrough(Before);
    try {
      Count > 0 ? FDataSet->Next() : FDataSet->Prior();
    } catch (const EDatabaseError& E) {
      ReadFailed(E, Count > 0 ? Before : Before - 2);
    }
    if (FDataSet->RecNo() == Before) break;
    ++Moved;
  }
  return Count > 0 ? Moved : -Moved;
}

int64_t TppDataSetPipeline::RecordIndex() const { return GetActive() ? std::max<int64_t>(FDataSet->RecNo() - 1, 0) : 0; }

bool TppDataSetPipeline::GotoRecordIndex(int64_t Index) {
  if (!GetActive()) return false;
  CheckOrderThrough(Index);
  try {
    return FDataSet->MoveTo(Index);
  } catch (const EDatabaseError& E) {
    ReadFailed(E, Index);
  }
}

// ---- bookmarks

TppBookmark TppDataSetPipeline::GetBookmark() {
  if (!GetActive() || FDataSet->RecNo() == 0) return 0;
  FBookmarks.emplace(++FLastBookmark, FDataSet->GetBookmark());
  return FLastBookmark;
}

void TppDataSetPipeline::FreeBookmark(TppBookmark Bookmark) { FBookmarks.erase(Bookmark); }

bool TppDataSetPipeline::IsBookmarkValid(TppBookmark Bookmark) const {
  auto It = FBookmarks.find(Bookmark);
  return It != FBookmarks.end() && FDataSet && FDataSet->BookmarkValid(It->second);
}

bool TppDataSetPipeline::GotoBookmark(TppBookmark Bookmark) {
  // A record no longer there as it was is refused; the data set stays where it stood.
  if (!IsBookmarkValid(Bookmark)) return false;
  const TBookmark& Mark = FBookmarks.at(Bookmark);
  // A record of a detail is stood on once it and every record before it were found in order.
  if (IsLinked()) CheckOrderThrough(Mark.Record);
  if (!FDataSet->TryGotoBookmark(Mark)) return false;
  return TppDataPipeline::GotoBookmark(Bookmark);
}

int TppDataSetPipeline::CompareBookmarks(TppBookmark A, TppBookmark B) {
  if (!IsBookmarkValid(A) || !IsBookmarkValid(B)) return TppDataPipeline::CompareBookmarks(A, B);
  return FDataSet->CompareBookmarks(FBookmarks.at(A), FBookmarks.at(B));
}

// ---- fields

const TppDataSetPipeline::TChildIndex& TppDataSetPipeline::Children() const {
  if (FChildIndex) return *FChildIndex;
  auto Index = std::make_unique<TChildIndex>();
  Index->Fields = ChildrenOf<TppField>(*this);
  Index->Links = ChildrenOf<TppMasterFieldLink>(*this);
  for (TppField* F : Index->Fields) Index->ByName.emplace(F->FieldName(), F);
  FChildIndex = std::move(Index);
  return *FChildIndex;
}

void TppDataSetPipeline::ChildrenChanged() {
  FChildIndex.reset();
  ++FFieldsVersion;
}

void TppDataSetPipeline::FieldChanged() { ChildrenChanged(); }

void TppDataSetPipeline::InsertChild(int Index, TppRelative* Child) {
  TppDataPipeline::InsertChild(Index, Child);
  ChildrenChanged();
}

void TppDataSetPipeline::RemoveChild(TppRelative* Child) {
  TppDataPipeline::RemoveChild(Child);
  ChildrenChanged();
}

bool TppDataSetPipeline::GetRecordKey(TRecordKey& Key) const {
  if (!OnRecord() || FDataSet->State() != dsBrowse) return false;
  const int64_t No = FDataSet->RecNo();
  if (No == 0) return false;
  Key = {FDataSet->Reading(), No - 1, FFieldsVersion, FDataSet->Revision()};
  return true;
}

void TppDataSetPipeline::CreateFields() {
  for (int I = 0; I < FDataSet->FieldCount(); ++I) {
    const TField* Source = FDataSet->Fields()[I];
    auto* F = new TppField(Owner());
    F->SetParent(this);
    F->SetFieldName(Source->FieldName());
    F->SetFieldAlias(Source->DisplayLabel());
    if (IsDataTypeSupported(DataTypeOf(Source->DataType()))) F->SetDataType(DataTypeOf(Source->DataType()));
    if (Source->Size() > 0) F->SetFieldLength(Source->Size());
  }
}

void TppDataSetPipeline::FreeFields() {
  for (TppField* F : ChildrenOf<TppField>(*this)) F->Free();
}

int TppDataSetPipeline::GetFieldCount() const { return static_cast<int>(Children().Fields.size()); }

TppField* TppDataSetPipeline::GetFieldAt(int Index) const {
  const auto& L = Children().Fields;
  if (Index < 0 || Index >= static_cast<int>(L.size())) throw EListError(Format(SListIndexError, {Index}));
  return L[static_cast<size_t>(Index)];
}

TppField* TppDataSetPipeline::GetFieldForName(const std::string& FieldName) {
  const auto& ByName = Children().ByName;
  auto It = ByName.find(FieldName);
  return It == ByName.end() ? nullptr : It->second;
}

std::string TppDataSetPipeline::GetFieldAlias(const std::string& FieldName) {
  TppField* F = GetFieldForName(FieldName);
  return F && !F->FieldAlias().empty() ? F->FieldAlias() : FieldName;
}

std::string TppDataSetPipeline::GetFieldNameForAlias(const std::string& Alias) {
  for (TppField* F : Children().Fields)
    if (AnsiSameText(F->FieldAlias(), Alias)) return F->FieldName();
  return Alias;
}

bool TppDataSetPipeline::GetFieldNames(TStrings& List) {
  List.Clear();
  const auto& Fields = Children().Fields;
  if (!Fields.empty()) {
    for (TppField* F : Fields) List.Add(F->FieldName());
  } else if (GetActive()) {
    for (int I = 0; I < FDataSet->FieldCount(); ++I) List.Add(FDataSet->Fields()[I]->FieldName());
  }
  return FDataSet != nullptr;
}

bool TppDataSetPipeline::IsDataTypeSupported(TppDataType DataType) const {
  return DataType != dtVariant && DataType != dtGUID && DataType != dtNotKnown;
}

TField* TppDataSetPipeline::DataField(const std::string& FieldName, const char* Operation) const {
  TField* F = FDataSet->FindField(FieldName);
  if (!F) throw EDataError(ppErrorText(ClassName(), Operation, Format(SppNoField, {FieldName})));
  return F;
}

// A linked detail without records for its master keeps its cursor where the range would begin,
// on a record of another master: nothing of that record is this master's to read.
bool TppDataSetPipeline::OnRecord() const {
  CheckNotClosedUnderRun();
  return GetActive() && !(NoLinkedRecords() && IsLinked());
}

TField* TppDataSetPipeline::RecordField(const std::string& FieldName, const char* Operation) const {
  CheckNotClosedUnderRun();
  if (!GetActive()) return nullptr;
  TField* F = DataField(FieldName, Operation);
  return OnRecord() ? F : nullptr;
}

bool TppDataSetPipeline::IsFieldNull(const std::string& FieldName) {
  TField* F = RecordField(FieldName, "IsFieldNull");
  return !F || F->IsNull();
}

Variant TppDataSetPipeline::GetFieldValue(const std::string& FieldName) {
  TField* F = RecordField(FieldName, "GetFieldValue");
  return F ? F->AsVariant() : Variant();
}

double TppDataSetPipeline::GetFieldAsDouble(const std::string& FieldName) {
  TField* F = RecordField(FieldName, "GetFieldAsDouble");
  return !F || F->IsNull() ? 0 : F->AsFloat();
}

std::string TppDataSetPipeline::GetFieldAsString(const std::string& FieldName) {
  TField* F = RecordField(FieldName, "GetFieldAsString");
  return F ? F->AsString() : std::string();
}

TppDataType TppDataSetPipeline::GetFieldDataType(const std::string& FieldName) {
  if (TppField* F = GetFieldForName(FieldName)) return F->DataType();
  if (TField* F = GetActive() ? FDataSet->FindField(FieldName) : nullptr) return DataTypeOf(F->DataType());
  return dtNotKnown;
}

TPicture* TppDataSetPipeline::GetFieldAsPicture(const std::string& FieldName) {
  if (!GetActive()) return nullptr;
  TField* F = DataField(FieldName, "GetFieldAsPicture");
  if (!F->IsBlob()) return nullptr;
  if (!FPicture) FPicture = std::make_unique<TPicture>();
  FPicture->SetGraphic(nullptr);
  if (OnRecord() && !F->IsNull()) {
    std::unique_ptr<TStream> Bytes = FDataSet->CreateBlobStream(F);
    FPicture->LoadFromStream(*Bytes);
  }
  return FPicture.get();
}

void TppDataSetPipeline::GetFieldAsStream(const std::string& FieldName, TStream& Stream) {
  TField* F = RecordField(FieldName, "GetFieldAsStream");
  if (!F) return;
  if (F->IsBlob()) {
    std::unique_ptr<TStream> Bytes = FDataSet->CreateBlobStream(F);
    if (Bytes->Size() > 0) Stream.CopyFrom(*Bytes, 0);
  } else {
    const std::string Text = F->AsString();
    Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  }
}

bool TppDataSetPipeline::Locate(const std::string& FieldName, const Variant& Value, TLocateOptions Options) {
  if (!GetActive()) return false;
  TField* F = DataField(FieldName, "Locate");
  const std::string Wanted = VarToStr(Value);
  const bool CaseInsensitive = (Options & (1u << loCaseInsensitive)) != 0;
  const bool Partial = (Options & (1u << loPartialKey)) != 0;
  const int64_t Here = RecordIndex();
  for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
    std::string Text = F->IsNull() ? std::string() : F->AsString();
    if (Partial && Text.size() > Wanted.size()) Text.resize(Wanted.size());
    if (CaseInsensitive ? AnsiSameText(Text, Wanted) : Text == Wanted) {
      DoOnRecordPositionChange();
      return true;
    }
  }
  GotoRecordIndex(Here);
  return false;
}

// ---- changing records

TDataSet& TppDataSetPipeline::EditedDataSet(const char* Operation) const {
  if (!FDataSet) throw EDataError(ppErrorText(ClassName(), Operation, SppNoDataSet));
  return *FDataSet;
}

void TppDataSetPipeline::Edit() { EditedDataSet("Edit").Edit(); }

void TppDataSetPipeline::Insert() { EditedDataSet("Insert").Insert(); }

void TppDataSetPipeline::Post() {
  EditedDataSet("Post").Post();
  DoOnDataChange();
  DoOnRecordPositionChange();
}

void TppDataSetPipeline::Cancel() {
  if (FDataSet) FDataSet->Cancel();
}

void TppDataSetPipeline::StartTransaction() { EditedDataSet("StartTransaction").StartTransaction(); }

void TppDataSetPipeline::Commit() {
  if (FDataSet) FDataSet->Commit();
}

void TppDataSetPipeline::Rollback() {
  if (!FDataSet) return;
  FDataSet->Rollback();
  DoOnDataChange();
  DoOnRecordPositionChange();
}

void TppDataSetPipeline::SetFieldValue(const std::string& FieldName, const Variant& Value) {
  EditedDataSet("SetFieldValue");
  DataField(FieldName, "SetFieldValue")->SetAsVariant(Value);
}

void TppDataSetPipeline::SetFieldFromStream(const std::string& FieldName, TStream& Stream) {
  EditedDataSet("SetFieldFromStream");
  TField* F = DataField(FieldName, "SetFieldFromStream");
  if (F->IsBlob()) {
    static_cast<TBlobField*>(F)->LoadFromStream(Stream);
    return;
  }
  std::string Text(static_cast<size_t>(std::max<int64_t>(Stream.Size(), 0)), '\0');
  Stream.SetPosition(0);
  if (!Text.empty()) Stream.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  F->SetAsString(Text);
}

// ---- links

TppMasterFieldLink* TppDataSetPipeline::AddLink(TppDataPipeline* Master, const std::string& MasterFieldAlias,
                                               const std::string& DetailFieldAlias) {
  if (!Master) return nullptr;
  if (MasterDataPipeline() != Master) SetMasterDataPipeline(Master);
  if (MasterDataPipeline() != Master) return nullptr;  // refused: it would close a circle
  auto* Link = new TppMasterFieldLink(Owner());
  Link->SetParent(this);
  Link->MasterFieldName = Master->GetFieldNameForAlias(MasterFieldAlias);
  Link->DetailFieldName = GetFieldNameForAlias(DetailFieldAlias);
  return Link;
}

int TppDataSetPipeline::GetLinkCount() const { return static_cast<int>(Children().Links.size()); }

TppMasterFieldLink* TppDataSetPipeline::GetLinkAt(int Index) const {
  const auto& L = Children().Links;
  if (Index < 0 || Index >= static_cast<int>(L.size())) throw EListError(Format(SListIndexError, {Index}));
  return L[static_cast<size_t>(Index)];
}

bool TppDataSetPipeline::IsLinked() const { return MasterDataPipeline() && GetLinkCount() > 0; }

void TppDataSetPipeline::FreeLinks() {
  for (TppMasterFieldLink* L : ChildrenOf<TppMasterFieldLink>(*this)) L->Free();
}

struct TppDataSetPipeline::TLinkPlan {
  struct TRule {
    const TppMasterFieldLink* Link;
    int DetailField;    // the detail data set's field number
    int MasterField;    // the master data set's field number; 0: read through the master pipeline
    TConvert Detail, Master;
    TTextRule Texts;
    bool Descending;
    TLinkSide DetailSide;
  };
  std::vector<TRule> Rules;
  const TppDataSetPipeline* MasterSet = nullptr;
  // What it was made for.
  uint64_t Reading = 0, Fields = 0, MasterReading = 0, Run = 0;
};

std::shared_ptr<const TppDataSetPipeline::TLinkPlan> TppDataSetPipeline::LinkPlan() {
  TppDataPipeline* Master = MasterDataPipeline();
  if (FLinkPlan && FLinkPlan->Reading == FDataSet->Reading() && FLinkPlan->Fields == FFieldsVersion &&
      FLinkPlan->MasterReading == Master->Reading() && FLinkPlan->Run == FCheckRun)
    return FLinkPlan;
  // A new reading of the master alone (a parameter query the application opens again for each of its
  // own master's records) keeps what was checked while its fields compare as before.
  const std::shared_ptr<const TLinkPlan> Old = std::move(FLinkPlan);
  auto Plan = std::make_shared<TLinkPlan>();
  Plan->Reading = FDataSet->Reading();
  Plan->Fields = FFieldsVersion;
  Plan->MasterReading = Master->Reading();
  Plan->Run = FCheckRun;
  auto* MasterSet = dynamic_cast<TppDataSetPipeline*>(Master);
  if (MasterSet && !(MasterSet->GetActive())) MasterSet = nullptr;
  Plan->MasterSet = MasterSet;
  for (TppMasterFieldLink* L : Children().Links) {
    TField* D = FDataSet->FindField(L->DetailFieldName);
    if (!D) throw EDataError(Format(SppLinkFieldMissing, {DisplayName(), Master->DisplayName(), L->DetailFieldName, DisplayName()}));
    TLinkPlan::TRule R{L, D->FieldNo(), 0, TConvert::None, TConvert::None, {}, L->DetailSortOrder == soDescending,
                       TLinkSide::None};
    TLinkSide MasterSide;
    std::string DetailCollation, MasterCollation;
    if (MasterSet) {
      TField* M = MasterSet->FDataSet->FindField(L->MasterFieldName);
      if (!M)
        throw EDataError(Format(SppLinkFieldMissing, {DisplayName(), Master->DisplayName(), L->MasterFieldName, Master->DisplayName()}));
      R.MasterField = M->FieldNo();
      MasterSide = SideOf(*MasterSet->FDataSet, *M, MasterCollation);
    } else {
      if (!Master->HasField(L->MasterFieldName))
        throw EDataError(Format(SppLinkFieldMissing, {DisplayName(), Master->DisplayName(), L->MasterFieldName, Master->DisplayName()}));
      MasterSide = SideOf(Master->GetFieldDataType(L->MasterFieldName));
    }
    R.DetailSide = SideOf(*FDataSet, *D, DetailCollation);
    R.Detail = R.Master = ComparisonOf(R.DetailSide, MasterSide);
    // SQL compares texts by the collation of the column written first in the join's ON, or the one
    // column's: two that compare otherwise cannot say which, and one it cannot follow is refused.
    TTextRule ByDetail, ByMaster;
    for (auto [Collation, Field, Rule] : {std::tuple(&DetailCollation, &L->DetailFieldName, &ByDetail),
                                          std::tuple(&MasterCollation, &L->MasterFieldName, &ByMaster)})
      if (!TextRuleOf(*Collation, !L->IsCaseSensitive, *Rule))
        throw EDataError(Format(SppLinkCollationUnknown, {DisplayName(), Master->DisplayName(), *Field, *Collation}));
    if (!DetailCollation.empty() && !MasterCollation.empty() && ByDetail != ByMaster)
      throw EDataError(Format(SppLinkCollations, {DisplayName(), Master->DisplayName(), L->DetailFieldName, DetailCollation,
                                                  L->MasterFieldName, MasterCollation}));
    R.Texts = DetailCollation.empty() ? ByMaster : ByDetail;
    Plan->Rules.push_back(R);
  }
  auto Same = [](const TLinkPlan& A, const TLinkPlan& B) {
    if (A.Reading != B.Reading || A.Fields != B.Fields || A.Run != B.Run || A.Rules.size() != B.Rules.size()) return false;
    for (size_t I = 0; I < A.Rules.size(); ++I)
      if (A.Rules[I].Detail != B.Rules[I].Detail || A.Rules[I].Texts != B.Rules[I].Texts ||
          A.Rules[I].Descending != B.Rules[I].Descending)
        return false;
    return true;
  };
  // Else the data, the links or the way they compare are others now: the records are checked again.
  if (!Old || !Same(*Old, *Plan)) {
    FCheckedTo = 0;
    FCheckedLast.clear();
  }
  FLinkPlan = std::move(Plan);
  return FLinkPlan;
}

void TppDataSetPipeline::MasterKey(const TLinkPlan& Plan, std::vector<TDbValue>& Key) const {
  Key.resize(Plan.Rules.size());
  const bool OnMaster = Plan.MasterSet ? Plan.MasterSet->OnRecord() : true;
  for (size_t I = 0; I < Plan.Rules.size(); ++I) {
    const TLinkPlan::TRule& R = Plan.Rules[I];
    if (!OnMaster)
      Key[I] = TDbValue();
    else if (Plan.MasterSet)
      Key[I] = ValueOf(Plan.MasterSet->FDataSet->ReadCell(R.MasterField));
    else
      Key[I] = ValueOf(MasterDataPipeline()->GetFieldValue(R.Link->MasterFieldName));
    Convert(Key[I], R.Master, R.Texts);
  }
}

void TppDataSetPipeline::DetailKey(const TLinkPlan& Plan, std::vector<TDbValue>& Key) const {
  Key.resize(Plan.Rules.size());
  for (size_t I = 0; I < Plan.Rules.size(); ++I) {
    const TLinkPlan::TRule& R = Plan.Rules[I];
    Key[I] = ValueOf(FDataSet->ReadCell(R.DetailField));
    Convert(Key[I], R.Detail, R.Texts);
  }
}

namespace {
// Two keys in the links' order, each link in its direction.
int CompareKeys(const std::vector<TDbValue>& A, const std::vector<TDbValue>& B, const std::vector<bool>& Descending) {
  for (size_t I = 0; I < A.size(); ++I)
    if (const int C = CompareValues(A[I], B[I])) return Descending[I] ? -C : C;
  return 0;
}

bool HasNull(const std::vector<TDbValue>& Key) {
  return std::ranges::any_of(Key, [](const TDbValue& V) { return V.Kind == TDbValueKind::Null; });
}
}  // namespace

int TppDataSetPipeline::CompareWithMaster(const TLinkPlan& Plan, const std::vector<TDbValue>& Master) {
  // A master without a value in a link pairs with no record, as SQL's NULL equals nothing.
  if (HasNull(Master)) return 1;
  thread_local std::vector<TDbValue> Detail;
  DetailKey(Plan, Detail);
  for (size_t I = 0; I < Detail.size(); ++I)
    if (const int C = CompareValues(Detail[I], Master[I])) return Plan.Rules[I].Descending ? -C : C;
  return 0;
}

int TppDataSetPipeline::CompareLinkValues() {
  TppDataPipeline* Master = MasterDataPipeline();
  if (!Master || !GetActive() || !Master->GetActive() || FDataSet->RecNo() == 0) return 1;
  const std::shared_ptr<const TLinkPlan> Held = LinkPlan();
  const TLinkPlan& Plan = *Held;
  std::vector<TDbValue> MasterValues, DetailValues;
  MasterKey(Plan, MasterValues);
  DetailKey(Plan, DetailValues);
  DetailLinkValues().resize(Plan.Rules.size());
  MasterLinkValues().resize(Plan.Rules.size());
  for (size_t I = 0; I < Plan.Rules.size(); ++I) {
    DetailLinkValues()[I] = VariantOf(DetailValues[I]);
    MasterLinkValues()[I] = VariantOf(MasterValues[I]);
  }
  return CompareWithMaster(Plan, MasterValues);
}

void TppDataSetPipeline::ReadFailed(const std::exception& E, int64_t Record) const {
  throw EDataError(Format(SppRecordUnread, {std::to_string(Record + 1), NameAndData(), E.what()}));
}

void TppDataSetPipeline::CheckOrderThrough(int64_t Index) {
  if (!IsLinked() || !GetActive() || FDataSet->State() != dsBrowse || !MasterDataPipeline()->GetActive()) return;
  const std::shared_ptr<const TLinkPlan> Held = LinkPlan();
  const TLinkPlan& Plan = *Held;
  if (Index < FCheckedTo) return;
  std::vector<bool> Descending;
  for (const TLinkPlan::TRule& R : Plan.Rules) Descending.push_back(R.Descending);
  const int64_t At = FDataSet->RecNo();
  TFinally Back([this, At] {
    if (At > 0 && FDataSet->Active()) FDataSet->MoveTo(At - 1);
  });
  std::vector<TDbValue> Here;
  for (int64_t I = FCheckedTo; I <= Index; ++I) {
    bool Read = false;
    try {
      Read = FDataSet->MoveTo(I);
    } catch (const EDatabaseError& E) {
      ReadFailed(E, I);
    }
    if (!Read) break;
    DetailKey(Plan, Here);
    if (I > 0 && CompareKeys(FCheckedLast, Here, Descending) > 0) {
      // Named as the data holds them: the values of this record and of the one before.
      std::vector<TDbValue> Raw(Plan.Rules.size()), Before(Plan.Rules.size());
      for (size_t K = 0; K < Plan.Rules.size(); ++K) Raw[K] = ValueOf(FDataSet->ReadCell(Plan.Rules[K].DetailField));
      FDataSet->MoveTo(I - 1);
      for (size_t K = 0; K < Plan.Rules.size(); ++K) Before[K] = ValueOf(FDataSet->ReadCell(Plan.Rules[K].DetailField));
      OrderFailed(Plan, I, Before, Raw);
    }
    FCheckedLast.swap(Here);
    FCheckedTo = I + 1;
    // A long stretch read for one master: the window answers, and Cancelar stops the read. What the
    // window's messages did to the data is looked at again.
    if ((I & 1023) == 1023) {
      if (!TDBWaitScope::Waiting()) throw EAbort("");
      if (!GetActive() || FDataSet->State() != dsBrowse) return;
      if (LinkPlan() != Held) return CheckOrderThrough(Index);
    }
  }
}

void TppDataSetPipeline::OrderFailed(const TLinkPlan& Plan, int64_t Record, const std::vector<TDbValue>& Before,
                                     const std::vector<TDbValue>& Here) const {
  auto Values = [&Plan](const std::vector<TDbValue>& Key) {
    std::string Text;
    for (size_t I = 0; I < Key.size(); ++I)
      Text += (I ? ", " : "") + Plan.Rules[I].Link->DetailFieldName + " = " + ValueText(Key[I]);
    return Text;
  };
  std::string By, Hint;
  bool Told = false;  // the pair's first link that differs was looked at
  for (size_t I = 0; I < Plan.Rules.size(); ++I) {
    const TLinkPlan::TRule& R = Plan.Rules[I];
    const std::string& F = R.Link->DetailFieldName;
    // The detail's texts compare as numbers where they read as one, and as texts after every number
    // where they do not: the order that puts them so (CAST alone gives those 0).
    const bool ByNumber = R.Detail == TConvert::Numeric && R.DetailSide != TLinkSide::Numeric;
    const bool AsText = !ByNumber && R.Detail != TConvert::Date;
    const bool Texts = AsText && (Here[I].Kind == TDbValueKind::Text || Before[I].Kind == TDbValueKind::Text);
    const std::string Inner = R.Texts.Fold && R.Texts.Trim ? "rtrim(" + F + ")" : F;
    const std::string Collate = R.Texts.Fold ? " COLLATE NOCASE" : R.Texts.Trim ? " COLLATE RTRIM" : "";
    std::string Term = F;
    if (ByNumber)
      Term = "CASE WHEN " + F + " = CAST(" + F + " AS NUMERIC) THEN CAST(" + F + " AS NUMERIC) ELSE " + Inner + " END" +
             Collate;
    else if (AsText && (Texts || R.DetailSide == TLinkSide::Text))
      Term = Inner + Collate;
    By += (By.empty() ? "" : ", ") + Term + (R.Descending ? " DESC" : "");
    if (Told || CompareValues(Before[I], Here[I]) == 0) continue;
    Told = true;
    // Whether the select's collation is what puts them out of order: in the other one they are not.
    if (Texts && Here[I].Kind == TDbValueKind::Text && Before[I].Kind == TDbValueKind::Text) {
      TDbValue A = Before[I], B = Here[I];
      const TTextRule Other{!R.Texts.Fold, R.Texts.Trim};
      Convert(A, TConvert::None, Other);
      Convert(B, TConvert::None, Other);
      if (CompareValues(A, B) * (R.Descending ? -1 : 1) <= 0)
        Hint = Format(R.Texts.Fold ? SppLinkOrderNoCase : SppLinkOrderCase, {F});
    } else if (ByNumber) {
      Hint = Format(SppLinkOrderNumbers, {F, R.Link->MasterFieldName});
    }
  }
  throw EDataError(Format(SppLinkOrder, {NameAndData(), MasterDataPipeline()->DisplayName(), std::to_string(Record + 1),
                                         Values(Here), Values(Before), By}) +
                   Hint);
}

// The detail is sorted by its link fields, so the range is found by search. Masters are mostly
// walked in the detail's order: the search gallops from where the detail stands, which keeps a
// query that holds only a window of its records reading forward instead of from the start. Each
// record the search reads was checked in order first, with every record before it.
bool TppDataSetPipeline::FindLinkedRange(int& Start, int& End) {
  int64_t Count;
  try {
    Count = FDataSet->RecordCount();
  } catch (const EDatabaseError& E) {
    ReadFailed(E, RecordIndex());
  }
  if (Count <= 0) return false;
  const std::shared_ptr<const TLinkPlan> Held = LinkPlan();
  const TLinkPlan& Plan = *Held;
  std::vector<TDbValue> Master;
  MasterKey(Plan, Master);
  if (HasNull(Master)) return false;
  auto At = [&](int64_t I) {
    GotoRecordIndex(I);
    return CompareWithMaster(Plan, Master);
  };
  // The first record at or after Here (whose comparison is below Limit) for which the
  // comparison reaches Limit; Count when none.
  auto GallopForward = [&](int64_t Here, int Limit) {
    int64_t Lo = Here + 1, Hi = Count;
    for (int64_t Step = 1, Prev = Here;; Step *= 2) {
      const int64_t Probe = Prev + Step;
      if (Probe >= Count) { Lo = Prev + 1; break; }
      if (At(Probe) < Limit) { Prev = Probe; continue; }
      Lo = Prev + 1;
      Hi = Probe;
      break;
    }
    while (Lo < Hi) {
      const int64_t Mid = Lo + (Hi - Lo) / 2;
      if (At(Mid) < Limit) Lo = Mid + 1; else Hi = Mid;
    }
    return Lo;
  };
  const int64_t Here = std::clamp<int64_t>(RecordIndex(), 0, Count - 1);
  int64_t First;
  if (At(Here) < 0) {
    First = GallopForward(Here, 0);
  } else {
    int64_t Lo = 0, Hi = Here;  // the first record not before the range lies in [Lo, Hi]
    for (int64_t Step = 1, Prev = Here;; Step *= 2) {
      const int64_t Probe = Prev - Step;
      if (Probe < 0) break;
      if (At(Probe) >= 0) { Prev = Probe; Hi = Probe; continue; }
      Lo = Probe + 1;
      break;
    }
    while (Lo < Hi) {
      const int64_t Mid = Lo + (Hi - Lo) / 2;
      if (At(Mid) < 0) Lo = Mid + 1; else Hi = Mid;
    }
    First = Lo;
  }
  if (First >= Count || At(First) != 0) {
    GotoRecordIndex(std::min(First, Count - 1));
    return false;
  }
  const int64_t After = GallopForward(First, 1);
  Start = static_cast<int>(std::min<int64_t>(First, INT32_MAX));
  End = static_cast<int>(std::min<int64_t>(After - 1, INT32_MAX));
  return true;
}

void TppDataSetPipeline::CheckLinkOrder() {
  // The run's records are read anew for the check, whatever the last run found (an in-memory data
  // set may have been changed in place since).
  ++FCheckRun;
  if (IsLinked() && GetActive() && FDataSet->State() == dsBrowse && MasterDataPipeline()->GetActive()) (void)LinkPlan();
}

void TppDataSetPipeline::CheckLinkOrderToEnd() { CheckOrderThrough(INT64_MAX - 1); }

void TppDataSetPipeline::LinkedFirst() {
  SetNoLinkedRecords(false);
  TppDataPipeline* Master = MasterDataPipeline();
  if (!GetActive() || !Master || !Master->GetActive() || Master->NoRecords()) {
    SetNoLinkedRecords(true);
    return;
  }
  TppLinkRangeIndex& Index = EnsureLinkRangeIndex();
  const int Key = Master->RecordNo();
  int Start = -1, End = -1;
  // A remembered range is used only when the data still bears it out: its ends inside, the
  // records beyond them outside.
  auto Holds = [&](int S, int E) {
    const std::shared_ptr<const TLinkPlan> Held = LinkPlan();
    const TLinkPlan& Plan = *Held;
    std::vector<TDbValue> MasterValues;
    MasterKey(Plan, MasterValues);
    auto Pairs = [&](int64_t I) { return GotoRecordIndex(I) && CompareWithMaster(Plan, MasterValues) == 0; };
    const int64_t Last = FDataSet->RecordCount() - 1;
    if (S < 0 || E < S || E > Last) return false;
    if (!Pairs(E)) return false;
    if (E < Last && Pairs(E + 1)) return false;
    if (S > 0 && Pairs(S - 1)) return false;
    return Pairs(S);
  };
  if (!(Index.GetRangeStart(Key, Start) && Index.GetRangeEnd(Key, End) && Holds(Start, End))) {
    if (!FindLinkedRange(Start, End)) {
      SetNoLinkedRecords(true);
      StoreRecordNo(static_cast<int>(RecordIndex()));
      DoOnRecordPositionChange();
      return;
    }
    Index.SetRange(Key, Start, End);
  }
  GotoRecordIndex(Start);
  StoreRecordNo(Start);
  DoOnRecordPositionChange();
}

void TppDataSetPipeline::LinkedLast() {
  LinkedFirst();
  if (NoLinkedRecords() || !MasterDataPipeline()) return;
  int End;
  if (!LinkRangeIndex()->GetRangeEnd(MasterDataPipeline()->RecordNo(), End)) return;
  GotoRecordIndex(End);
  StoreRecordNo(End);
  DoOnRecordPositionChange();
}

int TppDataSetPipeline::LinkedMoveBy(int Count) {
  const int Moved = MoveDataBy(Count);
  StoreRecordNo(static_cast<int>(RecordIndex()));
  DoOnRecordPositionChange();
  return Moved;
}

void TppDataSetPipeline::DoOnMasterRecordPositionChange() {
  TppDataPipeline::DoOnMasterRecordPositionChange();
  // A detail or lookup the application closed would read as one without records for every master on.
  CheckNotClosedUnderRun();
  const uint64_t Now = Reading();
  const bool ReadAnew = std::exchange(FMasterMoveReading, Now) != Now;
  if (IsLinked() && LinksReady() && GetActive() && MasterDataPipeline()->GetActive()) {
    LinkedFirst();
    UpdateState();
  } else if (ReadAnew) {
    // The application's own detail: a query it closed and opened again for the new master record
    // (its OnRecordPositionChange runs before this notice). The state is that of the rows it shows
    // now, not of the last master's.
    UpdateState();
  }
}

// ---- the unit

void InitializeDataSetPipeUnit() { RegisterPPClasses({&TppDataSetPipeline::StaticClassInfo()}); }

void FinalizeDataSetPipeUnit() { UnregisterPPClasses({&TppDataSetPipeline::StaticClassInfo()}); }
