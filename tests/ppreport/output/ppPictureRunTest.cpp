// A picture whose bytes are whole (every PNG chunk and checksum) but whose compressed body does
// not inflate, printed by a real report over a SQLite blob column: the run stops with the print
// error naming the image and its record on the screen device, the printer and the archive, never
// printing a blank box; an archive that holds such a picture is damaged when its page is read;
// GetAsBitmap gives no bitmap for it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/GraphicsConsts.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppGenConsts.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/ppArchiveReader.h"
#include "ppreport/output/ppViewr.h"
#include "tests/SqlFile.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/ppreport/ppPdfQueue.h"
#include "tests/ppreport/ppSqlPipeline.h"
#include "tests/ppreport/ppTestPage.h"

namespace picturerun {
namespace {

constexpr int32_t mm = 1000;

std::string Hex(const std::string& Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string H;
  for (unsigned char C : Bytes) H += {Digits[C >> 4], Digits[C & 15]};
  return H;
}

class TView : public TComponent, public IppScreenView {
public:
  TView() : TComponent(nullptr) {}
  TppZoomSettingType ZoomSetting() const override { return zs100Percent; }
  int ZoomPercentage() const override { return 100; }
  TSize ViewSize() const override { return {400, 300}; }
  TColor PageColor() const override { return clWhite; }
  bool ViewEnabled() const override { return true; }
  TppProducer* ViewReport() const override { return nullptr; }
  void ClearViewReport() override {}
  void DeviceStatusChanged() override {}
  void DevicePageShown() override {}
  void DeviceRepaint() override {}
  void DeviceRectChanged(const TRect&) override {}
  void DeviceReportGone() override {}
};

class ppPictureRunTest : public ::testing::Test {
protected:
  void TearDown() override {
    if (!Virtual) return;
    UninstallAllPrinters();
    GetPrinterList()->RefreshPrinters();
  }
  // Customers 1 and 2, each a picture: 1's draws, 2's does not decode; both on the first page.
  void SetUp() override {
    Db = Temp.Path("customers.db");
    SqlExec(Db, "CREATE TABLE Customers (Id INTEGER, Pic BLOB)");
    SqlExec(Db, "INSERT INTO Customers VALUES (1, X'" + Hex(picturefixtures::Png()) + "'), (2, X'" +
                    Hex(picturefixtures::PngNotInflating()) + "')");
  }
  TppReport* CustomerReport(TComponent& Owner) {
    auto* Report = new TppReport(&Owner);
    Report->SetName("Report");
    UseTestPage(Report);
    Report->SetDataPipeline(ppSqlPipeline(&Owner, Db, "Customers", "SELECT Id, Pic FROM Customers ORDER BY Id"));
    Report->CreateMissingBands();
    Report->GetDetailBand()->ChangeHeight(12 * mm);
    auto* Image = new TppDBImage(&Owner);
    Image->SetName("DBImage1");
    Image->SetBounds(0, 0, 10 * mm, 10 * mm);
    Image->SetBand(Report->GetDetailBand());
    Image->SetDataPipeline(Report->DataPipeline());
    Image->SetDataField("Pic");
    Image->SetGraphicType("Bitmap");  // by the picture's first bytes
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
    return Report;
  }
  // The run's print error, naming the image, its record and the picture's reason.
  template <class Run>
  void ExpectPrintError(Run&& Go) {
    try {
      Go();
      ADD_FAILURE() << "the run went on";
    } catch (const EPrintError& E) {
      EXPECT_NE(std::string::npos, E.Message().find(std::string(SppImageLoadFailed) + ": DBImage1, registro 2 de Customers. " + SInvalidPng))
          << E.Message();
    }
  }

