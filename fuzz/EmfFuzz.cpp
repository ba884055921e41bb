// Feeds arbitrary bytes to the metafile loader and the EMF player (into a small
// image, into the call log and through the WMF converter). Anything but
// EInvalidGraphic is a finding.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/MetafileFuzz.h"
#include "fuzz/PictureMemory.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/graphics/WmfRecorder.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartOffscreenForFuzzing(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const picturememory::TInputBound Bound(Size);
  TMetafile M;
  if (!LoadFuzzedMetafile(Data, Size, M)) return 0;
  static QImage Img(48, 48, QImage::Format_RGB32);
  {
    TQtPainterDC Dc(&Img, 96, 96);
    PlayEnhMetaFile(Dc, M.Data().data(), M.Data().size(), Rect(0, 0, 48, 48));
  }
  TCallLogDC Log;
  PlayEnhMetaFile(Log, M.Data().data(), M.Data().size(), Rect(0, 0, 48, 48));
  EmfToWmf(M.Data(), M.MMWidth(), M.MMHeight());
  return 0;
}
