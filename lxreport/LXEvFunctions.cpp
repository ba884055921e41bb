/*
 * Holds the process-wide function library and shared environment, and implements the built-in
 * functions. Initialization and finalization are counted: only the first InitializeLXExpressions
 * fills the library with the built-ins and creates the shared environment with three variables
 * whose expressions are quoted strings, and only the matching last FinalizeLXExpressions frees
 * both. Outside that span ExpressionFunctions and SharedEnvironment return null, and
 * DeclareExpressionFunction does nothing. Scalar functions check their arguments in Compute, and
 * most turn a null argument into a null result. Aggregates gather values in AccumulateStep and
 * report them in Compute, while COUNT overrides Produce and collects its arguments itself.
 */
#include "lxreport/LXEvFunctions.h"

#include <cmath>
#include <cstdint>

#include "lxreport/LXEvEnvironment.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/LocaleCase.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Win1252.h"

using namespace LXExprText;

// ---- library ----

void TLXLibrary::AddEntry(TLXFunctionClass ElementClass, const std::string& Name, const std::string& Description,
                          const std::string& ArgumentCode, const std::string& Vendor) {
  auto E = std::make_unique<TLXLibraryEntry>();
  E->Description = Description;
  E->ArgumentCode = ArgumentCode;
  E->ElementClass = ElementClass;
  E->Name = Name;
  E->Vendor = Vendor;
  // Entries keep the order in which they were added. Duplicates are not checked, so IndexOf finds
  // the first of them.
  FEntries.push_back(std::move(E));
}

TLXLibraryEntry* TLXLibrary::EntryAt(int Index) {
  return Index >= 0 && Index < Count() ? FEntries[static_cast<size_t>(Index)].get() : nullptr;
}

int TLXLibrary::IndexOf(const std::string& Name) const {
  std::string U = AnsiUpperCase(Name);
  for (size_t I = 0; I < FEntries.size(); ++I)
    if (AnsiUpperCase(FEntries[I]->Name) == U) return static_cast<int>(I);
  return -1;
}

std::unique_ptr<TLXEvElement> TLXFunctionLibrary::NewFunctionElement(const std::string& Name) {
  int I = IndexOf(Name);
  if (I < 0) return TLXEvElementError::CreateWithMessage(Format(UnknownFunction, {Name}));
  // ElementClass is called as a factory, giving a new element for each name compiled.
  return EntryAt(I)->ElementClass();
}

// ---- process-wide state ----

char ArgumentSeparator = ',';
// TLXEvEnvironment::Discard sets this for the length of a discard, and initialization resets it.
bool ReleasingEnvironments = false;

namespace {
int GInitCount = 0;
std::unique_ptr<TLXFunctionLibrary> GFunctions;
std::unique_ptr<TLXEvEnvironment> GShared;
}  // namespace

TLXFunctionLibrary* ExpressionFunctions() { return GFunctions.get(); }
TLXEvEnvironment* SharedEnvironment() { return GShared.get(); }

void DeclareExpressionFunction(TLXFunctionClass ElementClass, const std::string& Name, const std::string& Description,
                               const std::string& ArgumentCode, const std::string& Vendor) {
  if (GFunctions) GFunctions->AddEntry(ElementClass, Name, Description, ArgumentCode, Vendor);
}

