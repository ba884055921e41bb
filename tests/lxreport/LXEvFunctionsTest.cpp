/*
 * Checks the expression built-ins from several angles. A table of expressions and their expected
 * described results runs once under default format settings and once under English ones; cases
 * with a second expected string differ only in the decimal separator, and RunExprTable picks
 * between them. Other tests check that error values keep no old text, that TIME and DATE follow
 * the locale under a fixed clock, and what the function library registers. A fixture then drives
 * aggregate evaluators through record passes over a one-field memory data set.
 */
#include "lxreport/LXEvFunctions.h"

#include "LXExprTestSupport.h"
#include "platform/rtl/DateFormat.h"

namespace {
// Every built-in: what it accepts, what it gives, and its messages.
const TExprCase Cases[] = {
    {"TRUE(1)", "E:Too many arguments"},
    {"FALSE", "B:False"},
    {"FALSE(1, 2)", "E:Too many arguments"},
    {"IF(1=1, 'a', 2)", "S:a"},
    {"IF(1=2, 'a', 2)", "I:2"},
    {"IF(1, 2, 3)", "E:Wrong arguments for IF"},
    {"IF(TRUE, 1)", "E:Wrong arguments for IF"},
    {"IF(TRUE, 1/0, 2)", "E:Cannot divide by 0"},
    {"IF(TRUE, -1, 1)", "I:-1"},
    {"IF(FALSE,-1, - 1)", "I:-1"},
    {"TYPEOF(1)", "S:INTEGER"},
    {"TYPEOF(1.5)", "S:FLOAT"},
    {"TYPEOF('')", "S:STRING"},
    {"TYPEOF(1=1)", "S:BOOLEAN"},
    {"TYPEOF(1/0)", "S:ERROR"},
    {"TYPEOF()", "E:Wrong arguments for TypeOf"},
    {"TYPEOF(1, 2)", "E:Wrong arguments for TypeOf"},
    {"INT(-2.7)", "I:-2"},
    {"INT(7)", "I:7"},
    {"INT('7')", "E:Wrong arguments for INT"},
    {"INT(1, 2)", "E:Wrong arguments for INT"},
    {"INT(2147483648.9)", "I:2147483648"},
    {"INT(-3000000000.5)", "I:-3000000000"},
    {"INT(4294967297)", "I:4294967297"},
    {"INT(9.3E18)", "E:Wrong arguments for INT"},  // no wrap-around beyond 64 bits
    {"INT(1E300)", "E:Wrong arguments for INT"},
    {"FRAC(-2.75)", "F:-0.75"},
    {"FRAC(3)", "F:0"},
    {"TYPEOF(FRAC(3))", "S:FLOAT"},
    {"FRAC('x')", "E:"},
    {"SQRT(4)", "F:2"},
    {"SQRT(2.25)", "F:1.5"},
    {"SQRT(-1)", "E:Invalid argument to SQRT function"},
    {"SQRT('4')", "E:Invalid argument to SQRT function"},
    {"SQRT()", "E:Invalid argument to SQRT function"},
    {"DIV(7, 2)", "I:3"},
    {"DIV(-7, 2)", "I:-3"},
    {"DIV(2.5, 1)", "I:2"},
    {"DIV(3.5, 1)", "I:4"},
    {"DIV(7, 2.5)", "I:3"},
    {"DIV(1, 0)", "E:Division by Zero"},
    {"DIV(1, 0.4)", "E:Division by Zero"},
    {"DIV('a', 1)", "E:Wrong arguments for DIV"},
    {"DIV(1)", "E:Wrong arguments for DIV"},
    {"DIV(2147483647, -1)", "I:-2147483647"},
    {"DIV(-9223372036854775807 - 1, -1)", "E:Wrong arguments for DIV"},  // the quotient does not fit
    {"DIV(3000000000, 7)", "I:428571428"},
    {"DIV(9007199254740993, 1)", "I:9007199254740993"},  // an integer is divided as one, not as a float
    {"DIV(1, 4294967296)", "I:0"},  // not a zero divisor
    {"DIV(1, 1E19)", "E:Wrong arguments for DIV"},
    {"STR(12)", "S:12"},
    {"STR(2.5)", "S:2.5", "S:2,5"},
    {"STR(1/3)", "S:0.333333333333333", "S:0,333333333333333"},
    {"STR(TRUE)", "S:True"},
    {"STR('x')", "E:Conversion error"},
    {"STR()", "E:Conversion error"},
    {"UPPER('ação')", "S:AÇÃO"},
    {"LOWER('ÁGUA Doce')", "S:água doce"},
    {"UPPER(1/0)", "E:Cannot divide by 0"},
    {"UPPER(5)", "E:Wrong arguments for UPPER"},
    {"UPPER()", "E:Missing argument for UPPER"},
    {"LOWER('a', 'b')", "E:Missing argument for LOWER"},
    {"PRETTY('hELLO wORLD')", "S:Hello world"},
    {"PRETTY('élan')", "S:Élan"},
    {"PRETTY('')", "S:"},
    {"PRETTY()", "E:Missing argument for PRETTY"},
    {"COPY('abcdef', 0, 2)", "S:ab"},
    {"COPY('abcdef', 3, 2)", "S:cd"},
    {"COPY('abc', 2, 10)", "S:bc"},
    {"COPY('abc', 4, 1)", "S:"},
    {"COPY('abc', 1, 0-1)", "S:"},
    {"COPY('abc', 1, -1)", "S:"},
    {"COPY('abcdef', 2, - 1 + 3)", "S:bc"},
    {"COPY('abc', 1.0, 2)", "E:"},
    {"COPY('abc', 1)", "E:"},
    {"COPY('çãé', 2, 1)", "S:ã"},  // positions count characters
    {"COPY('日本語です', 2, 2)", "S:本語"},
    {"COPY('Ωμέγα', 5, 9)", "S:α"},
    {"UPPER('ωμεγα ção')", "S:ΩΜΕΓΑ ÇÃO"},
    {"PRETTY('ωμέγα')", "S:Ωμέγα"},
    {"PRETTY('日本')", "S:日本"},
    {"FORMATNUMERIC('#,##0.00', 1234.5)", "S:1,234.50", "S:1.234,50"},
    {"FORMATNUMERIC('000', 7)", "S:007"},
    {"FORMATNUMERIC('0.0', 'x')", "E:"},
    {"FORMATNUMERIC('0.0')", "E:"},
    {"COUNT(1, 2)", "E:COUNT - Too many arguments"},
    {"COUNT(1/0)", "E:Cannot divide by 0"},
    {"COUNT", "I:0"},
    {"SUM()", "I:0"},
    {"MAX(1)", "N:"},  // no aggregate pass yet: no value
    {"TIME(1)", "E:"},
    {"DATE(1)", "E:"},
    {"APPNAME", "S:Relatórios"},
};

// Both locale tests share this one table, so every case is checked under each set of format
// settings.
void RunTable() { RunExprTable(Cases); }
}  // namespace

