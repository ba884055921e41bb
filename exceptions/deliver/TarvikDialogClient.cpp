/*
 * Starts the reporter's dialog program as a child process and talks to it over a socket that
 * serves as its standard input and output. TDialogProgram owns one run: the constructor spawns it
 * and sends the request, Read collects bytes until ParseDialogMessage yields a whole message, and
 * Finish closes the socket and reaps or kills the child. The exception dialog, reproduce request
 * and message box each run the program once until its single reply. The SMTP progress window
 * instead keeps one program alive in shared state guarded by ProgressLock, between StartProgress
 * and StopProgress. Install and Remove put these functions into the pipeline's hooks and clear
 * them again.
 */
#include "exceptions/deliver/TarvikDialogClient.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "exceptions/base/TarvikErrors.h"
#include "exceptions/base/TarvikOptions.h"
#include "exceptions/base/TarvikTrace.h"
#include "exceptions/base/TarvikUtils.h"
#include "exceptions/deliver/TarvikDialogLayout.h"
#include "exceptions/report/TarvikReport.h"
#include "exceptions/report/TarvikScreenshot.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/Process.h"

extern char** environ;

namespace {
// Guards ProgramPathOverride, which SetDialogProgramPath may change while another thread resolves
// the path.
std::mutex PathLock;
std::string ProgramPathOverride;

constexpr const char* NotShown = "Cannot show the DialogBox window.";

std::string Flag(bool V) { return V ? "1" : "0"; }

// A list row as one field: the cells and the icon, tab-separated (tabs and breaks in a cell become blanks).
std::string RowField(const TDialogRow& R) {
  // Example: cells {"a\tb", "c"} with icon "i" give "a b\tc\ti", so DialogRowCells on the other
  // side splits it back into the same cells.
  std::string Out;
  for (const std::string& C : R.Cells) {
    for (char Ch : C) Out += (Ch == '\t' || Ch == '\n' || Ch == '\r') ? ' ' : Ch;
    Out += '\t';
  }
  return Out + R.Icon;
}

void AddTexts(TDialogMessage& M, const TTarvikModuleOptions& O) {
  // One "text" field per customised text, in index order; the receiver can only tell them apart by
  // their position.
  for (int I = 0; I < CustomizedTextCount; ++I) M.emplace_back("text", O.GetText(I));
}

// The report where a developer finds it when no window can show it.
void ReportToStandardError(const std::string& Message, const std::string& Report) {
  OutputDebugString(Message);
  OutputDebugString(Report);
}

// The one reply of a dialog that runs until it is closed.
TDialogReply RunToReply(const TDialogMessage& Request) {
  // Read(-1) waits without limit, because the dialog stays open until the user closes it. If Read
  // raises, the destructor still ends the program, with Finish(1000).
  TDialogProgram P(Request);
  std::optional<TDialogMessage> M = P.Read(-1);
  // Reaps the program before the reply is checked, so a missing or undecodable reply leaves no
  // child behind; the destructor's later Finish returns at once because FPid is then -1.
  P.Finish(2000);
  if (!M) throw EReadError("The dialog program ended without a reply.");
  return DecodeDialogReply(*M);
}

// ---- The progress window's program ----
std::mutex ProgressLock;
std::unique_ptr<TDialogProgram> Progress;
// Written by StartProgress and read by the Status hook, both only under ProgressLock.
std::string ProgressMessageText;  // "Message"

void StartProgress(const TTarvikModuleOptions& O) {
  std::lock_guard<std::mutex> L(ProgressLock);
  // Destroying an earlier program here ends it, under the lock, before a new one starts.
  Progress.reset();
  if (!O.ShowSmtpProgress() || O.MailSendMode() == msNone || !IsGuiMode()) return;
  TDialogMessage R = {{"kind", "progress"}, {"customlook", Flag(O.CustomDialogLook())}};
  AddTexts(R, O);
  ProgressMessageText = O.GetText(54);
  try {
    auto P = std::make_unique<TDialogProgram>(R);
    // Bounded: a window that never opens leaves the mail without progress, not waiting.
    std::optional<TDialogMessage> Ready = P->Read(5000);
    // Only a first reply with "ready" set keeps the program; otherwise P is destroyed at the end
    // of the block, which ends it. Progress then stays null, and later Status and Progress calls
    // do nothing.
    if (Ready && DecodeDialogReply(*Ready).Ready) Progress = std::move(P);
  } catch (const std::exception& E) {
    TraceEntry("SMTP progress window", {std::string(E.what())});
  }
}

void SendProgress(const TDialogMessage& M) {
  std::lock_guard<std::mutex> L(ProgressLock);
  // A send that fails drops the program, so later updates cost nothing.
  if (Progress && !Progress->Send(M)) Progress.reset();
}

void StopProgress() {
  std::unique_ptr<TDialogProgram> P;
  {
    std::lock_guard<std::mutex> L(ProgressLock);
    // Takes the program out under the lock, so the waits below (up to two seconds each) do not
    // block other hooks; they see null and skip.
    P = std::move(Progress);
  }
  if (!P) return;
  P->Send({{"stop", "1"}});
  try {
    // The reply to "stop" is read only to give the window time to close; whether it comes or is
    // damaged does not matter.
    P->Read(2000);
  } catch (const std::exception&) {
  }
  P->Finish(2000);
}
}  // namespace

