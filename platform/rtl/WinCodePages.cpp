#include "platform/rtl/WinCodePages.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/Win1252.h"

namespace {
// One table per page serves reading a run of bytes, reading one code and writing a character.
struct TPageTable {
  std::once_flag Once;
  char32_t Single[256] = {};  // the character of each byte; 0 for none (or a lead byte)
  bool Lead[256] = {};        // bytes that begin a two-byte character
  std::vector<char32_t> Double;  // (lead - 0x80) * 256 + trail, when the page has lead bytes
  std::unordered_map<uint16_t, char32_t> Marked;  // a letter and a combining mark read as one character
  std::unordered_map<char32_t, uint16_t> Codes;   // the encoder's; a double-byte code has its lead byte high
};

// The pages text is written in (metafiles), in the order the encoder tries them.
const std::vector<TWinCodePage> Pages = {
    {1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1257, 186}, {1255, 177},
    {1256, 178}, {1258, 163}, {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
};
// The character sets whose page is read but never chosen to write in: the Macintosh's, Johab, and the
// DOS pages (PC 437, and OEM: the DOS page of Western Europe and Brazil, as word processors read it).
constexpr TWinCodePage ReadOnlyCharSets[] = {{10000, 77}, {1361, 130}, {437, 254}, {850, 255}};

// The pages read (RTF): Windows' own, the DOS pages and the Macintosh's; one table each, made when first used.
constexpr int ReadPages[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 874,
                             932, 936, 949, 950, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 1361, 10000};

// The one character Bytes decode to, or 0 when they are no whole character of the page;
// Incomplete when they are only the start of one (a lead byte).
char32_t Decode(iconv_t Cd, const char* Bytes, size_t Count, bool& Incomplete) {
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  char In[2] = {Bytes[0], Count > 1 ? Bytes[1] : '\0'};
  char32_t Out[4] = {};
  char* InP = In;
  char* OutP = reinterpret_cast<char*>(Out);
  size_t InLeft = Count, OutLeft = sizeof Out;
  Incomplete = false;
  if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == static_cast<size_t>(-1)) {
    Incomplete = errno == EINVAL;
    return 0;
  }
  // The pages with combining marks (1255, 1258) hold a letter back until they know what follows it:
  // the flush gives it out.
  if (iconv(Cd, nullptr, nullptr, &OutP, &OutLeft) == static_cast<size_t>(-1)) return 0;
  // One character only: a byte that stands for a letter and its mark is no single character.
  if (InLeft != 0 || OutLeft != sizeof Out - sizeof(char32_t)) return 0;
  return Out[0] == 0xFFFD ? 0 : Out[0];
}

// Every byte and, after each lead byte, every trail byte, decoded alone: one pass over the page.
void Build(int CodePage, TPageTable& T) {
  const std::string Name = CodePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(CodePage);
  iconv_t Cd = iconv_open("UTF-32LE", Name.c_str());
  if (Cd == reinterpret_cast<iconv_t>(-1)) return;
  bool Incomplete = false;
  for (int B = 1; B < 256; ++B) {
    const char One = static_cast<char>(B);
    T.Single[B] = Decode(Cd, &One, 1, Incomplete);
    T.Lead[B] = Incomplete && B >= 0x80;
    if (T.Single[B]) T.Codes.emplace(T.Single[B], static_cast<uint16_t>(B));
  }
  if (std::any_of(std::begin(T.Lead), std::end(T.Lead), [](bool L) { return L; })) {
    T.Double.assign(128 * 256, 0);
    for (int Lead = 0x80; Lead < 256; ++Lead)
      if (T.Lead[Lead])
        for (int Trail = 0x40; Trail < 256; ++Trail) {
          const char Two[2] = {static_cast<char>(Lead), static_cast<char>(Trail)};
          const char32_t C = Decode(Cd, Two, 2, Incomplete);
          T.Double[static_cast<size_t>((Lead - 0x80) * 256 + Trail)] = C;
          if (C) T.Codes.emplace(C, static_cast<uint16_t>(Lead << 8 | Trail));  // the first, shortest code wins
        }
  }
  // Hebrew and Vietnamese write a letter the page has no byte for as its base letter and a
  // combining mark (most Vietnamese letters with a tone): those pairs read as one character.
  std::vector<int> Marks;
  for (int B = 0x80; B < 256; ++B)
    if ((T.Single[B] >= 0x300 && T.Single[B] < 0x370) || (T.Single[B] >= 0x591 && T.Single[B] < 0x5C8)) Marks.push_back(B);
  for (int Base = 0x20; !Marks.empty() && Base < 256; ++Base)
    for (int Mark : Marks) {
      const char Two[2] = {static_cast<char>(Base), static_cast<char>(Mark)};
      const char32_t C = Decode(Cd, Two, 2, Incomplete);
      if (C && C != T.Single[Base]) {
        const auto Code = static_cast<uint16_t>(Base << 8 | Mark);
        T.Marked.emplace(Code, C);
        T.Codes.emplace(C, Code);
      }
    }
  iconv_close(Cd);
}

const TPageTable* TableOf(int CodePage) {
  static TPageTable Tables[std::size(ReadPages)];
  for (size_t I = 0; I < std::size(ReadPages); ++I)
    if (ReadPages[I] == CodePage) {
      std::call_once(Tables[I].Once, [&] { Build(CodePage, Tables[I]); });
      return &Tables[I];
    }
  return nullptr;
}

// The character of a lead byte and the byte after it; 0 when they are none.
char32_t PairOf(const TPageTable& T, int Lead, int Trail) {
  if (!T.Lead[Lead] || T.Double.empty()) return 0;
  return T.Double[static_cast<size_t>((Lead - 0x80) * 256 + Trail)];
}
}  // namespace

