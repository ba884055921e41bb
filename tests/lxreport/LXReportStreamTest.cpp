// Reports in the component stream: lengths travel as native "Values" only, binary and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lxreport/LXBands.h"
#include "lxreport/LXPrintable.h"
#include "lxreport/VexaRpt.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "tests/lxreport/LXReportTestSupport.h"

using namespace lxtest;

namespace {
// Rewinds Binary before converting because the conversion reads from the current position, and
// copies the output stream's bytes into a string so tests can search it; Binary is left wherever
// the conversion stopped, so a caller that reads it again rewinds it first.
std::string ToText(TMemoryStream& Binary) {
  Binary.SetPosition(0);
  TMemoryStream Out;
  ObjectBinaryToText(Binary, Out);
  return std::string(reinterpret_cast<const char*>(Out.Memory()), Out.Bytes().size());
}

// Truncates Binary so a reused stream holds only this conversion, and rewinds both streams: In so
// the converter reads from its start, and Binary so ReadComponentFromStream can read it at once.
void FromText(const std::string& Text, TMemoryStream& Binary) {
  TMemoryStream In;
  In.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  In.SetPosition(0);
  Binary.SetSize(0);
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
}

// Reads Text into a new report (at the geometry in force).
TReportPtr ReadText(const std::string& Text) {
  TMemoryStream Binary;
  FromText(Text, Binary);
  TReportPtr R = NewReport();
  ReadComponentFromStream(Binary, R.get());
  return R;
}

// Linear search of the report's bands by component name; it returns nullptr when no band matches,
// so callers assert before using the result.
TLXCustomBand* Named(const TCustomVexaRep& R, const std::string& Name) {
  for (TLXCustomBand* B : R.BandList())
    if (B->Name() == Name) return B;
  return nullptr;
}

class LXReportStreamTest : public ::testing::Test {
protected:
  // Registration lets the reader create the streamed "Box" object from its class name; the
  // destructor removes it so no other test inherits the registry entry.
  LXReportStreamTest() { RegisterClass(TLXPrintable::StaticClassInfo()); }
  ~LXReportStreamTest() override { UnRegisterClass(TLXPrintable::StaticClassInfo()); }

  // Letter in landscape, inches, two columns; a title with a child and its own font, a detail
  // 27.3 mm tall, a printable on the detail.
  TReportPtr Sample() {
    // Units switch part way: column space and left margin are set in inches (0.25 in → 63.5, 0.7
    // in → 177.8 native tenths of a millimetre), then the detail and box are set in millimetres
    // (27.3 mm → 273.0, 12.5 mm → 125.0).
    TReportPtr R = NewReport();
    R->SetName("Rep");
    TLXPage& P = *R->Page();
    P.SetPaperSize(TLXPaperSize::Letter);
    P.SetOrientation(poLandscape);
    P.SetColumns(2);
    R->SetUnits(TLXUnit::Inches);
    P.SetColumnSpace(0.25L);
    P.SetLeftMargin(0.7L);
    TLXBand* Title = R->NewBand(rbTitle);
    Title->SetHasChild(true);
    Title->FindChild()->SetName("TitleChild");
    Title->Font()->SetName("Courier New");
    Title->Frame()->SetDrawBottom(true);
    TLXBand* Detail = R->NewBand(rbDetail);
    R->SetUnits(TLXUnit::MM);
    Detail->Size()->SetHeight(27.3L);
    auto* Box = new TLXPrintable(R.get());
    Box->SetName("Box");
    Box->SetParent(Detail);
    Box->Size()->SetLeft(12.5L);
    Box->Size()->SetTop(3.1L);
    Box->Size()->SetWidth(40);
    Box->Size()->SetHeight(8.25L);
    return R;
  }

