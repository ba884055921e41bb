// The barcode draw command as page data: copies, equality, streams, and streams that claim anything.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/app/DialogService.h"
#include "platform/app/Dialogs.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/classes/Streams.h"
#include "ppreport/generation/ppBarCodDrwCmd.h"
#include "tests/ppreport/generation/BarCodeDevices.h"

namespace {

// Owns a command or device through TComponentDeleter, so each object a test makes is released by
// that deleter when its scope ends, including after a failed ASSERT.
template <class T>
using TOwnedCmd = std::unique_ptr<T, TComponentDeleter>;

// Sets each setting to a value that differs from a fresh command's default where the test shows
// one (AutoSize, PrintHumanReadable and CodeOK are true on a fresh command and false here), so a
// copy or a stream cannot pass merely by leaving defaults in place.
TOwnedCmd<TppDrawBarCode> FullBarCode() {
  TOwnedCmd<TppDrawBarCode> C(new TppDrawBarCode(nullptr));
  C->SetLeft(1000);
  C->SetTop(2000);
  C->SetWidth(50000);
  C->SetHeight(20000);
  C->SetAlignment(taRightJustify);
  C->SetAddOnCode("12");
  C->SetAutoEncode(true);
  C->SetAutoSize(false);
  C->SetAutoSizeFont(false);
  C->SetBarCodeType(bcEAN_13);
  C->SetBarColor(clNavy);
  C->SetBarWidth(330);
  C->SetBearerBars(true);
  C->SetCalcCheckDigit(false);
  C->SetCodeOK(false);
  C->SetColor(clYellow);
  C->SetData("4006381333931");
  C->Font()->SetName("DejaVu Serif");
  C->Font()->SetSize(9);
  C->SetOrientation(orBottomToTop);
  C->SetPrintHumanReadable(false);
  C->SetTransparent(true);
  C->SetWideBarRatio(2.5f);
  return C;
}

// Writes the command to a binary stream, then reads it back as a new component with no owner; the
// dynamic_cast gives null if the stream yields another class, which callers check before use.
TOwnedCmd<TppDrawBarCode> RoundTrip(TppDrawBarCode& C) {
  TMemoryStream Bin;
  WriteComponentToStream(Bin, &C);
  // The write leaves the position at the end of the data; reading must start from offset 0.
  Bin.Seek(0, soBeginning);
  return TOwnedCmd<TppDrawBarCode>(dynamic_cast<TppDrawBarCode*>(ReadComponentFromStream(Bin, nullptr)));
}

// Converts the object text form to binary and reads it the same way as RoundTrip, so a test can
// hand the reader any property values it likes, including ones no setter would produce.
TOwnedCmd<TppDrawBarCode> ReadText(const std::string& Text) {
  TBytesStream In(Text.data(), static_cast<int64_t>(Text.size()));
  TMemoryStream Bin;
  ObjectTextToBinary(In, Bin);
  Bin.Seek(0, soBeginning);
  return TOwnedCmd<TppDrawBarCode>(dynamic_cast<TppDrawBarCode*>(ReadComponentFromStream(Bin, nullptr)));
}

}  // namespace

