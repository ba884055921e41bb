// The report in streams: its published settings, the extra properties of older versions, the
// steps after loading and the conversion of reports stored by older versions.
#include <algorithm>

#include "platform/classes/Filer.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppReaderUtils.h"
#include "ppreport/core/ppTemplate.h"

namespace {
// Versions whose streams need converting.
constexpr int ppVersionAutoStop = 4100;      // before it the engine did not stop by itself
// Besides the change of units, ConvertFromVersion also switches reports stored before this version
// to two-pass processing.
constexpr int ppVersionReportMicrons = 3000;  // before it lengths were in the report's units
}  // namespace

// Bands that are a group's header or footer are left out here, so each reaches Proc only through
// its group, and groups are passed after all other bands. Both loops run over copies of the lists,
// so Proc may add or remove bands and groups without disturbing the iteration.
void TppCustomReport::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  TppProducer::GetChildren(Proc, Root);
  std::vector<TppBand*> InGroups;
  for (TppGroup* G : FGroups) {
    InGroups.push_back(G->HeaderBand());
    InGroups.push_back(G->FooterBand());
  }
  for (TppBand* B : std::vector<TppBand*>(FBands))
    if (std::find(InGroups.begin(), InGroups.end(), B) == InGroups.end()) Proc(B);
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) Proc(G);
}

// Column width is streamed in microns as mmColumnWidth and compared with the ancestor's. Reading
// DataPipelineName keeps only the name in FDataPipelineName; the pipeline itself is looked up
// later, by ResolveDataPipelines in Loaded.
void TppCustomReport::DefineProperties(TFiler* Filer) {
  TppProducer::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppCustomReport*>(Filer->Ancestor());
  TppHReaderUtils::DefineMicrons(*Filer, "mmColumnWidth", FColumnWidth, Anc ? &Anc->FColumnWidth : nullptr);
  auto NameOf = [](const TppDataPipeline* P) { return P ? P->Name() : std::string(); };
  // Pipelines are compared by name. If the ancestor's pipeline has the same name as this one's,
  // nothing is written. A null pipeline here against a named one in the ancestor compares "" with
  // that name, so an empty string is written. Without an ancestor, the name is written only when a
  // pipeline is set.
  const bool WritePipeline = Anc ? NameOf(Anc->FDataPipeline) != NameOf(FDataPipeline) : FDataPipeline != nullptr;
  Filer->DefineProperty(
      "DataPipelineName", [this](TReader& R) { FDataPipelineName = R.ReadString(); },
      [this](TWriter& W) { W.WriteString(FDataPipeline ? W.ReferencedName(FDataPipeline) : std::string()); },
      WritePipeline);
  // UserName and RulerUnits have no writer and are never stored: they are only read from older
  // streams, and UserName is discarded.
  Filer->DefineProperty("UserName", [](TReader& R) { R.ReadString(); }, nullptr, false);
  Filer->DefineProperty(
      "RulerUnits",
      [this](TReader& R) {
        // An identifier other than the three listed leaves FUnits as it was.
        const std::string Id = R.ReadIdent();
        if (Id == "utPixels") FUnits = utScreenPixels;
        else if (Id == "utInches") FUnits = utInches;
        else if (Id == "utMillimeters") FUnits = utMillimeters;
      },
      nullptr, false);
}

// The DataPipeline identifier is taken before the inherited read, so ResolveDataPipelines in
// Loaded has a name to work from.
void TppCustomReport::ReadState(TReader& Reader) {
  FDataPipelineName = TppHReaderUtils::PeekIdentProperty(Reader, "DataPipeline");
  TppProducer::ReadState(Reader);
}

void TppCustomReport::Loaded() {
  ResolveDataPipelines();
  // Stored column positions are integer microns, and older ones are read with "." by the
  // conversion: nothing is rewritten for the locale.
  PrinterSetup()->Changed();
  TppProducer::Loaded();
  // The template is loaded only for reports saved as templates, and not while a template load is
  // itself under way, since such a load moves a definition in through Transfer.
  if (!FSaveAsTemplate || (DesignState() & dsTemplateLoading)) return;
  TppCustomReport* Main = GetMainReport();
  if (Main != this) Main->ChildReportLoaded(this);
  // A child report first tells its main report. The template is then loaded for any report except
  // a main report being designed.
  if (!(Main == this && HasState(csDesigning))) FTemplate->Load();
}