  // Bands are matched by name, so their order in BandList may differ, while printables are matched
  // by index inside each band. An ASSERT inside the void lambda returns only from that lambda, so
  // a list of the wrong size skips the element comparison without ending the test.
  static void ExpectSameLengths(const TCustomVexaRep& A, const TCustomVexaRep& B) {
    auto Same = [](const TLXUnitBase& X, const TLXUnitBase& Y) {
      auto L = X.NativeLengths(), M = Y.NativeLengths();
      ASSERT_EQ(L.size(), M.size());
      for (size_t I = 0; I < L.size(); ++I) EXPECT_EQ(L[I], M[I]) << X.ClassName() << " " << I;
    };
    Same(*A.Page(), *B.Page());
    ASSERT_EQ(A.BandList().size(), B.BandList().size());
    for (const TLXCustomBand* Band : A.BandList()) {
      const TLXCustomBand* Other = Named(B, Band->Name());
      ASSERT_NE(Other, nullptr) << Band->Name();
      Same(*Band->Size(), *Other->Size());
      for (int I = 0; I < Band->ControlCount(); ++I) {
        auto* P = dynamic_cast<const TLXPrintable*>(Band->Controls(I));
        auto* Q = dynamic_cast<const TLXPrintable*>(Other->Controls(I));
        ASSERT_TRUE(P && Q);
        Same(*P->Size(), *Q->Size());
      }
    }
  }

  // Held for each test; the pixel expectations compute at 96 pixels per inch, and one test opens a
  // nested scope at 120 over it.
  TGeometryScope Geometry;
};
}  // namespace

TEST_F(LXReportStreamTest, ValuesRoundTripBinaryAndText) {
  TReportPtr R = Sample();
  TMemoryStream Binary;
  WriteComponentToStream(Binary, R.get());
  std::string Text = ToText(Binary);
  // Lengths travel only as native "Values": seven for the page, two for a band, four for a printable.
  EXPECT_NE(Text.find("  Page.Values = (\r\n    100.0\r\n    2159.0\r\n    100.0\r\n    2794.0\r\n    177.8\r\n"
                      "    100.0\r\n    63.5)"),
            std::string::npos)
      << Text;
  // The band list is length, then width; 1226.35 equals (2794 − 177.8 − 100 − 63.5) / 2, one of
  // the two columns.
  EXPECT_NE(Text.find("    Size.Values = (\r\n      273.0\r\n      1226.35)"), std::string::npos);
  // Box order is height, left, top, width: 8.25 mm, 12.5 mm, 3.1 mm and 40 mm in tenths of a
  // millimetre.
  EXPECT_NE(Text.find("      Size.Values = (\r\n        82.5\r\n        125.0\r\n        31.0\r\n        400.0)"),
            std::string::npos);
  // Bound-style properties and band switches must not appear; any one of them would give a reader
  // a second, competing source for the same length.
  for (const char* Never : {"Page.Width", "Page.LeftMargin", "Size.Height", "Size.Left", "HasChild", "HasDetail"})
    EXPECT_EQ(Text.find(Never), std::string::npos) << Never;
  // Defaults stay out; what differs is there.
  EXPECT_NE(Text.find("Page.Columns = 2"), std::string::npos);
  EXPECT_NE(Text.find("Page.Orientation = poLandscape"), std::string::npos);
  EXPECT_EQ(Text.find("Ruler"), std::string::npos);
  EXPECT_EQ(Text.find("Frame.DrawTop"), std::string::npos);
  EXPECT_NE(Text.find("Frame.DrawBottom = True"), std::string::npos);
  EXPECT_NE(Text.find("Font.Name = 'Courier New'"), std::string::npos);
  EXPECT_NE(Text.find("ParentBand = TitleBand1"), std::string::npos);
  size_t Lists = 0;
  // Advancing At past each hit keeps find from matching the same occurrence again; the five lists
  // are the page, the title, TitleChild, the detail and Box.
  for (size_t At = 0; (At = Text.find("Values = (", At)) != std::string::npos; ++At) ++Lists;
  EXPECT_EQ(Lists, 5u) << Text;  // the page, three bands, the box

  Binary.SetPosition(0);
  TReportPtr FromBinary = NewReport();
  ReadComponentFromStream(Binary, FromBinary.get());
  ExpectSameLengths(*R, *FromBinary);
  TReportPtr FromTextForm = ReadText(Text);
  ExpectSameLengths(*R, *FromTextForm);

  const TCustomVexaRep& C = *FromTextForm;
  EXPECT_EQ(C.Page()->PaperSize(), TLXPaperSize::Letter);
  EXPECT_EQ(C.Page()->Columns(), 2);
  EXPECT_EQ(C.Units(), TLXUnit::MM);
  // With HasChild absent from the stream, the only child is the streamed TitleChild, so the count
  // stays at title, child and detail.
  ASSERT_EQ(C.BandList().size(), 3u);  // one child band, not a second one from a stored switch
  TLXCustomBand* Title = Named(C, "TitleBand1");
  ASSERT_NE(Title, nullptr);
  EXPECT_EQ(Title->FindChild(), Named(C, "TitleChild"));
  EXPECT_EQ(Title->Font()->Name(), "Courier New");
  EXPECT_TRUE(Title->Frame()->DrawBottom());
  EXPECT_TRUE(Named(C, "TitleChild")->ParentFont());
  TLXCustomBand* Detail = Named(C, "DetailBand1");
  ASSERT_EQ(Detail->ControlCount(), 1);
  auto* Box = dynamic_cast<TLXPrintable*>(Detail->Controls(0));
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->Report(), &C);
  // Pixels are rederived from native lengths at 96 ppi, for example 125 / 254 × 96 ≈ 47.2 before
  // rounding for Box's left.
  EXPECT_EQ(Box->BoundsRect(), Bounds(RoundPixels(125 / 254.0L * 96), RoundPixels(31 / 254.0L * 96),
                                      RoundPixels(400 / 254.0L * 96), RoundPixels(82.5L / 254 * 96)));
  EXPECT_EQ(Detail->Height(), RoundPixels(273 / 254.0L * 96));
}

