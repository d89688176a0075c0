#pragma once
// The name of the codec template alone, for value types that declare their codec in a
// header of its own (so the value's header does not pull in the whole reflection header).
namespace sf {

template <class T, class = void>
struct Codec;

}  // namespace sf
