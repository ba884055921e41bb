#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/app/Cursors.h"
#include "platform/app/DialogService.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/Streams.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/FormatSettings.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppModuleTemplate.h"
#include "ppreport/core/ppRelatv.h"
#include "ppreport/core/ppTemplate.h"
#include "tests/InstantSleeps.h"
#include "tests/SqlFile.h"
#include "tests/TinyDisk.h"
#include "tests/ppreport/core/ppTemplateTestSupport.h"

using namespace pptest;

namespace pptemplatetest {

std::string Bytes(TMemoryStream& M) {
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

void Fill(TMemoryStream& M, const std::string& S) {
  M.Clear();
  M.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
  M.SetPosition(0);
}

std::string TempDir() {
  char Tmpl[] = "/tmp/pptemplateXXXXXX";
  return mkdtemp(Tmpl);
}

std::string ReadFile(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// With MOR_TEMPLATE_SEEDS set, the templates these tests write become the template fuzz targets'
// seeds (fuzz/corpus/fuzz_template_binary and fuzz_template_text).
void WriteSeed(const char* Target, const std::string& Name, const std::string& Bytes) {
  const char* Dir = std::getenv("MOR_TEMPLATE_SEEDS");
  if (!Dir) return;
  const std::filesystem::path Folder = std::filesystem::path(Dir) / Target;
  std::filesystem::create_directories(Folder);
  std::ofstream(Folder / Name, std::ios::binary) << Bytes;
}

class TemplateTest : public ::testing::Test {
protected:
  TTemplateClasses Classes;
  TComponent Form{nullptr};
  TModelReport* Report = new TModelReport(&Form);
  // Reader errors are answered here; none left: every question is cancelled.
  TScriptedDialogService* Dialogs = new TScriptedDialogService;
  TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Dialogs)};
  TppReportTemplate* T = Report->Template();

  void SetUp() override {
    Report->SetName("Report1");
    BuildTemplateReport(Report);
  }
  // A pipeline over the table "Templates" of the SQLite file Db.
  TppDataSetPipeline* TemplatesPipeline(const std::string& Db) {
    auto* Table = new TTable(&Form);
    Table->SetDatabaseName(Db);
    Table->SetTableName("Templates");
    auto* Pipe = new TppDataSetPipeline(&Form);
    Pipe->SetDataSet(Table);
    return Pipe;
  }
  void Load(const std::string& S) {
    TMemoryStream M;
    Fill(M, S);
    T->LoadFromStream(M);
  }
  TTemplateLabel* LabelNamed(const std::string& Name) {
    return dynamic_cast<TTemplateLabel*>(Report->FindObjectByName(Name));
  }
};

TEST_F(TemplateTest, BinaryAndTextFormsRoundTripToTheSameBytes) {
  const std::string Bin = SaveTemplate(Report);
  ASSERT_EQ(0, Bin.compare(0, 4, "TPF0"));
  EXPECT_EQ('\0', Bin.back());  // the list end after the report

  WriteSeed("fuzz_template_binary", "report.rtm", Bin);
  Load(Bin);
  EXPECT_EQ(Bin, SaveTemplate(Report));
  ASSERT_EQ(4, Report->BandCount());
  ASSERT_EQ(1, Report->GroupCount());
  TTemplateLabel* L2 = LabelNamed("Label2");
  ASSERT_NE(nullptr, L2);
  EXPECT_EQ(LabelNamed("Label1"), L2->Partner());
  EXPECT_EQ(&Form, L2->Owner());
  EXPECT_EQ(Report->GetGroup(0)->HeaderBand(), LabelNamed("Label3")->Band());

  // The program's decimal separator is ",": the text form still writes ".".
  TFormatSettingsScope Brazil(BrazilianFormatSettings());
  ASSERT_EQ(',', FormatSettings().DecimalSeparator);
  const std::string Text = SaveTemplate(Report, ftASCII);
  ASSERT_EQ(0, Text.compare(0, 6, "object"));
  WriteSeed("fuzz_template_text", "report.txt", Text);
  EXPECT_NE(std::string::npos, Text.find("Ratio = 1.25\r\n")) << Text;
  Load(Text);
  EXPECT_EQ(ftBinary, T->Format());  // the load does not change how the template is stored
  EXPECT_EQ(1.25, LabelNamed("Label2")->Ratio());
  EXPECT_EQ(Bin, SaveTemplate(Report));
}

// A load that starts while this thread already holds the name space (a load inside a load).
TEST_F(TemplateTest, LoadsInsideALoad) {
  const std::string Bin = SaveTemplate(Report);
  std::lock_guard<TCriticalSection> Outer(GlobalNameSpace());
  Load(Bin);
  EXPECT_EQ(Bin, SaveTemplate(Report));
}

TEST_F(TemplateTest, FindsTheTemplateAfterAHeaderOrAtItsOffset) {
  const std::string Bin = SaveTemplate(Report);
  // A four-byte header with the template's position, then filler.
  std::string Stored = std::string("\x10\0\0\0", 4) + std::string(12, 'x') + Bin;
  WriteSeed("fuzz_template_binary", "header.rtm", Stored);
  TMemoryStream M;
  Fill(M, Stored);
  EXPECT_EQ(ftBinary, T->DetectFormat(M));
  EXPECT_EQ(16, T->Offset());
  EXPECT_EQ(0, M.Position());
  T->SetOffset(0);
  Load(Stored);
  EXPECT_EQ(0, T->Offset());
  EXPECT_EQ(Bin, SaveTemplate(Report));

  // Saved at an offset: the bytes before it are left as zeros, and a load there finds it.
  T->SetOffset(7);
  TMemoryStream Out;
  T->SaveToStream(Out);
  EXPECT_EQ(std::string(7, '\0'), Bytes(Out).substr(0, 7));
  EXPECT_EQ("TPF0", Bytes(Out).substr(7, 4));
  Out.SetPosition(0);
  T->LoadFromStream(Out);
  EXPECT_EQ(7, T->Offset());
}

TEST_F(TemplateTest, DamagedTemplatesLeaveReportAndSettingsAsTheyWere) {
  T->SetFileName("/nowhere/a.rtm");
  T->SetOffset(0);
  const std::string Bin = SaveTemplate(Report);
  auto Unchanged = [&](const std::string& Why) {
    EXPECT_EQ(Bin, SaveTemplate(Report)) << Why;
    EXPECT_EQ("/nowhere/a.rtm", T->FileName()) << Why;
    EXPECT_EQ(ftBinary, T->Format()) << Why;
    EXPECT_EQ(0, T->Offset()) << Why;
    EXPECT_EQ(stFile, T->SaveTo()) << Why;
    EXPECT_EQ(0, Report->DesignState() & dsTemplateLoading) << Why;
  };
  EXPECT_THROW(Load("TPF1" + Bin.substr(4)), EInvalidTemplateError);
  Unchanged("TPF1");
  // A header pointing far past the end is not followed.
  EXPECT_THROW(Load(std::string("\xff\xff\xff\x7f", 4) + "zz"), EInvalidTemplateError);
  Unchanged("header");

  const int Before = Form.ComponentCount();
  const std::string Text = SaveTemplate(Report, ftASCII);
  for (const std::string* Full : {&Bin, &Text}) {
    for (size_t N = 0; N <= Full->size(); ++N) {
      const std::string Prefix = Full->substr(0, N);
      try {
        Load(Prefix);
      } catch (const Exception&) {
      }
      Unchanged("prefix of " + std::to_string(N) + " bytes");
      ASSERT_EQ(Before, Form.ComponentCount()) << N;
    }
  }
  EXPECT_TRUE(Dialogs->Calls.empty());  // damaged bytes are never offered as ignorable

  // Bytes where the report's class name belongs: the error says where, not what they were.
  const std::string Garbage = "TPF0" + std::string(1, '\xC8') + std::string(200, '\xC3') + Bin.substr(4);
  try {
    Load(Garbage);
    ADD_FAILURE();
  } catch (const EReadError& E) {
    EXPECT_EQ("Nome ilegível no stream (200 bytes) (posição 4 de " + std::to_string(Garbage.size()) + " bytes)",
              E.Message());
  }
  Unchanged("garbage");

  // A component that is no report object (a table that would open a file as it loads) is refused.
  RegisterClasses({&TTable::StaticClassInfo()});
  TFinally Unregister([] { UnRegisterClass(TTable::StaticClassInfo()); });
  const std::string WithTable = "object Report1: TModelReport\r\n  object Table9: TTable\r\n    DatabaseName = "
                                "'/nonexistent.db'\r\n  end\r\nend\r\n";
  EXPECT_THROW(Load(WithTable), EReadError);
  Unchanged("table");
  EXPECT_EQ(nullptr, Form.FindComponent("Table9"));

  // A report is the template's own or a sub-report's: one inside a band is refused as it comes.
  const std::string WithInner = "object Report1: TModelReport\r\n  object Detail2: TTemplateBand\r\n    object Inner: "
                                "TModelReport\r\n    end\r\n  end\r\nend\r\n";
  try {
    Load(WithInner);
    ADD_FAILURE();
  } catch (const EReadError& E) {
    EXPECT_NE(std::string::npos, E.Message().find("holds a TModelReport only as its report")) << E.Message();
  }
  Unchanged("a report in a band");
  EXPECT_EQ(nullptr, Form.FindComponent("Inner"));
}

// User names need only be unique within a report: a failed load gives back exactly the names that
// were there, also when another report on the form uses the same ones.
TEST_F(TemplateTest, FailedLoadsKeepEveryName) {
  auto* Other = new TModelReport(&Form);
  Other->SetName("Report2");
  auto* OtherDetail = new TTemplateBand(&Form, btDetail);
  OtherDetail->SetName("OtherDetail");
  OtherDetail->SetReport(Other);
  std::vector<std::pair<TppCommunicator*, std::string>> Names;
  auto Record = [&](TppCommunicator* C) { Names.emplace_back(C, C->Name() + "/" + C->GetUserName()); };
  for (int B = 0; B < Report->BandCount(); ++B) {
    TppBand* Band = Report->GetBands(B);
    Record(Band);
    for (int I = 0; I < Band->GetObjectCount(); ++I) {
      TppComponent* C = Band->GetObjects(I);
      Record(C);
      auto* Twin = new TTemplateLabel(&Form);
      Twin->SetName("Other" + C->Name());
      Twin->SetBand(OtherDetail);
      Twin->SetUserName(C->GetUserName());
      ASSERT_EQ(C->GetUserName(), Twin->GetUserName());
    }
  }
  Record(Report->GetGroup(0));
  const std::string Bin = SaveTemplate(Report);
  for (const std::string& Damaged : {Bin.substr(0, Bin.size() / 2), Bin.substr(0, Bin.size() - 3), std::string()}) {
    EXPECT_ANY_THROW(Load(Damaged));
    for (const auto& [C, Then] : Names) EXPECT_EQ(Then, C->Name() + "/" + C->GetUserName()) << Damaged.size();
    EXPECT_EQ(Bin, SaveTemplate(Report)) << Damaged.size();
  }
}

TEST_F(TemplateTest, ReaderErrorsAskToAbortIgnoreOrIgnoreAll) {
  std::string Text = SaveTemplate(Report, ftASCII);
  const std::string Anchor = "Ratio = 1.25\r\n";
  const size_t At = Text.find(Anchor);
  ASSERT_NE(std::string::npos, At);
  Text.insert(At, "Bogus = 1\r\n      Other = 2\r\n      ");
  const std::string Bin = SaveTemplate(Report);
  WriteSeed("fuzz_template_text", "unknown-properties.txt", Text);

  Dialogs->Answer(mrCancel);
  EXPECT_THROW(Load(Text), Exception);
  EXPECT_EQ(Bin, SaveTemplate(Report));
  ASSERT_EQ(1u, Dialogs->Calls.size());
  EXPECT_NE(std::string::npos, Dialogs->Call<TppTemplateErrorRequest>(0).Message.find("Bogus"));

  Dialogs->Answer(mrIgnore);
  Dialogs->Answer(mrIgnore);
  Load(Text);
  EXPECT_EQ(3u, Dialogs->Calls.size());
  EXPECT_EQ(1.25, LabelNamed("Label2")->Ratio());

  Dialogs->Answer(mrAll);
  Load(Text);
  EXPECT_EQ(4u, Dialogs->Calls.size());  // the second error is skipped without asking
  EXPECT_EQ(Bin, SaveTemplate(Report));

  // A program without windows: nobody is asked, the load stops, and the error output says what
  // the dialog would have.
  TDialogServiceScope NoWindows(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_THROW(Load(Text), Exception);
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, Said.find("Bogus")) << Said;
  EXPECT_NE(std::string::npos, Said.find("\n" + LanguageString(50) + "\n")) << Said;
}

TEST_F(TemplateTest, ClashingNamesAreRenamedAndReferencesFollow) {
  const std::string Bin = SaveTemplate(Report);
  // Another report's label on the same form has the name by the time the template is loaded.
  LabelNamed("Label1")->SetName("First");
  auto* Other = new TTemplateLabel(&Form);
  Other->SetName("Label1");
  Load(Bin);
  TTemplateLabel* L2 = LabelNamed("Label2");
  ASSERT_NE(nullptr, L2);
  ASSERT_NE(nullptr, L2->Partner());
  EXPECT_NE(Other, L2->Partner());
  EXPECT_NE("Label1", L2->Partner()->Name());
  EXPECT_EQ(Report->GetDetailBand(), static_cast<TppComponent*>(L2->Partner())->Band());
  EXPECT_EQ(Other, Form.FindComponent("Label1"));
}

// With ShowBusyCursor a file load or save shows the hourglass while it runs; a load gives back the
// cursor shown before and a save ends on the default one, also after an error. Off: untouched.
TEST_F(TemplateTest, BusyCursorWhileLoadingAndSaving) {
  const std::string Dir = TempDir();
  TFinally Clean([&] {
    SetScreenCursor(crDefault);
    std::system(("rm -rf " + Dir).c_str());
  });
  T->SetFileName(Dir + "/busy.rtm");
  std::vector<TCursor> During;
  T->OnSaveStart = [&](TComponent*) { During.push_back(ScreenCursor()); };
  T->OnLoadStart = [&](TppTemplate*, TStream&) { During.push_back(ScreenCursor()); };
  auto After = [&](const std::function<void()>& Step) {
    SetScreenCursor(crCross);
    During.clear();
    try {
      Step();
    } catch (const Exception&) {
      During.push_back(-1000);  // failed
    }
    return std::make_pair(During, ScreenCursor());
  };
  using R = std::pair<std::vector<TCursor>, TCursor>;
  EXPECT_EQ(R({crHourGlass}, crDefault), After([&] { T->SaveToFile(); }));
  EXPECT_EQ(R({crHourGlass}, crCross), After([&] { T->LoadFromFile(); }));
  T->OnLoadStart = [&](TppTemplate*, TStream&) {
    During.push_back(ScreenCursor());
    throw EReadError("damaged");
  };
  EXPECT_EQ(R({crHourGlass, -1000}, crCross), After([&] { T->LoadFromFile(); }));
  T->OnSaveEnd = [](TppTemplate*, TStream&) { throw EWriteError("full"); };
  EXPECT_EQ(R({crHourGlass, -1000}, crDefault), After([&] { T->SaveToFile(); }));
  T->SetShowBusyCursor(false);
  EXPECT_EQ(R({crCross, -1000}, crCross), After([&] { T->SaveToFile(); }));
  T->OnSaveEnd = nullptr;
  EXPECT_EQ(R({crCross}, crCross), After([&] { T->SaveToFile(); }));
}

TEST_F(TemplateTest, FilesSaveWholeOrNotAtAll) {
  const std::string Dir = TempDir();
  TFinally Clean([&] { std::system(("rm -rf " + Dir).c_str()); });
  const std::string Name = Dir + "/a.rtm";
  T->SetFileName(Name);
  Report->SetModified(true);
  T->SaveToFile();
  EXPECT_FALSE(Report->Modified());
  const std::string Bin = SaveTemplate(Report);
  EXPECT_EQ(Bin, ReadFile(Name));
  T->LoadFromFile();
  EXPECT_EQ(Bin, SaveTemplate(Report));

  T->SetFileName(Dir + "/missing.rtm");
  try {
    T->Load();
    FAIL();
  } catch (const ETemplateLoadError& E) {
    EXPECT_EQ("Arquivo não encontrado: " + Dir + "/missing.rtm", E.Message());
  }

  // A template naming what its class lacks (a handler, a property), or not a template at all: the
  // error names the file.
  for (const auto& [Text, Why] : {std::pair<std::string, std::string>{"object Report1: TModelReport\r\n  "
                                                                       "BeforePrint = NoSuchHandler\r\nend\r\n",
                                                                       "A propriedade BeforePrint não existe"},
                                  {"not a template", ""}}) {
    const std::string Bad = Dir + "/bad.rtm";
    std::ofstream(Bad, std::ios::binary) << Text;
    T->SetFileName(Bad);
    try {
      T->Load();
      ADD_FAILURE() << Text;
    } catch (const Exception& E) {
      EXPECT_NE(std::string::npos, E.Message().find(Why)) << E.Message();
      EXPECT_TRUE(E.Message().ends_with(": " + Bad)) << E.Message();
    }
  }

  // Read-only: refused before the file is touched, and the report stays modified.
  T->SetFileName(Name);
  ASSERT_EQ(0, chmod(Name.c_str(), 0444));
  LabelNamed("Label1")->SetmmLeft(777);
  Report->SetModified(true);
  EXPECT_THROW(T->Save(), ETemplateSaveError);
  EXPECT_EQ(Bin, ReadFile(Name));
  EXPECT_TRUE(Report->Modified());

  // A folder that cannot take the file: the error reaches the caller and the report stays modified.
  T->SetFileName(Dir + "/no/such/folder/a.rtm");
  EXPECT_THROW(T->SaveToFile(), Exception);
  EXPECT_TRUE(Report->Modified());
}

// A SQLite table of templates: the record found by name (ignoring case), from a BLOB and a memo field.
TEST_F(TemplateTest, LoadsFromBlobAndMemoFieldsOfADatabase) {
  const std::string Dir = TempDir();
  TFinally Clean([&] { std::system(("rm -rf " + Dir).c_str()); });
  const std::string Db = Dir + "/t.db";
  const std::string Bin = SaveTemplate(Report);
  const std::string Text = SaveTemplate(Report, ftASCII);
  {
    sqlite3* H = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(Db.c_str(), &H));
    sqlite3_exec(H, "CREATE TABLE Templates (Name VARCHAR(40), Data BLOB, Source MEMO)", nullptr, nullptr, nullptr);
    sqlite3_stmt* S = nullptr;
    sqlite3_prepare_v2(H, "INSERT INTO Templates VALUES ('Other', x'00', ''), ('Sales', ?, ?)", -1, &S, nullptr);
    sqlite3_bind_blob(S, 1, Bin.data(), static_cast<int>(Bin.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(S, 2, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(SQLITE_DONE, sqlite3_step(S));
    sqlite3_finalize(S);
    sqlite3_close(H);
  }
  TppDataSetPipeline* Pipe = TemplatesPipeline(Db);

  TppTemplateDBSettings& S = *T->DatabaseSettings();
  T->SetSaveTo(stDatabase);
  EXPECT_THROW(T->Load(), ETemplateLoadError);  // no pipeline
  S.SetDataPipeline(Pipe);
  S.SetNameField("Name");
  S.SetName("sales");
  for (const char* Field : {"Data", "Source"}) {
    SCOPED_TRACE(Field);
    S.SetTemplateField(Field);
    LabelNamed("Label1")->SetmmLeft(1);
    T->Load();
    ASSERT_NE(nullptr, LabelNamed("Label1"));
    EXPECT_EQ(1000, LabelNamed("Label1")->mmLeft());
    EXPECT_EQ(stDatabase, T->SaveTo());
  }
  S.SetName("Missing");
  try {
    T->Load();
    FAIL();
  } catch (const ETemplateLoadError& E) {
    EXPECT_EQ("Registro não encontrado: Missing", E.Message());
  }
}

// A text template goes into a TEXT column, and a binary one goes there in its text form; a column of
// another kind is refused with its name and type, one the table lacks as missing. A save or a load
// holds the database only while it runs: another program writes to the file at once after each, and
// a pipeline the application opened stays open.
TEST_F(TemplateTest, ATextColumnTakesTheTextFormAndTheTableIsFreeAfterEachSaveAndLoad) {
  const std::string Dir = TempDir();
  TFinally Clean([&] { std::filesystem::remove_all(Dir); });
  const std::string Db = Dir + "/t.db";
  SqlExec(Db, "CREATE TABLE Templates (Name TEXT, Source TEXT, Count INTEGER)");
  SqlExec(Db, "INSERT INTO Templates VALUES ('Other', 'x', 1), ('Another', 'y', 2)");
  TppDataSetPipeline* Pipe = TemplatesPipeline(Db);
  TppTemplateDBSettings& S = *T->DatabaseSettings();
  S.SetDataPipeline(Pipe);
  S.SetNameField("Name");
  S.SetTemplateField("Source");
  S.SetName("Sales");
  T->SetSaveTo(stDatabase);
  int Writes = 0;
  auto Free = [&] { return SqlWriteElsewhere(Db, "UPDATE Templates SET Count = " + std::to_string(++Writes)); };
  // A text another connection reads.
  auto SqlText = [](const std::string& Db, const char* Sql) {
    sqlite3* H = nullptr;
    sqlite3_open_v2(Db.c_str(), &H, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* Q = nullptr;
    sqlite3_prepare_v2(H, Sql, -1, &Q, nullptr);
    std::string Text = "(none)";
    if (sqlite3_step(Q) == SQLITE_ROW) Text = reinterpret_cast<const char*>(sqlite3_column_text(Q, 0));
    sqlite3_finalize(Q);
    sqlite3_close(H);
    return Text;
  };
  for (bool OpenedHere : {false, true}) {
    SCOPED_TRACE(OpenedHere ? "opened by the application" : "opened by the template");
    // The binary form (NUL bytes among its bytes) is written to the text column as text.
    T->SetFormat(OpenedHere ? ftASCII : ftBinary);
    if (OpenedHere) Pipe->Open();
    LabelNamed("Label1")->SetmmLeft(OpenedHere ? 5000 : 6000);
    T->Save();
    EXPECT_EQ(SQLITE_OK, Free());
    EXPECT_EQ(OpenedHere, Pipe->DataSet()->Active());
    EXPECT_EQ(SqlText(Db, "SELECT typeof(Source) || ' ' || (instr(Source, char(0)) = 0) || ' ' || "
                           "(length(Source) = length(CAST(Source AS BLOB))) || ' ' || substr(Source, 1, 6) "
                           "FROM Templates WHERE Name = 'Sales'"),
              "text 1 1 object");
    LabelNamed("Label1")->SetmmLeft(1);
    T->Load();
    EXPECT_EQ(OpenedHere ? 5000 : 6000, LabelNamed("Label1")->mmLeft());
    EXPECT_EQ(SQLITE_OK, Free());
    EXPECT_EQ(OpenedHere, Pipe->DataSet()->Active());
  }
  Pipe->Close();
  // A column that cannot hold a template: a save says it cannot write there, a load that it cannot
  // read from there.
  S.SetTemplateField("Count");
  try {
    T->Save();
    ADD_FAILURE() << "a template saved in an integer column";
  } catch (const ETemplateSaveError& E) {
    EXPECT_EQ("Não é possível gravar a matriz em um campo deste tipo. Count (dtInteger)", E.Message());
  }
  EXPECT_EQ(SQLITE_OK, Free());
  try {
    T->Load();
    ADD_FAILURE() << "a template loaded from an integer column";
  } catch (const ETemplateLoadError& E) {
    EXPECT_EQ("Não é possível ler a matriz de um campo deste tipo. Count (dtInteger)", E.Message());
  }
  EXPECT_EQ(SQLITE_OK, Free());
  Pipe->SetName("TemplatesPipe");
  S.SetTemplateField("Layout");
  try {
    T->Save();
    ADD_FAILURE() << "a template saved in a column the table lacks";
  } catch (const ETemplateSaveError& E) {
    EXPECT_EQ("O campo Layout da matriz não existe na fonte de dados TemplatesPipe.", E.Message());
  }
  try {
    T->Load();
    ADD_FAILURE() << "a template loaded from a column the table lacks";
  } catch (const ETemplateLoadError& E) {
    EXPECT_EQ("O campo Layout da matriz não existe na fonte de dados TemplatesPipe.", E.Message());
  }
}

// Saved by name into a SQLite table through the pipeline over it: a new record, then the same one
// replaced, each holding what a file save writes, and loaded back. A post the database refuses
// raises and leaves the table, and the report's modified flag, as they were.
TEST_F(TemplateTest, SavesToADatabaseRecordByNameAndLoadsItBack) {
  const std::string Dir = TempDir();
  TFinally Clean([&] { std::system(("rm -rf " + Dir).c_str()); });
  const std::string Db = Dir + "/t.db";
  sqlite3* H = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Db.c_str(), &H));
  TFinally CloseDb([&] { sqlite3_close(H); });
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(H,
                                    "CREATE TABLE Templates (Name VARCHAR(40) NOT NULL UNIQUE CHECK (Name <> 'Refused'),"
                                    "  Data BLOB, Source MEMO);"
                                    "INSERT INTO Templates VALUES ('Other', x'00', ''), ('Frozen', 'old', 'old');"
                                    "CREATE TRIGGER Freeze BEFORE UPDATE ON Templates WHEN OLD.Name = 'Frozen'"
                                    "  BEGIN SELECT RAISE(ABORT, 'frozen'); END;",
                                    nullptr, nullptr, nullptr));
  // What another connection finds in the table.
  auto Stored = [&](const std::string& Field, const std::string& Name) {
    sqlite3_stmt* Q = nullptr;
    const std::string SQL = "SELECT " + Field + " FROM Templates WHERE Name = ?";
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(H, SQL.c_str(), -1, &Q, nullptr));
    sqlite3_bind_text(Q, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
    std::string Bytes = "(none)";
    if (sqlite3_step(Q) == SQLITE_ROW)
      Bytes.assign(static_cast<const char*>(sqlite3_column_blob(Q, 0)), static_cast<size_t>(sqlite3_column_bytes(Q, 0)));
    if (sqlite3_step(Q) == SQLITE_ROW) Bytes = "(twice)";
    sqlite3_finalize(Q);
    return Bytes;
  };
  TppDataSetPipeline* Pipe = TemplatesPipeline(Db);
  TppTemplateDBSettings& S = *T->DatabaseSettings();
  S.SetDataPipeline(Pipe);
  S.SetNameField("Name");
  S.SetName("Sales");
  T->SetFileName(Dir + "/sales.rtm");
  auto SavedToFile = [&] {
    T->SaveToFile();
    return ReadFile(T->FileName());
  };

  const struct {
    const char* Field;
    TppFormatType Format;
  } Cases[] = {{"Data", ftBinary}, {"Source", ftASCII}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Field);
    T->SetFormat(C.Format);
    S.SetTemplateField(C.Field);
    T->SetSaveTo(stDatabase);
    LabelNamed("Label1")->SetmmLeft(2000);
    const std::string First = SavedToFile();
    Report->SetModified(true);
    T->Save();  // a new record for the Data case, the Data case's record for the Source case
    EXPECT_FALSE(Report->Modified());
    EXPECT_EQ(Stored(C.Field, "Sales"), First);
    LabelNamed("Label1")->SetmmLeft(3000);
    const std::string Second = SavedToFile();
    ASSERT_NE(First, Second);
    T->Save();
    EXPECT_EQ(Stored(C.Field, "Sales"), Second);
    LabelNamed("Label1")->SetmmLeft(1);
    T->Load();
    EXPECT_EQ(3000, LabelNamed("Label1")->mmLeft());
    EXPECT_EQ(SaveTemplate(Report, C.Format), Second);
  }
  EXPECT_EQ(Stored("Data", "Other"), std::string(1, '\0'));

