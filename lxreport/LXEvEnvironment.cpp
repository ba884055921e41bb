/*
 * Keeps named expressions as the names of a string list, with one entry per name in FEntries that
 * owns an evaluator to compile and evaluate that expression. The overrides of AddObject, Insert,
 * Exchange, Delete and Clear keep FEntries in step with the names. Define and ReplaceEntry make
 * entries. ElementFor, ValueOf, FirstElementOf and FieldOf find an entry by name, ignoring case,
 * and hand out its wrapper, value, first compiled element or field. Compile and Discard are
 * counted, and an entry made while the environment is compiled is compiled at once. A stream sets
 * the names through "Strings" first, then attaches the expressions through "DATA" by position.
 */
#include "lxreport/LXEvEnvironment.h"

#include <algorithm>

#include "lxreport/LXEvFunctions.h"
#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/LocaleCase.h"
#include "platform/rtl/SysUtils.h"

using namespace LXExprText;

// ---- entries ----

TLXEvEmbeddedFunction::TLXEvEmbeddedFunction(std::string Expression) : FExpression(std::move(Expression)) {}

namespace {
// Levels of the variables being evaluated on this thread, one inside the
// other: a variable's queue nests on top of the expression that named it.
thread_local int GVariableLevels = 0;
}  // namespace

void TLXEvEmbeddedFunction::Produce(TLXFiFo&, TLXEvValue& Value) {
  // A second evaluation of an entry that is already running, as when A uses B and B uses A, gives
  // an error value instead of recursing without end.
  if (FEvaluating) return MakeErrorValue(Recursive, Value);
  // A chain of variables (A uses B, B uses C...) evaluates one inside the
  // other: bound the levels as one expression's are.
  int Levels = GVariableLevels + FEvaluator.Height() + 1;
  // Levels adds this evaluator's height to the levels already open on this thread. For example, 3
  // open levels and a height of 2 give 6, which is an error only when MaxDepth is below 6.
  if (Levels > TLXEvaluator::MaxDepth) return MakeErrorValue(Format(TooDeep, {TLXEvaluator::MaxDepth}), Value);
  // GVariableLevels holds Levels while this entry evaluates, so any entry it reaches stacks its
  // own height on top of it.
  TRestore<int> Nested(GVariableLevels, Levels);
  TRestore<bool> Busy(FEvaluating, true);
  // The queue argument plays no part: the value comes from the entry's own evaluator.
  FEvaluator.CurrentValue(Value);
}

TLXEvElement* TLXEvEmbeddedFunction::CompiledElement(int Index) const {
  TLXFiFo* Q = FEvaluator.Queue();
  // An evaluator that is not compiled, or that has no queue, gives nullptr instead of an element.
  return FEvaluator.Compiled() && Q ? Q->Items(Index) : nullptr;
}

// ---- environment ----

const TClassInfo& TLXEvEnvironment::StaticClassInfo() {
  // Built once, on the first call, with TStringList's class info as its parent.
  static const TClassInfo Info = TClassDef<TLXEvEnvironment>("TLXEvEnvironment", &TStringList::StaticClassInfo());
  return Info;
}

TLXEvEnvironment::TLXEvEnvironment() {}

// The qualified call makes this class's Clear run, so the entries are freed before the string list
// itself goes.
TLXEvEnvironment::~TLXEvEnvironment() { TLXEvEnvironment::Clear(); }

TLXEvEmbeddedFunction* TLXEvEnvironment::Entries(int Index) const {
  // An index outside 0..Count()-1 goes to Error with SListIndexError before the vector is read.
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  return FEntries[static_cast<size_t>(Index)].get();
}

int TLXEvEnvironment::EntryIndex(const std::string& Name) const {
  // Names defined here are upper case, names read from a stream keep the case
  // they were written in: compare without it either way.
  std::string U = AnsiUpperCase(Name);
  // This is a linear scan, and the first match wins. Names with a null entry are skipped, so a
  // plain string added to the list never resolves.
  for (int I = 0; I < Count(); ++I)
    if (FEntries[static_cast<size_t>(I)] && AnsiUpperCase(Get(I)) == U) return I;
  return -1;
}

void TLXEvEnvironment::CompileEntry(TLXEvEmbeddedFunction& E) {
  // The data sets and the environment are handed to the evaluator before Compile runs. DataSetList
  // creates a list of its own if none was assigned.
  E.Evaluator().AssignDataSets(DataSetList());
  E.Evaluator().SetEnvironment(this);
  E.Evaluator().Compile(E.ExpressionText());
}

