/*
 * Tests a report producer through the test report class. Reports are built from object text, and
 * the tests check the stored version and device type as they are read and written. They also cover
 * setters refused while printing, Assign, the RTTI descriptor, and print runs to a printer, a text
 * file and a background handler. The failure paths tested are a missing previewer, an unregistered
 * device, no printer, a pre-4.0 conversion and whether a run's paper setting is kept. TProdEvents
 * listens to the producer's broadcasts so the tests can count them.
 */
#include "ppreport/core/ppProd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Dialogs.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppRTTI.h"
#include "tests/TestTemp.h"
#include "tests/ppreport/core/ppPageTestSupport.h"
#include "tests/ppreport/core/ppPrintTestSupport.h"

namespace prodtest {

using namespace pptest;

template <class T>
using TOwned = std::unique_ptr<T, TComponentDeleter>;

// Wraps Body in an object block for TTestReport, turns the text into binary form and reads it with
// no owner. The caller owns the result, and it is null if the object read is not a TTestReport.
TTestReport* ReadReport(const std::string& Body) {
  const std::string Text = "object Report: TTestReport\n" + Body + "end\n";
  TBytesStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Bin;
  ObjectTextToBinary(In, Bin);
  Bin.Seek(0, soBeginning);
  return dynamic_cast<TTestReport*>(ReadComponentFromStream(Bin, nullptr));
}

std::string WrittenText(TComponent* C) {
  TMemoryStream Bin, Text;
  WriteComponentToStream(Bin, C);
  Bin.Seek(0, soBeginning);
  ObjectBinaryToText(Bin, Text);
  return std::string(reinterpret_cast<const char*>(Text.Memory()), static_cast<size_t>(Text.Size()));
}

// Counts the producer's broadcasts of one event.
struct TProdEvents {
  // The listener is a separate communicator that subscribes to three event ids and records each
  // broadcast it gets. For a save-text event it appends "!" to the text in parameter 0.
  explicit TProdEvents(TppCommunicator& Sender) : Listener(new TppCommunicator(nullptr)) {
    for (int E : {ciProducerSaveText, ciProducerPrintRunFinished, ciProducerPageRequest}) Listener->EventMask().Include(E);
    Listener->OnEventNotify = [this](TppCommunicator*, TppCommunicator*, int Id, TraParamList* P) {
      Ids.push_back(Id);
      if (Id == ciProducerSaveText) P->SetValue(0, P->Value<std::string>(0) + "!");
    };
    Sender.AddEventNotify(Listener.get());
  }
  TOwned<TppCommunicator> Listener;
  std::vector<int> Ids;
  int Count(int Id) const { return static_cast<int>(std::count(Ids.begin(), Ids.end(), Id)); }
};

// ---- streams and versions

TEST(ppProdTest, VersionThresholds) {
  TTestDeviceClasses Classes;
  // Rows give the expected state after reading each stored version. For example, "7.10" is
  // converted with text search on, "7.00" is converted with it off, and only versions under 4.0
  // count as pre-4.0.
  const struct {
    const char* Version;  // null: no "Version" in the stream
    bool Converted, Pre40, TextSearch;
  } Cases[] = {
      {"9.01", false, false, true},
      {"8.00", true, false, true},
      {"7.10", true, false, true},
      {"7.00", true, false, false},
      {"3.52", true, true, false},
      {"2.0", true, true, false},
      {nullptr, true, true, false},  // 1000
      // Beta builds of the current version: build 7 and later count as 3999, the earlier as 3998.
      {"9.01 Beta Build 7", true, true, false},
      {"9.01 Beta Build 3", true, true, false},
      // A text cut short after "Beta Build" is read no further than its end (the mend).
      {"9.01 Beta Build", true, true, false},
      {"9.01 Beta Build 1", true, true, false},
  };
  // Whatever version was stored, each report reads back as 9.01 (9010) once loaded.
  for (const auto& C : Cases) {
    const std::string Body = C.Version ? std::string("  Version = '") + C.Version + "'\n" : std::string();
    TOwned<TTestReport> R(ReadReport(Body));
    ASSERT_TRUE(R) << (C.Version ? C.Version : "absent");
    const char* Name = C.Version ? C.Version : "absent";
    EXPECT_EQ(C.Converted, R->Converted()) << Name;
    EXPECT_EQ(C.Pre40, R->ConvertedFromPre40()) << Name;
    EXPECT_EQ(C.TextSearch, R->TextSearchSettings()->Enabled()) << Name;
    EXPECT_EQ("9.01", R->Version()) << Name;
    EXPECT_EQ(9010, R->VersionNo()) << Name;
  }
  // A report made in code rather than read keeps "1.0" (1000), yet writes "9.01" when streamed.
  TOwned<TTestReport> Fresh(new TTestReport(nullptr));
  EXPECT_EQ("1.0", Fresh->Version());
  EXPECT_EQ(1000, Fresh->VersionNo());
  EXPECT_NE(std::string::npos, WrittenText(Fresh.get()).find("Version = '9.01'"));
}

TEST(ppProdTest, DeviceTypeFromStreamsAndAtRunTime) {
  TTestDeviceClasses Classes;
  TOwned<TTestReport> R(new TTestReport(nullptr));
  EXPECT_EQ("Screen", R->DeviceType());
  // At run time a name nobody registered is refused, in the program's language, naming it.
  try {
    // A run-time set checks the name against the registered device classes and leaves the old type
    // in place when it refuses.
    R->SetDeviceType("NoSuchDevice");
    ADD_FAILURE() << "an unregistered device type was taken";
  } catch (const ETalvorError& E) {
    EXPECT_EQ(FormatLanguageString(1074, {"NoSuchDevice"}), E.what());
  }
  EXPECT_EQ("Screen", R->DeviceType());
  // Kind 0 maps to the printer device type.
  R->SetDeviceKind(0);
  EXPECT_EQ("Printer", R->DeviceType());
  EXPECT_THROW(R->SetDeviceKind(3), ETalvorError);  // no archive device here
  EXPECT_EQ("Printer", R->DeviceType());

  // Streamed names are not checked: an unknown type is kept as written, and the legacy Device
  // value dvFile is read as "TextFile".
  TOwned<TTestReport> Read(ReadReport("  DeviceType = 'NoSuchDevice'\n"));
  EXPECT_EQ("NoSuchDevice", Read->DeviceType());
  TOwned<TTestReport> Old(ReadReport("  Device = dvFile\n"));
  EXPECT_EQ("TextFile", Old->DeviceType());
  TOwned<TTestReport> Odd(ReadReport("  Device = 3\n"));  // not an identifier: passed over
  EXPECT_EQ("Screen", Odd->DeviceType());
}

TEST(ppProdTest, GuardedSettersCopyAndDescriptor) {
  TOwned<TTestReport> R(new TTestReport(nullptr));
  // While Printing is true, the dialog and file-name setters below are ignored. Once printing
  // stops, the same call to SetShowPrintDialog takes effect.
  R->SetPrinting(true);
  R->SetShowPrintDialog(false);
  R->SetTextFileName("x.txt");
  R->SetLanguage(lgEnglish);
  EXPECT_TRUE(R->ShowPrintDialog());
  EXPECT_EQ("", R->TextFileName());
  R->SetPrinting(false);
  R->SetShowPrintDialog(false);
  EXPECT_FALSE(R->ShowPrintDialog());
  // A language without modules is refused at run time.
  R->SetLanguage(lgSwedish);
  EXPECT_EQ(lgDefault, R->Language());

  int Before = 0;
  R->BeforePrint = [&](TObject*) { ++Before; };
  R->OnPageRequest = [](TObject*, TObject*) {};
  R->SetArchiveFileName("a.raf");
  R->PrinterSetup()->SetCopies(4);
  TOwned<TTestReport> Copy(new TTestReport(nullptr));
  // Assign copies the settings, the printer setup and the BeforePrint handler, but not
  // OnPageRequest.
  Copy->Assign(R.get());
  EXPECT_FALSE(Copy->ShowPrintDialog());
  EXPECT_EQ("a.raf", Copy->ArchiveFileName());
  EXPECT_EQ(4, Copy->PrinterSetup()->Copies());
  ASSERT_TRUE(Copy->BeforePrint);
  Copy->BeforePrint(Copy.get());
  EXPECT_EQ(1, Before);
  EXPECT_FALSE(Copy->OnPageRequest);

  // The registry returns the producer's descriptor, which maps OnSaveText to its event id with one
  // "Text" parameter and can call methods and read properties by name.
  const TraRTTI* D = TraRTTIClassRegistry::GetRTTIClass(*R);
  ASSERT_NE(nullptr, D);
  EXPECT_STREQ("TraTppProducerRTTI", D->Name());
  TraPropRec Rec;
  ASSERT_TRUE(D->GetPropRec(*R->ClassInfo(), "OnSaveText", Rec));
  EXPECT_EQ(ciProducerSaveText, Rec.EventId);
  auto Params = D->GetParams("OnSaveText");
  ASSERT_TRUE(Params);
  ASSERT_EQ(1, Params->Count());
  EXPECT_EQ("Text", Params->GetParamRec(0).Name);
  R->Publisher()->SetCachePages(false);
  EXPECT_TRUE(D->CallMethod(R.get(), "Cancel", nullptr));
  TraValue V;
  ASSERT_TRUE(D->GetPropValue(R.get(), "DeviceType", V));
  EXPECT_EQ("Screen", V.Str);
}

// ---- runs

TEST(ppProdTest, PreviewWithoutAPreviewerSaysSoAndEndsTheRun) {
  TOwned<TTestReport> R(new TTestReport(nullptr));
  try {
    // The default device type is the screen and no previewer exists, so Print raises language
    // string 1075 and still ends the run.
    R->Print();
    ADD_FAILURE() << "a preview without a previewer";
  } catch (const ETalvorError& E) {
    EXPECT_EQ(LanguageString(1075), E.what());
  }
  EXPECT_FALSE(R->Producing());
}

TEST(ppProdTest, BackgroundPrintingGoesToItsHandler) {
  TTestDeviceClasses Classes;
  TOwned<TTestReport> R(new TTestReport(nullptr));
  try {
    // The screen cannot print in the background, and the error names the method that refused.
    R->InternalPrintInBackground(nullptr, "Screen", "", "");
    ADD_FAILURE();
  } catch (const EBackgroundPrintError& E) {
    EXPECT_STREQ("TppProducer.InternalPrintInBackground: Cannot print to the screen in the background.", E.what());
  }
  R->SetDeviceType("Printer");
  R->BackgroundPrintSettings()->SetActive(true);
  EXPECT_FALSE(R->BackgroundPrintSettings()->Active());  // only while enabled
  R->BackgroundPrintSettings()->SetEnabled(true);
  R->BackgroundPrintSettings()->SetActive(true);
  // Active now holds, and with no background manager installed the run raises.
  EXPECT_THROW(R->PrintToDevices(), EBackgroundPrintError);  // no manager installed

  std::string Handed;
  // With a handler installed, Print hands the whole run to it: the engine generates nothing and
  // one run-finished broadcast still goes out.
  SetBackgroundPrintHandler([&](TppProducer& P, const TppPageRequest*, const std::string& Type, const std::string&,
                                const std::string&) { Handed = P.ClassName() + ":" + Type; });
  TProdEvents Events(*R);
  R->Print();
  SetBackgroundPrintHandler(nullptr);
  EXPECT_EQ("TTestReport:Printer", Handed);
  EXPECT_EQ(0, R->Engine->Generated);
  EXPECT_FALSE(R->Producing());
  EXPECT_EQ(1, Events.Count(ciProducerPrintRunFinished));
}

TEST(ppProdTest, PrintRunToThePrinterDevice) {
  TTestDeviceClasses Classes;
  TOwned<TTestReport> R(new TTestReport(nullptr));
  R->SetDeviceType("Printer");
  TProdEvents Events(*R);
  std::vector<int> Pages;
  TOwned<TppCommunicator> Watch(new TppCommunicator(nullptr));
  Watch->EventMask().Include(ciPublisherPageReceive);
  // Records the absolute number of each page the publisher receives.
  Watch->OnEventNotify = [&](TppCommunicator*, TppCommunicator*, int, TraParamList* P) {
    Pages.push_back(dynamic_cast<TppPage*>(P->ParamObject(0))->AbsolutePageNo());
  };
  R->Publisher()->AddEventNotify(Watch.get());
  TTestDevice* Seen = nullptr;
  int After = 0;
  // Runs while the printer device still exists and has received all five pages the test engine
  // makes.
  R->AfterPrint = [&](TObject*) {
    ++After;
    Seen = dynamic_cast<TTestDevice*>(R->PrinterDevice());
    ASSERT_NE(nullptr, Seen);
    EXPECT_TRUE(Seen->Stackable());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Seen->Received);
  };
  R->Print();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Pages);
  EXPECT_EQ(1, After);
  // After the run the device is freed and detached from the publisher.
  EXPECT_EQ(nullptr, R->PrinterDevice());  // freed by the clean-up
  EXPECT_EQ(0, R->Publisher()->GetDeviceCount());
  EXPECT_FALSE(R->Producing());
  EXPECT_FALSE(R->Printing());
  EXPECT_EQ(1, Events.Count(ciProducerPageRequest));
  EXPECT_EQ(1, Events.Count(ciProducerPrintRunFinished));
}

