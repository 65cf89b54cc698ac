/*
 * Holds a run's code points in a list that checks values on push and indexes on get, and passes
 * them through the script's shaper as one UTF-32 string.
 */
#include "fonts/fontcode/preprocess.h"

#include <string>

#include "fonts/fontcode/bridge.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/shaping.h"

namespace zelvar::fontcode {

codepoint_list codepoint_list_new(size_t capacity) {
  codepoint_list l;
  // Capacity only reserves room; the list starts with length 0.
  l.items.reserve(capacity);
  return l;
}

void codepoint_list_push(uint32_t code_point, codepoint_list& list) {
  require_scalar_value(code_point);
  list.items.push_back(code_point);
}

uint32_t codepoint_list_get(size_t index, const codepoint_list& list) {
  // An index equal to the length fails too: with 3 items, 2 is the last one accepted.
  if (index >= list.items.size())
    contract_failure("codepoint_list_get: index " + std::to_string(index) + " out of range for length " +
                     std::to_string(list.items.size()));
  return list.items[index];
}

size_t list_len(const codepoint_list& list) { return list.items.size(); }

uint8_t combining_class(uint32_t code_point) {
  require_scalar_value(code_point);
  return glyphery::char_class::modified_combining_class(code_point);
}

void preprocess_codepoints(codepoint_list& list, uint32_t script) {
  // Each script's steps belong to its shaper, which owns them once.
  std::u32string t(list.items.begin(), list.items.end());
  t = shaping::preprocess_text(script, std::move(t));
  // The new text may be longer or shorter, so indexes and lengths taken before the call no longer
  // hold.
  list.items.assign(t.begin(), t.end());
}

}  // namespace zelvar::fontcode