void TLXEvEnvironment::Define(const std::string& Name, const std::string& Expression) {
  std::string U = AnsiUpperCase(Name);
  // A duplicate name is ignored silently. For example, Define("total", "1") followed by
  // Define("TOTAL", "2") leaves "1".
  if (EntryIndex(U) >= 0) return;
  auto E = TLXEvEmbeddedFunction::CreateWithExpression(Expression);
  int I = Count();
  // The Insert override adds the name together with a null slot, which the next line fills.
  Insert(I, U);
  FEntries[static_cast<size_t>(I)] = E;
  if (IsCompiled()) CompileEntry(*E);
}

void TLXEvEnvironment::Undefine(const std::string& Name) {
  int I = EntryIndex(Name);
  if (I >= 0) Delete(I);
}

void TLXEvEnvironment::ReplaceEntry(int Index, const std::string& Expression) {
  // An out-of-range index is ignored here, whereas Entries reports it.
  if (Index < 0 || Index >= Count()) return;
  auto E = TLXEvEmbeddedFunction::CreateWithExpression(Expression);
  FEntries[static_cast<size_t>(Index)] = E;
  if (IsCompiled()) CompileEntry(*E);
}

int TLXEvEnvironment::AddObject(const std::string& S, TObject* AObject) {
  int Before = Count();
  int I = TStringList::AddObject(S, AObject);
  // A null slot goes in only when the list really grew. If the base call returns without adding a
  // name, FEntries is left as it is.
  if (Count() > Before) FEntries.insert(FEntries.begin() + I, nullptr);
  return I;
}

void TLXEvEnvironment::Insert(int Index, const std::string& S) {
  TStringList::Insert(Index, S);
  FEntries.insert(FEntries.begin() + Index, nullptr);
}

void TLXEvEnvironment::Exchange(int Index1, int Index2) {
  TStringList::Exchange(Index1, Index2);
  // The two entries swap along with their names, so entry k still belongs to name k.
  std::swap(FEntries[static_cast<size_t>(Index1)], FEntries[static_cast<size_t>(Index2)]);
}

void TLXEvEnvironment::Delete(int Index) {
  TStringList::Delete(Index);
  FEntries.erase(FEntries.begin() + Index);
}

std::unique_ptr<TLXEvElement> TLXEvEnvironment::ElementFor(const std::string& Name) {
  int I = EntryIndex(Name);
  if (I < 0) return TLXEvElementError::CreateWithMessage(Format(UnknownFunction, {Name}));
  // The wrapper gets the shared entry and the name as it is stored, which keeps the case a stream
  // gave it.
  return TLXEvElementWrapper::CreateFor(FEntries[static_cast<size_t>(I)], Get(I));
}

void TLXEvEnvironment::ValueOf(const std::string& Name, TLXEvValue& Value) {
  int I = EntryIndex(Name);
  // EntryIndex never returns a slot whose entry is null, so the dereference further down always
  // finds an entry.
  if (I < 0) return MakeErrorValue("", Value);
  TLXFiFo Unused;
  FEntries[static_cast<size_t>(I)]->Produce(Unused, Value);
}

TLXEvElement* TLXEvEnvironment::FirstElementOf(const std::string& Name) {
  int I = EntryIndex(Name);
  return I < 0 ? nullptr : FEntries[static_cast<size_t>(I)]->CompiledElement(0);
}

TLXFieldAccess* TLXEvEnvironment::FieldOf(const std::string& Name) {
  int I = EntryIndex(Name);
  if (I < 0) return nullptr;
  TLXEvaluator& E = FEntries[static_cast<size_t>(I)]->Evaluator();
  TLXFiFo* Q = E.Compiled() ? E.Queue() : nullptr;
  // Only a queue of exactly one element that is a data field names a field. An expression that
  // compiles to more elements gives nullptr.
  auto* F = Q && Q->Count() == 1 ? dynamic_cast<TLXEvElementDataField*>(Q->Items(0)) : nullptr;
  return F ? F->CurrentField() : nullptr;
}

void TLXEvEnvironment::StoreInteger(TLXEvElement* Element, int64_t N) {
  if (auto* C = dynamic_cast<TLXEvElementConstant*>(Element)) C->SetValue(TLXEvValue::OfInteger(N));
}

void TLXEvEnvironment::StoreText(TLXEvElement* Element, const std::string& Text) {
  if (auto* S = dynamic_cast<TLXEvElementString*>(Element)) S->SetText(Text);
}

void TLXEvEnvironment::StoreValue(TLXEvElement* Element, const TLXEvValue& Value) {
  if (auto* C = dynamic_cast<TLXEvElementConstant*>(Element)) C->SetValue(Value);
  else if (auto* S = dynamic_cast<TLXEvElementString*>(Element); S && Value.Kind == evString) S->SetText(Value.Text());
}

void TLXEvEnvironment::Compile() {
  // The post-increment counts every call, but only the step from 0 to 1 compiles. Two Compile
  // calls followed by one Discard leave the environment compiled.
  if (FCompileCount++ > 0) return;
  for (auto& E : FEntries)
    if (E) CompileEntry(*E);
}

