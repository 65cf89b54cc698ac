#pragma once
// Encryption settings of a PDF file (key length, passwords and the six
// permissions of the standard security handler), and the numbers and
// marked-content tags of content streams.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "geom/real.h"

namespace zelvar::pdf {

enum class key_bits : std::uint8_t { key_bits_40, key_bits_128 };

// 40 and 128 are the only key lengths the security handler writes.
std::optional<key_bits> key_bits_from_int(std::int64_t bits);
int key_bits_to_int(key_bits bits);

enum class permit : std::uint8_t { allowed, disallowed };

permit permit_from_bool(bool yes);
// For the "--disallow-..." switches: true means the action is refused.
permit permit_from_disallow(bool disallowed);

struct permissions {
  permit can_print = permit::allowed;
  permit can_modify = permit::allowed;
  permit can_copy = permit::allowed;
  permit can_annotate = permit::allowed;
  permit can_copy_for_accessibility = permit::allowed;
  permit can_assemble = permit::allowed;
  friend bool operator==(const permissions&, const permissions&) = default;
  friend auto operator<=>(const permissions&, const permissions&) = default;
};

struct encrypt {
  pdf::key_bits key_bits = key_bits::key_bits_128;
  std::optional<std::string> user_password;
  std::optional<std::string> owner_password;
  pdf::permissions permissions;
  friend bool operator==(const encrypt&, const encrypt&) = default;
  friend auto operator<=>(const encrypt&, const encrypt&) = default;
};

// PDF versions a file can declare.
enum class pdf_version : std::uint8_t { pdf_1_3, pdf_1_4, pdf_1_5, pdf_1_6, pdf_1_7 };

// The kinds of tagged PDF the structure writer can produce.
enum class tagged_pdf_version : std::uint8_t { tagged_pdf_1_4, tagged_pdf_1_5_or_above };

}  // namespace zelvar::pdf

namespace zelvar::pdf {

// ---- Values of content streams ----

// A number in PDF syntax: an integer, a float, or a float written with more
// digits.
struct number_int {
  std::int64_t value = 0;
  friend bool operator==(const number_int&, const number_int&) = default;
  friend auto operator<=>(const number_int&, const number_int&) = default;
};
struct number_float {
  geom::real value;
  friend bool operator==(const number_float&, const number_float&) = default;
  friend auto operator<=>(const number_float&, const number_float&) = default;
};
struct number_precise_float {
  geom::real value;
  friend bool operator==(const number_precise_float&, const number_precise_float&) = default;
  friend auto operator<=>(const number_precise_float&, const number_precise_float&) = default;
};
using number = std::variant<number_int, number_float, number_precise_float>;

double number_to_float(const number& n);

// The tag of a marked-content sequence; both are written as the tag name.
struct marked_content_tag_from_parent {
  std::string tag;
  friend bool operator==(const marked_content_tag_from_parent&, const marked_content_tag_from_parent&) = default;
  friend auto operator<=>(const marked_content_tag_from_parent&, const marked_content_tag_from_parent&) = default;
};
struct marked_content_tag_special {
  std::string tag;
  friend bool operator==(const marked_content_tag_special&, const marked_content_tag_special&) = default;
  friend auto operator<=>(const marked_content_tag_special&, const marked_content_tag_special&) = default;
};
using marked_content_tag = std::variant<marked_content_tag_from_parent, marked_content_tag_special>;

}  // namespace zelvar::pdf
