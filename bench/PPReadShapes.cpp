// bench_pptemplate --shapes: report templates and a page stream shaped to cost more than their
// bytes (bench/ReadShapes.h): unnamed labels flat and nested, in both forms, report objects in a
// band, a page of unnamed labels, and a read that fails at the bottom of a deep nesting at its end.
#include "bench/PPReadShapes.h"

#include <memory>
#include <string>
#include <vector>

#include "bench/ReadShapes.h"
#include "platform/app/Application.h"
#include "platform/app/DialogService.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"
#include "tests/ppreport/core/ppTemplateTestSupport.h"

using namespace pptest;
using namespace readshapes;

namespace {
std::string Head() {
  std::string S = "TPF0";
  Open(S, "TModelReport", "Report1");
  Open(S, "TTemplateBand");
  return S;
}

// The band's children end, the report's, and the template's list of components.
const std::string ReportTail(3, '\0');

void Label(std::string& S) {
  Open(S, "TTemplateLabel");
  Close(S);
}

std::string ToText(const std::string& Bin) {
  TBytesStream In(Bin.data(), static_cast<int64_t>(Bin.size()));
  TMemoryStream Out;
  ObjectBinaryToText(In, Out);
  return std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size()));
}

// The text form is longer than the binary one: the binary is sized so that the text is Bytes.
std::string Text(std::string (*Binary)(size_t), size_t Bytes) {
  const size_t Probe = 64 * 1024;
  const double Ratio = static_cast<double>(ToText(Binary(Probe)).size()) / Probe;
  return ToText(Binary(static_cast<size_t>(Bytes / Ratio)));
}

std::string FlatLabels(size_t Bytes) { return Fill(Head(), Bytes, Label, ReportTail); }
// One label holding all the others (none of them a band's object).
std::string InOneLabel(size_t Bytes) {
  std::string S = Head();
  Open(S, "TTemplateLabel");
  return Fill(S, Bytes, Label, std::string(1, '\0') + ReportTail);
}
// Every label named Label1 and pointing at Label1: each name clashes and is given another, and each
// reference follows the first.
std::string SameNames(size_t Bytes) {
  return Fill(Head(), Bytes,
              [](std::string& S) {
                Name(S, "TTemplateLabel");
                Name(S, "Label1");
                Name(S, "Partner");
                S += char(7);  // an identifier
                Name(S, "Label1");
                S += std::string(2, '\0');
              },
              ReportTail);
}
// Every label with the user name Total: each after the first is numbered.
std::string SameUserNames(size_t Bytes) {
  return Fill(Head(), Bytes,
              [](std::string& S) {
                Name(S, "TTemplateLabel");
                Name(S, "");
                Name(S, "UserName");
                S += char(6);  // a short string
                Name(S, "Total");
                S += std::string(2, '\0');
              },
              ReportTail);
}
std::string NestedLabels(size_t Bytes) {
  return Fill(Head(), Bytes, [](std::string& S) { S += Chain("TTemplateLabel", 49, "TTemplateLabel"); }, ReportTail);
}
// Labels, then a chain as deep as the reader goes: the last class known, or not.
std::string DeepLabels(size_t Bytes) {
  return Fill(Head(), Bytes, Label, Chain("TTemplateLabel", 390, "TTemplateLabel") + ReportTail);
}
std::string FailingDeep(size_t Bytes) {
  return Fill(Head(), Bytes, Label, Chain("TTemplateLabel", 390, "TNoSuchClass") + ReportTail);
}

// A report of the product's classes: sub-reports, each with its child report, none named.
std::string SubReports(size_t Bytes) {
  std::string S = "TPF0";
  Open(S, "TppReport", "Report1");
  Open(S, "TppDetailBand");
  return Fill(S, Bytes,
              [](std::string& X) {
                Open(X, "TppSubReport");
                Open(X, "TppChildReport");
                Close(X);
                Close(X);
              },
              ReportTail);
}

void LoadReportTemplate(const std::string& Bytes) {
  auto* Form = new TComponent(nullptr);
  auto* Report = new TppReport(Form);
  Report->SetName("Report1");
  TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Report->Template()->LoadFromStream(In);
}

void LoadTemplate(const std::string& Bytes) {
  // Leaked with the process: the figure is the load, not the freeing.
  auto* Form = new TComponent(nullptr);
  auto* Report = new TModelReport(Form);
  Report->SetName("Report1");
  TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Report->Template()->LoadFromStream(In);
}

const std::vector<TShape>& Shapes() {
  static const std::vector<TShape> All = {
      {"template: flat unnamed labels, binary", FlatLabels, LoadTemplate},
      {"template: flat unnamed labels, text", [](size_t B) { return Text(FlatLabels, B); }, LoadTemplate},
      {"template: unnamed labels nested 50 deep, binary", NestedLabels, LoadTemplate},
      {"template: unnamed labels nested 50 deep, text", [](size_t B) { return Text(NestedLabels, B); }, LoadTemplate},
      {"template: unnamed labels all inside one label, binary", InOneLabel, LoadTemplate},
      {"template: labels all named Label1, each pointing at Label1, binary", SameNames, LoadTemplate},
      {"template: labels all of the user name Total, binary", SameUserNames, LoadTemplate},
      {"template: unnamed sub-reports with their child reports, binary", SubReports, LoadReportTemplate},
      {"template: report objects in a band, binary",
       [](size_t B) {
         return Fill(Head(), B,
                     [](std::string& S) {
                       Open(S, "TModelReport");
                       Close(S);
                     },
                     ReportTail);
       },
       LoadTemplate},
      {"page stream: a page of unnamed labels, binary",
       [](size_t B) {
         std::string S = "TPF0";
         Open(S, "TppPage");
         return Fill(S, B,
                     [](std::string& X) {
                       Open(X, "TppLabel");
                       Close(X);
                     },
                     std::string(1, '\0'));
       },
       [](const std::string& Bytes) {
         TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
         ReadComponentFromStream(In, nullptr);
       }},
      {"template: labels, then labels nested 390 deep, binary", DeepLabels, LoadTemplate},
      {"template: the same, the deepest of an unknown class", FailingDeep, LoadTemplate,
       "template: labels, then labels nested 390 deep, binary"},
  };
  return All;
}
}  // namespace

int PPReadShapes(int argc, char** argv) {
  return readshapes::Main<Exception>(argc, argv, Shapes(), [argc, argv] {
    InitializeApplication(argc, argv, TDisplayMode::Offscreen);
    InitializePPReport();
    InitializePPGeneration();
    static TTemplateClasses Classes;
    // Nothing is asked of a person: a question is cancelled.
    static TDialogServiceScope Dialogs{std::make_unique<TScriptedDialogService>()};
  });
}
