/*
 * Writes parsed CSS values back as CSS text, and offers small formatters for numbers, lengths,
 * percentages, strings, URLs and identifiers. append_value is the centre: it branches on the kind
 * of value and recurses through lists, blocks, function arguments and fallbacks, adding to one
 * buffer that is passed along. Identifiers and string bodies go through separate escaping
 * routines, which the public formatters share, so a name or string is escaped alike on either
 * path. Two tables are indexed by enum value and depend on the order of their enums.
 */
#include "css/props/tostring.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "css/syntax/calc.h"
#include "base/utf8.h"

namespace zelvar::css::tostring {
namespace {

using stringbuf::stringbuf;

// Code points of a UTF-8 text, an ill-formed byte reading as U+FFFD.
template <class F>
void for_each_code_point(std::string_view s, F&& f) {
  // A bad byte advances by one only, so decoding resumes at the very next byte: "a", a stray 0xFF
  // and "b" give three calls, the middle one with U+FFFD.
  size_t i = 0;
  while (i < s.size()) {
    if (auto d = utf8::decode_one(s.substr(i))) {
      f(d->c);
      i += d->length;
    } else {
      f(codepoint::unicode{0xFFFD});
      ++i;
    }
  }
}

void append_hex_escape(codepoint::unicode c, stringbuf& sb) {
  char buf[16];
  // The space ends the escape. Without it a following hex digit would be read as part of the
  // number: "\31 " and then "2" is the text "12", but "\312" is a single code point.
  std::snprintf(buf, sizeof buf, "\\%x ", static_cast<unsigned>(c));
  append_string(buf, sb);
}

bool is_digit(codepoint::unicode c) { return c >= '0' && c <= '9'; }

// Escapes what could not stand in an identifier as written. "1a" becomes "\31 a", "-1a" becomes
// "-\31 a" and "a.b" becomes "a\.b"; code points from 128 up are written as they are.
void append_ident(std::string_view s, stringbuf& sb) {
  // A minus alone is a delimiter in CSS, not an identifier, so it needs the backslash; the loop
  // below would let it through.
  if (s == "-") {
    append_string("\\-", sb);
    return;
  }
  // Counts code points, not bytes, because the rule for digits depends on the position: a digit is
  // escaped in first place, or in second place after a minus.
  int index = 0;
  bool leading_minus = false;
  for_each_code_point(s, [&](codepoint::unicode c) {
    if (index == 0) leading_minus = c == '-';
    if (c == 0) {
      append_char(0xFFFD, sb);
    } else if ((c >= 1 && c <= 31) || c == 127) {
      append_hex_escape(c, sb);
    } else if (is_digit(c) && (index == 0 || (index == 1 && leading_minus))) {
      append_hex_escape(c, sb);
    } else if (c >= 128 || c == '-' || c == '_' || is_digit(c) || codepoint::is_ascii_letter(c)) {
      append_char(c, sb);
    } else {
      // A plain backslash is enough here. Digits, which would start a hex escape after one, have
      // been handled above, and so have letters.
      append_char('\\', sb);
      append_char(c, sb);
    }
    ++index;
  });
}

// Writes no quotes; the caller puts double quotes around it, so a single quote needs no escape. A
// line feed becomes "\a ", since a raw one would end the string early.
void append_string_body(std::string_view s, stringbuf& sb) {
  for_each_code_point(s, [&](codepoint::unicode c) {
    if (c == 0) {
      append_char(0xFFFD, sb);
    } else if ((c >= 1 && c <= 31) || c == 127) {
      append_hex_escape(c, sb);
    } else {
      if (c == '"' || c == '\\') append_char('\\', sb);
      append_char(c, sb);
    }
  });
}

// Keeps integers and doubles apart in the text: the integer 3 gives "3", the double 3 gives "3.0".
std::string number_value_text(const zelvar::number::number& n) {
  if (auto i = std::get_if<std::int64_t>(&n)) return int_text(*i);
  return number_text(std::get<double>(n));
}

// Indexed by the numeric value of the token kind in append_token, so the entries must stay in the
// order of that enum.
constexpr std::array<const char*, 26> k_token_text = {
    "~=", "|=", "^=", "$=", "*=", "<=", ">=", ">>", "<", ">", "=", "+", "-",
    "*",  "%",  "~",  "|",  ":",  ";",  ".",  "!",  "<!--", "-->", " ", "", ""};

void append_token(const value_token& t, stringbuf& sb) {
  switch (t.kind) {
    case vt::kind::at:
      append_char('@', sb);
      append_ident(t.name, sb);
      return;
    case vt::kind::delim:
      append_char(t.ch == 0 ? codepoint::unicode{0xFFFD} : t.ch, sb);
      // A backslash followed by anything but a newline would start an escape when read again, so
      // the newline keeps it a delimiter.
      if (t.ch == '\\') append_char('\n', sb);
      return;
    default:
      append_string(k_token_text[static_cast<size_t>(t.kind)], sb);
  }
}

void append_hex_upper(std::uint32_t v, stringbuf& sb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
  append_string(buf, sb);
}

void append_value(const value& v, stringbuf& sb);

// A tree that cannot be typed contributes no text.
void append_calc(const calc_expr& e, stringbuf& sb) {
  if (auto typed = calc::convert_calc_expr(e)) append_string(calc::spec_calc_expr_to_string(typed->tree), sb);
}

// Separates items by a space, except around commas. For a, comma, b the first round writes "a" and
// ", " and steps over the comma, so the next round starts at b and the result is "a, b".
void append_list(const value_list& items, stringbuf& sb) {
  for (size_t i = 0; i < items.size(); ++i) {
    const value& item = items[i];
    append_value(item, sb);
    if (i + 1 == items.size()) break;
    if (items[i + 1].is<values::comma>()) {
      append_string(", ", sb);
      ++i;
      // A comma in the last place has been written as ", " already.
      continue;
    }
    // Token runs are stored last token first, so the front is the one written last. If that is a
    // space, the run has already supplied the separator.
    if (auto run = item.get_if<values::tokens>();
        run && !run->run.empty() && run->run.front().kind == vt::kind::space)
      continue;
    append_char(' ', sb);
  }
}

void append_attr(const attr& a, stringbuf& sb) {
  append_string("attr(", sb);
  append_ident(xmlname::local_name(a.name), sb);
  if (a.type) {
    append_char(' ', sb);
    append_string(attr_type_name(*a.type), sb);
    if (a.fallback) {
      append_string(", ", sb);
      append_value(**a.fallback, sb);
    }
  }
  append_char(')', sb);
}

// One branch for each kind of value. A kind added to the variant needs its own branch here,
// because without one the code still compiles and writes nothing.
void append_value(const value& v, stringbuf& sb) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, values::slash>) {
          append_char('/', sb);
        } else if constexpr (std::is_same_v<T, values::comma>) {
          append_char(',', sb);
        } else if constexpr (std::is_same_v<T, values::ident>) {
          append_ident(x.name, sb);
        } else if constexpr (std::is_same_v<T, values::string>) {
          append_char('"', sb);
          append_string_body(x.text, sb);
          append_char('"', sb);
        } else if constexpr (std::is_same_v<T, values::attr>) {
          append_attr(x, sb);
        } else if constexpr (std::is_same_v<T, values::number>) {
          append_string(number_value_text(x.n), sb);
        } else if constexpr (std::is_same_v<T, values::dimension>) {
          append_string(number_value_text(x.n), sb);
          append_string(x.unit, sb);
        } else if constexpr (std::is_same_v<T, values::percent>) {
          append_string(number_value_text(x.n), sb);
          append_char('%', sb);
        } else if constexpr (std::is_same_v<T, values::hexcolor>) {
          // Red is in the top byte and alpha in the lowest. 0xFF8000FF is opaque and gives
          // "rgb(255, 128, 0)"; with a last byte of 0x80 it gives "rgba(255, 128, 0, 0.501961)".
          const unsigned r = (x.rgba >> 24) & 0xFF, g = (x.rgba >> 16) & 0xFF, b = (x.rgba >> 8) & 0xFF,
                         a = x.rgba & 0xFF;
          char buf[64];
          if (a == 255)
            std::snprintf(buf, sizeof buf, "rgb(%u, %u, %u)", r, g, b);
          else
            std::snprintf(buf, sizeof buf, "rgba(%u, %u, %u, %s)", r, g, b, fixed_text(a / 255.0).c_str());
          append_string(buf, sb);
        } else if constexpr (std::is_same_v<T, values::function>) {
          append_ident(x.name, sb);
          append_char('(', sb);
          // The commas between arguments are supplied here, unlike in append_list, where they are
          // items of the list.
          for (size_t i = 0; i < x.args.size(); ++i) {
            if (i) append_string(", ", sb);
            append_value(x.args[i], sb);
          }
          append_char(')', sb);
        } else if constexpr (std::is_same_v<T, values::simple_block>) {
          const char* open = x.type == simple_block_type::brace ? "{" : x.type == simple_block_type::paren ? "(" : "[";
          const char* close = x.type == simple_block_type::brace ? "}" : x.type == simple_block_type::paren ? ")" : "]";
          append_string(open, sb);
          append_list(x.items, sb);
          append_string(close, sb);
        } else if constexpr (std::is_same_v<T, values::url>) {
          append_string("url(\"", sb);
          append_string_body(resource::locator::string_with_fragment(x.loc), sb);
          append_string("\")", sb);
        } else if constexpr (std::is_same_v<T, values::unicode_range>) {
          for (size_t i = 0; i < x.ranges.size(); ++i) {
            if (i) append_string(", ", sb);
            append_string("U+", sb);
            append_hex_upper(x.ranges[i].first, sb);
            // A range of one code point is written once, as in "U+41"; a longer one shows both
            // ends, as in "U+41-5A".
            if (x.ranges[i].second != x.ranges[i].first) {
              append_char('-', sb);
              append_hex_upper(x.ranges[i].second, sb);
            }
          }
        } else if constexpr (std::is_same_v<T, values::var>) {
          append_string("var(", sb);
          append_ident(x.name.name, sb);
          if (x.fallback) {
            append_string(", ", sb);
            append_value(**x.fallback, sb);
          }
          append_char(')', sb);
        } else if constexpr (std::is_same_v<T, values::calc>) {
          append_calc(x.expr, sb);
        } else if constexpr (std::is_same_v<T, values::values>) {
          append_list(x.items, sb);
        } else if constexpr (std::is_same_v<T, values::tokens>) {
          // Walks backwards to restore the written order of a run stored last token first.
          for (auto it = x.run.rbegin(); it != x.run.rend(); ++it) append_token(*it, sb);
        }
      },
      v.v);
}