TEST(ppProdTest, PrintRunToATextFile) {
  TTestDeviceClasses Classes;
  TOwned<TTestReport> R(new TTestReport(nullptr));
  // Two pages give two save-text calls and two broadcasts.
  R->Engine->PageCount = 2;
  R->SetDeviceType("TextFile");
  TTestTempFiles Temp;
  const std::string Out = Temp.Path("out.csv");
  R->SetTextFileName(Out);
  R->SetTextFileType(ftFixedLength);
  std::vector<std::string> Saved;
  R->OnSaveText = [&](TObject*, std::string& Text) { Saved.push_back(Text); };
  TProdEvents Events(*R);
  // By BeforePrint the file device already exists and holds the report's file name, file type and
  // publisher.
  R->BeforePrint = [&](TObject*) {
    auto* F = dynamic_cast<TTestFileDevice*>(R->FileDevice());
    ASSERT_NE(nullptr, F);
    EXPECT_EQ(Out, F->FileName());
    EXPECT_EQ(ftFixedLength, F->FileType);
    EXPECT_EQ(R->Publisher(), F->Publisher());
  };
  R->Print();
  EXPECT_EQ((std::vector<std::string>{"page 1", "page 2"}), Saved);
  EXPECT_EQ(2, Events.Count(ciProducerSaveText));
  EXPECT_EQ(nullptr, R->FileDevice());
  EXPECT_FALSE(R->Producing());
}

