// TReader: the binary component stream read on the class tables. All bytes go through
// one bounds-checked reader, every length is checked against what is left, and nesting
// is bounded, so a damaged stream ends in EReadError.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Win1252.h"

const char FilerSignature[4] = {'T', 'P', 'F', '0'};
std::function<TComponent*(const std::string& Name)> FindGlobalComponent;

TCriticalSection& GlobalNameSpace() {
  static TCriticalSection Lock;
  return Lock;
}

namespace {
// Deeper than any real report tree; keeps hostile nesting off the machine stack.
constexpr int MaxDepth = 400;
// The fewest bytes a component takes: its class name's length and one character, its name's
// length, and the ends of its property and child lists.
constexpr size_t MinComponentBytes = 5;

[[noreturn]] void InvalidValue() { throw EReadError(SInvalidPropertyValue); }

std::vector<uint8_t> ReadRest(TStream& Stream) {
  std::vector<uint8_t> Data;
  uint8_t Chunk[65536];
  for (;;) {
    int64_t N = Stream.Read(Chunk, sizeof(Chunk));
    if (N <= 0) break;
    Data.insert(Data.end(), Chunk, Chunk + N);
  }
  return Data;
}

bool IsIntTag(TValueType V) { return V == vaInt8 || V == vaInt16 || V == vaInt32; }

// An identifier, or with Dotted identifiers joined by dots.
bool IsNamePath(std::string_view S, bool Dotted) {
  bool Start = true;  // at the start of an identifier
  for (char C : S) {
    if (Dotted && C == '.' && !Start) {
      Start = true;
      continue;
    }
    const bool Alpha = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
    if (!Alpha && (Start || C < '0' || C > '9')) return false;
    Start = false;
  }
  return !Start;
}
}  // namespace

TReader::TReader(TStream& Stream)
    : FStream(Stream), FStart(Stream.Position()), FData(ReadRest(Stream)), FIn(FData.data(), FData.size()) {}

TReader::~TReader() {
  FreeUndone();
  try {
    FStream.Seek(Position(), soBeginning);
  } catch (...) {
  }
}

void TReader::SetPosition(int64_t Value) {
  if (Value < FStart || Value - FStart > static_cast<int64_t>(FData.size()))
    throw EReadError(SPositionOutOfStream);
  FIn.Seek(static_cast<size_t>(Value - FStart));
}

void TReader::Nest() {
  if (FDepth >= MaxDepth) FIn.Fail(SInvalidStreamFormat);
}

// ---- values

TValueType TReader::NextValue() { return static_cast<TValueType>(FIn.Peek()); }

TValueType TReader::ReadValue() { return static_cast<TValueType>(FIn.U8()); }

void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) InvalidValue();
}

bool TReader::EndOfList() { return NextValue() == vaNull; }

int32_t TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8: return FIn.I8();
    case vaInt16: return FIn.I16();
    case vaInt32: return FIn.I32();
    default: InvalidValue();
  }
}

int64_t TReader::ReadInt64() {
  if (NextValue() == vaInt64) {
    ReadValue();
    return FIn.I64();
  }
  return ReadInteger();
}

long double TReader::ReadFloat() {
  switch (NextValue()) {
    case vaExtended: ReadValue(); return DecodeExtended(FIn.Bytes(10));
    case vaSingle: ReadValue(); return FIn.F32();
    case vaDate: ReadValue(); return FIn.F64();
    case vaCurrency: ReadValue(); return static_cast<long double>(FIn.I64()) / 10000.0L;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: return static_cast<long double>(ReadInt64());
    default: InvalidValue();
  }
}

int64_t TReader::ReadCurrency() {
  if (NextValue() == vaCurrency) {
    ReadValue();
    return FIn.I64();
  }
  int64_t V;
  if (!CurrencyFromFloat(ReadFloat(), V)) InvalidValue();
  return V;
}

