/*
 * Builds an archive in a single pass over the pages. Each page's index entry goes straight to the
 * output stream as the page arrives, while the page's serialized stream collects in a temporary
 * file. EndJob then appends that file after the index and patches the four-byte header with the
 * page area offset. StartJob must come first; it records where the archive begins and reserves the
 * header. EndJob, CancelJob, Destroying and the destructor all release the temporary file, so a
 * job that is abandoned at any point leaves none behind.
 */
#include "ppreport/output/ppArchiveDev.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TempFiles.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/output/ppFileDevConsts.h"

namespace {
// Writes the two's-complement bits of V least significant byte first; for example, 0x01020304 is
// stored as 04 03 02 01.
void PutLE32(uint8_t* P, int32_t V) {
  const uint32_t U = static_cast<uint32_t>(V);
  for (int I = 0; I < 4; ++I) P[I] = static_cast<uint8_t>(U >> (8 * I));
}
}  // namespace

const TClassInfo& TppArchiveDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppArchiveDevice>("TppArchiveDevice", &TppFileDevice::StaticClassInfo())
                                     .Prop("KeepOutlineOnLastPageOnly", &TppArchiveDevice::KeepOutlineOnLastPageOnly,
                                           &TppArchiveDevice::SetKeepOutlineOnLastPageOnly)
                                     .Default(true);
  return Info;
}

TppArchiveDevice::TppArchiveDevice(TComponent* AOwner) : TppFileDevice(AOwner) {}

TppArchiveDevice::~TppArchiveDevice() { FreeTempStream(); }

std::string TppArchiveDevice::GetFileDescription(TppLanguageType) { return LanguageString(34); }

void TppArchiveDevice::Destroying() {
  FreeTempStream();
  TppFileDevice::Destroying();
}

// Closes the stream before unlinking the file, and clears the name so repeated calls do nothing
// further.
void TppArchiveDevice::FreeTempStream() {
  FTempStream.reset();
  if (!FTempName.empty()) ::unlink(FTempName.c_str());
  FTempName.clear();
  FTempSize = 0;
}

// If the base device yields no output stream, no temporary file is made, and WritePage and EndJob
// then skip all archive work.
void TppArchiveDevice::StartJob() {
  if (Busy()) return;
  TppFileDevice::StartJob();
  // Without an output stream there is nothing to archive into.
  if (!OutputStream()) return;
  try {
    // Written and read back through the descriptor that made it, never opened again by name.
    std::unique_ptr<TTempFileStream> Made = CreateTempFile(GetTempPath(), "arc");
    FTempName = Made->FileName();
    FTempStream = std::move(Made);
  } catch (const Exception&) {
    CancelJob();
    throw EPrintError(FormatLanguageString(67, {GetTempPath() + "arc"}));
  }
  // If reserving the header throws, the job is cancelled, which also removes the temporary file
  // made above.
  auto Undo = TOnException([this] { CancelJob(); });
  // FStart lets FinishArchive seek back to the header, even when the output stream already held
  // bytes before the archive.
  FStart = OutputStream()->Position();
  const uint8_t Room[4] = {};
  WriteToFile(Room, 4);
}

void TppArchiveDevice::ReceivePage(TppPage* Page) {
  TppFileDevice::ReceivePage(Page);
  // UpdateStatus still runs for message pages, but only report pages enter the archive.
  if (!Page || !Busy() || Cancelled() || !IsRequestedPage()) return;
  UpdateStatus(Page);
  if (!IsMessagePage()) WritePage(*Page);
}

void TppArchiveDevice::WritePage(TppPage& Page) {
  if (!OutputStream() || !FTempStream) return;
  // The outline goes from a copy: the page handed in is the publisher's, other devices see it.
  TppPage* Stored = &Page;
  std::unique_ptr<TppPage, TComponentDeleter> Copy;
  // A copy is made only when there is an outline command to strip, so most pages are serialized as
  // handed in.
  if (FKeepOutlineOnLastPageOnly && !Page.LastPage() && Page.GetOutlineDrawCommand()) {
    Copy.reset(new TppPage(nullptr));
    Copy->Assign(&Page);
    Copy->GetOutlineDrawCommand()->Free();
    Stored = Copy.get();
  }
  auto Fail = TOnException([this] {
    // Neither a cut archive nor the temporary file stays.
    FailJob();
    FreeTempStream();
  });
  // Page offsets are signed 32-bit numbers.
  if (FTempSize > INT32_MAX) throw EWriteError(SppArchiveTooLarge);
  FPageBytes.Clear();
  WriteComponentToStream(FPageBytes, Stored);
  uint8_t Entry[8];
  PutLE32(Entry, static_cast<int32_t>(FTempSize));
  PutLE32(Entry + 4, Page.AbsolutePageNo());
  WriteToFile(Entry, 8);
  FTempStream->WriteBuffer(FPageBytes.Memory(), FPageBytes.Size());
  FTempSize += FPageBytes.Size();
}

// P is everything written since FStart, so with 3 pages it is 4 + 8 × 3 = 28; the page streams are
// then copied in 64 KiB chunks.
void TppArchiveDevice::FinishArchive() {
  TStream& Out = *OutputStream();
  const int64_t P = Out.Position() - FStart;
  if (P > INT32_MAX) throw EWriteError(SppArchiveTooLarge);
  FTempStream->SetPosition(0);
  std::vector<uint8_t> Buffer(1 << 16);
  for (int64_t Left = FTempSize; Left > 0;) {
    const int64_t N = std::min<int64_t>(Left, static_cast<int64_t>(Buffer.size()));
    FTempStream->ReadBuffer(Buffer.data(), N);
    WriteToFile(Buffer.data(), N);
    Left -= N;
  }
  uint8_t Header[4];
  PutLE32(Header, static_cast<int32_t>(P));
  Out.SetPosition(FStart);
  WriteToFile(Header, 4);
  // Returns to the end so that anything the base device writes afterwards follows the page area
  // rather than overwriting it.
  Out.Seek(0, soEnd);
}

void TppArchiveDevice::EndJob() {
  // The archive is completed only for a job that ran cleanly and still has both streams.
  if (Busy() && !Cancelled() && !WriteFailed() && OutputStream() && FTempStream) {
    try {
      FinishArchive();
    } catch (...) {
      FailJob();
      FreeTempStream();
      // The base EndJob still runs before the error is rethrown, so the job does not stay busy.
      TppFileDevice::EndJob();
      throw;
    }
  }
  FreeTempStream();
  TppFileDevice::EndJob();
}

void TppArchiveDevice::CancelJob() {
  FreeTempStream();
  TppFileDevice::CancelJob();
}
