/*
 * Evaluates a compiled expression from its prefix queue. Every element's Produce takes its
 * operands from the shared queue through ProduceNext, so the queue's read position is the only
 * state passed between elements. Operators handle errors first, then SQL-style nulls, then type
 * promotion, and dispatch on the promoted kind. Data fields read the current record, wrappers
 * forward to environment entries, and functions gather arguments up to their end marker. Failures
 * become error values, not exceptions.
 */
#include "lxreport/LXEvElements.h"

#include "lxreport/LXEvEnvironment.h"
#include "platform/rtl/SysUtils.h"

void TLXFiFo::Append(std::unique_ptr<TLXEvElement> Element) { FItems.push_back(std::move(Element)); }

TLXEvElement* TLXFiFo::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TLXEvElement::Produce(TLXFiFo&, TLXEvValue&) {}

// A queue that runs out yields an error value instead of a null dereference.
void ProduceNext(TLXFiFo& Queue, TLXEvValue& Value) {
  if (TLXEvElement* E = Queue.Next()) E->Produce(Queue, Value);
  else MakeErrorValue("", Value);
}

// ---- operators ----

namespace {

// Only NotCompatible uses this, and every call it gets is for OR, AND or an ordering operator, so
// it never gets the empty text.
const char* OperatorText(TLXEvOpCode Op) {
  switch (Op) {
    case ocLess: return "<";
    case ocLessEqual: return "<=";
    case ocGreater: return ">";
    case ocGreaterEqual: return ">=";
    case ocOr: return "OR";
    case ocAnd: return "AND";
    default: return "";
  }
}

// Cannot is only reached with subtract, multiply or divide on strings, or with arithmetic on
// booleans, so the default here stands only for divide.
const char* Verb(TLXEvOpCode Op) {
  switch (Op) {
    case ocAdd: return LXExprText::VerbAdd;
    case ocSubtract: return LXExprText::VerbSubtract;
    case ocMultiply: return LXExprText::VerbMultiply;
    default: return LXExprText::VerbDivide;
  }
}

void NotCompatible(TLXEvOpCode Op, const char* KindWord, TLXEvValue& R) {
  MakeErrorValue(Format(LXExprText::OperatorNotCompatible, {OperatorText(Op), KindWord}), R);
}

void Cannot(TLXEvOpCode Op, const char* KindWord, TLXEvValue& R) {
  MakeErrorValue(Format(LXExprText::CannotOperate, {Verb(Op), KindWord}), R);
}

// A 64-bit result, or an error where it does not fit: never a wrapped-around number.
template <class Op>
void IntegerResult(int64_t A, int64_t B, Op Apply, TLXEvValue& R) {
  // The builtin returns true when the exact result does not fit in 64 bits: INT64_MAX + 1 gives
  // the IntegerOverflow error.
  int64_t V;
  if (Apply(A, B, &V)) MakeErrorValue(LXExprText::IntegerOverflow, R);
  else R.SetInteger(V);
}

template <typename T>
bool Compare(TLXEvOpCode Op, const T& A, const T& B) {
  switch (Op) {
    case ocLess: return A < B;
    case ocLessEqual: return A <= B;
    case ocGreater: return A > B;
    case ocGreaterEqual: return A >= B;
    case ocEqual: return A == B;
    default: return A != B;
  }
}

// This relies on the enum order: the six comparisons come first, and ocNotEqual is the last of
// them.
bool IsComparison(TLXEvOpCode Op) { return Op <= ocNotEqual; }

}  // namespace

// For example, 2 with 1.5 gives 2.0 and 1.5. Integer with string, or boolean with integer, makes
// both operands text through ValueToText. Afterwards both operands have the same kind, which
// Apply's switch depends on.
void TLXEvElementOperator::PromoteOperands(TLXEvValue& First, TLXEvValue& Second) {
  if (First.Kind == evError || Second.Kind == evError || First.Kind == Second.Kind) return;
  if (First.Kind == evNull || Second.Kind == evNull) return;
  if (First.Kind == evInteger && Second.Kind == evFloat) {
    First.SetFloat(static_cast<double>(First.Integer));
  } else if (First.Kind == evFloat && Second.Kind == evInteger) {
    Second.SetFloat(static_cast<double>(Second.Integer));
  } else {
    First.SetString(ValueToText(First));
    Second.SetString(ValueToText(Second));
  }
}