// Runs with the default settings in effect, where decimals use a comma and dates put the day
// first.
TEST(LXEvFunctionsTest, BuiltInTableBrazilian) { RunTable(); }

TEST(LXEvFunctionsTest, BuiltInTablePeriodDecimal) {
  // Swaps in period-decimal English settings for the rest of this test only.
  TFormatSettingsScope Scope(EnglishFormatSettings());
  RunTable();
}

// An error with no message must clear any string the value held before, or Text() would still
// return the old string.
TEST(LXEvFunctionsTest, ErrorsWithoutMessageLeaveNoStaleText) {
  // A value that once held text is reused for an error with no message.
  TLXEvValue V = TLXEvValue::OfString("stale");
  // FRAC has no argument bound here, so computing into V can only give an error.
  TLXEvFracFunction F;
  F.Compute(V);
  EXPECT_EQ(V.Kind, evError);
  EXPECT_EQ(V.Text(), "");
  V = TLXEvValue::OfString("stale");
  // The base element function is computed directly; only its text is checked here, not its kind.
  TLXEvElementFunction Base;
  Base.Compute(V);
  EXPECT_EQ(V.Text(), "");
}

TEST(LXEvFunctionsTest, TimeAndDateUseTheLocaleFormats) {
  // A fixed clock makes the output exact; its milliseconds never show, since TIME prints whole
  // seconds.
  TFixedClockScope Clock(EncodeDate(2024, 3, 6) + EncodeTime(14, 5, 9, 250));
  EXPECT_EQ(Describe(EvalText("TIME")), "S:14:05:09");
  EXPECT_EQ(Describe(EvalText("DATE")), "S:06/03/2024");
  // Under English settings the same instant gives a 12-hour time with PM, and a date with the
  // month first and no leading zeros.
  TFormatSettingsScope English(EnglishFormatSettings());
  EXPECT_EQ(Describe(EvalText("TIME")), "S:2:05:09 PM");
  EXPECT_EQ(Describe(EvalText("DATE")), "S:3/6/2024");
}

