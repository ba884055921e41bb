#pragma once
// WMF files the player tests build, shared with the fuzzer's seed writer (fuzz/WmfSeeds.cpp).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/graphics/WmfPlayer.h"

namespace wmftest {
// A placeable WMF made record by record, as other programs write them.
class TWmfBuilder {
public:
  TWmfBuilder() {
    U32(WmfPlaceableKey), U16(0), U16(0), U16(0), U16(1440), U16(720), U16(1440), U32(0), U16(0);
    U16(1), U16(9), U16(0x0300), U32(0), U16(0), U32(0), U16(0);
  }
  // A record of 16-bit words and then bytes (padded to a word).
  TWmfBuilder& Rec(uint16_t Function, std::initializer_list<int> Words, const std::string& Bytes = {}) {
    const size_t At = B.size();
    U32(0), U16(Function);
    for (int W : Words) U16(static_cast<uint16_t>(W));
    B.insert(B.end(), Bytes.begin(), Bytes.end());
    if (B.size() % 2) B.push_back(0);
    const uint32_t Size = static_cast<uint32_t>((B.size() - At) / 2);
    for (int I = 0; I < 4; ++I) B[At + I] = static_cast<uint8_t>(Size >> (8 * I));
    return *this;
  }
  // CREATEFONTINDIRECT: height, width, escapement, orientation, weight, then italic, underline,
  // strike-out, charset, precisions, quality, pitch and the face.
  TWmfBuilder& Font(uint8_t CharSet) {
    std::string Tail = {0, 0, 0, static_cast<char>(CharSet), 0, 0, 0, 0};
    return Rec(0x02FB, {-240, 0, 0, 0, 400}, Tail + "Arial" + std::string(1, '\0'));
  }
  TWmfBuilder& Pen() { return Rec(0x02FA, {0, 1, 0, 0, 0}); }
  TWmfBuilder& Select(int Slot) { return Rec(0x012D, {Slot}); }
  TWmfBuilder& Delete(int Slot) { return Rec(0x01F0, {Slot}); }
  // EXTTEXTOUT without a rectangle: y, x, count, options, the bytes, one advance a byte.
  TWmfBuilder& Text(const std::string& Bytes, int Dx = 0) {
    std::string Padded = Bytes;
    if (Padded.size() % 2) Padded += '\0';
    for (size_t I = 0; Dx && I < Bytes.size(); ++I) Padded += std::string{static_cast<char>(Dx), 0};
    return Rec(0x0A32, {100, 50, static_cast<int>(Bytes.size()), 0}, Padded);
  }
  std::vector<uint8_t> Done() {
    Rec(0x0000, {});
    const uint32_t Words = static_cast<uint32_t>((B.size() - 22) / 2);
    for (int I = 0; I < 4; ++I) B[28 + I] = static_cast<uint8_t>(Words >> (8 * I));
    return B;
  }

private:
  void U16(uint16_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
  void U32(uint32_t V) { U16(uint16_t(V)), U16(uint16_t(V >> 16)); }
  std::vector<uint8_t> B;
};
}  // namespace wmftest