bool CurrencyFromTenThousandths(long double V, int64_t& TenThousandths) {
  // Rounded first, then held against the exact 64-bit limits (-2^63 and 2^63 are exact in long double).
  long double R = std::nearbyintl(V);
  if (!(R >= -0x1p63L && R < 0x1p63L)) return false;  // also refuses NaN and infinities
  TenThousandths = static_cast<int64_t>(R);
  return true;
}

bool CurrencyFromFloat(long double V, int64_t& TenThousandths) {
  return CurrencyFromTenThousandths(V * 10000.0L, TenThousandths);
}

std::string TReader::ReadWide(size_t Count) {
  const uint8_t* P = FIn.Bytes(Count * 2);
  std::u16string U(Count, u'\0');
  for (size_t I = 0; I < Count; ++I) U[I] = static_cast<char16_t>(P[2 * I] | (P[2 * I + 1] << 8));
  return Utf16ToUtf8(U);
}

std::string TReader::ReadString() {
  switch (ReadValue()) {
    case vaString: return Win1252ToUtf8(FIn.String(FIn.U8()));
    case vaLString: return Win1252ToUtf8(FIn.String(FIn.U32()));
    case vaWString: return ReadWide(FIn.U32());
    case vaUTF8String: return FIn.String(FIn.U32());
    default: InvalidValue();
  }
}

std::string TReader::ReadStr() { return Win1252ToUtf8(FIn.String(FIn.U8())); }

std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: InvalidValue();
  }
}

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: InvalidValue();
  }
}

std::string TReader::ReadChar() {
  std::string S = ReadString();
  size_t I = 0;
  NextUtf8(S, I);
  if (S.empty() || I != S.size()) InvalidValue();
  return S;
}

uint64_t TReader::ReadSet(const TEnumInfo& Enum) {
  CheckValue(vaSet);
  uint64_t Bits = 0;
  for (;;) {
    std::string Name = ReadStr();
    if (Name.empty()) break;
    int I = Enum.IndexOf(Name);
    if (I < 0 || I >= 64) InvalidValue();
    Bits |= uint64_t(1) << I;
  }
  return Bits;
}

std::vector<uint8_t> TReader::ReadBinary() {
  CheckValue(vaBinary);
  uint32_t N = FIn.U32();
  const uint8_t* P = FIn.Bytes(N);
  return std::vector<uint8_t>(P, P + N);
}

void TReader::ReadCollection(TCollection* Collection) {
  Nest();
  TRestore<int> Depth(FDepth, FDepth + 1);
  CheckValue(vaCollection);
  // Reading one collection twice would free items that pending fix-ups point into.
  if (!FCollectionSet.insert(Collection).second) InvalidValue();
  FCollectionsRead.push_back({Collection, HolderOf(Collection)});
  TUpdateScope Update(*Collection);
  if (!EndOfList()) Collection->Clear();
  while (!EndOfList()) {
    if (IsIntTag(NextValue())) ReadInteger();  // the item's order, which the position already gives
    TCollectionItem* Item = Collection->Add();
    ReadListBegin();
    while (!EndOfList()) ReadProperty(Item);
    ReadListEnd();
  }
  ReadListEnd();
}

void TReader::SkipValue() { SkipValueAt(0); }

void TReader::SkipProperties(int Depth) {
  while (!EndOfList()) {
    FIn.Skip(FIn.U8());
    SkipValueAt(Depth);
  }
  ReadListEnd();
}

void TReader::SkipValueAt(int Depth) {
  if (Depth > MaxDepth) FIn.Fail(SInvalidStreamFormat);
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: break;
    case vaList:
      while (!EndOfList()) SkipValueAt(Depth + 1);
      ReadListEnd();
      break;
    case vaInt8: FIn.Skip(1); break;
    case vaInt16: FIn.Skip(2); break;
    case vaInt32:
    case vaSingle: FIn.Skip(4); break;
    case vaExtended: FIn.Skip(10); break;
    case vaInt64:
    case vaCurrency:
    case vaDate: FIn.Skip(8); break;
    case vaString:
    case vaIdent: FIn.Skip(FIn.U8()); break;
    case vaBinary:
    case vaLString:
    case vaUTF8String: FIn.Skip(FIn.U32()); break;
    case vaWString: FIn.Skip(size_t(FIn.U32()) * 2); break;
    case vaSet:
      for (uint8_t N; (N = FIn.U8()) != 0;) FIn.Skip(N);
      break;
    case vaCollection:
      while (!EndOfList()) {
        if (IsIntTag(NextValue())) SkipValueAt(Depth + 1);
        if (ReadValue() != vaList) FIn.Fail(SInvalidStreamFormat);
        SkipProperties(Depth + 1);
      }
      ReadListEnd();
      break;
    default: FIn.Fail(SInvalidStreamFormat);
  }
}

