// Feeds arbitrary bytes to the WMF player (into a small image and into the call log), and to the
// metafile loader, which plays a placeable WMF into an EMF; what it loaded is written back as a WMF.
// Anything but EInvalidGraphic is a finding.
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "fuzz/MetafileFuzz.h"
#include "fuzz/PictureMemory.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/graphics/WmfPlayer.h"
#include "platform/graphics/WmfRecorder.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartOffscreenForFuzzing(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const picturememory::TInputBound Bound(Size);
  if (!IsWmf(Data, Size)) return 0;
  static QImage Img(48, 48, QImage::Format_RGB32);
  {
    TQtPainterDC Dc(&Img, 96, 96);
    PlayWinMetaFile(Dc, Data, Size, Rect(0, 0, 48, 48));
  }
  TCallLogDC Log;
  PlayWinMetaFile(Log, Data, Size, Rect(0, 0, 48, 48));
  TMetafile M;
  if (!LoadFuzzedMetafile(Data, Size, M)) return 0;
  EmfToWmf(M.Data(), M.MMWidth(), M.MMHeight());
  return 0;
}
