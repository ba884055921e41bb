/*
 * Replaces mkstemp, mkostemp, mkstemps and mkostemps: each one calls the next definition of its
 * name found by dlsym(RTLD_NEXT), then hands the descriptor and the filled-in name to PlantLink.
 * While a TPlantedLinks has set the shared target and zeroed the count under the lock, PlantLink
 * swaps the new name for a symlink and counts it.
 */
#include "tests/PlantedLinks.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

namespace {
std::mutex PlantLock;
std::string PlantTarget;
std::atomic<int> PlantCount{-1};  // -1: not planting

// The name just made (Path, the template filled in) becomes a link to the target.
int PlantLink(int Fd, const char* Path) {
  // A failed create or planting off returns at once, costing one atomic load without the lock.
  if (Fd < 0 || PlantCount.load() < 0) return Fd;
  std::lock_guard<std::mutex> L(PlantLock);
  // Checked again under the lock: the destructor may have set -1 between the two checks.
  if (PlantCount.load() < 0) return Fd;
  // The descriptor still reaches the file made; only its name now leads to the target.
  if (::unlink(Path) == 0 && ::symlink(PlantTarget.c_str(), Path) == 0) ++PlantCount;
  return Fd;
}

template <typename TFn>
TFn RealFunction(const char* Name) {
  return reinterpret_cast<TFn>(::dlsym(RTLD_NEXT, Name));
}
}  // namespace

extern "C" int mkstemp(char* Template) {
  // Looked up once, on the first call.
  static const auto Fn = RealFunction<int (*)(char*)>("mkstemp");
  return PlantLink(Fn(Template), Template);
}
extern "C" int mkostemp(char* Template, int Flags) {
  static const auto Fn = RealFunction<int (*)(char*, int)>("mkostemp");
  return PlantLink(Fn(Template, Flags), Template);
}
extern "C" int mkstemps(char* Template, int SuffixLength) {
  static const auto Fn = RealFunction<int (*)(char*, int)>("mkstemps");
  return PlantLink(Fn(Template, SuffixLength), Template);
}
extern "C" int mkostemps(char* Template, int SuffixLength, int Flags) {
  static const auto Fn = RealFunction<int (*)(char*, int, int)>("mkostemps");
  return PlantLink(Fn(Template, SuffixLength, Flags), Template);
}

TPlantedLinks::TPlantedLinks(std::string To) {
  std::lock_guard<std::mutex> L(PlantLock);
  PlantTarget = std::move(To);
  PlantCount = 0;
}

TPlantedLinks::~TPlantedLinks() {
  std::lock_guard<std::mutex> L(PlantLock);
  PlantCount = -1;
}

int TPlantedLinks::Planted() const { return PlantCount.load(); }