// ---- properties

void TReader::ReadProperty(TPersistent* Instance) {
  std::string Path = ReadName(false, true);
  size_t ValueStart = FIn.Offset();
  try {
    TPersistent* Obj = Instance;
    size_t Begin = 0;
    for (size_t Dot; (Dot = Path.find('.', Begin)) != std::string::npos; Begin = Dot + 1) {
      const TPropInfo* P = Obj->ClassInfo()->FindProp(std::string_view(Path).substr(Begin, Dot - Begin));
      if (!P || P->Kind != TPropKind::Class) throw EReadError(Format(SUnknownProperty, {Path}));
      Obj = P->GetObj(Obj);
      if (!Obj) InvalidValue();
    }
    std::string Last = Path.substr(Begin);
    if (const TPropInfo* P = Obj->ClassInfo()->FindProp(Last)) {
      ReadPropValue(Obj, *P);
    } else {
      FPropName = Last;
      Obj->DefineProperties(this);
      if (!FPropName.empty()) {
        FPropName.clear();
        throw EReadError(Format(SUnknownProperty, {Path}));
      }
    }
  } catch (Exception& E) {
    if (HandleError(E, ValueStart)) return;
    if (dynamic_cast<EStreamError*>(&E) || dynamic_cast<EAbort*>(&E)) throw;
    // A setter refused the value: for the caller it is still a stream that did not read.
    throw EReadError(Format(SPropertyReadError, {Path, E.Message()}));
  }
}

bool TReader::HandleError(Exception& E, size_t ValueStart) {
  FPropName.clear();
  if (FIn.Failed() || !OnError || dynamic_cast<EAbort*>(&E)) return false;
  bool Handled = false;
  OnError(*this, E.Message(), Handled);
  if (!Handled) return false;
  FIn.Seek(ValueStart);
  SkipValue();
  return true;
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo& Prop) {
  auto ReadOnly = [&]() { throw EReadError(Format(SReadOnlyProperty, {Prop.Name})); };
  auto SetOrd = [&](int64_t V) {
    if (!Prop.SetOrd) ReadOnly();
    Prop.SetOrd(Instance, V);
  };
  switch (Prop.Kind) {
    case TPropKind::Integer:  // unsigned 32-bit values arrive as 64-bit integers
    case TPropKind::Int64: SetOrd(ReadInt64()); break;
    case TPropKind::Char: {
      std::string B = Utf8ToWin1252(ReadChar());
      SetOrd(static_cast<uint8_t>(B[0]));
      break;
    }
    case TPropKind::Enum: {
      int I = Prop.Enum->IndexOf(ReadIdent());
      if (I < 0) InvalidValue();
      SetOrd(I);
      break;
    }
    case TPropKind::Boolean: SetOrd(ReadBoolean() ? 1 : 0); break;
    case TPropKind::Set: SetOrd(static_cast<int64_t>(ReadSet(*Prop.Enum))); break;
    case TPropKind::Float: {
      long double V = Prop.FloatType == TFloatType::Currency ? ReadCurrency() / 10000.0L : ReadFloat();
      if (!Prop.SetFloat) ReadOnly();
      Prop.SetFloat(Instance, V);
      break;
    }
    case TPropKind::String: {
      std::string S = ReadString();
      if (!Prop.SetStr) ReadOnly();
      Prop.SetStr(Instance, S);
      break;
    }
    case TPropKind::Class:
      switch (NextValue()) {
        case vaNil:
          ReadValue();
          if (!Prop.SetObj) ReadOnly();
          Prop.SetObj(Instance, nullptr);
          break;
        case vaIdent: {
          std::string Name = ReadIdent();
          if (!Prop.SetObj) ReadOnly();
          FFixups.push_back({Instance, &Prop, std::move(Name), HolderOf(Instance)});
          break;
        }
        case vaCollection: {
          auto* C = dynamic_cast<TCollection*>(Prop.GetObj(Instance));
          if (!C) InvalidValue();
          ReadCollection(C);
          break;
        }
        default: InvalidValue();
      }
      break;
    case TPropKind::Method: ReadMethodValue(Instance, Prop); break;
  }
}

