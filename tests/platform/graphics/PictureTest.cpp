#include "platform/graphics/Picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/RasterImage.h"
#include "platform/graphics/WmfRecorder.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/EmfTestUtil.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/platform/graphics/WmfFixtures.h"

namespace {
// Left half red, right half blue, a black dot at (1, 1).
TBitmap Sample(int W = 16, int H = 8) {
  TBitmap B(W, H);
  B.Canvas().Brush().SetColor(clRed);
  B.Canvas().FillRect(Rect(0, 0, W / 2, H));
  B.Canvas().Brush().SetColor(clBlue);
  B.Canvas().FillRect(Rect(W / 2, 0, W, H));
  B.Canvas().SetPixels(1, 1, clBlack);
  return B;
}

std::vector<uint8_t> Bytes(const TGraphic& G) {
  TMemoryStream S;
  G.SaveToStream(S);
  return S.Bytes();
}

std::unique_ptr<TPicture> Load(const std::vector<uint8_t>& B) {
  auto P = std::make_unique<TPicture>();
  TBytesStream S(B.data(), static_cast<int64_t>(B.size()));
  P->LoadFromStream(S);
  return P;
}

// A W x H PNG of 16-bit RGB samples, each Byte x 257 (which reads back as Byte), with Key (bytes
// alike) as its transparent colour; its pixels stored (a zlib stream of one uncompressed block).
std::string Png16Keyed(int W, int H, uint32_t (*Rgb)(int X, int Y), uint32_t Key) {
  auto Be32 = [](uint32_t V) {
    return std::string{static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
                       static_cast<char>(V)};
  };
  auto Chunk = [&](const std::string& Type, const std::string& Data) {
    uint32_t Crc = 0xFFFFFFFFu;
    for (char Ch : Type + Data) {
      Crc ^= static_cast<uint8_t>(Ch);
      for (int K = 0; K < 8; ++K) Crc = Crc & 1 ? 0xEDB88320u ^ (Crc >> 1) : Crc >> 1;
    }
    return Be32(static_cast<uint32_t>(Data.size())) + Type + Data + Be32(Crc ^ 0xFFFFFFFFu);
  };
  auto Samples = [](uint32_t C) {
    std::string S;
    for (int Shift : {16, 8, 0}) S += std::string(2, static_cast<char>(C >> Shift));
    return S;
  };
  std::string Raw;
  for (int Y = 0; Y < H; ++Y) {
    Raw += '\0';  // no filter
    for (int X = 0; X < W; ++X) Raw += Samples(Rgb(X, Y));
  }
  uint32_t A = 1, B = 0;
  for (char Ch : Raw) A = (A + static_cast<uint8_t>(Ch)) % 65521, B = (B + A) % 65521;
  const auto Len = static_cast<uint16_t>(Raw.size());
  const std::string Zlib = std::string("\x78\x01\x01", 3) + static_cast<char>(Len) + static_cast<char>(Len >> 8) +
                           static_cast<char>(~Len) + static_cast<char>(~Len >> 8) + Raw + Be32((B << 16) | A);
  return std::string("\x89PNG\r\n\x1A\n", 8) +
         Chunk("IHDR", Be32(static_cast<uint32_t>(W)) + Be32(static_cast<uint32_t>(H)) +
                           std::string("\x10\x02\0\0\0", 5)) +
         Chunk("tRNS", Samples(Key)) + Chunk("IDAT", Zlib) + Chunk("IEND", "");
}
}  // namespace

TEST(BitmapTest, CanvasDrawsIntoThePixelsAndBmpRoundTrips) {
  TBitmap B = Sample();
  EXPECT_EQ(B.ScanLine(0)[0], 0xFFFF0000u);
  EXPECT_EQ(B.ScanLine(7)[15], 0xFF0000FFu);
  EXPECT_EQ(B.ScanLine(1)[1] & 0xFFFFFF, 0u);
  EXPECT_EQ(B.Canvas().Pixels(12, 3), 0xFF0000u);  // TColor order: blue in the high byte
  auto P = Load(Bytes(B));
  auto* Back = dynamic_cast<TBitmap*>(P->Graphic());
  ASSERT_NE(Back, nullptr);
  ASSERT_EQ(Back->Width(), 16);
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 16; ++X) ASSERT_EQ(Back->ScanLine(Y)[X] & 0xFFFFFF, B.ScanLine(Y)[X] & 0xFFFFFF);
  B.SetSize(20, 8);  // keeps what fits, fills the rest white
  EXPECT_EQ(B.ScanLine(0)[0], 0xFFFF0000u);
  EXPECT_EQ(B.ScanLine(0)[19], 0xFFFFFFFFu);
  B.SetMonochrome(true);
  EXPECT_TRUE(B.Monochrome());
  EXPECT_EQ(B.PixelFormat(), pf1bit);
  auto M = Load(Bytes(B));
  auto* Mono = dynamic_cast<TBitmap*>(M->Graphic());
  ASSERT_NE(Mono, nullptr);
  EXPECT_TRUE(Mono->Monochrome());
  EXPECT_EQ(Mono->ScanLine(0)[19], 0xFFFFFFFFu);
  EXPECT_EQ(Mono->ScanLine(1)[1], 0xFF000000u);
  EXPECT_THROW(B.ScanLine(8), EInvalidGraphicOperation);
}