std::string DialogProgramPath() {
  {
    std::lock_guard<std::mutex> L(PathLock);
    // An empty override counts as none, so SetDialogProgramPath("") restores the default path.
    if (!ProgramPathOverride.empty()) return ProgramPathOverride;
  }
  return ExtractFilePath(ProgramPath()) + "tarvik_dialog";
}

void SetDialogProgramPath(const std::string& Path) {
  std::lock_guard<std::mutex> L(PathLock);
  ProgramPathOverride = Path;
}

TDialogProgram::TDialogProgram(const TDialogMessage& Request) {
  int Pair[2];
  // SOCK_CLOEXEC keeps both ends out of programs started later. dup2 clears that flag on
  // descriptors 0 and 1, so the child keeps only those two.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0)
    throw EInOutError(std::string("Cannot make the dialog program's socket: ") + std::strerror(errno));
  std::string Program = DialogProgramPath();
  posix_spawn_file_actions_t A;
  posix_spawn_file_actions_init(&A);
  posix_spawn_file_actions_adddup2(&A, Pair[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&A, Pair[1], STDOUT_FILENO);
  char* Argv[] = {Program.data(), nullptr};
  pid_t Pid = -1;
  int Rc = posix_spawn(&Pid, Program.c_str(), &A, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&A);
  ::close(Pair[1]);
  if (Rc != 0) {
    ::close(Pair[0]);
    // posix_spawn returns the error number instead of setting errno, so Rc is what strerror
    // receives.
    throw EInOutError("Cannot start the dialog program \"" + Program + "\": " + std::strerror(Rc));
  }
  FPid = Pid;
  FSocket = Pair[0];
  if (!Send(Request)) {
    // Finish(0) kills the program at once unless it has already exited, and reaps it before the
    // constructor raises.
    Finish(0);
    throw EInOutError("The dialog program \"" + Program + "\" did not take its request.");
  }
}

TDialogProgram::~TDialogProgram() { Finish(1000); }

bool TDialogProgram::Send(const TDialogMessage& Message) {
  if (FSocket < 0) return false;
  std::string Bytes = EncodeDialogMessage(Message);
  size_t Done = 0;
  while (Done < Bytes.size()) {
    // MSG_NOSIGNAL: a program that died must not take this process with it through SIGPIPE.
    ssize_t W = ::send(FSocket, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
    // send may write only part of the buffer; the loop resumes at Done until all bytes are out,
    // and retries an interrupted call.
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) return false;
    Done += static_cast<size_t>(W);
  }
  return true;
}

std::optional<TDialogMessage> TDialogProgram::Read(int TimeoutMs) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    TDialogMessage M;
    size_t Used = 0;
    std::string Error;
    // Bytes buffered by an earlier call are parsed first, so a message that has already arrived is
    // returned without polling. Bytes after it stay in FInput for the next Read.
    switch (ParseDialogMessage(FInput, M, Used, Error)) {
      case TDialogParse::Complete:
        FInput.erase(0, Used);
        return M;
      case TDialogParse::Damaged:
        throw EReadError("The dialog program's reply is damaged: " + Error + ".");
      case TDialogParse::NeedMore:
        break;
    }
    if (FSocket < 0) return std::nullopt;
    int Wait = -1;
    // A negative TimeoutMs keeps Wait at -1, which makes poll wait without limit. Otherwise each
    // pass waits only for the time left before the common deadline.
    if (TimeoutMs >= 0) {
      auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
      if (Left.count() <= 0) return std::nullopt;
      Wait = static_cast<int>(Left.count());
    }
    pollfd P{FSocket, POLLIN, 0};
    int N = ::poll(&P, 1, Wait);
    if (N < 0 && errno == EINTR) continue;
    if (N == 0) return std::nullopt;
    char Buf[65536];
    ssize_t R = ::recv(FSocket, Buf, sizeof Buf, 0);
    if (R < 0 && errno == EINTR) continue;
    // Zero means the program closed its end; an error counts the same. Either way the caller gets
    // nothing.
    if (R <= 0) return std::nullopt;
    FInput.append(Buf, static_cast<size_t>(R));
  }
}