// The order of BuiltIns must match the registration order, because entries are compared by index.
TEST(LXEvFunctionsTest, RegistryEntries) {
  // The built-ins in registration order: name, argument code, description.
  const struct {
    const char* Name;
    const char* Code;
    const char* Description;
  } BuiltIns[] = {
      {"IF", "5BVV", "IF(<Exp>, <X>, <Y>)|Returns <X> or <Y> depending on the boolean expression <Exp>"},
      {"STR", "7N", "STR(<X>)|Convert a numeric <X> to a string"},
      {"UPPER", "7S", "UPPER(<X>)|Converts a string to upper case letters"},
      {"LOWER", "7S", "LOWER(<X>)|Converts a string to lower case letters"},
      {"PRETTY", "7S", "PRETTY(<X>)|Makes the first character upper case and the rest lower case"},
      {"TIME", "1", "TIME|Return current time as a string"},
      {"DATE", "1", "DATE|Return current date as a string"},
      {"COPY", "7SNN", "COPY(<X>, <St>,<Len>)|Returns a substring of string X"},
      {"SUM", "3N", "SUM(<X>)|Sums the numeric <X>"},
      {"COUNT", "3", "COUNT|Increments for each iteration"},
      {"MAX", "3V", "MAX(<X>)|Returns the highest <X>"},
      {"MIN", "3V", "MIN(<X>)|Returns the lowest <X>"},
      {"AVERAGE", "3N", "AVERAGE(<X>)|Returns the average of numeric <X>"},
      {"TRUE", "5", "TRUE|boolean value"},
      {"FALSE", "5", "FALSE|boolean value"},
      {"INT", "2N", "INT(<X>)|Returns the integer part of <X>"},
      {"FRAC", "2N", "FRAC(<X>)|Returns the fractional part of <X>"},
      {"SQRT", "2N", "SQRT(<X>)|Returns square root of <X>"},
      {"DIV", "2NN", "DIV(<X>, <Y>) | Integer division of <X> by <Y>"},
      {"TYPEOF", "6N", "TYPEOF(<Exp>)|Returns the data type of <Exp>"},
      {"FORMATNUMERIC", "7SN", "FORMATNUMERIC(<F>,<N>)|Formats numeric <N> using the mask in <F>"},
  };
  TLXFunctionLibrary* L = ExpressionFunctions();
  ASSERT_NE(L, nullptr);
  // Both the count and the loop bound are 21; adding a built-in means updating the table and both
  // numbers.
  ASSERT_EQ(L->Count(), 21);
  for (int I = 0; I < 21; ++I) {
    TLXLibraryEntry* E = L->EntryAt(I);
    EXPECT_EQ(E->Name, BuiltIns[I].Name);
    // Argument codes and descriptions are compared exactly as stored, down to spacing inside the
    // description.
    EXPECT_EQ(E->ArgumentCode, BuiltIns[I].Code) << E->Name;
    EXPECT_EQ(E->Description, BuiltIns[I].Description) << E->Name;
    EXPECT_EQ(E->Vendor, "Mivo Open Report") << E->Name;
  }
  // An index past either end returns null rather than failing.
  EXPECT_EQ(L->EntryAt(21), nullptr);
  EXPECT_EQ(L->EntryAt(-1), nullptr);
  // Lookup ignores case: "formatNumeric" finds FORMATNUMERIC, which is registered last, at index
  // 20.
  EXPECT_EQ(L->IndexOf("formatNumeric"), 20);
  // An unknown name still yields an element, an error element whose message names the function.
  auto E = L->NewFunctionElement("NOPE");
  auto* Err = dynamic_cast<TLXEvElementError*>(E.get());
  ASSERT_NE(Err, nullptr);
  EXPECT_EQ(Err->Message(), "Unknown function : NOPE");
  // Each call site gets its own element of the registered class.
  auto A = L->NewFunctionElement("sum"), B = L->NewFunctionElement("SUM");
  EXPECT_NE(dynamic_cast<TLXEvSumFunction*>(A.get()), nullptr);
  EXPECT_NE(A.get(), B.get());
  EXPECT_NE(dynamic_cast<TLXEvAverageFunction*>(L->NewFunctionElement("AVERAGE").get()), nullptr);
}