void InitializeLXExpressions(const std::string& ApplicationTitle) {
  // Only the call that takes the count from 0 to 1 does the work below.
  if (GInitCount++ > 0) return;
  ReleasingEnvironments = false;
  ArgumentSeparator = ',';
  GFunctions = std::make_unique<TLXFunctionLibrary>();
  struct TBuiltIn {
    TLXFunctionClass Class;
    const char* Name;
    const char* Signature;
    const char* Explanation;
    const char* Code;
  };
  const TBuiltIn BuiltIns[] = {
      {FunctionClassOf<TLXEvIfFunction>, "IF", "IF(<Exp>, <X>, <Y>)|",
       "Returns <X> or <Y> depending on the boolean expression <Exp>", "5BVV"},
      {FunctionClassOf<TLXEvStrFunction>, "STR", "STR(<X>)|", "Convert a numeric <X> to a string", "7N"},
      {FunctionClassOf<TLXEvUpperFunction>, "UPPER", "UPPER(<X>)|", "Converts a string to upper case letters", "7S"},
      {FunctionClassOf<TLXEvLowerFunction>, "LOWER", "LOWER(<X>)|", "Converts a string to lower case letters", "7S"},
      {FunctionClassOf<TLXEvPrettyFunction>, "PRETTY", "PRETTY(<X>)|",
       "Makes the first character upper case and the rest lower case", "7S"},
      {FunctionClassOf<TLXEvTimeFunction>, "TIME", "TIME|", "Return current time as a string", "1"},
      {FunctionClassOf<TLXEvDateFunction>, "DATE", "DATE|", "Return current date as a string", "1"},
      {FunctionClassOf<TLXEvCopyFunction>, "COPY", "COPY(<X>, <St>,<Len>)|", "Returns a substring of string X",
       "7SNN"},
      {FunctionClassOf<TLXEvSumFunction>, "SUM", "SUM(<X>)|", "Sums the numeric <X>", "3N"},
      {FunctionClassOf<TLXEvCountFunction>, "COUNT", "COUNT|", "Increments for each iteration", "3"},
      {FunctionClassOf<TLXEvMaxFunction>, "MAX", "MAX(<X>)|", "Returns the highest <X>", "3V"},
      {FunctionClassOf<TLXEvMinFunction>, "MIN", "MIN(<X>)|", "Returns the lowest <X>", "3V"},
      {FunctionClassOf<TLXEvAverageFunction>, "AVERAGE", "AVERAGE(<X>)|", "Returns the average of numeric <X>", "3N"},
      {FunctionClassOf<TLXEvTrue>, "TRUE", "TRUE|", "boolean value", "5"},
      {FunctionClassOf<TLXEvFalse>, "FALSE", "FALSE|", "boolean value", "5"},
      {FunctionClassOf<TLXEvIntFunction>, "INT", "INT(<X>)|", "Returns the integer part of <X>", "2N"},
      {FunctionClassOf<TLXEvFracFunction>, "FRAC", "FRAC(<X>)|", "Returns the fractional part of <X>", "2N"},
      {FunctionClassOf<TLXEvSQRTFunction>, "SQRT", "SQRT(<X>)|", "Returns square root of <X>", "2N"},
      {FunctionClassOf<TLXEvDivFunction>, "DIV", "DIV(<X>, <Y>) | ", "Integer division of <X> by <Y>", "2NN"},
      {FunctionClassOf<TLXEvTypeOfFunction>, "TYPEOF", "TYPEOF(<Exp>)|", "Returns the data type of <Exp>", "6N"},
      {FunctionClassOf<TLXEvFormatNumericFunction>, "FORMATNUMERIC", "FORMATNUMERIC(<F>,<N>)|",
       "Formats numeric <N> using the mask in <F>", "7SN"},
  };
  for (const TBuiltIn& B : BuiltIns)
    GFunctions->AddEntry(B.Class, B.Name, std::string(B.Signature) + B.Explanation, B.Code, Vendor);

  GShared = std::make_unique<TLXEvEnvironment>();
  // The start time is taken once, so the time and the date come from the same instant.
  TDateTime Start = Now();
  // Quoting makes each entry's expression a string literal; a title Report becomes 'Report'.
  // Define upper-cases the names, giving APPSTARTTIME, APPSTARTDATE and APPNAME.
  auto Quoted = [](const std::string& T) {
    std::string Q(1, '\'');
    Q += T;
    Q += '\'';
    return Q;
  };
  GShared->Define("AppStartTime", Quoted(TimeToStr(Start)));
  GShared->Define("AppStartDate", Quoted(DateToStr(Start)));
  GShared->Define("AppName", Quoted(ApplicationTitle));
}

void FinalizeLXExpressions() {
  // A call without a matching initialization does nothing, so the count never drops below zero.
  // The shared environment is freed before the library.
  if (GInitCount == 0 || --GInitCount > 0) return;
  GShared.reset();
  GFunctions.reset();
}

// ---- built-ins ----

