// A report of one band of 33,000 labels: whatever the product writes of it reads back whole, its
// template in both forms and its page in an archive.
#include <gtest/gtest.h>

#include <string>

#include "platform/classes/Streams.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/ppArchiveReader.h"
#include "tests/TestTemp.h"
#include "tests/ppreport/ppTestPage.h"

namespace {

// Past 32,767: a count, index or number kept in 16 signed bits anywhere on the way (the band's
// objects, the page's draw commands, the names' numbers) loses labels. The lefts pass 65,535.
constexpr int Labels = 33000;

std::string SaveTemplate(TppReport* Report, TppFormatType Format) {
  TMemoryStream M;
  Report->Template()->SetFormat(Format);
  Report->Template()->SaveToStream(M);
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

int LabelsOf(TppReport* Report) {
  int N = 0;
  TppBand* Detail = Report->GetDetailBand();
  for (int I = 0; Detail && I < Detail->GetObjectCount(); ++I) N += dynamic_cast<TppLabel*>(Detail->GetObjects(I)) != nullptr;
  return N;
}

TEST(ppLargeReportTest, ThirtyThreeThousandLabelsReadBackFromTheirTemplateAndTheirArchive) {
  TComponent Form(nullptr);
  auto* Report = new TppReport(&Form);
  Report->SetName("Report");
  UseTestPage(Report);
  Report->CreateMissingBands();
  TppBand* Detail = Report->GetDetailBand();
  Detail->ChangeHeight(40000);
  // A grid of small labels, 200 across and 165 down the band, named as they are made.
  for (int I = 0; I < Labels; ++I) {
    auto* L = new TppLabel(&Form);
    L->SetAutoSize(false);
    L->SetUserName("Label" + std::to_string(I + 1));
    L->SetBand(Detail);
    L->SetCaption("L" + std::to_string(I));
    L->SetmmLeft((I % 200) * 400);
    L->SetmmTop((I / 200) * 130);
    L->SetmmWidth(400);
    L->SetmmHeight(130);
  }

  for (TppFormatType Format : {ftBinary, ftASCII}) {
    SCOPED_TRACE(Format == ftBinary ? "binary" : "text");
    const std::string Saved = SaveTemplate(Report, Format);
    TComponent Form2(nullptr);
    auto* Copy = new TppReport(&Form2);
    Copy->SetName("Report");
    TMemoryStream M;
    M.WriteBuffer(Saved.data(), static_cast<int64_t>(Saved.size()));
    M.SetPosition(0);
    Copy->Template()->LoadFromStream(M);
    EXPECT_EQ(Labels, LabelsOf(Copy));
    EXPECT_EQ(Saved, SaveTemplate(Copy, Format));
  }

  TTestTempFiles Temp;
  const std::string Archive = Temp.Path("labels.raf");
  Report->SetDeviceType("ArchiveFile");
  Report->SetArchiveFileName(Archive);
  Report->SetShowPrintDialog(false);
  Report->SetShowCancelDialog(false);
  Report->Print();
  TppArchiveReader Reader(Archive);
  ASSERT_EQ(1, Reader.PageCount());
  TppOwnedPage Page = Reader.ReadPage(0);
  int Texts = 0;
  bool InOrder = true;
  for (int I = 0; I < Page->GetDrawCommandCount(); ++I)
    if (auto* T = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I))) InOrder &= T->Text() == "L" + std::to_string(Texts++);
  EXPECT_EQ(Labels, Texts);
  EXPECT_TRUE(InOrder);
}

}  // namespace
