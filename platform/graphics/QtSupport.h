#pragma once
// Qt helpers private to the graphics backends (never included above platform/).
#include <QImage>
#include <QRawFont>
#include <cstddef>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DeviceContext.h"

namespace QtSupport {
// Raises EInvalidOperation unless InitializeGraphics ran (GraphicsInit.h).
void RequireGraphics();
// The raw font of a logical font at a pixel em size (cached for the calling
// thread: a face is never used by two threads at once; a shared copy, so the
// caller keeps it while the cache is trimmed).
QRawFont RawFont(const TLogFont& Font, double PixelEm);
// How many raw fonts and shaped runs (which hold raw fonts) all threads' caches
// hold (for tests; the other threads must not be measuring meanwhile).
size_t CachedRawFonts();
// A decoded image as 32-bit pixels.
TBitmap ToBitmap(const QImage& Image);
}  // namespace QtSupport