// A device type whose class no started library registered (a template's, or a program that did not
// start the output library) raises instead of printing nothing.
TEST(ppProdTest, ADeviceTypeWithoutClassRaises) {
  RegisterDeviceClass<TTestDevice>();
  TOwned<TTestReport> R(new TTestReport(nullptr));
  R->SetDeviceType("TestDevice");
  // The type was valid when it was set, but its class is gone by the time of the run, so Print
  // must fail on a name with no class and generate nothing.
  UnregisterDeviceClass(TTestDevice::StaticClassInfo());
  TProdEvents Events(*R);
  try {
    R->Print();
    ADD_FAILURE() << "no error";
  } catch (const ETalvorError& E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find("\"TestDevice\"")) << E.what();
  }
  EXPECT_EQ(0, R->Engine->Generated);
  EXPECT_FALSE(R->Producing());
}

TEST(ppProdTest, NoPrinterToPrintOnSaysSo) {
  RegisterDeviceClass<TTestDevice>();
  TOwned<TTestReport> R(new TTestReport(nullptr));
  R->SetDeviceType("TestDevice");
  auto Service = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService& Dialogs = *Service;
  // The scripted service answers the one warning dialog that is expected.
  Dialogs.Answer(mrOk);
  TDialogServiceScope Scope(std::move(Service));
  TProdEvents Events(*R);
  R->Print();
  // The class stays registered through the whole run, so the failure comes from having no printer
  // rather than from an unknown type.
  UnregisterDeviceClass(TTestDevice::StaticClassInfo());
  ASSERT_EQ(1u, Dialogs.Calls.size());
  EXPECT_EQ(LanguageString(1020), Dialogs.Call<TMessageRequest>(0).Text);
  EXPECT_EQ(mtWarning, Dialogs.Call<TMessageRequest>(0).Type);
  EXPECT_EQ(0, R->Engine->Generated);
  EXPECT_FALSE(R->Producing());
  EXPECT_EQ(1, Events.Count(ciProducerPrintRunFinished));
}

