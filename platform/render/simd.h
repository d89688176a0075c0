#pragma once
// The renderer's vector paths. SSE2 on every x86-64 and in the web build (emscripten maps
// the same intrinsics onto WebAssembly SIMD, -msimd128 -msse2); AVX2 on x86 when the CPU
// has it, chosen at run time, in functions marked SF_RENDER_TARGET_AVX2. Every path draws
// the same bytes as the portable code; tests compare them on random cases.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__) || (defined(__EMSCRIPTEN__) && defined(__wasm_simd128__)))
#define SF_RENDER_SSE2 1
#include <emmintrin.h>
#endif

#if defined(SF_RENDER_SSE2) && (defined(__x86_64__) || defined(__i386__))
#define SF_RENDER_AVX2 1
#include <immintrin.h>
#define SF_RENDER_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace sf {

// Whether the AVX2 paths run: the CPU has AVX2 and tests have not turned them off (to check
// the SSE2 paths against the portable ones on a machine that has both).
bool RenderUsesAvx2();
void SetRenderAvx2Allowed(bool allowed);

}  // namespace sf
