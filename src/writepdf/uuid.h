#pragma once
// Random (version 4) and name-based (version 3, MD5) UUIDs: the identifier
// a document carries in its XMP metadata. A UUID is an immutable 16-byte
// string; its text form is the usual 8-4-4-4-12 lower-case hexadecimal.
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace zelvar::uuid {

struct uuid {
  bytes::bytes value;  // exactly 16 bytes
  friend bool operator==(const uuid&, const uuid&) = default;
  friend auto operator<=>(const uuid&, const uuid&) = default;
};

// Sixteen bytes from the kernel's random source with the version and variant
// bits set; nothing when the system refuses random bytes.
std::optional<uuid> new_random_uuid();

// The MD5 digest of the bytes with the version 3 and variant bits set: the
// same bytes always give the same UUID, so a document whose identifier the
// user fixed is reproducible byte for byte.
uuid name_based_uuid(std::string_view name);

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", 36 characters.
std::string uuid_to_string(const uuid& u);

bytes::bytes uuid_to_bytes(const uuid& u);

// The UUID made of 16 given bytes, taken as they are; nothing for any other
// length.
std::optional<uuid> uuid_from_bytes(const bytes::bytes& b);

}  // namespace zelvar::uuid
