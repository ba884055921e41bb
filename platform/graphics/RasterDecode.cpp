/*
 * Decodes PNG and GIF pictures held in a byte buffer into 32-bit ARGB bitmaps, throwing
 * EInvalidGraphic with the caller's message on malformed input or on more pixels than
 * picturebudget::MaxPixels. For PNG, ReadHeader checks the IHDR chunk, and a first walk over the
 * chunks gathers the palette and transparency. TIdatStream then inflates the joined IDAT data one
 * row at a time, Unfilter undoes each row's filter against the row before it, and samples are
 * scaled to 8 bits. Interlaced pictures are read in seven Adam7 passes. For GIF, extensions are
 * skipped while a transparent index is noted, and the first image is LZW-decoded through
 * TSubBlockBits onto a transparent canvas the size of the screen.
 */
#include "platform/graphics/RasterDecode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/graphics/PictureBudget.h"
#include "platform/rtl/SysUtils.h"

namespace {
// Big-endian 32-bit read, as PNG lengths and sizes are stored; Le16 reads GIF's little-endian
// 16-bit fields.
uint32_t Be32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }
unsigned Le16(const uint8_t* P) { return P[0] | (unsigned(P[1]) << 8); }

// ---- PNG

struct TPngHeader {
  uint32_t Width = 0, Height = 0;
  int Depth = 0, Color = 0, Interlace = 0;
  // Colour type 2 (RGB) has 3 samples, 4 (grey and alpha) has 2, 6 (RGBA) has 4; grey and palette
  // types have 1.
  int Channels() const { return Color == 2 ? 3 : Color == 4 ? 2 : Color == 6 ? 4 : 1; }
  int BitsPerPixel() const { return Channels() * Depth; }
  // Bits rounded up to whole bytes: a width of 5 at 2 bits per pixel is 10 bits, so 2 bytes.
  size_t RowBytes(uint32_t W) const { return (size_t(W) * BitsPerPixel() + 7) / 8; }
};

bool ReadHeader(const uint8_t* D, size_t N, TPngHeader& H) {
  // The signature bytes are not compared. IHDR must be the chunk at offset 8 with a length of at
  // least 13; 33 bytes covers the 8-byte signature, 8 bytes of length and type, 13 bytes of data
  // and the 4-byte CRC.
  if (N < 33 || std::memcmp(D + 12, "IHDR", 4) != 0 || Be32(D + 8) < 13) return false;
  H.Width = Be32(D + 16);
  H.Height = Be32(D + 20);
  H.Depth = D[24];
  H.Color = D[25];
  H.Interlace = D[28];
  if (H.Width == 0 || H.Height == 0 || H.Width > 0x7FFFFFFFu || H.Height > 0x7FFFFFFFu) return false;
  // Compression and filter methods must be 0, and interlace must be 0 or 1.
  if (D[26] != 0 || D[27] != 0 || H.Interlace > 1) return false;
  const int Depth = H.Depth;
  switch (H.Color) {
    case 0: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
    case 3: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
    case 2:
    case 4:
    case 6: return Depth == 8 || Depth == 16;
    default: return false;
  }
}