// Must follow the order of the text_align enum: text_align_name uses the enum value as the index,
// while text_align_from_string searches by name.
constexpr std::array<std::pair<const char*, text::text_align>, 9> k_text_align = {{
    {"auto", text::text_align::auto_},
    {"start", text::text_align::start},
    {"end", text::text_align::end},
    {"left", text::text_align::left},
    {"right", text::text_align::right},
    {"inside", text::text_align::inside},
    {"outside", text::text_align::outside},
    {"center", text::text_align::center},
    {"justify", text::text_align::justify},
}};

}  // namespace

// Adds to what the buffer already holds and returns the same buffer, so calls can be chained.
stringbuf& value_to_string(const value& v, stringbuf& sb) {
  append_value(v, sb);
  return sb;
}

std::string value_text(const value& v) {
  stringbuf sb(5);  // room for 40 bytes
  append_value(v, sb);
  return take_string(sb);
}

// The match is exact, case included; an unknown name gives no value.
std::optional<text::text_align> text_align_from_string(std::string_view s) {
  for (const auto& [name, value] : k_text_align)
    if (s == name) return value;
  return std::nullopt;
}

std::optional<text::text_align> text_align_from_keyword(std::string_view s) { return text_align_from_string(s); }

std::string text_align_name(text::text_align a) { return k_text_align[static_cast<size_t>(a)].first; }