TEST(ppBarCodDrwCmdStreamTest, CopiesAndStreamsKeepEverySettingAndEqualitySeesEach) {
  auto C = FullBarCode();
  TOwnedCmd<TppDrawBarCode> Copy(new TppDrawBarCode(nullptr));
  Copy->Assign(C.get());
  // Assign must copy every setting that IsEqual compares, or this first check fails.
  EXPECT_TRUE(Copy->IsEqual(*C));
  auto Read = RoundTrip(*C);
  ASSERT_TRUE(Read);
  EXPECT_TRUE(Read->IsEqual(*C));
  EXPECT_EQ(Read->Data(), "4006381333931");
  EXPECT_EQ(Read->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(Read->WideBarRatio(), 2.5f);
  // The data type is not set by FullBarCode, so it must come through the stream as the command's
  // own.
  EXPECT_EQ(Read->DataType(), dtGraphic);
  // A fresh command streams its defaults back as they were.
  TOwnedCmd<TppDrawBarCode> Fresh(new TppDrawBarCode(nullptr));
  // Defaults that the writer leaves out must come back as defaults after reading.
  auto FreshRead = RoundTrip(*Fresh);
  EXPECT_TRUE(FreshRead->IsEqual(*Fresh));
  EXPECT_TRUE(FreshRead->AutoSize() && FreshRead->PrintHumanReadable() && FreshRead->CodeOK());

  // Each entry changes one setting of a copy, so each proves that IsEqual compares that setting
  // and that the stream keeps it. The Data entry changes only the last digit (1 to 2); the Font
  // entry changes only the size, from 9 to 10.
  const std::vector<std::pair<const char*, std::function<void(TppDrawBarCode&)>>> Changes = {
      {"Alignment", [](TppDrawBarCode& B) { B.SetAlignment(taCenter); }},
      {"AddOnCode", [](TppDrawBarCode& B) { B.SetAddOnCode("13"); }},
      {"AutoEncode", [](TppDrawBarCode& B) { B.SetAutoEncode(false); }},
      {"AutoSize", [](TppDrawBarCode& B) { B.SetAutoSize(true); }},
      {"AutoSizeFont", [](TppDrawBarCode& B) { B.SetAutoSizeFont(true); }},
      {"BarCodeType", [](TppDrawBarCode& B) { B.SetBarCodeType(bcUPC_A); }},
      {"BarColor", [](TppDrawBarCode& B) { B.SetBarColor(clBlack); }},
      {"BarWidth", [](TppDrawBarCode& B) { B.SetBarWidth(331); }},
      {"BearerBars", [](TppDrawBarCode& B) { B.SetBearerBars(false); }},
      {"CalcCheckDigit", [](TppDrawBarCode& B) { B.SetCalcCheckDigit(true); }},
      {"CodeOK", [](TppDrawBarCode& B) { B.SetCodeOK(true); }},
      {"Color", [](TppDrawBarCode& B) { B.SetColor(clWhite); }},
      {"Data", [](TppDrawBarCode& B) { B.SetData("4006381333932"); }},
      {"Font", [](TppDrawBarCode& B) { B.Font()->SetSize(10); }},
      {"Orientation", [](TppDrawBarCode& B) { B.SetOrientation(orTopToBottom); }},
      {"PrintHumanReadable", [](TppDrawBarCode& B) { B.SetPrintHumanReadable(true); }},
      {"Transparent", [](TppDrawBarCode& B) { B.SetTransparent(false); }},
      {"WideBarRatio", [](TppDrawBarCode& B) { B.SetWideBarRatio(3); }},
      {"Left", [](TppDrawBarCode& B) { B.SetLeft(0); }},
  };
  // A fresh Other is made for every entry, so only one setting ever differs from C.
  for (const auto& [Name, Change] : Changes) {
    TOwnedCmd<TppDrawBarCode> Other(new TppDrawBarCode(nullptr));
    Other->Assign(C.get());
    Change(*Other);
    EXPECT_FALSE(Other->IsEqual(*C)) << Name;
    EXPECT_TRUE(RoundTrip(*Other)->IsEqual(*Other)) << Name;
  }
}

// A command whose data its symbology refuses (one read from an archive, say) draws its box with the
// mark across it on either device, and never asks anyone anything.
TEST(ppBarCodDrwCmdStreamTest, RefusedDataDrawsItsMarkAndShowsNothing) {
  // The scripted service records each dialog request in Calls; the scope installs it for this
  // test, and Dialogs still refers to it after ownership moves to the scope.
  auto Scripted = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService& Dialogs = *Scripted;
  TDialogServiceScope Scope(std::move(Scripted));
  struct TCase {
    TppBarCodeType Type;
    std::string Data, AddOn;
  };
  // Each case is refused by its symbology; the last one ends in a letter beyond ASCII, written as
  // two UTF-8 bytes.
  const TCase Refused[] = {
      {bcEAN_13, "40063813339", ""},     // too short
      {bcEAN_13, "400638133393", "1x"},  // an add-on that is not digits
      {bcEAN_13, "400638133393", "123"}, // an add-on of three digits
      {bcCode39, "abc*def", ""},
      {bcCode128, "PED000010\xc3\xa7", ""},
  };
  for (const TCase& R : Refused) {
    for (TppRasterKind Kind : {rkScreen, rkPrinter}) {
      // The box is 0.8 by 0.4 inch, the device 96 dots an inch (the screen's in these tests).
      auto Device = TOwnedCmd<bctest::TBitmapDevice>(new bctest::TBitmapDevice(Kind, 400, 200, 96));
      // 20320 by 10160 microns is 0.8 by 0.4 inch, about 77 by 38 dots at 96 dpi, so the box takes
      // up only the top-left corner of the 400 by 200 device.
      TOwnedCmd<TppDrawBarCode> C(new TppDrawBarCode(nullptr));
      C->SetBarCodeType(R.Type);
      C->SetData(R.Data);
      C->SetAddOnCode(R.AddOn);
      C->SetAutoEncode(true);
      C->SetBarWidth(330);
      C->SetWidth(20320);
      C->SetHeight(10160);
      C->SetColor(clWhite);
      // Drawing twice checks that a second draw of refused data still marks the box and still asks
      // nothing.
      C->Draw(Device.get());
      C->Draw(Device.get());
      EXPECT_FALSE(C->CodeOK()) << R.Data << " " << R.AddOn;
      EXPECT_TRUE(C->Refused());
      EXPECT_FALSE(C->RefusalText().empty());
      // A refused command keeps no bars for either its main code or its add-on.
      EXPECT_TRUE(C->MainPattern().empty() && C->AddOnPattern().empty());
      EXPECT_TRUE(Dialogs.Calls.empty()) << R.Data << " " << R.AddOn;
      // The frame, the crossing of the diagonals, the background between them, nothing outside.
      const auto DarkNear = [&](int X, int Y) {
        for (int DX = -1; DX <= 1; ++DX)
          for (int DY = -1; DY <= 1; ++DY)
            if (X + DX >= 0 && Y + DY >= 0 && Device->At(X + DX, Y + DY) == 0u) return true;
        return false;
      };
      // (40, 0) lies on the top edge of the frame and (0, 20) on its left edge; (38, 19) is near
      // the centre of the 77 by 38 box, where the diagonals cross.
      EXPECT_EQ(Device->At(40, 0), 0u) << R.Data;
      EXPECT_EQ(Device->At(0, 20), 0u) << R.Data;
      EXPECT_TRUE(DarkNear(38, 19)) << R.Data;
      // (10, 19) lies between the two diagonals on the left side, so it must show the white
      // background; (200, 100) lies outside the box altogether.
      EXPECT_EQ(Device->At(10, 19), 0xFFFFFFu) << R.Data;
      EXPECT_EQ(Device->At(200, 100), 0xFFFFFFu) << R.Data;
    }
  }
  // Blank data is nothing to print: the background alone, no mark.
  auto Device = TOwnedCmd<bctest::TBitmapDevice>(new bctest::TBitmapDevice(rkPrinter, 400, 200, 96));
  // Data of spaces alone counts as nothing to print rather than as refused data, even with CodeOK
  // false.
  TOwnedCmd<TppDrawBarCode> Blank(new TppDrawBarCode(nullptr));
  Blank->SetBarCodeType(bcEAN_13);
  Blank->SetData("  ");
  Blank->SetCodeOK(false);
  Blank->SetWidth(20320);
  Blank->SetHeight(10160);
  Blank->Draw(Device.get());
  EXPECT_FALSE(Blank->Refused());
  // Samples every third pixel across the 80 by 40 area, which covers the whole box.
  for (int X = 0; X < 80; X += 3)
    for (int Y = 0; Y < 40; Y += 3) ASSERT_EQ(Device->At(X, Y), 0xFFFFFFu) << X << "," << Y;
}

TEST(ppBarCodDrwCmdStreamTest, StreamsThatClaimAnythingDrawWithinBounds) {
  // Values a damaged or hostile archive may hold; each is drawn on both devices and must neither
  // crash nor allocate beyond the symbol limits.
  const std::string Head = "object TppDrawBarCode\n  Left = 0\n  Top = 0\n  Width = 30000\n  Height = 10000\n";
  const std::string Bodies[] = {
      "  BarCodeType = bcCode128\n  BarWidth = 2147483647\n  Data = 'abc'\n",
      "  BarCodeType = bcCode128\n  BarWidth = -500\n  Data = 'abc'\n",
      "  BarCodeType = bcCode39\n  BarWidth = 330\n  WideBarRatio = 1000000000\n  Data = 'ABC'\n",
      "  BarCodeType = bcCode39\n  BarWidth = 330\n  WideBarRatio = -3\n  Data = 'ABC'\n",
      "  BarCodeType = bcCode128\n  BarWidth = 330\n  AutoSize = False\n  Height = 2147483647\n  Data = 'abc'\n",
      "  BarCodeType = bcCode128\n  BarWidth = 330\n  AutoSize = False\n  Height = -2147483647\n  Data = 'abc'\n",
      "  BarCodeType = bcEAN_13\n  BarWidth = 330\n  Font.Height = -2147483647\n  AutoSizeFont = False\n  Data = '400638133393'\n",
      "  BarCodeType = bcFIM\n  BarWidth = 2000000\n  Data = 'A'\n",
      "  BarCodeType = bcUPC_A\n  BarWidth = 330\n  AddOnCode = '12'\n  CalcCheckDigit = False\n  Data = '01234'\n",
      "  BarCodeType = bcCode128\n  BarWidth = 1\n  Data = '" + std::string(20000, 'x') + "'\n",
      "  BarCodeType = bcPostnet\n  BarWidth = 330\n  Data = '----'\n",
      "  BarCodeType = bcMSI\n  BarWidth = 330\n  Orientation = orBottomToTop\n  Data = '12a'\n",
  };
  // Installed so that any dialog a damaged stream might cause is recorded rather than shown.
  auto Scripted = std::make_unique<TScriptedDialogService>();
  TDialogServiceScope Scope(std::move(Scripted));
  for (const std::string& Body : Bodies) {
    // Every body must still read as a command; only drawing meets the extreme values.
    auto C = ReadText(Head + Body + "end\n");
    ASSERT_TRUE(C) << Body.substr(0, 80);
    for (TppRasterKind Kind : {rkScreen, rkPrinter}) {
      // The device is 300 by 200 dots at 300 dpi, so the 30000-micron-wide box is about 354 dots
      // wide and runs past the device's right edge.
      auto Device = TOwnedCmd<bctest::TBitmapDevice>(new bctest::TBitmapDevice(Kind, 300, 200, 300));
      C->Draw(Device.get());
      // The total width must stay within a bound derived from ppMaxBarCodePattern, even for a
      // BarWidth of 2147483647 or for 20000 characters of data.
      EXPECT_LE(static_cast<int64_t>(C->TotalWidth()), static_cast<int64_t>(ppMaxBarCodePattern) * 40) << Body.substr(0, 80);
    }
  }
  // An enumeration value no symbology has is refused by the reader, not drawn.
  EXPECT_THROW(ReadText(Head + "  BarCodeType = bcNothing\nend\n"), Exception);
}