TEST(PictureTest, RecognisesGraphicsByTheirFirstBytes) {
  TBitmap Bmp = Sample();
  TJPEGImage Jpg;
  Jpg.CompressFrom(Bmp, 95);
  TMetafile Emf;
  {
    TMetafileCanvas C(Emf);
    C.Rectangle(0, 0, 10, 10);
  }
  QImage IconImg(16, 16, QImage::Format_ARGB32);
  IconImg.fill(qRgba(0, 128, 0, 255));
  QByteArray Ico;
  QBuffer Buf(&Ico);
  Buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(IconImg.save(&Buf, "ICO"));
  struct Case {
    std::vector<uint8_t> Data;
    const char* Class;
    int W;
  };
  const Case Cases[] = {
      {Bytes(Bmp), "TBitmap", 16},
      {Bytes(Jpg), "TJPEGImage", 16},
      {Emf.Data(), "TMetafile", 10},
      {std::vector<uint8_t>(Ico.begin(), Ico.end()), "TIcon", 16},
  };
  for (const auto& C : Cases) {
    auto P = Load(C.Data);
    ASSERT_NE(P->Graphic(), nullptr);
    EXPECT_STREQ(P->Graphic()->ClassName(), C.Class);
    EXPECT_EQ(P->Width(), C.W) << C.Class;
  }
  auto J = Load(Bytes(Jpg));
  const std::shared_ptr<const TBitmap> Decoded = static_cast<TJPEGImage*>(J->Graphic())->Bitmap();
  ASSERT_TRUE(Decoded);
  EXPECT_NEAR(int((Decoded->ScanLine(4)[2] >> 16) & 0xFF), 255, 24);  // still red
  EXPECT_NEAR(int(Decoded->ScanLine(4)[13] & 0xFF), 255, 24);          // still blue

  std::vector<uint8_t> Unknown = {'P', '5', '\n', '2', ' ', '2', 0, 0};
  try {
    Load(Unknown);
    ADD_FAILURE();
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), SUnknownPictureFormat);
  }
  std::vector<uint8_t> Cut = Bytes(Bmp);
  Cut.resize(60);
  EXPECT_THROW(Load(Cut), EInvalidGraphic);
  std::vector<uint8_t> NotJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0};
  EXPECT_THROW(Load(NotJpeg), EInvalidGraphic);
}

TEST(PictureTest, RegistryFindsClassesByNameAndExtension) {
  ASSERT_NE(GraphicClasses::FindByClassName("tjpegimage"), nullptr);
  EXPECT_EQ(GraphicClasses::FindByExtension(".JPG")->ClassName, "TJPEGImage");
  EXPECT_EQ(GraphicClasses::FindByExtension("emf")->ClassName, "TMetafile");
  // GIF and PNG come with the readers of this Qt.
  EXPECT_EQ(GraphicClasses::FindByClassName("TGIFImage") != nullptr, RasterFormatReadable("GIF"));
  EXPECT_EQ(GraphicClasses::FindByExtension("png") != nullptr, RasterFormatReadable("PNG"));
  TPicture P;
  int Changes = 0;
  P.OnChange = [&](TPicture*) { ++Changes; };
  P.Bitmap().SetSize(3, 3);
  EXPECT_EQ(Changes, 1);
  TPicture Copy = P;
  EXPECT_EQ(Copy.Width(), 3);
  EXPECT_NE(Copy.Graphic(), P.Graphic());
}

TEST(PictureTest, RasterPicturesKeepTheirBytesAndPixels) {
  struct Case {
    std::string Data;
    const char* Class;
    const char* Format;
  };
  for (const Case& C : {Case{picturefixtures::Png(), "TPngImage", "PNG"}, Case{picturefixtures::Gif(), "TGIFImage", "GIF"}}) {
    if (!RasterFormatReadable(C.Format)) continue;  // this Qt has no reader: the class is not registered
    auto P = Load(std::vector<uint8_t>(C.Data.begin(), C.Data.end()));
    ASSERT_NE(P->Graphic(), nullptr) << C.Class;
    EXPECT_STREQ(P->Graphic()->ClassName(), C.Class);
    const std::shared_ptr<const TBitmap> Px = static_cast<TRasterImage*>(P->Graphic())->Image();
    ASSERT_TRUE(Px);
    ASSERT_EQ(Px->Width(), 2);
    ASSERT_EQ(Px->Height(), 2);
    EXPECT_EQ(Px->ScanLine(0)[0], 0xFFFF0000u) << C.Class;
    EXPECT_EQ(Px->ScanLine(0)[1], 0xFF00FF00u) << C.Class;
    EXPECT_EQ(Px->ScanLine(1)[0], 0xFF0000FFu) << C.Class;
    EXPECT_EQ(Px->ScanLine(1)[1], 0xFFFFFFFFu) << C.Class;
    std::vector<uint8_t> Saved = Bytes(*P->Graphic());
    EXPECT_EQ(std::string(Saved.begin(), Saved.end()), C.Data);  // saved back unchanged

    // Cut short, a bad checksum or code stream, a header claiming a huge picture: refused.
    std::string Cut = C.Data.substr(0, C.Data.size() / 2);
    std::string Huge = C.Data;
    if (Huge[1] == 'P') Huge[16] = 0x7F;  // IHDR width
    else Huge[7] = Huge[9] = 0x7F;        // logical screen
    for (const std::string& Bad : {Cut, Huge}) {
      TPngImage Png;
      TGIFImage Gif;
      TGraphic& G = C.Data[1] == 'P' ? static_cast<TGraphic&>(Png) : Gif;
      TMemoryStream S;
      S.WriteBuffer(Bad.data(), static_cast<int64_t>(Bad.size()));
      S.SetPosition(0);
      EXPECT_THROW(G.LoadFromStream(S), EInvalidGraphic) << C.Class;
    }
  }
}