namespace {
// One evaluator per expression over a one-field record.
struct TAggregates : ::testing::Test {
  // The data set list points at Rows, so every evaluator resolves X to the same field.
  TMemDataSet Rows{"Rows"};
  TLXDataSetList List{&Rows};
  TMemField* X = nullptr;
  std::vector<std::unique_ptr<TLXEvaluator>> Evs;
  // X starts as an integer field; Pass changes its kind to suit each value.
  void SetUp() override { X = &Rows.Add("X", TLXFieldKind::fkInteger); }
  // Each evaluator is created, bound to the list, compiled, and then reset, so it starts with
  // empty aggregates. The returned reference stays valid as Evs grows, because each evaluator
  // lives on the heap.
  TLXEvaluator& Make(const std::string& Text) {
    Evs.push_back(std::make_unique<TLXEvaluator>());
    Evs.back()->AssignDataSets(&List);
    Evs.back()->Compile(Text);
    Evs.back()->ResetAggregates();
    return *Evs.back();
  }
  // Sets X and runs one aggregate pass on every evaluator.
  void Pass(const TLXEvValue& V) {
    // A null value goes through the default branch and is stored as a string field; the Null flag
    // is what marks it as missing.
    X->Null = V.Kind == evNull;
    switch (V.Kind) {
      case evInteger: X->FKind = TLXFieldKind::fkInteger; X->Int = V.Integer; break;
      case evFloat: X->FKind = TLXFieldKind::fkFloat; X->Real = V.Float; break;
      case evBoolean: X->FKind = TLXFieldKind::fkBoolean; X->Bool = V.Boolean; break;
      default: X->FKind = TLXFieldKind::fkString; X->Text = V.Text(); break;
    }
    // Every evaluator accumulates on each pass, including ones made earlier and ones with no
    // aggregates.
    for (auto& E : Evs) E->AccumulateAggregates();
  }
};
}  // namespace

TEST_F(TAggregates, PassesAndReset) {
  auto& Sum = Make("SUM(X)");
  auto& Count = Make("COUNT");
  auto& Max = Make("MAX(X)");
  auto& Min = Make("MIN(X)");
  auto& Avg = Make("AVERAGE(X)");
  auto& Plain = Make("X + 1");
  EXPECT_TRUE(Sum.HasAggregates());
  EXPECT_TRUE(Count.HasAggregates());
  EXPECT_FALSE(Plain.HasAggregates());
  // Before any pass, AVERAGE has nothing to divide and gives null.
  EXPECT_EQ(Describe(Avg.CurrentValue()), "N:");
  for (int V : {1, 2, 3}) Pass(TLXEvValue::OfInteger(V));
  EXPECT_EQ(Describe(Sum.CurrentValue()), "I:6");
  EXPECT_EQ(Describe(Count.CurrentValue()), "I:3");
  // CurrentValue only reads the totals; only AccumulateAggregates advances COUNT.
  EXPECT_EQ(Describe(Count.CurrentValue()), "I:3");  // evaluating does not count
  EXPECT_EQ(Describe(Max.CurrentValue()), "I:3");
  EXPECT_EQ(Describe(Min.CurrentValue()), "I:1");
  // 6 divided by 3 gives 2, and AVERAGE always yields a float.
  EXPECT_EQ(Describe(Avg.CurrentValue()), "F:2");
  // After a reset SUM and COUNT read 0, while MAX, MIN and AVERAGE go back to null.
  for (auto& E : Evs) E->ResetAggregates();
  EXPECT_EQ(Describe(Sum.CurrentValue()), "I:0");
  EXPECT_EQ(Describe(Count.CurrentValue()), "I:0");
  EXPECT_EQ(Describe(Max.CurrentValue()), "N:");
  EXPECT_EQ(Describe(Min.CurrentValue()), "N:");
  EXPECT_EQ(Describe(Avg.CurrentValue()), "N:");
}

