/*
 * Parses URL text into a record of scheme, user data, host, port, path, query and fragment, and
 * writes such a record back as text. parse_url builds one basic_url_parser, a state machine that
 * reads the trimmed input one code point at a time, collects a component in a buffer and moves it
 * into the record when a delimiter arrives. Hosts go through host_parser, which chooses between
 * IPv6, opaque, IPv4 and domain forms. Components are percent-encoded while they are parsed, and
 * the serialisers write them unchanged, so a record filled by other means must hold encoded text.
 */
#include "resource/urlspec.h"

#include <algorithm>
#include <utility>

#include "base/abort.h"
#include "resource/url_utf8.h"

namespace zelvar::urlspec {

namespace cp = codepoint;
using cp::unicode;

// ===================== Record and serialisation =====================

namespace {

struct special_scheme_row {
  std::string_view scheme;
  std::optional<port> default_port;
};

// Sorted by scheme for the binary search.
constexpr special_scheme_row special_schemes[] = {
    {"file", std::nullopt}, {"ftp", 21},  {"gopher", 70}, {"http", 80},
    {"https", 443},         {"ws", 80},   {"wss", 443},
};

// Gives null for a scheme that is not special. The comparison is by bytes, so the scheme must
// already be in lower case: "HTTP" is not found.
const special_scheme_row* find_special(std::string_view scheme) {
  const auto* first = std::begin(special_schemes);
  const auto* last = std::end(special_schemes);
  const auto* it = std::lower_bound(first, last, scheme,
                                    [](const special_scheme_row& r, std::string_view s) { return r.scheme < s; });
  return (it != last && it->scheme == scheme) ? it : nullptr;
}

// Slashes go between segments, and before the first one when leading_slash is set: "a" and "b"
// give "/a/b" or "a/b". An empty last segment is how a trailing slash is kept, so "a" and "" give
// "/a/".
void append_joined(std::string& out, const std::vector<path_segment>& segments, bool leading_slash) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (leading_slash || i > 0) out.push_back('/');
    out += segments[i];
  }
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

bool is_special_url(const url& u) { return is_special_scheme(u.scheme); }

// There are two levels of absence: an error when the scheme is not special, and a successful but
// empty port for "file". A caller has to test ok() before it looks at the port.
result<std::optional<port>> special_scheme_port(std::string_view scheme) {
  const auto* row = find_special(scheme);
  if (!row) return make_error("not a special scheme: " + std::string(scheme));
  return row->default_port;
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && cp::is_ascii_letter(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// Accepts "c|" as well as "c:". The parser takes either spelling from its input but stores a
// leading drive letter with the colon, which is what the normalized test above relies on.
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && cp::is_ascii_letter(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// Opaque data is returned as it stands. For segments the root flag decides on the leading slash,
// and the exclude option drops it in front of a drive letter, turning "/c:/x" into "c:/x", the
// form of a file name on Windows.
std::string serialise_path(serialise_path_option option, const path_or_data& p) {
  if (const auto* d = std::get_if<data>(&p)) return d->text;
  const auto& hierarchical = std::get<path>(p);
  std::string out;
  const auto& segments = hierarchical.path_segments;
  if (hierarchical.path_root == path_root::path_does_not_have_preceding_slash) {
    append_joined(out, segments, false);
  } else if (option == serialise_path_option::exclude_slash_preceding_windows_drive_letter &&
             !segments.empty() && is_normalized_windows_drive_letter(segments.front())) {
    append_joined(out, segments, false);
  } else {
    append_joined(out, segments, true);
  }
  return out;
}

std::string url_path_string(const url& u) {
  return serialise_path(serialise_path_option::include_slash_preceding_windows_drive_letter, u.path);
}

std::string serialise_url(serialise_url_option option, const url& u) {
  std::string out;
  if (!u.scheme.empty()) {
    out += u.scheme;
    out.push_back(':');
  }
  if (u.host) {
    out += "//";
    if (!u.username.empty() || !u.password.empty()) {
      out += u.username;
      if (!u.password.empty()) {
        out.push_back(':');
        out += u.password;
      }
      out.push_back('@');
    }
    out += *u.host;
    if (u.port) {
      out.push_back(':');
      out += std::to_string(*u.port);
    }
  } else if (u.scheme == "file") {
    // A file URL without a host still writes "//" before a rooted path, so
    // that the path's first segment never reads as a host.
    const auto* p = std::get_if<path>(&u.path);
    if (p && p->path_root == path_root::path_has_preceding_slash) out += "//";
  }
  out += url_path_string(u);
  // A query that is present but empty still writes its "?", so "a?" and "a" stay different after a
  // round trip. The fragment follows the same rule.
  if (u.query) {
    out.push_back('?');
    out += *u.query;
  }
  if (u.fragment && option == serialise_url_option::include_fragment) {
    out.push_back('#');
    out += *u.fragment;
  }
  return out;
}

// ===================== Percent-encoding helpers =====================

bool in_encode_set(encode_set set, unicode c) {
  // The first three sets grow by inclusion, while the query set stands alone and lets "?" and
  // braces through. None of them holds "%", so escapes already in the input pass unchanged instead
  // of turning into "%25".
  switch (set) {
    case encode_set::simple_encode_set:
      return c < 0x20 || c > 0x7E;
    case encode_set::default_encode_set:
      return in_encode_set(encode_set::simple_encode_set, c) || c == ' ' || c == '"' || c == '#' ||
             c == '<' || c == '>' || c == '?' || c == '`' || c == '{' || c == '}';
    case encode_set::userinfo_encode_set:
      return in_encode_set(encode_set::default_encode_set, c) || c == '/' || c == ':' || c == ';' ||
             c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
    case encode_set::query_string_encode_set:
      return c < 0x21 || c > 0x7E || c == '"' || c == '#' || c == '<' || c == '>';
  }
  return false;
}

void percent_encode_byte(std::uint8_t b, std::string& out) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(digits[b >> 4]);
  out.push_back(digits[b & 0xF]);
}

// The escape is made from the UTF-8 bytes of the code point, so U+00E9 becomes "%C3%A9", while a
// code point outside the set is copied in its UTF-8 form.
void utf8_percent_encode_char(encode_set set, unicode c, std::string& out) {
  if (!in_encode_set(set, c)) {
    url_utf8::append(out, c);
    return;
  }
  std::string bytes;
  url_utf8::append(bytes, c);
  for (char b : bytes) percent_encode_byte(static_cast<std::uint8_t>(b), out);
}

std::string percent_encode_string(encode_set set, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = url_utf8::decode_at(text, i);
    utf8_percent_encode_char(set, d.c, out);
    i += d.length;
  }
  return out;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot_segment(std::string_view s) {
  // The nine spellings: each dot may be written as ".", "%2e" or "%2E".
  const auto dot_at = [&](std::size_t& i) {
    if (i < s.size() && s[i] == '.') {
      i += 1;
      return true;
    }
    if (i + 2 < s.size() && s[i] == '%' && s[i + 1] == '2' && (s[i + 2] == 'e' || s[i + 2] == 'E')) {
      i += 3;
      return true;
    }
    return false;
  };
  std::size_t i = 0;
  // Both calls advance i, so their order matters and the last test refuses leftovers: ".%2E" moves
  // i to 1 and then 4, the full length, while "..." stops at 2 of 3.
  return dot_at(i) && dot_at(i) && i == s.size();
}

// Lenient about syntax and strict about the outcome: a "%" without two hexadecimal digits stays as
// text, but escapes that produce a U+0000 or ill-formed UTF-8 give nothing. "%zz" comes back as it
// is, "%00" and "%FF" fail.
std::optional<std::string> percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto hi = cp::hex_digit_value(static_cast<unsigned char>(text[i + 1]));
      const auto lo = cp::hex_digit_value(static_cast<unsigned char>(text[i + 2]));
      if (hi && lo) {
        out.push_back(static_cast<char>(*hi * 16 + *lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  if (out.find('\0') != std::string::npos || !url_utf8::is_well_formed(out)) return std::nullopt;
  return out;
}

// ===================== Hosts =====================

bool is_forbidden_host_code_point(unicode c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '%' || c == '/' ||
         c == ':' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']';
}

bool is_forbidden_host_code_point_excluding_percent(unicode c) {
  return c != '%' && is_forbidden_host_code_point(c);
}

// Lowers the case so that hosts compare equal however they were typed, and gives nothing as soon
// as a byte outside ASCII turns up.
std::optional<std::string> domain_to_ascii(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b > 0x7F) return std::nullopt;
    if (b >= 'A' && b <= 'Z') ch = static_cast<char>(b - 'A' + 'a');
  }
  return out;
}

// The prefix selects the base: "0x10" is 16, "010" is 8 and "10" is 10. A bare "0x" counts as
// zero, and a digit foreign to the base, as in "08", means that the part is no number.
std::optional<std::uint64_t> ipv4_number_parser(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    base = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    base = 8;
  }
  if (part.empty()) return 0;
  if (part[0] == '+' || part[0] == '-') return std::nullopt;
  // The largest limit ipv4_parser applies is 2^32, so a value capped just above it is still
  // refused there, and long digit strings cannot wrap around to a small number.
  constexpr std::uint64_t saturated = (std::uint64_t{1} << 32) + 1;
  std::uint64_t value = 0;
  for (char ch : part) {
    const auto uc = static_cast<unsigned char>(ch);
    std::optional<int> digit = base == 16 ? cp::hex_digit_value(uc)
                               : base == 8 ? cp::octal_digit_value(uc)
                                           : cp::decimal_digit_value(uc);
    if (!digit) return std::nullopt;
    value = std::min<std::uint64_t>(value * static_cast<unsigned>(base) + static_cast<unsigned>(*digit), saturated);
  }
  return value;
}

// Separates three outcomes because host_parser treats them differently: text that is not shaped
// like an address is an ordinary domain, while an address with a part out of range makes the host
// invalid.
ipv4_parser_result ipv4_parser(std::string_view domain) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(domain.substr(start));
      break;
    }
    parts.push_back(domain.substr(start, dot - start));
    start = dot + 1;
  }
  // One trailing dot is allowed, so "1.2.3.4." still reads as an address.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return not_ipv4_address{};
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    if (part.empty()) return not_ipv4_address{};
    const auto n = ipv4_number_parser(part);
    if (!n) return not_ipv4_address{};
    numbers.push_back(*n);
  }
  // Ranges are checked after the loop above has read each part, so "300.example" is a domain and
  // not a bad address.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] >= 256) return bad_ipv4_address{};
  }
  // The last part fills the bytes the others leave. For "192.168.257" there are three numbers, the
  // limit is 2^16, and 257 lands in the two low bytes, which gives 192.168.1.1.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return bad_ipv4_address{};
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text.push_back('.');
    text += std::to_string((address >> shift) & 0xFF);
  }
  return ipv4_address{text};
}

