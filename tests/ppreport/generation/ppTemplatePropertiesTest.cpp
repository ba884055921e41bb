// Every setting a report object publishes survives its template. For each class a template holds,
// the table below lists the properties that class publishes (as the library's documentation gives
// them, not as read from the class's own record); each is set to a value other than its default,
// the report is saved in both forms and loaded into a new report on another form, and every listed
// property of the loaded object is compared with the original's (objects referred to by name).
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Filer.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Variants.h"
#include "ppreport/core/ppAutoSearch.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppParameter.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppBarCod.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppMemo.h"
#include "ppreport/generation/ppSubRpt.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"

namespace templateprops {
namespace {

// The form the reports live on: its published methods are the handlers that events name, one for
// each handler signature of the report objects.
class TPropsForm : public TComponent {
  DECLARE_CLASSINFO(TPropsForm)
public:
  using TComponent::TComponent;
  void Notify(TObject*) {}
  void Command(TObject*, TObject*) {}
  void Text(TObject*, std::string&) {}
  void Format(TObject*, const std::string&, TppDataType, const Variant&, std::string&) {}
  void NoData(TObject*, TObject*, bool&, TObject*, bool&) {}
  void Memo(TObject*, TStrings*) {}
  void Picture(TObject*, TPicture*) {}
  void Calc(TObject*, Variant&) {}
  void Initialize(TObject*, bool&) {}
  void Node(TObject*, TObject*, bool&) {}
};

const TClassInfo& TPropsForm::StaticClassInfo() {
  using F = TPropsForm;
  static const TClassInfo Info = TClassDef<F>("TTemplatePropsForm", &TComponent::StaticClassInfo())
                                     .Method("Notify", &F::Notify)
                                     .Method("Command", &F::Command)
                                     .Method("Text", &F::Text)
                                     .Method("Format", &F::Format)
                                     .Method("NoData", &F::NoData)
                                     .Method("Memo", &F::Memo)
                                     .Method("Picture", &F::Picture)
                                     .Method("Calc", &F::Calc)
                                     .Method("Initialize", &F::Initialize)
                                     .Method("Node", &F::Node);
  return Info;
}

// A 1 x 1 icon file, 32 bits a pixel.
std::vector<uint8_t> IconBytes() {
  std::vector<uint8_t> B = {0, 0, 1, 0, 1, 0,                              // directory: one icon
                            1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0,  // 1 x 1, 48 bytes at 22
                            40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};  // header: height doubled
  B.resize(B.size() + 24, 0);
  for (uint8_t V : {0, 128, 0, 255}) B.push_back(V);  // the pixel
  B.resize(B.size() + 4, 0);                          // its mask
  return B;
}

// ---- values

// A property's value as text: ordinals and floats by number, texts as they are, events by their
// handler's name, references by the referred object's name, and owned objects (a font, a border,
// lines, a picture) by what a stream writes of them.
std::string Describe(TPersistent* Instance, const TPropInfo& P) {
  switch (P.Kind) {
    case TPropKind::Float: {
      char B[64];
      std::snprintf(B, sizeof B, "%.5Lf", P.GetFloat(Instance));
      return B;
    }
    case TPropKind::String: return "'" + P.GetStr(Instance) + "'";
    case TPropKind::Method: return "handler " + P.GetMethod(Instance).Name;
    case TPropKind::Class: {
      TPersistent* O = P.GetObj(Instance);
      if (!O) return "nil";
      if (auto* C = dynamic_cast<TComponent*>(O); C && !C->HasState(csSubComponent)) return "@" + C->Name();
      TMemoryStream M;
      {
        TWriter W(M);
        W.WriteProperties(O);
      }
      std::string Hex;
      for (uint8_t Byte : M.Bytes()) {
        char B[3];
        std::snprintf(B, sizeof B, "%02x", Byte);
        Hex += B;
      }
      return "{" + Hex + "}";
    }
    default: return std::to_string(P.GetOrd(Instance));
  }
}

// Sets a property from the text of the table, by the property's kind: a number, an identifier of its
// enumeration, a set as identifiers joined by "+", "@Name" for a component of the form, a handler's
// name.
void SetFromText(TComponent& Form, TPersistent* Instance, const TPropInfo& P, const std::string& Text) {
  switch (P.Kind) {
    case TPropKind::Boolean: P.SetOrd(Instance, Text == "True"); break;
    case TPropKind::Enum: P.SetOrd(Instance, P.Enum->IndexOf(Text)); break;
    case TPropKind::Set: {
      int64_t Bits = 0;
      for (size_t At = 0; At <= Text.size();) {
        size_t Plus = Text.find('+', At);
        if (Plus == std::string::npos) Plus = Text.size();
        if (Plus > At) Bits |= int64_t(1) << P.Enum->IndexOf(Text.substr(At, Plus - At));
        At = Plus + 1;
      }
      P.SetOrd(Instance, Bits);
      break;
    }
    case TPropKind::Float: P.SetFloat(Instance, std::stold(Text)); break;
    case TPropKind::String: P.SetStr(Instance, Text); break;
    case TPropKind::Class: P.SetObj(Instance, Form.FindComponent(Text.substr(1))); break;
    case TPropKind::Method: {
      const TMethodInfo* M = Form.ClassInfo()->FindMethod(Text);
      P.SetMethod(Instance, TMethod{Text, M->Bind(&Form)});
      break;
    }
    default: P.SetOrd(Instance, std::stoll(Text));
  }
}

// The components of the form a reference may point at, in the order they are offered.
const char* const Targets[] = {"Pipe2", "Grp", "Target", "Clicked"};

// Gives a property some value other than the one it has: the other truth value, the next number or
// identifier, another set, longer text, a handler of the form that fits the event, a component of
// the form of the property's class; an owned object has each of its own settings changed so.
void SetOtherValue(TComponent& Form, TPersistent* Instance, const TPropInfo& P, int Depth = 0) {
  switch (P.Kind) {
    case TPropKind::Boolean: P.SetOrd(Instance, !P.GetOrd(Instance)); break;
    case TPropKind::Enum:
      P.SetOrd(Instance, (P.GetOrd(Instance) + 1) % static_cast<int64_t>(P.Enum->Values.size()));
      break;
    case TPropKind::Set: P.SetOrd(Instance, P.GetOrd(Instance) ^ 1); break;
    case TPropKind::Float: P.SetFloat(Instance, P.GetFloat(Instance) + 1.5L); break;
    case TPropKind::String: P.SetStr(Instance, P.GetStr(Instance) + "Texto"); break;
    case TPropKind::Method:
      for (const TMethodInfo& M : Form.ClassInfo()->Methods) try {
          P.SetMethod(Instance, TMethod{M.Name, M.Bind(&Form)});
          return;
        } catch (const Exception&) {  // not this event's signature
        }
      break;
    case TPropKind::Class: {
      TPersistent* O = P.GetObj(Instance);
      if (!O || !P.SetObj || (dynamic_cast<TComponent*>(O) && !dynamic_cast<TComponent*>(O)->HasState(csSubComponent))) {
        for (const char* Name : Targets)
          if (TComponent* C = Form.FindComponent(Name); C && C != Instance && C->InheritsFrom(P.ClassType())) {
            P.SetObj(Instance, C);
            return;
          }
        return;
      }
      if (dynamic_cast<TStrings*>(O)) {
        TStringList L;
        L.Assign(O);
        L.Add("10");
        L.Add("45");
        P.SetObj(Instance, &L);
      } else if (auto* Pic = dynamic_cast<TppPicture*>(O)) {
        Pic->Picture().Bitmap().SetSize(3, 2);
      } else if (auto* Icon = dynamic_cast<TppIcon*>(O)) {
        const std::vector<uint8_t> B = IconBytes();
        TBytesStream S(B.data(), static_cast<int64_t>(B.size()));
        TIcon I;
        I.LoadFromStream(S);
        Icon->SetIcon(&I);
      } else if (Depth < 2) {
        for (const TPropInfo* Sub : O->ClassInfo()->AllProps())
          if (Sub->IsStored(O) && Sub->Kind != TPropKind::Method) try {
              SetOtherValue(Form, O, *Sub, Depth + 1);
            } catch (const Exception&) {  // a setting this object refuses: the others carry the change
            }
      }
      break;
    }
    default: P.SetOrd(Instance, P.GetOrd(Instance) + 3);
  }
}

// ---- the table

// Where the object under test stands in the report.
enum TPlace { InDetail, InBands, AsGroup, AsReport, AsChildReport, AsParameter, AsCriterion };

struct TRow {
  const char* Class;
  TPlace Place;
  TppBandType BandKind;  // for InBands
  // The published properties, each set in this order: "Name" for any value other than the default,
  // "Name=Value" for that value (where only some values are taken, or one setting depends on another).
  std::vector<std::string> Props;
};

// The properties each class publishes. Some classes take several rows: settings
// that exclude each other (a barcode's add-on code and its automatic code sets belong to different
// symbologies; an object that stretches does not reprint on overflow) are shown on separate objects.
const std::vector<std::string> Bounds = {"Left=5", "Top=4", "Width=30", "Height=6"};
const std::vector<std::string> DrawCommandEvents = {"OnDrawCommandClick", "OnDrawCommandCreate"};
const std::vector<std::string> BandProps = {"AfterGenerate", "AfterPrint", "BeforeGenerate", "BeforePrint",
                                            "Height", "Save", "Visible", "Tag"};
const std::vector<std::string> ProducerProps = {
    "AllowPrintToArchive", "AllowPrintToFile", "ArchiveFileName", "BackgroundPrintSettings",
    "DeviceType=ReportTestKeeper", "EnableProcessMessages", "Icon", "ModalCancelDialog", "ModalPreview", "PDFSettings",
    "PreviewFormSettings", "PrinterSetup", "SavePrinterSetup", "ShowAutoSearchDialog", "ShowCancelDialog",
    "ShowPrintDialog", "TextFileName", "TextFileType", "TextSearchSettings", "AfterPrint", "BeforePrint",
    "OnCancel", "OnCancelDialogClose", "OnCancelDialogCreate", "OnPreviewFormClose", "OnPreviewFormCreate",
    "OnPrintDialogClose", "OnPrintDialogCreate", "OnPrintingComplete", "OnSaveText", "OnPageRequest",
    "OnAssignPreviewFormSettings", "Tag"};
const std::vector<std::string> CustomReportProps = {
    "Columns=2", "ColumnPositions", "DataPipeline", "NoDataBehaviors", "PageLimit", "PassSetting", "Units",
    "OnEndColumn", "OnEndFirstPass", "OnEndPage", "OnEndSecondPass", "OnNoData", "OnStartColumn",
    "OnStartFirstPass", "OnStartPage", "OnStartSecondPass"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> Lists) {
  std::vector<std::string> All;
  for (const auto& L : Lists) All.insert(All.end(), L.begin(), L.end());
  return All;
}

const std::vector<std::string> LabelProps = Join(
    {{"UserName", "Tag", "Anchors", "AutoSize", "Border", "CharWrap", "Color", "Font", "OnGetText",
      "OnPrint", "ReprintOnOverFlow", "Save", "SaveLength", "SaveOrder", "TextAlignment", "Transparent", "Visible",
      "WordWrap"},
     Bounds, DrawCommandEvents});
const std::vector<std::string> DBTextProps =
    Join({LabelProps, {"BlankWhenZero", "DataField", "DataPipeline", "DisplayFormat", "OnFormat",
                       "ParentDataPipeline=False", "ReprintOnSubsequent", "ResetGroup"}});

const std::vector<std::string> StretchableProps = {"UserName", "Tag", "Anchors", "Border", "ShiftRelativeTo",
                                                    "Stretch", "KeepTogether", "Transparent", "Visible",
                                                    "BottomOffset", "OverFlowOffset"};
const std::vector<std::string> MemoProps =
    Join({StretchableProps, {"Font", "TabStopPositions", "CharWrap", "Color", "ForceJustifyLastLine", "Leading",
                             "TextAlignment=taFullJustified"},
          Bounds, DrawCommandEvents});
const std::vector<std::string> RichTextProps = Join({StretchableProps, {"Color"}, Bounds, DrawCommandEvents});
const std::vector<std::string> BarCodeProps = Join(
    {{"UserName", "Tag", "BarCodeType=bcEAN_13", "AddOnCode=12", "AutoSize", "BarColor", "BarWidth=0.5",
      "CalcCheckDigit", "Color", "Font", "Alignment", "Orientation", "PrintHumanReadable", "Transparent",
      "WideBarRatio", "Anchors", "Border", "ReprintOnOverFlow", "Visible"},
     Bounds, DrawCommandEvents});

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> R = {
      {"TppLabel", InDetail, btDetail, Join({LabelProps, {"Caption"}})},
      {"TppLabel", InDetail, btDetail, {"Angle=90"}},  // a turned text does not wrap
      {"TppDBText", InDetail, btDetail, Join({DBTextProps, {"SuppressRepeatedValues"}})},
      {"TppDBCalc", InDetail, btDetail, Join({DBTextProps, {"DBCalcType", "LookAhead", "OnCalc", "OnGroupBreak"}})},
      {"TppVariable", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "AutoSize", "BlankWhenZero", "Border", "CalcType=veDataPipelineTraversal",
              "CalcComponent", "CalcOrder", "Color", "DataType=dtInteger", "DisplayFormat", "Font", "LookAhead", "OldOnCalc",
              "OnCalc", "OnFormat", "OnReset", "ResetType=veGroupEnd", "ResetComponent=@Grp", "TextAlignment",
              "Transparent", "Visible", "WordWrap"},
             Bounds, DrawCommandEvents})},
      {"TppSystemVariable", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "AutoSize", "Border", "VarType", "Color", "DisplayFormat", "Font",
              "TextAlignment", "Transparent", "Visible", "WordWrap"},
             Bounds, DrawCommandEvents})},
      {"TppCalc", InDetail, btDetail,
       Join({{"UserName", "Tag", "Alignment", "AutoSize", "CalcType=ctCustom", "CustomType", "Color",
              "DisplayFormat", "Font", "OnCalc", "OnFormat", "Transparent", "Visible", "WordWrap"},
             Bounds, DrawCommandEvents})},
      {"TppShape", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "Brush", "Pen", "ReprintOnOverFlow", "StretchWithParent", "Shape",
              "Visible"},
             Bounds, DrawCommandEvents})},
      {"TppShape", InDetail, btDetail, {"ParentHeight", "ParentWidth"}},  // the band's size, not its own
      {"TppLine", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "Border", "Pen", "Position", "ReprintOnOverFlow", "StretchWithParent",
              "Style", "Visible", "Weight"},
             Bounds, DrawCommandEvents})},
      {"TppLine", InDetail, btDetail, {"ParentHeight", "ParentWidth"}},
      {"TppImage", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "AutoSize", "Border", "Center", "DirectDraw", "MaintainAspectRatio",
              "Picture", "ReprintOnOverFlow", "Stretch", "Transparent", "Visible"},
             Bounds, DrawCommandEvents})},
      {"TppDBImage", InDetail, btDetail,
       Join({{"UserName", "Tag", "GraphicType=JPEG", "Anchors", "AutoSize", "Border", "Center", "DirectDraw",
              "MaintainAspectRatio", "ReprintOnOverFlow", "Stretch", "Transparent", "Visible", "AutoDisplay",
              "DataField", "DataPipeline", "OnGetPicture", "ParentDataPipeline=False"},
             Bounds, DrawCommandEvents})},
      {"TppMemo", InDetail, btDetail, Join({MemoProps, {"Caption", "Lines"}})},
      {"TppMemo", InDetail, btDetail, {"ReprintOnOverFlow"}},  // a memo that reprints does not stretch
      {"TppDBMemo", InDetail, btDetail,
       Join({MemoProps, {"AutoDisplay", "DataField", "DataPipeline", "OnGetMemo", "ParentDataPipeline=False",
                         "SuppressRepeatedValues"}})},
      {"TppDBMemo", InDetail, btDetail, {"ReprintOnOverFlow"}},
      {"TppRichText", InDetail, btDetail,
       Join({RichTextProps, {"Caption", "MailMerge", "RichText={\\rtf1\\ansi Prezado cliente}"}})},
      {"TppRichText", InDetail, btDetail, {"ReprintOnOverFlow"}},
      {"TppDBRichText", InDetail, btDetail,
       Join({RichTextProps,
             {"AutoDisplay", "DataField", "DataPipeline", "ParentDataPipeline=False", "OnGetRichText"}})},
      {"TppDBRichText", InDetail, btDetail, {"ReprintOnOverFlow"}},
      {"TppBarCode", InDetail, btDetail, Join({BarCodeProps, {"Data=590123412345"}})},
      {"TppBarCode", InDetail, btDetail, {"BarCodeType=bcCode128", "AutoEncode=True", "AutoSizeFont"}},
      {"TppBarCode", InDetail, btDetail, {"BarCodeType=bcInt2of5", "Data=1234", "BearerBars"}},
      {"TppDBBarCode", InDetail, btDetail,
       Join({BarCodeProps, {"DataField", "DataPipeline", "ParentDataPipeline=False"}})},
      {"TppDBBarCode", InDetail, btDetail, {"BarCodeType=bcCode128", "AutoEncode=True", "AutoSizeFont"}},
      {"TppDBBarCode", InDetail, btDetail, {"BarCodeType=bcInt2of5", "BearerBars"}},
      {"TppRegion", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "BottomOffset", "Brush", "Caption", "KeepTogether", "OverFlowOffset",
              "Pen", "ShiftRelativeTo", "Stretch", "Visible"},
             Bounds, DrawCommandEvents})},
      {"TppRegion", InDetail, btDetail, {"Transparent"}},  // a clear brush, which the other row changes
      {"TppRegion", InDetail, btDetail, {"ReprintOnOverFlow"}},
      {"TppRegion", InDetail, btDetail, {"StretchWithParent"}},
      {"TppRegion", InDetail, btDetail, {"ParentHeight", "ParentWidth"}},
      {"TppSubReport", InDetail, btDetail,
       Join({{"UserName", "Tag", "Anchors", "DataPipeline", "DrillDownComponent=@Clicked", "ExpandAll",
              "KeepTogether", "OutlineSettings", "ParentPrinterSetup", "ParentWidth=False", "ShiftRelativeTo",
              "BottomOffset", "OverFlowOffset", "Visible"},
             Bounds})},
      {"TppSubReport", InDetail, btDetail, {"PrintBehavior=pbSection", "NewPrintJob", "ResetPageNo=False"}},
      {"TppSubReport", InDetail, btDetail,
       {"PrintBehavior=pbFixed", "Stretch=False", "TraverseAllData", "StopPosition=20"}},
      {"TppPageBreak", InDetail, btDetail, {"UserName", "Tag", "ShiftRelativeTo", "Top=4", "Visible"}},
      {"TppHeaderBand", InBands, btHeader,
       Join({BandProps, {"BottomOffset", "PrintHeight", "PrintOnFirstPage", "PrintOnLastPage", "PrintPosition"}})},
      {"TppTitleBand", InBands, btTitle,
       Join({BandProps, {"BottomOffset", "NewPage", "PrintHeight", "PrintPosition"}})},
      {"TppColumnHeaderBand", InBands, btColumnHeader,
       Join({BandProps, {"BottomOffset", "PrintHeight", "PrintPosition"}})},
      {"TppDetailBand", InBands, btDetail,
       Join({BandProps, {"BandsPerRecord", "BottomOffset", "PrintCount", "PrintHeight", "PrintPosition"}})},
      {"TppDetailBand", InBands, btDetail, {"ColumnTraversal"}},  // across the page: a static height
      {"TppColumnFooterBand", InBands, btColumnFooter, BandProps},  // its print height is always static
      {"TppSummaryBand", InBands, btSummary,
       Join({BandProps, {"BottomOffset", "NewPage", "PrintHeight", "PrintPosition"}})},
      {"TppFooterBand", InBands, btFooter, Join({BandProps, {"PrintOnFirstPage", "PrintOnLastPage"}})},
      {"TppGroupHeaderBand", InBands, btGroupHeader,
       Join({BandProps, {"BottomOffset", "PrintHeight", "PrintPosition"}})},
      {"TppGroupFooterBand", InBands, btGroupFooter,
       Join({BandProps, {"BottomOffset", "PrintHeight", "PrintPosition"}})},
      {"TppPageStyle", InBands, btPageStyle,
       Join({BandProps, {"PageSetting=psPageRange", "StartPage=2", "EndPage=5", "SinglePage", "PageList",
                         "ValidPages=1,3"}})},
      {"TppGroup", AsGroup, btDetail,
       {"UserName", "Tag", "AfterGroupBreak", "BeforeGroupBreak", "BreakName", "BreakType", "DataPipeline",
        "HeaderForOrphanedFooter", "KeepTogether", "OnGetBreakValue", "OutlineSettings", "NewColumnThreshold",
        "NewPageThreshold", "ResetPageNo", "ReprintOnSubsequentColumn", "ReprintOnSubsequentPage"}},
      {"TppGroup", AsGroup, btDetail, {"NewColumn", "NewPage"}},  // a new page instead of keeping together
      // Not listed: Template (a load keeps the loading template's own settings), ParametersEditor (never
      // stored), Language (taken only where its language files are installed).
      {"TppReport", AsReport, btDetail,
       Join({ProducerProps, CustomReportProps,
             {"AutoStop=False", "ColumnWidth", "SaveAsTemplate", "CachePages", "OutlineSettings",
              "AfterAutoSearchDialogCreate", "AfterOpenDataPipelines", "BeforeAutoSearchDialogCreate",
              "BeforeOpenDataPipelines", "OnAutoSearchDialogClose", "OnGetAutoSearchValues", "OnInitializeParameters",
              "OnOutlineNodeCreate"}})},
      {"TppChildReport", AsChildReport, btDetail, Join({ProducerProps, CustomReportProps, {"AutoStop=False"}})},
      {"TppParameter", AsParameter, btDetail, {"DataType=dtInteger", "PickList"}},
      {"TppAutoSearchField", AsCriterion, btDetail,
       {"Alignment", "FieldAlias", "FieldName", "FieldLength", "DisplayFormat", "DisplayWidth", "DataType",
        "GroupOrder", "IsDetail", "Linkable", "Mandatory", "Searchable", "Search", "SearchExpression", "SearchOrder",
        "Selectable", "SelectOrder", "Sortable", "Sort", "SortExpression", "SortOrder", "SortType",
        "TableAlias", "TableName", "Delimiter", "SearchOperator", "WildCard"}},
      {"TppAutoSearchField", AsCriterion, btDetail, {"ShowAllValues"}},  // a criterion that may be left empty
  };
  return R;
}

