#pragma once
// Small CFF tables made by hand: INDEXes from their objects and one
// name-keyed or CID-keyed font laid out with 5-byte offsets, so that tests
// can ask for exactly the structure whose handling they check.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvar::glyphery::test {

using bytes = std::vector<uint8_t>;

inline bytes cff_index_bytes(const std::vector<bytes>& objects, uint8_t off_size = 1) {
  bytes out{static_cast<uint8_t>(objects.size() >> 8), static_cast<uint8_t>(objects.size())};
  if (objects.empty()) return out;
  out.push_back(off_size);
  uint32_t o = 1;
  auto put = [&](uint32_t v) {
    for (int k = off_size - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  put(o);
  for (const auto& x : objects) put(o += static_cast<uint32_t>(x.size()));
  for (const auto& x : objects) out.insert(out.end(), x.begin(), x.end());
  return out;
}

// An Offset-style operand: 29 and four bytes.
inline bytes op5(uint32_t v) {
  return {29, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline bytes str(const std::string& s) { return bytes(s.begin(), s.end()); }

// The parts before the charstrings (header, Name, Top DICT, String and
// Global Subr INDEXes) for a Top DICT whose size does not depend on its
// offsets; top_for(offsets...) makes the Top DICT once they are known.
struct cff_front {
  bytes head, names, strs, gsubrs;
  size_t top_size = 0;
  uint32_t charstrings_at() const {
    return static_cast<uint32_t>(head.size() + names.size() + top_size + strs.size() + gsubrs.size());
  }
  bytes with_top(const bytes& top_dict) const {
    return cat({head, names, cff_index_bytes({top_dict}), strs, gsubrs});
  }
};
inline cff_front make_front(const std::string& name, const std::vector<bytes>& strings, uint8_t hdr_size,
                            size_t top_dict_size) {
  cff_front f;
  f.head = {1, 0, hdr_size, 4};
  f.head.resize(hdr_size, 0);
  f.names = cff_index_bytes({str(name)});
  f.strs = cff_index_bytes(strings);
  f.gsubrs = cff_index_bytes({});
  f.top_size = cff_index_bytes({bytes(top_dict_size, 0)}).size();
  return f;
}

struct cff_fixture {
  bytes top_extra;                 // Top DICT entries written before the offsets
  std::vector<bytes> charstrings;  // glyph 0 first
  std::vector<bytes> strings;
  bytes private_dict{0x8C, 0x14};  // nominalWidthX 1 ... any small Private DICT
  std::vector<bytes> local_subrs;  // given a Subrs entry when non-empty
  std::optional<bytes> charset;    // custom charset bytes, format byte included
  bool charset_entry = true;       // write a Charset entry for the custom charset
  std::optional<bytes> encoding;   // custom encoding bytes
  uint8_t hdr_size = 4;

  bytes build() const {
    bytes priv = private_dict;
    if (!local_subrs.empty()) priv = cat({priv, op5(static_cast<uint32_t>(priv.size() + 6)), {19}});
    auto top_for = [&](uint32_t cs, uint32_t pv, uint32_t chs, uint32_t enc) {
      bytes t = cat({top_extra, op5(cs), {17}, op5(static_cast<uint32_t>(priv.size())), op5(pv), {18}});
      if (charset && charset_entry) t = cat({t, op5(chs), {15}});
      if (encoding) t = cat({t, op5(enc), {16}});
      return t;
    };
    cff_front front = make_front("Fixture", strings, hdr_size, top_for(0, 0, 0, 0).size());
    uint32_t cs_at = front.charstrings_at();
    bytes cs = cff_index_bytes(charstrings, 2);
    uint32_t priv_at = cs_at + static_cast<uint32_t>(cs.size());
    bytes subrs = local_subrs.empty() ? bytes{} : cff_index_bytes(local_subrs);
    uint32_t charset_at = priv_at + static_cast<uint32_t>(priv.size() + subrs.size());
    uint32_t enc_at = charset_at + static_cast<uint32_t>(charset ? charset->size() : 0);
    return cat({front.with_top(top_for(cs_at, priv_at, charset_at, enc_at)), cs, priv, subrs, charset.value_or(bytes{}),
                encoding.value_or(bytes{})});
  }
};

// A CID-keyed font: ROS first, one Font DICT per Private DICT, FDSelect bytes as given.
struct cid_fixture {
  std::vector<bytes> charstrings;
  std::vector<bytes> strings{str("Adobe"), str("Japan1")};
  size_t font_dicts = 1;
  bytes fd_select;  // format byte included
  bytes charset;    // format byte included

  bytes build() const {
    bytes priv{0x8C, 0x14};
    auto top_for = [&](uint32_t cs, uint32_t fda, uint32_t fds, uint32_t chs) {
      return cat({{0xF8, 0x1B, 0xF8, 0x1C, 0x8B, 12, 30}, op5(cs), {17}, op5(fda), {12, 36}, op5(fds), {12, 37},
                  op5(chs), {15}});
    };
    cff_front front = make_front("CIDFixture", strings, 4, top_for(0, 0, 0, 0).size());
    uint32_t cs_at = front.charstrings_at();
    bytes cs = cff_index_bytes(charstrings, 2);
    uint32_t priv_at = cs_at + static_cast<uint32_t>(cs.size());
    std::vector<bytes> fds;
    for (size_t i = 0; i < font_dicts; ++i)
      fds.push_back(cat({op5(static_cast<uint32_t>(priv.size())), op5(priv_at), {18}}));
    bytes fd_array = cff_index_bytes(fds);
    uint32_t fda_at = priv_at + static_cast<uint32_t>(priv.size());
    uint32_t fds_at = fda_at + static_cast<uint32_t>(fd_array.size());
    uint32_t chs_at = fds_at + static_cast<uint32_t>(fd_select.size());
    return cat({front.with_top(top_for(cs_at, fda_at, fds_at, chs_at)), cs, priv, fd_array, fd_select, charset});
  }
};

}  // namespace zelvar::glyphery::test
