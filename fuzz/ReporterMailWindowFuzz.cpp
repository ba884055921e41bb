// Feeds arbitrary bytes to the mail window's readers: the desktop's mimeapps.list and the mail
// program's desktop entry it names (the input's first two parts, split at zero bytes, written where
// the XDG folders point), and a process's /proc/<pid>/stat (the third part). The window classes
// come out lower case and never empty, and a start time is a number the stat gave in digits.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "exceptions/deliver/TarvikMailWindow.h"

namespace {
std::filesystem::path Folder;

void Check(bool Condition) {
  if (!Condition) std::abort();
}

void Write(const std::filesystem::path& Path, std::string_view Text) {
  std::ofstream(Path, std::ios::binary).write(Text.data(), static_cast<std::streamsize>(Text.size()));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder = std::filesystem::temp_directory_path() / ("fuzz_reporter_mail_window-" + std::to_string(getpid()));
  std::filesystem::create_directories(Folder / "config");
  std::filesystem::create_directories(Folder / "data/applications");
  ::setenv("HOME", Folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (Folder / "none").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (Folder / "none").c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(Folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view In(reinterpret_cast<const char*>(Data), Size);
  std::string_view Parts[3];
  for (std::string_view& P : Parts) {
    const size_t End = In.find('\0');
    P = In.substr(0, End);
    In.remove_prefix(End == std::string_view::npos ? In.size() : End + 1);
  }
  Write(Folder / "config/mimeapps.list", Parts[0]);
  Write(Folder / "data/applications/mail.desktop", Parts[1]);
  for (const std::string& Class : MailProgramWindowClasses()) {
    Check(!Class.empty());
    for (char C : Class) Check(C < 'A' || C > 'Z');
  }
  const unsigned long long Start = ProcessStartOfStat(std::string(Parts[2]));
  Check(Start == 0 || std::to_string(Start).size() <= 19);
  return 0;
}