// ---- the test

struct TFixture {
  TPropsForm Form{nullptr};
  TppReport* Report = new TppReport(&Form);

  TFixture() {
    Report->SetName("Report");
    Report->SetUnits(utMillimeters);
    (new TppDataSetPipeline(&Form))->SetName("Pipe2");
    Report->CreateMissingBands();
    auto* G = new TppGroup(&Form);
    G->SetName("Grp");
    G->SetReport(Report);
    Report->CreateMissingBands();
    auto* Target = new TppMemo(&Form);
    Target->SetName("Target");
    Target->SetBand(Report->GetDetailBand());
    auto* Clicked = new TppLabel(&Form);
    Clicked->SetName("Clicked");
    Clicked->SetBand(Report->GetDetailBand());
  }

  // The object the row is about, named "Subject" (the report is itself).
  TPersistent* Place(const TRow& Row) {
    const TClassInfo& Class = FindClass(Row.Class);
    switch (Row.Place) {
      case AsReport: return Report;
      case InBands: {
        TppBand* B = Report->CreateBand(Row.BandKind, 0);
        if (!B) B = Report->GetBand(Row.BandKind, 0);
        B->SetName("Subject");
        return B;
      }
      case AsGroup: {
        auto* G = static_cast<TppGroup*>(Class.Create(&Form));
        G->SetName("Subject");
        G->SetReport(Report);
        Report->CreateMissingBands();
        return G;
      }
      case AsChildReport: {
        auto* S = new TppSubReport(&Form);
        S->SetBand(Report->GetDetailBand());
        S->PrepareContent();
        S->Report()->SetName("Subject");
        return S->Report();
      }
      case AsParameter: return Report->GetParameters()->Add("Subject", dtString, Variant(std::string("12")));
      case AsCriterion: {
        TppAutoSearchField* C = Report->CreateAutoSearchCriteria("Pipe2", "Region", soEqual, "Norte", false);
        C->SetName("Subject");
        return C;
      }
      case InDetail: break;
    }
    auto* C = static_cast<TppComponent*>(Class.Create(&Form));
    C->SetName("Subject");
    C->SetBand(Report->GetDetailBand());
    return C;
  }
};