void TReader::ReadMethodValue(TPersistent* Instance, const TPropInfo& Prop) {
  if (NextValue() == vaNil) {
    ReadValue();
    Prop.SetMethod(Instance, TMethod{});
    return;
  }
  std::string Name = ReadIdent();
  std::any Code;
  bool Error = true;
  if (FRoot)
    if (const TMethodInfo* M = FRoot->ClassInfo()->FindMethod(Name)) {
      Code = M->Bind(FRoot);
      Error = false;
    }
  if (Error && OnFindMethod) OnFindMethod(*this, Name, Code, Error);
  if (Error) throw EReadError(Format(SMethodNotFound, {Name}));
  if (Code.has_value()) Prop.SetMethod(Instance, TMethod{Name, std::move(Code)});
}

void TReader::DefineProperty(std::string_view Name, TReaderProc ReadData, TWriterProc, bool) {
  if (ReadData && !FPropName.empty() && SameTextAscii(Name, FPropName)) {
    FPropName.clear();
    ReadData(*this);
  }
}

void TReader::DefineBinaryProperty(std::string_view Name, TStreamProc ReadData, TStreamProc, bool) {
  if (ReadData && !FPropName.empty() && SameTextAscii(Name, FPropName)) {
    FPropName.clear();
    CheckValue(vaBinary);
    uint32_t N = FIn.U32();
    const uint8_t* P = FIn.Bytes(N);
    TBytesStream S(P, N);
    ReadData(S);
  }
}

// ---- components

void TReader::ReadSignature() {
  const uint8_t* P = FIn.Bytes(4);
  if (!std::equal(P, P + 4, FilerSignature)) throw EReadError(SInvalidStreamFormat);
}

void TReader::ReadPrefix(uint8_t& Flags, int& ChildPos) {
  Flags = 0;
  ChildPos = 0;
  if ((NextValue() & 0xF0) == 0xF0) {
    Flags = ReadValue() & 0x0F;
    if (Flags & ffChildPos) ChildPos = ReadInteger();
  }
}

// Class, component and property names are identifiers (a property's path joins them with dots).
// Other bytes there are damage: told by their place, not echoed back.
std::string TReader::ReadName(bool MayBeEmpty, bool Dotted) {
  const size_t At = FIn.Offset();
  std::string Name = ReadStr();
  if (Name.empty() ? !MayBeEmpty : !IsNamePath(Name, Dotted))
    FailAt(At, Format(SUnreadableName, {FIn.Offset() - At - 1}));
  return Name;
}

void TReader::FailAt(size_t Offset, const std::string& Message) {
  FFailedAt = Offset;
  FIn.Fail(Message);
}

void TReader::AddPlace(Exception& E) const {
  // The outermost reading names the place: its bytes are the file or field the user has.
  if (FOuter || !dynamic_cast<EReadError*>(&E)) return;
  const size_t At = FFailedAt != SIZE_MAX ? FFailedAt : FIn.Offset();
  E.SetMessage(Format(SStreamPlace, {E.Message(), At, FData.size()}));
}

const TClassInfo& TReader::FindComponentClass(const std::string& ClassName) {
  const TClassInfo* Info = GetClass(ClassName);
  if (!Info && OnFindComponentClass) OnFindComponentClass(*this, ClassName, Info);
  if (!Info) throw EReadError(Format(SClassNotFound, {ClassName}));
  return *Info;
}

