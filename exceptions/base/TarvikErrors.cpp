/*
 * Records the reporter's own failures and warnings. The last warning's code and message are kept
 * under one mutex, and every failure goes to the debug output and the trace file. An internal
 * error reads the exception being handled, skips an EAbort, dumps 32 bytes at the given address
 * and saves the trace; while tracing is on, it offers to mail a timestamped copy of the trace.
 * Message boxes and the bug mail go through host-set functions that are read under the lock and
 * called outside it.
 */
#include "exceptions/base/TarvikErrors.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "exceptions/base/TarvikTexts.h"
#include "exceptions/base/TarvikTrace.h"
#include "exceptions/base/TarvikUtils.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/Process.h"
#include "platform/sys/SafeMemory.h"

#ifndef MOR_SUPPORT_EMAIL
#define MOR_SUPPORT_EMAIL "suporte@example.org"
#endif

namespace {
std::mutex StateLock;
TTarvikLogErrorCode ErrorCode = eeNone;
std::string ErrorMessage;
TReporterMessageBox MessageBoxFunction;
TInternalBugMail BugMailFunction;
std::atomic<bool> SmtpProgressVisible{false};

constexpr uint32_t BoxFlags = MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION;

// The message of the exception being handled; IsAbort when it is an EAbort.
std::string CurrentMessage(bool& IsException, bool& IsAbort) {
  IsException = IsAbort = false;
  // Outside a catch block there is no current exception, so the result is an empty string with
  // both flags false.
  std::exception_ptr E = std::current_exception();
  if (!E) return std::string();
  try {
    std::rethrow_exception(E);
  } catch (const Exception& X) {
    IsException = true;
    IsAbort = dynamic_cast<const EAbort*>(&X) != nullptr;
    return X.Message();
  } catch (const std::exception& X) {
    IsException = true;
    return X.what();
  } catch (...) {
  }
  return std::string();
}

std::string Dump(const void* Address) {
  uint8_t Bytes[32];
  // A null address, or a read that fails or comes up short, gives no dump at all rather than a
  // partial one.
  if (!Address || SafeReadMemory(Address, Bytes, sizeof Bytes) != sizeof Bytes) return std::string();
  std::string R;
  // Each byte becomes "$", two hex digits and a space, so the byte 10 gives "$0A ".
  for (uint8_t B : Bytes) R += "$" + IntToHex(B, 2) + " ";
  return R;
}

std::string TimeStamp() {
  int Y, Mo, D, H, Mi, S, Ms;
  TDateTime T = Now();
  DecodeDate(T, Y, Mo, D);
  DecodeTime(T, H, Mi, S, Ms);
  // The year is padded to four digits and the other fields to two. The date is joined to the time
  // by a dash, which keeps the copy names sortable by time.
  return Format("%.4d%.2d%.2d-%.2d%.2d%.2d", {Y, Mo, D, H, Mi, S});
}

bool MailBugFile(const std::string& File) {
  TInternalBugMail Mail;
  {
    std::lock_guard<std::mutex> L(StateLock);
    // The function is copied under the lock and called without it, so a slow mail program does not
    // block the setters or the warning recorder.
    Mail = BugMailFunction;
  }
  // When no mail function is set, the bug file counts as not sent, and the user is told where the
  // copy lies.
  return Mail && Mail(InternalBugAddress(), TarvikText::InternalBugSubject, TarvikText::InternalBugSubject, File);
}

// The trace file is rewritten at every checkpoint of the next run: the mail, and the user, get a
// copy of it that stays as it is.
void OfferBugFile(const std::string& Message) {
  if (ReporterMessageBox(Format(TarvikText::InternalBugPrompt, {Message}), TarvikText::InternalBugCaption,
                         MB_YESNO | MB_ICONERROR | BoxFlags) != IDYES)
    return;
  ForceSaveTraceFile();
  // Its own name: the mail program may read an earlier one later.
  const std::string Base = ChangeFileExt(TraceFileName(), "") + TarvikText::BugFileSuffix + TimeStamp();
  std::string Copy = Base + ".log";
  // When that name is taken, -2, -3 and so on are tried until one is free, so an earlier copy is
  // never overwritten.
  for (int N = 2; FileExists(Copy); ++N) Copy = Base + "-" + IntToStr(N) + ".log";
  if (!SaveTraceCopy(Copy))
    ReporterMessageBox(Format(TarvikText::BugInformationNotSaved, {Copy}), TarvikText::InformationCaption,
                       MB_ICONWARNING | BoxFlags);
  else if (!MailBugFile(Copy))
    ReporterMessageBox(Format(TarvikText::BugMailNotSent, {Copy, InternalBugAddress()}),
                       TarvikText::InformationCaption, MB_ICONWARNING | BoxFlags);
}
}  // namespace

