/*
 * Answers exact lookups in two compiled-in key lists, each held in a hash set that its public
 * function builds on the first call and only reads afterwards.
 */
#include "hyph/compound_parts.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace zelvar::compound_parts {

namespace {

constexpr const char* german_keys[] = {
#include "hyph/german_non_parts.inc"
};
constexpr const char* english_keys[] = {
#include "hyph/english_prefixes.inc"
};

class key_set {
 public:
  template <size_t N>
  explicit key_set(const char* const (&keys)[N]) : set_(std::begin(keys), std::end(keys)) {
    for (std::string_view k : set_) {
      shortest_ = std::min(shortest_, k.size());
      longest_ = std::max(longest_, k.size());
    }
  }
  // The length bounds turn away most hopeless parts before hashing. Each view spans a whole
  // literal, so the returned pointer is null-terminated and stays valid for the life of the
  // program.
  const char* find(std::string_view part) const {
    if (part.size() < shortest_ || part.size() > longest_) return nullptr;
    auto it = set_.find(part);
    return it == set_.end() ? nullptr : it->data();
  }

 private:
  std::unordered_set<std::string_view> set_;
  size_t shortest_ = SIZE_MAX, longest_ = 0;
};

}  // namespace

const char* german_non_parts(std::string_view part) {
  static const key_set keys(german_keys);
  return keys.find(part);
}

const char* english_prefixes(std::string_view part) {
  static const key_set keys(english_keys);
  return keys.find(part);
}

}  // namespace zelvar::compound_parts
