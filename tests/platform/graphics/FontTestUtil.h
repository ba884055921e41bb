#pragma once
// Tests that compare with exact glyph metrics (advances, ascent, pixel
// positions of text) need the metric-compatible faces the Windows names map
// to; without them such a test fails and says what to install.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/FontEngine.h"

#define REQUIRE_METRIC_FONTS()                                                                           \
  ASSERT_TRUE(FontEngine::FaceInstalled("Arial") && FontEngine::FaceInstalled("Times New Roman") &&     \
              FontEngine::FaceInstalled("Courier New"))                                                  \
      << "this test needs exact font metrics: install fonts-liberation"

// Tests of text in other scripts need an installed face for each: Hebrew and Arabic, Japanese kana and
// ideographs, Korean syllables. Without one such a test fails and says what to install.
#define REQUIRE_SCRIPT_FONTS()                                                                            \
  ASSERT_TRUE(FontEngine::FaceInstalledFor(U'\u05e9') && FontEngine::FaceInstalledFor(U'\u0645') &&      \
              FontEngine::FaceInstalledFor(U'\u30c6') && FontEngine::FaceInstalledFor(U'\u65e5') &&      \
              FontEngine::FaceInstalledFor(U'\ud55c'))                                                    \
      << "this test needs faces for Hebrew, Arabic, Japanese and Korean: install fonts-dejavu-core, "     \
         "fonts-droid-fallback and fonts-wqy-microhei (scripts/deps.sh)"

// Length characters of Hebrew words of 6 to 14 letters between spaces, the same for the same seed.
inline std::u16string HebrewWords(size_t Length, uint32_t Seed) {
  std::u16string Text;
  while (Text.size() < Length) {
    Seed = Seed * 1103515245u + 12345u;
    for (uint32_t K = 0, N = 6 + (Seed >> 8) % 9; K < N; ++K)
      Text += static_cast<char16_t>(0x05D0 + (Seed >> (K % 16)) % 27);
    Text += u' ';
  }
  Text.resize(Length);
  return Text;
}
