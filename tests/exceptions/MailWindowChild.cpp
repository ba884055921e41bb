// A stand-in for a mail program with windows: after DelayMs it shows a tool window and then its
// main window, both marked as this process's (_NET_WM_PID, WM_CLIENT_MACHINE) and of the class
// "MivoMailer", writes their ids and its process id ("tool <id>", "main <id>", "pid <id>", one per
// line) to the file Out and stays until it is ended or its display ends (with the test program that
// started the server: a test that waits long under load never finds the windows gone). A DelayMs of -1 waits
// instead for SIGUSR1 (a running program asked for a new window), once it has written "<Out>.ready".
//   exceptions_mail_window_child <Out> <DelayMs>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
Window Show(Display* D, const char* Name, const char* Type, int X) {
  Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), X, 40, 200, 150, 0, 0, 0x3366AA);
  long Pid = getpid();
  XChangeProperty(D, W, XInternAtom(D, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&Pid), 1);
  char Host[256] = {};
  gethostname(Host, sizeof Host - 1);
  XChangeProperty(D, W, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Host), int(std::strlen(Host)));
  Atom TypeAtom = XInternAtom(D, Type, False);
  XChangeProperty(D, W, XInternAtom(D, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&TypeAtom), 1);
  XClassHint Class{const_cast<char*>("mivo-mailer"), const_cast<char*>("MivoMailer")};
  XSetClassHint(D, W, &Class);
  XStoreName(D, W, Name);
  XMapWindow(D, W);
  XSync(D, False);
  return W;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int Delay = std::atoi(argv[2]);
  if (Delay < 0) {
    sigset_t Usr1;
    sigemptyset(&Usr1);
    sigaddset(&Usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &Usr1, nullptr);
    if (FILE* F = std::fopen((std::string(argv[1]) + ".ready").c_str(), "w")) std::fclose(F);
    int Got = 0;
    sigwait(&Usr1, &Got);
  } else {
    usleep(useconds_t(Delay) * 1000);
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) return 3;
  Window Tool = Show(D, "Ferramentas", "_NET_WM_WINDOW_TYPE_UTILITY", 20);
  Window Main = Show(D, "Nova mensagem", "_NET_WM_WINDOW_TYPE_NORMAL", 300);
  std::string Ids = "tool " + std::to_string(Tool) + "\nmain " + std::to_string(Main) + "\npid " + std::to_string(getpid()) + "\n";
  // Written whole under another name and renamed: the reader never sees half of it.
  std::string Temp = std::string(argv[1]) + ".part";
  if (FILE* F = std::fopen(Temp.c_str(), "w")) {
    std::fputs(Ids.c_str(), F);
    std::fclose(F);
    std::rename(Temp.c_str(), argv[1]);
  }
  // Xlib ends the program when the connection breaks.
  for (;;) {
    XEvent E;
    XNextEvent(D, &E);
  }
}