// Fills the eight pieces from the left and notes in compress where "::" stood; the pieces read
// after it are moved to the right end when the text is used up. The caller strips the brackets
// first.
std::optional<ipv6_address> ipv6_parser(std::string_view text) {
  ipv6_address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = text.size();
  // Reading past the end gives 0, which matches no digit, colon or dot, so a look one character
  // ahead needs no length test of its own.
  const auto at = [&](std::size_t k) -> unicode {
    return k < n ? static_cast<unsigned char>(text[k]) : 0;
  };
  const auto is_digit = [](unicode c) { return c >= '0' && c <= '9'; };
  if (p < n && at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    piece_index = 1;
    compress = 1;
  }
  while (p < n) {
    if (piece_index == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n) {
      const auto digit = cp::hex_digit_value(at(p));
      if (!digit) break;
      value = value * 16 + static_cast<unsigned>(*digit);
      ++p;
      ++length;
    }
    if (p < n && at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      // The rest of the text is a dotted IPv4 address filling two pieces.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (p >= n || !is_digit(at(p))) return std::nullopt;
        std::optional<unsigned> piece;
        while (p < n && is_digit(at(p))) {
          const unsigned number = at(p) - '0';
          if (!piece) {
            piece = number;
          } else if (*piece == 0) {
            // A number that is already 0 takes no further digit, so "01" is refused while "0" is
            // fine.
            return std::nullopt;
          } else {
            *piece = *piece * 10 + number;
          }
          if (*piece > 255) return std::nullopt;
          ++p;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (p < n && at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" fails; in "1::" the second colon is
      // still there and the loop head handles it.
      if (p >= n) return std::nullopt;
    } else if (p < n || length == 0) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // The pieces after "::" move to the end, last one first, and the zeros they replace fill the
    // gap. For "1::2" piece_index is 3 and compress is 2, so one swap exchanges pieces 2 and 7 and
    // the result is 1, six zeros, 2.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialise_ipv6(const ipv6_address& address) {
  // The first longest run of zero pieces, when it spans two or more, becomes "::".
  std::size_t best_start = 0, best_length = 0;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // The strict comparison keeps the first of several equal runs: 1:0:0:2:0:0:3:4 becomes
    // 1::2:0:0:3:4.
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  const auto hex = [](std::uint16_t v) {
    std::string s;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (v >> shift) & 0xF;
      if (nibble != 0 || started || shift == 0) {
        s.push_back(digits[nibble]);
        started = true;
      }
    }
    return s;
  };
  const auto join = [&](std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to; ++i) {
      if (i > from) s.push_back(':');
      s += hex(address[i]);
    }
    return s;
  };
  if (best_length < 2) return join(0, 8);
  return join(0, best_start) + "::" + join(best_start + best_length, 8);
}

// The host of a URL that is not special: it is checked and encoded but neither decoded nor lowered
// in case, and empty text is accepted.
std::optional<std::string> opaque_host_parser(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = url_utf8::decode_at(text, i);
    if (is_forbidden_host_code_point_excluding_percent(d.c)) return std::nullopt;
    i += d.length;
  }
  return percent_encode_string(encode_set::simple_encode_set, text);
}

