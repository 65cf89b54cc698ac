/*
 * Turns a tree of calculator code into program text and compares such trees by content. to_text
 * lets text_writer walk the tree depth first and then closes the outer brace, which the writer's
 * initial text opened. The steps share one flag, space_due, which says whether a blank has to
 * precede the next token; a line break clears it.
 */
#include "pdf/postscript_calculator.h"

#include <cmath>

#include "pdf/object.h"

namespace zelvar::postscript_calculator {

// A defaulted comparison would compare the addresses of the shared nodes. This one compares the
// programs and needs both pointers set, as make_ifthen leaves them.
bool operator==(const ifthen& a, const ifthen& b) { return *a.then == *b.then; }
bool operator==(const ifthenelse& a, const ifthenelse& b) {
  return *a.then == *b.then && *a.otherwise == *b.otherwise;
}

// Copies of the result share the branch instead of duplicating it; the node is const, so no copy
// changes it for the others.
postscript_code make_ifthen(postscript_code then) {
  return {ifthen{std::make_shared<const postscript_code>(std::move(then))}};
}
postscript_code make_ifthenelse(postscript_code then, postscript_code otherwise) {
  return {ifthenelse{std::make_shared<const postscript_code>(std::move(then)),
                     std::make_shared<const postscript_code>(std::move(otherwise))}};
}

namespace {

const char* op_name(op o) {
  switch (o) {
    case op::pop: return "pop";
    case op::exch: return "exch";
    case op::dup: return "dup";
    case op::add: return "add";
    case op::sub: return "sub";
    case op::mul: return "mul";
    case op::div: return "div";
    case op::mod: return "mod";
    case op::abs: return "abs";
    case op::truncate: return "truncate";
    case op::sqrt: return "sqrt";
    case op::eq: return "eq";
    case op::le: return "le";
    case op::lt: return "lt";
    case op::cvi: return "cvi";
    // The writer handles nl before it asks for a name, so this text is not used there.
    case op::nl: return "";
  }
  return "";
}

// Whole numbers are written without decimals: 2 gives 2, while 0.5 gives 0.5000. The bound keeps
// the cast within the range of long long; larger values, NaN and infinities go to format_fixed4.
std::string number_text(double x) {
  if (std::isfinite(x) && std::fabs(x) < 9.2e18 && x == std::trunc(x))
    return std::to_string(static_cast<long long>(x));
  return pdf::format_fixed4(x);
}

struct text_writer {
  std::string out = "{";
  bool space_due = true;

  void token(const std::string& t) {
    if (space_due) out += ' ';
    out += t;
    space_due = true;
  }
  // Leaves space_due as it was, so a caller that goes on writing has to set it to suit the end of
  // tail.
  void close_block(const char* tail) {
    if (space_due) out += ' ';
    out += tail;
  }

  void write(const postscript_code& c) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, seq>) {
            for (const auto& e : x.codes) write(e);
          } else if constexpr (std::is_same_v<T, op>) {
            if (x == op::nl) {
              out += '\n';
              space_due = false;
            } else {
              token(op_name(x));
            }
          } else if constexpr (std::is_same_v<T, push>) {
            token(number_text(x.x));
          } else if constexpr (std::is_same_v<T, copy>) {
            token(std::to_string(x.n)), token("copy");
          } else if constexpr (std::is_same_v<T, index>) {
            token(std::to_string(x.n)), token("index");
          } else if constexpr (std::is_same_v<T, roll>) {
            // Operands come before the operator: n 3 and j 1 give 3 1 roll.
            token(std::to_string(x.n)), token(std::to_string(x.j)), token("roll");
          } else if constexpr (std::is_same_v<T, add_x> || std::is_same_v<T, sub_x>) {
            // Such an operand rounds to zero at four decimals. The return comes before any token,
            // so space_due still describes the text written so far.
            if (std::fabs(x.x) < 0.00005) return;
            token(number_text(x.x)), token(std::is_same_v<T, add_x> ? "add" : "sub");
          } else if constexpr (std::is_same_v<T, mul_x> || std::is_same_v<T, div_x>) {
            // A factor of 1.00004 vanishes, while 1.0001 is written.
            if (std::fabs(x.x - 1) < 0.00005) return;
            token(number_text(x.x)), token(std::is_same_v<T, mul_x> ? "mul" : "div");
          } else if constexpr (std::is_same_v<T, ifthen>) {
            token("{");
            space_due = true;
            write(*x.then);
            close_block("} if\n");
            // The tail ended in a line break, so the next token or closing brace starts its line
            // without a blank.
            space_due = false;
          } else {
            token("{");
            space_due = true;
            write(*x.then);
            close_block("}\n{");
            space_due = true;
            write(*x.otherwise);
            close_block("} ifelse\n");
            space_due = false;
          }
        },
        c.v);
  }
};

}  // namespace

std::string to_text(const postscript_code& code) {
  text_writer w;
  w.write(code);
  w.close_block("}");
  return std::move(w.out);
}

}  // namespace zelvar::postscript_calculator
