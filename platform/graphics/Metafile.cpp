/*
 * Loads, saves and draws a metafile whose drawable form is the EMF bytes in FData; a placeable WMF
 * is played through the EMF recorder as it loads, and its own bytes are kept in FWmf for saving.
 * Loading either checks an EMF header and reads exactly the total size it gives, or hands over to
 * LoadWmf. SetData and TakeFrame take the frame size in hundredths of a millimetre from the
 * header, and Width and Height convert it to screen pixels. TMetafileCanvas records onto a
 * TEmfRecorderDC, and End gives the finished bytes to the metafile while keeping the size set
 * beforehand.
 */
#include "platform/graphics/Metafile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/classes/ByteReader.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecorder.h"
#include "platform/graphics/WmfPlayer.h"
#include "platform/graphics/WmfRecorder.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/rtl/SysUtils.h"

// Checks the fixed part of an EMF header and returns the file's byte count.
static uint32_t CheckedTotalSize(const uint8_t* Head) {
  // Offsets 0, 4, 40 and 48 hold the record type, header size, signature and total byte count; the
  // header size must cover the fixed part, and the total must cover the header.
  TByteReader R(Head, TMetafile::MinHeaderSize);
  uint32_t Type = R.U32(0), HeaderSize = R.U32(4);
  uint32_t Sig = R.U32(40), Total = R.U32(48);
  if (Type != TMetafile::EmrHeader || Sig != TMetafile::EmfSignature || HeaderSize < TMetafile::MinHeaderSize ||
      Total < HeaderSize)
    throw EInvalidGraphic(SInvalidMetafile);
  return Total;
}

void TMetafile::LoadFromStream(TStream& Stream) {
  uint8_t Head[MinHeaderSize];
  const int64_t Start = Stream.Position();
  const int64_t Got = Stream.Read(Head, sizeof Head);
  // A placeable WMF is recognised by its first four bytes alone, so a stream shorter than the EMF
  // header can still reach LoadWmf, which reads again from Start.
  if (Got >= 4 && TByteReader(Head, 4).U32(0) == WmfPlaceableKey) {
    Stream.SetPosition(Start);
    return LoadWmf(Stream);
  }
  if (Got != static_cast<int64_t>(sizeof Head)) throw EInvalidGraphic(SInvalidMetafile);
  uint32_t Total = CheckedTotalSize(Head);
  // Never allocate more than the stream can still give.
  int64_t Left = Stream.Size() - Stream.Position();
  if (static_cast<int64_t>(Total) - MinHeaderSize > Left) throw EInvalidGraphic(SInvalidMetafile);
  std::vector<uint8_t> Bytes(Total);
  std::memcpy(Bytes.data(), Head, sizeof Head);
  if (Stream.Read(Bytes.data() + sizeof Head, Total - sizeof Head) != static_cast<int64_t>(Total - sizeof Head))
    throw EInvalidGraphic(SInvalidMetafile);
  // FWmf is cleared so that a later save with Enhanced false converts these bytes instead of
  // writing a WMF kept from an earlier load.
  FData = std::move(Bytes);
  FWmf.clear();
  TakeFrame();
}

// A placeable header (key, handle, bounds, units an inch, reserved, checksum), then the metafile
// header, whose size in words counts the whole metafile.
void TMetafile::LoadWmf(TStream& Stream) {
  uint8_t Head[40];
  if (Stream.Read(Head, sizeof Head) != static_cast<int64_t>(sizeof Head)) throw EInvalidGraphic(SInvalidMetafile);
  const TByteReader H(Head, sizeof Head);
  // Bounds are signed 16-bit values at 6 (left), 8 (top), 10 (right) and 12 (bottom), with units
  // an inch at 14; the differences are taken in 64 bits so they cannot overflow.
  const int64_t W = int64_t{H.I16(10)} - H.I16(6), Ht = int64_t{H.I16(12)} - H.I16(8), Inch = H.U16(14);
  // The word count at offset 28 lies in the metafile header after the 22-byte placeable header and
  // doubles to bytes; for example, 500 words give 22 + 1000 = 1022 bytes.
  const uint64_t Total = 22 + uint64_t{H.U32(28)} * 2;
  if (!IsWmf(Head, sizeof Head) || W <= 0 || Ht <= 0 || Inch == 0 || Total < sizeof Head ||
      Total - sizeof Head > static_cast<uint64_t>(std::max<int64_t>(Stream.Size() - Stream.Position(), 0)))
    throw EInvalidGraphic(SInvalidMetafile);
  std::vector<uint8_t> Wmf(static_cast<size_t>(Total));
  std::memcpy(Wmf.data(), Head, sizeof Head);
  Stream.ReadBuffer(Wmf.data() + sizeof Head, static_cast<int64_t>(Total - sizeof Head));
  // Rounded hundredths of a millimetre: a width of 1440 at 1440 units an inch gives (1440*2540 +
  // 720) / 1440 = 2540.
  const int MMW = static_cast<int>((W * 2540 + Inch / 2) / Inch), MMH = static_cast<int>((Ht * 2540 + Inch / 2) / Inch);
  // Played onto the screen's pixels; the player's transform keeps the metafile's own units.
  TEmfRecorderDC Recorder(Rect(0, 0, std::max(MMW, 1), std::max(MMH, 1)));
  const int Ppi = Recorder.PixelsPerInchX();
  // The play rectangle is the bounds in recorder pixels, each side at least 1; for example, 1440
  // units at 1440 an inch and 96 pixels an inch give 96.
  PlayWinMetaFile(Recorder, Wmf.data(), Wmf.size(),
                  Rect(0, 0, std::max<int>(1, static_cast<int>(W * Ppi / Inch)), std::max<int>(1, static_cast<int>(Ht * Ppi / Inch))));
  FData = Recorder.Finish();
  // Enhanced becomes false so that SaveToStream writes back these WMF bytes rather than the
  // recorded EMF.
  FWmf = std::move(Wmf);
  FMMWidth = std::max(MMW, 1);
  FMMHeight = std::max(MMH, 1);
  FEnhanced = false;
}

