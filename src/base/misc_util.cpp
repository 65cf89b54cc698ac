#include "base/misc_util.h"

#include <cmath>

#include "base/abort.h"

namespace zelvar::misc_util {

void check_divisor(std::string_view label, double d) {
  if (d == 0.0 || std::isnan(d)) abort::abort("division by zero: " + std::string(label));
}

std::int64_t check_int_divisor(std::int64_t n, std::string_view label) {
  if (n == 0) abort::abort("division by zero: " + std::string(label));
  return n;
}

namespace {

constexpr char32_t zero_width_space = 0x200B;

bool is_collapsible(char32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

// One step of the collapsing walk; `keep` is called with what to write.
template <class Keep>
void collapse_step(bool& in_space, char32_t c, Keep keep) {
  if (is_collapsible(c)) {
    if (!in_space) keep(true);
    in_space = true;
  } else if (c == zero_width_space) {
    in_space = false;
  } else {
    keep(false);
    in_space = false;
  }
}

}  // namespace

std::pair<std::u32string, bool> collapse_space(bool in_space, std::u32string_view chars) {
  std::u32string out;
  out.reserve(chars.size());
  for (char32_t c : chars)
    collapse_step(in_space, c, [&](bool space) { out.push_back(space ? U' ' : c); });
  return {std::move(out), in_space};
}

std::u32string normalize_space(std::u32string_view chars) {
  std::u32string out = collapse_space(true, chars).first;
  if (!out.empty() && out.back() == U' ') out.pop_back();
  return out;
}

// White space is ASCII and U+200B is the bytes E2 80 8B; neither can occur
// inside another UTF-8 sequence, so the text is walked byte by byte and every
// other byte is copied as it is. Text reaching here has been made well-formed
// where it was read.
std::pair<std::string, bool> collapse_space_string(bool in_space, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<unsigned char>(text[i]);
    if (text.substr(i, 3) == "\xE2\x80\x8B") {
      c = zero_width_space;
      i += 2;
    }
    collapse_step(in_space, c, [&](bool space) { out.push_back(space ? ' ' : text[i]); });
  }
  return {std::move(out), in_space};
}

std::string collapse_space_in_string(std::string_view text) {
  return collapse_space_string(false, text).first;
}

bool is_comma_or_space(char32_t c) { return c == U',' || (c >= 0x09 && c <= 0x0D) || c == 0x20; }

}  // namespace zelvar::misc_util
