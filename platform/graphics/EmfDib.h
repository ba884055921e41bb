#pragma once
// Device-independent bitmaps as EMF records (and BMP files) carry them.
#include <cstdint>
#include <optional>

#include "platform/classes/ByteReader.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DeviceContext.h"

// What a BITMAPINFO's header declares.
struct TDibHeader {
  int64_t Width = 0, Height = 0;  // both > 0
  bool TopDown = false;
  uint16_t Bpp = 0;
  uint32_t HeaderSize = 0, Compression = 0, ClrUsed = 0;
};

// Reads the header; raises EReadError when Info does not hold it, EInvalidGraphic for a size out of
// the picture budget or a kind DecodeDib does not decode. Costs nothing of the bitmap's size.
TDibHeader ReadDibHeader(const TByteReader& Info);

// Decodes a BITMAPINFO (header and colour table) and its bits: 1, 4, 8, 16,
// 24 and 32 bits per pixel, BI_RGB and BI_BITFIELDS, and run-length coded
// 8 and 4 bits (BI_RLE8, BI_RLE4). Raises EReadError on
// bytes that do not fit; EInvalidGraphic on a kind it does not decode. With a Reduction (a power of
// two) the pixels are kept reduced as they are decoded (TReducedRows, PictureBudget.h): the size is
// ceil(width / Reduction) x ceil(height / Reduction). With a Part (counted from the top, within the
// bitmap) only that part is decoded, reduced alike. A run-length bitmap costs its bytes and the
// pixels made, whatever size it declares; another, the pixels made.
TBitmap DecodeDib(const TByteReader& Info, const TByteReader& Bits, int Reduction = 1,
                  const std::optional<TRect>& Part = std::nullopt);

// The bytes of a bitmap's BITMAPINFO (header, bit-field masks and colours) before its bits, as a
// WMF record carries the two together and its header declares them (Dib may hold fewer); raises
// EReadError when Dib does not hold the header.
uint64_t DibInfoSize(const TByteReader& Dib);

// The first row of a packed bitmap (TDibView::PackedInfo) that Src (counted from the top) takes, as a
// record gives it: from the bottom of a bottom-up bitmap, from the top of a top-down one.
int PackedDibSourceY(const TDibView& Dib, const TRect& Src);

// A metafile record's bitmap (Info: its BITMAPINFO, Bits: its bits) drawn from Src (counted from
// the top; FromBottom: from the lower-left corner of a bottom-up bitmap, as records count) onto
// Dest: handed over packed to a device that keeps such bitmaps (a recorder), else only the part Src
// takes decoded, reduced to what Dest takes on the device, so that a few bytes declaring a large
// bitmap, or a small part of one, cost what is drawn. An operation that reads no source decodes none.
void StretchDibRecord(TDeviceContext& Dc, const TRect& Dest, const TRect& Src, const TByteReader& Info,
                      const TByteReader& Bits, uint32_t Rop, bool FromBottom);
