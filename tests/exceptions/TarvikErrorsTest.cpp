/*
 * Checks how the error reporter records warnings, section errors and internal errors, and what it
 * writes to the debug output and the trace. It also checks when it shows a message box. The
 * fixture swaps the debug output hook and the reporter's message box for capturers in SetUp, and
 * puts back the saved ones in TearDown. Every test therefore starts with no recorded error and no
 * captured lines or boxes.
 */
#include "exceptions/base/TarvikErrors.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include "platform/sys/Process.h"
#include "tests/exceptions/ReporterTestSupport.h"

namespace {
// One captured call to the reporter's message box, kept so tests can compare its text, caption and
// raw flags.
struct TBox {
  std::string Text, Caption;
  uint32_t Flags;
};

// Catches what the reporter shows and writes, answers its questions with Answer.
class TarvikErrorsTest : public ::testing::Test {
protected:
  // The internal error is cleared before the hooks go in, so a code or message left by an earlier
  // test cannot show up in this one's LastErrorCode.
  void SetUp() override {
    ClearInternalError();
    OldOutput = SetDebugOutputHook([this](std::string_view T) { Output.emplace_back(T); });
    OldBox = SetReporterMessageBox([this](const std::string& Text, const std::string& Caption, uint32_t Flags) {
      Boxes.push_back({Text, Caption, Flags});
      // Whatever question the reporter asks is answered with Answer, which stays IDNO unless a
      // test sets it.
      return Answer;
    });
  }
  // Besides restoring both hooks, TearDown switches the SMTP progress flag off, because one test
  // turns it on and later SMTP warnings would otherwise open boxes.
  void TearDown() override {
    SetDebugOutputHook(OldOutput);
    SetReporterMessageBox(OldBox);
    SetSmtpProgressVisible(false);
    ClearInternalError();
  }
  std::vector<std::string> Output;
  std::vector<TBox> Boxes;
  int Answer = IDNO;
  TDebugOutputHook OldOutput;
  TReporterMessageBox OldBox;
};

// A warning under a "debug" trace sets the last code and message, and writes one line to the
// output and the same line, time-stamped, to the trace. It opens no box.
TEST_F(TarvikErrorsTest, WarningsAreRecordedAndWritten) {
  TTraceScope Trace({"debug"});
  RecordWarning(eeLogError, "Disco cheio");
  EXPECT_EQ(LastErrorCode(), eeLogError);
  EXPECT_EQ(LastErrorMessage(), "Disco cheio");
  const std::string Line = "[WARNING] - Code: eeLogError - Message: \"Disco cheio\"";
  EXPECT_EQ(Output, std::vector<std::string>{Line});
  // The trace line is the output line behind a time stamp and two spaces.
  EXPECT_EQ(TraceLines(), std::vector<std::string>{"05/03/24 07:08:09  " + Line});
  EXPECT_TRUE(Boxes.empty());
  ClearInternalError();
  EXPECT_EQ(LastErrorCode(), eeNone);
  EXPECT_EQ(LastErrorMessage(), "");
}

// With an exception that has a message, the section name goes in brackets before that message.
// With a thrown int there is no message, so the generic text naming the section is used.
TEST_F(TarvikErrorsTest, SectionErrorsCarryTheExceptionsMessage) {
  try {
    throw EInOutError("Acesso negado");
  } catch (...) {
    RecordSectionError(eeShowError, "WinCGI");
  }
  EXPECT_EQ(LastErrorMessage(), "[WinCGI] Acesso negado");
  try {
    throw 5;
  } catch (...) {
    RecordSectionError(eeEmailSMTPError, "SMTP");
  }
  EXPECT_EQ(LastErrorCode(), eeEmailSMTPError);
  EXPECT_EQ(LastErrorMessage(), "General 'SMTP' error.");
  // The code name is the enumerator's own spelling.
  EXPECT_EQ(TarvikLogErrorCodeName(eeEmailMAPIError), "eeEmailMAPIError");
}

// A SMTP warning opens a box only while the progress window is marked visible. Other codes never
// do, so of the three warnings here just one gives a box.
TEST_F(TarvikErrorsTest, SmtpWarningsAreShownWhileTheProgressWindowIsOpen) {
  RecordWarning(eeEmailSMTPError, "550 Recusado");
  EXPECT_TRUE(Boxes.empty());
  SetSmtpProgressVisible(true);
  RecordWarning(eeEmailSMTPError, "550 Recusado");
  RecordWarning(eeLogError, "outro");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "550 Recusado");
  EXPECT_EQ(Boxes[0].Caption, "Error.");
  // The flags are compared as one raw value, not decoded.
  EXPECT_EQ(Boxes[0].Flags, 0x00242010u);
}