namespace {
// A form whose published method handles the report's printer settings events.
class TPrinterEventsForm : public TComponent {
  DECLARE_CLASSINFO(TPrinterEventsForm)
public:
  using TComponent::TComponent;
  int Calls = 0;
  // Enumerating owned components is what makes writing the form also write the report it owns.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) override {
    for (int I = 0; I < ComponentCount(); ++I) Proc(Components(I));
  }
  // Counts calls and sets Cancel so the test sees, through the event's output argument, that the
  // stored handler was the one run.
  void PrinterHandler(TPrinterSettings*, bool& Cancel, TDeviceMode*) {
    ++Calls;
    Cancel = true;
  }
};

// Publishing PrinterHandler by name lets the reader resolve the name stored in the stream to a
// method of the form being loaded.
const TClassInfo& TPrinterEventsForm::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TPrinterEventsForm>("TPrinterEventsForm", &TComponent::StaticClassInfo())
                                     .Method("PrinterHandler", &TPrinterEventsForm::PrinterHandler);
  return Info;
}
}  // namespace

// The printer settings events are published: a form's handler named in either form binds again on load.
TEST_F(LXReportStreamTest, PrinterSettingsEventsAreSavedAndBoundAgain) {
  TPrinterEventsForm Form(nullptr);
  Form.SetName("Form1");
  auto* R = new TVexaRep(&Form);
  R->SetName("Rep");
  const TClassInfo& Info = *R->ClassInfo();
  for (const char* Name : {"OnGetPrinterSettings", "OnApplyPrinterSettings"}) {
    const TPropInfo* P = Info.FindProp(Name);
    ASSERT_NE(P, nullptr) << Name;
    ASSERT_EQ(P->Kind, TPropKind::Method) << Name;
    // Set through the published property's RTTI with both a name and a bound call, so the writer
    // has a method name to store.
    P->SetMethod(R, TMethod{"PrinterHandler", Form.ClassInfo()->FindMethod("PrinterHandler")->Bind(&Form)});
  }
  TMemoryStream Binary;
  WriteComponentToStream(Binary, &Form);
  const std::string Text = ToText(Binary);
  EXPECT_NE(Text.find("OnGetPrinterSettings = PrinterHandler"), std::string::npos) << Text;
  EXPECT_NE(Text.find("OnApplyPrinterSettings = PrinterHandler"), std::string::npos) << Text;
  for (bool FromTextForm : {false, true}) {
    SCOPED_TRACE(FromTextForm ? "text" : "binary");
    TMemoryStream In;
    if (FromTextForm) FromText(Text, In);
    else In.WriteBuffer(Binary.Memory(), Binary.Size());
    In.SetPosition(0);
    // A fresh form per pass: Calls reaching 2 proves both events were bound to this Copy, not to
    // the original Form.
    TPrinterEventsForm Copy(nullptr);
    ReadComponentFromStream(In, &Copy);
    auto* Read = dynamic_cast<TVexaRep*>(Copy.FindComponent("Rep"));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->OnGetPrinterSettings.MethodName(), "PrinterHandler");
    EXPECT_EQ(Read->OnApplyPrinterSettings.MethodName(), "PrinterHandler");
    bool Cancel = false;
    Read->GetPrinterSettings(nullptr, Cancel, nullptr);
    Read->ApplyPrinterSettings(nullptr, Cancel, nullptr);
    EXPECT_EQ(Copy.Calls, 2);
    EXPECT_TRUE(Cancel);
  }
}