// The compressed stream of the IDAT chunks, inflated on demand.
class TIdatStream {
public:
  // Reading starts at offset 8, past the signature; NextChunk skips IHDR and every other chunk
  // that is not IDAT.
  TIdatStream(const uint8_t* D, size_t N) : FData(D), FSize(N), FAt(8) {
    std::memset(&FZ, 0, sizeof FZ);
    FOk = inflateInit(&FZ) == Z_OK;
  }
  ~TIdatStream() {
    if (FOk) inflateEnd(&FZ);
  }
  // Fills Out with the next N bytes; false when the stream is damaged or ends before.
  bool Read(uint8_t* Out, size_t N) {
    if (!FOk) return false;
    FZ.next_out = Out;
    FZ.avail_out = static_cast<uInt>(N);
    while (FZ.avail_out > 0) {
      if (FZ.avail_in == 0 && !NextChunk()) return false;
      const int R = inflate(&FZ, Z_NO_FLUSH);
      // Reaching the end of the deflate stream before Out is full counts as damage.
      if (R == Z_STREAM_END) return FZ.avail_out == 0;
      // No progress with no input left means zlib needs the next IDAT chunk, which the top of the
      // loop fetches.
      if (R == Z_BUF_ERROR && FZ.avail_in == 0) continue;
      if (R != Z_OK) return false;
    }
    return true;
  }

private:
  // Each chunk is 4 length bytes, 4 type bytes, its data and a 4-byte CRC (12 bytes of overhead);
  // CRCs are not checked. IEND, a truncated chunk or the end of the buffer ends the data. Empty
  // IDAT chunks are passed over.
  bool NextChunk() {
    while (FSize - FAt >= 12) {
      const uint32_t Length = Be32(FData + FAt);
      // Comparing against what remains, rather than adding Length to FAt, keeps the test from
      // overflowing.
      if (Length > FSize - FAt - 12) return false;
      const uint8_t* Type = FData + FAt + 4;
      FAt += 12 + size_t(Length);
      if (std::memcmp(Type, "IEND", 4) == 0) return false;
      if (std::memcmp(Type, "IDAT", 4) == 0 && Length > 0) {
        FZ.next_in = const_cast<uint8_t*>(Type + 4);
        FZ.avail_in = Length;
        return true;
      }
    }
    return false;
  }
  const uint8_t* FData;
  size_t FSize, FAt;
  z_stream FZ;
  bool FOk = false;
};

// Reverses the PNG filters None, Sub, Up, Average and Paeth. Bpp is the distance back to the
// matching byte of the previous pixel; bytes before the row start count as 0. Prior is all zeros
// for the first row of a pass. An unknown type throws.
void Unfilter(uint8_t Type, uint8_t* Row, const uint8_t* Prior, size_t N, size_t Bpp, const char* Invalid) {
  switch (Type) {
    case 0: break;
    case 1:
      for (size_t I = Bpp; I < N; ++I) Row[I] = uint8_t(Row[I] + Row[I - Bpp]);
      break;
    case 2:
      for (size_t I = 0; I < N; ++I) Row[I] = uint8_t(Row[I] + Prior[I]);
      break;
    case 3:
      // The sum is formed in int before halving: left 200 and above 100 give 150, with no 8-bit
      // wrap.
      for (size_t I = 0; I < N; ++I) Row[I] = uint8_t(Row[I] + ((I >= Bpp ? Row[I - Bpp] : 0) + Prior[I]) / 2);
      break;
    case 4:
      for (size_t I = 0; I < N; ++I) {
        const int A = I >= Bpp ? Row[I - Bpp] : 0, B = Prior[I], C = I >= Bpp ? Prior[I - Bpp] : 0;
        // The Paeth predictor picks whichever of A, B, C is nearest to A+B-C, with ties going to
        // A, then B. A=10, B=20, C=15 give P=15, Pa=5, Pb=5, Pc=0, so C wins.
        const int P = A + B - C, Pa = std::abs(P - A), Pb = std::abs(P - B), Pc = std::abs(P - C);
        Row[I] = uint8_t(Row[I] + (Pa <= Pb && Pa <= Pc ? A : Pb <= Pc ? B : C));
      }
      break;
    default: throw EInvalidGraphic(Invalid);
  }
}

// 16-bit samples to 8 as a 16-bit picture is shown on an 8-bit device (rounded).
inline uint32_t Down16(uint32_t V) { return (V * 255 + 32767) / 65535; }
}  // namespace

bool PngHeader(const uint8_t* Data, size_t Size, int64_t& Width, int64_t& Height) {
  TPngHeader H;
  if (!ReadHeader(Data, Size, H)) return false;
  Width = H.Width;
  Height = H.Height;
  return true;
}

bool PngInterlaced(const uint8_t* Data, size_t Size) {
  TPngHeader H;
  return ReadHeader(Data, Size, H) && H.Interlace;
}