// A picture is decoded only when drawn; one whose header declares more pixels than a picture may
// take is refused as it is loaded, naming its format and size, before a pixel is allocated.
TEST(PictureTest, PicturesDeclaringMoreThanTheBudgetAreRefusedNamingTheirSize) {
  struct Case {
    std::string Data;
    std::unique_ptr<TGraphic> Graphic;
    std::string Message;
  };
  Case Cases[] = {
      {picturefixtures::PngClaiming(11000, 11000), std::make_unique<TPngImage>(),
       Format(SPictureTooLarge, {"PNG", 11000, 11000, 64})},
      {picturefixtures::PngClaiming(0x7FFFFFFF, 1), std::make_unique<TPngImage>(),
       Format(SPictureTooLarge, {"PNG", 0x7FFFFFFF, 1, 64})},
      // A JPEG passes only when even an eighth of it would.
      {picturefixtures::JpegClaiming(65000, 65000), std::make_unique<TJPEGImage>(),
       Format(SPictureTooLarge, {"JPEG", 65000, 65000, 64})},
      {picturefixtures::IconOfPng(picturefixtures::PngClaiming(30000, 30000)), std::make_unique<TIcon>(),
       Format(SPictureTooLarge, {"ICO", 30000, 30000, 64})},
  };
  for (Case& C : Cases) {
    SCOPED_TRACE(C.Message);
    if (dynamic_cast<TPngImage*>(C.Graphic.get()) && !RasterFormatReadable("PNG")) continue;
    TMemoryStream S;
    S.WriteBuffer(C.Data.data(), static_cast<int64_t>(C.Data.size()));
    S.SetPosition(0);
    try {
      C.Graphic->LoadFromStream(S);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& E) {
      EXPECT_EQ(C.Message, E.Message());
    }
  }
  // Within the budget: the size comes from the header, the pixels when first asked for.
  const std::string Icon = picturefixtures::IconOfPng(picturefixtures::Png());
  TIcon I;
  TMemoryStream S;
  S.WriteBuffer(Icon.data(), static_cast<int64_t>(Icon.size()));
  S.SetPosition(0);
  I.LoadFromStream(S);
  EXPECT_EQ(2, I.Width());
  ASSERT_TRUE(I.Image());
  ASSERT_EQ(2, I.Image()->Width());
  EXPECT_EQ(0xFFFF0000u, I.Image()->ScanLine(0)[0]);
  TIcon Copy = I;
  EXPECT_EQ(Copy.Image(), I.Image());  // copies share the decoded pixels
}

// An icon's PNG image is decoded as every other PNG is, by the project's decoder: a 16-bit RGB one
// with a transparent colour keeps each pixel's channels, the key's pixels transparent.
TEST(PictureTest, AnIconsPngImageDecodesAsAPngDoes) {
  auto Rgb = [](int X, int Y) -> uint32_t {
    return (uint32_t(X * 19) << 16) | (uint32_t(Y * 37) << 8) | uint32_t(200 - X * Y);
  };
  const uint32_t Key = Rgb(3, 2);
  const std::string Png = Png16Keyed(13, 7, Rgb, Key);
  TIcon Icon;
  TPngImage Alone;
  for (TRasterImage* G : std::initializer_list<TRasterImage*>{&Icon, &Alone}) {
    const std::string Data = G == &Icon ? picturefixtures::IconOfPng(Png) : Png;
    TBytesStream S(reinterpret_cast<const uint8_t*>(Data.data()), static_cast<int64_t>(Data.size()));
    G->LoadFromStream(S);
    ASSERT_TRUE(G->Image()) << G->ClassName();
  }
  const TBitmap& Pixels = *Icon.Image();
  ASSERT_EQ(Pixels.Width(), 13);
  ASSERT_EQ(Pixels.Height(), 7);
  int Wrong = 0;
  for (int Y = 0; Y < 7; ++Y)
    for (int X = 0; X < 13; ++X) {
      const uint32_t Want = Rgb(X, Y) == Key ? 0 : 0xFF000000u | Rgb(X, Y);
      const uint32_t Got = Pixels.ScanLine(Y)[X];
      Wrong += (Got >> 24 ? Got : 0) != Want;
      EXPECT_EQ(Got, Alone.Image()->ScanLine(Y)[X]) << X << "," << Y;
    }
  EXPECT_EQ(Wrong, 0);
}

