#include "lxreport/LXPDFPictureFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lxreport/LXConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"

namespace {
constexpr char Prefix[] = "lxpdf-";

// The start of process Pid, in clock ticks since boot (field 22 of /proc/<pid>/stat); false when
// no such process runs.
bool ProcessStart(pid_t Pid, uint64_t& Start) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/stat");
  std::string Stat((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // The command's name, between parentheses, may hold blanks and parentheses of its own.
  const size_t Close = Stat.rfind(')');
  if (Close == std::string::npos) return false;
  std::istringstream Fields(Stat.substr(Close + 1));
  std::string Field;
  // Fields 3 to 21, then the start.
  for (int I = 3; I <= 21; ++I)
    if (!(Fields >> Field)) return false;
  return static_cast<bool>(Fields >> Start);
}

// "<pid>-<start>-XXXXXX" after the prefix.
bool OwnerOf(const char* Name, pid_t& Pid, uint64_t& Start) {
  long long P = 0;
  unsigned long long S = 0;
  int Used = 0;
  if (std::sscanf(Name, "lxpdf-%lld-%llu-%n", &P, &S, &Used) != 2 || Used == 0 || P <= 0) return false;
  if (std::string_view(Name + Used).size() != 6) return false;
  Pid = static_cast<pid_t>(P);
  Start = S;
  return true;
}

// Removes folder Name of Dir with the files in it; a folder inside it keeps it.
void RemoveFolder(int Dir, const char* Name) {
  const int Fd = ::openat(Dir, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return;
  DIR* D = ::fdopendir(Fd);
  if (!D) {
    ::close(Fd);
    return;
  }
  while (dirent* E = ::readdir(D)) {
    const std::string_view N = E->d_name;
    if (N == "." || N == "..") continue;
    ::unlinkat(Fd, E->d_name, 0);  // a folder is refused: it stays, and so does this one
  }
  ::closedir(D);
  ::unlinkat(Dir, Name, AT_REMOVEDIR);
}
}  // namespace

std::string MakePDFPictureFolder(const std::string& Dir) {
  uint64_t Start = 0;
  ProcessStart(::getpid(), Start);
  std::string Pattern = Dir;
  if (!Pattern.empty() && Pattern.back() != '/') Pattern += '/';
  Pattern += Prefix + std::to_string(::getpid()) + "-" + std::to_string(Start) + "-XXXXXX";
  if (!::mkdtemp(Pattern.data())) throw EInOutError(Format(SLXPDFNoPictureFolder, {Dir, SysErrorMessage(errno)}));
  return Pattern;
}

void RemoveDeadPDFPictureFolders(const std::string& Dir) {
  const int Fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  // The listing reads through a descriptor of its own; removals go through Fd.
  const int ListFd = ::dup(Fd);
  TFinally Close([Fd] { ::close(Fd); });
  DIR* D = ListFd >= 0 ? ::fdopendir(ListFd) : nullptr;
  if (!D) {
    if (ListFd >= 0) ::close(ListFd);
    return;
  }
  TFinally CloseList([D] { ::closedir(D); });
  const uid_t Me = ::geteuid();
  while (dirent* E = ::readdir(D)) {
    pid_t Pid;
    uint64_t Start, Now;
    if (!OwnerOf(E->d_name, Pid, Start)) continue;
    struct stat S {};
    if (::fstatat(Fd, E->d_name, &S, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(S.st_mode) || S.st_uid != Me) continue;
    if (ProcessStart(Pid, Now) && Now == Start) continue;  // its process runs
    RemoveFolder(Fd, E->d_name);
  }
}
