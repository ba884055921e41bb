#pragma once
// Finds the PDF that the CUPS PDF queue made for a job: cups-pdf writes to the
// "Out" folder of /etc/cups/cups-pdf.conf (${HOME} is the submitting user's
// home), or to its anonymous spool, naming the file after the job title.
#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestDeadline.h"

constexpr const char* CupsPdfQueueName = "MivoPDF";

inline std::vector<std::string> CupsPdfFolders() {
  std::vector<std::string> L;
  if (const char* E = std::getenv("MOR_CUPS_PDF_DIR")) L.push_back(E);
  std::string Home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  std::ifstream Conf("/etc/cups/cups-pdf.conf");
  for (std::string Line; std::getline(Conf, Line);) {
    if (Line.rfind("Out ", 0) != 0) continue;
    std::string Dir = Line.substr(4);
    if (auto P = Dir.find("${HOME}"); P != std::string::npos) Dir.replace(P, 7, Home);
    L.push_back(Dir);
  }
  L.push_back(Home + "/PDF");
  // cups-pdf writes to the submitting user's home as the system knows it.
  if (const passwd* Pw = getpwuid(getuid()); Pw && Pw->pw_dir) L.push_back(std::string(Pw->pw_dir) + "/PDF");
  L.push_back("/var/spool/cups-pdf/ANONYMOUS");
  return L;
}

// A title only letters and digits, unique to this process and moment, that
// survives cups-pdf's file naming.
inline std::string UniqueJobTitle(const std::string& Prefix) {
  return Prefix + std::to_string(getpid()) + "T" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
}

