// The two sample programs as a user runs them: a database path that exists, that has another
// database's files beside it or that names one, is refused and kept, a path is the file it names
// (never a URI), what a run made is removed again, and the pp sample says when it has no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/sample/SampleData.h"
#include "platform/data/DBTables.h"
#include "tests/TestTemp.h"
#include "tests/XvfbDisplay.h"

namespace {
namespace fs = std::filesystem;

struct TRun {
  int Status = -1;  // the exit status, or -1 when the program did not exit
  std::string Output;
};

TRun RunProgram(const std::string& Command) {
  TRun R;
  if (FILE* P = popen((Command + " 2>&1").c_str(), "r")) {
    char Buf[4096];
    size_t Got;
    while ((Got = fread(Buf, 1, sizeof Buf, P)) > 0) R.Output.append(Buf, Got);
    const int S = pclose(P);
    if (WIFEXITED(S)) R.Status = WEXITSTATUS(S);
  }
  return R;
}

std::string ReadText(const std::string& File) {
  std::ifstream In(File);
  return {std::istreambuf_iterator<char>(In), {}};
}

TEST(SampleProgramsTest, ADatabasePathThatExistsIsRefusedAndKept) {
  TTestTempFiles Temp;
  const std::string Kept = Temp.Path("precious.db"), Report = Temp.Path("out.lxp");
  std::ofstream(Kept) << "not the sample's";
  for (const std::string& Program : {"'" MOR_SAMPLE_MAKER "' '" + Report + "'", std::string("'" MOR_PPSAMPLE "'")}) {
    const TRun R = RunProgram("env QT_QPA_PLATFORM=offscreen " + Program + " '" + Kept + "'");
    EXPECT_EQ(SampleFileExistsStatus, R.Status) << Program << "\n" << R.Output;
    EXPECT_NE(std::string::npos, R.Output.find(Format(SSampleFileExists, {Kept}))) << R.Output;
    EXPECT_EQ("not the sample's", ReadText(Kept)) << Program;
  }
  EXPECT_FALSE(fs::exists(Report)) << "no report without its data";
}

// A new path beside which SQLite's files of another database lie is refused as well: opening a
// database there would delete a stale journal. Neither the path nor those files are touched.
TEST(SampleProgramsTest, APathWithAnotherDatabasesFilesBesideItIsRefusedAndTheyAreKept) {
  TTestTempFiles Temp;
  const std::string Report = Temp.Path("out.lxp");
  for (const char* Suffix : {"-journal", "-wal", "-shm"}) {
    const std::string Path = Temp.Path("user.db"), Companion = Temp.Adopt(Path + Suffix);
    std::ofstream(Companion) << "the user's";
    for (const std::string& Program :
         {"'" MOR_SAMPLE_MAKER "' '" + Report + "'", std::string("'" MOR_PPSAMPLE "'")}) {
      const TRun R = RunProgram("env QT_QPA_PLATFORM=offscreen " + Program + " '" + Path + "'");
      EXPECT_EQ(SampleFileExistsStatus, R.Status) << Program << " " << Suffix << "\n" << R.Output;
      EXPECT_NE(std::string::npos, R.Output.find(Format(SSampleCompanionExists, {Path, Companion}))) << R.Output;
      EXPECT_EQ("the user's", ReadText(Companion)) << Program << " " << Suffix;
      EXPECT_FALSE(fs::exists(Path)) << Program << " " << Suffix;
    }
  }
  EXPECT_FALSE(fs::exists(Report)) << "no report without its data";
}

// A path that names SQLite's journal, write-ahead log or log index of a database that exists is
// refused too, whether that file is there or not: SQLite would take the sample's database for that
// database's own file, and removing it at the end would lose what another program committed.
TEST(SampleProgramsTest, APathNamingAnotherDatabasesFileIsRefusedAndNothingIsTouched) {
  TTestTempFiles Temp;
  const std::string Report = Temp.Path("out.lxp");
  for (const char* Suffix : {"-journal", "-wal", "-shm"}) {
    for (const bool There : {false, true}) {
      const std::string Database = Temp.Path("user.db"), Path = Temp.Adopt(Database + Suffix);
      {
        TQuery Q(nullptr);
        Q.SetDatabaseName(Database);
        Q.SetSQLText("CREATE TABLE T (A INTEGER)");
        Q.ExecSQL();
        Q.SetSQLText("INSERT INTO T VALUES (1), (2)");
        Q.ExecSQL();
      }
      const std::string Bytes = ReadText(Database);
      if (There) std::ofstream(Path) << "the user's";
      const std::string Case = std::string(Suffix) + (There ? ", there" : ", not there");
      for (const std::string& Program :
           {"'" MOR_SAMPLE_MAKER "' '" + Report + "'", std::string("'" MOR_PPSAMPLE "'")}) {
        // A program that takes the path runs on: the pp sample waits for its window to be closed.
        const TRun R = RunProgram("timeout 60 env QT_QPA_PLATFORM=offscreen " + Program + " '" + Path + "'");
        EXPECT_EQ(SampleFileExistsStatus, R.Status) << Program << " " << Case << "\n" << R.Output;
        EXPECT_NE(std::string::npos, R.Output.find(Format(SSampleDatabaseFile, {Path, Database}))) << R.Output;
        EXPECT_EQ(Bytes, ReadText(Database)) << Program << " " << Case;
        if (There)
          EXPECT_EQ("the user's", ReadText(Path)) << Program << " " << Case;
        else
          EXPECT_FALSE(fs::exists(Path)) << Program << " " << Case;
      }
    }
  }
  EXPECT_FALSE(fs::exists(Report)) << "no report without its data";
}

// The names of the files in Dir.
std::set<std::string> Listing(const std::string& Dir) {
  std::set<std::string> Names;
  for (const auto& E : fs::directory_iterator(Dir)) Names.insert(E.path().filename().string());
  return Names;
}

// A database path is a file name, even one that SQLite would read as a URI: beside an existing a.db,
// "file:a.db" and "file:a.db-journal" are new files that the run makes and removes, a.db is not
// touched and nothing else is made; where the file named exists, or is the journal of one that
// does, both programs refuse it and keep it. The pp sample's run shows its preview, which Escape
// closes, on a virtual X server.
TEST(SampleProgramsTest, APathSQLiteWouldReadAsAURIIsTheFileItNames) {
  ASSERT_EQ(std::system("bash '" MOR_SOURCE_DIR "/scripts/deps.sh' >/dev/null"), 0) << "Xvfb and xdotool";
  const std::string Display = XvfbDisplay();
  ASSERT_NE("", Display);
  TTestTempFiles Temp;
  const std::string Dir = Temp.Path("uri"), Report = Temp.Path("out.lxp"), Shot = Temp.Path("shot.xwd"),
                    Config = Temp.Path("config");
  Temp.Adopt(Shot + ".log");
  fs::create_directory(Dir);
  {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Dir + "/a.db");
    Q.SetSQLText("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1), (2)");
    Q.ExecSQL();
  }
  const std::string Bytes = ReadText(Dir + "/a.db");
  const std::set<std::string> Before = Listing(Dir);
  const std::string InDir = "cd '" + Dir + "' && ";
  const std::string Maker = "env QT_QPA_PLATFORM=offscreen '" MOR_SAMPLE_MAKER "' '" + Report + "'";
  const std::string PPSample = OnDisplay(Display) + "ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" + Config +
                               "' sh '" MOR_SOURCE_DIR "/tests/app/ppsample-shot.sh' '" MOR_PPSAMPLE "' '" + Shot + "'";
  for (const auto& [Program, Name] :
       {std::pair{Maker, "file:a.db"}, {Maker, "file:a.db-journal"}, {PPSample, "file:a.db"}}) {
    const TRun R = RunProgram(InDir + Program + " '" + Name + "'");
    EXPECT_EQ(0, R.Status) << Program << " " << Name << "\n" << R.Output;
    EXPECT_TRUE(Bytes == ReadText(Dir + "/a.db")) << Program << " " << Name << ": a.db changed";
    EXPECT_EQ(Before, Listing(Dir)) << Program << " " << Name;
  }
  EXPECT_TRUE(fs::is_regular_file(Report)) << "the maker's report";
  std::ofstream(Dir + "/file:a.db") << "the user's";
  for (const std::string& Program : {"'" MOR_SAMPLE_MAKER "' '" + Report + "'", std::string("'" MOR_PPSAMPLE "'")})
    for (const char* Name : {"file:a.db", "file:a.db-journal"}) {
      const TRun R = RunProgram(InDir + "timeout 60 env QT_QPA_PLATFORM=offscreen " + Program + " '" + Name + "'");
      EXPECT_EQ(SampleFileExistsStatus, R.Status) << Program << " " << Name << "\n" << R.Output;
      EXPECT_EQ("the user's", ReadText(Dir + "/file:a.db")) << Program << " " << Name;
      EXPECT_TRUE(Bytes == ReadText(Dir + "/a.db")) << Program << " " << Name << ": a.db changed";
    }
  fs::remove_all(Dir);
  fs::remove_all(Config);
}

