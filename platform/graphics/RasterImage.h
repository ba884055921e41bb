#pragma once
// Raster pictures: TPngImage and TGIFImage (the first frame). The bytes are kept as loaded (shared
// by copies) and saved back unchanged; they are decoded when drawn (or asked for) by our own
// decoders (RasterDecode.h), a row at a time, into the picture cache (PictureBudget.h), and the
// pixels keep their alpha. Each class is in the graphic class registry only when this Qt has a
// reader for its format too (the clipboard and other programs' files go through Qt).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureBudget.h"

class TRasterImage : public TGraphic {
public:
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const override { return !FData || FData->empty(); }
  bool Transparent() const override { return true; }
  // The pixels with their alpha (0xAARRGGBB); null for a body that does not decode.
  std::shared_ptr<const TBitmap> Image() const;
  std::shared_ptr<const TBitmap> DecodedPixels(int Width = 0, int Height = 0) const override;
  void CheckDecodes() const override {
    if (!FImage.Decoded()) TGraphic::CheckDecodes();
  }
  const std::vector<uint8_t>& Data() const;
  // Draws nothing for a body that does not decode (the devices of a run ask CheckDecodes first).
  void Draw(TCanvas& Canvas, const TRect& R) override;
  // Reads from the stream's position to its end and checks the file's structure and declared size
  // (nothing is decoded); raises EInvalidGraphic for bytes that are not a whole file of the format,
  // and for a picture whose size passes the budget (naming it).
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;

protected:
  // The format's name ("PNG", "GIF") and the message of a refused picture.
  virtual const char* Format() const = 0;
  virtual const char* InvalidMessage() const = 0;
  // The pixels of whole bytes of the format; raises EInvalidGraphic(InvalidMessage()).
  virtual TBitmap Decode(const std::vector<uint8_t>& Data) const = 0;
  // Whether the bytes hold the whole structure of a file of the format (every block to its end);
  // Width and Height: the largest picture its headers declare (what a decoder allocates).
  virtual bool WholeFile(const std::vector<uint8_t>& Data, int64_t& Width, int64_t& Height) const = 0;

private:
  std::shared_ptr<const std::vector<uint8_t>> FData;
  int FWidth = 0, FHeight = 0;
  TLazyPixels FImage;
};

class TPngImage : public TRasterImage {
public:
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPngImage>(*this); }
  const char* ClassName() const override { return "TPngImage"; }

protected:
  const char* Format() const override { return "PNG"; }
  const char* InvalidMessage() const override;
  TBitmap Decode(const std::vector<uint8_t>& Data) const override;
  bool WholeFile(const std::vector<uint8_t>& Data, int64_t& Width, int64_t& Height) const override;
};

class TGIFImage : public TRasterImage {
public:
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TGIFImage>(*this); }
  const char* ClassName() const override { return "TGIFImage"; }

protected:
  const char* Format() const override { return "GIF"; }
  const char* InvalidMessage() const override;
  TBitmap Decode(const std::vector<uint8_t>& Data) const override;
  bool WholeFile(const std::vector<uint8_t>& Data, int64_t& Width, int64_t& Height) const override;
};

// True when this Qt reads the format ("PNG", "GIF").
bool RasterFormatReadable(const char* Format);
