/*
 * Makes, compares, searches and decodes immutable byte strings. Makers fill a std::string and hand
 * it to adopt, which checks the length and moves it into shared storage. An empty result gets no
 * storage, so its data() is null. Overlong results throw, while the try_ forms test the length
 * first and return an error. Text handed out ends at the first zero byte.
 */
#include "base/bytes.h"

#include <algorithm>
#include <cstring>
#include <istream>

#include "base/abort.h"
#include "base/utf8.h"

namespace zelvar::bytes {

namespace {

void check_length(int64_t length) {
  if (length > max_length) throw bytes_length_exception{};
}

// The text up to the first zero byte, as C strings of these bytes would read.
std::string_view up_to_zero(std::string_view s) {
  size_t zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

result<std::string> checked_text(std::string_view s) {
  // Cutting comes before validation, so bytes after a zero are neither returned nor able to cause
  // an error.
  std::string_view text = up_to_zero(s);
  if (!utf8::is_valid(text)) return make_error("invalid UTF-8");
  return std::string(text);
}

}  // namespace

bool operator==(const bytes& a, const bytes& b) {
  // Shared storage settles the answer without reading bytes; two empty strings, both without
  // storage, also end here.
  if (a.data_ == b.data_) return true;
  return a.view() == b.view();
}

std::strong_ordering operator<=>(const bytes& a, const bytes& b) {
  if (a.data_ == b.data_) return std::strong_ordering::equal;
  // Length outranks content, so this is not dictionary order: the single byte FF sorts before 00
  // 00.
  if (a.length() != b.length()) return a.length() <=> b.length();
  int c = a.length() == 0 ? 0 : std::memcmp(a.data(), b.data(), static_cast<size_t>(a.length()));
  return c <=> 0;
}

std::strong_ordering compare(const bytes& a, const bytes& b) { return a <=> b; }

bytes adopt(std::string&& storage) {
  check_length(static_cast<int64_t>(storage.size()));
  bytes b;
  if (!storage.empty()) b.data_ = std::make_shared<std::string>(std::move(storage));
  return b;
}

// The maker writes through fill_data afterwards, which is null for a length of 0.
bytes allocate(int64_t length) {
  if (length < 0) abort::abort("new_bytes: negative length");
  check_length(length);
  return adopt(std::string(static_cast<size_t>(length), '\0'));
}

result<uint8_t> get_byte(const bytes& b, int64_t index) {
  if (index < 0 || index >= b.length()) return make_error("byte index out of bounds");
  return b.data()[index];
}

std::optional<int32_t> find_byte(const bytes& b, uint8_t value, int64_t first, int64_t last) {
  // After clamping, a range wholly outside the string, or any range on an empty one, has first
  // above last and the loop does not run.
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, int64_t{b.length()} - 1);
  for (int64_t i = first; i <= last; ++i) {
    if (b.data()[i] == value) return static_cast<int32_t>(i);
  }
  return std::nullopt;
}

// With 4 bytes, 0..3 is the whole string, 4..3 is empty at the end, and 5..4 aborts. Testing first
// < 0 first also keeps first - 1 from overflowing.
void check_range(const bytes& b, int64_t first, int64_t last) {
  // An empty range (last = first - 1) is allowed anywhere inside or at the end.
  if (first < 0 || last < first - 1 || last >= b.length())
    abort::abort("bytes.foldl_range: range outside the byte string");
}

std::vector<uint8_t> to_byte_list(const bytes& b) {
  auto s = b.span();
  return std::vector<uint8_t>(s.begin(), s.end());
}

bytes from_byte_list(std::span<const int> values) {
  check_length(static_cast<int64_t>(values.size()));
  std::string out(values.size(), '\0');
  for (size_t i = 0; i < values.size(); ++i) out[i] = static_cast<char>(values[i] & 0xFF);
  return adopt(std::move(out));
}

bytes from_uint32_be(uint32_t value) {
  std::string out(4, '\0');
  // The shift runs 24, 16, 8, 0, so 0x01020304 becomes 01 02 03 04.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  return adopt(std::move(out));
}

bytes from_uint16_list_be(std::span<const int> values) {
  check_length(2 * static_cast<int64_t>(values.size()));
  std::string out(2 * values.size(), '\0');
  for (size_t i = 0; i < values.size(); ++i) {
    // Bits above the low sixteen are dropped: 0x12345 gives 23 45.
    out[2 * i] = static_cast<char>((values[i] >> 8) & 0xFF);
    out[2 * i + 1] = static_cast<char>(values[i] & 0xFF);
  }
  return adopt(std::move(out));
}

bytes from_string(std::string_view text) {
  check_length(static_cast<int64_t>(text.size()));
  return adopt(std::string(text));
}

result<bytes> try_from_string(std::string_view text) {
  if (static_cast<int64_t>(text.size()) > max_length) return make_error("byte string too long");
  return from_string(text);
}

bytes copy_prefix(int64_t count, const bytes& b) {
  if (count < 0 || count > b.length()) abort::abort("bytes.copy_prefix: count outside the byte string");
  return adopt(std::string(b.view().substr(0, static_cast<size_t>(count))));
}

bytes append(const bytes& a, const bytes& b) {
  // Widened to 64 bits before adding, as two long lengths would overflow a 32-bit sum.
  check_length(int64_t{a.length()} + b.length());
  std::string out;
  out.reserve(static_cast<size_t>(a.length()) + static_cast<size_t>(b.length()));
  out.append(a.view()).append(b.view());
  return adopt(std::move(out));
}

result<bytes> try_append(const bytes& a, const bytes& b) {
  if (int64_t{a.length()} + b.length() > max_length) return make_error("byte string too long");
  return append(a, b);
}

bytes concat(std::span<const bytes> parts) {
  int64_t total = 0;
  for (const auto& p : parts) {
    total += p.length();
    // Checked after each part, so the total cannot overflow and nothing is reserved for an
    // overlong result.
    check_length(total);
  }
  std::string out;
  out.reserve(static_cast<size_t>(total));
  for (const auto& p : parts) out.append(p.view());
  return adopt(std::move(out));
}

result<std::string> to_string(const bytes& b) { return checked_text(b.view()); }

result<std::string> sub_string(const bytes& b, int64_t start, int64_t count) {
  int64_t len = b.length();
  // The order matters: count is limited by the clamped start. On 5 bytes, start 3 and count 10
  // give the last 2.
  start = std::clamp<int64_t>(start, 0, len);
  count = std::clamp<int64_t>(count, 0, len - start);
  return checked_text(b.view().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

result<std::optional<line>> read_line(const bytes& b, int64_t position) {
  int64_t len = b.length();
  if (position < 0 || position > len) return make_error("byte index out of bounds");
  // The end is a success holding nothing, so a reading loop can tell it from an error.
  if (position == len) return std::optional<line>();
  std::string_view rest = b.view().substr(static_cast<size_t>(position));
  size_t feed = rest.find('\n');
  size_t taken = feed == std::string_view::npos ? rest.size() : feed + 1;
  // The next position counts the bytes taken, not the text kept: "a", a zero byte, "b" and a line
  // feed read from 0 give the text "a" and next 4.
  return std::optional<line>(
      line{std::string(up_to_zero(rest.substr(0, taken))), static_cast<int32_t>(position + static_cast<int64_t>(taken))});
}

result<bytes> read_file(std::istream& in) {
  const auto failed = [] { return result<bytes>(make_error("error reading stream")); };
  // A failure state left by earlier reads would make the seeks below fail.
  in.clear();
  if (!in.seekg(0, std::ios::end)) return failed();
  // The size comes from the end position, so the stream must be seekable; tellg reports failure as
  // -1, caught by the next test.
  std::streamoff size = in.tellg();
  if (size < 0 || size > max_length) return failed();
  if (!in.seekg(0, std::ios::beg)) return failed();
  std::string out(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(out.data(), size)) return failed();
  if (in.gcount() != size && size > 0) return failed();
  return adopt(std::move(out));
}

// Other values sharing the buffer keep it; it is released when the last holder lets go.
void free_bytes(bytes& b) { b.data_.reset(); }

}  // namespace zelvar::bytes
