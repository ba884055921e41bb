/*
 * A label whose printed text is an expression's value. Its design caption shows the expression.
 * BeginPrinting compiles the expression against the report's data sets and functions and registers
 * the label so its aggregates accumulate. PrintAt formats the current value into the print text,
 * and EndPrinting detaches the data and sets the caption again. Totals reset at the start of each
 * run and, with ResetAfterPrint, after every print.
 */
#include "lxreport/LXExpr.h"

#include "lxreport/LXBands.h"
#include "lxreport/LXConsts.h"
#include "lxreport/LXController.h"
#include "lxreport/LXEvaluator.h"
#include "lxreport/VexaRpt.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/SysUtils.h"

const TClassInfo& TLXExpr::StaticClassInfo() {
  // Publishes the label's text properties plus four of its own; ResetAfterPrint is recorded with
  // default 0.
  static const TClassInfo Info = [] {
    TClassDef<TLXExpr> D("TLXExpr", &TLXCustomLabel::StaticClassInfo());
    LXPublishTextProps(D)
        .Prop("Master", &TLXExpr::Master, &TLXExpr::SetMaster)
        .Prop("ResetAfterPrint", &TLXExpr::ResetAfterPrint, &TLXExpr::SetResetAfterPrint).Default(0)
        .Prop("Expression", &TLXExpr::Expression, &TLXExpr::SetExpression)
        .Prop("Mask", &TLXExpr::Mask, &TLXExpr::SetMask);
    return TClassInfo(D);
  }();
  return Info;
}

TLXExpr::TLXExpr(TComponent* AOwner) : TLXCustomLabel(AOwner), FEvaluator(std::make_unique<TLXEvaluator>()) {
  // Gives the empty expression its placeholder caption.
  SetExpression({});
}

TLXExpr::~TLXExpr() { BeforeDestruction(); }

void TLXExpr::SetExpression(const std::string& V) {
  FExpression = V;
  SetCaption(V.empty() ? std::string("(") + SLXNone + ")" : V);
}

void TLXExpr::SetMask(const std::string& V) {
  FMask = V;
  // The caption is built from the expression alone; this only refreshes it.
  SetExpression(FExpression);
}

void TLXExpr::ResetTotals() { FEvaluator->ResetAggregates(); }

void TLXExpr::BeginPrinting() {
  TLXCustomLabel::BeginPrinting();
  TCustomVexaRep* R = Report();
  FEvaluator->AssignDataSets(R ? R->DataSets() : nullptr);
  FEvaluator->SetEnvironment(R ? R->Functions() : nullptr);
  FEvaluator->Compile(FExpression);
  // A report or sub-detail master registers the label whether or not there are aggregates. With no
  // master, the label's own report registers it only when the expression has aggregates. A master
  // of any other type registers nothing.
  if (auto* M = dynamic_cast<TVexaRep*>(FMaster))
    M->RegisterPrintable(this);
  else if (auto* S = dynamic_cast<TLXSubDetail*>(FMaster))
    S->RegisterWithSubDetail(this);
  else if (!FMaster && R && FEvaluator->HasAggregates())
    R->RegisterPrintable(this);
  // Totals start from zero on every run, after compiling.
  ResetTotals();
}

namespace {
// Doubles hold every integer up to 2^53 exactly.
constexpr int64_t ExactInDouble = int64_t(1) << 53;
}  // namespace

void TLXExpr::PrintAt(int32_t X, int32_t Y) {
  if (!IsOutputEnabled() || !FEvaluator->Compiled()) return;
  TLXEvValue V = FEvaluator->CurrentValue();
  switch (V.Kind) {
    // Example: 2^53 + 1 = 9007199254740993 has no exact double, so a masked print of it raises an
    // error instead of showing a neighbouring value.
    case evInteger:
      // Every digit of a 64-bit key; a mask formats through a double, exact up to 2^53.
      if (FMask.empty()) SetPrintText(std::to_string(V.Integer));
      else if (V.Integer >= -ExactInDouble && V.Integer <= ExactInDouble)
        SetPrintText(FormatFloat(FMask, static_cast<double>(V.Integer)));
      else LXRaiseEvaluationError(this, FExpression, Format(SLXIntegerMask, {std::to_string(V.Integer), FMask}));
      break;
    // A float always goes through the mask, including an empty one.
    case evFloat: SetPrintText(FormatFloat(FMask, V.Float)); break;
    case evBoolean: SetPrintText(V.Boolean ? LXExprText::True : LXExprText::False); break;
    case evString: SetPrintText(V.Text()); break;
    case evNull: SetPrintText(""); break;  // no value: nothing, mask or not
    // Never the message on the page of a document that looks whole.
    default: LXRaiseEvaluationError(this, FExpression, V.Text());
  }
  TLXCustomLabel::PrintAt(X, Y);
  // The reset follows the base class's print, so the printed text still holds the totals.
  if (FResetAfterPrint) ResetTotals();
}

void TLXExpr::ControllerNotify(TComponent* Sender, int32_t Code) {
  TLXCustomLabel::ControllerNotify(Sender, Code);
  // Only code 0 accumulates, once per notification, and only after the expression has compiled.
  if (Code == 0 && FEvaluator->Compiled()) FEvaluator->AccumulateAggregates();
}

void TLXExpr::EndPrinting() {
  FEvaluator->AssignDataSets(nullptr);
  FEvaluator->Discard();
  TLXCustomLabel::EndPrinting();
  // Sets the caption again from the expression, as the constructor does.
  SetExpression(FExpression);
}
