#include "platform/graphics/Picture.h"

#include <QByteArray>
#include <QImage>
#include <mutex>

#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/QtSupport.h"
#include "platform/graphics/RasterImage.h"
#include "platform/rtl/SysUtils.h"

namespace {
std::vector<uint8_t> ReadRest(TStream& Stream) {
  int64_t Left = Stream.Size() - Stream.Position();
  std::vector<uint8_t> B(static_cast<size_t>(std::max<int64_t>(Left, 0)));
  if (!B.empty()) Stream.ReadBuffer(B.data(), static_cast<int64_t>(B.size()));
  return B;
}

std::mutex RegistryLock;
std::vector<TGraphicClass>& Registry() {
  static std::vector<TGraphicClass> List;
  static bool Filled = false;
  if (!Filled) {
    Filled = true;
    auto Sig = [](std::vector<uint8_t> S) {
      return [S](const uint8_t* H, size_t N) { return N >= S.size() && std::equal(S.begin(), S.end(), H); };
    };
    List.push_back({"TBitmap", "bmp", SVBitmaps, [] { return std::make_unique<TBitmap>(); }, Sig({'B', 'M'})});
    List.push_back({"TJPEGImage", "jpg", SVJpegImageFile, [] { return std::make_unique<TJPEGImage>(); },
                    Sig({0xFF, 0xD8, 0xFF})});
    List.push_back({"TJPEGImage", "jpeg", SVJpegImageFile, [] { return std::make_unique<TJPEGImage>(); }, {}});
    List.push_back({"TMetafile", "emf", SVEnhMetafiles, [] { return std::make_unique<TMetafile>(); },
                    [](const uint8_t* H, size_t N) {
                      return N >= 44 && H[0] == 1 && H[1] == 0 && H[2] == 0 && H[3] == 0 && H[40] == ' ' &&
                             H[41] == 'E' && H[42] == 'M' && H[43] == 'F';
                    }});
    // A placeable Windows metafile: converted to an EMF as it loads.
    List.push_back({"TMetafile", "wmf", SVMetafiles, [] { return std::make_unique<TMetafile>(); },
                    Sig({0xD7, 0xCD, 0xC6, 0x9A})});
    List.push_back({"TIcon", "ico", SVIcons, [] { return std::make_unique<TIcon>(); }, Sig({0, 0, 1, 0})});
    // Formats this Qt reads (its plug-ins decide).
    if (RasterFormatReadable("PNG"))
      List.push_back({"TPngImage", "png", SVPngImages, [] { return std::make_unique<TPngImage>(); },
                      Sig({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})});
    if (RasterFormatReadable("GIF"))
      List.push_back({"TGIFImage", "gif", SVGifImages, [] { return std::make_unique<TGIFImage>(); },
                      [](const uint8_t* H, size_t N) {
                        return N >= 6 && H[0] == 'G' && H[1] == 'I' && H[2] == 'F' && H[3] == '8' &&
                               (H[4] == '7' || H[4] == '9') && H[5] == 'a';
                      }});
  }
  return List;
}
}  // namespace

void GraphicClasses::Register(const TGraphicClass& Class) {
  std::lock_guard L(RegistryLock);
  auto& R = Registry();
  for (auto& C : R)
    if (SameTextAscii(C.ClassName, Class.ClassName) && SameTextAscii(C.Extension, Class.Extension)) {
      C = Class;
      return;
    }
  R.push_back(Class);
}

const TGraphicClass* GraphicClasses::FindByClassName(const std::string& ClassName) {
  std::lock_guard L(RegistryLock);
  for (const auto& C : Registry())
    if (SameTextAscii(C.ClassName, ClassName)) return &C;
  return nullptr;
}

const TGraphicClass* GraphicClasses::FindByExtension(const std::string& Extension) {
  std::string E = Extension;
  if (!E.empty() && E[0] == '.') E.erase(0, 1);
  std::lock_guard L(RegistryLock);
  for (const auto& C : Registry())
    if (SameTextAscii(C.Extension, E)) return &C;
  return nullptr;
}

const TGraphicClass* GraphicClasses::Recognise(const uint8_t* Head, size_t Size) {
  std::lock_guard L(RegistryLock);
  for (const auto& C : Registry())
    if (C.Recognises && C.Recognises(Head, Size)) return &C;
  return nullptr;
}

std::vector<TGraphicClass> GraphicClasses::All() {
  std::lock_guard L(RegistryLock);
  return Registry();
}

