#pragma once
// The memory bound of the fuzz targets that decode pictures. What one input may hold at once, above
// what was held when it began, is the picture budget (the decoded pixels of one picture,
// platform/graphics/PictureBudget.h), plus a bound times the input's size (its bytes are kept,
// copied and parsed), plus what drawing holds whatever the input (fonts, painters, an output page).
// The first allocation past it stops the run with its stack: a decoder that takes more than its
// bytes and the budget allow is a finding, however far below the machine's memory it stays.
// Counted through the sanitizer's allocation hooks, on every thread.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/graphics/PictureBudget.h"

namespace picturememory {
// Bytes held by the input for each of its own: its copies, the parsed forms of its records, the
// stored form of a metafile played from it.
constexpr int64_t BytesPerInputByte = 64;
// Drawing's own: the fonts a text first asks for, a painter's state, the page it draws on.
constexpr int64_t DrawingBytes = int64_t(16) << 20;
// Qt's PDF engine compresses each page it writes through two buffers of 16 MiB.
constexpr int64_t PdfPageBytes = int64_t(32) << 20;

inline std::atomic<int64_t> Live{0};
inline std::atomic<int64_t> Limit{INT64_MAX};  // Live above it stops the run
inline std::atomic<bool> Stopping{false};

inline void OnAlloc(const volatile void*, size_t Size) {
  const int64_t Now = Live.fetch_add(static_cast<int64_t>(Size), std::memory_order_relaxed) + static_cast<int64_t>(Size);
  if (Now <= Limit.load(std::memory_order_relaxed) || Stopping.exchange(true)) return;
  char Line[256];
  const int N = std::snprintf(Line, sizeof Line,
                              "==%d== the input holds %lld MiB, over its bound of %lld MiB (allocating %zu bytes):\n",
                              static_cast<int>(getpid()), static_cast<long long>(Now >> 20),
                              static_cast<long long>(Limit.load() >> 20), Size);
  if (N > 0) (void)!write(STDERR_FILENO, Line, static_cast<size_t>(N));
  __sanitizer_print_stack_trace();
  std::abort();  // libFuzzer keeps the input as a crash
}

inline void OnFree(const volatile void* P) {
  Live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(P))),
                 std::memory_order_relaxed);
}

// While it lives, the calling input is held to its bound; Output: what the output the target writes
// takes whatever the input (PdfPageBytes).
class TInputBound {
public:
  explicit TInputBound(size_t InputSize, int64_t Output = 0) {
    static const bool Installed = __sanitizer_install_malloc_and_free_hooks(OnAlloc, OnFree) != 0;
    if (!Installed) std::abort();
    Limit.store(Live.load() + picturebudget::MaxDecodedBytes + DrawingBytes + Output +
                static_cast<int64_t>(InputSize) * BytesPerInputByte);
  }
  ~TInputBound() { Limit.store(INT64_MAX); }
  TInputBound(const TInputBound&) = delete;
  TInputBound& operator=(const TInputBound&) = delete;
};
}  // namespace picturememory