// The width times height check is done in 64 bits, so huge dimensions cannot wrap past the budget.
TBitmap DecodePng(const uint8_t* D, size_t N, const char* Invalid, int Reduction) {
  TPngHeader H;
  if (!ReadHeader(D, N, H) || uint64_t(H.Width) * H.Height > uint64_t(picturebudget::MaxPixels))
    throw EInvalidGraphic(Invalid);
  // The palette and the transparency chunk.
  std::array<uint32_t, 256> Palette;
  // Palette entries start as opaque black, so indices past the PLTE entries decode as opaque
  // black.
  Palette.fill(0xFF000000u);
  bool Keyed = false;
  uint32_t Key[3] = {0, 0, 0};
  // Stops at a truncated chunk or at IEND; chunk data is never read past N.
  for (size_t At = 8; N - At >= 12;) {
    const uint32_t Length = Be32(D + At);
    if (Length > N - At - 12) break;
    const uint8_t* Type = D + At + 4;
    const uint8_t* Body = Type + 4;
    if (std::memcmp(Type, "PLTE", 4) == 0) {
      for (uint32_t I = 0; I < std::min<uint32_t>(Length / 3, 256); ++I)
        Palette[I] = 0xFF000000u | (uint32_t(Body[3 * I]) << 16) | (uint32_t(Body[3 * I + 1]) << 8) | Body[3 * I + 2];
    } else if (std::memcmp(Type, "tRNS", 4) == 0) {
      if (H.Color == 3) {
        // For palette pictures, tRNS gives one alpha per entry; entries it does not cover stay
        // opaque.
        for (uint32_t I = 0; I < std::min<uint32_t>(Length, 256); ++I)
          Palette[I] = (Palette[I] & 0xFFFFFFu) | (uint32_t(Body[I]) << 24);
      } else if (H.Color == 0 && Length >= 2) {
        Keyed = true;
        // A grey key is one 16-bit value. It is compared with the raw sample before scaling, so
        // keys work at every depth.
        Key[0] = (Body[0] << 8) | Body[1];
      } else if (H.Color == 2 && Length >= 6) {
        Keyed = true;
        for (int K = 0; K < 3; ++K) Key[K] = (Body[2 * K] << 8) | Body[2 * K + 1];
      }
    } else if (std::memcmp(Type, "IEND", 4) == 0) {
      break;
    }
    At += 12 + size_t(Length);
  }

  // Interlaced rows come in seven passes: those pixels are kept whole.
  TReducedRows Out(static_cast<int>(H.Width), static_cast<int>(H.Height), H.Interlace ? 1 : Reduction);
  TIdatStream Stream(D, N);
  const int Depth = H.Depth, Channels = H.Channels();
  // Filters work on whole bytes, so depths below 8 bits per pixel use a distance of 1 byte.
  const size_t Bpp = std::max(1, H.BitsPerPixel() / 8);
  // Largest sample for depths up to 8: at depth 2, Max is 3, and the sample 2 becomes 2*255/3 =
  // 170.
  const uint32_t Max = (1u << std::min(Depth, 8)) - 1;
  auto Sample = [Depth](const uint8_t* Row, size_t Index) -> uint32_t {
    if (Depth == 8) return Row[Index];
    if (Depth == 16) return (uint32_t(Row[2 * Index]) << 8) | Row[2 * Index + 1];
    const size_t Bit = Index * Depth;
    // Sub-byte samples are packed from the high bits down. At depth 4, index 3 gives Bit 12, so
    // byte 1 is shifted by 8-4-4 = 0, which is its low nibble.
    return (Row[Bit / 8] >> (8 - Depth - Bit % 8)) & ((1u << Depth) - 1);
  };
  auto To8 = [Depth, Max](uint32_t V) { return Depth == 16 ? Down16(V) : Depth == 8 ? V : V * 255 / Max; };

  struct TPass {
    uint32_t X, Y, Dx, Dy;
  };
  // Each pass's starting column and row, and its column and row steps.
  static const TPass Adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const TPass Whole[1] = {{0, 0, 1, 1}};
  const TPass* Passes = H.Interlace ? Adam7 : Whole;
  std::vector<uint8_t> Row, Prior;
  for (int P = 0; P < (H.Interlace ? 7 : 1); ++P) {
    const TPass& S = Passes[P];
    // A pass that covers no pixel of a small picture has no rows in the stream, so it is skipped.
    if (S.X >= H.Width || S.Y >= H.Height) continue;
    // Pass width rounds up: a width of 10 in pass 2 (X=4, Dx=8) gives (10-4+7)/8 = 1 pixel.
    const uint32_t W = (H.Width - S.X + S.Dx - 1) / S.Dx, Rows = (H.Height - S.Y + S.Dy - 1) / S.Dy;
    const size_t Bytes = H.RowBytes(W);
    // Row has one leading byte for the filter type. Prior is reset to zeros at the start of each
    // pass.
    Row.assign(Bytes + 1, 0);
    Prior.assign(Bytes, 0);
    for (uint32_t R = 0; R < Rows; ++R) {
      if (!Stream.Read(Row.data(), Row.size())) throw EInvalidGraphic(Invalid);
      uint8_t* Px = Row.data() + 1;
      Unfilter(Row[0], Px, Prior.data(), Bytes, Bpp, Invalid);
      uint32_t* Dst = Out.Row(static_cast<int>(S.Y + R * S.Dy));
      for (uint32_t X = 0; X < W; ++X) {
        uint32_t& O = Dst[S.X + X * S.Dx];
        const size_t I = size_t(X) * Channels;
        switch (H.Color) {
          case 0: {
            const uint32_t V = Sample(Px, I), G = To8(V);
            O = (Keyed && V == Key[0] ? 0u : 0xFF000000u) | (G << 16) | (G << 8) | G;
            break;
          }
          case 2: {
            const uint32_t R0 = Sample(Px, I), G0 = Sample(Px, I + 1), B0 = Sample(Px, I + 2);
            const bool Clear = Keyed && R0 == Key[0] && G0 == Key[1] && B0 == Key[2];
            O = (Clear ? 0u : 0xFF000000u) | (To8(R0) << 16) | (To8(G0) << 8) | To8(B0);
            break;
          }
          // The mask keeps any index inside the 256-entry palette.
          case 3: O = Palette[Sample(Px, I) & 0xFF]; break;
          case 4: {
            const uint32_t G = To8(Sample(Px, I));
            O = (To8(Sample(Px, I + 1)) << 24) | (G << 16) | (G << 8) | G;
            break;
          }
          default:
            // Colour type 6: RGBA samples in stored order, rearranged to ARGB.
            O = (To8(Sample(Px, I + 3)) << 24) | (To8(Sample(Px, I)) << 16) | (To8(Sample(Px, I + 1)) << 8) |
                To8(Sample(Px, I + 2));
        }
      }
      // The unfiltered bytes become the reference for the next row's filter.
      std::memcpy(Prior.data(), Px, Bytes);
    }
  }
  return Out.Take();
}