namespace {
// An operator with a NULL operand, as SQL has it: NULL, but for AND and OR, which the other operand
// decides when it can (FALSE AND NULL is FALSE, TRUE OR NULL is TRUE).
void NullResult(TLXEvOpCode Op, const TLXEvValue& A, const TLXEvValue& B, TLXEvValue& R) {
  // When both operands are null, Other is the null B, and the result is null.
  const TLXEvValue& Other = A.Kind == evNull ? B : A;
  if (Other.Kind == evBoolean && Op == ocAnd && !Other.Boolean) return R.SetBoolean(false);
  if (Other.Kind == evBoolean && Op == ocOr && Other.Boolean) return R.SetBoolean(true);
  R.SetNull();
}
}  // namespace

// A is checked before B, so when both operands are errors the first one's message wins. The
// operands are promoted in place, so the caller's values may change kind.
void TLXEvElementOperator::Apply(TLXEvOpCode Op, TLXEvValue& A, TLXEvValue& B, TLXEvValue& R) {
  if (A.Kind == evError) {
    R = A;
    return;
  }
  if (B.Kind == evError) {
    R = B;
    return;
  }
  if (A.Kind == evNull || B.Kind == evNull) return NullResult(Op, A, B, R);
  PromoteOperands(A, B);
  switch (A.Kind) {
    case evInteger:
      if (IsComparison(Op)) return R.SetBoolean(Compare(Op, A.Integer, B.Integer));
      switch (Op) {
        case ocAdd:
          return IntegerResult(A.Integer, B.Integer, [](int64_t X, int64_t Y, int64_t* V) { return __builtin_add_overflow(X, Y, V); }, R);
        case ocSubtract:
          return IntegerResult(A.Integer, B.Integer, [](int64_t X, int64_t Y, int64_t* V) { return __builtin_sub_overflow(X, Y, V); }, R);
        case ocMultiply:
          return IntegerResult(A.Integer, B.Integer, [](int64_t X, int64_t Y, int64_t* V) { return __builtin_mul_overflow(X, Y, V); }, R);
        // Integer division always gives a float: 7 / 2 is 3.5. A zero divisor gives the
        // DivideByZero error.
        case ocDivide:
          if (B.Integer == 0) return MakeErrorValue(LXExprText::DivideByZero, R);
          return R.SetFloat(static_cast<double>(A.Integer) / B.Integer);
        // On integers, OR and AND are bitwise: 6 OR 3 is 7, and 6 AND 3 is 2. The default case is
        // left with AND alone.
        case ocOr: return R.SetInteger(A.Integer | B.Integer);
        default: return R.SetInteger(A.Integer & B.Integer);
      }
    case evFloat:
      if (IsComparison(Op)) return R.SetBoolean(Compare(Op, A.Float, B.Float));
      switch (Op) {
        case ocAdd: return R.SetFloat(A.Float + B.Float);
        case ocSubtract: return R.SetFloat(A.Float - B.Float);
        case ocMultiply: return R.SetFloat(A.Float * B.Float);
        case ocDivide:
          if (B.Float == 0) return MakeErrorValue(LXExprText::DivideByZero, R);
          return R.SetFloat(A.Float / B.Float);
        default: return NotCompatible(Op, LXExprText::KindNumeric, R);
      }
    case evString:
      // The result of the text comparison is compared against 0 with the same operator.
      if (IsComparison(Op)) return R.SetBoolean(Compare(Op, CompareTexts(A.Text(), B.Text()), 0));
      switch (Op) {
        case ocAdd:
          // Adding strings concatenates them: "ab" + "cd" is "abcd". Through promotion, 1 + "x"
          // appends "x" to the text of 1.
          R = A;
          R.Append(B.Text());
          return;
        case ocOr:
        case ocAnd: return NotCompatible(Op, LXExprText::KindString, R);
        default: return Cannot(Op, LXExprText::KindString, R);
      }
    default:  // evBoolean
      switch (Op) {
        case ocEqual: return R.SetBoolean(A.Boolean == B.Boolean);
        case ocNotEqual: return R.SetBoolean(A.Boolean != B.Boolean);
        case ocOr: return R.SetBoolean(A.Boolean || B.Boolean);
        case ocAnd: return R.SetBoolean(A.Boolean && B.Boolean);
        // Booleans can be tested for equality and combined, but ordering is not compatible with
        // them and arithmetic cannot be done on them.
        case ocLess:
        case ocLessEqual:
        case ocGreater:
        case ocGreaterEqual: return NotCompatible(Op, LXExprText::KindBoolean, R);
        default: return Cannot(Op, LXExprText::KindBoolean, R);
      }
  }
}