namespace {
bool IsNumber(const TLXEvValue& V) { return V.Kind == evInteger || V.Kind == evFloat; }
double NumberOf(const TLXEvValue& V) { return V.Kind == evInteger ? static_cast<double>(V.Integer) : V.Float; }
void Wrong(const char* Name, TLXEvValue& V) { MakeErrorValue(Format(WrongArguments, {Name}), V); }
// A float taken to a 64-bit integer, truncated or rounded (halves to even);
// false when the integer does not fit, rather than wrapping around.
bool ToInt64(long double X, bool Rounded, int64_t& Out) {
  // NaN and infinities never convert.
  if (!std::isfinite(X)) return false;
  const long double I = Rounded ? std::nearbyint(X) : std::trunc(X);
  // -2^63 fits, 2^63 does not.
  if (I < -0x1p63L || I >= 0x1p63L) return false;
  Out = Rounded ? Round(X) : Trunc(X);
  return true;
}
// An argument as a 64-bit integer: an integer as it is, a float truncated or rounded.
bool IntegerOf(const TLXEvValue& V, bool Rounded, int64_t& Out) {
  if (V.Kind == evInteger) {
    Out = V.Integer;
    return true;
  }
  // A value that is not an integer is read as a float, so callers check IsNumber first.
  return ToInt64(V.Float, Rounded, Out);
}
// A null argument makes the result null, as in SQL; an error argument is left to the function.
bool NullIn(const TLXEvElementFunction& F, TLXEvValue& V) {
  bool Null = false;
  for (int I = 0; I < F.ArgumentCount(); ++I) {
    // An error argument ends the check at once, even after a null one, and V is left untouched for
    // the function to deal with.
    if (F.Argument(I).Kind == evError) return false;
    Null = Null || F.Argument(I).Kind == evNull;
  }
  if (Null) V.SetNull();
  return Null;
}
}  // namespace

void TLXEvTrue::Compute(TLXEvValue& V) {
  if (ArgumentCount() > 0) MakeErrorValue(TooManyArguments, V);
  else V.SetBoolean(true);
}

void TLXEvFalse::Compute(TLXEvValue& V) {
  if (ArgumentCount() > 0) MakeErrorValue(TooManyArguments, V);
  else V.SetBoolean(false);
}

void TLXEvIfFunction::Compute(TLXEvValue& V) {
  // A null condition is not true: the third argument, as SQL's CASE.
  if (ArgumentCount() == 3 && Argument(0).Kind == evNull) return void(V = Argument(2));
  if (ArgumentCount() != 3 || Argument(0).Kind != evBoolean) return Wrong("IF", V);
  V = Argument(0).Boolean ? Argument(1) : Argument(2);
}

void TLXEvTypeOfFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() != 1) return Wrong("TypeOf", V);
  static const char* const Names[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR", "NULL"};
  unsigned K = Argument(0).Kind;
  // Names is indexed by kind, so its order has to follow the kinds up to evNull; any kind past
  // evNull is an error.
  if (K > evNull) MakeErrorValue(UnknownType, V);
  else V.SetString(Names[K]);
}

void TLXEvIntFunction::Compute(TLXEvValue& V) {
  // Null passes through only when the argument count is right; a wrong count still gives the error
  // below.
  if (ArgumentCount() == 1 && NullIn(*this, V)) return;
  if (ArgumentCount() != 1 || !IsNumber(Argument(0))) return Wrong("INT", V);
  const TLXEvValue& A = Argument(0);
  int64_t I;
  // Floats are truncated: INT(-2.7) gives -2, and INT(1e20) does not fit and is an error.
  if (!IntegerOf(A, false, I)) return Wrong("INT", V);
  V.SetInteger(I);
}

void TLXEvFracFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() == 1 && NullIn(*this, V)) return;
  if (ArgumentCount() != 1 || !IsNumber(Argument(0))) return MakeErrorValue("", V);
  const TLXEvValue& A = Argument(0);
  // The fraction keeps the sign of its argument: FRAC(-2.75) gives -0.75, and any integer gives
  // 0.0.
  V.SetFloat(A.Kind == evInteger ? 0.0 : A.Float - std::trunc(A.Float));
}

void TLXEvSQRTFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() == 1 && NullIn(*this, V)) return;
  if (ArgumentCount() != 1 || !IsNumber(Argument(0)) || NumberOf(Argument(0)) < 0)
    return MakeErrorValue(InvalidSqrt, V);
  V.SetFloat(std::sqrt(NumberOf(Argument(0))));
}

void TLXEvDivFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() == 2 && NullIn(*this, V)) return;
  if (ArgumentCount() != 2 || !IsNumber(Argument(0)) || !IsNumber(Argument(1))) return Wrong("DIV", V);
  int64_t X, Y;
  // Floats are rounded before dividing, and the division truncates toward zero: DIV(7.6, 2) gives
  // 4, and DIV(-7, 2) gives -3.
  if (!IntegerOf(Argument(0), true, X) || !IntegerOf(Argument(1), true, Y)) return Wrong("DIV", V);
  if (Y == 0) return MakeErrorValue(DivisionByZero, V);
  // The lowest integer divided by -1 does not fit.
  if (X == INT64_MIN && Y == -1) return Wrong("DIV", V);
  V.SetInteger(X / Y);
}

void TLXEvStrFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() != 1) return MakeErrorValue(ConversionError, V);
  // The count is checked before nulls, so STR() is a ConversionError while STR(null) is null. A
  // string argument is also a ConversionError.
  if (NullIn(*this, V)) return;
  const TLXEvValue& A = Argument(0);
  switch (A.Kind) {
    case evInteger:
    case evFloat:
    case evBoolean: V.SetString(ValueToText(A)); break;
    default: MakeErrorValue(ConversionError, V); break;
  }
}

namespace {
// UPPER, LOWER and PRETTY: exactly one string.
bool OneString(const TLXEvElementFunction& F, const char* Name, TLXEvValue& V) {
  if (F.ArgumentCount() != 1) {
    MakeErrorValue(Format(MissingArgument, {Name}), V);
    return false;
  }
  if (NullIn(F, V)) return false;
  const TLXEvValue& A = F.Argument(0);
  if (A.Kind == evString) return true;
  if (A.Kind == evError) V = A;  // the argument's own message passes on
  else MakeErrorValue(Format(WrongArguments, {Name}), V);
  return false;
}
}  // namespace

void TLXEvUpperFunction::Compute(TLXEvValue& V) {
  if (OneString(*this, "UPPER", V)) V.SetString(AnsiUpperCase(Argument(0).Text()));
}

void TLXEvLowerFunction::Compute(TLXEvValue& V) {
  if (OneString(*this, "LOWER", V)) V.SetString(AnsiLowerCase(Argument(0).Text()));
}

void TLXEvPrettyFunction::Compute(TLXEvValue& V) {
  if (!OneString(*this, "PRETTY", V)) return;
  const std::string Lower = AnsiLowerCase(Argument(0).Text());
  // The first character, not the first byte: an accented letter is two bytes of UTF-8.
  size_t First = 0;
  if (!Lower.empty()) NextUtf8(Lower, First);
  // For "éCOLE", Lower is "école"; its first character is two bytes, and the result is "École". An
  // empty string leaves First at 0 and gives "".
  V.SetString(AnsiUpperCase(std::string_view(Lower).substr(0, First)) + Lower.substr(First));
}

void TLXEvTimeFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() != 0) return MakeErrorValue("", V);
  V.SetString(TimeToStr(Now()));
}

void TLXEvDateFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() != 0) return MakeErrorValue("", V);
  // DATE formats Date(), while TIME formats Now().
  V.SetString(DateToStr(Date()));
}

void TLXEvCopyFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() == 3 && NullIn(*this, V)) return;
  if (ArgumentCount() != 3 || Argument(0).Kind != evString || Argument(1).Kind != evInteger ||
      Argument(2).Kind != evInteger)
    return MakeErrorValue("", V);
  // Positions and lengths count characters, not the bytes of their UTF-8.
  const std::string& S = Argument(0).Text();
  // A start below 1 is taken as 1.
  const int64_t Start = Argument(1).Integer < 1 ? 1 : Argument(1).Integer;
  const int64_t Len = Argument(2).Integer;
  if (Len <= 0) return V.SetString("");
  size_t From = 0;
  for (int64_t N = 1; N < Start && From < S.size(); ++N) NextUtf8(S, From);
  size_t To = From;
  // For COPY('abcdef', 2, 3), the first loop skips one character and the second takes three,
  // giving "bcd". A start past the end, or a length past it, simply stops at the end of the
  // string.
  for (int64_t N = 0; N < Len && To < S.size(); ++N) NextUtf8(S, To);
  V.SetString(std::string_view(S).substr(From, To - From));
}

void TLXEvFormatNumericFunction::Compute(TLXEvValue& V) {
  if (ArgumentCount() == 2 && NullIn(*this, V)) return;
  if (ArgumentCount() != 2 || Argument(0).Kind != evString || !IsNumber(Argument(1))) return MakeErrorValue("", V);
  try {
    V.SetString(FormatFloat(Argument(0).Text(), NumberOf(Argument(1))));
  } catch (const std::exception&) {
    // Any exception from FormatFloat, such as one for a bad mask, becomes an InvalidFormat error
    // value.
    MakeErrorValue(InvalidFormat, V);
  }
}

// ---- aggregates ----