// Brackets decide first, before the scheme matters, so an IPv6 address is read the same way for
// special and other URLs. It is written back in its short form: "[0:0:0:0:0:0:0:1]" becomes
// "[::1]".
result<std::string> host_parser(bool is_special, std::string_view text) {
  const auto invalid = [] { return make_error("invalid host"); };
  if (!text.empty() && text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return invalid();
    const auto address = ipv6_parser(text.substr(1, text.size() - 2));
    if (!address) return invalid();
    return "[" + serialise_ipv6(*address) + "]";
  }
  if (!is_special) {
    auto opaque = opaque_host_parser(text);
    if (!opaque) return invalid();
    return std::move(*opaque);
  }
  const auto decoded = percent_decode(text);
  if (!decoded) return invalid();
  // Internationalised domain names are not supported: the domain must be ASCII,
  // however it was written.
  auto domain = domain_to_ascii(*decoded);
  if (!domain) return invalid();
  // The test has to follow the decoding, or "a%2Fb" would put a slash into the host and change how
  // the written URL is read again.
  for (char ch : *domain) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) return invalid();
  }
  auto ipv4 = ipv4_parser(*domain);
  if (auto* a = std::get_if<ipv4_address>(&ipv4)) return std::move(a->text);
  if (std::holds_alternative<bad_ipv4_address>(ipv4)) return invalid();
  return std::move(*domain);
}