const std::vector<TWinCodePage>& WinCodePages() { return Pages; }

int CodePageOfCharSet(uint8_t CharSet) {
  if (CharSet == 0 || CharSet == 1) return 1252;
  for (const TWinCodePage& P : Pages)
    if (P.CharSet == CharSet) return P.CodePage;
  for (const TWinCodePage& P : ReadOnlyCharSets)
    if (P.CharSet == CharSet) return P.CodePage;
  return 0;
}

std::u16string DecodeFromCodePage(int CodePage, std::string_view Bytes, std::vector<uint8_t>* BytesOf) {
  std::u16string Out;
  Out.reserve(Bytes.size());
  if (BytesOf) BytesOf->clear();
  auto Put = [&Out, BytesOf](char32_t C, uint8_t Used = 1) {
    if (C > 0xFFFF) {
      Out += static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10));
      Out += static_cast<char16_t>(0xDC00 + ((C - 0x10000) & 0x3FF));
      if (BytesOf) BytesOf->insert(BytesOf->end(), {Used, 0});
    } else {
      Out += static_cast<char16_t>(C);
      if (BytesOf) BytesOf->push_back(Used);
    }
  };
  const TPageTable* T = CodePage != 1252 ? TableOf(CodePage) : nullptr;
  for (size_t I = 0; I < Bytes.size(); ++I) {
    const auto B = static_cast<uint8_t>(Bytes[I]);
    if (T && I + 1 < Bytes.size()) {
      const auto Next = static_cast<uint8_t>(Bytes[I + 1]);
      char32_t C = PairOf(*T, B, Next);
      if (!C && !T->Marked.empty()) {
        const auto It = T->Marked.find(static_cast<uint16_t>(B << 8 | Next));
        if (It != T->Marked.end()) C = It->second;
      }
      if (C) {
        Put(C, 2);
        ++I;
        continue;
      }
    }
    if (!T || B < 0x80) Put(B < 0x80 ? char32_t{B} : Win1252ToCodePoint(B));
    else Put(T->Single[B] ? T->Single[B] : U'?');
  }
  return Out;
}

std::string EncodeInCodePage(int CodePage, char32_t C) {
  if (CodePage == 1252) {
    const int B = CodePointToWin1252(C);
    return B >= 0 ? std::string(1, static_cast<char>(B)) : std::string();
  }
  if (C == 0) return std::string(1, '\0');
  const TPageTable* T = TableOf(CodePage);
  if (!T) return {};
  const auto It = T->Codes.find(C);
  if (It == T->Codes.end()) return {};
  if (It->second > 0xFF) return {static_cast<char>(It->second >> 8), static_cast<char>(It->second & 0xFF)};
  return std::string(1, static_cast<char>(It->second));
}

bool IsLeadByteInCodePage(int CodePage, uint8_t Byte) {
  if (CodePage == 1252 || Byte < 0x80) return false;
  const TPageTable* T = TableOf(CodePage);
  return T && T->Lead[Byte];
}

char32_t DecodeInCodePage(int CodePage, uint16_t Code) {
  if (Code == 0) return 0;
  if (CodePage == 1252) return Code <= 0xFF ? Win1252ToCodePoint(static_cast<unsigned char>(Code)) : 0;
  const TPageTable* T = TableOf(CodePage);
  if (!T) return 0;
  if (Code <= 0xFF) return T->Single[Code];
  return PairOf(*T, Code >> 8, Code & 0xFF);
}