// Bytes whose structure is whole but whose body does not decode load (nothing is decoded then),
// and are an error when their pixels are asked for, every time, with the format's own message:
// never a blank picture. Drawn anyway (outside a report run), they draw nothing.
TEST(PictureTest, WholeBytesThatDoNotDecodeAreAnError) {
  struct Case {
    std::string Data;
    const char* Message;
  };
  for (const Case& C : {Case{picturefixtures::PngNotInflating(), SInvalidPng}, Case{picturefixtures::GifNotDecoding(), SInvalidGif}}) {
    SCOPED_TRACE(C.Message);
    std::unique_ptr<TPicture> P;
    ASSERT_NO_THROW(P = Load(std::vector<uint8_t>(C.Data.begin(), C.Data.end())));
    const TGraphic& G = *P->Graphic();
    EXPECT_EQ(2, G.Width());
    for (int Ask = 0; Ask < 2; ++Ask) {
      try {
        G.CheckDecodes();
        ADD_FAILURE() << "decoded";
      } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(C.Message, E.Message());
      }
    }
    TPicture Copy = *P;  // copies share what the bytes decode to
    EXPECT_THROW(Copy.Graphic()->DecodedPixels(), EInvalidGraphic);
    EXPECT_EQ(nullptr, static_cast<const TRasterImage&>(G).Image());
    TBitmap Page(4, 4);
    Page.Canvas().StretchDraw(Rect(0, 0, 4, 4), *P->Graphic());
    EXPECT_EQ(0xFFFFFFFFu, Page.ScanLine(2)[2]);
  }
}

// Our PNG decoder gives the pixels Qt's reader gives, for every kind of PNG Qt writes: 16-bit
// colour and grey (rounded to 8 bits), a palette with transparency, one bit a pixel, grey, colour
// with alpha; and an interlaced one made here. Made at 37 x 23 so that rows end inside bytes.
TEST(PictureTest, PngOfEveryKindDecodesAsQtReadsIt) {
  const QImage::Format Formats[] = {QImage::Format_RGBA64, QImage::Format_Grayscale16, QImage::Format_Indexed8,
                                    QImage::Format_Mono,   QImage::Format_Grayscale8,  QImage::Format_ARGB32,
                                    QImage::Format_RGB888};
  QImage Source(37, 23, QImage::Format_ARGB32);
  for (int Y = 0; Y < Source.height(); ++Y)
    for (int X = 0; X < Source.width(); ++X)
      Source.setPixel(X, Y, qRgba(X * 7, Y * 11, (X * Y) & 0xFF, X < 5 ? 0 : 255 - Y * 3));
  for (QImage::Format F : Formats) {
    SCOPED_TRACE(static_cast<int>(F));
    QImage Made = F == QImage::Format_Indexed8 || F == QImage::Format_Mono
                      ? Source.convertToFormat(F, Qt::ThresholdDither)
                      : Source.convertToFormat(F);
    QByteArray Bytes;
    QBuffer Device(&Bytes);
    Device.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Made.save(&Device, "PNG"));
    const QImage Qt = QImage::fromData(Bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(Qt.isNull());
    auto P = Load(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
    const std::shared_ptr<const TBitmap> Ours = P->Graphic()->DecodedPixels();
    ASSERT_TRUE(Ours);
    ASSERT_EQ(Qt.width(), Ours->Width());
    ASSERT_EQ(Qt.height(), Ours->Height());
    int Worst = 0;
    for (int Y = 0; Y < Qt.height(); ++Y)
      for (int X = 0; X < Qt.width(); ++X) {
        const QRgb A = reinterpret_cast<const QRgb*>(Qt.constScanLine(Y))[X];
        const uint32_t B = Ours->ScanLine(Y)[X];
        for (int Shift : {0, 8, 16, 24}) Worst = std::max(Worst, std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)));
      }
    EXPECT_LE(Worst, 1);
  }

  // Interlaced (Qt writes none): 8-bit RGBA in the seven passes of Adam7, each row unfiltered.
  std::string Raw;
  const int Start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  const int Step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  for (int P = 0; P < 7; ++P)
    for (int Y = Start[P][1]; Y < Source.height(); Y += Step[P][1]) {
      if (Start[P][0] >= Source.width()) break;
      Raw += '\0';
      for (int X = Start[P][0]; X < Source.width(); X += Step[P][0]) {
        const QRgb C = Source.pixel(X, Y);
        Raw += {static_cast<char>(qRed(C)), static_cast<char>(qGreen(C)), static_cast<char>(qBlue(C)),
                static_cast<char>(qAlpha(C))};
      }
    }
  const QByteArray Packed = qCompress(QByteArray::fromStdString(Raw)).mid(4);  // the zlib stream
  std::string Png = picturefixtures::PngWithIdat(Packed.toStdString());
  const uint8_t Header[13] = {0, 0, 0, 37, 0, 0, 0, 23, 8, 6, 0, 0, 1};
  std::string Ihdr = Png.substr(0, 33);
  Ihdr.replace(16, 13, reinterpret_cast<const char*>(Header), 13);
  uint32_t Crc = 0xFFFFFFFFu;
  for (size_t I = 12; I < 29; ++I) {
    Crc ^= static_cast<uint8_t>(Ihdr[I]);
    for (int K = 0; K < 8; ++K) Crc = Crc & 1 ? 0xEDB88320u ^ (Crc >> 1) : Crc >> 1;
  }
  Crc ^= 0xFFFFFFFFu;
  for (int I = 0; I < 4; ++I) Ihdr[29 + I] = static_cast<char>(Crc >> (24 - 8 * I));
  Png.replace(0, 33, Ihdr);
  auto P = Load(std::vector<uint8_t>(Png.begin(), Png.end()));
  const std::shared_ptr<const TBitmap> Ours = P->Graphic()->DecodedPixels();
  ASSERT_TRUE(Ours);
  ASSERT_EQ(37, Ours->Width());
  for (int Y = 0; Y < Source.height(); ++Y)
    for (int X = 0; X < Source.width(); ++X)
      ASSERT_EQ(uint32_t(Source.pixel(X, Y)), Ours->ScanLine(Y)[X]) << X << "," << Y;
}

