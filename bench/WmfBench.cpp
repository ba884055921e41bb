// Playing Windows metafiles made of object records, as drawing programs write a page of many pens
// and brushes: 256 KB, 512 KB and 1 MB of them, played into an A4 image at 96 pixels per inch. The
// time must grow with the bytes (twice the bytes about twice the time). Prints medians; not a test.
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "platform/app/Application.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/graphics/WmfPlayer.h"

namespace {
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

struct TWmf {
  std::vector<uint8_t> B;
  void U16(int V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
  void U32(uint32_t V) { U16(int(V & 0xFFFF)), U16(int(V >> 16)); }
  void Rec(int Function, std::initializer_list<int> Words) {
    U32(3 + static_cast<uint32_t>(Words.size())), U16(Function);
    for (int W : Words) U16(W);
  }
};

// Pens in new slots, every third one deleted again and every tenth drawn with, up to Bytes.
std::vector<uint8_t> ManyObjects(size_t Bytes) {
  TWmf W;
  W.U32(0x9AC6CDD7), W.U16(0), W.U16(0), W.U16(0), W.U16(8000), W.U16(11000), W.U16(1000), W.U32(0), W.U16(0);
  W.U16(1), W.U16(9), W.U16(0x0300), W.U32(0), W.U16(0), W.U32(0), W.U16(0);
  for (int I = 0; W.B.size() < Bytes; ++I) {
    W.Rec(0x02FA, {0, 1, 0, I & 0xFF, 0});  // a pen in the next free slot
    const int Slot = I - I / 3;             // slots in use so far (a third were deleted)
    if (I % 3 == 2) W.Rec(0x01F0, {Slot - 1});
    if (I % 10 == 0) W.Rec(0x012D, {Slot - 1}), W.Rec(0x0213, {(I * 7) % 11000, (I * 13) % 8000});
  }
  W.Rec(0, {});
  const uint32_t Words = static_cast<uint32_t>((W.B.size() - 22) / 2);
  for (int I = 0; I < 4; ++I) W.B[28 + I] = uint8_t(Words >> (8 * I));
  return W.B;
}
}  // namespace

int main(int argc, char** argv) {
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  QImage Img(794, 1123, QImage::Format_RGB32);
  for (size_t Kb : {256, 512, 1024}) {
    const std::vector<uint8_t> Wmf = ManyObjects(Kb * 1024);
    std::vector<double> Play;
    TEmfPlayResult R;
    for (int I = 0; I < 5; ++I) {
      Img.fill(Qt::white);
      const auto T0 = Clock::now();
      {
        TQtPainterDC Dc(&Img, 96, 96);
        R = PlayWinMetaFile(Dc, Wmf.data(), Wmf.size(), TRect{0, 0, 794, 1123});
      }
      Play.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    }
    std::printf("WMF of %zu KB, %d records (%d failed): played in %.1f ms median\n", Kb, R.Played, R.Failed,
                Median(Play));
  }
  FinalizeApplication();
  return 0;
}
