#pragma once
// The reporter's own failures: they never reach the program. They are recorded as internal errors
// (unexpected failures) or warnings (a step that could not be done, with a code), written to the
// diagnostic output and the trace; the state after a step tells whether that step failed.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/MessageBoxCodes.h"

enum TTarvikLogErrorCode : uint8_t {
  eeNone = 0,
  eeShowError = 1,
  eeLogError = 2,
  eeEmailMAPIError = 3,
  eeEmailShellError = 4,
  eeEmailSMTPError = 5,
};
// "eeNone", "eeShowError", ...
std::string TarvikLogErrorCodeName(TTarvikLogErrorCode Code);

TTarvikLogErrorCode LastErrorCode();
std::string LastErrorMessage();
void ClearInternalError();

// For an unexpected failure inside the reporter; call it inside the catch block (it reads the
// exception being handled; an EAbort is ignored). ExceptionAddress, when given and readable, adds
// a dump of its 32 bytes to the trace. With the trace on, the user is asked whether to send the
// bug information to the reporter's developers: on Yes a copy of the trace file is mailed to
// InternalBugAddress through the installed bug mail, and when that fails a box asks the user to
// send the file named there by hand. Never raises.
void ReportInternalError(const std::string& Section, const void* ExceptionAddress = nullptr);
// Where the reporter's own bugs are mailed: the build setting MOR_SUPPORT_EMAIL.
std::string InternalBugAddress();
// Hands a mail with one attached file to the user's mail program; true when the program took it.
// The pipeline installs the mail client's at its start-up; without one every bug mail fails.
using TInternalBugMail = std::function<bool(const std::string& To, const std::string& Subject,
                                            const std::string& Body, const std::string& File)>;
// Returns the previous function.
TInternalBugMail SetInternalBugMail(TInternalBugMail Mail);

// Records Code and Message as the last error. Never raises.
void RecordWarning(TTarvikLogErrorCode Code, const std::string& Message);
// RecordWarning with the section and the message of the exception being handled (call it inside
// the catch block).
void RecordSectionError(TTarvikLogErrorCode Code, const std::string& Section);

// Message boxes of the reporter, shown by whichever user interface the program installs (the
// reporter's dialogs, or a script in tests). Without one nothing is shown and the answer is the
// box's default: IDOK for a box with one button, IDNO for a yes/no question.
using TReporterMessageBox = std::function<int(const std::string& Text, const std::string& Caption, uint32_t Flags)>;
// Returns the previous function; an empty one shows nothing.
TReporterMessageBox SetReporterMessageBox(TReporterMessageBox Show);
int ReporterMessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags);

// Whether the SMTP progress window is open: SMTP warnings are then shown to the user as well.
void SetSmtpProgressVisible(bool Visible);