// One cache holds the decoded pixels of every picture within its capacity: the least recently
// drawn go first (decoded again when asked for); pixels a drawing holds outlive their place in it.
// A JPEG decodes at the size it is drawn, and one larger than the budget loads and decodes reduced.
TEST(PictureTest, DecodedPixelsStayWithinTheCache) {
  const int64_t Before = picturebudget::CacheCapacity();
  picturebudget::ClearCache();
  const int64_t One = 64 * 64 * 4;
  picturebudget::SetCacheCapacity(3 * One);
  std::vector<std::unique_ptr<TPicture>> Pictures;
  for (int I = 0; I < 5; ++I) {
    TJPEGImage J;
    J.CompressFrom(Sample(64, 64));
    TPicture P;
    P.SetGraphic(&J);
    Pictures.push_back(std::make_unique<TPicture>(P));
  }
  const std::shared_ptr<const TBitmap> Held = Pictures[0]->Graphic()->DecodedPixels();
  for (auto& P : Pictures) {
    ASSERT_TRUE(P->Graphic()->DecodedPixels());
    EXPECT_LE(picturebudget::CachedBytes(), 3 * One);
  }
  EXPECT_EQ(64, Held->Width());  // let go by the cache, still held here
  EXPECT_EQ(Held, Pictures[0]->Graphic()->DecodedPixels());  // the held ones, not decoded again
  EXPECT_LE(picturebudget::CachedBytes(), 3 * One);
  Pictures.clear();
  EXPECT_EQ(0, picturebudget::CachedBytes());  // gone with their pictures

  TJPEGImage J;
  J.CompressFrom(Sample(64, 64));
  EXPECT_EQ(8, J.DecodedPixels(8, 8)->Width());     // an eighth
  EXPECT_EQ(24, J.DecodedPixels(20, 10)->Width());  // three eighths cover 20
  EXPECT_EQ(64, J.DecodedPixels()->Width());
  EXPECT_EQ(64, J.DecodedPixels(8, 8)->Width());  // more pixels than asked serve while they are kept

  // 11,000 x 11,000 declared: loads, decodes at a quarter (within the 2^24 pixels), drawn smaller at
  // an eighth. (Its body is a small picture's: what it lacks decodes as grey.)
  TJPEGImage Large;
  const std::string Bytes = picturefixtures::JpegClaiming(11000, 11000);
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  S.SetPosition(0);
  ASSERT_NO_THROW(Large.LoadFromStream(S));
  EXPECT_EQ(11000, Large.Width());
  EXPECT_EQ(2750, Large.DecodedPixels()->Width());
  picturebudget::ClearCache();
  EXPECT_EQ(1375, Large.DecodedPixels(1000, 1000)->Width());
  picturebudget::ClearCache();
  picturebudget::SetCacheCapacity(Before);
}

// CMYK JPEGs as programs write them (inverted with an Adobe marker, YCCK, plain) decode to their
// colours, in the pixels and drawn on a device.
TEST(PictureTest, CmykJpegsDrawInTheirColours) {
  using picturefixtures::TCmyk;
  for (TCmyk Kind : {TCmyk::Inverted, TCmyk::Ycck, TCmyk::Plain}) {
    SCOPED_TRACE(static_cast<int>(Kind));
    const std::string Data = picturefixtures::CmykJpeg(Kind);
    auto P = Load(std::vector<uint8_t>(Data.begin(), Data.end()));
    auto* J = dynamic_cast<TJPEGImage*>(P->Graphic());
    ASSERT_NE(J, nullptr);
    EXPECT_EQ(J->Width(), 16);
    EXPECT_EQ(J->Height(), 8);
    const std::shared_ptr<const TBitmap> Pixels = J->Bitmap();
    ASSERT_TRUE(Pixels);
    const TBitmap& B = *Pixels;
    ASSERT_EQ(B.Width(), 16);
    const QColor Red = QColor::fromRgb(B.ScanLine(4)[2]), Grey = QColor::fromRgb(B.ScanLine(4)[13]);
    EXPECT_NEAR(Red.red(), 255, 16);
    EXPECT_NEAR(Red.green(), 0, 16);
    EXPECT_NEAR(Red.blue(), 0, 16);
    for (int Channel : {Grey.red(), Grey.green(), Grey.blue()}) EXPECT_NEAR(Channel, 127, 16);
    const QImage Screen = StretchedInto(32, 16, Rect(0, 0, 32, 16), *J);
    EXPECT_NEAR(qRed(Screen.pixel(4, 8)), 255, 16);
    EXPECT_NEAR(qGreen(Screen.pixel(4, 8)), 0, 16);
    EXPECT_NEAR(qBlue(Screen.pixel(28, 8)), 127, 16);
  }
}

