#pragma once
// Device-independent bitmaps as EMF records (and BMP files) carry them.
#include <cstdint>
#include <vector>

#include "platform/classes/ByteReader.h"
#include "platform/graphics/DeviceContext.h"

struct TDibImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, top row first
  TDibView View() const { return TDibView{Width, Height, Pixels.data()}; }
};

// Decodes a BITMAPINFO (header and colour table) and its bits: 1, 4, 8, 16,
// 24 and 32 bits per pixel, BI_RGB and BI_BITFIELDS, and run-length coded
// 8 and 4 bits (BI_RLE8, BI_RLE4). Raises EReadError on
// bytes that do not fit; EInvalidGraphic on a kind it does not decode. With a Reduction (a power of
// two) the pixels are kept reduced as they are decoded (TReducedRows, PictureBudget.h): the size is
// ceil(width / Reduction) x ceil(height / Reduction), and a run-length bitmap costs its bytes and the
// reduced pixels, whatever size it declares.
TDibImage DecodeDib(const TByteReader& Info, const TByteReader& Bits, int Reduction = 1);

// A metafile record's bitmap (Info: its BITMAPINFO, Bits: its bits) drawn from Src (counted from
// the top; FromBottom: from the lower-left corner of a bottom-up bitmap, as records count) onto
// Dest: handed over packed to a device that keeps such bitmaps (a recorder), else decoded reduced to
// what Dest takes on the device, so that a few bytes declaring a large bitmap cost what is drawn.
void StretchDibRecord(TDeviceContext& Dc, const TRect& Dest, const TRect& Src, const TByteReader& Info,
                      const TByteReader& Bits, uint32_t Rop, bool FromBottom);
