#include "ppreport/core/ppMeasuringCanvas.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppMeasuringPrinter.h"

namespace {
// A template of thousands of unnamed labels measures each one's new caption (the user name it
// takes as it loads). A plain pointer, usable at any point of the program's end (the pp library's
// shutdown may run after the thread's own objects went); the owner lets go of what is left when
// the thread ends.
thread_local TBitmap* ScreenBitmap = nullptr;
struct TScreenBitmapOwner {
  ~TScreenBitmapOwner() { ppReleaseMeasuringBitmap(); }
};
thread_local TScreenBitmapOwner ScreenBitmapOwner;
}  // namespace

void ppReleaseMeasuringBitmap() {
  delete ScreenBitmap;
  ScreenBitmap = nullptr;
}

TppMeasuringCanvas::TppMeasuringCanvas(IppMeasuringPrinter* Printer, const TFont& Font) {
  if (Printer) FCanvas = Printer->MeasuringCanvas();
  if (FCanvas) {
    FPrinter = Printer;
    FUnit = utPrinterPixels;
  } else {
    if (!ScreenBitmap) {
      static_cast<void>(&ScreenBitmapOwner);  // made for the thread, to let go of it at its end
      ScreenBitmap = new TBitmap(1, 1);
    }
    FCanvas = &ScreenBitmap->Canvas();
  }
  FSavedFont = std::make_unique<TFont>(FCanvas->Font());
  // The font keeps its point size on the canvas: its pixels follow the canvas's resolution.
  FCanvas->Font().Assign(Font);
}

TppMeasuringCanvas::~TppMeasuringCanvas() { FCanvas->Font().Assign(*FSavedFont); }

const IppPrinterResolution* TppMeasuringCanvas::Resolution() const { return FPrinter; }

int32_t TppMeasuringCanvas::ToMicrons(int64_t Pixels, int Axis) const {
  return ConvertToMicrons(FUnit, Axis, Resolution(), static_cast<float>(Pixels));
}
