/*
 * Chooses the vector code path that ActiveSimdPath hands to its callers. One atomic pin holds the
 * choice: the first ActiveSimdPath call fills it from SF_SIMD, or with the best supported path,
 * and SetActiveSimdPath can set it earlier or replace it later. Both routes go through
 * SimdPathSupported, so an unsupported path does not reach the pin.
 */
#include "platform/core/simd.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sf {

const char* SimdPathName(SimdPath path) {
  switch (path) {
    case SimdPath::kReference: return "reference";
    case SimdPath::kPortable: return "portable";
    case SimdPath::kSse2: return "sse2";
    case SimdPath::kSsse3: return "ssse3";
    case SimdPath::kAvx2: return "avx2";
  }
  return "unknown";
}

bool SimdPathSupported(SimdPath path) {
  switch (path) {
    case SimdPath::kReference:
    case SimdPath::kPortable:
      return true;
#if defined(SF_SIMD_X86)
    // The CPU model must be read before the first query, even during static start-up.
    case SimdPath::kSse2: {
      // The comma operator runs the init first and keeps the query's answer; the function-local
      // static does this once, even when threads arrive together.
      static const bool ok = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
      return ok;
    }
    case SimdPath::kSsse3: {
      static const bool ok = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
      return ok;
    }
    case SimdPath::kAvx2: {
      static const bool ok = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
      return ok;
    }
#elif defined(SF_SIMD_SSE2)
    // WebAssembly SIMD is a property of the build: a browser without it refuses the module.
    case SimdPath::kSse2:
    case SimdPath::kSsse3: return true;
    case SimdPath::kAvx2:
      return false;
#else
    case SimdPath::kSse2:
    case SimdPath::kSsse3:
    case SimdPath::kAvx2:
      return false;
#endif
  }
  // Each enumerator returns above in every build variant, so only a value cast from outside the
  // enum gets here.
  return false;
}

SimdPath BestSimdPath() {
  if (SimdPathSupported(SimdPath::kAvx2)) return SimdPath::kAvx2;
  if (SimdPathSupported(SimdPath::kSsse3)) return SimdPath::kSsse3;
  if (SimdPathSupported(SimdPath::kSse2)) return SimdPath::kSse2;
  return SimdPath::kPortable;
}

// `path` is written only on a match, so a failed parse leaves the caller's value alone. The
// comparison is case-sensitive: "AVX2" is refused.
bool ParseSimdPath(const char* name, SimdPath& path) {
  if (name == nullptr) return false;
  for (SimdPath p : kSimdPaths) {
    if (std::strcmp(name, SimdPathName(p)) == 0) {
      path = p;
      return true;
    }
  }
  return false;
}

namespace {

SimdPath PathFromEnvironment() {
  const char* name = std::getenv("SF_SIMD");
  // A variable set to nothing counts as unset and does not abort.
  if (name == nullptr || *name == '\0') return BestSimdPath();
  SimdPath path{};
  if (!ParseSimdPath(name, path)) {
    std::fprintf(stderr, "SF_SIMD=%s: not a path (portable, sse2, ssse3, avx2 or reference)\n", name);
    std::abort();
  }
  if (!SimdPathSupported(path)) {
    std::fprintf(stderr, "SF_SIMD=%s: this machine cannot run that path\n", name);
    std::abort();
  }
  return path;
}

// What SetActiveSimdPath pinned; kUnset until then, so the environment is read on first use.
constexpr int kUnset = -1;
// An int rather than a SimdPath, so that -1 can stand outside the enumerators 0 to 4.
std::atomic<int> gPinnedPath{kUnset};

}  // namespace

SimdPath ActiveSimdPath() {
  const int p = gPinnedPath.load(std::memory_order_relaxed);
  if (p != kUnset) return static_cast<SimdPath>(p);
  static const SimdPath fromEnvironment = PathFromEnvironment();  // read once, thread-safe
  int expected = kUnset;
  // Replaces only kUnset: if another thread pinned a path since the load above, that pin stands
  // and the reload returns it. Relaxed order is enough because no other data is published through
  // the pin.
  gPinnedPath.compare_exchange_strong(expected, static_cast<int>(fromEnvironment), std::memory_order_relaxed);
  return static_cast<SimdPath>(gPinnedPath.load(std::memory_order_relaxed));
}

// A pin made before the first ActiveSimdPath call keeps SF_SIMD from being read at all.
bool SetActiveSimdPath(SimdPath path) {
  if (!SimdPathSupported(path)) return false;
  gPinnedPath.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

}  // namespace sf
