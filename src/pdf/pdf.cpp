#include "pdf/pdf.h"

namespace zelvar::pdf {

std::optional<key_bits> key_bits_from_int(std::int64_t bits) {
  if (bits == 40) return key_bits::key_bits_40;
  if (bits == 128) return key_bits::key_bits_128;
  return std::nullopt;
}

int key_bits_to_int(key_bits bits) { return bits == key_bits::key_bits_40 ? 40 : 128; }

permit permit_from_bool(bool yes) { return yes ? permit::allowed : permit::disallowed; }

bool permit_to_bool(permit p) { return p == permit::allowed; }

const char* pdf_version_text(pdf_version v) {
  switch (v) {
    case pdf_version::pdf_1_3: return "PDF-1.3";
    case pdf_version::pdf_1_4: return "PDF-1.4";
    case pdf_version::pdf_1_5: return "PDF-1.5";
    case pdf_version::pdf_1_6: return "PDF-1.6";
    case pdf_version::pdf_1_7: return "PDF-1.7";
  }
  return "PDF-1.7";
}

permit permit_from_disallow(bool disallowed) {
  return disallowed ? permit::disallowed : permit::allowed;
}

}  // namespace zelvar::pdf
