#pragma once
// The codec of hyphen points stored in the dictionary-search tables: one
// header byte per alternative (who confirmed it, how many leading capitals
// the word needs), then one byte per point holding the step from the
// previous point (low nibble, 1 to 15) and a 4-bit cost code on a
// logarithmic scale (high nibble, 1 to 15). A byte with a zero low nibble
// separates alternatives. The formatter only reads tables; the writing side
// serves table builders and tests. Damaged bytes raise program errors.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelvar::enc_hyphenations {

enum class tabled_hyphen_grounds : uint8_t { human_confirmed = 0, inferred = 1 };

struct hyphen_point {
  int position = 0;
  double cost = 0;
  friend bool operator==(const hyphen_point&, const hyphen_point&) = default;
};
using hyphen_points = std::vector<hyphen_point>;
using byte_run = std::vector<uint8_t>;

// Reading side.
double code_to_cost(int code);
hyphen_points decode_hyphenations(int start, std::basic_string_view<uint8_t> bytes);
hyphen_points decode_hyphenations_checked(int start, std::basic_string_view<uint8_t> bytes);
hyphen_points merge_hyphenations(const hyphen_points& a, const hyphen_points& b);
bool header_is_inferred(uint8_t header);
int header_capitals(uint8_t header);
void check_header(std::string_view error, uint8_t header);
bool is_separator(uint8_t b);
int position_step(uint8_t b);
int cost_code(uint8_t b);
bool is_hyphen_byte(uint8_t b);
bool are_hyphen_bytes(std::basic_string_view<uint8_t> bytes);
void check_hyphen_byte(std::string_view error, uint8_t b);
void check_hyphen_bytes(std::string_view error, std::basic_string_view<uint8_t> bytes);

// Writing side.
struct code_of_cost {
  int code;
  double as_real;
};
code_of_cost cost_to_code(double cost);
double cost_to_code_real(double cost);
uint8_t make_header(tabled_hyphen_grounds grounds, int capitals);
uint8_t make_hyphen_byte(int code, int step);
byte_run encode_hyphenations(tabled_hyphen_grounds grounds, int capitals, const hyphen_points& points);
byte_run merge_encoded(std::basic_string_view<uint8_t> a, std::basic_string_view<uint8_t> b);
// The cost code of a mark of the text notation, 0 for other characters.
int mark_code(char c);
bool is_code(int code);
void check_code(std::string_view error, int code);
bool is_low_code(int code);

}  // namespace zelvar::enc_hyphenations