  // Refused on update (a trigger) and on insert (a check): nothing changes, the report stays
  // modified, and the table goes on serving saves.
  for (const char* Name : {"Frozen", "Refused"}) {
    SCOPED_TRACE(Name);
    S.SetName(Name);
    Report->SetModified(true);
    EXPECT_THROW(T->Save(), ETemplateSaveError);
    EXPECT_TRUE(Report->Modified());
    // Nothing left half changed; the table the save opened is closed again.
    EXPECT_FALSE(Pipe->DataSet()->Active());
  }
  EXPECT_EQ(Stored("Source", "Frozen"), "old");
  EXPECT_EQ(Stored("Source", "Refused"), "(none)");
  S.SetName("sales");  // found ignoring case: the same record
  LabelNamed("Label1")->SetmmLeft(4000);
  const std::string Third = SavedToFile();
  T->SetSaveTo(stDatabase);
  T->Save();
  EXPECT_EQ(Stored("Source", "Sales"), Third);
}

// A save by name through each kind of pipeline and onto each kind of disk: one that returns has
// stored the record that a load by the same settings reads back, one that raises has left every
// row as it was, and a second try (the report changed) does the same: it replaces that one record,
// or again adds nothing.
TEST_F(TemplateTest, ADatabaseSaveStoresWhatALoadFindsOrNothingAtAll) {
  enum TPlace { Here, ReadOnly, FullDisk, Held };
  const char* NotStored = "A matriz não foi gravada: a fonte de dados não lê de volta o registro";
  const struct {
    const char* Case;
    TPlace Place;
    const char* Select;  // null: the table
    const char* NameType;
    const char* Name;
    const char* Error;  // the start of the error's message, or where in it; null: saved
  } Cases[] = {
      {"table", Here, nullptr, "VARCHAR(40)", "Sales", nullptr},
      {"query showing the name", Here, "SELECT rowid, * FROM Templates WHERE Name LIKE 's%'", "VARCHAR(40)", "Sales",
       nullptr},
      {"query leaving the name out", Here, "SELECT rowid, * FROM Templates WHERE Name <> 'Sales'", "VARCHAR(40)",
       "Sales", NotStored},
      {"integer names, one that converts", Here, nullptr, "INTEGER", "42", nullptr},
      {"integer names, one read back as another", Here, nullptr, "INTEGER", "042", NotStored},
      {"integer names, one that does not convert", Here, nullptr, "INTEGER", "Sales",
       "O valor 'Sales' não é válido para o campo 'Name' (Integer)"},
      {"read-only database", ReadOnly, nullptr, "VARCHAR(40)", "Sales", "readonly"},
      {"full disk", FullDisk, nullptr, "VARCHAR(40)", "Sales", "full"},
      // Another program holds the database (BEGIN EXCLUSIVE) past the wait for its lock.
      {"database another program holds", Held, nullptr, "VARCHAR(40)", "Sales", ""},
  };
  // Every row of the table as another connection reads it.
  using TRows = std::vector<std::pair<std::string, std::string>>;
  auto Rows = [](const std::string& Db) {
    TRows R;
    sqlite3* H = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(Db.c_str(), &H, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* Q = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(H, "SELECT Name, Data FROM Templates ORDER BY rowid", -1, &Q, nullptr));
    while (sqlite3_step(Q) == SQLITE_ROW)
      R.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(Q, 0)),
                     std::string(static_cast<const char*>(sqlite3_column_blob(Q, 1)),
                                 static_cast<size_t>(sqlite3_column_bytes(Q, 1))));
    sqlite3_finalize(Q);
    sqlite3_close(H);
    return R;
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    // The read-only and full-disk cases run again in a child: root writes any file, and a small disk
    // needs a namespace of its own.
    if (InsideTinyDisk() || WithoutPrivilege()) {
      if (C.Place != (InsideTinyDisk() ? FullDisk : ReadOnly)) continue;
    } else if (C.Place == FullDisk) {
      RunOnTinyDisk(128);
      continue;
    } else if (C.Place == ReadOnly && geteuid() == 0) {
      RunWithoutPrivilege();
      continue;
    }
    const std::string Dir = C.Place == FullDisk ? TinyDiskFolder() : TempDir();
    TFinally Clean([&] {
      if (C.Place != FullDisk) std::filesystem::remove_all(Dir);
    });
    const std::string Db = Dir + "/t.db";
    {
      sqlite3* H = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open(Db.c_str(), &H));
      const std::string SQL = std::string("CREATE TABLE Templates (Name ") + C.NameType +
                              ", Data BLOB); INSERT INTO Templates VALUES (7, x'00ff');";
      EXPECT_EQ(SQLITE_OK, sqlite3_exec(H, SQL.c_str(), nullptr, nullptr, nullptr));
      sqlite3_close(H);
    }
    if (C.Place == ReadOnly) ASSERT_EQ(0, chmod(Db.c_str(), 0444));
    if (C.Place == FullDisk) {
      std::ofstream Filler(Dir + "/filler", std::ios::binary);
      const std::string Block(4096, 'f');
      while (Filler.write(Block.data(), static_cast<std::streamsize>(Block.size())) && Filler.flush()) {}
    }
    TppDataSetPipeline* Pipe = TemplatesPipeline(Db);
    if (C.Select) {
      auto* Q = new TQuery(&Form);
      Q->SetDatabaseName(Db);
      Q->SetSQLText(C.Select);
      Pipe->SetDataSet(Q);
    }
    TppTemplateDBSettings& S = *T->DatabaseSettings();
    S.SetDataPipeline(Pipe);
    S.SetNameField("Name");
    S.SetTemplateField("Data");
    S.SetName(C.Name);
    T->SetSaveTo(stDatabase);
    const TRows Before = Rows(Db);
    ASSERT_EQ(1u, Before.size());
    sqlite3* Holder = nullptr;
    std::optional<TInstantSleeps> Sleeps;  // the wait for the lock runs out without the clock
    if (C.Place == Held) {
      Sleeps.emplace();
      ASSERT_EQ(SQLITE_OK, sqlite3_open(Db.c_str(), &Holder));
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(Holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    }
    // Each try waits for the lock first: one is enough.
    for (int Try = 1; Try <= (C.Place == Held ? 1 : 2); ++Try) {
      SCOPED_TRACE(Try);
      LabelNamed("Label1")->SetmmLeft(1000 * Try);
      const std::string Bytes = SaveTemplate(Report);
      try {
        T->Save();
        ASSERT_EQ(nullptr, C.Error) << "saved";
        EXPECT_EQ(Rows(Db), TRows({Before[0], {C.Name, Bytes}}));
        LabelNamed("Label1")->SetmmLeft(1);
        T->Load();
        EXPECT_EQ(1000 * Try, LabelNamed("Label1")->mmLeft());
      } catch (const Exception& E) {
        ASSERT_NE(nullptr, C.Error) << E.Message();
        EXPECT_NE(std::string::npos, E.Message().find(C.Error)) << E.Message();
        // A save that fails says so as a save, with the table's reason.
        EXPECT_NE(nullptr, dynamic_cast<const ETemplateSaveError*>(&E)) << E.ClassName() << ": " << E.Message();
        EXPECT_FALSE(E.Message().empty());
        if (!Holder) EXPECT_EQ(Rows(Db), Before);
        EXPECT_FALSE(Pipe->DataSet()->Active());
      }
    }
    if (Holder) {
      EXPECT_GE(Sleeps->Slept, 5'000'000);  // the whole wait
      sqlite3_exec(Holder, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(Holder);
      EXPECT_EQ(Rows(Db), Before);
    }
    S.SetDataPipeline(nullptr);
    Pipe->DataSet()->Close();
  }
}

