#pragma once
// Writing CFF tables: DICT operands in their shortest forms (offsets always
// in 5 bytes, so a DICT's size never depends on the offsets it carries),
// INDEX offset arrays, and the whole-table writer that lays a (usually
// subset) table out anew and rewrites every offset its DICTs carry.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fonts/cff/cff.h"
#include "fonts/glyphery/write.h"

namespace zelvar::glyphery::cff {

// Entries that replace those of the same operator when a DICT is written.
struct dict_delta {
  std::vector<dict_entry> dict;
};

// Every entry, with the delta's operands where it has the operator; the
// number of bytes written.
size_t write_dict(binary::write_buffer& out, const cff_dict& d, const dict_delta& delta);
// As write_dict, leaving out entries equal to their defaults of that kind
// unless the delta replaces them.
size_t write_dict_omitting_defaults(binary::write_buffer& out, const cff_dict& d, const dict_delta& delta,
                                    dict_default_kind kind);
void write_operand(binary::write_buffer& out, const operand& o);
void write_operand(binary::byte_counter& out, const operand& o);

std::optional<uint8_t> offset_size_for(uint64_t largest);
binary::write_result<std::pair<uint8_t, std::vector<uint8_t>>> write_offset_array(const std::vector<uint64_t>& offsets);

void dict_remove(cff_dict& d, op oper);
const std::vector<operand>* dict_delta_get(const dict_delta& d, op oper);
void dict_delta_push_offset(dict_delta& d, op oper, int32_t value);
void dict_delta_push_offsets(dict_delta& d, op oper, std::vector<operand> operands);

std::optional<size_t> index_store_find(const index_store& s, std::span<const uint8_t> bytes);
// The new object's place; a borrowed store is copied into an owned one first.
size_t index_store_push(index_store& s, std::vector<uint8_t> bytes);

binary::write_result<std::monostate> write_index_view(binary::write_buffer& out, const cff_index& index);
binary::write_result<std::monostate> write_index_view(binary::slice_writer& out, const cff_index& index);
binary::write_result<std::monostate> write_owned_index(binary::write_buffer& out,
                                                       const std::vector<std::vector<uint8_t>>& objects);
// The Private DICT followed by its local Subrs; the DICT's size.
binary::write_result<size_t> write_private_dict(binary::write_buffer& out, const cff_dict& private_dict,
                                                const std::optional<cff_index>& subrs);
// The buffer must be empty: offsets are positions in it.
binary::write_result<std::monostate> write_cff(binary::write_buffer& out, const cff_table& table);

}  // namespace zelvar::glyphery::cff