// ---- GIF

namespace {
// The data sub-blocks of an image read as one run of bits, least significant first.
class TSubBlockBits {
public:
  TSubBlockBits(const uint8_t* D, size_t N, size_t At) : FData(D), FSize(N), FAt(At) {}
  // The next code of Bits bits; false when the blocks end first.
  bool Code(int Bits, unsigned& Code) {
    while (FCount < Bits) {
      if (FLeft == 0) {
        // A zero-length block ends the image data, as does a block that claims more bytes than the
        // buffer holds.
        if (FAt >= FSize || FData[FAt] == 0) return false;
        FLeft = FData[FAt++];
        if (FLeft > FSize - FAt) return false;
      }
      // Bytes are stacked above the bits already held, least significant first. Since FCount is
      // below Bits (at most 12) before each byte is added, at most 19 bits are ever held.
      FBuffer |= uint32_t(FData[FAt++]) << FCount;
      FCount += 8;
      --FLeft;
    }
    Code = FBuffer & ((1u << Bits) - 1);
    FBuffer >>= Bits;
    FCount -= Bits;
    return true;
  }

private:
  const uint8_t* FData;
  size_t FSize, FAt, FLeft = 0;
  uint32_t FBuffer = 0;
  int FCount = 0;
};

// The row an interlaced image's N-th row lands on (rows of 8 from 0, of 8 from 4, of 4 from 2, of
// 2 from 1).
uint32_t InterlacedRow(uint32_t N, uint32_t Height) {
  // Counts each pass's rows in turn. For Height 10 and N=3: pass 0 holds 2 rows, pass 1 holds 1,
  // so this is the first row of pass 2, which is row 2.
  static const uint32_t Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
  for (int P = 0; P < 4; ++P) {
    const uint32_t Count = Height > Start[P] ? (Height - Start[P] + Step[P] - 1) / Step[P] : 0;
    if (N < Count) return Start[P] + N * Step[P];
    N -= Count;
  }
  // Past the last row of every pass, the result is Height.
  return Height;
}
}  // namespace