void TppCustomReport::ConvertFromVersion(int Version) {
  TppProducer::ConvertFromVersion(Version);
  if (Version < ppVersionAutoStop) FAutoStop = false;
  if (Version < ppVersionReportMicrons) {
    PrinterSetup()->SetUnits(FUnits);
    // A printer is fetched only for printer-pixel units; every other unit converts with a null
    // printer.
    TppPrinter* Printer = FUnits == utPrinterPixels ? GetPrinter() : nullptr;
    for (int I = 0; I < FColumnPositions.Count(); ++I) {
      const std::string Entry = FColumnPositions.Get(I);
      if (Entry.empty()) continue;
      // Stored with "." (the old form), or with the separator of the machine that wrote it.
      double V = 0;
      TFormatSettings Point = FormatSettings();
      Point.DecimalSeparator = '.';
      const bool Number = TryStrToFloat(Entry, V, Point) || TryStrToFloat(Entry, V);
      // For example, in inches the entry "1.5" parses as 1.5 and is replaced by the integer
      // ConvertToMicrons returns, while an entry such as "abc" becomes an empty string.
      FColumnPositions.Put(
          I, Number ? IntToStr(ConvertToMicrons(FUnits, ppHorizontal, Printer, static_cast<float>(V))) : std::string());
    }
    FColumnWidth = ConvertToMicrons(FUnits, ppHorizontal, Printer, FOldColumnWidth);
    const int32_t Printable = PrintableWidth();
    // This applies only when no column positions are stored. For example, a printable width of
    // 200000 with three columns of 80000 needs 240000, so the width becomes 200000 / 3 = 66666.
    // The product is taken in 64 bits so that width times columns cannot overflow.
    if (FColumnPositions.Count() == 0 && FColumns > 1 &&
        static_cast<int64_t>(Printable) < static_cast<int64_t>(FColumnWidth) * FColumns)
      FColumnWidth = Printable / FColumns;
    FPassSetting = psTwoPass;
  }
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->ConvertFromVersion(VersionNo());
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->ConvertFromVersion(VersionNo());
  // Set after the conversion so the converted report counts as changed.
  FModified = true;
}

const TClassInfo& TppCustomReport::StaticClassInfo() {
  using R = TppCustomReport;
  // ColumnWidth is not stored as a published property; its value travels as mmColumnWidth from
  // DefineProperties. The two getters use const_cast because GetColumnPositions and GetColumnWidth
  // are called on a non-const report.
  static const TClassInfo Info =
      TClassDef<R>("TppCustomReport", &TppProducer::StaticClassInfo())
          .Prop("AutoStop", &R::FAutoStop, &R::FAutoStop)
          .Default(1)
          .Prop("Columns", &R::Columns, &R::SetColumns)
          .Default(1)
          .Prop("ColumnPositions", [](const R& S) { return const_cast<R&>(S).GetColumnPositions(); },
                &R::SetColumnPositions)
          .Prop("ColumnWidth", [](const R& S) { return const_cast<R&>(S).GetColumnWidth(); }, &R::SetColumnWidth)
          .Stored(false)
          .Prop("DataPipeline", &R::DataPipeline, &R::SetDataPipeline)
          .SetProp<TppNoDataBehaviorType>("NoDataBehaviors", &R::NoDataBehaviors, &R::SetNoDataBehaviors)
          .Default(1u << ndBlankPage)
          .Prop("PageLimit", &R::PageLimit, &R::SetPageLimit)
          .Default(0)
          .Prop("PassSetting", &R::PassSetting, &R::SetPassSetting)
          .Default(psOnePass)
          .Prop("SaveAsTemplate", &R::SaveAsTemplate, &R::SetSaveAsTemplate)
          .Default(0)
          .Prop("Template", &R::Template, &R::SetTemplate)
          .Prop("Units", &R::Units, &R::SetUnits)
          .Default(utInches)
          .Event("OnEndColumn", &R::OnEndColumn)
          .Event("OnEndFirstPass", &R::OnEndFirstPass)
          .Event("OnEndPage", &R::OnEndPage)
          .Event("OnEndSecondPass", &R::OnEndSecondPass)
          .Event("OnNoData", &R::OnNoData)
          .Event("OnStartColumn", &R::OnStartColumn)
          .Event("OnStartFirstPass", &R::OnStartFirstPass)
          .Event("OnStartPage", &R::OnStartPage)
          .Event("OnStartSecondPass", &R::OnStartSecondPass);
  return Info;
}
