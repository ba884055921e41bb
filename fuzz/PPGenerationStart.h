#pragma once
// The start-up of the fuzz targets that load pp reports: the platform offscreen, then the pp
// generation library, finalised in reverse when the fuzzer exits.
#include <cstdlib>

#include "platform/app/Application.h"
#include "ppreport/generation/ppGeneration.h"

inline void StartPPGenerationForFuzzing(int* argc, char*** argv) {
  InitializeApplication(*argc, *argv, TDisplayMode::Offscreen);
  InitializePPGeneration();
  std::atexit([] {
    FinalizePPGeneration();
    FinalizeApplication();
  });
}
