#pragma once
// Temporary files of one test: names unique to the process (the tests of
// several builds may run at once on one machine), removed with their owner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class TTestTempFiles {
public:
  TTestTempFiles() = default;
  TTestTempFiles(const TTestTempFiles&) = delete;
  TTestTempFiles& operator=(const TTestTempFiles&) = delete;
  ~TTestTempFiles() {
    for (const auto& P : FPaths) Remove(P);
  }
  // A new path in the temporary folder ending in Name; the file is not made. What a dead process of the
  // same number left under the name (a database's journal, say, which SQLite would replay into the new
  // file) is removed first.
  std::string Path(const std::string& Name) {
    static int Counter = 0;
    const std::string P =
        ::testing::TempDir() + "mor" + std::to_string(getpid()) + "-" + std::to_string(++Counter) + "-" + Name;
    Remove(P);
    return Adopt(P);
  }
  // Removes this file too (one that a tool named after a path of ours).
  const std::string& Adopt(const std::string& P) { return FPaths.emplace_back(P); }

private:
  // The file and the companions SQLite keeps beside a database; a folder made under the name with all
  // it holds (a tool's output and profile), which a plain remove leaves behind whole.
  static void Remove(const std::string& P) {
    for (const char* Suffix : {"", "-journal", "-wal", "-shm"}) {
      std::error_code Ec;
      std::filesystem::remove_all(P + Suffix, Ec);
    }
  }
  std::vector<std::string> FPaths;
};
