#pragma once
// PostScript calculator programs (the code of type 4 functions) and their
// exact text. Forms with a float operand stand for the operand and the
// operator, and vanish when they would change nothing (adding 0,
// multiplying by 1). Programs are trees of values; nesting comes from the
// writers that build them, never from documents.
#include <compare>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zelvar::postscript_calculator {

enum class op : std::uint8_t {
  nl, pop, exch, dup, add, sub, mul, div, mod, abs, truncate, sqrt, eq, le, lt, cvi,
};

struct postscript_code;
using code_list = std::vector<postscript_code>;

struct seq {
  code_list codes;
  friend bool operator==(const seq&, const seq&) = default;
};
struct push {
  double x;
  friend auto operator<=>(const push&, const push&) = default;
};
struct copy {
  int n;
  friend auto operator<=>(const copy&, const copy&) = default;
};
struct index {
  int n;
  friend auto operator<=>(const index&, const index&) = default;
};
struct roll {
  int n, j;
  friend auto operator<=>(const roll&, const roll&) = default;
};
// add, sub, mul, div with their operand.
struct add_x {
  double x;
  friend auto operator<=>(const add_x&, const add_x&) = default;
};
struct sub_x {
  double x;
  friend auto operator<=>(const sub_x&, const sub_x&) = default;
};
struct mul_x {
  double x;
  friend auto operator<=>(const mul_x&, const mul_x&) = default;
};
struct div_x {
  double x;
  friend auto operator<=>(const div_x&, const div_x&) = default;
};
struct ifthen {
  std::shared_ptr<const postscript_code> then;
  friend bool operator==(const ifthen& a, const ifthen& b);
};
struct ifthenelse {
  std::shared_ptr<const postscript_code> then, otherwise;
  friend bool operator==(const ifthenelse& a, const ifthenelse& b);
};

struct postscript_code {
  std::variant<seq, op, push, copy, index, roll, add_x, sub_x, mul_x, div_x, ifthen, ifthenelse> v;
  friend bool operator==(const postscript_code&, const postscript_code&) = default;
};

postscript_code make_ifthen(postscript_code then);
postscript_code make_ifthenelse(postscript_code then, postscript_code otherwise);

// The program text, braces included.
std::string to_text(const postscript_code& code);

}  // namespace zelvar::postscript_calculator