void TReader::AddLoaded(TComponent* C, bool Made) {
  // One this reading made is not listed yet; one it found (inherited, or given) may be. What is
  // listed is kept in a set only from the first found one on: most streams make all they hold.
  if (!Made && !FLoadedIndexed) {
    FLoadedSet.insert(FLoaded.begin(), FLoaded.end());
    FLoadedIndexed = true;
  }
  if (FLoadedIndexed && !FLoadedSet.insert(C).second) return;
  FLoaded.push_back(C);
}

void TReader::Forget(const std::vector<TComponent*>& Going) {
  // Freeing C frees what it owns and what sits on it (a parent frees its children), at any depth,
  // through either link: X goes when one of Going is above it by owners and parents. Each
  // component's answer is worked out once and kept on it as a mark (no table beside what was
  // read: a failed reading holds no more than one that succeeds), cleared at the end.
  std::vector<TComponent*> Marked;
  TFinally Clear([&Marked] {
    for (TComponent* A : Marked) {
      A->SetState(csReaderSeen, false);
      A->SetState(csReaderGoes, false);
    }
  });
  auto Mark = [&Marked](TComponent* A, bool Goes) {
    Marked.push_back(A);
    A->SetState(csReaderSeen, true);
    A->SetState(csReaderGoes, Goes);
  };
  for (TComponent* C : Going)
    if (!C->HasState(csReaderSeen)) Mark(C, true);
  auto Goes = [](const TComponent* A) { return A && A->HasState(csReaderGoes); };
  auto GoesWith = [&](TComponent* X) {
    std::vector<std::pair<TComponent*, bool>> Work{{X, false}};
    while (!Work.empty()) {
      auto [A, Expanded] = Work.back();
      Work.pop_back();
      if (!A) continue;
      if (Expanded) {
        A->SetState(csReaderGoes, Goes(A->Owner()) || Goes(A->GetParentComponent()));
        continue;
      }
      // Known, or on the way already (a cycle counts as not going).
      if (A->HasState(csReaderSeen)) continue;
      Mark(A, false);
      Work.push_back({A, true});
      Work.push_back({A->Owner(), false});
      Work.push_back({A->GetParentComponent(), false});
    }
    return Goes(X);
  };
  std::erase_if(FLoaded, [&](TComponent* X) {
    if (!GoesWith(X)) return false;
    FLoadedSet.erase(X);
    return true;
  });
  // Only the holders are looked at: the instances of an inner component forgotten earlier are
  // gone already (its collection items, its nested objects).
  std::erase_if(FFixups, [&](const TFixup& F) { return GoesWith(F.Holder); });
  std::erase_if(FCollectionsRead, [&](const TCollectionRead& R) {
    if (!GoesWith(R.Holder)) return false;
    FCollectionSet.erase(R.Collection);
    return true;
  });
}

void TReader::FreeUndone() noexcept {
  if (FUndone.empty()) return;
  std::vector<TComponent*> Going;
  Going.swap(FUndone);
  try {
    Forget(Going);
  } catch (...) {
    // Out of memory for the look: nothing read is loaded after a failure anyway.
    FLoaded.clear();
    FLoadedSet.clear();
    FFixups.clear();
    FCollectionsRead.clear();
    FCollectionSet.clear();
  }
  // Innermost first: each is a child, or a descendant, of those after it.
  for (TComponent* C : Going) C->Free();
}