int TDialogProgram::Finish(int TimeoutMs) {
  // Closing first tells the program its input has ended, which is the cue to exit.
  if (FSocket >= 0) {
    ::close(FSocket);
    FSocket = -1;
  }
  if (FPid <= 0) return -1;
  int Status = 0;
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // Polls every 10 ms instead of blocking, so the deadline can be enforced. With TimeoutMs 0, a
    // program that has not yet exited is killed on the first pass.
    pid_t R = ::waitpid(FPid, &Status, WNOHANG);
    if (R == FPid) break;
    if (R < 0 && errno != EINTR) {
      FPid = -1;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= Deadline) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, &Status, 0);
      // FPid is reset on every path, so a second Finish (the destructor's) returns -1 without
      // waiting.
      FPid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FPid = -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TDialogMessage ExceptionDialogRequest(const TExceptionDialogRequest& R) {
  const TTarvikModuleOptions& O = *R.Options;
  // A request without a report is never treated as a duplicate.
  const bool Duplicate = R.Report && R.Report->IsDuplicate;
  TDialogMessage M = {{"kind", "exception"},
                      {"message", R.ErrorMessageText},
                      {"sendvisible", Flag(SendBoxVisible(O, Duplicate))},
                      {"shotvisible", Flag(O.AttachScreenshot())},
                      {"shotenabled", Flag(O.MailSendMode() != msNone)},
                      {"sendchecked", Flag(R.SendMailChecked)},
                      {"shotchecked", Flag(R.AttachScreenshotChecked)},
                      {"terminatevisible", Flag(TerminateButtonVisible(O, R.ReportCount))},
                      {"restart", Flag(O.TerminateAction() == 1)},
                      {"starttab", std::to_string(O.DialogStartTab() > 3 ? 0 : O.DialogStartTab())},
                      {"customlook", Flag(O.CustomDialogLook())},
                      {"ini", DialogIniPath()}};
  // The list rows follow the texts and are sent only for what the request carries: module rows
  // with a report, frame rows with a record.
  AddTexts(M, O);
  if (R.Report) {
    M.emplace_back("report", R.Report->Text);
    M.emplace_back("general", R.Report->GeneralText);
    M.emplace_back("cpu", R.Report->CpuText);
    for (const TDialogRow& Row : ModuleRows(R.Report->Sources.Modules, R.Report->Sources.ProgramFileName))
      M.emplace_back("module", RowField(Row));
  }
  if (R.Record)
    for (const TDialogRow& Row : CallStackRows(R.Record->CallStack)) M.emplace_back("frame", RowField(Row));
  return M;
}

TDialogMessage ReproduceDialogRequest(const TTarvikModuleOptions& O) {
  TDialogMessage M = {{"kind", "request"}, {"customlook", Flag(O.CustomDialogLook())}};
  AddTexts(M, O);
  return M;
}

TExceptionDialogResult ShowDialogProgram(const TExceptionDialogRequest& Request) {
  TraceEntry("ShowDialog");
  const std::string Report = Request.Report ? Request.Report->Text : std::string();
  TDialogMessage Message = ExceptionDialogRequest(Request);
  // The loop repeats only when a terminate handler refuses. The dialog then runs again with the
  // same request, so its check boxes start from the request's values, not from the user's last
  // choices.
  for (;;) {
    TDialogReply Reply;
    try {
      Reply = RunToReply(Message);
    } catch (const std::exception&) {
      // A program that could not run, or whose reply is damaged, leaves the report on the
      // diagnostic output before the error goes on to the caller.
      ReportToStandardError(Request.ErrorMessageText, Report);
      throw;
    }
    if (!Reply.Shown) throw EInOutError(NotShown);  // the program wrote the report to standard error
    TExceptionDialogResult Result;
    Result.SendMailChecked = Reply.SendMailChecked;
    Result.AttachScreenshotChecked = Reply.AttachScreenshotChecked;
    Result.CopyToClipboardChecked = Reply.CopyToClipboardChecked;
    Result.TerminateRequested = Reply.TerminateRequested;
    if (!Result.TerminateRequested || !Request.Action) return Result;
    bool Terminate = true;
    // Terminate starts true, so a handler that leaves it untouched lets the program end.
    Request.Action(6, Terminate);
    if (Terminate) return Result;  // a handler that cleared the flag brings the dialog back
  }
}