void TLXEvEnvironment::Discard() {
  // While a Discard is under way, a Discard that reaches the shared environment returns at once
  // and leaves its count alone.
  if (this == SharedEnvironment() && ReleasingEnvironments) return;
  if (FCompileCount == 0) return;  // never below zero
  // The flag is cleared however this Discard ends, including by an exception.
  TFinally Released([] { ReleasingEnvironments = false; });
  ReleasingEnvironments = true;
  if (--FCompileCount == 0)
    for (auto& E : FEntries)
      if (E) E->Evaluator().Discard();
}

void TLXEvEnvironment::AssignDataSets(TLXDataSetList* List) {
  // The owned list is freed only when it is the one in use and a different list comes in. An
  // assigned list is never freed here, and assigning the same list again keeps it.
  if (FDataSets && FDataSets != List && FDataSets == FOwnedDataSets.get()) FOwnedDataSets.reset();
  FDataSets = List;
}

TLXDataSetList* TLXEvEnvironment::DataSetList() {
  // The list is created on demand and owned by this environment until AssignDataSets replaces it.
  if (!FDataSets) {
    FOwnedDataSets = std::make_unique<TLXDataSetList>();
    FDataSets = FOwnedDataSets.get();
  }
  return FDataSets;
}

void TLXEvEnvironment::Clear() {
  while (!FEntries.empty()) FEntries.pop_back();
  TStringList::Clear();
}

// ---- stream properties ----

namespace {
bool IsDataProperty(const std::string& Path) {
  size_t Dot = Path.rfind('.');
  // The part after the last dot is compared with "DATA", ignoring ASCII case: "Counters.DATA" and
  // "data" match, "DATAX" does not.
  return SameTextAscii(Dot == std::string::npos ? Path : Path.substr(Dot + 1), "DATA");
}
}  // namespace

void TLXEvEnvironment::DefineProperties(TFiler* Filer) {
  // Reading: this "Strings" comes first and takes the property, so the list's
  // own reader never runs; writing: the list's own writer writes the names.
  if (auto* R = dynamic_cast<TReader*>(Filer))
    R->DefineProperty("Strings", [this](TReader& Reader) { ReadNames(Reader); }, nullptr, false);
  TStringList::DefineProperties(Filer);
  Filer->DefineProperty(
      "DATA", [this](TReader& R) { ReadData(R); }, [this](TWriter& W) { WriteData(W); }, true);
}

void TLXEvEnvironment::WriteData(TWriter& W) const {
  W.WriteListBegin();
  // A name without an entry writes an empty string, which keeps expression k at position k.
  for (const auto& E : FEntries) W.WriteString(E ? E->ExpressionText() : std::string());
  W.WriteListEnd();
}

void TLXEvEnvironment::ReadNames(TReader& R) {
  std::vector<std::string> Names;
  R.ReadListBegin();
  while (!R.EndOfList()) Names.push_back(R.ReadString());
  R.ReadListEnd();
  // The writer always puts "DATA" right after the names; without it the
  // names would have no expressions.
  int64_t At = R.Position();
  // ReadStr reads the next property name only to peek at it. SetPosition puts the reader back so
  // that "DATA" is then read normally. An empty name list is accepted with or without "DATA".
  bool DataFollows = !R.EndOfList() && IsDataProperty(R.ReadStr());
  R.SetPosition(At);
  if (!Names.empty() && !DataFollows) throw EReadError(SInvalidStreamFormat);
  TUpdateScope<TStrings> Update(*this);
  // Clear frees every existing entry, so the names added next stand without entries until ReadData
  // attaches expressions to them.
  Clear();
  for (const std::string& N : Names) Add(N);
}

void TLXEvEnvironment::ReadData(TReader& R) {
  std::vector<std::string> Exprs;
  R.ReadListBegin();
  while (!R.EndOfList()) Exprs.push_back(R.ReadString());
  R.ReadListEnd();
  // An environment written without entries, read into one that has some
  // (a report defines its counters when made): nothing to attach.
  bool Complete = std::all_of(FEntries.begin(), FEntries.end(), [](const auto& E) { return E != nullptr; });
  if (Exprs.empty() && Complete) return;
  // The names came first; expression k belongs to name k.
  if (Exprs.size() != static_cast<size_t>(Count())) throw EReadError(SInvalidStreamFormat);
  // Every entry is replaced, including any the environment already had.
  for (size_t K = 0; K < Exprs.size(); ++K) FEntries[K] = TLXEvEmbeddedFunction::CreateWithExpression(Exprs[K]);
  if (IsCompiled())
    for (auto& E : FEntries) CompileEntry(*E);
}