TComponent* TReader::HolderOf(TPersistent* Instance) const {
  // Collection items and collections lead to their component by their owners; a nested object
  // without one lives in the component being read.
  TPersistent* P = Instance;
  if (auto* Item = dynamic_cast<TCollectionItem*>(P)) P = Item->Collection();
  if (auto* Collection = dynamic_cast<TCollection*>(P)) P = Collection->Owner();
  if (auto* C = dynamic_cast<TComponent*>(P)) return C;
  return FReading;
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  Nest();
  TRestore<int> Depth(FDepth, FDepth + 1);
  uint8_t Flags;
  int ChildPos;
  ReadPrefix(Flags, ChildPos);
  std::string ClassName = ReadName(false, false);
  std::string Name = ReadName(true, false);
  // A failure below an inner component that was caught there leaves that one to free first.
  FreeUndone();
  // What failed is freed as the failure leaves the outermost component: once for every level.
  const bool Outermost = FComponentDepth == 0;
  TRestore<int> Level(FComponentDepth, FComponentDepth + 1);
  TFinally Settle([this, Outermost] {
    if (Outermost) FreeUndone();
  });
  TComponent* Result = Component;
  bool Created = false;
  TOnException Undo([&] {
    if (Created) FUndone.push_back(Result);
  });
  if (!Result) {
    if (Flags & ffInherited) {
      Result = FOwner ? FOwner->FindComponent(Name) : nullptr;
      if (!Result) throw EReadError(Format(SAncestorNotFound, {Name}));
    } else {
      const TClassInfo& Info = FindComponentClass(ClassName);
      size_t Limit = FData.size() / MinComponentBytes;
      if (MaxComponents > 0) Limit = std::min(Limit, static_cast<size_t>(MaxComponents));
      if (++FCreated > Limit) FIn.Fail(Format(STooManyComponents, {Limit, FData.size()}));
      if (OnCreateComponent) OnCreateComponent(*this, Info, Result);
      if (!Result) {
        if (!Info.Create || !Info.InheritsFrom(&TComponent::StaticClassInfo()))
          throw EReadError(Format(SClassNotFound, {ClassName}));
        TPersistent* Made = Info.Create(FOwner);
        Result = dynamic_cast<TComponent*>(Made);
        if (!Result) {
          delete Made;
          throw EReadError(Format(SClassNotFound, {ClassName}));
        }
      }
      Created = true;
    }
  }
  Result->SetState(csLoading, true);
  if (!(Flags & ffInherited)) {
    if (OnSetName) OnSetName(*this, Result, Name);
    try {
      Result->SetName(Name);
    } catch (EComponentError& E) {
      throw EReadError(E.Message());
    }
  }
  if (FParent && !(Flags & ffInherited)) Result->SetParentComponent(FParent);  // inherited ones have theirs
  // Loaded runs in creation order, parents before their children.
  AddLoaded(Result, Created);
  Result->SetState(csReading, true);
  {
    TRestore<TComponent*> Reading(FReading, Result);
    Result->ReadState(*this);
  }
  Result->SetState(csReading, false);
  if ((Flags & ffChildPos) && FParent) FParent->SetChildOrder(Result, ChildPos);
  return Result;
}

