#pragma once
// Plays a Windows metafile (placeable or not) onto any device context, its window mapped onto
// Dest: the records of drawings as word processors and this project's WMF recorder write them
// (objects, lines and shapes, text, clip rectangles, stretched bitmaps). Records it does not know
// are counted and skipped; a record cut short stops the play.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/EmfPlayer.h"

// The first four bytes of a placeable WMF (little-endian).
inline constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;

// True when the bytes start as a WMF does (a placeable header, or a metafile header).
bool IsWmf(const uint8_t* Data, size_t Size);
// Raises EInvalidGraphic when the bytes are no WMF.
TEmfPlayResult PlayWinMetaFile(TDeviceContext& Dc, const uint8_t* Data, size_t Size, const TRect& Dest);