// Saves the report's template in Format and loads it into a new report "Report" on Other, beside a
// pipeline "Pipe2".
TppReport* LoadCopy(TppReport* From, TppFormatType Format, TPropsForm& Other) {
  TMemoryStream M;
  From->Template()->SetFormat(Format);
  From->Template()->SaveToStream(M);
  (new TppDataSetPipeline(&Other))->SetName("Pipe2");
  auto* Copy = new TppReport(&Other);
  Copy->SetName("Report");
  M.SetPosition(0);
  Copy->Template()->LoadFromStream(M);
  return Copy;
}

TEST(TemplateProperties, EveryPublishedSettingOfEveryClassSurvivesBothForms) {
  RegisterDeviceClass<reporttest::TPageKeeper>();
  for (const TRow& Row : Rows()) {
    for (TppFormatType Format : {ftBinary, ftASCII}) {
      SCOPED_TRACE(std::string(Row.Class) + (Format == ftBinary ? ", binary" : ", text"));
      TFixture F;
      TPersistent* Subject = F.Place(Row);
      const TClassInfo& Class = *Subject->ClassInfo();
      std::unique_ptr<TPersistent, void (*)(TPersistent*)> Fresh(Class.Create(nullptr), [](TPersistent* O) {
        if (auto* C = dynamic_cast<TComponent*>(O))
          C->Free();
        else
          delete O;
      });
      std::vector<const TPropInfo*> Props;
      for (const std::string& Spec : Row.Props) {
        const std::string Name = Spec.substr(0, Spec.find('='));
        const TPropInfo* P = Class.FindProp(Name);
        if (!P) {
          ADD_FAILURE() << Row.Class << " does not publish " << Name;
          continue;
        }
        Props.push_back(P);
        try {
          if (Spec.size() > Name.size())
            SetFromText(F.Form, Subject, *P, Spec.substr(Name.size() + 1));
          else
            SetOtherValue(F.Form, Subject, *P);
        } catch (const Exception& E) {
          ADD_FAILURE() << Name << " refused: " << E.Message();
        }
      }
      for (const TPropInfo* P : Props)
        EXPECT_NE(Describe(Fresh.get(), *P), Describe(Subject, *P)) << P->Name << " kept its default";

      TPropsForm Other(nullptr);
      TppReport* Copy = LoadCopy(F.Report, Format, Other);
      TPersistent* Loaded = Row.Place == AsReport ? Copy : Other.FindComponent("Subject");
      ASSERT_NE(nullptr, Loaded);
      for (const TPropInfo* P : Props) EXPECT_EQ(Describe(Subject, *P), Describe(Loaded, *P)) << P->Name;
    }
  }
  UnregisterDeviceClass(reporttest::TPageKeeper::StaticClassInfo());
}

