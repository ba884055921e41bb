// bench_pptemplate --shapes: report templates and a page stream shaped to cost more than their
// bytes (bench/ReadShapes.h): unnamed labels flat and nested, in both forms, report objects in a
// band, a page of unnamed labels, and a read that fails at the bottom of a deep nesting at its end.
#include "bench/PPReadShapes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "bench/ReadShapes.h"
#include "platform/app/Application.h"
#include "platform/app/DialogService.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppSubRpt.h"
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

// A report of the old version whose band holds old calculation controls, converted on load.
std::string OldCalcs(size_t Bytes) {
  std::string Text = "object Report1: TppReport\n  Version = '2.0'\n  object ppDetailBand1: TppDetailBand\n";
  const std::string Tail = "  end\nend\n";
  // The binary form is about half the text: the text is sized so that the binary is Bytes.
  for (int I = 1; Text.size() + Tail.size() < Bytes * 2; ++I)
    Text += "    object ppCalc" + std::to_string(I) + ": TppCalc\n      CalcType = ctPageNo\n      Left = " +
            std::to_string(I % 500) + "\n      Width = 65\n      Height = 17\n    end\n";
  Text += Tail;
  TBytesStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Out;
  ObjectTextToBinary(In, Out);
  // The template's list of components ends after the report.
  return std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size())) + '\0';
}

// A report whose detail band holds the product's labels, each with a caption, named or not.
std::string ProductLabels(size_t Bytes, bool Named) {
  std::string S = "TPF0";
  Open(S, "TppReport", "Report1");
  Open(S, "TppDetailBand", "ppDetailBand1");
  int N = 0;
  return Fill(S, Bytes,
              [&N, Named](std::string& X) {
                Name(X, "TppLabel");
                Name(X, Named ? "ppLabel" + std::to_string(++N) : std::string());
                Name(X, "Caption");
                X += char(6);  // a short string
                Name(X, "Total");
                X += std::string(2, '\0');
              },
              ReportTail);
}

// A Side x Side PNG of noisy colours (it compresses to about a byte a pixel).
std::string NoisyPng(int Side) {
  QImage Img(Side, Side, QImage::Format_RGB32);
  uint32_t Seed = 12345;
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X) {
      Seed = Seed * 1103515245u + 12345u;
      Img.setPixel(X, Y, qRgb(X & 0xFF, Y & 0xFF, (Seed >> 16) & 0x3F));
    }
  QByteArray Bytes;
  QBuffer Out(&Bytes);
  Out.open(QIODevice::WriteOnly);
  Img.save(&Out, "PNG");
  return std::string(Bytes.constData(), static_cast<size_t>(Bytes.size()));
}

