#pragma once
// Reads what reports keep in rich text fields and templates: RTF, or plain text
// when the bytes do not start with "{\rtf".
//
// RTF: the font and colour tables, the style sheet and the list tables;
// character attributes (font, size, bold, italic, underline, strike-out,
// colour, background colour, raised and lowered text, small capitals, spacing);
// paragraph attributes (alignment, indents, spacing before, after and between
// lines, \contextualspace, tab stops, borders, page breaks); \par, \line,
// \tab, \page, \uN with its fallback; table rows; pictures (\pict, a shape's
// picture, an object's result). Text bytes (\'hh, and bytes above 127) are in
// the code page of their font's \fcharset (or \cpg), else in the document's
// (\ansicpg, \mac, \pc, \pca; Windows-1252 when it names none the reader
// knows): double-byte pages take a lead and a trail byte, symbol fonts' bytes
// the characters their glyphs show. Bytes above 127 are UTF-8 instead when the
// whole input is valid UTF-8 holding such bytes (a text the program made
// itself). Ignorable destinations (\*) the reader does not know, headers,
// footnotes, field instructions and the like are skipped whole; a field shows
// its result; hidden text is dropped.
//
// Damaged input is read as far as it makes sense and never raises: braces left
// open close at the end, a stray closing brace ends the document. Nothing
// recurses, groups nest at most MaxRtfGroupDepth deep (deeper ones are skipped),
// and what is kept grows at most in proportion to the input.
#include <string_view>

#include "platform/richtext/RichTextDocument.h"

constexpr int MaxRtfGroupDepth = 256;

// Whether the bytes are RTF (start with "{\rtf").
bool IsRtf(std::string_view Bytes);
// Replaces the document's content with what the bytes hold.
void ReadRichText(std::string_view Bytes, TRichTextDocument& Doc);