TBitmap DecodeGif(const uint8_t* D, size_t N, const char* Invalid) {
  if (N < 13 || std::memcmp(D, "GIF", 3) != 0) throw EInvalidGraphic(Invalid);
  // The canvas takes the logical screen size from bytes 6 to 9 of the header.
  const int ScreenW = static_cast<int>(Le16(D + 6)), ScreenH = static_cast<int>(Le16(D + 8));
  if (ScreenW == 0 || ScreenH == 0 || int64_t(ScreenW) * ScreenH > picturebudget::MaxPixels)
    throw EInvalidGraphic(Invalid);
  size_t At = 13;
  const uint8_t* Global = nullptr;
  size_t GlobalCount = 0;
  // A global colour table has 2 << (flags & 7) entries of 3 bytes each: a value of 7 gives 256.
  if (D[10] & 0x80) {
    GlobalCount = size_t(2) << (D[10] & 7);
    if (N - At < 3 * GlobalCount) throw EInvalidGraphic(Invalid);
    Global = D + At;
    At += 3 * GlobalCount;
  }
  auto SkipSubBlocks = [&] {
    while (At < N) {
      const uint8_t Len = D[At++];
      if (Len == 0) return true;
      if (Len > N - At) return false;
      At += Len;
    }
    return false;
  };
  int Transparent = -1;
  while (At < N) {
    const uint8_t Kind = D[At++];
    if (Kind == 0x21) {
      if (At >= N) break;
      const uint8_t Label = D[At++];
      // Graphic control extension: block size at D[At], bit 0 of the next byte marks transparency,
      // and the index is at D[At+4]. A later block replaces an earlier one.
      if (Label == 0xF9 && At + 5 <= N && D[At] >= 4) Transparent = (D[At + 1] & 1) ? D[At + 4] : -1;
      if (!SkipSubBlocks()) break;
      continue;
    }
    // Anything other than an extension or an image descriptor (0x2C) ends the scan and falls
    // through to the throw for no image.
    if (Kind != 0x2C || N - At < 10) break;
    const uint32_t Left = Le16(D + At), Top = Le16(D + At + 2), W = Le16(D + At + 4), H = Le16(D + At + 6);
    const uint8_t Flags = D[At + 8];
    At += 9;
    const uint8_t* Colors = Global;
    size_t ColorCount = GlobalCount;
    // A local colour table takes the place of the global one for this image.
    if (Flags & 0x80) {
      ColorCount = size_t(2) << (Flags & 7);
      if (N - At < 3 * ColorCount) break;
      Colors = D + At;
      At += 3 * ColorCount;
    }
    if (At >= N) break;
    const int MinCode = D[At++];
    // With MinCode limited to 1..11, the clear and end codes fit under 4096 and the code width
    // stays at most 12.
    if (MinCode < 1 || MinCode > 11 || W == 0 || H == 0) break;

    // The canvas: transparent where the image does not cover it.
    TBitmap Out(ScreenW, ScreenH);
    for (int Y = 0; Y < ScreenH; ++Y) std::fill_n(Out.ScanLine(Y), ScreenW, 0u);
    std::array<uint32_t, 256> Table;
    // The transparent index maps to 0. Indices beyond the colour table, or with no table at all,
    // map to opaque black.
    for (size_t I = 0; I < 256; ++I)
      Table[I] = int(I) == Transparent ? 0u
                 : I < ColorCount && Colors
                     ? 0xFF000000u | (uint32_t(Colors[3 * I]) << 16) | (uint32_t(Colors[3 * I + 1]) << 8) | Colors[3 * I + 2]
                     : 0xFF000000u;
    const uint64_t Total = uint64_t(W) * H;
    uint64_t Done = 0;
    uint32_t X = 0, RowN = 0, Y = (Flags & 0x40) ? InterlacedRow(0, H) : 0;
    auto Put = [&](uint8_t Index) {
      // Pixels outside the screen are counted but not stored.
      if (Left + X < uint32_t(ScreenW) && Top + Y < uint32_t(ScreenH))
        Out.ScanLine(static_cast<int>(Top + Y))[Left + X] = Table[Index];
      ++Done;
      if (++X == W) {
        X = 0;
        ++RowN;
        Y = (Flags & 0x40) ? InterlacedRow(RowN, H) : RowN;
      }
    };

    // LZW: codes of growing width, a table of at most 4,096 strings.
    static thread_local std::array<uint16_t, 4096> Prefix;
    // The tables are kept per thread across calls. Any code at Clear+2 or above is below Next, so
    // its entry is written during this decode before it is read.
    static thread_local std::array<uint8_t, 4096> Suffix, First;
    static thread_local std::array<uint8_t, 4097> Stack;
    const unsigned Clear = 1u << MinCode, End = Clear + 1;
    for (unsigned I = 0; I < Clear; ++I) Suffix[I] = First[I] = static_cast<uint8_t>(I);
    int Width = MinCode + 1;
    unsigned Next = Clear + 2, Code = 0;
    int Old = -1;
    TSubBlockBits Bits(D, N, At);
    while (Done < Total) {
      // Running out of bits, or an end code before every pixel is out, fails. Decoding stops once
      // Total pixels are placed, so data after that is ignored.
      if (!Bits.Code(Width, Code) || Code == End) throw EInvalidGraphic(Invalid);  // pixels missing
      if (Code == Clear) {
        Width = MinCode + 1;
        Next = Clear + 2;
        Old = -1;
        continue;
      }
      // The first code after a clear must be a single byte.
      if (Old < 0) {
        if (Code >= Clear) throw EInvalidGraphic(Invalid);
        Put(static_cast<uint8_t>(Code));
        Old = static_cast<int>(Code);
        continue;
      }
      unsigned Walk = Code;
      size_t Depth = 0;
      // The code about to be added: the string of Old followed by its own first byte.
      if (Code == Next && Next < 4096) {
        Stack[Depth++] = First[Old];
        Walk = static_cast<unsigned>(Old);
      } else if (Code >= Next || (Code >= Clear && Code < Clear + 2)) {
        throw EInvalidGraphic(Invalid);
      }
      // Follows the prefix chain, pushing bytes from last to first; the 4097-entry stack holds the
      // longest chain plus the extra byte above.
      while (Walk >= Clear) {
        Stack[Depth++] = Suffix[Walk];
        Walk = Prefix[Walk];
      }
      Stack[Depth++] = static_cast<uint8_t>(Walk);
      if (Next < 4096) {
        Prefix[Next] = static_cast<uint16_t>(Old);
        Suffix[Next] = static_cast<uint8_t>(Walk);
        First[Next] = First[Old];
        ++Next;
        // The width grows when the table fills the current width: with MinCode 8, codes start at 9
        // bits and widen to 10 when Next reaches 512.
        if (Next == (1u << Width) && Width < 12) ++Width;
      }
      while (Depth > 0 && Done < Total) Put(Stack[--Depth]);
      Old = static_cast<int>(Code);
    }
    // Only the first image is decoded; later frames are ignored.
    return Out;
  }
  throw EInvalidGraphic(Invalid);  // no image
}