// The trace is off, but ActivateTrace still lets it collect lines. Because it is off, the reporter
// does not ask about saving, yet it writes the trace file anyway.
TEST_F(TarvikErrorsTest, InternalErrorsGoToTheOutputAndTheTrace) {
  TTraceScope Trace({});  // off: no question to the user
  ActivateTrace();        // as under a debugger, so the lines can be read
  uint8_t Code[32];
  // The bytes are 0, 8, 16 … 248, so each entry of the dump is predictable.
  for (int I = 0; I < 32; ++I) Code[I] = static_cast<uint8_t>(I * 8);
  try {
    throw EConvertError("boom");
  } catch (...) {
    Answer = IDNO;
    ReportInternalError("InternalExceptNotify.4", Code);
  }
  const std::string Line = "[ERROR] - Section: InternalExceptNotify.4 - Message: \"boom\"";
  EXPECT_EQ(Output, std::vector<std::string>{Line});
  std::string Dump;
  // Each byte becomes a dollar sign, two hex digits and a space; byte 3 is 24, which gives "$18 ".
  for (int I = 0; I < 32; ++I) Dump += "$" + IntToHex(static_cast<uint64_t>(I * 8), 2) + " ";
  std::vector<std::string> Expected = {"05/03/24 07:08:09  " + Line, "05/03/24 07:08:09  Memory Dump: " + Dump};
  EXPECT_EQ(TraceLines(), Expected);
  // Saved by force: the trace is on although "DEBUG" did not ask for checkpoints.
  EXPECT_TRUE(FileExists(Trace.File()));
}

// Two reports follow, and only the first leaves a line. The thrown int gets the generic internal
// message and no dump. The exception from Abort is passed over without any output.
TEST_F(TarvikErrorsTest, InternalErrorsWithoutMessageOrDumpAndAborts) {
  TTraceScope Trace({"debug"});
  // A PROT_NONE page faults on any read, so a dump of it must be refused rather than read.
  void* Guard = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  try {
    throw 1;
  } catch (...) {
    ReportInternalError("GUI", Guard);  // unreadable address: no dump
  }
  ::munmap(Guard, 4096);
  try {
    Abort();
  } catch (...) {
    ReportInternalError("GUI");  // the silent exception is no error
  }
  EXPECT_EQ(Output, std::vector<std::string>{"[ERROR] - Section: GUI - Message: \"General internal error.\""});
  EXPECT_EQ(TraceLines().size(), 1u);
}

// With the trace off the error still reaches the output, but no box asks the user anything.
TEST_F(TarvikErrorsTest, WithTheTraceOffNobodyIsAsked) {
  TTraceScope Trace({});
  try {
    throw EConvertError("boom");
  } catch (...) {
    ReportInternalError("Console");
  }
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Output.size(), 1u);
}

// Without a box function, the call returns the default for the buttons asked: IDNO for a yes/no
// question and IDOK for an OK box.
TEST_F(TarvikErrorsTest, WithoutAUserInterfaceBoxesTakeTheirDefaultAnswer) {
  SetReporterMessageBox(nullptr);
  EXPECT_EQ(ReporterMessageBox("?", "Question.", MB_YESNO), IDNO);
  EXPECT_EQ(ReporterMessageBox("!", "Information.", MB_OK | MB_ICONINFORMATION), IDOK);
}
}  // namespace
