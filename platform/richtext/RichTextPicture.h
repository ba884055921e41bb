#pragma once
// Pictures in rich text (private to the module): the size a picture takes, and drawing it.
#include "platform/graphics/DeviceContext.h"
#include "platform/richtext/RichTextFormats.h"

// Works out Width and Height from the picture's words (its own size read from its data when
// the words give none). False when the data is no picture of its kind.
bool SizeRichPicture(TRichPicture& Picture);
// Draws the picture into Dest (device units of Dc), its crops cut off.
void DrawRichPicture(TDeviceContext& Dc, const TRichPicture& Picture, const TRect& Dest);