// ===================== Parser =====================

namespace {

enum class basic_url_parser_state : std::uint8_t {
  scheme_start_state,
  scheme_state,
  no_scheme_state,
  special_relative_or_authority_state,
  path_or_authority_state,
  relative_state,
  relative_slash_state,
  special_authority_slashes_state,
  special_authority_ignore_slashes_state,
  authority_state,
  host_state,
  hostname_state,
  port_state,
  file_state,
  file_slash_state,
  file_host_state,
  path_start_state,
  path_state,
  cannot_be_a_base_url_path_state,
  query_state,
  fragment_state,
  failure_state,
};
using state = basic_url_parser_state;

// Facts the states hand on to each other within a run. brackets_flag goes back to false at "]";
// the other three, once set, stay set.
struct flags {
  bool atsign_flag = false;
  bool brackets_flag = false;
  bool password_token_seen_flag = false;
  bool is_relative_url_flag = false;
};

// The end of the input is a value no decoded code point can take, so that a
// U+0000 inside the text stays an ordinary character.
constexpr unicode end_of_input = 0xFFFFFFFF;

struct input {
  std::string input_string;
  std::size_t input_length = 0;
};

struct index_next {
  unicode c;
  std::size_t next;
};

// The code point at a byte offset and the offset after it; at the end the
// end-of-input value with the offset one past the end.
index_next det_index_next(const input& in, std::size_t offset) {
  if (offset > in.input_length) abort::abort("det_index_next: index out of range");
  if (offset == in.input_length) return {end_of_input, offset + 1};
  const auto d = url_utf8::decode_at(in.input_string, offset);
  return {d.c, offset + d.length};
}

// Drops control characters and spaces at both ends, and tabs and line breaks anywhere, so a URL
// wrapped over two lines is read as one. The bytes are compared unsigned, or the bytes of
// non-ASCII characters could count as below 0x20.
std::string prepare_input(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
  std::string out;
  out.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) {
    const char ch = text[i];
    if (ch != '\t' && ch != '\n' && ch != '\r') out.push_back(ch);
  }
  return out;
}

// A path that holds opaque data aborts the program with the name of the operation instead of
// giving a parse error, so just states that work on segments may call this.
path& hierarchical_path(url& u, std::string_view operation) {
  auto* p = std::get_if<path>(&u.path);
  if (!p) abort::abort(std::string(operation) + ": URL is non-hierarchical");
  return *p;
}

void append_to_url_path(url& u, path_segment segment) {
  hierarchical_path(u, "append_to_url_path").path_segments.push_back(std::move(segment));
}

void remove_last_path_entry_if_any(url& u) {
  auto& segments = hierarchical_path(u, "remove_last_path_entry_if_any").path_segments;
  if (!segments.empty()) segments.pop_back();
}

void shorten_url_path(url& u) {
  auto& segments = hierarchical_path(u, "shorten_url_path").path_segments;
  // A drive letter is the root of a file path: ".." never climbs above it.
  if (u.scheme == "file" && segments.size() == 1 && is_normalized_windows_drive_letter(segments[0])) return;
  if (!segments.empty()) segments.pop_back();
}

bool is_ascii_digit(unicode c) { return c >= '0' && c <= '9'; }