void TIcon::Draw(TCanvas& Canvas, const TRect& R) {
  const std::shared_ptr<const TBitmap> Pixels = Image();
  if (!Pixels || Pixels->Empty()) return;
  TDibView V = Pixels->Dib();
  V.HasAlpha = true;
  Canvas.StretchDIB(R, Rect(0, 0, Pixels->Width(), Pixels->Height()), V);
}

namespace {
uint32_t Little32(const uint8_t* P) { return P[0] | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24); }
uint32_t Big32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }
}  // namespace

void TIcon::LoadFromStream(TStream& Stream) {
  std::vector<uint8_t> B = ReadRest(Stream);
  if (B.size() < 6 || B[0] || B[1] || B[2] != 1 || B[3]) throw EInvalidGraphic(SInvalidIcon);
  const size_t Count = B[4] | (size_t(B[5]) << 8);
  if (Count == 0 || (B.size() - 6) / 16 < Count) throw EInvalidGraphic(SInvalidIcon);
  // Each image's own header declares its size (the directory's bytes stop at 256): a PNG's IHDR,
  // or a bitmap header whose height counts the mask too. The largest is the one drawn.
  int64_t Width = 0, Height = 0;
  for (size_t I = 0; I < Count; ++I) {
    const uint8_t* E = &B[6 + 16 * I];
    const uint32_t Size = Little32(E + 8), At = Little32(E + 12);
    if (At > B.size() || Size > B.size() - At || Size < 24) throw EInvalidGraphic(SInvalidIcon);
    const uint8_t* Image = &B[At];
    int64_t W = 0, H = 0;
    if (Image[0] == 0x89 && Image[1] == 'P' && Image[2] == 'N' && Image[3] == 'G') {
      W = Big32(Image + 16);
      H = Big32(Image + 20);
    } else {
      W = static_cast<int32_t>(Little32(Image + 4));
      H = static_cast<int32_t>(Little32(Image + 8)) / 2;
      if (H < 0) H = -H;
    }
    picturebudget::Check("ICO", W, H);
    if (W * H > Width * Height) Width = W, Height = H;
  }
  FData = std::make_shared<const std::vector<uint8_t>>(std::move(B));
  FWidth = static_cast<int>(Width);
  FHeight = static_cast<int>(Height);
  FImage.Reset();
}

std::shared_ptr<const TBitmap> TIcon::DecodedPixels(int, int) const {
  if (Empty()) return nullptr;
  return FImage.Get(int64_t(FWidth) * FHeight * 4, [this] {
    QtSupport::RequireGraphics();
    QImage Img;
    if (!Img.loadFromData(reinterpret_cast<const uchar*>(FData->data()), static_cast<int>(FData->size()), "ICO"))
      throw EInvalidGraphic(SInvalidIcon);
    return QtSupport::ToBitmap(Img);
  });
}

std::shared_ptr<const TBitmap> TIcon::Image() const {
  try {
    return DecodedPixels();
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

void TIcon::SaveToStream(TStream& Stream) const {
  if (!Empty()) Stream.WriteBuffer(FData->data(), static_cast<int64_t>(FData->size()));
}

void TPicture::SetGraphic(const TGraphic* G) {
  FGraphic = G ? G->Clone() : nullptr;
  Changed();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> G) {
  FGraphic = std::move(G);
  Changed();
}

TBitmap& TPicture::Bitmap() {
  auto* B = dynamic_cast<TBitmap*>(FGraphic.get());
  if (!B) {
    FGraphic = std::make_unique<TBitmap>();
    B = static_cast<TBitmap*>(FGraphic.get());
    Changed();
  }
  return *B;
}

void TPicture::LoadFromStream(TStream& Stream) {
  int64_t Start = Stream.Position();
  uint8_t Head[64] = {};
  int64_t Got = Stream.Read(Head, sizeof Head);
  Stream.SetPosition(Start);
  const TGraphicClass* C = GraphicClasses::Recognise(Head, static_cast<size_t>(std::max<int64_t>(Got, 0)));
  if (!C) throw EInvalidGraphic(SUnknownPictureFormat);
  std::unique_ptr<TGraphic> G = C->Create();
  G->LoadFromStream(Stream);
  SetGraphic(std::move(G));
}

void TPicture::SaveToStream(TStream& Stream) const {
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string Ext = ExtractFileExt(FileName);
  const TGraphicClass* C = GraphicClasses::FindByExtension(Ext);
  if (!C) throw EInvalidGraphic(Format(SUnknownExtension, {Ext}));
  std::unique_ptr<TGraphic> G = C->Create();
  G->LoadFromFile(FileName);
  SetGraphic(std::move(G));
}

void TPicture::SaveToFile(const std::string& FileName) const {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}
