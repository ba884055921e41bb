// Feeds arbitrary bytes to the metafile loader (EMF, or a placeable WMF played into one) and plays
// what it loaded into the run's own PDF writer, page sized by the metafile's frame as the page
// export sizes it, the document then ended. Anything but EInvalidGraphic from the loader is a
// finding; the writer takes every metafile the loader takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/MetafileFuzz.h"
#include "fuzz/PictureMemory.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/PdfDocument.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartOffscreenForFuzzing(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const picturememory::TInputBound Bound(Size, picturememory::PdfPageBytes);
  TMetafile M;
  if (!LoadFuzzedMetafile(Data, Size, M)) return 0;
  TMemoryStream Out;
  TPdfDocument Pdf(Out);
  // A page of the frame's size, within what a sheet may be (a few metres at most).
  auto Side = [](int Hmm) { return std::clamp(Hmm, 100, 500000); };
  TDeviceContext& Dc = Pdf.BeginPage(Side(M.MMWidth()), Side(M.MMHeight()));
  PlayEnhMetaFile(Dc, M.Data().data(), M.Data().size(), Rect(0, 0, Pdf.PageWidth(), Pdf.PageHeight()));
  Pdf.End();
  return 0;
}
