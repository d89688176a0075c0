#pragma once
// The one choice of vector code for every kernel (the paint's dabs and counts, the
// renderer's runs and panels). SSE2 on every x86-64 and in the web build (emscripten maps
// the same intrinsics onto WebAssembly SIMD, -msimd128 -msse2); SSSE3 on x86 when the CPU
// has it, and always in the web build, for the renderer's 128-bit picture rows (the SSE2
// code otherwise); AVX2 on x86 when the CPU has it, in functions marked SF_TARGET_AVX2.
// Every path draws the same bytes as the portable code: tests compare them on random cases,
// and CI draws the golden frames and the road on each path (SF_SIMD below).
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define SF_SIMD_X86 1
#endif
#if defined(SF_SIMD_X86) || (defined(__EMSCRIPTEN__) && defined(__wasm_simd128__) && defined(__SSE2__))
#define SF_SIMD_SSE2 1
#endif
#if defined(SF_SIMD_X86)
#define SF_SIMD_AVX2 1
#define SF_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace sf {

enum class SimdPath : uint8_t {
  kReference,  // the paint's plain loops over a dab's whole square, the yardstick; the
               // renderer draws it as kPortable
  kPortable,   // scalar code only
  kSse2,
  kSsse3,  // SSE2 with the renderer's 128-bit picture rows (the web build's path)
  kAvx2,
};
inline constexpr SimdPath kSimdPaths[] = {SimdPath::kReference, SimdPath::kPortable, SimdPath::kSse2, SimdPath::kSsse3,
                                          SimdPath::kAvx2};

const char* SimdPathName(SimdPath path);
// Whether this build and this CPU can run the path (the CPU is asked once).
bool SimdPathSupported(SimdPath path);
// The fastest supported path.
SimdPath BestSimdPath();
// "portable", "sse2", "ssse3", "avx2" (and "reference") to a path; false for any other name.
bool ParseSimdPath(const char* name, SimdPath& path);

// The path every kernel takes. The first call reads the environment variable SF_SIMD
// (portable, sse2, ssse3, avx2 or reference) to pin the whole run to one path, else takes
// BestSimdPath(); a name it does not know, or a path this machine lacks, stops the process
// with a one-line message. Safe from any thread.
SimdPath ActiveSimdPath();
// Pins the path from here on (tests and benchmarks comparing paths). False, and no change,
// when the machine lacks it.
bool SetActiveSimdPath(SimdPath path);

// Whether the active path includes a level of vector code.
inline bool UsesSse2(SimdPath path) {
  return path == SimdPath::kSse2 || path == SimdPath::kSsse3 || path == SimdPath::kAvx2;
}
inline bool UsesSsse3(SimdPath path) { return path == SimdPath::kSsse3 || path == SimdPath::kAvx2; }
inline bool UsesAvx2(SimdPath path) { return path == SimdPath::kAvx2; }

}  // namespace sf
