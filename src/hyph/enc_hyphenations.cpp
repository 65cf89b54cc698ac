/*
 * Converts break points with costs to and from compact bytes: a header, then one byte per break
 * with its cost code (1 to 15) in the high four bits and the distance from the previous break in
 * the low four. Encoding rounds each cost to a code, decoding maps the code back to a cost, and
 * merging works on decoded points or directly on bytes. Decoding and merging take the run without
 * its header. No state is shared, and input that breaks a rule ends in fail with an error code.
 */
#include "hyph/enc_hyphenations.h"

#include <algorithm>
#include <cmath>

#include "base/require_sorted.h"
#include "hyph/hyphen_costs.h"

namespace zelvar::enc_hyphenations {

using require_sorted::fail;

bool is_code(int code) { return code >= 1 && code <= 15; }

void check_code(std::string_view error, int code) {
  if (!is_code(code)) fail(error);
}

// Codes 1 to 5, which stand for costs from 7.375 to about 18.6.
bool is_low_code(int code) {
  check_code("R9525", code);
  return code < 6;
}

// Three curves, rising throughout, so a larger code is a larger cost: code 1 gives 7.375, code 12
// about 60 and code 15 about 2208. The constants pair with those in cost_to_code_real; change both
// together.
double code_to_cost(int code) {
  check_code("R2811", code);
  if (code <= 2) return 7.375 * std::sqrt(static_cast<double>(code));
  if (code <= 12) return std::exp((code + 12.4355794275363) * 0.167556679978221);
  return std::exp((code - 9.72602739726027) * 1.46);
}

// Steps add up from start: from 0, the bytes 0x13 0xC5 give positions 3 and 8 with codes 1 and 12.
// A zero step passes here and repeats the position; the checked variant rejects it.
hyphen_points decode_hyphenations(int start, std::basic_string_view<uint8_t> bytes) {
  hyphen_points out;
  out.reserve(bytes.size());
  int position = start;
  for (uint8_t b : bytes) {
    if (b < 16) fail("R2811");
    position += b & 0x0F;
    out.push_back({position, code_to_cost(b >> 4)});
  }
  return out;
}

hyphen_points decode_hyphenations_checked(int start, std::basic_string_view<uint8_t> bytes) {
  check_hyphen_bytes("R5607", bytes);
  return decode_hyphenations(start, bytes);
}

// Both lists must ascend by position. A point found in one list only loses its own cost and gets
// the uncertain one.
hyphen_points merge_hyphenations(const hyphen_points& a, const hyphen_points& b) {
  hyphen_points out;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].position < b[j].position)) {
      out.push_back({a[i++].position, hyphen_costs::uncertain()});
    } else if (i == a.size() || b[j].position < a[i].position) {
      out.push_back({b[j++].position, hyphen_costs::uncertain()});
    } else {
      out.push_back({a[i].position, std::max(a[i].cost, b[j].cost)});
      ++i;
      ++j;
    }
  }
  return out;
}

bool header_is_inferred(uint8_t header) { return (header & 0x40) == 0; }
int header_capitals(uint8_t header) { return header & 0x07; }

void check_header(std::string_view error, uint8_t header) {
  if (header & ~0x4F) fail(error);
}

// Bytes 0x01 to 0x0F are neither separators nor hyphen bytes; headers without the 0x40 bit fall in
// that range when made by make_header.
bool is_separator(uint8_t b) { return (b & 0x0F) == 0; }
bool is_hyphen_byte(uint8_t b) { return b >= 16 && (b & 0x0F) != 0; }

int position_step(uint8_t b) {
  if (!is_hyphen_byte(b)) fail("R1893");
  return b & 0x0F;
}

int cost_code(uint8_t b) {
  if (!is_hyphen_byte(b)) fail("R1893");
  return b >> 4;
}

bool are_hyphen_bytes(std::basic_string_view<uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), is_hyphen_byte);
}

void check_hyphen_byte(std::string_view error, uint8_t b) {
  if (!is_hyphen_byte(b)) fail(error);
}

void check_hyphen_bytes(std::string_view error, std::basic_string_view<uint8_t> bytes) {
  if (!are_hyphen_bytes(bytes)) fail(error);
}

// Below 4582 the result stays just under 15.5, so rounding never passes code 15. NaN fails every
// comparison and ends in the last fail.
double cost_to_code_real(double x) {
  if (x < 0) fail("R0245");
  if (x < 12.7879332494893) return x * x * 0.018385521401896;
  if (x < 66.3360297213376) return std::log(x) * 5.96812971067451 - 12.4355794275363;
  if (x < 4582) return std::log(x) * 0.684931506849315 + 9.72602739726027;
  fail("R2897: Cost too high to represent");
}

code_of_cost cost_to_code(double x) {
  double v = std::floor(cost_to_code_real(x) + 0.5);
  return {static_cast<int>(v), v};
}

