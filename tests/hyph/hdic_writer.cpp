/*
 * Lays out small hyphenation tables and writes them to disk: a nine-byte header, the value area,
 * padding to a multiple of eight, then the trie. table_of fixes the file offsets that write_table
 * stores under the keys, so both depend on values starting at 9. Fields of raw_table make
 * write_table produce malformed files on request.
 */
#include "hdic_writer.h"

#include <datrie/trie.h>
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zelvar::test {

raw_table table_of(const std::map<std::string, std::string>& entries) {
  raw_table t;
  std::map<std::string, int32_t> stored;
  for (const auto& [key, value] : entries) {
    // The offset is taken before the value is appended. With "H1" at 9, a following "T" lands at
    // 12; a repeated "H1" keeps 9.
    auto [it, fresh] = stored.emplace(value, static_cast<int32_t>(9 + t.values.size()));
    if (fresh) {
      t.values += value;
      t.values += '\0';
    }
    t.keys.emplace_back(key, it->second);
  }
  return t;
}

void write_table(const std::string& path, const raw_table& t) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) throw std::runtime_error("cannot write " + path);
  uint64_t area = t.sparse_length >= 0 ? static_cast<uint64_t>(t.sparse_length) : t.values.size();
  // A stated length changes only the header; the trie is still placed by the real area.
  uint64_t n = t.stated_length >= 0 ? static_cast<uint64_t>(t.stated_length) : area;
  unsigned char head[9] = {0xE4, 0xBD, 0x4C, 0xF1, static_cast<unsigned char>(n >> 24),
                           static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8),
                           static_cast<unsigned char>(n), 0};
  if (t.reversed_magic) std::swap(head[0], head[3]), std::swap(head[1], head[2]);
  std::fwrite(head, 1, sizeof head, f.get());
  std::fwrite(t.values.data(), 1, t.values.size(), f.get());
  if (!t.with_trie) return;
  // Rounds up to a multiple of eight: 9 + 2 = 11 becomes 16. Seeking past the end leaves a gap
  // that reads as zeros.
  std::fseek(f.get(), static_cast<long>((9 + area + 7) / 8 * 8), SEEK_SET);
  std::unique_ptr<AlphaMap, void (*)(AlphaMap*)> map(alpha_map_new(), alpha_map_free);
  if (t.split_alphabet) {
    alpha_map_add_range(map.get(), 1, 100);
    alpha_map_add_range(map.get(), 150, 255);
  } else {
    alpha_map_add_range(map.get(), 1, 255);
  }
  std::unique_ptr<Trie, void (*)(Trie*)> trie(trie_new(map.get()), trie_free);
  for (const auto& [key, loc] : t.keys) {
    std::vector<AlphaChar> k;
    // Going through unsigned char keeps bytes above 127 from turning negative before they are
    // widened.
    for (unsigned char c : key) k.push_back(c);
    // The library reads a key up to its 0 terminator.
    k.push_back(0);
    trie_store(trie.get(), k.data(), loc);
  }
  if (trie_fwrite(trie.get(), f.get()) != 0) throw std::runtime_error("trie_fwrite failed");
}

// RTLD_NOLOAD never loads the library; it yields null if the process does not have it yet.
void* linked_datrie() { return dlopen("libdatrie.so.1", RTLD_NOW | RTLD_NOLOAD); }

std::string linked_datrie_file() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&trie_new), &info) || !info.dli_fname)
    throw std::runtime_error("cannot find the linked trie library");
  return info.dli_fname;
}

}  // namespace zelvar::test