// Run-length coded bitmaps, 8 and 4 bits a pixel: as BMP files and inside a metafile's bitmap
// record. A top-down one does not exist in the format and is refused.
TEST(PictureTest, RunLengthBitmapsLoadAsFilesAndInsideMetafiles) {
  constexpr uint32_t W = 0xFFFFFFFF, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
  const uint32_t Expected[3][5] = {{G, G, G, G, G}, {W, W, B, W, W}, {R, R, G, B, G}};
  for (bool Four : {false, true}) {
    SCOPED_TRACE(Four ? "RLE4" : "RLE8");
    const std::string File = picturefixtures::RleBmp(Four);
    auto P = Load(std::vector<uint8_t>(File.begin(), File.end()));
    auto* Bmp = dynamic_cast<TBitmap*>(P->Graphic());
    ASSERT_NE(Bmp, nullptr);
    ASSERT_EQ(Bmp->Width(), 5);
    ASSERT_EQ(Bmp->Height(), 3);
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 5; ++X) EXPECT_EQ(Bmp->ScanLine(Y)[X], Expected[Y][X]) << X << "," << Y;

    // EMR_STRETCHDIBITS: bounds, dest x y, src x y w h, offsets and sizes of the header and bits,
    // usage, raster operation, dest w h; then the DIB.
    const std::string Dib = picturefixtures::RleBmp(Four, true);
    const uint32_t InfoSize = 40 + 16, BitsSize = static_cast<uint32_t>(Dib.size()) - InfoSize;
    TEmfBuilder E(1323, 794);  // 50 x 30 pixels
    const size_t At = E.Start(81);
    for (uint32_t F : {0u, 0u, 49u, 29u, 0u, 0u, 0u, 0u, 5u, 3u, 80u, InfoSize, 80u + InfoSize, BitsSize, 0u, 0xCC0020u,
                       50u, 30u})
      E.U32(F);
    E.Raw(Dib);
    E.Finish(At);
    TMetafile M;
    M.SetData(E.Done());
    // Drawn, and written as a WMF (the bitmap kept as it came) that loads and draws the same.
    auto AsWmf = Load(EmfToWmf(M.Data(), M.MMWidth(), M.MMHeight()));
    ASSERT_NE(dynamic_cast<TMetafile*>(AsWmf->Graphic()), nullptr);
    for (TGraphic* Played : {static_cast<TGraphic*>(&M), AsWmf->Graphic()}) {
      const QImage Img = StretchedInto(50, 30, Rect(0, 0, 50, 30), *Played);
      for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) EXPECT_EQ(Img.pixel(X * 10 + 5, Y * 10 + 5), Expected[Y][X]) << X << "," << Y;
    }

    std::string TopDown = File;
    TopDown[14 + 8 + 3] = '\xFF', TopDown[14 + 8] = '\xFD';  // height -3
    EXPECT_THROW(Load(std::vector<uint8_t>(TopDown.begin(), TopDown.end())), EInvalidGraphic);
  }
}

// A placeable WMF goes into a picture as a metafile, by its first bytes and by its extension: it
// has its header's size, draws, and saves as the bytes it came as.
TEST(PictureTest, PlaceableWmfLoadsAsAMetafile) {
  const std::string Data = picturefixtures::Wmf(2540, 1270);
  const std::vector<uint8_t> Bytes0(Data.begin(), Data.end());
  auto P = Load(Bytes0);
  auto* M = dynamic_cast<TMetafile*>(P->Graphic());
  ASSERT_NE(M, nullptr);
  EXPECT_FALSE(M->Enhanced());
  EXPECT_NEAR(M->MMWidth(), 2540, 3);
  EXPECT_NEAR(M->MMHeight(), 1270, 3);
  EXPECT_EQ(Bytes(*M), Bytes0);
  const QImage Img = StretchedInto(100, 50, Rect(0, 0, 100, 50), *M);
  EXPECT_EQ(Img.pixel(20, 25), 0xFFFF0000u);
  EXPECT_EQ(Img.pixel(80, 25), 0xFFFFFFFFu);

  TTestTempFiles Temp;
  const std::string Path = Temp.Path("picture.wmf");
  {
    TFileStream F(Path, fmCreate);
    F.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  }
  TPicture FromFile;
  FromFile.LoadFromFile(Path);
  ASSERT_NE(dynamic_cast<TMetafile*>(FromFile.Graphic()), nullptr);
  EXPECT_EQ(GraphicClasses::FindByExtension("wmf")->ClassName, "TMetafile");
  // Cut short, or no size: refused as a metafile.
  std::vector<uint8_t> Cut(Bytes0.begin(), Bytes0.end() - 10), Flat = Bytes0;
  Flat[10] = Flat[6], Flat[11] = Flat[7];  // right = left
  for (const auto& Bad : {Cut, Flat}) {
    try {
      Load(Bad);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& E) {
      EXPECT_EQ(E.Message(), SInvalidMetafile);
    }
  }
}

