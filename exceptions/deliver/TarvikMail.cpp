/*
 * Mails a crash report either by SMTP or through the desktop's mail program, falling back to a
 * mailto: URL handed to a URL opener. MailReport is the entry point: it writes a temporary copy of
 * the report unless the report goes in the body, sends action 4, sends until no retry is asked
 * for, then sends action 5 with the result. Both desktop ways run through RunMailProgram, which
 * spawns the program, judges how it ended and brings its window forward through TMailWindowSearch.
 */
#include "exceptions/deliver/TarvikMail.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "exceptions/base/TarvikErrors.h"
#include "exceptions/base/TarvikOptions.h"
#include "exceptions/base/TarvikTexts.h"
#include "exceptions/base/TarvikTrace.h"
#include "exceptions/base/TarvikUtils.h"
#include "exceptions/deliver/TarvikMailWindow.h"
#include "exceptions/deliver/TarvikSmtp.h"
#include "exceptions/report/TarvikReport.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TempFiles.h"
#include "platform/sys/Spawn.h"

namespace {
// Separates the mail text from the report in a body: three CR LF pairs leave two blank lines.
const char* const ThreeLineBreaks = "\r\n\r\n\r\n";

// The temporary copy of the report lives in a folder of its own: a fixed name in a shared
// temporary folder could be a link planted by someone else.
struct TReportCopy {
  std::string Folder, Path;
  // The file goes first, because rmdir fails on a folder that is not empty.
  ~TReportCopy() {
    if (!Path.empty()) std::remove(Path.c_str());
    if (!Folder.empty()) ::rmdir(Folder.c_str());
  }
};

// On any failure the fields stay as far as they got. Folder is set before the file is opened, so
// the destructor still removes the folder when opening fails. Path is set only once the file is
// open, so a failed copy gives an empty path, which MapiSendMail leaves out.
void WriteTemporaryReportCopy(const TTarvikModuleOptions& O, const std::string& MailText, TReportCopy& Copy) {
  if (O.MailLogInBody()) return;
  std::string Template = GetTempPath() + "tarvik-mail-XXXXXX";
  if (!::mkdtemp(Template.data())) return;
  Copy.Folder = Template;
  std::string Path = Copy.Folder + "/" + ExtractFileName(O.OutputLogFile());
  std::ofstream F(Path, std::ios::binary);
  if (!F) return;
  Copy.Path = Path;
  // Lines, each ended by CR LF.
  std::string Text = CrLfLines(MailText);
  if (!Text.empty() && Text.back() != '\n') Text += "\r\n";
  F << Text;
}


// Runs a program and judges its end: started and either still running or ended with 0. Its main
// window is then shown maximised on top, as soon as it opens (within MailWindowWaitMs).
bool RunMailProgram(const std::vector<std::string>& Argv, TTarvikLogErrorCode Code) {
  TraceEntry("RunMailProgram", {Argv[0]});
  auto Start = std::chrono::steady_clock::now();
  TMailWindowSearch Window;
  bool Shown = false;
  std::function<bool(int)> Until;
  // Shown keeps the lambda's last answer, so the later wait is skipped once the window has
  // appeared. Without a display Until stays empty.
  if (Window.Possible()) Until = [&](int Pid) { return Shown = Window.ShowIfFound(Pid); };
  TSpawnResult R = SpawnProgram(Argv, MailProgramWaitMs, Until);
  if (R.Error != 0) {
    RecordWarning(Code, Format(TarvikText::MailProgramNotStarted, {Argv[0], SystemErrorText(R.Error)}));
    return false;
  }
  // A program still running when the wait ends has Exited false and counts as success.
  if (R.Exited && R.ExitCode != 0) {
    RecordWarning(Code, Format(TarvikText::MailProgramFailed, {Argv[0], R.ExitCode}));
    return false;
  }
  // A launcher that ended leaves the mail program behind it, which may still be starting.
  if (!Shown) Window.WaitAndShow(R.Pid, Start + std::chrono::milliseconds(MailWindowWaitMs()));
  return true;
}

std::string PercentEncode(const std::string& Text, const char* AlsoKept) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string R;
  for (char C : Text) {
    uint8_t B = uint8_t(C);
    bool Unreserved = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
                      C == '.' || C == '_' || C == '~';
    // strchr also matches the terminator, so without the '\0' check a NUL byte would be kept
    // instead of encoded.
    if (Unreserved || (C != '\0' && std::strchr(AlsoKept, C))) {
      R += C;
    } else {
      R += '%';
      // The high nibble, then the low one: a space (0x20) gives "%20".
      R += Hex[B >> 4];
      R += Hex[B & 15];
    }
  }
  return R;
}

}  // namespace