void TLXEvSumFunction::AccumulateStep() {
  // Null values are skipped and do not count as the first value.
  if (ArgumentCount() != 1 || Argument(0).Kind == evNull) return;
  const TLXEvValue& A = Argument(0);
  if (!FAssigned) {
    if (IsNumber(A)) FTotal = A;
    else MakeErrorValue("", FTotal);
  } else if (A.Kind == evString) {
    MakeErrorValue("", FTotal);
  } else if (FTotal.Kind == evInteger && A.Kind == evInteger) {
    int64_t Sum;
    // Integer overflow becomes an error instead of wrapping; for example, INT64_MAX + 1 gives
    // IntegerOverflow.
    if (__builtin_add_overflow(FTotal.Integer, A.Integer, &Sum)) MakeErrorValue(IntegerOverflow, FTotal);
    else FTotal.SetInteger(Sum);
  } else if (IsNumber(FTotal) && IsNumber(A)) {
    FTotal.SetFloat(NumberOf(FTotal) + NumberOf(A));  // a float on either side makes the total a float
  }
  FAssigned = true;
}

void TLXEvSumFunction::Compute(TLXEvValue& V) {
  // A sum over no values is the integer 0.
  if (FAssigned) V = FTotal;
  else V.SetInteger(0);
}

void TLXEvAverageFunction::ResetState() {
  TLXEvSumFunction::ResetState();
  FAverage.SetNull();
  FCount = 0;
  FAggregate = true;
}

void TLXEvAverageFunction::AccumulateStep() {
  // A null is skipped before counting, so it does not lower the average.
  if (ArgumentCount() == 1 && Argument(0).Kind == evNull) return;
  TLXEvSumFunction::AccumulateStep();
  ++FCount;
  TLXEvValue Total;
  TLXEvSumFunction::Compute(Total);
  // The average is recomputed from the sum at each step: 2, 3 and 4 give a total of 9 and a count
  // of 3, so 3.0. A total that is an error makes the average an error.
  if (IsNumber(Total)) FAverage.SetFloat(NumberOf(Total) / FCount);
  else MakeErrorValue("", FAverage);
}

bool TLXEvMaxFunction::Better(const TLXEvValue& A) const {
  // A value must be of the same kind as the current one to replace it, except that integers and
  // floats compare with each other. A current value of any other kind is never replaced.
  switch (FValue.Kind) {
    case evInteger:
      if (A.Kind == evInteger) return A.Integer > FValue.Integer;
      return A.Kind == evFloat && A.Float > static_cast<double>(FValue.Integer);
    case evFloat: return IsNumber(A) && NumberOf(A) > FValue.Float;
    case evString: return A.Kind == evString && CompareTexts(A.Text(), FValue.Text()) > 0;
    // Among booleans, true ranks above false.
    case evBoolean: return A.Kind == evBoolean && A.Boolean && !FValue.Boolean;
    default: return false;
  }
}

bool TLXEvMinFunction::Better(const TLXEvValue& A) const {
  switch (FValue.Kind) {
    case evInteger:
      if (A.Kind == evInteger) return A.Integer < FValue.Integer;
      return A.Kind == evFloat && A.Float < static_cast<double>(FValue.Integer);
    case evFloat: return IsNumber(A) && NumberOf(A) < FValue.Float;
    case evString: return A.Kind == evString && CompareTexts(A.Text(), FValue.Text()) < 0;
    case evBoolean: return A.Kind == evBoolean && !A.Boolean && FValue.Boolean;
    default: return false;
  }
}

void TLXEvMaxFunction::AccumulateStep() {
  if (ArgumentCount() != 1 || Argument(0).Kind == evNull) return;
  const TLXEvValue& A = Argument(0);
  // The first non-null value is taken whatever its kind. For example, 'x' followed by 5 stays 'x'.
  if (!FAssigned || Better(A)) FValue = A;
  FAssigned = true;
}

void TLXEvMaxFunction::Compute(TLXEvValue& V) {
  if (FAssigned) V = FValue;
  else if (ArgumentCount() == 1) V.SetNull();  // no value yet
  else V.SetInteger(0);
}

void TLXEvCountFunction::Produce(TLXFiFo& Queue, TLXEvValue& Value) {
  CollectArguments(Queue);
  if (ArgumentCount() > 1) {
    MakeErrorValue(std::string(CountPrefix) + TooManyArguments, Value);
  } else if (ArgumentCount() == 1 && Argument(0).Kind == evError) {
    Value = Argument(0);
  } else {
    // The count grows only while the queue is aggregating and the argument, if there is one, is
    // not null. Otherwise the current count is reported unchanged.
    if (Queue.Aggregating() && (ArgumentCount() == 0 || Argument(0).Kind != evNull)) ++FCounter;
    Value.SetInteger(FCounter);
  }
  // The arguments collected above are released on every path.
  ReleaseArguments();
}