// Nulls are skipped as SQL's aggregates skip them: over 1, NULL, 3 as SQL's SUM, COUNT(X), MIN, MAX
// and AVG give; over nulls alone SUM and COUNT are 0 and the others null.
TEST_F(TAggregates, NullsAreSkippedAsSqlSkipsThem) {
  // COUNT counts every pass, while COUNT(X) counts only passes where X is not null. SUM(X + 1)
  // skips the pass where X + 1 is null.
  const char* Texts[] = {"SUM(X)", "COUNT", "COUNT(X)", "MIN(X)", "MAX(X)", "AVERAGE(X)", "SUM(X + 1)"};
  for (const char* T : Texts) Make(T);
  auto Values = [this] {
    std::vector<std::string> L;
    for (auto& E : Evs) L.push_back(Describe(E->CurrentValue()));
    return L;
  };
  for (const TLXEvValue& V : {TLXEvValue::OfInteger(1), TLXEvValue::OfNull(), TLXEvValue::OfInteger(3)}) Pass(V);
  // Over 1, NULL, 3: SUM is 4, COUNT is 3, COUNT(X) is 2, AVERAGE is 4/2 = 2, and SUM(X + 1) is 2
  // + 4 = 6.
  EXPECT_EQ(Values(), (std::vector<std::string>{"I:4", "I:3", "I:2", "I:1", "I:3", "F:2", "I:6"}));
  for (auto& E : Evs) E->ResetAggregates();
  Pass(TLXEvValue::OfNull());
  Pass(TLXEvValue::OfNull());
  // Two null passes still count for COUNT, giving 2, while every value-based aggregate stays at
  // its empty state.
  EXPECT_EQ(Values(), (std::vector<std::string>{"I:0", "I:2", "I:0", "N:", "N:", "N:", "I:0"}));
  Pass(TLXEvValue::OfFloat(2.5));  // the first value after nulls starts them
  // After 2.5 the sums turn to float, giving 2.5 and 2.5 + 1 = 3.5. COUNT reaches 3, and COUNT(X)
  // counts just the one real value.
  EXPECT_EQ(Values(), (std::vector<std::string>{"F:2.5", "I:3", "I:1", "F:2.5", "F:2.5", "F:2.5", "F:3.5"}));
}

// Integer totals are 64-bit, exact past 32 bits, and an error rather than a wrapped number past 64.
TEST_F(TAggregates, IntegerSumsAre64BitAndNeverWrap) {
  auto& Sum = Make("SUM(X)");
  auto& Max = Make("MAX(X)");
  for (int64_t V : {int64_t(4294967297), int64_t(4294967297)}) Pass(TLXEvValue::OfInteger(V));
  // 4294967297 + 4294967297 = 8589934594, which is exact only because the total is 64-bit.
  EXPECT_EQ(Describe(Sum.CurrentValue()), "I:8589934594");
  EXPECT_EQ(Describe(Max.CurrentValue()), "I:4294967297");
  // Adding INT64_MAX to 8589934594 passes 64 bits, so SUM turns into an error.
  Pass(TLXEvValue::OfInteger(INT64_MAX));
  EXPECT_EQ(Describe(Sum.CurrentValue()), "E:Integer overflow: the result passes 64 bits");
  // Once SUM is an error, a later value that would bring the total back in range does not clear
  // it.
  Pass(TLXEvValue::OfInteger(-5));
  EXPECT_EQ(Describe(Sum.CurrentValue()), "E:Integer overflow: the result passes 64 bits");
}

