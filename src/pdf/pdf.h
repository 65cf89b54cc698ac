#pragma once
// Encryption settings of a PDF file: key length, passwords and the six
// permissions of the standard security handler.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace zelvar::pdf {

enum class key_bits : std::uint8_t { key_bits_40, key_bits_128 };

// 40 and 128 are the only key lengths the security handler writes.
std::optional<key_bits> key_bits_from_int(std::int64_t bits);
int key_bits_to_int(key_bits bits);

enum class permit : std::uint8_t { allowed, disallowed };

permit permit_from_bool(bool yes);
bool permit_to_bool(permit p);
// For the "--disallow-..." switches: true means the action is refused.
permit permit_from_disallow(bool disallowed);
inline permit permit_from_negated_bool(bool yes) { return permit_from_disallow(yes); }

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

// "PDF-1.3" to "PDF-1.7", as the header names the version.
const char* pdf_version_text(pdf_version v);

// The kinds of tagged PDF the structure writer can produce.
enum class tagged_pdf_version : std::uint8_t { tagged_pdf_1_4, tagged_pdf_1_5_or_above };

}  // namespace zelvar::pdf
