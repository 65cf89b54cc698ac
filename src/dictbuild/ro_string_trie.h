#pragma once
// Read-only string tries: files that map byte-string keys to NUL-terminated
// byte-string values (the hyphenation tables). The value area is mapped from
// the file and never copied; the keys sit in a double-array trie after it,
// read and searched by the trie library opened at run time (datrie.h), whose
// functions are looked up by name each time a file is opened.
//
// File layout: the magic E4 BD 4C F1; N, the length of the value area, 32-bit
// big-endian, at most 0x5000000; a NUL; N bytes of values, each ended by a
// NUL; padding to a multiple of 8; the library's own trie file, whose data
// for a key is the file offset of its value.
//
// An open trie lives until the process ends, which frees it; there is no
// close. Files come
// from the installation but are still checked: a file shorter than its
// header says is refused before anything is mapped, and a stored offset
// outside the value area, not after a NUL, or whose value has no NUL before
// the end of the area reads as no entry. Keys of more than 127 bytes (the
// library call's key limit) have no entry.
//
// Locks: opening and searching call into the trie library, which is not
// declared thread-safe, so both hold the process-wide lock of foreign calls;
// a value, once found, is read without a lock.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "resource/dynlib.h"

namespace zelvar::ro_string_trie {

inline constexpr uint32_t first_val_loc = 9;
inline constexpr uint32_t max_value_area = 0x5000000;
inline constexpr size_t max_key_bytes = 127;

struct rost;

// The C-level pair; both run under the lock of foreign calls (the binding
// below takes it). rost_open fills *message (when given) with a fixed text
// on failure.
const rost* rost_open(void* library_handle, const char* path, const char** message);
// The value of a NUL-terminated key, pointing into the mapping, or null.
const char* rost_search(const rost* t, const char* key);

struct ro_string_trie {
  const rost* handle = nullptr;
  friend auto operator<=>(const ro_string_trie&, const ro_string_trie&) = default;
};

struct open_outcome {
  bool ok = false;
  ro_string_trie handle;
  std::string message;
};
open_outcome open(void* library_handle, const std::string& path);
result<ro_string_trie> open_file(const dynlib::dynlib& library, const std::string& path);
// A key holding a NUL byte has no entry.
std::optional<std::string_view> search(const ro_string_trie& t, std::string_view key);

}  // namespace zelvar::ro_string_trie