TEST_F(LXReportStreamTest, AReportSavedAt96PpiKeepsItsLengthsAt120) {
  TReportPtr R = Sample();
  TMemoryStream Binary;
  WriteComponentToStream(Binary, R.get());
  // Opened after writing, so only the read sees 120 pixels per inch.
  TGeometryScope Screen120(false, 120);
  Binary.SetPosition(0);
  TReportPtr Read = NewReport();
  ReadComponentFromStream(Binary, Read.get());
  ExpectSameLengths(*R, *Read);
  // The pixels follow the new screen.
  TLXCustomBand* Detail = Named(*Read, "DetailBand1");
  // Same native lengths, new pixels: 273 / 254 × 120 ≈ 129 and 2794 / 254 × 120 = 1320.
  EXPECT_EQ(Detail->Height(), RoundPixels(273 / 254.0L * 120));
  EXPECT_EQ(Read->Width(), RoundPixels(2794 / 254.0L * 120));
  EXPECT_EQ(Detail->Controls(0)->Width(), RoundPixels(400 / 254.0L * 120));
}

TEST_F(LXReportStreamTest, FewerValuesKeepTheRestMoreOrInsaneOnesAreAReadError) {
  std::string Head = "object Rep: TVexaRep\r\n  Page.Values = (\r\n";
  // Two values fill the first two slots, bottom margin and length; the remaining five keep the new
  // report's values.
  TReportPtr R = ReadText(Head + "    150.0\r\n    2000.0)\r\nend\r\n");
  const TLXPage& P = *R->Page();
  const TReportPtr Fresh = NewReport();
  const TLXPage& New = *Fresh->Page();
  EXPECT_EQ(P.Native(TLXPage::BottomMarginIndex), 150);
  EXPECT_EQ(P.Native(TLXPage::LengthIndex), 2000);
  EXPECT_EQ(P.Native(TLXPage::TopMarginIndex), New.Native(TLXPage::TopMarginIndex));  // the new report's own
  EXPECT_EQ(P.Native(TLXPage::WidthIndex), New.Native(TLXPage::WidthIndex));
  EXPECT_EQ(R->Height(), RoundPixels(2000 / 254.0L * 96));

  // An empty list changes nothing.
  EXPECT_EQ(ReadText("object Rep: TVexaRep\r\n  Page.Values = ()\r\nend\r\n")->Page()->Native(TLXPage::LengthIndex),
            New.Native(TLXPage::LengthIndex));

  // Eight values overflow the seven-slot page list, and 1e30 and -2e7 are out of range; each must
  // fail.
  for (const std::string& Bad : {std::string("1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0"), std::string("1e30"),
                                  std::string("-2e7")}) {
    SCOPED_TRACE(Bad);
    std::string Items;
    // Spaces become CRLF so each value sits on its own line, as in the written text form.
    for (char C : Bad) Items += C == ' ' ? std::string("\r\n") : std::string(1, C);
    TMemoryStream Binary;
    FromText(Head + Items + ")\r\nend\r\n", Binary);
    TReportPtr Into = NewReport();
    EXPECT_THROW(ReadComponentFromStream(Binary, Into.get()), EReadError);
    // 100 is the fresh report's bottom margin, so the values before the bad one were not applied
    // either.
    EXPECT_EQ(Into->Page()->Native(TLXPage::BottomMarginIndex), 100);  // nothing taken from a bad list
  }
  // A band's list holds two.
  TMemoryStream Binary;
  // Three values for a band whose list holds two is an error, not a truncation.
  FromText("object Rep: TVexaRep\r\n  object B: TLXBand\r\n    Size.Values = (\r\n      1.0\r\n      2.0\r\n"
           "      3.0)\r\n  end\r\nend\r\n",
           Binary);
  TReportPtr Into = NewReport();
  EXPECT_THROW(ReadComponentFromStream(Binary, Into.get()), EReadError);
}

