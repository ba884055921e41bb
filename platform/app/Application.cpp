/*
 * Starts and stops the platform and drives Qt's event loop for the global Application.
 * InitializeApplication counts nested calls, creates a TGuardedApplication over QGuiApplication
 * only when no Qt application exists, starts graphics and printing with an undo armed around them,
 * then creates the message dispatcher and Application. FinalizeApplication undoes all of this in
 * reverse, but only on the call that matches the first InitializeApplication. HandleMessage, Run
 * and Terminate share the atomic FTerminated flag. Exceptions caught by the loop reach
 * HandleEventLoopException, which hands them to the reporter hook first and then to ShowError.
 */
#include "platform/app/Application.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QThread>
#include <cstdlib>
#include <filesystem>

#include "platform/app/AppConsts.h"
#include "platform/app/Dialogs.h"
#include "platform/app/GuardedApplication.h"
#include "platform/app/MessageDispatch.h"
#include "platform/app/QtArguments.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/graphics/GraphicsInit.h"
#include "platform/printing/PrinterList.h"
#include "platform/sys/FrameworkHooks.h"

TApplication* Application = nullptr;

namespace {
int InitCount = 0;
// Only a Qt application made here is freed here, and only by the last
// FinalizeApplication: a program that ends without it leaves the Qt
// application to the system, because destroying it among the static
// destructors crashes inside Qt.
QCoreApplication* OwnQtApp = nullptr;
int Argc = 1;
char Arg0[] = "mivoreport";
char ArgPlatform[] = "-platform";
char ArgOffscreen[] = "offscreen";
// Room for the program name, "-platform", "offscreen" and the closing null.
char* Argv[] = {Arg0, nullptr, nullptr, nullptr};
}  // namespace

// Rebuilds the arguments from Argc 1 on each call: Offscreen with QT_QPA_PLATFORM unset or empty
// gives Argc 3, anything else gives 1. It returns a reference because Qt keeps the argc it was
// given, so Argc is a static.
int& QtArgc(TDisplayMode Mode) {
  Argc = 1;
  const char* Named = std::getenv("QT_QPA_PLATFORM");
  if (Mode == TDisplayMode::Offscreen && !(Named && *Named)) {
    Argv[Argc++] = ArgPlatform;
    Argv[Argc++] = ArgOffscreen;
  }
  Argv[Argc] = nullptr;
  return Argc;
}

char** QtArgv() { return Argv; }

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() = default;

std::string TApplication::ExeName() const {
  std::error_code Ec;
  // Linux-only; when the link cannot be read the answer is an empty string.
  auto P = std::filesystem::read_symlink("/proc/self/exe", Ec);
  return Ec ? std::string() : P.string();
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
  if (FTerminated || !QCoreApplication::instance()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() {
  FTerminated = true;
  if (auto* App = QCoreApplication::instance())
    if (auto* D = QAbstractEventDispatcher::instance(App->thread())) D->wakeUp();
}

void TApplication::HandleException(TObject* Sender) {
  if (!FrameworkShowsException()) return;
  // std::current_exception is null outside a catch block, and ShowError then does nothing.
  ShowError(Sender, std::current_exception());
}

void TApplication::ShowError(TObject* Sender, std::exception_ptr Error) {
  if (!Error) return;
  auto Show = [&](const Exception& E) {
    if (OnException)
      OnException(Sender, E);
    else
      ShowException(E);
  };
  try {
    // Rethrowing sorts the error by type. An EAbort shows nothing, a std::exception is wrapped
    // with its what(), and anything else becomes SUnknownException.
    std::rethrow_exception(Error);
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    Show(E);
  } catch (const std::exception& E) {
    Show(Exception(E.what()));
  } catch (...) {
    Show(Exception(SUnknownException));
  }
}

void TApplication::ShowException(const Exception& E) {
  std::string Msg = E.Message();
  // "Falhou" becomes "Falhou." and a message already ending in "." is kept as it is. An empty
  // message stays empty.
  if (!Msg.empty() && Msg.back() != '.') Msg += '.';
  MessageBox(Msg, FTitle, MB_OK | MB_ICONERROR);
}

void HandleEventLoopException() {
  if (Application)
    Application->HandleException(Application);
  else
    FrameworkShowsException();
}

bool DisplayAvailable() {
  auto Set = [](const char* Name) {
    const char* V = std::getenv(Name);
    return V && *V;
  };
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

void InitializeApplication(int argc, char** argv, TDisplayMode Mode) {
  // Only the first of nested calls does the start-up; later ones just count.
  if (InitCount++ > 0) return;
  if (!QCoreApplication::instance()) OwnQtApp = new TGuardedApplication<QGuiApplication>(QtArgc(Mode), QtArgv());
  {
    // If graphics or printing start-up fails, the Qt application made here is freed and InitCount
    // goes back to 0, so a later call starts over.
    TOnException Undo([] {
      FinalizeGraphics();
      delete OwnQtApp;
      OwnQtApp = nullptr;
      InitCount = 0;
    });
    InitializeGraphics();
    InitializePrinting();
  }
  CreateMessageDispatcher();
  Application = new TApplication(nullptr);
  // argv[0] is skipped, and a null argv leaves Params empty.
  for (int I = 1; I < argc && argv; ++I) Application->FParams.emplace_back(argv[I]);
}

void FinalizeApplication() {
  // A call without a matching start-up, at count 0, is ignored rather than driving the count below
  // zero.
  if (InitCount == 0 || --InitCount > 0) return;
  FreeAndNil(Application);
  FreeMessageDispatcher();
  FinalizePrinting();
  FinalizeGraphics();
  delete OwnQtApp;
  OwnQtApp = nullptr;
}
