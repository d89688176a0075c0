#pragma once
// Around a library compiled into one of our files (Debian's stb headers): its own style of
// conversions and unused helpers stays quiet there only, under our warnings-as-errors.
//
//   SF_FOREIGN_CODE_BEGIN
//   #define STB_..._IMPLEMENTATION
//   #include <stb_...h>
//   SF_FOREIGN_CODE_END
#if defined(__GNUC__)
#define SF_FOREIGN_CODE_BEGIN                                          \
  _Pragma("GCC diagnostic push")                                       \
  _Pragma("GCC diagnostic ignored \"-Wconversion\"")                   \
  _Pragma("GCC diagnostic ignored \"-Wsign-conversion\"")              \
  _Pragma("GCC diagnostic ignored \"-Wshadow\"")                       \
  _Pragma("GCC diagnostic ignored \"-Wunused-function\"")              \
  _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")             \
  _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")   \
  _Pragma("GCC diagnostic ignored \"-Wdouble-promotion\"")
#define SF_FOREIGN_CODE_END _Pragma("GCC diagnostic pop")
#else
#define SF_FOREIGN_CODE_BEGIN
#define SF_FOREIGN_CODE_END
#endif
