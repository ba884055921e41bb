// A report file opened in the preview window saved through the metafile entry of its save dialog:
// the window's own filter component writes the file's pages, one file each, or none at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "lxreport/LXExport.h"
#include "lxreport/LXMetafileFilter.h"
#include "lxreport/LXPrntr.h"
#include "lxreport/forms/LXPrev.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/Printers.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestTemp.h"
#include "tests/lxreport/forms/LXPrevTestSupport.h"
#include "tests/TinyDisk.h"
#include "tests/platform/forms/FormsTestUtil.h"

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string& F) {
  std::ifstream In(F, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

std::set<std::string> Names(const std::string& Dir) {
  std::set<std::string> S;
  for (const auto& E : fs::directory_iterator(Dir)) S.insert(E.path().filename().string());
  return S;
}

class LXPrevMetafileTest : public LXStandardPreviewFixture {
protected:
  // A saved file of Pages pages: page N has N bars and Lines lines of numbered cells (text that
  // compresses badly), so every page is another file. The window opens it through its open button.
  void OpenFile(int Pages, int Lines) {
    const std::string File = Temp.Path("pages.lxp");
    {
      TLXPrinter P;
      P.BeginDoc();
      int Cell = 0;
      for (int N = 1; N <= Pages; ++N) {
        P.NewPage();
        P.Canvas()->Brush().SetColor(clBlack);
        for (int I = 0; I < N; ++I)
          P.Canvas()->FillRect(Rect(P.XPos(100), P.YPos(100 + 100 * I), P.XPos(900), P.YPos(150 + 100 * I)));
        P.Canvas()->Brush().SetStyle(bsClear);
        P.Canvas()->Font().SetName("Arial");
        P.Canvas()->Font().SetSize(8);
        for (int L = 0; L < Lines; ++L)
          for (int C = 0; C < 4; ++C)
            P.Canvas()->TextOut(P.XPos(100 + C * 450), P.YPos(600 + L * 20),
                                "Cliente " + std::to_string(Cell++ * 7919 % 1000003));
      }
      P.EndDoc();
      P.Save(File);
    }
    Window.reset(new TLXStandardPreview(nullptr, &Printer));
    Dialogs->Accept<TFileDialogData>([&](TFileDialogData& D) { D.FileName = File; });
    Window->LoadReport->Click();
    ASSERT_EQ(Printer.PageCount(), Pages);
    ASSERT_FALSE(Printer.OnExportToFilter) << "no report to run again";
  }
  // Saves through the dialog's metafile entry into Dir/report.wmf; a failure's message is answered.
  void SaveAsMetafiles(const std::string& Dir, bool Fails = false) {
    const auto& List = ExportFilterLibrary->FilterList();
    const auto Entry = std::find_if(List.begin(), List.end(), [](const auto& E) { return E.Extension == "WMF"; });
    ASSERT_NE(Entry, List.end());
    Dialogs->Accept<TFileDialogData>([&](TFileDialogData& D) {
      D.FileName = Dir + "/report.wmf";
      D.FilterIndex = 2 + static_cast<int>(Entry - List.begin());
    });
    if (Fails) Dialogs->Answer(mrOk);
    // What a click raises goes to the application's handler, as the event loop hands it on.
    try {
      Window->SaveReport->Click();
    } catch (...) {
      Application->HandleException(Application);
    }
  }
  TLXWMFFilter& Component() const { return *static_cast<TLXWMFFilter*>(Window->LXWMFFilter1); }
};
}  // namespace

// Every page of the file, each in its own file: the stored metafile's own bytes as EMF, and as WMF
// what that metafile converts to.
TEST_F(LXPrevMetafileTest, AnOpenedFileIsSavedAsOneMetafilePerPage) {
  OpenFile(3, 2);
  const std::string Dir = Temp.Path("pages");
  fs::create_directories(Dir);
  TFinally Clean([&] { fs::remove_all(Dir); });
  TFinally Plain([this] { Component().SetEnhanced(false); });
  std::set<std::string> Expected;
  for (bool Enhanced : {true, false}) {
    SCOPED_TRACE(Enhanced);
    Component().SetEnhanced(Enhanced);
    Dialogs->Calls.clear();
    SaveAsMetafiles(Dir);
    EXPECT_EQ(Dialogs->Calls.size(), 1u) << "the save dialog only: no message";
    for (int N = 1; N <= 3; ++N) {
      const std::string Name = "report00" + std::to_string(N) + (Enhanced ? ".emf" : ".wmf");
      Expected.insert(Name);
      const auto Page = Printer.GetPage(N);
      std::string Want(Page->Data().begin(), Page->Data().end());
      if (!Enhanced) {
        Page->SetEnhanced(false);
        TMemoryStream S;
        Page->SaveToStream(S);
        Want.assign(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
      }
      EXPECT_EQ(ReadAll(Dir + "/" + Name), Want) << Name;
    }
    EXPECT_EQ(Names(Dir), Expected);
  }
}

// A folder that refuses the files, or a disk that fills after the first page: no file of the set
// stays, and the message names the file and the reason.
TEST_F(LXPrevMetafileTest, AFailedSaveLeavesNoPageAndSaysSo) {
  enum TPlace { Unwritable, FullDisk };
  struct Case {
    const char* Name;
    TPlace Place;
  } Cases[] = {{"unwritable folder", Unwritable}, {"full disk", FullDisk}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Root writes into any folder, and a small disk needs a namespace of its own: those run again
    // in a child.
    if (InsideTinyDisk() || WithoutPrivilege()) {
      if (C.Place != (InsideTinyDisk() ? FullDisk : Unwritable)) continue;
    } else if (C.Place == FullDisk) {
      RunOnTinyDisk(48);
      continue;
    } else if (geteuid() == 0) {
      RunWithoutPrivilege();
      continue;
    }
    OpenFile(3, C.Place == FullDisk ? 100 : 1);  // a full disk: 28 kB a page
    std::string Dir = C.Place == FullDisk ? TinyDiskFolder() : Temp.Path("refused");
    if (C.Place == Unwritable) {
      fs::create_directories(Dir);
      ASSERT_EQ(chmod(Dir.c_str(), 0555), 0);
    }
    TFinally Clean([&] {
      if (C.Place == Unwritable) fs::remove_all(Dir);
    });
    Dialogs->Calls.clear();
    SaveAsMetafiles(Dir, true);
    EXPECT_TRUE(Names(Dir).empty());
    ASSERT_EQ(Dialogs->Calls.size(), 2u) << "the save dialog, then the message";
    const std::string Text = Dialogs->LastCall<TMessageRequest>().Text;
    const std::string Want = C.Place == FullDisk
                                 ? Format(SFWriteError, {Dir + "/report002.wmf", SysErrorMessage(ENOSPC)})
                                 : Format(SFCreateError, {Dir + "/report001.wmf", SysErrorMessage(EACCES)});
    EXPECT_EQ(Text, Want + ".");
    Window.reset();
  }
}