  TComponent Form{nullptr};
  TTestTempFiles Temp;
  std::string Db;
  std::shared_ptr<TVirtualPrinter> Virtual;
};

}  // namespace

TEST_F(ppPictureRunTest, APictureThatDoesNotDecodeStopsTheRunOnEveryDevice) {
  {
    SCOPED_TRACE("screen");
    TComponent Owner(nullptr);
    TppReport* Report = CustomerReport(Owner);
    TView View;
    TppScreenDevice Device(&View);
    Device.SetPublisher(Report->Publisher());
    Report->Reset();
    ExpectPrintError([&] { Report->PrintToDevices(); });
    Device.SetPublisher(nullptr);
  }
  {
    SCOPED_TRACE("printer");
    TComponent Owner(nullptr);
    TppReport* Report = CustomerReport(Owner);
    Report->PrinterSetup()->SetPrinterName(ppPdfQueueOrVirtual(Virtual));
    Report->SetDeviceType("Printer");
    ExpectPrintError([&] { Report->Print(); });
    if (Virtual)
      for (const auto& Job : Virtual->Jobs()) EXPECT_FALSE(Job.Ended) << "a job with a blank picture was printed";
  }
  {
    SCOPED_TRACE("archive");
    TComponent Owner(nullptr);
    TppReport* Report = CustomerReport(Owner);
    const std::string Archive = Temp.Path("customers.raf");
    Report->SetDeviceType("ArchiveFile");
    Report->SetArchiveFileName(Archive);
    ExpectPrintError([&] { Report->Print(); });
  }
}

// An archive written elsewhere (or before pictures were checked) holding such a picture: reading
// its page says the archive is damaged, naming the page and the image; no device gets to draw a
// blank. A draw command holding it converts to no bitmap.
TEST_F(ppPictureRunTest, AnArchivedPictureThatDoesNotDecodeIsDamage) {
  const std::string Good = picturefixtures::Png(), Dead = picturefixtures::PngNotInflating();
  ASSERT_EQ(Good.size(), Dead.size());
  auto* Report = new TppReport(&Form);
  Report->SetName("Report");
  UseTestPage(Report);
  Report->CreateMissingBands();
  TMemoryStream Bytes;
  Bytes.WriteBuffer(Good.data(), static_cast<int64_t>(Good.size()));
  Bytes.SetPosition(0);
  TppPicture Held;
  Held.Picture().LoadFromStream(Bytes);
  auto* Image = new TppImage(&Form);
  Image->SetName("Logo");
  Image->SetBounds(0, 0, 10 * mm, 10 * mm);
  Image->SetBand(Report->GetDetailBand());
  Image->SetPicture(&Held);
  const std::string Archive = Temp.Path("logo.raf");
  Report->SetDeviceType("ArchiveFile");
  Report->SetArchiveFileName(Archive);
  Report->SetShowPrintDialog(false);
  Report->SetShowCancelDialog(false);
  Report->Print();
  {
    TppArchiveReader Reader(Archive);
    EXPECT_NO_THROW(Reader.ReadPage(0));
  }
  std::string File;
  {
    std::ifstream In(Archive, std::ios::binary);
    File.assign(std::istreambuf_iterator<char>(In), {});
  }
  const size_t At = File.find(Good);
  ASSERT_NE(std::string::npos, At);
  File.replace(At, Dead.size(), Dead);
  std::ofstream(Archive, std::ios::binary | std::ios::trunc) << File;
  TppArchiveReader Reader(Archive);
  try {
    Reader.ReadPage(0);
    ADD_FAILURE() << "read";
  } catch (const EArchiveError& E) {
    EXPECT_NE(std::string::npos, E.Message().find("Logo0. " + std::string(SInvalidPng))) << E.Message();
  }

  std::unique_ptr<TppDrawImage, TComponentDeleter> Command(new TppDrawImage(nullptr));
  TMemoryStream DeadBytes;
  DeadBytes.WriteBuffer(Dead.data(), static_cast<int64_t>(Dead.size()));
  DeadBytes.SetPosition(0);
  TPicture P;
  P.LoadFromStream(DeadBytes);
  Command->SetPicture(P);
  EXPECT_EQ(nullptr, Command->GetAsBitmap());
}

}  // namespace picturerun
