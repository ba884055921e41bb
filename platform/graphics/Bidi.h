#pragma once
// The Unicode bidirectional algorithm (UAX #9): the embedding level of each character of a
// paragraph in a base direction the caller gives, and the order in which a line's characters are
// drawn from left to right. Plain functions on plain values; the characters' types and brackets
// come from Qt's Unicode tables. Any thread.
#include <cstdint>
#include <string_view>
#include <vector>

namespace Bidi {
// Bidirectional character types.
enum class TClass : uint8_t {
  L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI
};
TClass ClassOf(char32_t C);

// A paired bracket (rule N0): an opening and a closing one pair when their keys are equal; key 0 is
// no bracket.
struct TBracket {
  char32_t Key = 0;
  bool Opens = false;
};
TBracket BracketOf(char32_t C);

// Rules P2 to I2 for one paragraph: each character's level, the explicit controls and boundary
// neutrals (which rule X9 removes) at the level of the character before them. BaseLevel is 0 (left
// to right), 1 (right to left) or -1 (from the first strong character, rules P2 and P3), and
// becomes the level used. Brackets, when given, hold one entry a character.
std::vector<uint8_t> ResolveLevels(const std::vector<TClass>& Classes, const std::vector<TBracket>* Brackets,
                                   int& BaseLevel);

// Rule L1 for one line of a paragraph: separators, and whitespace before them and at the line's
// end, at the paragraph's level. Classes and Levels are the line's.
void ResetWhitespace(const TClass* Classes, uint8_t* Levels, size_t Count, int BaseLevel);

// Rule L2: the line's indexes in the order drawn, from left to right.
std::vector<int> VisualOrder(const uint8_t* Levels, size_t Count);

// The same for UTF-16 text, one entry a unit (a surrogate pair's two alike).
std::vector<TClass> TextClasses(std::u16string_view Text);
std::vector<uint8_t> TextLevels(std::u16string_view Text, bool RightToLeft);
// The levels of a text drawn alone as one line (rule L1 applied).
std::vector<uint8_t> LineLevels(std::u16string_view Text, bool RightToLeft);

// Whether a text in a left-to-right paragraph has a character at another level than 0: one written
// right to left, an Arabic digit or a directional control. Without one, a left-to-right line is
// drawn in the order it is written. Most texts answer from a look at each unit.
bool HasRightToLeft(std::u16string_view Text);
}  // namespace Bidi