// A placeable WMF's bitmap records go into its metafile as they came (their depth and compression
// kept), and are decoded when drawn at the size drawn: a few bytes of a run-length bitmap declaring
// 4,000 x 4,000 pixels load as a few bytes and draw their colour.
TEST(PictureTest, MetafileBitmapsStayAsSmallAsTheirBytes) {
  // STRETCHDIB: raster operation, usage, source height, width, y, x, destination height, width, y,
  // x; then an 8-bit run-length DIB of one red colour whose bits only end the bitmap.
  std::string Dib;
  auto U16 = [&Dib](uint32_t V) { Dib += char(V & 0xFF), Dib += char(V >> 8 & 0xFF); };
  auto U32 = [&](uint32_t V) { U16(V & 0xFFFF), U16(V >> 16); };
  U32(40), U32(4000), U32(4000), U16(1), U16(8), U32(1), U32(2), U32(0), U32(0), U32(1), U32(0);
  U32(0x00FF0000u);
  Dib += std::string{0, 1};
  wmftest::TWmfBuilder B;
  for (int I = 0; I < 8; ++I) B.Rec(0x0F43, {0x0020, 0x00CC, 0, 4000, 4000, 0, 0, 720, 1440, 0, 0}, Dib);
  const std::vector<uint8_t> Wmf = B.Done();
  auto P = Load(Wmf);
  auto* M = dynamic_cast<TMetafile*>(P->Graphic());
  ASSERT_NE(M, nullptr);
  EXPECT_LT(M->Data().size(), 8 * 200 + 200u);  // eight records of some 150 bytes, not of 48 MB
  // Written as a WMF again, they stay so.
  EXPECT_LT(EmfToWmf(M->Data(), M->MMWidth(), M->MMHeight()).size(), 8 * 200 + 200u);
  picturebudget::ClearCache();
  const QImage Img = StretchedInto(40, 20, Rect(0, 0, 40, 20), *M);
  EXPECT_EQ(0xFFFF0000u, Img.pixel(5, 5));
  EXPECT_EQ(0xFFFF0000u, Img.pixel(35, 15));
}

// A picture file that does not load is named in the error: a program loads many.
TEST(PictureTest, AFileThatDoesNotLoadIsNamed) {
  if (!RasterFormatReadable("PNG")) GTEST_SKIP() << "this Qt reads no PNG";
  TTestTempFiles Temp;
  const std::string Path = Temp.Path("logo.png");
  const std::string Png = picturefixtures::Png();
  {
    TFileStream F(Path, fmCreate);
    F.WriteBuffer(Png.data(), static_cast<int64_t>(Png.size() / 2));
  }
  TPicture P;
  try {
    P.LoadFromFile(Path);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(std::string(SInvalidPng) + ": " + Path, E.Message());
  }
}

// Pictures decode at the size they are drawn: reduced by halves as far as they still cover it, each
// pixel kept the mean of its block, so that a page of large pictures drawn small takes the pixels of
// its drawing. The check that a picture decodes decodes at the size asked, once.
TEST(PictureTest, PicturesDecodeAtTheSizeDrawn) {
  const int64_t Before = picturebudget::CacheCapacity();
  QImage Source(64, 32, QImage::Format_RGB32);
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 64; ++X) Source.setPixel(X, Y, X < 32 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  Source.setPixel(1, 1, qRgb(0, 0, 0));
  QByteArray Png;
  QBuffer Device(&Png);
  Device.open(QIODevice::WriteOnly);
  Source.save(&Device, "PNG");
  TBitmap Bmp = TBitmap::FromPixels(64, 32, std::vector<uint32_t>(64 * 32, 0xFFFF0000u));
  for (int Y = 0; Y < 32; ++Y) std::fill_n(Bmp.ScanLine(Y) + 32, 32, 0xFF0000FFu);
  Bmp.ScanLine(1)[1] = 0xFF000000u;
  const std::vector<uint8_t> Files[] = {std::vector<uint8_t>(Png.begin(), Png.end()), Bytes(Bmp)};
  for (const std::vector<uint8_t>& File : Files) {
    if (File[1] == 'P' && !RasterFormatReadable("PNG")) continue;
    SCOPED_TRACE(File[1] == 'P' ? "PNG" : "BMP");
    picturebudget::ClearCache();
    auto P = Load(File);
    const TGraphic& G = *P->Graphic();
    G.CheckDecodes(16, 8);
    EXPECT_EQ(16 * 8 * 4, picturebudget::CachedBytes());  // a quarter each way, nothing whole
    const std::shared_ptr<const TBitmap> Small = G.DecodedPixels(16, 8);
    ASSERT_EQ(16, Small->Width());
    ASSERT_EQ(8, Small->Height());
    EXPECT_EQ(0xFFEF0000u, Small->ScanLine(0)[0]);  // 15 red and the black dot
    EXPECT_EQ(0xFF0000FFu, Small->ScanLine(7)[15]);
    EXPECT_EQ(Small, G.DecodedPixels(10, 5));  // fewer asked: the same pixels serve
    EXPECT_EQ(64, G.DecodedPixels(40, 20)->Width());  // more: decoded again, whole
  }
  // Colours weighed by their alpha: a transparent pixel's colour does not bleed into its block.
  TBitmap Edge = TBitmap::FromPixels(3, 2, {0x00FF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0x80FFFFFFu});
  const TBitmap Half = ReducePixels(Edge, 2);
  ASSERT_EQ(2, Half.Width());
  ASSERT_EQ(1, Half.Height());
  EXPECT_EQ(0xBF0000FFu, Half.ScanLine(0)[0]);
  EXPECT_EQ(0xC055FF55u, Half.ScanLine(0)[1]);  // the edge block of two: green and half-clear white
  struct TCase {
    int W, H, DrawW, DrawH, Reduction;
  };
  for (const TCase& C : {TCase{1024, 1024, 0, 0, 1}, TCase{1024, 1024, 136, 94, 4}, TCase{1024, 1024, 1024, 1, 1},
                         TCase{1000, 10, 100, 1, 8}, TCase{100000, 100000, 1, 1, picturebudget::MaxReduction}})
    EXPECT_EQ(C.Reduction, picturebudget::ReductionFor(C.W, C.H, C.DrawW, C.DrawH)) << C.W << " " << C.DrawW;
  picturebudget::ClearCache();
  picturebudget::SetCacheCapacity(Before);
}

