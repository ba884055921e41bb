#pragma once
// TJPEGImage: JPEG bytes kept as loaded (shared by copies), decoded through libjpeg when drawn, at
// the size drawn (libjpeg reduces by eighths while decoding) and within the picture budget
// (PictureBudget.h): a picture larger than the budget loads and draws reduced.
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureBudget.h"

class TJPEGImage : public TGraphic {
public:
  TJPEGImage() = default;
  TJPEGImage(const TJPEGImage& J);
  TJPEGImage& operator=(const TJPEGImage& J);

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return !FData || FData->empty(); }
  bool Grayscale() const { return FGrayscale; }
  const std::vector<uint8_t>& Data() const;
  // Takes JPEG bytes (header checked); raises EInvalidGraphic ("JPEG inválido"), or naming the size
  // of a picture that passes the budget even reduced to an eighth.
  void SetData(std::vector<uint8_t> Bytes);
  // Encodes a bitmap; Quality 1..100.
  void CompressFrom(const TBitmap& Bitmap, int Quality = 90);
  // The decoded pixels at the natural size (reduced when that passes the budget); null for a body
  // that does not decode.
  std::shared_ptr<const TBitmap> Bitmap() const;
  // The pixels for drawing Width x Height: the least reduction that still covers it.
  std::shared_ptr<const TBitmap> DecodedPixels(int Width = 0, int Height = 0) const override;

  void Draw(TCanvas& Canvas, const TRect& R) override;
  // Reads from the stream's position to its end, as the class library does.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }
  const char* ClassName() const override { return "TJPEGImage"; }

protected:
  const TLazyPixels* LazyPixels() const override { return &FPixels; }

private:
  std::shared_ptr<const std::vector<uint8_t>> FData;
  int FWidth = 0, FHeight = 0;
  bool FGrayscale = false;
  TLazyPixels FPixels;
};