TEST(ppProdTest, ReportFromBefore40IsConvertedBeforePrinting) {
  TTestDeviceClasses Classes;
  // Version 3.52 marks the report as pre-4.0; Print first shows one information message, then
  // clears the flag and prints all five pages.
  TOwned<TTestReport> R(ReadReport("  DeviceType = 'Printer'\n  Version = '3.52'\n"));
  ASSERT_TRUE(R->ConvertedFromPre40());
  auto Service = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService& Dialogs = *Service;
  Dialogs.Answer(mrOk);
  TDialogServiceScope Scope(std::move(Service));
  R->Print();
  ASSERT_EQ(1u, Dialogs.Calls.size());
  EXPECT_EQ("This report will be converted to 4.0 format before printing.", Dialogs.Call<TMessageRequest>(0).Text);
  EXPECT_EQ(mtInformation, Dialogs.Call<TMessageRequest>(0).Type);
  EXPECT_FALSE(R->ConvertedFromPre40());
  EXPECT_EQ(5, R->Engine->Generated);  // and then printed
}

// A paper the run's printer takes is used for the run only, unless the setup is to be kept.
class ppProdPrinterTest : public ppPrintTest {};

// The printer device of this test: it prints on a pp printer of its own.
class TSetupPrinterDevice : public TTestDevice {
  DECLARE_CLASSINFO(TSetupPrinterDevice)
public:
  using TTestDevice::TTestDevice;
  // Gives the printer device name, so the device type "Printer" resolves to this class once it is
  // registered.
  static std::string DeviceName() { return ppPrinterDeviceName; }
  TppPrinter* Printer() const override { return &FPrinter; }

private:
  // Mutable because the const Printer() hands out a non-const pointer to it.
  mutable TppPrinter FPrinter;
};
const TClassInfo& TSetupPrinterDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TSetupPrinterDevice>("TSetupPrinterDevice", &TTestDevice::StaticClassInfo());
  return Info;
}