unicode ascii_lower(unicode c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// One run of the basic URL parser over a prepared input. The working record is
// a url whose segments are kept first-first in a vector: appending and dropping
// the last segment are constant-time at its back.
class basic_url_parser {
 public:
  // The base is held by reference and must outlive the parser; the text is copied while it is
  // prepared.
  basic_url_parser(std::string_view text, const maybe_base_url& base) : base_(base) {
    in_.input_string = prepare_input(text);
    in_.input_length = in_.input_string.size();
    buffer_.reserve(8);
  }

  // Calls step for each code point read and then for the end of the input, which lets the current
  // state store what it has in the buffer. The loop stops because the offset after the end is one
  // past input_length. The record is moved out, so a parser serves for one run.
  result<url> run() {
    std::size_t pointer = 0;
    while (pointer <= in_.input_length) {
      const auto [c, after] = det_index_next(in_, pointer);
      pointer_ = pointer;
      after_ = after;
      // The default is to go on behind the current code point; a handler overrides it to read the
      // same one again, skip one, or begin anew.
      next_pointer_ = after;
      step(c);
      if (state_ == state::failure_state) return make_error(failure_);
      pointer = next_pointer_;
    }
    // The "file" scheme came from the synthetic base and served to pick the parsing rules; it is
    // not part of the relative URL.
    if (flags_.is_relative_url_flag) record_.scheme.clear();
    return std::move(record_);
  }

 private:
  // ---- pointer moves ----
  void decrement_pointer() { next_pointer_ = pointer_; }
  // Skips the code point after the current one. Callers have just seen a "/" there through
  // next_code_point, and calling this at the end of the input aborts.
  void increment_pointer() {
    if (after_ >= in_.input_length) abort::abort("increment_pointer: index_next failed");
    next_pointer_ = det_index_next(in_, after_).next;
  }
  void start_over() { next_pointer_ = 0; }
  unicode next_code_point() const {
    return after_ <= in_.input_length ? det_index_next(in_, after_).c : end_of_input;
  }

  void fail(std::string message) {
    state_ = state::failure_state;
    failure_ = std::move(message);
  }
  std::string take_buffer() {
    std::string text = std::move(buffer_);
    buffer_.clear();
    return text;
  }
  void append_raw(unicode c) { url_utf8::append(buffer_, c); }
  void encode_into_buffer(unicode c, encode_set set) { utf8_percent_encode_char(set, c, buffer_); }

  bool special() const { return is_special_scheme(record_.scheme); }
  // "/", "?", "#", the end, and for special URLs also backslash.
  bool ends_authority(unicode c) const {
    return c == end_of_input || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }
  const url* have_base_url() const {
    const auto* b = std::get_if<have_base>(&base_);
    return b ? &b->base : nullptr;
  }
  const url* file_base() const {
    const url* b = have_base_url();
    return (b && b->scheme == "file") ? b : nullptr;
  }

  void copy_authority_from(const url& b) {
    record_.username = b.username;
    record_.password = b.password;
    record_.host = b.host;
    record_.port = b.port;
  }

  void step(unicode c) {
    switch (state_) {
      case state::scheme_start_state: return scheme_start(c);
      case state::scheme_state: return scheme(c);
      case state::no_scheme_state: return no_scheme(c);
      case state::special_relative_or_authority_state: return special_relative_or_authority(c);
      case state::path_or_authority_state: return path_or_authority(c);
      case state::relative_state: return relative(c);
      case state::relative_slash_state: return relative_slash(c);
      case state::special_authority_slashes_state: return special_authority_slashes(c);
      case state::special_authority_ignore_slashes_state: return special_authority_ignore_slashes(c);
      case state::authority_state: return authority(c);
      case state::host_state:
      case state::hostname_state: return host(c);
      case state::port_state: return port_step(c);
      case state::file_state: return file(c);
      case state::file_slash_state: return file_slash(c);
      case state::file_host_state: return file_host(c);
      case state::path_start_state: return path_start(c);
      case state::path_state: return path_step(c);
      case state::cannot_be_a_base_url_path_state: return cannot_be_a_base_url_path(c);
      case state::query_state: return query_step(c);
      case state::fragment_state: return fragment_step(c);
      case state::failure_state: return;
    }
  }

  void scheme_start(unicode c) {
    if (cp::is_ascii_letter(c)) {
      append_raw(ascii_lower(c));
      state_ = state::scheme_state;
    } else {
      state_ = state::no_scheme_state;
      decrement_pointer();
    }
  }

  void scheme(unicode c) {
    if (cp::is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      append_raw(ascii_lower(c));
      return;
    }
    if (c != ':') {
      buffer_.clear();
      state_ = state::no_scheme_state;
      start_over();
      return;
    }
    std::string s = take_buffer();
    if (s.size() == 1) {
      // "c:" is a drive letter, not a scheme.
      state_ = state::no_scheme_state;
      start_over();
      return;
    }
    record_.scheme = std::move(s);
    const url* b = have_base_url();
    // The order of the tests matters: "file" is special as well but has states of its own, and a
    // special scheme equal to the base's may introduce a relative reference, so that "http:c"
    // against an http base with path "/a/b" gives "/a/c".
    if (record_.scheme == "file") {
      state_ = state::file_state;
    } else if (special() && b && b->scheme == record_.scheme) {
      relative_base_ = b;
      state_ = state::special_relative_or_authority_state;
    } else if (special()) {
      state_ = state::special_authority_slashes_state;
    } else if (next_code_point() == '/') {
      state_ = state::path_or_authority_state;
      increment_pointer();
    } else {
      // No slash follows the colon, as in "mailto:name", so the rest is opaque text and the path
      // changes from segments to data.
      record_.cannot_be_a_base_url = true;
      record_.path = data{};
      state_ = state::cannot_be_a_base_url_path_state;
    }
  }

  void no_scheme(unicode c) {
    if (std::holds_alternative<no_base>(base_)) return fail("relative URL without base");
    if (std::holds_alternative<no_base_parse_relative_url>(base_)) {
      flags_.is_relative_url_flag = true;
      const unicode n = next_code_point();
      const bool rooted = (c == '/' || c == '\\') && n != '/' && n != '\\';
      synthetic_base_ = url{};
      synthetic_base_.scheme = "file";
      synthetic_base_.path = path{rooted ? path_root::path_has_preceding_slash
                                         : path_root::path_does_not_have_preceding_slash,
                                  {}};
      // This points into the parser itself, so the object must stay where it is until the run is
      // over.
      relative_base_ = &synthetic_base_;
      state_ = state::relative_state;
      decrement_pointer();
      return;
    }
    const url& b = *have_base_url();
    if (b.cannot_be_a_base_url) {
      // An opaque path has no segments to resolve against, so a fragment is the one thing that can
      // be added to such a base.
      if (c != '#') return fail("relative URL with invalid base");
      record_.scheme = b.scheme;
      record_.path = b.path;
      record_.query = b.query;
      record_.fragment = std::string();
      record_.cannot_be_a_base_url = true;
      state_ = state::fragment_state;
    } else if (b.scheme != "file") {
      relative_base_ = &b;
      state_ = state::relative_state;
      decrement_pointer();
    } else {
      state_ = state::file_state;
      decrement_pointer();
    }
  }

  void special_relative_or_authority(unicode c) {
    if (c == '/' && next_code_point() == '/') {
      state_ = state::special_authority_slashes_state;
      increment_pointer();
    } else {
      state_ = state::relative_state;
      decrement_pointer();
    }
  }

  void path_or_authority(unicode c) {
    if (c == '/') {
      state_ = state::authority_state;
    } else {
      state_ = state::path_state;
      decrement_pointer();
    }
  }

  // How much of the base survives depends on the first code point. With base path "/a/b" and query
  // "q", empty text keeps both, "?x" keeps the path, "#f" keeps path and query, and "c" replaces
  // the last segment and gives "/a/c". The scheme is set first because special() reads it.
  void relative(unicode c) {
    const url& b = *relative_base_;
    record_.scheme = b.scheme;
    if (c == end_of_input) {
      copy_authority_from(b);
      record_.path = b.path;
      record_.query = b.query;
    } else if (c == '/') {
      state_ = state::relative_slash_state;
    } else if (c == '?') {
      copy_authority_from(b);
      record_.path = b.path;
      record_.query = std::string();
      state_ = state::query_state;
    } else if (c == '#') {
      copy_authority_from(b);
      record_.path = b.path;
      record_.query = b.query;
      record_.fragment = std::string();
      state_ = state::fragment_state;
    } else if (special() && c == '\\') {
      state_ = state::relative_slash_state;
    } else {
      copy_authority_from(b);
      record_.path = b.path;
      remove_last_path_entry_if_any(record_);
      state_ = state::path_state;
      decrement_pointer();
    }
  }

  // Two slashes begin a new authority and the base gives only its scheme; after a single one the
  // user data, host and port are taken from the base and the path is built anew.
  void relative_slash(unicode c) {
    if (special() && (c == '/' || c == '\\')) {
      state_ = state::special_authority_ignore_slashes_state;
    } else if (c == '/') {
      state_ = state::authority_state;
    } else {
      copy_authority_from(*relative_base_);
      state_ = state::path_state;
      decrement_pointer();
    }
  }

  void special_authority_slashes(unicode c) {
    state_ = state::special_authority_ignore_slashes_state;
    if (c == '/' && next_code_point() == '/') {
      increment_pointer();
    } else {
      decrement_pointer();
    }
  }

  void special_authority_ignore_slashes(unicode c) {
    if (c != '/' && c != '\\') {
      state_ = state::authority_state;
      decrement_pointer();
    }
  }

  // Runs over the authority to find an "@", because only then is it known whether the text before
  // was user data or a host. At the end of the authority the pointer returns to the first code
  // point after the last "@", and the host state reads that part again.
  void authority(unicode c) {
    if (c == '@') {
      // Another "@" shows that the previous one belonged to the user data: "a@b@h" gives the user
      // name "a%40b" and the host "h".
      if (flags_.atsign_flag) buffer_.insert(0, "%40");
      flags_.atsign_flag = true;
      user_information(take_buffer());
    } else if (ends_authority(c)) {
      if (flags_.atsign_flag && buffer_.empty()) return fail("empty host");
      // Read the host again from its first code point.
      next_pointer_ = buffer_.empty() ? pointer_ : authority_buffer_start_;
      buffer_.clear();
      state_ = state::host_state;
    } else {
      if (buffer_.empty()) authority_buffer_start_ = pointer_;
      append_raw(c);
    }
  }

  // The first colon splits name from password, also across several calls; once it was seen,
  // everything later belongs to the password. "u:p:q" gives "u" and "p%3Aq".
  void user_information(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (!flags_.password_token_seen_flag && colon != std::string::npos) {
      flags_.password_token_seen_flag = true;
      record_.username += percent_encode_string(encode_set::userinfo_encode_set, text.substr(0, colon));
      record_.password += percent_encode_string(encode_set::userinfo_encode_set, text.substr(colon + 1));
    } else if (flags_.password_token_seen_flag) {
      record_.password += percent_encode_string(encode_set::userinfo_encode_set, text);
    } else {
      record_.username += percent_encode_string(encode_set::userinfo_encode_set, text);
    }
  }

  // On failure this has already set failure_state, so callers change the state only when it
  // returns true; otherwise the error would be lost.
  bool set_host(std::string_view text, bool as_special) {
    auto h = host_parser(as_special, text);
    if (!h) {
      fail("invalid host");
      return false;
    }
    record_.host = std::move(*h);
    return true;
  }

  void host(unicode c) {
    if (c == ':' && !flags_.brackets_flag) {
      const std::string text = take_buffer();
      if (text.empty()) return fail("empty host");
      if (set_host(text, special())) state_ = state::port_state;
    } else if (ends_authority(c)) {
      decrement_pointer();
      const std::string text = take_buffer();
      // Here an empty host is an error just for special URLs, and others store it as an empty
      // string; in front of a port it is refused for both.
      if (special() && text.empty()) return fail("empty host");
      if (set_host(text, special())) state_ = state::path_start_state;
    } else {
      if (c == '[') flags_.brackets_flag = true;
      if (c == ']') flags_.brackets_flag = false;
      append_raw(c);
    }
  }

  void port_step(unicode c) {
    if (is_ascii_digit(c)) {
      append_raw(c);
    } else if (ends_authority(c)) {
      if (!buffer_.empty()) {
        std::uint32_t value = 0;
        for (char d : take_buffer()) {
          value = value * 10 + static_cast<std::uint32_t>(d - '0');
          if (value > 65535) return fail("invalid port");
        }
        const auto default_port = special_scheme_port(record_.scheme);
        // A port equal to the scheme's default is not stored, so https with and without ":443"
        // yields the same record.
        if (default_port.ok() && *default_port == value) {
          record_.port.reset();
        } else {
          record_.port = static_cast<port>(value);
        }
      }
      state_ = state::path_start_state;
      decrement_pointer();
    } else {
      fail("invalid port");
    }
  }

  void file(unicode c) {
    record_.scheme = "file";
    if (c == '/' || c == '\\') {
      state_ = state::file_slash_state;
      return;
    }
    // This rootless path stays when there is no file base or when the text begins with a drive
    // letter; the other cases below replace it by the base's path.
    record_.path = path{path_root::path_does_not_have_preceding_slash, {}};
    const url* b = file_base();
    if (!b) {
      state_ = state::path_state;
      decrement_pointer();
      return;
    }
    if (c == end_of_input) {
      record_.host = b->host;
      record_.path = b->path;
      record_.query = b->query;
    } else if (c == '?') {
      record_.host = b->host;
      record_.path = b->path;
      record_.query = std::string();
      state_ = state::query_state;
    } else if (c == '#') {
      record_.host = b->host;
      record_.path = b->path;
      record_.query = b->query;
      record_.fragment = std::string();
      state_ = state::fragment_state;
    } else {
      if (!starts_with_windows_drive_letter(c, false)) {
        record_.host = b->host;
        record_.path = b->path;
        shorten_url_path(record_);
      }
      state_ = state::path_state;
      decrement_pointer();
    }
  }

  // c and the next code point form "x:" or "x|", followed by "/", backslash,
  // "?" or "#", or (when end_allowed) by the end of the input.
  bool starts_with_windows_drive_letter(unicode c, bool end_allowed) const {
    if (!cp::is_ascii_letter(c) || after_ >= in_.input_length) return false;
    const auto second = det_index_next(in_, after_);
    if (second.c != ':' && second.c != '|') return false;
    if (second.next >= in_.input_length) return end_allowed;
    const unicode third = det_index_next(in_, second.next).c;
    return third == '/' || third == '\\' || third == '?' || third == '#';
  }

  void file_slash(unicode c) {
    if (c == '/' || c == '\\') {
      state_ = state::file_host_state;
      return;
    }
    // A rooted reference against a file base stays on the base's drive, unless
    // it names a drive of its own: "/c:/x" must not become "/c:/c:/x".
    const url* b = file_base();
    if (b && !starts_with_windows_drive_letter(c, true)) {
      const auto* bp = std::get_if<path>(&b->path);
      if (bp && !bp->path_segments.empty() && is_normalized_windows_drive_letter(bp->path_segments.front())) {
        append_to_url_path(record_, bp->path_segments.front());
      }
    }
    state_ = state::path_state;
    decrement_pointer();
  }

  void file_host(unicode c) {
    if (!(c == end_of_input || c == '/' || c == '\\' || c == '?' || c == '#')) {
      append_raw(c);
      return;
    }
    decrement_pointer();
    if (is_windows_drive_letter(buffer_)) {
      // Not a host: the buffer becomes the path's first segment.
      state_ = state::path_state;
    } else if (buffer_.empty()) {
      // Present but empty, which serialise_url writes as "//" in front of the path; "localhost" is
      // reduced to the same value.
      record_.host = std::string();
      state_ = state::path_start_state;
    } else {
      if (!set_host(take_buffer(), true)) return;
      if (*record_.host == "localhost") record_.host = std::string();
      state_ = state::path_start_state;
    }
  }

  void path_start(unicode c) {
    if (special()) {
      // A special URL enters the path state even at the end of the input, so its path gets at
      // least one segment, if only an empty one. Other URLs may end here with no segment at all.
      state_ = state::path_state;
      if (c != '/' && c != '\\') decrement_pointer();
    } else if (c == '?' || c == '#') {
      enter_query_or_fragment(c);
    } else if (c != end_of_input) {
      state_ = state::path_state;
      if (c != '/') decrement_pointer();
    }
  }

  void path_step(unicode c) {
    const bool slash = c == '/' || (special() && c == '\\');
    if (!(c == end_of_input || slash || c == '?' || c == '#')) {
      encode_into_buffer(c, encode_set::default_encode_set);
      return;
    }
    // The segment is already encoded here. As "%" is not escaped, "%2e%2e" still looks the way the
    // dot tests expect.
    std::string segment = take_buffer();
    if (is_double_dot_segment(segment)) {
      auto& p = hierarchical_path(record_, "path_state");
      if (p.path_root == path_root::path_has_preceding_slash) {
        shorten_url_path(record_);
      } else {
        // A relative path keeps the ".." that climb above its start. Such ".."
        // are only ever appended to a path of nothing but "..", so they form a
        // prefix and the last segment tells whether all of them are "..".
        const bool all_up = p.path_segments.empty() || p.path_segments.back() == "..";
        // For "a/../../b" the first ".." removes "a", the second finds no segment and is kept, and
        // the result is "../b".
        if (all_up) {
          append_to_url_path(record_, "..");
        } else {
          shorten_url_path(record_);
        }
      }
      // At the end of the path an empty segment keeps the trailing slash, so "/a/b/.." gives
      // "/a/"; before a slash the next segment follows by itself.
      if (!slash) append_to_url_path(record_, std::string());
    } else if (is_single_dot_segment(segment)) {
      if (!slash) append_to_url_path(record_, std::string());
    } else {
      // A drive letter counts as one only in first place: "c|" is stored as "c:", and the host is
      // dropped except in the relative mode.
      if (record_.scheme == "file" && hierarchical_path(record_, "path_state").path_segments.empty() &&
          is_windows_drive_letter(segment)) {
        if (!flags_.is_relative_url_flag) record_.host.reset();
        segment[1] = ':';
      }
      append_to_url_path(record_, std::move(segment));
    }
    enter_query_or_fragment(c);
  }

  // After a path: "?" starts the query, "#" the fragment; the end stays.
  void enter_query_or_fragment(unicode c) {
    if (c == '?') {
      record_.query = std::string();
      state_ = state::query_state;
    } else if (c == '#') {
      record_.fragment = std::string();
      state_ = state::fragment_state;
    }
  }

  void cannot_be_a_base_url_path(unicode c) {
    if (!(c == end_of_input || c == '?' || c == '#')) {
      encode_into_buffer(c, encode_set::simple_encode_set);
      return;
    }
    record_.path = data{take_buffer()};
    enter_query_or_fragment(c);
  }

  void query_step(unicode c) {
    if (c != end_of_input && c != '#') {
      encode_into_buffer(c, encode_set::query_string_encode_set);
      return;
    }
    record_.query = take_buffer();
    if (c == '#') {
      record_.fragment = std::string();
      state_ = state::fragment_state;
    }
  }

  void fragment_step(unicode c) {
    if (c == end_of_input) {
      record_.fragment = take_buffer();
    } else {
      encode_into_buffer(c, encode_set::simple_encode_set);
    }
  }

  const maybe_base_url& base_;
  input in_;
  state state_ = state::scheme_start_state;
  url record_;
  std::string buffer_;
  flags flags_;
  std::string failure_;
  // The base the relative states resolve against: the given one, or the
  // synthetic file base of the relative mode.
  const url* relative_base_ = nullptr;
  url synthetic_base_;
  std::size_t pointer_ = 0;       // offset of the current code point
  std::size_t after_ = 0;         // offset after it
  std::size_t next_pointer_ = 0;  // where the next step reads
  // Offset of the first code point put into the buffer since the last "@"; the authority state
  // goes back to it.
  std::size_t authority_buffer_start_ = 0;
};

}  // namespace

result<url> parse_url(std::string_view text, const maybe_base_url& base) {
  return basic_url_parser(text, base).run();
}

// Gives the offset of the last character of the scheme in the prepared text, 3 for "http:". A
// colon before offset 3 gives nothing, so "c:" and "ab:" do not count as schemes here.
std::optional<std::size_t> has_url_scheme(std::string_view text) {
  const std::string prepared = prepare_input(text);
  if (prepared.empty() || !cp::is_ascii_letter(static_cast<unsigned char>(prepared[0]))) return std::nullopt;
  for (std::size_t i = 1; i < prepared.size(); ++i) {
    const unicode c = static_cast<unsigned char>(prepared[i]);
    if (c == ':') {
      if (i < 3) return std::nullopt;
      return i - 1;
    }
    if (!(cp::is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
  }
  return std::nullopt;
}

// Stricter than the parser about empty text, which gives nothing here. Signs and other characters
// are refused, leading zeros are allowed, so "0080" is 80, and the test after each digit prevents
// an overflow.
std::optional<port> parse_port(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(ch - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<port>(value);
}

}  // namespace zelvar::urlspec
