/*
 * Writes a report job's output to a stream and, for the file device, to a file that is kept only
 * when the job ends well. The stream device gets its stream from CreateOutputStream at StartJob,
 * writes through WriteBuffer and releases it at EndJob. The file device settles FCommit in EndJob
 * from cancellation and failure, and FreeOutputStream either commits the TSafeFileStream or drops
 * it. A failed write, a cancel or destruction during a job clears the commit. A job without pages
 * also calls RemoveEarlier on the stream and reports the outcome in the device status.
 */
#include <utility>

#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppDeviceStatus.h"
#include "ppreport/core/ppLanguage.h"

// ---- TppStreamDevice

const TClassInfo& TppStreamDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppStreamDevice>("TppStreamDevice", &TppDevice::StaticClassInfo());
  return Info;
}

// FFreeing makes a nested call during the free return at once. The TFinally resets it even when
// FreeOutputStream throws.
void TppStreamDevice::ReleaseOutputStream() {
  if (FFreeing) return;
  FFreeing = true;
  auto Done = TFinally([this] { FFreeing = false; });
  FreeOutputStream();
}

// Any previous stream is released before the new pointer, possibly null, is stored.
void TppStreamDevice::SetOutputStream(TStream* Stream) {
  if (FOutputStream) ReleaseOutputStream();
  FOutputStream = Stream;
}

// A non-positive count or a missing stream writes nothing. A short write throws, so a partial
// write is never silent.
void TppStreamDevice::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count <= 0 || !FOutputStream) return;
  if (FOutputStream->Write(Buffer, Count) != Count) throw EWriteError("Erro gravando canal");
}

void TppStreamDevice::StartJob() {
  TppDevice::StartJob();
  // A stream set before the job is kept, and CreateOutputStream is asked only when none is set.
  if (!FOutputStream) FOutputStream = CreateOutputStream();
}

void TppStreamDevice::EndJob() {
  TppDevice::EndJob();
  if (FOutputStream) ReleaseOutputStream();
}

void TppStreamDevice::Destroying() {
  // A device destroyed mid-job ends the job first, and any error is swallowed so that destruction
  // goes on.
  if (Busy()) {
    try {
      EndJob();
    } catch (...) {
    }
  }
  TppDevice::Destroying();
}

// ---- TppFileDevice

const TClassInfo& TppFileDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppFileDevice>("TppFileDevice", &TppStreamDevice::StaticClassInfo());
  return Info;
}

TppFileDevice::TppFileDevice(TComponent* AOwner) : TppStreamDevice(AOwner) {}

TppFileDevice::~TppFileDevice() = default;

void TppFileDevice::Destroying() {
  // A job still running when the device goes is not complete: its file goes too.
  FCommit = false;
  if (Busy()) {
    TppDevice::CancelJob();
    FreeOutputStream();
  }
  TppStreamDevice::Destroying();
}

void TppFileDevice::SetFileName(const std::string& Value) {
  if (!Busy()) FFileName = Value;
}

// Returns null when FCreateFile is off. Any Exception from opening becomes an EPrintError naming
// the file, and the device keeps ownership in FFileStream.
TStream* TppFileDevice::CreateFileStream() {
  if (!FCreateFile) return nullptr;
  try {
    FFileStream = std::make_unique<TSafeFileStream>(FFileName);
  } catch (const Exception&) {
    throw EPrintError(FormatLanguageString(67, {FFileName}));
  }
  return FFileStream.get();
}

void TppFileDevice::FreeOutputStream() {
  if (!FFileStream) return;
  if (OutputStream() == FFileStream.get()) ClearOutputStream();
  // The stream is moved out first, so a later call finds none and returns. FCommit is read and
  // cleared so the next job starts uncommitted.
  std::unique_ptr<TSafeFileStream> Stream = std::move(FFileStream);
  const bool Commit = FCommit;
  FCommit = false;
  // Without Commit the written bytes are dropped with the stream.
  if (Commit) {
    Stream->Commit();
    return;
  }
  // std::exchange reads FNoPages and clears it in one step; only a pages-less job goes on to
  // RemoveEarlier.
  if (!std::exchange(FNoPages, false)) return;
  std::string Said;
  try {
    FRemovedEarlier = Stream->RemoveEarlier();
    if (FRemovedEarlier) Said = Format(SppNoPagesFileRemoved, {FFileName});
  } catch (const Exception& E) {
    // Said where the job's status is; the file is the one named, as it was.
    Said = E.Message();
  }
  if (!Said.empty()) ShowDeviceStatus(*this, Said);
}

void TppFileDevice::StartJob() {
  if (Busy()) return;
  // Every flag restarts per job. If the base StartJob throws, for example when the file cannot be
  // made, the job is cancelled and the error rethrown.
  FCommit = FFailed = FNoPages = FRemovedEarlier = false;
  try {
    TppStreamDevice::StartJob();
  } catch (...) {
    // The file could not be made: the job does not run.
    TppDevice::CancelJob();
    throw;
  }
  UpdateStatus(nullptr);
}

void TppFileDevice::EndJob() {
  if (!Busy()) {
    TppStreamDevice::EndJob();
    return;
  }
  // The commit is decided here: only a job neither cancelled nor failed keeps its file.
  FCommit = !Cancelled() && !FFailed;
  TppStreamDevice::EndJob();
}

void TppFileDevice::CancelJob() {
  FCommit = false;
  TppStreamDevice::CancelJob();
  FreeOutputStream();
}

void TppFileDevice::JobWithoutPages() {
  // Set only when a job runs, then CancelJob frees the stream with the no-pages branch active.
  FNoPages = Busy();
  CancelJob();
}

void TppFileDevice::WriteBuffer(const void* Buffer, int64_t Count) {
  try {
    TppStreamDevice::WriteBuffer(Buffer, Count);
  } catch (...) {
    // A job whose bytes did not all arrive never becomes the file.
    FailJob();
    throw;
  }
}

void TppFileDevice::FailJob() {
  FCommit = false;
  FFailed = true;
  if (FFileStream) FFileStream->Discard();
}

void TppFileDevice::UpdateStatus(TppPage* Page) {
  const TppPageRequest* R = PageRequest();
  // The count is known only for all pages on a two-pass page. With Page null, as from StartJob,
  // the short-circuit leaves R unread.
  const bool CountKnown = Page && R->PageSetting() == psAll && Page->PassSetting() == psTwoPass;
  ShowDeviceStatus(*this, DevicePageStatus(*this, Page, CountKnown, FFileName));
}