void TMetafile::SaveToStream(TStream& Stream) const {
  // An empty metafile writes nothing. With Enhanced false, the kept WMF is written as it came;
  // when it has been dropped, a WMF is converted from the EMF at the current frame size.
  if (FData.empty()) return;
  if (!FEnhanced && !FWmf.empty()) {
    Stream.WriteBuffer(FWmf.data(), static_cast<int64_t>(FWmf.size()));
    return;
  }
  if (!FEnhanced) {
    const std::vector<uint8_t> Wmf = EmfToWmf(FData, FMMWidth, FMMHeight);
    Stream.WriteBuffer(Wmf.data(), static_cast<int64_t>(Wmf.size()));
    return;
  }
  Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMetafile::SetData(std::vector<uint8_t> Bytes) {
  // Unlike LoadFromStream, the header's total must equal the vector's size exactly, so both
  // trailing and missing bytes are refused.
  if (Bytes.size() < MinHeaderSize || CheckedTotalSize(Bytes.data()) != Bytes.size()) throw EInvalidGraphic(SInvalidMetafile);
  FData = std::move(Bytes);
  FWmf.clear();
  TakeFrame();
}

void TMetafile::Clear() {
  FData.clear();
  FWmf.clear();
  FMMWidth = FMMHeight = 0;
}

void TMetafile::TakeFrame() {
  TByteReader R(FData.data(), FData.size());
  // A damaged frame must not overflow: the difference is taken wide and bounded.
  auto Span = [](int64_t A, int64_t B) { return static_cast<int>(std::clamp<int64_t>(B - A, INT32_MIN, INT32_MAX)); };
  // The frame rectangle sits at offsets 24, 28, 32 and 36 (left, top, right, bottom); a frame from
  // -5 to 2000 gives a width of 2005.
  FMMWidth = Span(R.I32(24), R.I32(32));
  FMMHeight = Span(R.I32(28), R.I32(36));
}

// Pixels and hundredths of a millimetre convert at the screen's resolution, rounding as MulDiv does.
static int MulDiv(int A, int B, int C) {
  long long P = static_cast<long long>(A) * B;
  // Half of C is added away from zero before the division truncates, so 1000 hundredths at 96
  // pixels an inch give (96000 + 1270) / 2540 = 38.
  return static_cast<int>((P >= 0 ? P + C / 2 : P - C / 2) / C);
}

int TMetafile::Width() const { return MulDiv(FMMWidth, ScreenPixelsPerInch(), 2540); }
int TMetafile::Height() const { return MulDiv(FMMHeight, ScreenPixelsPerInch(), 2540); }
void TMetafile::SetWidth(int Pixels) { SetMMWidth(MulDiv(Pixels, 2540, ScreenPixelsPerInch())); }
void TMetafile::SetHeight(int Pixels) { SetMMHeight(MulDiv(Pixels, 2540, ScreenPixelsPerInch())); }
// A Windows metafile of another size is written anew from the EMF.
void TMetafile::SetMMWidth(int V) {
  if (V != FMMWidth) FWmf.clear();
  FMMWidth = V;
}
void TMetafile::SetMMHeight(int V) {
  if (V != FMMHeight) FWmf.clear();
  FMMHeight = V;
}
int TMetafile::MMWidth() const { return FMMWidth; }
int TMetafile::MMHeight() const { return FMMHeight; }

void TMetafile::Draw(TCanvas& Canvas, const TRect& R) {
  // Without a device handle nothing plays.
  if (FData.empty() || !Canvas.Handle()) return;
  Canvas.RequiredState();
  PlayEnhMetaFile(*Canvas.Handle(), FData.data(), FData.size(), R);
  // The player restores the device state; the canvas selects its tools again.
  Canvas.Refresh();
}

TMetafileCanvas::TMetafileCanvas(TMetafile& Metafile)
    : FMetafile(&Metafile),
      FRecorder(std::make_unique<TEmfRecorderDC>(Rect(0, 0, Metafile.MMWidth(), Metafile.MMHeight()))) {
  SetHandle(FRecorder.get());
}

TMetafileCanvas::~TMetafileCanvas() { End(); }

void TMetafileCanvas::End() {
  if (!FRecorder) return;
  // The handle is detached before Finish, so the canvas no longer writes into the recorder.
  SetHandle(nullptr);
  // The size is read before SetData, whose TakeFrame replaces it with the recorded frame; it is
  // restored only when both sides were positive, so an unsized metafile keeps the drawing's
  // bounds.
  int W = FMetafile->MMWidth(), H = FMetafile->MMHeight();
  FMetafile->SetData(FRecorder->Finish());
  if (W > 0 && H > 0) {
    FMetafile->SetMMWidth(W);
    FMetafile->SetMMHeight(H);
  }
  // With the recorder gone, End returns at once, so the destructor after an explicit End does
  // nothing.
  FRecorder.reset();
}