TEST_F(LXReportStreamTest, AStreamCutInsideTheValuesIsAReadError) {
  TReportPtr R = Sample();
  TMemoryStream Binary;
  WriteComponentToStream(Binary, R.get());
  const auto& Bytes = Binary.Bytes();
  std::string All(Bytes.begin(), Bytes.end());
  size_t At = All.find("Page.Values");
  ASSERT_NE(At, std::string::npos);
  // Cut in the list itself, then in the middle of a float.
  for (size_t Cut : {At + 12, At + 12 + 1 + 1 + 5}) {
    TMemoryStream Short;
    Short.WriteBuffer(Bytes.data(), static_cast<int64_t>(Cut));
    Short.SetPosition(0);
    TReportPtr Into = NewReport();
    EXPECT_THROW(ReadComponentFromStream(Short, Into.get()), EReadError) << Cut;
  }
}

// Without Values lists, the legacy pixel properties still apply: a 55-pixel band at 96 ppi becomes
// 55 × 254 / 96 ≈ 145.5 native, and Plain is stacked directly below Tall.
TEST_F(LXReportStreamTest, WithoutValuesTheBoundsReadPlaceBandsAndPrintables) {
  TReportPtr R = ReadText(
      "object Rep: TVexaRep\r\n"
      "  object Tall: TLXBand\r\n    Height = 55\r\n    BandType = rbDetail\r\n"
      "    object Box: TLXPrintable\r\n      Left = 10\r\n      Top = 5\r\n      Width = 100\r\n"
      "      Height = 20\r\n    end\r\n  end\r\n"
      "  object Plain: TLXBand\r\n    Height = 40\r\n    BandType = rbSummary\r\n  end\r\nend\r\n");
  TLXCustomBand* Tall = Named(*R, "Tall");
  ASSERT_NE(Tall, nullptr);
  EXPECT_EQ(Tall->Height(), 55);
  EXPECT_NEAR(static_cast<double>(Tall->Size()->Native(TLXBandSize::LengthIndex)), 55 * 254 / 96.0, 1e-9);
  EXPECT_EQ(Named(*R, "Plain")->Height(), 40);
  EXPECT_EQ(Named(*R, "Plain")->Top(), Tall->Top() + 55);
  auto* Box = dynamic_cast<TLXPrintable*>(Tall->Controls(0));
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->BoundsRect(), Bounds(10, 5, 100, 20));
  EXPECT_NEAR(static_cast<double>(Box->Size()->Native(TLXPrintableSize::WidthIndex)), 100 * 254 / 96.0, 1e-9);
}