std::string ShowRequestDialogProgram(const TTarvikModuleOptions& Options) {
  TDialogReply Reply = RunToReply(ReproduceDialogRequest(Options));
  if (!Reply.Shown) throw EInOutError(NotShown);
  return Trim(Reply.ReproduceText);
}

int ShowMessageBoxProgram(const std::string& Text, const std::string& Caption, uint32_t Flags) {
  // A Yes/No box falls back to No, and every other box to OK, when no answer comes.
  const int Default = (Flags & 0xF) == MB_YESNO ? IDNO : IDOK;
  try {
    TDialogReply Reply = RunToReply(
        {{"kind", "message"}, {"message", Text}, {"caption", Caption}, {"flags", std::to_string(Flags)}});
    // Answer 0 means the program showed no message box, so it falls through to the fallback like a
    // failed run.
    if (Reply.Shown && Reply.Answer != 0) return Reply.Answer;
  } catch (const std::exception&) {
  }
  // Any failure, whether thrown or reported by the reply, ends here: the text goes to the
  // diagnostic output and the default button is returned.
  OutputDebugString(Caption + ": " + Text);
  return Default;
}

std::string SmtpStatusText(const std::string& MessageText, int Recipient, int RecipientCount, const std::string& Text) {
  // Example: "Sending", 1, 2, "connected" gives "Sending 1/2: connected".
  return MessageText + " " + std::to_string(Recipient) + "/" + std::to_string(RecipientCount) + ": " + Text;
}

TSmtpProgressHooks SmtpProgressProgramHooks() {
  TSmtpProgressHooks H;
  H.Start = StartProgress;
  H.Status = [](int Recipient, int Count, const std::string& Text) {
    std::string Message;
    {
      std::lock_guard<std::mutex> L(ProgressLock);
      Message = ProgressMessageText;
    }
    SendProgress({{"status", SmtpStatusText(Message, Recipient, Count, Text)}});
  };
  H.Progress = [](int Percent) { SendProgress({{"progress", std::to_string(std::clamp(Percent, 0, 100))}}); };
  H.Stop = StopProgress;
  return H;
}

void InstallDialogProgramHooks() {
  SetShowDialog(ShowDialogProgram);
  SetShowRequestDialog(ShowRequestDialogProgram);
  SetTakeScreenshot(WriteScreenshot);
  PrepareScreenshot();
  SetSmtpProgressHooks(SmtpProgressProgramHooks());
  SetReporterMessageBox(ShowMessageBoxProgram);
}

void RemoveDialogProgramHooks() {
  // Ends an open progress window before its hooks are removed, so no program outlives the hooks
  // that would stop it.
  StopProgress();
  SetShowDialog(nullptr);
  SetShowRequestDialog(nullptr);
  SetTakeScreenshot(nullptr);
  SetSmtpProgressHooks({});
  SetReporterMessageBox(nullptr);
}

bool SendSourceLocation(const std::string& Unit, uint32_t Line, const std::string& SocketName) {
  char Message[SourceLocationMessageSize] = {0};
  // At most 2047 bytes of the name are copied, so byte 2047 stays zero and the name is always
  // zero-ended.
  std::memcpy(Message, Unit.data(), std::min<size_t>(Unit.size(), 2047));
  for (int I = 0; I < 4; ++I) Message[2048 + I] = static_cast<char>(Line >> (8 * I));
  int S = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (S < 0) return false;
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  size_t NameLength = std::min(SocketName.size(), sizeof A.sun_path - 1);
  std::memcpy(A.sun_path + 1, SocketName.data(), NameLength);  // abstract: a leading zero byte
  // The length covers the leading zero byte and the name but no trailing zero, because abstract
  // names are matched by length. For "TarvikLog" (9 bytes), that is the offset of sun_path plus
  // 10.
  auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + NameLength);
  // MSG_DONTWAIT keeps the call from blocking when a listener's queue is full.
  ssize_t W = ::sendto(S, Message, sizeof Message, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&A), Length);
  ::close(S);
  return W == static_cast<ssize_t>(sizeof Message);
}