void TReader::ReadData(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  TRestore<TComponent*> Parent(FParent, Instance->GetChildParent());
  TRestore<TComponent*> Owner(FOwner, Instance->GetChildOwner());
  if (!FOwner) FOwner = FRoot;
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

TComponent* TReader::FindReference(std::string Name) {
  if (OnReferenceName) OnReferenceName(*this, Name);
  if (Name.empty()) return nullptr;
  size_t Dot = Name.find('.');
  std::string First = Name.substr(0, Dot);
  TComponent* C = nullptr;
  if (FRoot && SameTextAscii(First, "Owner"))
    C = FRoot;
  else if (FRoot && (C = FRoot->FindComponent(First)))
    ;
  else if (FRoot && SameTextAscii(FRoot->Name(), First))
    C = FRoot;
  else if (FindGlobalComponent)
    C = FindGlobalComponent(First);
  while (C && Dot != std::string::npos) {
    size_t Begin = Dot + 1;
    Dot = Name.find('.', Begin);
    std::string Part = Name.substr(Begin, Dot == std::string::npos ? std::string::npos : Dot - Begin);
    if (!SameTextAscii(Part, "Owner")) C = C->FindComponent(Part);
  }
  return C;
}

void TReader::DoFixups() {
  // A fix-up may read nothing more, but keep the list stable while setters run.
  std::vector<TFixup> Fixups;
  Fixups.swap(FFixups);
  for (const TFixup& F : Fixups)
    if (TComponent* C = FindReference(F.Name)) F.Prop->SetObj(F.Instance, C);
}

namespace {
thread_local TReader* GActiveReader = nullptr;
}  // namespace

// Makes a reader the innermost reading of its thread while it reads.
struct TActiveReading {
  TReader& R;
  explicit TActiveReading(TReader& Reader) : R(Reader) {
    R.FOuter = GActiveReader;
    GActiveReader = &R;
  }
  ~TActiveReading() { GActiveReader = R.FOuter; }
  TActiveReading(const TActiveReading&) = delete;
  TActiveReading& operator=(const TActiveReading&) = delete;
};

void TReader::WhenLoaded(std::function<void()> Action) {
  if (!Action) return;
  if (GActiveReader) GActiveReader->FWhenLoaded.push_back(std::move(Action));
  else Action();
}

void TReader::EndRead(bool Ok) {
  FreeUndone();
  std::vector<TComponent*> Loaded;
  Loaded.swap(FLoaded);
  FLoadedSet.clear();
  FLoadedIndexed = false;
  FCollectionsRead.clear();
  FCollectionSet.clear();
  if (Ok) {
    DoFixups();
    for (TComponent* C : Loaded) C->Loaded();
    // Work queued by the work itself runs too.
    while (!FWhenLoaded.empty()) {
      std::vector<std::function<void()>> Work;
      Work.swap(FWhenLoaded);
      for (auto& Action : Work) Action();
    }
  } else {
    FFixups.clear();
    FWhenLoaded.clear();
    for (TComponent* C : Loaded) {
      C->SetState(csReading, false);
      C->SetState(csLoading, false);
    }
  }
}

TComponent* TReader::ReadRootComponent(TComponent* ARoot) {
  TLock Guard(GlobalNameSpace());
  TActiveReading Active(*this);
  try {
    return ReadRoot(ARoot);
  } catch (Exception& E) {
    AddPlace(E);
    throw;
  }
}

TComponent* TReader::ReadRoot(TComponent* ARoot) {
  ReadSignature();
  uint8_t Flags;
  int ChildPos;
  ReadPrefix(Flags, ChildPos);
  std::string ClassName = ReadName(false, false);
  std::string Name = ReadName(true, false);
  TComponent* Result = ARoot;
  bool Created = false;
  TOnException Undo([&] {
    EndRead(false);
    if (Created) Result->Free();
  });
  if (!Result) {
    const TClassInfo& Info = FindComponentClass(ClassName);
    TPersistent* Made = Info.Create ? Info.Create(nullptr) : nullptr;
    Result = dynamic_cast<TComponent*>(Made);
    if (!Result) {
      delete Made;
      throw EReadError(Format(SClassNotFound, {ClassName}));
    }
    Created = true;
  }
  SetRoot(Result);
  FOwner = Result;
  FParent = nullptr;
  AddLoaded(Result, true);  // the first listed: nothing to find it among
  Result->SetState(csLoading, true);
  Result->SetState(csReading, true);
  if (OnSetName) OnSetName(*this, Result, Name);
  try {
    Result->SetName(Name);
  } catch (EComponentError& E) {
    throw EReadError(E.Message());
  }
  {
    TRestore<TComponent*> Reading(FReading, Result);
    Result->ReadState(*this);
  }
  Result->SetState(csReading, false);
  EndRead(true);
  return Result;
}

void TReader::ReadComponents(TComponent* AOwner, TComponent* AParent,
                             const std::function<void(TComponent*)>& Proc) {
  TLock Guard(GlobalNameSpace());
  TActiveReading Active(*this);
  SetRoot(AOwner);
  FOwner = AOwner;
  FParent = AParent;
  TOnException Undo([this] { EndRead(false); });
  try {
    while (!EndOfList()) {
      ReadSignature();
      TComponent* C = ReadComponent(nullptr);
      if (Proc) Proc(C);
    }
    ReadListEnd();
  } catch (Exception& E) {
    AddPlace(E);
    throw;
  }
  EndRead(true);
}

TComponent* ReadComponentFromStream(TStream& Stream, TComponent* Instance) {
  TReader Reader(Stream);
  return Reader.ReadRootComponent(Instance);
}
