#pragma once
// A CUPS scheduler of the test's own, run as the current user with everything it keeps in a
// temporary folder (its configuration, spool, cache, state, logs and socket), so that a test can add
// queues the machine's scheduler does not allow, a queue writing to a file among them (FileDevice).
// libcups takes CUPS_SERVER at its first use and Qt keeps the printers it has listed: start it in a
// process that has not asked CUPS anything yet. The scheduler ends with the object, and with the test
// process if that dies first; its folder goes with the object.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/TestDeadline.h"

class TCupsScheduler {
public:
  // Started when Error() is empty; otherwise Error() says what failed at the start.
  TCupsScheduler() { Start(); }
  ~TCupsScheduler() { Stop(); }
  TCupsScheduler(const TCupsScheduler&) = delete;
  TCupsScheduler& operator=(const TCupsScheduler&) = delete;

  const std::string& Error() const { return FError; }
  // A path in the scheduler's folder (removed with it).
  std::string Path(const std::string& Name) const { return FFolder + "/" + Name; }
  // Runs a CUPS command (lpadmin, cupsreject...) against this scheduler; false when it fails, its
  // words then in Output().
  bool Run(const std::string& Command) {
    const std::string Out = Path("command.log");
    const bool Ok = std::system((Command + " >'" + Out + "' 2>&1").c_str()) == 0;
    FOutput = Command + ": " + ReadAll(Out);
    return Ok;
  }
  const std::string& Output() const { return FOutput; }
  // The scheduler's own log, for a failure's message.
  std::string Log() const { return ReadAll(Path("log/error_log")) + ReadAll(Path("cupsd.out")); }

private:
  static std::string ReadAll(const std::string& File) {
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  static std::string Found(const char* Program) {
    for (const char* Dir : {"/usr/sbin/", "/usr/local/sbin/", "/sbin/"})
      if (access((std::string(Dir) + Program).c_str(), X_OK) == 0) return std::string(Dir) + Program;
    return {};
  }
  bool Listening() const {
    int S = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, FSocket.c_str(), sizeof A.sun_path - 1);
    bool Ok = S >= 0 && connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
    if (S >= 0) close(S);
    return Ok;
  }

  void Start() {
    const std::string Cupsd = Found("cupsd");
    if (Cupsd.empty()) {
      FError = "cupsd is not installed (scripts/deps.sh installs the package cups)";
      return;
    }
    std::string Template = ::testing::TempDir() + "mor-cups-XXXXXX";
    if (!mkdtemp(Template.data())) {
      FError = "no temporary folder for the scheduler: " + std::string(std::strerror(errno));
      return;
    }
    FFolder = Template;
    FSocket = Path("cups.sock");
    // Run as root, the scheduler runs its filters as its own user, which must reach the folder.
    chmod(FFolder.c_str(), 0755);
    for (const char* Dir : {"spool", "tmp", "cache", "state", "log"})
      std::filesystem::create_directory(Path(Dir));
    std::ofstream(Path("cupsd.conf")) << "Listen " << FSocket << "\n"
                                      << "LogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  JobPrivateAccess default\n  JobPrivateValues default\n"
                                         "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n"
                                         "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(Path("cups-files.conf")) << "FileDevice Yes\nServerRoot " << FFolder << "\nRequestRoot " << Path("spool")
                                           << "\nTempDir " << Path("tmp") << "\nCacheDir " << Path("cache")
                                           << "\nStateDir " << Path("state") << "\nAccessLog " << Path("log/access_log")
                                           << "\nErrorLog " << Path("log/error_log") << "\nPageLog "
                                           << Path("log/page_log") << "\nPrintcap " << Path("printcap") << "\n";
    const std::string Conf = Path("cupsd.conf"), Files = Path("cups-files.conf");
    const int Out = open(Path("cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t Parent = getpid();
    FPid = fork();
    if (FPid == 0) {
      // The scheduler ends with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != Parent) _exit(1);
      if (Out >= 0) {
        dup2(Out, STDOUT_FILENO);
        dup2(Out, STDERR_FILENO);
      }
      execl(Cupsd.c_str(), "cupsd", "-f", "-c", Conf.c_str(), "-s", Files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (Out >= 0) close(Out);
    if (FPid < 0) {
      FError = "cupsd could not be started: " + std::string(std::strerror(errno));
      return;
    }
    // As long as the machine takes, up to the test's deadline.
    while (!Listening()) {
      int Status = 0;
      if (waitpid(FPid, &Status, WNOHANG) == FPid) {
        FPid = -1;
        FError = "cupsd ended at its start:\n" + Log();
        return;
      }
      if (std::chrono::steady_clock::now() > TestDeadline()) {
        FError = "cupsd does not listen on " + FSocket + " within the time the test may wait:\n" + Log();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    setenv("CUPS_SERVER", FSocket.c_str(), 1);
  }

  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      int Status = 0;
      auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waitpid(FPid, &Status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > Until) {
          kill(FPid, SIGKILL);
          waitpid(FPid, &Status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (!FFolder.empty()) {
      std::error_code Ec;
      std::filesystem::remove_all(FFolder, Ec);
    }
  }

  std::string FFolder, FSocket, FError, FOutput;
  pid_t FPid = -1;
};