// The database of a run, named or a private temporary file, goes when the run ends; the report stays.
TEST(SampleProgramsTest, TheDatabaseARunMadeIsRemoved) {
  TTestTempFiles Temp;
  const std::string TempFolder = Temp.Path("tmp"), Report = Temp.Path("out.lxp"), Named = Temp.Path("new.db");
  fs::create_directory(TempFolder);
  for (const std::string& Database : {std::string(), Named}) {
    const TRun R = RunProgram("env TMPDIR='" + TempFolder + "' QT_QPA_PLATFORM=offscreen '" MOR_SAMPLE_MAKER "' '" + Report +
                       "'" + (Database.empty() ? "" : " '" + Database + "'"));
    EXPECT_EQ(0, R.Status) << R.Output;
    EXPECT_TRUE(fs::is_regular_file(Report)) << R.Output;
    for (const auto& E : fs::recursive_directory_iterator(TempFolder))  // Qt may leave its runtime folder
      EXPECT_FALSE(E.is_regular_file()) << E.path();
    EXPECT_FALSE(fs::exists(Named));
  }
  fs::remove_all(TempFolder);
}

TEST(SampleProgramsTest, ThePPSampleWithoutADisplaySaysSoInsteadOfAborting) {
  const TRun R = RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" MOR_PPSAMPLE "'");
  EXPECT_EQ(1, R.Status) << R.Output;
  const std::string Said = Format(SSampleNeedsDesktop, {""});
  EXPECT_NE(std::string::npos, R.Output.find(Said.substr(0, Said.find(':')))) << R.Output;
}

}  // namespace