TEST_F(TAggregates, SumPromotesToFloatWhenAFloatArrives) {
  auto& Sum = Make("SUM(X)");
  auto& Avg = Make("AVERAGE(X)");
  Pass(TLXEvValue::OfInteger(1));
  Pass(TLXEvValue::OfFloat(2.5));
  Pass(TLXEvValue::OfInteger(3));
  // 1 + 2.5 + 3 = 6.5; when the float arrives, the integer total already gathered carries over
  // into the float sum.
  EXPECT_EQ(Describe(Sum.CurrentValue()), "F:6.5");
  // The expected text is formatted with English settings, which matches how Describe writes
  // floats.
  EXPECT_EQ(Describe(Avg.CurrentValue()), "F:" + FloatToStr(6.5 / 3, EnglishFormatSettings()));
}

TEST_F(TAggregates, SumKindsAndArgumentCounts) {
  auto& Sum = Make("SUM(X)");
  auto& None = Make("SUM()");
  auto& Two = Make("SUM(X, 1)");
  auto& AvgNone = Make("AVERAGE()");
  Pass(TLXEvValue::OfInteger(4));
  // SUM skips a boolean without turning into an error.
  Pass(TLXEvValue::OfBoolean(true));  // ignored
  EXPECT_EQ(Describe(Sum.CurrentValue()), "I:4");
  Pass(TLXEvValue::OfString("x"));
  // A string turns SUM into an error with no message.
  EXPECT_EQ(Describe(Sum.CurrentValue()), "E:");
  // SUM with no argument, or with two, stays at integer 0 through all passes; AVERAGE with no
  // argument gives float 0.
  EXPECT_EQ(Describe(None.CurrentValue()), "I:0");
  EXPECT_EQ(Describe(Two.CurrentValue()), "I:0");
  EXPECT_EQ(Describe(AvgNone.CurrentValue()), "F:0");
  // Only Sum is reset, so the string is the first value it sees after the reset.
  Sum.ResetAggregates();
  Pass(TLXEvValue::OfString("x"));  // a first value that is not a number
  EXPECT_EQ(Describe(Sum.CurrentValue()), "E:");
}

TEST_F(TAggregates, MaxMinOverStringsAndBooleans) {
  auto& Max = Make("MAX(X)");
  auto& Min = Make("MIN(X)");
  for (const char* S : {"pera", "Uva", "abacaxi"}) Pass(TLXEvValue::OfString(S));
  EXPECT_EQ(Describe(Max.CurrentValue()), "S:pera");
  // Strings compare by byte, so capital 'U' sorts before lowercase 'a' and 'p', making "Uva" the
  // minimum and "pera" the maximum.
  EXPECT_EQ(Describe(Min.CurrentValue()), "S:Uva");  // byte order: capitals first
  Max.ResetAggregates();
  Min.ResetAggregates();
  Pass(TLXEvValue::OfBoolean(false));
  Pass(TLXEvValue::OfBoolean(true));
  // false sorts below true.
  EXPECT_EQ(Describe(Max.CurrentValue()), "B:True");
  EXPECT_EQ(Describe(Min.CurrentValue()), "B:False");
  Max.ResetAggregates();
  Pass(TLXEvValue::OfInteger(2));
  Pass(TLXEvValue::OfFloat(2.5));
  // An integer and a float compare by numeric value, and the larger value keeps its float kind.
  EXPECT_EQ(Describe(Max.CurrentValue()), "F:2.5");
}

TEST_F(TAggregates, EveryBranchOfIfAccumulates) {
  // Aggregates in both branches of IF accumulate on every pass, whichever branch the condition
  // picks when evaluated.
  auto& E = Make("IF(X > 1, SUM(X), COUNT)");
  EXPECT_TRUE(E.HasAggregates());
  for (int V : {1, 2, 3}) Pass(TLXEvValue::OfInteger(V));
  // SUM saw all three records although the condition chose it only twice.
  EXPECT_EQ(Describe(E.CurrentValue()), "I:6");
  // Setting X to 0 makes the condition false, so the COUNT branch is read without running another
  // pass.
  X->Int = 0;
  EXPECT_EQ(Describe(E.CurrentValue()), "I:3");  // COUNT counted every pass too
  // Made after the first passes, this evaluator sees only 5 and 6: 5 + 6 + 1 = 12.
  auto& Expr = Make("SUM(X) + 1");
  for (int V : {5, 6}) Pass(TLXEvValue::OfInteger(V));
  EXPECT_EQ(Describe(Expr.CurrentValue()), "I:12");
}