std::string TarvikLogErrorCodeName(TTarvikLogErrorCode Code) {
  static const char* const Names[] = {"eeNone",           "eeShowError",       "eeLogError",
                                      "eeEmailMAPIError", "eeEmailShellError", "eeEmailSMTPError"};
  // A code past the last name is printed as its number.
  return Code <= eeEmailSMTPError ? Names[Code] : IntToStr(Code);
}

TTarvikLogErrorCode LastErrorCode() {
  std::lock_guard<std::mutex> L(StateLock);
  return ErrorCode;
}

std::string LastErrorMessage() {
  std::lock_guard<std::mutex> L(StateLock);
  return ErrorMessage;
}

void ClearInternalError() {
  std::lock_guard<std::mutex> L(StateLock);
  ErrorCode = eeNone;
  ErrorMessage.clear();
}

void ReportInternalError(const std::string& Section, const void* ExceptionAddress) {
  try {
    bool IsException, IsAbort;
    std::string Message = CurrentMessage(IsException, IsAbort);
    // An abort is not an internal error, so nothing is traced, dumped or offered for it.
    if (IsAbort) return;
    if (!IsException) Message = TarvikText::GeneralInternalError;
    std::string Text = Format(TarvikText::InternalErrorFormat, {Section, Message});
    OutputDebugString(Text);
    TraceEntry(Text);
    std::string Bytes = Dump(ExceptionAddress);
    if (!Bytes.empty()) TraceEntry(TarvikText::MemoryDump + Bytes);
    ForceSaveTraceFile();
    if (IsTraceActive()) OfferBugFile(Message);
  } catch (...) {
  }
}

void RecordWarning(TTarvikLogErrorCode Code, const std::string& Message) {
  try {
    {
      std::lock_guard<std::mutex> L(StateLock);
      // Only the latest warning is kept; each call overwrites the one before it.
      ErrorCode = Code;
      ErrorMessage = Message;
    }
    std::string Text = Format(TarvikText::WarningFormat, {TarvikLogErrorCodeName(Code), Message});
    TraceEntry(Text);
    OutputDebugString(Text);
    // SMTP errors are also shown to the user, but only while the SMTP progress is visible.
    if (Code == eeEmailSMTPError && SmtpProgressVisible.load())
      ReporterMessageBox(Message, TarvikText::ErrorCaption, MB_ICONERROR | BoxFlags);
  } catch (...) {
  }
}

void RecordSectionError(TTarvikLogErrorCode Code, const std::string& Section) {
  bool IsException, IsAbort;
  std::string Message = CurrentMessage(IsException, IsAbort);
  // A section failing on an object that is no exception gets the general text with only the
  // section's name.
  if (IsException)
    RecordWarning(Code, Format(TarvikText::SectionErrorFormat, {Section, Message}));
  else
    RecordWarning(Code, Format(TarvikText::GeneralSectionError, {Section}));
}

std::string InternalBugAddress() { return MOR_SUPPORT_EMAIL; }

TInternalBugMail SetInternalBugMail(TInternalBugMail Mail) {
  std::lock_guard<std::mutex> L(StateLock);
  // The previous function is handed back, so the caller can restore it later.
  std::swap(BugMailFunction, Mail);
  return Mail;
}

TReporterMessageBox SetReporterMessageBox(TReporterMessageBox Show) {
  std::lock_guard<std::mutex> L(StateLock);
  std::swap(MessageBoxFunction, Show);
  return Show;
}

int ReporterMessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) {
  TReporterMessageBox Show;
  {
    std::lock_guard<std::mutex> L(StateLock);
    Show = MessageBoxFunction;
  }
  if (Show) return Show(Text, Caption, Flags);
  // The low four bits select the button set. With no box function, a yes/no question answers no,
  // so no bug copy is made, and any other box answers OK.
  return (Flags & 0xF) == MB_YESNO ? IDNO : IDOK;
}

void SetSmtpProgressVisible(bool Visible) { SmtpProgressVisible.store(Visible); }
