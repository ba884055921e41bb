/*
 * Keeps the table of graphic classes and lets TPicture create, load and save the right one. The
 * table is filled with the built-in classes on the first call to Registry, and every caller
 * reaches it under RegistryLock. Lookups walk it in order and return the first match, so the order
 * of entries decides which class a signature or an extension picks. TPicture loads either by the
 * stream's first bytes or by the file's extension, builds a fresh graphic through the class's
 * Create, and swaps it in, firing OnChange, only after it has loaded.
 */
#include "platform/graphics/Picture.h"

#include <mutex>

#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/RasterImage.h"
#include "platform/rtl/SysUtils.h"

namespace {
std::mutex RegistryLock;
std::vector<TGraphicClass>& Registry() {
  static std::vector<TGraphicClass> List;
  // Filled is read and set only while the caller holds RegistryLock, so the built-in classes are
  // added once.
  static bool Filled = false;
  if (!Filled) {
    Filled = true;
    auto Sig = [](std::vector<uint8_t> S) {
      return [S](const uint8_t* H, size_t N) { return N >= S.size() && std::equal(S.begin(), S.end(), H); };
    };
    List.push_back({"TBitmap", "bmp", SVBitmaps, [] { return std::make_unique<TBitmap>(); }, Sig({'B', 'M'})});
    List.push_back({"TJPEGImage", "jpg", SVJpegImageFile, [] { return std::make_unique<TJPEGImage>(); },
                    Sig({0xFF, 0xD8, 0xFF})});
    // This entry has no signature, because a JPEG stream is recognised by the jpg entry; it is
    // found only by its extension.
    List.push_back({"TJPEGImage", "jpeg", SVJpegImageFile, [] { return std::make_unique<TJPEGImage>(); }, {}});
    List.push_back({"TMetafile", "emf", SVEnhMetafiles, [] { return std::make_unique<TMetafile>(); },
                    [](const uint8_t* H, size_t N) {
                      // The EMF record type 1 as a little-endian word, then the signature at byte
                      // 40.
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
    // PNG and GIF entries exist only when the raster reader can read them; otherwise neither their
    // bytes nor their extensions find a class.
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
  // An entry with the same class name and extension is overwritten in place and keeps its
  // position; any other class is appended, so it is tried after the built-ins.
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
  // A leading dot is dropped, so ".png" and "png" find the same entry.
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
  // Returns a copy, so callers can walk it without holding the lock.
  return Registry();
}

void TPicture::SetGraphic(const TGraphic* G) {
  // The graphic is cloned, so the caller keeps ownership of its own.
  FGraphic = G ? G->Clone() : nullptr;
  Changed();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> G) {
  FGraphic = std::move(G);
  Changed();
}

TBitmap& TPicture::Bitmap() {
  auto* B = dynamic_cast<TBitmap*>(FGraphic.get());
  // The graphic is replaced and OnChange fired only when it is not already a bitmap; an existing
  // bitmap is returned unchanged.
  if (!B) {
    FGraphic = std::make_unique<TBitmap>();
    B = static_cast<TBitmap*>(FGraphic.get());
    Changed();
  }
  return *B;
}

void TPicture::LoadFromStream(TStream& Stream) {
  int64_t Start = Stream.Position();
  // The buffer is zeroed so a short stream leaves no stale bytes, and Recognise is given only the
  // count actually read, never a negative one.
  uint8_t Head[64] = {};
  int64_t Got = Stream.Read(Head, sizeof Head);
  // The stream is rewound so that the chosen graphic reads from the start of its own header.
  Stream.SetPosition(Start);
  const TGraphicClass* C = GraphicClasses::Recognise(Head, static_cast<size_t>(std::max<int64_t>(Got, 0)));
  if (!C) throw EInvalidGraphic(SUnknownPictureFormat);
  std::unique_ptr<TGraphic> G = C->Create();
  G->LoadFromStream(Stream);
  // The old graphic is replaced only after loading succeeds, so a load that throws leaves the
  // picture as it was.
  SetGraphic(std::move(G));
}

void TPicture::SaveToStream(TStream& Stream) const {
  // With no graphic, nothing is written.
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string Ext = ExtractFileExt(FileName);
  const TGraphicClass* C = GraphicClasses::FindByExtension(Ext);
  // An extension that matches no class raises an error naming it.
  if (!C) throw EInvalidGraphic(Format(SUnknownExtension, {Ext}));
  std::unique_ptr<TGraphic> G = C->Create();
  G->LoadFromFile(FileName);
  SetGraphic(std::move(G));
}

void TPicture::SaveToFile(const std::string& FileName) const {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}
