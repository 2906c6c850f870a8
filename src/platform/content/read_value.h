// A plain value (no object references) read with its field codec outside a
// template, as the art and style files are.
#pragma once
#include <string>
#include "platform/content/template.h"

namespace pf {

// False with the codec's message in `error`.
template <class T> bool ReadValue(const Json& j, T& v, std::string& error) {
  FieldContext c;
  if (Codec<T>::Read(j, v, c)) return true;
  error = c.error;
  return false;
}

}  // namespace pf
