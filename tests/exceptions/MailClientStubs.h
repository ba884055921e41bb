#pragma once
// The desktop's mail programs as the tests' own stubs, for the tests of the reporter's mail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exceptions/base/TarvikErrors.h"
#include "exceptions/base/TarvikOptions.h"
#include "exceptions/deliver/TarvikPipelineHooks.h"
#include "exceptions/report/TarvikReport.h"
#include "platform/sys/Process.h"
#include "tests/TestEnv.h"
#include "tests/TestTemp.h"

namespace {
namespace fs = std::filesystem;

std::string ReadFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary);
  F << Bytes;
}

std::string Unhex(const std::string& Hex) {
  std::string R;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) R += char(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return R;
}

// Quiet internal errors: they go to the diagnostic output.
struct TQuietScope {
  TDebugOutputHook Saved = SetDebugOutputHook([](std::string_view) {});
  ~TQuietScope() { SetDebugOutputHook(Saved); }
};

// The desktop programs that exist are the test's stubs and nothing else: the path holds the stubs'
// folder and a folder of links to the few tools the stubs use, so a mail program or browser
// installed on the machine is never found, and the desktop's settings are private folders. There is
// no display unless a test gives one.
class TMailClientStubs : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = Temp.Path("bin");
    Tools = Temp.Path("tools");
    Home = Temp.Path("xdg");
    fs::create_directories(Dir);
    fs::create_directories(Tools);
    for (const char* Tool : {"sh", "od", "tr", "cat", "sleep"})
      for (const char* Folder : {"/usr/bin/", "/bin/"})
        if (fs::exists(std::string(Folder) + Tool) && !fs::exists(Tools + "/" + Tool))
          fs::create_symlink(std::string(Folder) + Tool, Tools + "/" + Tool);
    Env.push_back(std::make_unique<TEnvScope>("PATH", Dir + ":" + Tools));
    for (const char* Name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_STATE_HOME"})
      Env.push_back(std::make_unique<TEnvScope>(Name, Home + "/" + Name));
    Env.push_back(std::make_unique<TEnvScope>("BROWSER", Dir + "/no-browser"));
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"}) Env.push_back(std::make_unique<TEnvScope>(Name, ""));
    ClearInternalError();
  }
  void TearDown() override {
    Env.clear();
    for (const std::string& F : {Dir, Tools, Home}) fs::remove_all(F);
  }
  // A program that records its arguments (one per line, in hex), copies the file after each
  // --attach, runs the shell commands Then and ends with Code.
  void Stub(const std::string& Name, int Code, const std::string& Then = "") {
    std::string Path = Dir + "/" + Name;
    WriteFile(Path, "#!/bin/sh\n: > '" + Dir + "/" + Name + ".args'\nprev=\nfor a in \"$@\"; do\n"
                    "  printf '%s' \"$a\" | od -An -v -tx1 | tr -d ' \\n' >> '" + Dir + "/" + Name + ".args'\n"
                    "  echo >> '" + Dir + "/" + Name + ".args'\n"
                    "  [ \"$prev\" = --attach ] && cat \"$a\" >> '" + Dir + "/attached'\n  prev=$a\ndone\n" + Then +
                    "\nexit " + std::to_string(Code) + "\n");
    ::chmod(Path.c_str(), 0755);
  }
  std::vector<std::string> Args(const std::string& Name) {
    std::vector<std::string> R;
    std::istringstream In(ReadFile(Dir + "/" + Name + ".args"));
    for (std::string L; std::getline(In, L);) R.push_back(Unhex(L));
    return R;
  }
  TMailRequest Request() {
    O.SetMailSendMode(msMailClient);
    O.SetMailRecipients("dev@x.example; -rf, ops@y.example");
    O.SetMailSubject("Erro & aviso");
    O.SetMailText("Texto & mais");
    Report.MailText = "report\r\n.\r\n";
    TMailRequest R;
    R.Options = &O;
    R.Report = &Report;
    return R;
  }
  TTestTempFiles Temp;
  std::string Dir, Tools, Home;
  std::vector<std::unique_ptr<TEnvScope>> Env;
  TTarvikModuleOptions O{"", 0};
  TTarvikReport Report;
  TQuietScope Quiet;
};
}  // namespace
