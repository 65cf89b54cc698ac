#pragma once
// The fuzz input read as a stream of values: bytes (0 once the input is
// used up), numbers that are small multiples of a step most of the time and
// any double bit pattern (NaN and infinities too) otherwise, and fractions
// in [0, 1]. Shared by the drawing and painting targets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelvar::fuzzing {

class input_reader {
 public:
  input_reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool done() const { return i_ >= n_; }
  std::uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
  double num(double step = 1) {
    const std::uint8_t k = byte();
    if (k < 0xf0) return static_cast<double>(static_cast<int>(k) - 64) * step;
    double v = 0;
    std::uint8_t b[8] = {};
    for (auto& x : b) x = byte();
    std::memcpy(&v, b, 8);
    return v;
  }
  double unit() { return byte() / 255.0; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t i_ = 0;
};

// How many lines of the text are exactly `line` (operators of a content
// stream, one a line).
inline std::size_t count_lines(std::string_view text, std::string_view line) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    if (text.substr(at, stop - at) == line) ++n;
    at = stop + 1;
  }
  return n;
}

}  // namespace zelvar::fuzzing
