#pragma once
// Another program that writes to a SQLite file and is killed before it commits: its pages in the file, its
// journal beside it (rollback journal), or its frames in the log (WAL). It runs as the current test again, in
// a process of its own (a fork would carry this one's SQLite state), with a temporary folder that goes with
// it:
//
//   TEST(X, Y) {
//     if (ActAsCrashingWriter()) return;
//     ... CrashWhileWriting(Path, "UPDATE T SET V = 7"); ...
//   }
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Runs Sql on Db in a transaction of another process, which is killed once the statement went through:
// true, or false when the file would not let it write (a lock held through its wait).
inline bool CrashWhileWriting(const std::string& Db, const std::string& Sql) {
  const std::string Folder = ::testing::TempDir() + "mor-crash-" + std::to_string(getpid());
  std::filesystem::create_directories(Folder);
  const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string Filter = std::string("--gtest_filter=") + Test->test_suite_name() + "." + Test->name();
  int Out[2];
  if (pipe(Out) != 0) return false;
  const pid_t Child = fork();
  if (Child < 0) return false;
  if (Child == 0) {
    dup2(Out[1], STDOUT_FILENO);
    close(Out[0]);
    setenv("MOR_CRASHING_WRITER", Db.c_str(), 1);
    setenv("MOR_CRASHING_SQL", Sql.c_str(), 1);
    setenv("TMPDIR", Folder.c_str(), 1);
    execl("/proc/self/exe", "crashing-writer", Filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(Out[1]);
  std::string Said;
  char C;
  // The test framework speaks first: the writer's own line ends it.
  while (Said.find("mor-crash: ") == std::string::npos || Said.back() != '\n') {
    if (read(Out[0], &C, 1) != 1) break;
    Said += C;
  }
  close(Out[0]);
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
  std::error_code Ec;
  std::filesystem::remove_all(Folder, Ec);
  return Said.find("mor-crash: written\n") != std::string::npos;
}

// In the crashing program: writes, says so and waits to be killed (never returns); elsewhere false.
inline bool ActAsCrashingWriter() {
  const char* Db = std::getenv("MOR_CRASHING_WRITER");
  const char* Sql = std::getenv("MOR_CRASHING_SQL");
  if (!Db || !Sql) return false;
  sqlite3* C = nullptr;
  sqlite3_open_v2(Db, &C, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(C, 5000);
  // A cache of a few pages: the rows go to the file before any commit.
  const std::string Write = std::string("PRAGMA cache_size = 2; BEGIN IMMEDIATE; ") + Sql;
  const bool Written = sqlite3_exec(C, Write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  std::fputs(Written ? "mor-crash: written\n" : "mor-crash: refused\n", stdout);
  std::fflush(stdout);
  for (;;) pause();
}