// Both operands are produced even when A is already an error, because B's elements must be taken
// from the queue. Otherwise the read position would be left inside B for whatever element comes
// next.
void TLXEvElementOperator::Produce(TLXFiFo& Queue, TLXEvValue& Value) {
  TLXEvValue A, B;
  ProduceNext(Queue, A);
  ProduceNext(Queue, B);
  Apply(FOpCode, A, B, Value);
}

void TLXEvElementNot::Produce(TLXFiFo& Queue, TLXEvValue& Value) {
  TLXEvValue V;
  ProduceNext(Queue, V);
  if (V.Kind == evBoolean) Value.SetBoolean(!V.Boolean);
  else if (V.Kind == evNull) Value.SetNull();
  else MakeErrorValue(LXExprText::InvalidNot, Value);
}

// ---- data fields ----

TLXFieldAccess* TLXEvElementDataField::CurrentField() const {
  // Default fields are recreated at every opening: fetch again by index.
  return FDataSet && FDataSet->DefaultFields() ? FDataSet->Fields(FFieldIndex) : FField;
}

void TLXEvElementDataField::Produce(TLXFiFo&, TLXEvValue& Value) {
  TLXFieldAccess* F = CurrentField();
  // The closed test comes first, so a closed data set reports DataSetClosed even when its field
  // cannot be found.
  if (FDataSet && !FDataSet->Active()) return MakeErrorValue(Format(LXExprText::DataSetClosed, {FDataSet->Name()}), Value);
  if (!F) return MakeErrorValue(Format(LXExprText::FieldGone, {FFieldName}), Value);
  try {
    if (F->IsNull()) return Value.SetNull();
    switch (F->Kind()) {
      case TLXFieldKind::fkString: Value.SetString(F->AsString()); break;
      case TLXFieldKind::fkInteger: Value.SetInteger(F->AsInteger()); break;
      case TLXFieldKind::fkFloat: Value.SetFloat(F->AsFloat()); break;
      case TLXFieldKind::fkBoolean: Value.SetBoolean(F->AsBoolean()); break;
      case TLXFieldKind::fkDate:
      // Dates become their display text, so they compare as strings in the locale's format.
      case TLXFieldKind::fkDateTime: Value.SetString(F->DisplayText()); break;
      default: MakeErrorValue(Format(LXExprText::UnknownFieldType, {F->FieldName()}), Value); break;
    }
  } catch (const Exception& E) {
    // A value that does not convert is an error value: expressions never raise.
    MakeErrorValue(E.Message(), Value);
  }
}

// ---- environment entries ----

void TLXEvElementWrapper::Produce(TLXFiFo& Queue, TLXEvValue& Value) {
  // The entry is locked at each evaluation, so an entry that has been undefined yields an
  // UnknownFunction error naming it.
  if (std::shared_ptr<TLXEvEmbeddedFunction> E = FEntry.lock()) E->Produce(Queue, Value);
  else MakeErrorValue(Format(LXExprText::UnknownFunction, {FName}), Value);
}

// ---- functions ----

void TLXEvElementFunction::CollectArguments(TLXFiFo& Queue) {
  FArguments.clear();  // an evaluation cut short by an exception may have left some
  // Each argument's Produce takes its own operands, so the end marker of a nested call is taken by
  // that call, and this loop stops only at its own marker or at the end of the queue.
  while (TLXEvElement* E = Queue.Next()) {
    if (dynamic_cast<TLXEvElementArgumentEnd*>(E)) break;
    TLXEvValue V;
    E->Produce(Queue, V);
    FArguments.push_back(V);
  }
}

void TLXEvElementFunction::ArgumentValue(int Index, TLXEvValue& Value) const {
  if (Index >= 0 && Index < ArgumentCount()) Value = FArguments[static_cast<size_t>(Index)];
}

void TLXEvElementFunction::Compute(TLXEvValue& Value) { MakeErrorValue("", Value); }

void TLXEvElementFunction::Produce(TLXFiFo& Queue, TLXEvValue& Value) {
  CollectArguments(Queue);
  // The step runs only while the queue aggregates, and after the arguments are collected, so it
  // can read them. The arguments are released only after Compute.
  if (Queue.Aggregating()) AccumulateStep();
  Compute(Value);
  ReleaseArguments();
}