std::string number_text(double d) {
  // Values that are not finite must leave here: NaN never equals what is read back, and both kinds
  // would get ".0" added at the end.
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "infinity" : "-infinity";
  char buf[64];
  std::to_chars_result r{};
  // Takes the first precision that reads back as the same double. 0.1 passes at 15 digits, while
  // 0.1 + 0.2 needs 17 and gives "0.30000000000000004"; 17 digits are enough for any finite
  // double.
  for (int precision : {15, 16, 17}) {
    r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    double back = 0;
    std::from_chars(buf, r.ptr, back);
    if (back == d) break;
  }
  std::string s(buf, r.ptr);
  // Marks a whole number as a double, so 5 becomes "5.0"; a text with an exponent, such as
  // "1e+20", is left alone.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string fixed_text(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // The largest double has 309 digits before the point; with a sign, the point and six decimals it
  // still fits.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

std::string int_text(long long i) { return std::to_string(i); }

std::string length_text(double points) { return number_text(points) + "pt"; }

std::string percent_text(double percent) { return number_text(percent) + "%"; }

// The sign goes into the operator, so 50 and -3 give "calc(50.0% - 3.0pt)" and not "+ -3.0".
std::string mixed_text(double percent, double points) {
  std::string s = "calc(" + number_text(percent) + "%";
  if (points >= 0)  // a negative zero takes this branch too
    s += " + " + number_text(points);
  else
    s += " - " + number_text(-points);
  return s + "pt)";
}

// The string rule of declared values: escaping only the quote would leave a
// string ending in a backslash unterminated and let a line feed through.
std::string quoted_text(std::string_view s) {
  stringbuf sb(static_cast<std::int64_t>(s.size()) + 2);
  append_char('"', sb);
  append_string_body(s, sb);
  append_char('"', sb);
  return take_string(sb);
}

// Always quoted, so spaces and parentheses in the address need no escapes of their own; the url
// branch of append_value writes the same form.
std::string url_text(const resource::locator::locator& loc) {
  return "url(" + quoted_text(resource::locator::string_with_fragment(loc)) + ")";
}

std::string ident_text(std::string_view s) {
  stringbuf sb(static_cast<std::int64_t>(s.size()) + 2);
  append_ident(s, sb);
  return take_string(sb);
}

}  // namespace zelvar::css::tostring
