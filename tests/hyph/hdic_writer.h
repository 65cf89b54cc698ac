#pragma once
// Tiny hyphenation tables for the tests, written with the trie library
// itself (trie_new, trie_store, trie_fwrite): the formatter only reads them.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelvar::test {

struct raw_table {
  std::string values;                                 // the value area, NULs included
  std::vector<std::pair<std::string, int32_t>> keys;  // key -> file offset of its value
  int64_t stated_length = -1;                         // N written in the header; -1: values.size()
  bool reversed_magic = false;
  bool with_trie = true;
  int64_t sparse_length = -1;  // pad the value area with a hole up to this N
  bool split_alphabet = false;  // the alphabet as 1..100 and 150..255
};

// Equal values are stored once.
raw_table table_of(const std::map<std::string, std::string>& entries);
void write_table(const std::string& path, const raw_table& t);

// The trie library as the process has it linked (for rost_open).
void* linked_datrie();
// The file it was linked from.
std::string linked_datrie_file();

}  // namespace zelvar::test
