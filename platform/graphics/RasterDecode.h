#pragma once
// The decoders of the PNG and GIF bytes TRasterImage keeps. They write straight into the picture's
// pixels (0xAARRGGBB, 8 bits a channel, alpha not premultiplied) a row at a time, so decoding
// takes the picture's pixels and a few rows, whatever the file's depth. The bytes' structure was
// checked when they were loaded; a body that does not decode (a compressed stream that does not
// inflate, codes that lead nowhere, fewer pixels than the header declares) raises
// EInvalidGraphic(Invalid).
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Bitmap.h"

// A PNG of any colour type and depth (16-bit samples are rounded to 8), interlaced or not, with its
// transparency chunk; the first image of a GIF on a canvas of the screen's size (transparent where
// the image does not cover it), interlaced or not.
// A PNG that is not interlaced is kept reduced by Reduction as it decodes (TReducedRows); an
// interlaced one is decoded whole.
TBitmap DecodePng(const uint8_t* Data, size_t Size, const char* Invalid, int Reduction = 1);
bool PngInterlaced(const uint8_t* Data, size_t Size);
TBitmap DecodeGif(const uint8_t* Data, size_t Size, const char* Invalid);
// The size a PNG's header declares and whether the header is one a decoder reads (known colour
// type, depth and interlace method).
bool PngHeader(const uint8_t* Data, size_t Size, int64_t& Width, int64_t& Height);
