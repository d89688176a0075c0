#pragma once
// The codec of a value type, by name alone, for value types with an authored form of their
// own: they declare `template <> const ValueCodec& CodecFor<Grid>();` next to the type and
// define it in their .cpp, so that neither the value's header nor the files registering its
// fields see the JSON library.
namespace sf {

struct ValueCodec;
template <class T>
const ValueCodec& CodecFor();

}  // namespace sf
