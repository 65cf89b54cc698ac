#pragma once
// Code point lists and their preparation for a run's script before glyph
// mapping: marks put in canonical order by the modified combining class,
// and each complex script's own steps (forbidden Indic vowel sequences
// broken with a dotted circle, split vowel signs decomposed, the Arabic mark
// order, Thai and Lao SARA AM, Khmer split vowels). Every step builds its
// output in one pass, so a run of any length costs time linear in it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvar::fontcode {

struct codepoint_list {
  std::vector<char32_t> items;
};

codepoint_list codepoint_list_new(size_t capacity);
// Contract: a Unicode scalar value.
void codepoint_list_push(uint32_t code_point, codepoint_list& list);
// Contract: the index is below the length.
uint32_t codepoint_list_get(size_t index, const codepoint_list& list);
size_t list_len(const codepoint_list& list);

// Rewrites the list for the script (a four-byte tag): see above.
void preprocess_codepoints(codepoint_list& list, uint32_t script_tag);

// 0 below U+0300, else the canonical combining class with the Hebrew points
// renumbered into their stacking order and 84, 91, 103 made 4, 5, 3.
// Contract: a Unicode scalar value.
uint8_t combining_class(uint32_t code_point);

}  // namespace zelvar::fontcode
