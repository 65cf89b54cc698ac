#pragma once
// The standard security handler: from the encryption settings and the
// document identifier, the file key and the O, U and P entries, computed once
// per document; the key of each object; the entries of the Encrypt
// dictionary; and the encryption of one string. It only writes files: it
// never checks a password.
//
// Files of PDF 1.6 and later are encrypted with AES-128 (handler V 4, R 4,
// crypt filter AESV2; keys, O, U and P as revision 3); earlier versions can
// only use RC4 (revision 2 with 40-bit, revision 3 with 128-bit keys), which
// is weak. Password bytes follow PDFDocEncoding, as readers decode them.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "pdf/object.h"
#include "pdf/pdf.h"

namespace zelvar::pdf::security {

enum class encrypt_algorithm : std::uint8_t { version1_revision2, version2_revision3, version4_revision4_aes };

struct encrypt_keys {
  encrypt_algorithm algorithm = encrypt_algorithm::version2_revision3;
  pdf::key_bits key_bits = key_bits::key_bits_128;
  std::string key;        // the file key: 5 or 16 bytes
  std::string user_key;   // U, 32 bytes
  std::string owner_key;  // O, 32 bytes
  std::int32_t perm_flags = -4;
  friend bool operator==(const encrypt_keys&, const encrypt_keys&) = default;
  friend auto operator<=>(const encrypt_keys&, const encrypt_keys&) = default;
};

// The 32-byte padding string of the standard security handler.
std::string_view password_padding();
// The first 32 bytes, completed with the padding string.
std::string pad_password(std::string_view password);
// The password's PDFDocEncoding bytes; fails with "password character not in
// PDFDocEncoding" for a character the encoding lacks (or invalid UTF-8).
result<std::string> password_bytes(std::string_view text);

// P for revision 2 or 3 (AES uses the revision 3 value).
std::int32_t permission_flags(int revision, const permissions& p);

// The algorithm a document of that version and key size gets.
encrypt_algorithm algorithm_for(pdf_version version, key_bits bits);

result<encrypt_keys> compute_keys(std::string_view document_id, const encrypt& settings, pdf_version version);

// The key of object `number`, generation `generation`.
std::string object_key(std::int64_t number, int generation, const encrypt_keys& keys);

// The entries of the Encrypt dictionary, in writing order.
dict encrypt_dict(const encrypt_keys& keys);

// One string encrypted under an object key: RC4, or a random IV followed by
// AES-128-CBC with PKCS#7 padding.
std::string encrypt_string(const encrypt_keys& keys, std::string_view object_key, std::string_view data);

}  // namespace zelvar::pdf::security