std::vector<std::string> SplitMailRecipients(const std::string& Text) {
  std::string T = Trim(Text);
  // A closing separator makes the loop end the last piece too. "a;b" becomes "a;b," and gives "a",
  // "b"; an empty text becomes "," and gives one empty entry.
  if (T.empty() || (T.back() != ',' && T.back() != ';')) T += ',';
  std::vector<std::string> List;
  size_t Start = 0;
  for (size_t I = 0; I < T.size(); ++I)
    if (T[I] == ',' || T[I] == ';') {
      List.push_back(Trim(std::string_view(T).substr(Start, I - Start)));
      Start = I + 1;
    }
  return List;
}

bool MapiSendMail(const std::string& Recipients, const std::string& Subject, const std::string& Body,
                  const std::vector<std::string>& Attachments) {
  std::vector<std::string> Argv{TarvikText::MailProgram, "--utf8"};
  if (!Subject.empty()) Argv.insert(Argv.end(), {"--subject", Subject});
  if (!Body.empty()) Argv.insert(Argv.end(), {"--body", Body});
  for (const std::string& A : Attachments)
    if (!A.empty() && FileExists(A)) Argv.insert(Argv.end(), {"--attach", A});
  for (const std::string& R : SplitMailRecipients(Recipients))
    // An address that would read as an option is no address.
    if (!R.empty() && R[0] != '-') Argv.push_back(R);
  return RunMailProgram(Argv, eeEmailMAPIError);
}

std::string MailtoUrl(const std::string& Recipients, const std::string& Subject, const std::string& Body) {
  std::string To;
  for (const std::string& R : SplitMailRecipients(Recipients)) {
    if (R.empty()) continue;
    if (!To.empty()) To += ',';
    // '@' is kept, other reserved bytes are not: "a b@x" gives "a%20b@x".
    To += PercentEncode(R, "@");
  }
  // CR LF lines first, so each line break is encoded as %0D%0A.
  return "mailto:" + To + "?Subject=" + PercentEncode(Subject, "") + "&Body=" + PercentEncode(CrLfLines(Body), "");
}

bool MailtoSendMail(const std::string& Recipients, const std::string& Subject, const std::string& Body) {
  return RunMailProgram({TarvikText::UrlOpener, MailtoUrl(Recipients, Subject, Body)}, eeEmailShellError);
}

bool MailInternalBug(const std::string& To, const std::string& Subject, const std::string& Body,
                     const std::string& File) {
  return MapiSendMail(To, Subject, Body, {File});
}

bool MailReport(const TMailRequest& Request) {
  // Without options or report no action notification is sent.
  if (!Request.Options || !Request.Report) return false;
  const TTarvikModuleOptions& O = *Request.Options;
  const std::string& ReportMailText = Request.Report->MailText;
  TraceEntry("SendReportByMail", {int(O.MailSendMode())});
  bool Continue = true;
  ClearInternalError();
  TReportCopy Copy;
  WriteTemporaryReportCopy(O, ReportMailText, Copy);
  if (Request.Action) Request.Action(4, Continue);
  if (!Continue) return false;

  std::string Body = O.MailText();
  if (O.MailLogInBody()) Body += ThreeLineBreaks + ReportMailText;
  // Either path may be "": the copy is missing when the report is in the body or could not be
  // written, and the screenshot path is empty when none is attached.
  const std::vector<std::string> Attachments{Copy.Path, Request.ScreenshotPath};
  for (;;) {
    if (O.MailSendMode() == msSmtpServer || O.MailSendMode() == msSmtpDirect) {
      StartSmtpProgress(O);
      Continue = SmtpSendMail(O.MailSendMode() == msSmtpDirect, O.MailSender(), O.SmtpHost(), Attachments, Body,
                              O.MailSubject(), O.MailRecipients(), O.SmtpPassword(), O.SmtpUserName(),
                              O.SmtpPort(), &O);
    } else {
      Continue = MapiSendMail(O.MailRecipients(), O.MailSubject(), Body, Attachments);
      // A URL carries no attachment: the report goes in its body.
      if (!Continue)
        Continue = MailtoSendMail(O.MailRecipients(), O.MailSubject(), O.MailText() + ThreeLineBreaks + ReportMailText);
    }
    bool Retry = false;
    // The handler is asked only after a failure. A retry runs the chosen way again from the start,
    // including a new SMTP progress start.
    if (!Continue && Request.ActionError) Request.ActionError(5, Retry);
    if (!Retry) break;
  }
  // Action 5 carries the final result as its flag, after every retry.
  if (Request.Action) Request.Action(5, Continue);
  return Continue;
}