// A report whose detail band holds images of the same PNG picture, about Bytes in all.
std::string PictureTemplate(size_t Bytes, int Side) {
  const std::string Png = NoisyPng(Side);
  TComponent Owner(nullptr);
  auto* Report = new TppReport(&Owner);
  Report->SetName("Report1");
  Report->CreateMissingBands();
  for (size_t Count = 0; Count * (Png.size() + 200) < Bytes; ++Count) {
    auto* Image = new TppImage(&Owner);
    Image->SetBand(Report->GetDetailBand());
    TBytesStream In(Png.data(), static_cast<int64_t>(Png.size()));
    Image->GetPicture()->Picture().LoadFromStream(In);
  }
  TMemoryStream M;
  Report->Template()->SaveToStream(M);
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

// An archived page of image draw commands of the same PNG picture, about Bytes in all.
std::string PicturePage(size_t Bytes, int Side) {
  const std::string Png = NoisyPng(Side);
  std::unique_ptr<TppPage, TComponentDeleter> Page(new TppPage(nullptr));
  for (size_t Count = 0; Count * (Png.size() + 200) < Bytes; ++Count) {
    auto* Image = new TppDrawImage(nullptr);
    TBytesStream In(Png.data(), static_cast<int64_t>(Png.size()));
    Image->Picture()->Picture().LoadFromStream(In);
    Page->AddDrawCommand(Image);
  }
  TMemoryStream M;
  WriteComponentToStream(M, Page.get());
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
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
      {"template: old calculation controls converted on load, binary", OldCalcs, LoadReportTemplate},
      {"template: the product's labels with captions, named, binary", [](size_t B) { return ProductLabels(B, true); },
       LoadReportTemplate},
      {"template: the product's labels with captions, unnamed, binary",
       [](size_t B) { return ProductLabels(B, false); }, LoadReportTemplate},
      {"template: PNG pictures of 256 pixels, binary", [](size_t B) { return PictureTemplate(B, 256); },
       LoadReportTemplate},
      {"template: PNG pictures of 1,024 pixels, binary", [](size_t B) { return PictureTemplate(B, 1024); },
       LoadReportTemplate},
      {"archived page: PNG pictures of 1,024 pixels, binary", [](size_t B) { return PicturePage(B, 1024); },
       [](const std::string& Bytes) {
         TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
         ppReadPageStream(In).release();  // leaked with the process: the figure is the read
       }},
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
      // As many labels as the page of unnamed labels of that size holds (more bytes: their names).
      {"page stream: the same labels named",
       [](size_t B) {
         std::string Unnamed = "TPF0", S = "TPF0";
         Open(Unnamed, "TppPage");
         Open(S, "TppPage");
         for (int N = 1; Unnamed.size() + 1 < B; ++N) {
           Open(Unnamed, "TppLabel");
           Close(Unnamed);
           Open(S, "TppLabel", "ppLabel" + std::to_string(N));
           Close(S);
         }
         return S + '\0';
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

namespace {
// Labels on a page (the fuzz find's shape) or in a report's detail band, none named, up to Bytes;
// with UserNames each carries a user name of its own instead of taking one as it loads.
std::string Labels(std::string S, size_t Bytes, bool UserNames, const std::string& Tail) {
  int N = 0;
  return Fill(std::move(S), Bytes,
              [&N, UserNames](std::string& X) {
                Name(X, "TppLabel");
                Name(X, "");
                if (UserNames) {
                  Name(X, "UserName");
                  X += char(6);  // a short string
                  Name(X, "Label" + std::to_string(++N));
                }
                X += std::string(2, '\0');
              },
              Tail);
}
std::string PageOfLabels(size_t Bytes, bool UserNames) {
  std::string S = "TPF0";
  Open(S, "TppPage");
  return Labels(S, Bytes, UserNames, std::string(1, '\0'));
}
std::string ReportOfLabels(size_t Bytes, bool UserNames) {
  std::string S = "TPF0";
  Open(S, "TppReport", "Report1");
  Open(S, "TppDetailBand", "ppDetailBand1");
  return Labels(S, Bytes, UserNames, ReportTail);
}

using TOwned = std::unique_ptr<TComponent, TComponentDeleter>;

}  // namespace

int PPUnnamedAgainstUserNames(int argc, char** argv) {
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPReport();
  InitializePPGeneration();
  const int Rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // The fuzz find's 65 KB page holds 5,415 labels; a report of 2,400 labels takes 28.9 KB.
  const size_t PageBytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 64995;
  const size_t ReportBytes = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 28855;
  struct TCase {
    const char* Name;
    std::string Unnamed, Named;
    // Reads the bytes and hands back what holds what was read: the figure is the read, not the freeing.
    std::function<TOwned(const std::string&)> Read;
  };
  const std::vector<TCase> Cases = {
      {"page of labels", PageOfLabels(PageBytes, false), PageOfLabels(PageBytes, true),
       [](const std::string& Bytes) {
         TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
         return TOwned(ReadComponentFromStream(In, nullptr));
       }},
      {"report template of labels", ReportOfLabels(ReportBytes, false), ReportOfLabels(ReportBytes, true),
       [](const std::string& Bytes) {
         TOwned Form(new TComponent(nullptr));
         auto* Report = new TppReport(Form.get());
         Report->SetName("Report1");
         TBytesStream In(Bytes.data(), static_cast<int64_t>(Bytes.size()));
         Report->Template()->LoadFromStream(In);
         return Form;
       }},
  };
  for (const TCase& Case : Cases) {
    std::vector<double> Unnamed, Named;
    // Interleaved, so that the machine's load moves both alike.
    for (int R = 0; R < Rounds; ++R) {
      for (auto [Bytes, Into] : {std::pair{&Case.Unnamed, &Unnamed}, std::pair{&Case.Named, &Named}}) {
        const double T0 = CpuMs();
        TOwned Read = Case.Read(*Bytes);
        Into->push_back(CpuMs() - T0);
      }
    }
    // Labels in each: an unnamed one takes 12 bytes, one with its user name some 30.
    auto Count = [](const std::string& S) {
      size_t N = 0;
      for (size_t At = S.find("TppLabel"); At != std::string::npos; At = S.find("TppLabel", At + 1)) ++N;
      return N;
    };
    const size_t U = Count(Case.Unnamed), N = Count(Case.Named);
    std::printf("%s, %zu bytes: %zu unnamed labels %.1f ms, %zu with user names %.1f ms: %.2f times "
                "(%.2f times a label; CPU, medians of %d interleaved reads)\n",
                Case.Name, Case.Unnamed.size(), U, Median(Unnamed), N, Median(Named), Median(Unnamed) / Median(Named),
                Median(Unnamed) / U / (Median(Named) / N), Rounds);
    std::fflush(stdout);
  }
  FinalizePPGeneration();
  FinalizePPReport();
  return 0;
}

int PPSubReportsMadeInCode(int argc, char** argv) {
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPReport();
  InitializePPGeneration();
  std::vector<int> Counts;
  for (int I = 2; I < argc; ++I) Counts.push_back(std::max(1, std::atoi(argv[I])));
  if (Counts.empty()) Counts = {2000, 20000};
  double First = 0;
  for (int Count : Counts) {
    // Leaked with the process: the figure is the making, not the freeing.
    auto* Form = new TComponent(nullptr);
    auto* Report = new TppReport(Form);
    Report->SetName("Report1");
    Report->CreateMissingBands();
    TppBand* Detail = Report->GetDetailBand();
    // The process's CPU time, which other work on a shared machine disturbs less than the clock's.
    auto CpuUs = [] {
      timespec T{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
      return T.tv_sec * 1e6 + T.tv_nsec / 1e3;
    };
    const double T0 = CpuUs();
    for (int I = 0; I < Count; ++I) {
      auto* S = new TppSubReport(Form);
      S->SetBand(Detail);
      S->CreateReport(Report);
    }
    const double Us = CpuUs() - T0;
    if (First == 0) First = Us / Count;
    std::printf("%6d sub-reports made in code: %9.1f ms of CPU, %7.1f us each (%.2f times the first count's)\n",
                Count, Us / 1000, Us / Count, Us / Count / First);
    std::fflush(stdout);
  }
  return 0;
}
