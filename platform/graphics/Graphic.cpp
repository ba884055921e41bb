/*
 * Shared TGraphic file handling through the subclasses' stream methods, plus a decode check that
 * skips pixels already decoded.
 */
#include "platform/graphics/Graphic.h"

#include "platform/graphics/PictureBudget.h"

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  try {
    LoadFromStream(F);
  } catch (EInvalidGraphic& E) {
    // "PNG inválido" alone does not say which of a program's pictures it is.
    E.SetMessage(E.Message() + ": " + FileName);
    // Rethrows the caught exception itself, its message now naming the file.
    throw;
  }
}

void TGraphic::SaveToFile(const std::string& FileName) const {
  TFileStream F(FileName, fmCreate);
  SaveToStream(F);
}

std::shared_ptr<const TBitmap> TGraphic::DecodedPixels(int, int) const { return nullptr; }

void TGraphic::CheckDecodes(int Width, int Height) const {
  const TLazyPixels* Pixels = LazyPixels();
  // The pixels are discarded; only an EInvalidGraphic from decoding matters here.
  if (!Pixels || !Pixels->Decoded()) (void)DecodedPixels(Width, Height);
}