TEST_F(TemplateTest, NewLeavesNoBandsAndNoName) {
  T->SetFileName("/tmp/x.rtm");
  int News = 0;
  T->OnNew = [&](TppTemplate*) { ++News; };
  T->New();
  EXPECT_EQ(0, Report->BandCount());
  EXPECT_EQ(0, Report->GroupCount());
  EXPECT_EQ("", T->FileName());
  EXPECT_EQ(1, News);
}

}  // namespace pptemplatetest

namespace pptemplatetest {

// No code-module class exists here: a module template keeps its module as it was whatever it
// loads, restores its own settings, and is known by name to the streaming.
TEST_F(TemplateTest, ModuleTemplateKeepsItsModule) {
  EXPECT_NE(nullptr, GetClass("TppReportModuleTemplate"));
  auto* Module = new TppRelative(&Form);
  auto* Child = new TppRelative(&Form);
  Child->SetParent(Module);
  TppReportModuleTemplate MT(Module);
  EXPECT_EQ(&Form, MT.Root());
  MT.SetFileName("m.rtm");
  const std::string Bin = SaveTemplate(Report);
  TMemoryStream M;
  Fill(M, Bin);
  MT.LoadFromStream(M);
  EXPECT_EQ(1, Module->GetChildCount());
  EXPECT_EQ("m.rtm", MT.FileName());
  EXPECT_EQ(0, Module->DesignState() & dsTemplateLoading);
  Fill(M, "TPF1");
  EXPECT_THROW(MT.LoadFromStream(M), EInvalidTemplateError);
  EXPECT_EQ(1, Module->GetChildCount());
  MT.New();
  EXPECT_EQ(0, Module->GetChildCount());
}

}  // namespace pptemplatetest
