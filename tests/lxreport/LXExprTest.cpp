// Expression printables: the printed value, masks, the caption outside a run.
#include "lxreport/LXExpr.h"

#include <gtest/gtest.h>

#include "lxreport/LXError.h"
#include "lxreport/LXEvaluator.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/lxreport/LXPrintTestSupport.h"

using namespace lxtest;

namespace {
class LXExprTest : public LXPrintTest {
protected:
  TLXBand* Band = Report->NewBand(rbTitle);
  // The text one print of Expression with Mask puts on the page.
  std::string Printed(const std::string& Expression, const std::string& Mask = {}) {
    auto* E = new TLXExpr(&Form);
    E->SetParent(Band);
    E->SetExpression(Expression);
    E->SetMask(Mask);
    StartRun();
    E->PrintAt(0, 0);
    auto Texts = TextCalls(EndRunLog());
    E->Free();
    return Texts.size() == 1 ? Texts[0].Text : "(" + std::to_string(Texts.size()) + " lines)";
  }
};
}  // namespace

TEST_F(LXExprTest, ValuesByKindAndMask) {
  struct Case {
    const char* Expression;
    const char* Mask;
    const char* English;
    const char* Brazilian;
  } const Cases[] = {
      {"2+3", "", "5", "5"},
      {"2+3", "0.00", "5.00", "5,00"},
      {"1/4", "", "0.25", "0,25"},
      {"1234567.891", "#,##0.00", "1,234,567.89", "1.234.567,89"},
      {"'abc'", "0.00", "abc", "abc"},
      {"1=1", "", "True", "True"},
      // Every digit of a 64-bit key; a mask through a double while that is exact.
      {"4294967297", "", "4294967297", "4294967297"},
      {"9007199254740993", "", "9007199254740993", "9007199254740993"},
      {"4294967297", "#,##0", "4,294,967,297", "4.294.967.297"},
  };
  for (bool English : {true, false}) {
    TFormatSettings FS = English ? EnglishFormatSettings() : FormatSettings();
    FS.DecimalSeparator = English ? '.' : ',';
    FS.ThousandSeparator = English ? ',' : '.';
    TFormatSettingsScope Scope(FS);
    for (const Case& K : Cases)
      EXPECT_EQ(Printed(K.Expression, K.Mask), English ? K.English : K.Brazilian) << K.Expression << " " << K.Mask;
  }
}

// A value that cannot be printed stops the run, naming the expression, the printable and where the
// run stood: its message never reaches the page of a document that looks whole.
TEST_F(LXExprTest, AValueThatCannotBePrintedStopsTheRun) {
  struct Case {
    const char* Expression;
    const char* Mask;
    const char* Why;
  } const Cases[] = {
      {"Nothing", "", "Unknown function : NOTHING"},
      {"1/0", "", "Cannot divide by 0"},
      {"9223372036854775807 + 1", "", "Integer overflow: the result passes 64 bits"},
      {"9007199254740993", "#,##0", "o inteiro 9007199254740993 não cabe na máscara \"#,##0\" sem perder dígitos"},
  };
  Band->SetName("Title");
  for (const Case& K : Cases) {
    auto* E = new TLXExpr(&Form);
    E->SetName("Total");
    E->SetParent(Band);
    E->SetExpression(K.Expression);
    E->SetMask(K.Mask);
    StartRun();
    try {
      E->PrintAt(0, 0);
      ADD_FAILURE() << K.Expression << " printed " << E->PrintText();
    } catch (const ELXError& X) {
      EXPECT_EQ(X.Message(), std::string("A expressão \"") + K.Expression + "\" de 'Total' (banda 'Title') não pôde ser avaliada: " + K.Why);
    }
    EXPECT_TRUE(TextCalls(EndRunLog()).empty()) << K.Expression;
    E->Free();
  }
}

TEST_F(LXExprTest, TheCaptionShowsTheExpressionOutsideARun) {
  auto* E = new TLXExpr(&Form);
  E->SetParent(Band);
  EXPECT_EQ(E->Caption(), "(none)");
  E->SetExpression("2*21");
  EXPECT_EQ(E->Caption(), "2*21");
  StartRun();
  E->PrintAt(0, 0);
  EXPECT_EQ(E->PrintText(), "42");
  EndRun();
  EXPECT_EQ(E->Caption(), "2*21");
  EXPECT_EQ(E->PrintText(), "2*21");
  EXPECT_FALSE(E->Evaluator()->Compiled());
}