// Waits for the job titled with Token on Queue to end, up to TimeoutSeconds when given, else as long
// as the test may (tests/TestDeadline.h: a loaded machine takes its time), and returns its last state
// (pending when CUPS never listed it); says on stderr when it did not complete.
inline ipp_jstate_t WaitForCupsJob(const std::string& Queue, const std::string& Token, int TimeoutSeconds = 0) {
  const auto Deadline =
      TimeoutSeconds > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds) : TestDeadline();
  ipp_jstate_t State = IPP_JSTATE_PENDING;
  while (std::chrono::steady_clock::now() < Deadline) {
    cups_job_t* Jobs = nullptr;
    int N = cupsGetJobs2(CUPS_HTTP_DEFAULT, &Jobs, Queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int I = 0; I < N; ++I)
      if (Jobs[I].title && std::string(Jobs[I].title).find(Token) != std::string::npos) State = Jobs[I].state;
    cupsFreeJobs(N, Jobs);
    if (State >= IPP_JSTATE_CANCELED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (State != IPP_JSTATE_COMPLETED)
    std::fprintf(stderr, "CUPS job %s: state %d (%s) after waiting\n", Token.c_str(), static_cast<int>(State),
                 State == IPP_JSTATE_PENDING ? "pending or not listed" : ippEnumString("job-state", State));
  return State;
}

// Waits for the job titled with Token on the PDF queue to complete (as WaitForCupsJob does), then
// returns the PDF that cups-pdf wrote for it (its backend has closed the file when the job
// completes). Empty when the job was cancelled or aborted, did not complete in time, or left no file.
inline std::string WaitForCupsPdf(const std::string& Token, int TimeoutSeconds = 0) {
  namespace fs = std::filesystem;
  if (WaitForCupsJob(CupsPdfQueueName, Token, TimeoutSeconds) != IPP_JSTATE_COMPLETED) return {};
  for (const auto& Dir : CupsPdfFolders()) {
    std::error_code Ec;
    for (fs::directory_iterator It(Dir, Ec), End; !Ec && It != End; It.increment(Ec)) {
      std::string Name = It->path().filename().string();
      if (Name.find(Token) != std::string::npos && Name.size() > 4 && Name.substr(Name.size() - 4) == ".pdf")
        return It->path().string();
    }
  }
  std::fprintf(stderr, "CUPS job %s completed, but no PDF named after it in:", Token.c_str());
  for (const auto& Dir : CupsPdfFolders()) std::fprintf(stderr, " %s", Dir.c_str());
  std::fprintf(stderr, "\n");
  return {};
}

// The whole title of the last job CUPS holds, in any state on any queue, whose title contains Token;
// empty when there is none.
inline std::string CupsJobTitle(const std::string& Token) {
  cups_job_t* Jobs = nullptr;
  int N = cupsGetJobs2(CUPS_HTTP_DEFAULT, &Jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::string Title;
  for (int I = 0; I < N; ++I)
    if (Jobs[I].title && std::string(Jobs[I].title).find(Token) != std::string::npos) Title = Jobs[I].title;
  cupsFreeJobs(N, Jobs);
  return Title;
}

// Whether CUPS holds a job, in any state on any queue, whose title contains Token.
inline bool CupsJobExists(const std::string& Token) {
  cups_job_t* Jobs = nullptr;
  int N = cupsGetJobs2(CUPS_HTTP_DEFAULT, &Jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  bool Found = false;
  for (int I = 0; I < N; ++I) Found = Found || (Jobs[I].title && std::string(Jobs[I].title).find(Token) != std::string::npos);
  cupsFreeJobs(N, Jobs);
  return Found;
}

// The queue's default paper as CUPS itself answers it (its "media-default"), in hundredths of a
// millimetre; false when CUPS does not know the queue or its default.
inline bool CupsDefaultMedia(const std::string& Queue, int& Width, int& Length) {
  cups_dest_t* Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, Queue.c_str(), nullptr);
  if (!Dest) return false;
  cups_dinfo_t* Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest);
  ipp_attribute_t* Default = Info ? cupsFindDestDefault(CUPS_HTTP_DEFAULT, Dest, Info, "media") : nullptr;
  const pwg_media_t* Media = Default ? pwgMediaForPWG(ippGetString(Default, 0, nullptr)) : nullptr;
  if (Media) {
    Width = Media->width;
    Length = Media->length;
  }
  if (Info) cupsFreeDestInfo(Info);
  cupsFreeDests(1, Dest);
  return Media != nullptr;
}

// A cups-pdf queue of the test's own (with the cups-pdf PPD, or the PPD file given), removed again
// at the end with its jobs; Ok() is false where the test may not add queues (no CUPS, no rights).
// Reject() makes it refuse new jobs, as `cupsreject` does; Stop() keeps its jobs pending, as
// `cupsdisable` does, so that their attributes can be read.
class TCupsTestQueue {
public:
  explicit TCupsTestQueue(const std::string& Name, const std::string& PpdFile = {}) : FName(Name) {
    std::string Model = PpdFile.empty() ? "-m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd" : "-P '" + PpdFile + "'";
    FOk = Admin("lpadmin -p '" + FName + "' -v cups-pdf:/ " + Model + " -E") && Admin("cupsenable '" + FName + "'") &&
          Admin("cupsaccept '" + FName + "'");
  }
  ~TCupsTestQueue() { Admin("lpadmin -x '" + FName + "'"); }
  TCupsTestQueue(const TCupsTestQueue&) = delete;
  TCupsTestQueue& operator=(const TCupsTestQueue&) = delete;
  bool Ok() const { return FOk; }
  const std::string& Name() const { return FName; }
  bool Reject() { return Admin("cupsreject '" + FName + "'"); }
  bool Stop() { return Admin("cupsdisable '" + FName + "'"); }
  // A default of the queue's own, as `lpadmin -o name-default=value` sets it.
  bool SetDefault(const std::string& NameValue) { return Admin("lpadmin -p '" + FName + "' -o '" + NameValue + "'"); }

private:
  static bool Admin(const std::string& Cmd) {
    std::string Sudo = getuid() == 0 ? "" : "sudo -n ";
    return std::system((Sudo + Cmd + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string FName;
  bool FOk = false;
};

// The paper source (media-col's media-source) of the job whose title contains Token, as CUPS
// holds it; empty when the job names none. Found is false when CUPS has no such job.
inline std::string CupsJobMediaSource(const std::string& Token, bool* Found = nullptr) {
  int Id = 0;
  cups_job_t* Jobs = nullptr;
  int N = cupsGetJobs2(CUPS_HTTP_DEFAULT, &Jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int I = 0; I < N; ++I)
    if (Jobs[I].title && std::string(Jobs[I].title).find(Token) != std::string::npos) Id = Jobs[I].id;
  cupsFreeJobs(N, Jobs);
  if (Found) *Found = Id > 0;
  if (Id <= 0) return {};
  ipp_t* Request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  std::string Uri = "ipp://localhost/jobs/" + std::to_string(Id);
  ippAddString(Request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, Uri.c_str());
  ippAddString(Request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* Response = cupsDoRequest(CUPS_HTTP_DEFAULT, Request, "/");
  std::string Source;
  if (ipp_attribute_t* Col = Response ? ippFindAttribute(Response, "media-col", IPP_TAG_BEGIN_COLLECTION) : nullptr)
    if (ipp_attribute_t* S = ippFindAttribute(ippGetCollection(Col, 0), "media-source", IPP_TAG_ZERO))
      if (const char* K = ippGetString(S, 0, nullptr)) Source = K;
  ippDelete(Response);
  return Source;
}

// A PPD of a printer with paper trays (InputSlot), its default the lower one: CUPS lists them as
// the media-source keywords top, bottom, manual, envelope and tray-5.
inline std::string TrayPrinterPpd() {
  return R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MIVOTRAY.PPD"
*Manufacturer: "Mivo"
*Product: "(Mivo Tray Printer)"
*ModelName: "Mivo Tray Printer"
*ShortNickName: "Mivo Tray Printer"
*NickName: "Mivo Tray Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/Letter: "18 18 594 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*OpenUI *InputSlot/Paper Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Lower
*InputSlot Upper/Upper Tray: "<</MediaPosition 0>>setpagedevice"
*InputSlot Lower/Lower Tray: "<</MediaPosition 1>>setpagedevice"
*InputSlot Manual/Manual Feed: "<</MediaPosition 2>>setpagedevice"
*InputSlot Envelope/Envelope Feeder: "<</MediaPosition 3>>setpagedevice"
*InputSlot Tray5/Tray 5: "<</MediaPosition 4>>setpagedevice"
*CloseUI: *InputSlot
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";
}
