#pragma once
// Raster pictures: TPngImage, TGIFImage (the first frame) and TIcon (its largest image). The bytes
// are kept as loaded (shared by copies) and saved back unchanged; they are decoded when drawn (or
// asked for), PNG and GIF by our own decoders (RasterDecode.h) a row at a time, into the picture
// cache (PictureBudget.h) at the size drawn, and the pixels keep their alpha. PNG and GIF are in the
// graphic class registry only when this Qt has a reader for their format too (the clipboard and
// other programs' files go through Qt).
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
  // The pixels with their alpha (0xAARRGGBB) at the natural size; null for a body that does not decode.
  std::shared_ptr<const TBitmap> Image() const;
  // The pixels reduced by halves as far as they still cover Width x Height.
  std::shared_ptr<const TBitmap> DecodedPixels(int Width = 0, int Height = 0) const override;
  const std::vector<uint8_t>& Data() const;
  // Draws nothing for a body that does not decode (the devices of a run ask CheckDecodes first).
  void Draw(TCanvas& Canvas, const TRect& R) override;
  // Reads from the stream's position to its end and checks the file's structure and declared size
  // (nothing is decoded); raises EInvalidGraphic for bytes that are not a whole file of the format,
  // and for a picture whose size passes the budget (naming it).
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;

protected:
  // What a file's headers declare: the picture's own size, and the largest picture a decoder
  // allocates for it (a GIF's images may reach past its screen).
  struct TDeclared {
    int64_t Width = 0, Height = 0, LargestWidth = 0, LargestHeight = 0;
  };
  const TLazyPixels* LazyPixels() const override { return &FImage; }
  // The format's name ("PNG", "GIF", "ICO") and the message of a refused picture.
  virtual const char* Format() const = 0;
  virtual const char* InvalidMessage() const = 0;
  // The pixels of whole bytes of the format, reduced by Reduction (a power of two) or, for a decoder
  // that does not reduce as it goes, whole (the caller reduces them); raises
  // EInvalidGraphic(InvalidMessage()).
  virtual TBitmap Decode(const std::vector<uint8_t>& Data, int Reduction) const = 0;
  // Whether Decode reduces as it goes for these bytes (its pixels then never take the whole size).
  virtual bool Reduces(const std::vector<uint8_t>&) const { return false; }
  // Whether the bytes hold the whole structure of a file of the format (every block to its end),
  // and what its headers declare.
  virtual bool WholeFile(const std::vector<uint8_t>& Data, TDeclared& Declared) const = 0;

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
  TBitmap Decode(const std::vector<uint8_t>& Data, int Reduction) const override;
  bool Reduces(const std::vector<uint8_t>& Data) const override;
  bool WholeFile(const std::vector<uint8_t>& Data, TDeclared& Declared) const override;
};

class TGIFImage : public TRasterImage {
public:
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TGIFImage>(*this); }
  const char* ClassName() const override { return "TGIFImage"; }

protected:
  const char* Format() const override { return "GIF"; }
  const char* InvalidMessage() const override;
  TBitmap Decode(const std::vector<uint8_t>& Data, int Reduction) const override;
  bool WholeFile(const std::vector<uint8_t>& Data, TDeclared& Declared) const override;
};

// An icon: its largest image is the one drawn, decoded through Qt. Loading checks the directory
// and each image's own header (an icon whose images lie outside its bytes, or one that passes the
// picture budget, is refused).
class TIcon : public TRasterImage {
public:
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }
  const char* ClassName() const override { return "TIcon"; }

protected:
  const char* Format() const override { return "ICO"; }
  const char* InvalidMessage() const override;
  TBitmap Decode(const std::vector<uint8_t>& Data, int Reduction) const override;
  bool WholeFile(const std::vector<uint8_t>& Data, TDeclared& Declared) const override;
};

// True when this Qt reads the format ("PNG", "GIF").
bool RasterFormatReadable(const char* Format);
