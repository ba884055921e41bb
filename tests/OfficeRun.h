#pragma once
// LibreOffice run by a test, headless, with a profile of its own: a conversion takes as long as the
// machine needs, up to the test's deadline (tests/TestDeadline.h), and what the program said goes to
// the test's error output, where a failed check of the files it wrote is read beside it.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/TestDeadline.h"

// Runs soffice in Dir on Arguments (quoted for the shell: "--convert-to pdf 'a.rtf'"), its profile
// in Dir/profile; returns what it said.
inline std::string RunOffice(const std::filesystem::path& Dir, const std::string& Arguments) {
  const std::string Command = "cd '" + Dir.string() + "' && HOME='" + Dir.string() + "' timeout " +
                              std::to_string(std::max(1L, TestSecondsLeft())) +
                              " soffice -env:UserInstallation=file://" + Dir.string() + "/profile --headless " +
                              Arguments + " </dev/null 2>&1";
  std::string Said;
  int Status = -1;
  if (FILE* F = popen(Command.c_str(), "r")) {
    char Buffer[4096];
    for (size_t N; (N = fread(Buffer, 1, sizeof Buffer, F)) > 0;) Said.append(Buffer, N);
    Status = pclose(F);
  }
  const std::string Ended = !WIFEXITED(Status)              ? "ended abnormally"
                            : WEXITSTATUS(Status) == 124    ? "was stopped at the test's deadline"
                            : "ended with status " + std::to_string(WEXITSTATUS(Status));
  std::fprintf(stderr, "soffice %s %s, saying:\n%s\n", Arguments.c_str(), Ended.c_str(), Said.c_str());
  return Said;
}