// Settings that exclude each other do so whichever is set last, so what a save writes is what the
// object holds and what a load gives back; the last one set is the one kept.
TEST(TemplateProperties, SettingsThatExcludeEachOtherLoadAsTheyStandInMemory) {
  struct TCase {
    const char* Class;
    std::vector<std::string> Steps;  // in order; the last one is kept
  };
  const TCase Cases[] = {
      {"TppMemo", {"ShiftRelativeTo=@Target", "Anchors=atLeft+atBottom"}},
      {"TppMemo", {"Anchors=atLeft+atBottom", "ShiftRelativeTo=@Target"}},
      {"TppSubReport", {"ShiftRelativeTo=@Target", "Anchors=atLeft+atBottom"}},
      {"TppSubReport", {"DrillDownComponent=@Clicked", "PrintBehavior=pbFixed"}},
      {"TppSubReport", {"PrintBehavior=pbFixed", "DrillDownComponent=@Clicked"}},
      {"TppSubReport", {"DrillDownComponent=@Clicked", "PrintBehavior=pbSection"}},
      {"TppSubReport", {"DrillDownComponent=@Clicked", "NewPrintJob=True"}},
  };
  const std::vector<std::string> Compared = {"Anchors", "ShiftRelativeTo", "DrillDownComponent", "PrintBehavior"};
  RegisterDeviceClass<reporttest::TPageKeeper>();
  for (const TCase& K : Cases)
    for (TppFormatType Format : {ftBinary, ftASCII}) {
      SCOPED_TRACE(std::string(K.Class) + " " + K.Steps[0] + ", " + K.Steps[1] +
                   (Format == ftBinary ? ", binary" : ", text"));
      TFixture F;
      TPersistent* Subject = F.Place({K.Class, InDetail, btDetail, {}});
      const TClassInfo& Class = *Subject->ClassInfo();
      for (const std::string& Step : K.Steps) {
        const size_t Eq = Step.find('=');
        SetFromText(F.Form, Subject, *Class.FindProp(Step.substr(0, Eq)), Step.substr(Eq + 1));
      }
      const std::string Last = K.Steps.back();
      const TPropInfo& Kept = *Class.FindProp(Last.substr(0, Last.find('=')));
      if (Kept.Kind == TPropKind::Class) EXPECT_EQ(Last.substr(Last.find('=') + 1), Describe(Subject, Kept));

      TPropsForm Other(nullptr);
      LoadCopy(F.Report, Format, Other);
      TComponent* Loaded = Other.FindComponent("Subject");
      ASSERT_NE(nullptr, Loaded);
      for (const std::string& Name : Compared)
        if (const TPropInfo* P = Class.FindProp(Name)) EXPECT_EQ(Describe(Subject, *P), Describe(Loaded, *P)) << Name;
    }
  UnregisterDeviceClass(reporttest::TPageKeeper::StaticClassInfo());
}

// A pipeline no component owns cannot be found by a load: the save is refused naming it, not
// written to be dropped on load.
TEST(TemplateProperties, AReferenceToAPipelineWithoutOwnerIsRefusedNamingIt) {
  for (const char* Name : {"Loose", ""})
    for (TppFormatType Format : {ftBinary, ftASCII}) {
      TFixture F;
      TppDataSetPipeline Loose(nullptr);
      Loose.SetName(Name);
      F.Report->SetDataPipeline(&Loose);
      F.Report->Template()->SetFormat(Format);
      TMemoryStream M;
      try {
        F.Report->Template()->SaveToStream(M);
        ADD_FAILURE() << "saved";
      } catch (const Exception& E) {
        EXPECT_NE(std::string::npos, E.Message().find(*Name ? "Loose (TppDataSetPipeline)" : "TppDataSetPipeline"))
            << E.Message();
        EXPECT_NE(std::string::npos, E.Message().find("DataPipeline")) << E.Message();
      }
      EXPECT_EQ(Name, Loose.Name());
      F.Report->SetDataPipeline(nullptr);
    }
}

}  // namespace
}  // namespace templateprops
