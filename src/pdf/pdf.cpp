/*
 * Converts encryption settings to and from plain integers and booleans, and reads a content stream
 * number of whichever kind as a double.
 */
#include "pdf/pdf.h"

namespace zelvar::pdf {

// Other lengths, such as 64, give nullopt, which leaves the reaction to the caller.
std::optional<key_bits> key_bits_from_int(std::int64_t bits) {
  if (bits == 40) return key_bits::key_bits_40;
  if (bits == 128) return key_bits::key_bits_128;
  return std::nullopt;
}

int key_bits_to_int(key_bits bits) { return bits == key_bits::key_bits_40 ? 40 : 128; }

permit permit_from_bool(bool yes) { return yes ? permit::allowed : permit::disallowed; }

permit permit_from_disallow(bool disallowed) {
  return disallowed ? permit::disallowed : permit::allowed;
}

}  // namespace zelvar::pdf

namespace zelvar::pdf {

double number_to_float(const number& n) {
  // Integers beyond 2^53 in size may be rounded here.
  if (const auto* i = std::get_if<number_int>(&n)) return static_cast<double>(i->value);
  if (const auto* f = std::get_if<number_float>(&n)) return f->value;
  return std::get<number_precise_float>(n).value;
}

}  // namespace zelvar::pdf
