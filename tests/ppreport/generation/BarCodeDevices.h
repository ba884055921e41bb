#pragma once
// Raster devices over a bitmap for the barcode draw command: a printer at any resolution and a
// screen at the screen's resolution with a zoom, computing rectangles as the printer and screen
// devices do and recording the borders asked for. The page bitmap is written to a grey PNG for zbarimg.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/RtlMath.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/generation/ppBarCodDrwCmd.h"
#include "tests/ppreport/generation/BarCodeReaders.h"

namespace bctest {

// Width and Height of the symbol as the screen measures it.
inline void SizeForScreen(TppDrawBarCode& C) {
  TBitmap B(1, 1);
  C.MeasureOnCanvas(B.Canvas());
  const bool Vertical = C.Orientation() == orTopToBottom || C.Orientation() == orBottomToTop;
  const int EW = Vertical ? C.TotalHeight() : C.TotalWidth(), EH = Vertical ? C.TotalWidth() : C.TotalHeight();
  C.SetWidth(ConvertToMicrons(utScreenPixels, ppHorizontal, nullptr, static_cast<float>(EW)));
  C.SetHeight(ConvertToMicrons(utScreenPixels, ppVertical, nullptr, static_cast<float>(EH)));
}

class TBitmapDevice : public TppRasterDevice, private IppPrinterResolution {
public:
  // A page of Width x Height pixels at Ppi, white. A screen device draws at the screen's resolution
  // times Zoom; its page is given in device pixels all the same.
  TBitmapDevice(TppRasterKind Kind, int Width, int Height, int Ppi, double Zoom = 1)
      : TppRasterDevice(nullptr), Page(Width, Height), FKind(Kind), FPpi(Ppi), FZoom(Zoom),
        FDc(CreateBitmapDC(Page, Ppi, Ppi)), FCanvas(std::make_unique<TCanvas>(FDc.get())) {}

  TBitmap Page;
  std::vector<TRect> Borders;

  TppRasterKind RasterKind() const override { return FKind; }
  TCanvas* DeviceCanvas() override { return FCanvas.get(); }
  TPoint DevicePixelsPerInch() const override { return GetPixelsPerInch(); }
  double ScaleX() const override { return FZoom; }
  void ComputeDrawRect(TppDrawCommand& C) override {
    if (FKind == rkPrinter) {
      const auto At = [&](int32_t V, int Axis) {
        return static_cast<int>(Trunc(ConvertFromMicrons(V, utPrinterPixels, Axis, this)));
      };
      C.SetDrawRect(Rect(At(C.Left(), ppHorizontal), At(C.Top(), ppVertical), At(C.Left() + C.Width(), ppHorizontal),
                         At(C.Top() + C.Height(), ppVertical)));
      return;
    }
    const auto Sp = [&](int32_t V, int Axis) {
      return static_cast<long double>(Trunc(ConvertFromMicrons(V, utScreenPixels, Axis, nullptr)));
    };
    const long double a = Sp(C.Left(), ppHorizontal), b = Sp(C.Top(), ppVertical);
    const long double c = Sp(C.Width(), ppHorizontal), d = Sp(C.Height(), ppVertical);
    C.SetDrawRect(Rect(static_cast<int>(Round(a * FZoom)), static_cast<int>(Round(b * FZoom)),
                       static_cast<int>(Round((a + c) * FZoom)), static_cast<int>(Round((b + d) * FZoom))));
  }
  void DrawBorder(TppDrawCommand& C, const TRect& R) override {
    if (C.Border()->Visible()) Borders.push_back(R);
  }

  // The page cut to what was drawn on it with a white margin of Margin pixels (10 mm at 300 dpi by
  // default, the white the symbols have on the page before them), so that zbarimg scans no more of
  // the empty page than the quiet zones need. A page with nothing drawn is written whole.
  void WritePng(const std::string& Path, int Margin = 118) {
    int L = Page.Width(), T = Page.Height(), R = -1, B = -1;
    for (int Y = 0; Y < Page.Height(); ++Y) {
      const uint32_t* Row = Page.ScanLine(Y);
      for (int X = 0; X < Page.Width(); ++X)
        if (((Row[X] >> 8) & 0xFF) != 0xFF) {
          L = std::min(L, X);
          R = std::max(R, X);
          T = std::min(T, Y);
          B = std::max(B, Y);
        }
    }
    if (R < 0) {
      L = T = 0;
      R = Page.Width() - 1;
      B = Page.Height() - 1;
    } else {
      L = std::max(0, L - Margin);
      T = std::max(0, T - Margin);
      R = std::min(Page.Width() - 1, R + Margin);
      B = std::min(Page.Height() - 1, B + Margin);
    }
    WriteGreyPng(Path, R - L + 1, B - T + 1, GreyOf(L, T, R - L + 1, B - T + 1));
  }
  // The pixel as 0x00RRGGBB.
  uint32_t At(int X, int Y) { return Page.ScanLine(Y)[X] & 0xFFFFFF; }

private:
  // A rectangle of the page as grey bytes (the green channel), row by row.
  std::string GreyOf(int Left, int Top, int Width, int Height) {
    std::string G(static_cast<size_t>(Width) * Height, '\0');
    char* Out = G.data();
    for (int Y = Top; Y < Top + Height; ++Y) {
      const uint32_t* Row = Page.ScanLine(Y);
      for (int X = Left; X < Left + Width; ++X) *Out++ = static_cast<char>((Row[X] >> 8) & 0xFF);
    }
    return G;
  }
  TPoint GetPixelsPerInch() const override {
    return FKind == rkPrinter ? TPoint{FPpi, FPpi} : TPoint{ScreenPixelsPerInch(), ScreenPixelsPerInch()};
  }

  TppRasterKind FKind;
  int FPpi;
  double FZoom;
  std::unique_ptr<TDeviceContext> FDc;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace bctest