// The 0x08 bit is always set, so a header never looks like a separator, even with no capitals.
// Counts above 7 are stored as 7.
uint8_t make_header(tabled_hyphen_grounds grounds, int capitals) {
  if (capitals < 0) fail("R8204");
  int confirmed = grounds == tabled_hyphen_grounds::human_confirmed ? 0x40 : 0;
  return static_cast<uint8_t>(confirmed + 0x08 + std::min(capitals, 7));
}

uint8_t make_hyphen_byte(int code, int step) {
  if (!is_code(code)) fail("R2156");
  if (step <= 0) fail("R4141");
  if (step >= 16) fail("R5019");
  int b = 16 * code + step;
  if (!is_hyphen_byte(static_cast<uint8_t>(b))) fail("E1377");
  return static_cast<uint8_t>(b);
}

byte_run encode_hyphenations(tabled_hyphen_grounds grounds, int capitals, const hyphen_points& points) {
  if (capitals < 0) fail("R4904");
  std::vector<int> positions;
  for (const auto& p : points) positions.push_back(p.position);
  // Ascending positions above 0 make every step at least 1, counting the first from 0.
  require_sorted::require_strictly_ascending_above("R5586", 0, positions);
  byte_run out{make_header(grounds, capitals)};
  int previous = 0;
  for (const auto& p : points) {
    int step = p.position - previous;
    if (step > 15) fail("R3055,R1732");
    int code = cost_to_code(p.cost).code;
    // Costs below about 5.2 round to code 0, which no hyphen byte can hold.
    if (code == 0 || step <= 0) fail("L5071");
    out.push_back(make_hyphen_byte(code, step));
    previous = p.position;
  }
  if (out.empty()) fail("E7907a");
  if (header_is_inferred(out[0]) != (grounds == tabled_hyphen_grounds::inferred)) fail("E7907b");
  check_header("E7907c", out[0]);
  check_hyphen_bytes("E7907d", std::basic_string_view<uint8_t>(out.data() + 1, out.size() - 1));
  return out;
}

// The byte form of merge_hyphenations, with code 15 for a point that only one run has. Merging
// 0x23 0x45 with 0x33 gives 0x33 0xF5: both have position 3, where the larger code 3 wins, and
// position 8 is in the first run only.
byte_run merge_encoded(std::basic_string_view<uint8_t> a, std::basic_string_view<uint8_t> b) {
  check_hyphen_bytes("R4016", a);
  check_hyphen_bytes("R4016", b);
  byte_run out;
  size_t i = 0, j = 0;
  int pa = 0, pb = 0, written = 0;
  if (!a.empty()) pa = a[0] & 0x0F;
  if (!b.empty()) pb = b[0] & 0x0F;
  auto emit = [&](int position, int code, std::string_view step_error) {
    int step = position - written;
    if (step > 15) fail(step_error);
    out.push_back(make_hyphen_byte(code, step));
    written = position;
  };
  size_t guard = a.size() + b.size() + 1;
  while (i < a.size() && j < b.size()) {
    if (guard-- == 0) fail("R7418a");
    if (pa > 100) fail("R7418c");
    if (pb > 100) fail("R7418d");
    if (pa == pb) {
      emit(pa, std::max(a[i] >> 4, b[j] >> 4), "R5632a");
      if (++i < a.size()) pa += a[i] & 0x0F;
      if (++j < b.size()) pb += b[j] & 0x0F;
    } else if (pa < pb) {
      emit(pa, 15, "R5632b");
      if (++i < a.size()) pa += a[i] & 0x0F;
    } else {
      emit(pb, 15, "R5632c");
      if (++j < b.size()) pb += b[j] & 0x0F;
    }
  }
  // The rest of the longer run: only one of the two has these points.
  auto rest = [&](std::basic_string_view<uint8_t> run, size_t k, int position) {
    for (; k < run.size();) {
      if (guard-- == 0) fail("R7418b");
      if (position > 100) fail("R7418c");
      emit(position, 15, k == i || k == j ? "R4170" : "L0146");
      if (++k < run.size()) position += run[k] & 0x0F;
    }
  };
  rest(a, i, pa);
  rest(b, j, pb);
  if (!are_hyphen_bytes(std::basic_string_view<uint8_t>(out.data(), out.size()))) fail("E0394");
  return out;
}

// Codes 1, 6, 11 and 13 have no mark; 0 means the character is not a mark and is itself no valid
// code.
int mark_code(char c) {
  switch (c) {
    case '^': return 2;
    case '\'': return 3;
    case '"': return 4;
    case '~': return 5;
    case '>': return 7;
    case '<': return 8;
    case '&': return 9;
    case '*': return 10;
    case '-': return 12;
    case '.': return 14;
    case '!': return 15;
    default: return 0;
  }
}

}  // namespace zelvar::enc_hyphenations