// Turns the printer's page to landscape when the run attaches it, as a print dialog would.
class TLandscapeReport : public TTestReport {
public:
  using TTestReport::TTestReport;
  // The orientation the report's own setup shows when BeforePrint runs; portrait until a run sets
  // it.
  TPrinterOrientation DuringRun = poPortrait;
  // Copies the device printer's setup, turns it to landscape and installs it on that printer.
  void EmptyHook(TppDevice* Device) override {
    TppPrinterSetup Landscape;
    Landscape.Assign(Device->Printer()->GetPrinterSetup());
    Landscape.SetOrientation(poLandscape);
    Device->Printer()->SetPrinterSetup(Landscape);
  }
  void DoBeforePrint() override {
    // Recorded before calling the base, so the value reflects the setup just as BeforePrint
    // handlers see it.
    DuringRun = PrinterSetup()->Orientation();
    TTestReport::DoBeforePrint();
  }
};

TEST_F(ppProdPrinterTest, SavePrinterSetupKeepsTheRunsPaper) {
  Install("Virtual A", {}, true);
  Refresh();
  RegisterDeviceClass<TSetupPrinterDevice>();
  for (bool Save : {false, true}) {
    TOwned<TLandscapeReport> R(new TLandscapeReport(nullptr));
    R->PrinterSetup()->SetPrinterName("Virtual A");
    R->SetDeviceType("Printer");
    R->SetSavePrinterSetup(Save);
    R->Print();
    EXPECT_EQ(poLandscape, R->DuringRun) << Save;
    // During each run the report sees landscape, but after the run it keeps landscape only when
    // SavePrinterSetup is on; otherwise it returns to portrait.
    EXPECT_EQ(Save ? poLandscape : poPortrait, R->PrinterSetup()->Orientation()) << Save;
    EXPECT_EQ(5, R->Engine->Generated) << Save;
  }
  UnregisterDeviceClass(TSetupPrinterDevice::StaticClassInfo());
}

}  // namespace prodtest
