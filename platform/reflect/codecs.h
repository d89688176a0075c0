#pragma once
// The JSON side of registered value types: `Codec<T>` reads, writes and copies one value as
// a field of type T is authored. For the files that read or write JSON themselves (the
// content loader, state dumps, value types with an authored form of their own); registering
// fields needs only platform/reflect/reflect.h.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/reflect/reflect.h"

namespace sf {

template <class T>
struct Codec {
  static std::string Name() { return CodecFor<T>().name(); }
  static bool Read(T& v, const Json& j, ReadContext& ctx) { return CodecFor<T>().read(&v, j, ctx); }
  static Json Write(const T& v) {
    Json out;
    CodecFor<T>().write(&v, out);
    return out;
  }
  static void Copy(const T& s, T& d, CloneContext& ctx) { CodecFor<T>().copy(&s, &d, ctx); }
};

}  // namespace sf