// A JPEG in several scans (progressive) is decoded from the coefficients of its whole declared
// picture, whatever size it is drawn at: one whose coefficients pass the budget is refused as it
// loads, naming its size, before they are taken. Within it, it decodes.
TEST(PictureTest, ProgressiveJpegsWithinTheBudget) {
  const std::string Small = picturefixtures::JpegInMemory(
      64, 48, 3, JCS_RGB, [](jpeg_compress_struct& C) { jpeg_simple_progression(&C); },
      [](int, uint8_t* Row) { std::fill_n(Row, 64 * 3, uint8_t{200}); });
  TJPEGImage J;
  TBytesStream S(reinterpret_cast<const uint8_t*>(Small.data()), static_cast<int64_t>(Small.size()));
  J.LoadFromStream(S);
  EXPECT_EQ(64, J.DecodedPixels()->Width());
  std::string Huge = Small;
  const size_t Sof = Huge.find("\xFF\xC2");
  ASSERT_NE(std::string::npos, Sof);
  Huge.replace(Sof + 5, 4, "\x3E\x80\x3E\x80");  // 16,000 x 16,000
  TBytesStream H(reinterpret_cast<const uint8_t*>(Huge.data()), static_cast<int64_t>(Huge.size()));
  try {
    TJPEGImage Refused;
    Refused.LoadFromStream(H);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(Format(SPictureTooLarge, {"JPEG progressivo", int64_t{16000}, int64_t{16000}, 64}), E.Message());
  }
  // 4,000 x 3,000: its coefficients (some 36 MB) and its pixels (48 MB) do not fit the budget
  // together: it decodes at six eighths, the two within it.
  std::string Large = Small;
  Large.replace(Sof + 5, 4, "\x0B\xB8\x0F\xA0");
  TJPEGImage L;
  TBytesStream LS(reinterpret_cast<const uint8_t*>(Large.data()), static_cast<int64_t>(Large.size()));
  L.LoadFromStream(LS);
  EXPECT_EQ(4000, L.Width());
  EXPECT_EQ(3000, L.DecodedPixels()->Width());
  EXPECT_EQ(2250, L.DecodedPixels()->Height());
  // Each scan walks every block of its components, whatever few bytes it holds: scans that walk the
  // picture far more often than an encoder's (each coefficient here in scans of its own, one a bit:
  // 694 scans) are refused as it loads, before one is read.
  static std::vector<jpeg_scan_info> Script{{1, {0}, 0, 0, 0, 0}};
  if (Script.size() == 1)
    for (int K = 1; K < 64; ++K) {
      Script.push_back({1, {0}, K, K, 0, 10});
      for (int Bit = 10; Bit > 0; --Bit) Script.push_back({1, {0}, K, K, Bit, Bit - 1});
    }
  const std::string Scans = picturefixtures::JpegInMemory(
      64, 48, 1, JCS_GRAYSCALE,
      [](jpeg_compress_struct& C) {
        C.scan_info = Script.data();
        C.num_scans = static_cast<int>(Script.size());
      },
      [](int Y, uint8_t* Row) { std::fill_n(Row, 64, uint8_t(Y * 5)); });
  TBytesStream SS(reinterpret_cast<const uint8_t*>(Scans.data()), static_cast<int64_t>(Scans.size()));
  try {
    TJPEGImage Refused;
    Refused.LoadFromStream(SS);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(Format(SJpegTooManyScans, {694, int64_t{694}, 32}), E.Message());
  }
}
