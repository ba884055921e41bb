#pragma once
// The Windows ANSI code pages, for formats whose text is bytes of the code page that a font's
// character set names (a Windows metafile's text records, RTF's \'hh bytes). Windows-1252 goes
// through our own table (Win1252.h); every other page is read from the C library's converters
// once, when first used, into one table that serves both reading and writing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TWinCodePage {
  int CodePage;
  uint8_t CharSet;  // the font character set that selects it
};

// The code pages in the order text is put into them: Windows-1252 first, then the other
// single-byte pages, then the double-byte ones (Japanese, Simplified and Traditional Chinese, Korean).
const std::vector<TWinCodePage>& WinCodePages();
// The code page of a font character set, the one map of metafiles and RTF: 1252 for ANSI and the
// default, the Macintosh's for 77, Johab for 130, the DOS pages for 254 (437) and OEM (255: 850);
// 0 for the symbol set and sets of no page.
int CodePageOfCharSet(uint8_t CharSet);
// Text written in the code page (a double-byte page's pairs read as one character); a byte the
// page has no character for reads as '?'. A page this unit does not read reads as Windows-1252.
// BytesOf, when given, gets the count of bytes each UTF-16 unit came from (0 for a low surrogate).
std::u16string DecodeFromCodePage(int CodePage, std::string_view Bytes, std::vector<uint8_t>* BytesOf = nullptr);
// The bytes of C in the code page (one, or two in a double-byte page); empty when it has none or the
// page is not one this unit reads.
std::string EncodeInCodePage(int CodePage, char32_t C);

// Reading text written in a code page (RTF's \'hh bytes): Windows' pages, the DOS pages (437, 737,
// 775, 850-869), Johab (1361) and the Macintosh's (10000).
// Whether Byte leads a two-byte character in the page (never in a single-byte page).
bool IsLeadByteInCodePage(int CodePage, uint8_t Byte);
// The character of one byte, or of a lead and a trail byte (Lead << 8 | Trail); 0 when the page
// has none there (or is unknown).
char32_t DecodeInCodePage(int CodePage, uint16_t Code);
