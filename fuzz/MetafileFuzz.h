#pragma once
// What the metafile fuzz targets share: the platform started offscreen (finalised when the fuzzer
// exits, so Qt and fontconfig are down before the leak check) and the loader's one accepted
// refusal, EInvalidGraphic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/app/Application.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/SysUtils.h"

inline void StartOffscreenForFuzzing(int* argc, char*** argv) {
  InitializeApplication(*argc, *argv, TDisplayMode::Offscreen);
  std::atexit([] { FinalizeApplication(); });
}

// Loads the bytes into M; false when the loader refuses them as an invalid graphic.
inline bool LoadFuzzedMetafile(const uint8_t* Data, size_t Size, TMetafile& M) {
  TBytesStream S(Data, static_cast<int64_t>(Size));
  try {
    M.LoadFromStream(S);
  } catch (const EInvalidGraphic&) {
    return false;
  }
  return true;
}
