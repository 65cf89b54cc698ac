/*
 * Turns CSS text into tokens, one call at a time, and renders tokens and names back into quoted
 * text for messages. next_token builds a short-lived scanner at a byte offset, which decodes code
 * points on demand, picks a branch from the first one and returns the token with the offset and
 * line just behind it. Nothing else is carried between calls, so a caller must feed each returned
 * offset and line into the next call, as tokenise_string does until it meets eof. The string
 * buffer is scratch space for names, strings and URLs, emptied at the start of each call.
 */
#include "css/syntax/css_lexer.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/abort.h"
#include "base/bytes.h"
#include "base/utf8.h"

namespace zelvar::css_lexer {

namespace {

using codepoint::unicode;

// Stands for the end of the input: above every code point, so no class test
// mistakes it for a character.
constexpr unicode end_of_input = 0xFFFFFFFF;
// Read in place of a byte that does not decode, and the result of an escape that names no usable
// character.
constexpr unicode replacement = 0xFFFD;

bool is_digit(unicode c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(unicode c) { return codepoint::hex_digit_value(c).has_value(); }
// Dereferences the optional directly, so callers must have checked is_hex_digit first.
int hex_value(unicode c) { return *codepoint::hex_digit_value(c); }
bool is_newline(unicode c) { return c == '\n' || c == '\f' || c == '\r'; }
bool is_whitespace(unicode c) { return c == '\t' || c == ' ' || is_newline(c); }
// Everything from 0x80 up counts as a name character, including U+FFFD from a malformed byte. The
// end marker is numerically above 0x80 too and has to be excluded, or a name would never stop at
// the end of the input.
bool is_name_start(unicode c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0x80 && c != end_of_input);
}
bool is_name_char(unicode c) { return is_name_start(c) || is_digit(c) || c == '-'; }

// A code point and the number of bytes it occupies; a length of 0 marks the end of the input.
struct decoded_cp {
  unicode c;
  std::size_t length;
};

// One scan from a position. The input ends at its first NUL byte, which is
// found while reading rather than by a pass ahead of time.
class scanner {
 public:
  scanner(lex_input input, std::size_t pos, lex_line line, stringbuf::stringbuf& buf)
      : in_(input), pos_(pos), line_(line), buf_(buf) {}

  // Loops only to pass over comments and byte order marks, which yield no token. Every other path
  // consumes at least one code point before it returns, so repeated calls make progress until eof.
  next_result next() {
    for (;;) {
      const std::size_t start = pos_;
      const unicode c = peek();
      if (c == end_of_input) return done(make(kind::eof));
      if (c == '/' && peek(1) == '*') {
        skip_comment();
        continue;
      }
      advance();
      if (is_whitespace(c)) {
        while (is_whitespace(peek())) advance();
        return done(make(kind::space));
      }
      switch (c) {
        case '"':
        case '\'':
          return done(consume_string(c));
        case '#':
          if (is_name_char(peek()) || valid_escape(pos_)) {
            // Decided before the name is consumed, because the test looks at the text from pos_
            // on. #a1 becomes hash_id, while #1a is a plain hash since a digit cannot start an
            // identifier.
            const bool id = starts_ident(pos_);
            consume_name();
            return done(make_text(id ? kind::hash_id : kind::hash, stringbuf::take_string(buf_)));
          }
          return done(make_delim('#'));
        case '+':
          if (starts_number(start)) return done(consume_number(start));
          return done(make(kind::plus));
        case '-':
          if (starts_number(start)) return done(consume_number(start));
          // This test has to come before starts_ident, which accepts two leading hyphens: -->
          // would otherwise become the ident -- followed by a greater token. The number test comes
          // first of all, so -1 is one signed number.
          if (peek() == '-' && peek(1) == '>') {
            advance();
            advance();
            return done(make(kind::cdc));
          }
          if (starts_ident(start)) return done(consume_ident_like(start, false));
          return done(make(kind::minus));
        case '.':
          if (starts_number(start)) return done(consume_number(start));
          return done(make(kind::dot));
        case '<':
          // All three characters are checked before any is consumed, so a partial match such as
          // <!-x falls back to less, bang and the ident -x.
          if (peek() == '!' && peek(1) == '-' && peek(2) == '-') {
            advance();
            advance();
            advance();
            return done(make(kind::cdo));
          }
          if (peek() == '=') {
            advance();
            return done(make(kind::less_eq));
          }
          return done(make(kind::less));
        case '@':
          // Without an identifier behind it the @ stands alone as a delim, and what follows is
          // read as separate tokens.
          if (starts_ident(pos_)) {
            consume_name();
            stringbuf::to_lower_ascii(buf_);
            return done(make_text(kind::at, stringbuf::take_string(buf_)));
          }
          return done(make_delim('@'));
        case '\\':
          // A backslash before a newline escapes nothing; the newline stays
          // for the next token.
          if (is_newline(peek())) return done(make_delim('\\'));
          return done(consume_ident_like(start, false));
        // A byte order mark is dropped wherever a token could begin. Inside a name it is kept, as
        // it lies above 0x80 and so passes is_name_char.
        case 0xFEFF:
          continue;
        case '!':
          return done(make(kind::bang));
        case '%':
          return done(make(kind::percent));
        case '(':
          return done(make(kind::open_paren));
        case ')':
          return done(make(kind::close_paren));
        case ',':
          return done(make(kind::comma));
        case '/':
          return done(make(kind::slash));
        case ':':
          return done(make(kind::colon));
        case ';':
          return done(make(kind::semicolon));
        case '=':
          return done(make(kind::equals));
        case '[':
          return done(make(kind::open_square));
        case ']':
          return done(make(kind::close_square));
        case '{':
          return done(make(kind::open_brace));
        case '}':
          return done(make(kind::close_brace));
        case '*':
          return done(make(take_eq() ? kind::star_eq : kind::star));
        case '|':
          return done(make(take_eq() ? kind::pipe_eq : kind::pipe));
        case '~':
          return done(make(take_eq() ? kind::tilde_eq : kind::tilde));
        case '^':
          return done(take_eq() ? make(kind::caret_eq) : make_delim('^'));
        case '$':
          return done(take_eq() ? make(kind::dollar_eq) : make_delim('$'));
        case '>':
          if (peek() == '>') {
            advance();
            return done(make(kind::greater2));
          }
          return done(make(take_eq() ? kind::greater_eq : kind::greater));
        default:
          break;
      }
      if (is_digit(c)) return done(consume_number(start));
      // The only call that allows a unicode range. A name that begins with an escape goes through
      // the backslash case instead, so an escaped u never opens a range.
      if (is_name_start(c)) return done(consume_ident_like(start, true));
      return done(make_delim(c));
    }
  }

 private:
  // Reads pos_ and line_ after its argument has been evaluated, so the offset and line returned
  // are those behind the token, not at its start.
  next_result done(token t) { return next_result{std::move(t), static_cast<lex_offset>(pos_), line_}; }

  // The code point at a byte position; CR LF reads as one newline.
  decoded_cp at(std::size_t p) const {
    // The zero length makes after() stay put, so looking ahead past the end keeps returning
    // end_of_input and never reads outside the text.
    if (p >= in_.size() || in_[p] == '\0') return {end_of_input, 0};
    const auto b = static_cast<unsigned char>(in_[p]);
    if (b < 0x80) {
      // Taking both bytes as one newline is what makes advance count the pair as a single line.
      if (b == '\r' && p + 1 < in_.size() && in_[p + 1] == '\n') return {'\n', 2};
      return {b, 1};
    }
    if (auto d = utf8::decode_one(in_.substr(p, 4))) return {d->c, d->length};
    // A malformed sequence is passed one byte at a time, so decoding picks up again at the next
    // well-formed character.
    return {replacement, 1};
  }
  std::size_t after(std::size_t p) const { return p + at(p).length; }
  // The distance is counted in code points, not bytes, and CR LF is one step.
  unicode peek_at(std::size_t p, int ahead) const {
    for (int i = 0; i < ahead; ++i) p = after(p);
    return at(p).c;
  }
  unicode peek(int ahead = 0) const { return peek_at(pos_, ahead); }

  void advance() {
    const decoded_cp d = at(pos_);
    pos_ += d.length;
    // A lone CR and a form feed count as line ends as well, in agreement with is_newline.
    if (is_newline(d.c)) ++line_;
  }
  bool take_eq() {
    if (peek() != '=') return false;
    advance();
    return true;
  }

  void skip_comment() {
    advance();
    advance();
    for (;;) {
      const unicode c = peek();
      if (c == end_of_input) return;
      advance();
      if (c == '*' && peek() == '/') {
        advance();
        return;
      }
    }
  }

  // A backslash that is not followed by a newline; the end of the input
  // after it counts as not a newline.
  bool valid_escape(std::size_t p) const { return at(p).c == '\\' && !is_newline(peek_at(p, 1)); }

  // Tells whether an identifier begins at p without consuming anything. A hyphen needs a second
  // hyphen, a name start or an escape behind it: -a and --x qualify, -1 does not.
  bool starts_ident(std::size_t p) const {
    const unicode c = at(p).c;
    if (c == '-') {
      const std::size_t q = after(p);
      const unicode n = at(q).c;
      return n == '-' || is_name_start(n) || valid_escape(q);
    }
    return is_name_start(c) || valid_escape(p);
  }

  // Accepts an optional sign, then a digit or a point with a digit behind it. So +.5 starts a
  // number, but +. and a bare point do not.
  bool starts_number(std::size_t p) const {
    unicode c = at(p).c;
    if (c == '+' || c == '-') {
      p = after(p);
      c = at(p).c;
    }
    if (is_digit(c)) return true;
    return c == '.' && is_digit(peek_at(p, 1));
  }

  // Just behind a backslash.
  unicode consume_escape() {
    const unicode c = peek();
    if (c == end_of_input) return replacement;
    if (is_hex_digit(c)) {
      // Six digits give at most 0xFFFFFF, so v cannot overflow. A seventh hex digit is an ordinary
      // character again.
      std::uint32_t v = 0;
      for (int i = 0; i < 6 && is_hex_digit(peek()); ++i) {
        v = v * 16 + static_cast<std::uint32_t>(hex_value(peek()));
        advance();
      }
      // One whitespace character ends the escape and belongs to it, which lets a hex digit follow:
      // \41 b reads as A and then b.
      if (is_whitespace(peek())) advance();
      // Zero, surrogates and values beyond the last code point cannot be encoded as characters, so
      // they become U+FFFD.
      if (v == 0 || codepoint::is_surrogate(v) || v > 0x10FFFF) return replacement;
      return v;
    }
    advance();
    return is_newline(c) ? unicode{'\n'} : c;
  }

  // Leaves the name in the buffer.
  void consume_name() {
    // Appends to whatever the buffer holds, so it must be empty on entry. Escapes are resolved
    // here, which means later comparisons of the name see the characters meant, not the spelling.
    for (;;) {
      const unicode c = peek();
      if (is_name_char(c)) {
        advance();
        stringbuf::append_char(c, buf_);
      } else if (valid_escape(pos_)) {
        advance();
        stringbuf::append_char(consume_escape(), buf_);
      } else {
        return;
      }
    }
  }

  token consume_ident_like(std::size_t start, bool range_check) {
    // Goes back to the first character, which next() has already passed, so that consume_name
    // reads the whole name. That character is never a newline, so line_ needs no correction.
    pos_ = start;
    consume_name();
    if (peek() == '(') {
      advance();
      // Only names in front of a parenthesis are lowered; a plain ident below keeps its case. As
      // escapes are already resolved, u\72l( is recognised as url( too.
      stringbuf::to_lower_ascii(buf_);
      if (buf_.view() == "url") {
        stringbuf::clear(buf_);
        while (is_whitespace(peek())) advance();
        const unicode q = peek();
        // With a quoted argument this is an ordinary function token, and the string follows as a
        // token of its own. The whitespace after the parenthesis is already consumed and yields no
        // space token.
        if (q == '"' || q == '\'') return make_text(kind::function, "url");
        return consume_unquoted_url();
      }
      return make_text(kind::function, stringbuf::take_string(buf_));
    }
    std::string name = stringbuf::take_string(buf_);
    // Needs a hex digit or ? right behind the plus, so a selector such as u+p stays an ident, a
    // plus and another ident.
    if (range_check && (name == "U" || name == "u") && peek() == '+' &&
        (is_hex_digit(peek(1)) || peek(1) == '?')) {
      return consume_unicode_range();
    }
    return make_text(kind::ident, std::move(name));
  }

  token consume_unicode_range() {
    advance();  // the "+"
    std::uint32_t low = 0, high = 0;
    bool wildcard = false;
    for (int i = 0; i < 6; ++i) {
      const unicode c = peek();
      if (is_hex_digit(c)) {
        low = low * 16 + static_cast<std::uint32_t>(hex_value(c));
        high = high * 16 + static_cast<std::uint32_t>(hex_value(c));
      } else if (c == '?') {
        low = low * 16;
        high = high * 16 + 15;
        wildcard = true;
      } else {
        break;
      }
      advance();
    }
    unicode_range::unicode_range ranges;
    if (peek() == '-' && is_hex_digit(peek(1))) {
      advance();
      std::uint32_t end = 0;
      for (int i = 0; i < 6 && is_hex_digit(peek()); ++i) {
        end = end * 16 + static_cast<std::uint32_t>(hex_value(peek()));
        advance();
      }
      // An explicit end combined with a wildcard, or one below the start, leaves the set empty.
      // The token is still a unicode range, and its text has been consumed.
      if (!wildcard && end >= low) ranges = unicode_range::insert_range({low, end}, ranges);
    } else {
      ranges = unicode_range::insert_range({low, high}, ranges);
    }
    return make_unicode_range(std::move(ranges));
  }

  token consume_unquoted_url() {
    for (;;) {
      const unicode c = peek();
      if (c == end_of_input) return make_text(kind::url, stringbuf::take_string(buf_));
      if (c == ')') {
        advance();
        return make_text(kind::url, stringbuf::take_string(buf_));
      }
      // Whitespace is allowed only directly before the closing parenthesis, so url(a b) is a bad
      // URL.
      if (is_whitespace(c)) {
        while (is_whitespace(peek())) advance();
        if (peek() == ')') {
          advance();
          return make_text(kind::url, stringbuf::take_string(buf_));
        }
        return consume_bad_url();
      }
      if (c == '"' || c == '\'' || c == '(' || (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) ||
          c == 0x7F) {
        advance();
        return consume_bad_url();
      }
      if (c == '\\') {
        if (is_newline(peek(1))) {
          advance();
          return consume_bad_url();
        }
        advance();
        stringbuf::append_char(consume_escape(), buf_);
        continue;
      }
      advance();
      stringbuf::append_char(c, buf_);
    }
  }

  token consume_bad_url() {
    // Drops the part collected so far, then skips to the closing parenthesis or the end of the
    // input, so that lexing resumes behind the broken URL.
    stringbuf::clear(buf_);
    for (;;) {
      const unicode c = peek();
      if (c == end_of_input) break;
      advance();
      if (c == ')') break;
      // Consuming the escape as a unit keeps an escaped parenthesis from ending the skip: in url(a
      // b\)c) the second one closes it.
      if (c == '\\') consume_escape();
    }
    return make(kind::bad_url);
  }

  // Behind the opening mark.
  token consume_string(unicode mark) {
    for (;;) {
      const unicode c = peek();
      // A string still open at the end of the input is accepted with the text read so far.
      if (c == end_of_input) return make_text(kind::string, stringbuf::take_string(buf_));
      if (c == mark) {
        advance();
        return make_text(kind::string, stringbuf::take_string(buf_));
      }
      // The newline is left unread, so it comes out next as a space token and lexing goes on from
      // the following line.
      if (is_newline(c)) {
        stringbuf::clear(buf_);
        return make(kind::bad_string);
      }
      advance();
      if (c == '\\') {
        const unicode n = peek();
        if (n == end_of_input) continue;
        // An escaped newline continues the string on the next line and adds nothing to its text.
        if (is_newline(n)) {
          advance();
          continue;
        }
        stringbuf::append_char(consume_escape(), buf_);
        continue;
      }
      stringbuf::append_char(c, buf_);
    }
  }

  void consume_digits() {
    while (is_digit(peek())) advance();
  }

  token consume_number(std::size_t start) {
    // Starts over at the sign, point or digit that next() has passed, so that text below covers
    // the whole spelling.
    pos_ = start;
    bool integer = true;
    if (peek() == '+' || peek() == '-') advance();
    consume_digits();
    // The point is taken only with a digit behind it; in 1.a it is left for a token of its own.
    if (peek() == '.' && is_digit(peek(1))) {
      advance();
      consume_digits();
      integer = false;
    }
    const unicode e = peek();
    // An exponent needs a digit, directly or after a sign. In 1em the e is therefore left alone,
    // and the unit comes out as a separate ident token right behind the number.
    if ((e == 'e' || e == 'E') &&
        (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
      advance();
      // Steps over the sign of the exponent, if there is one.
      if (!is_digit(peek())) advance();
      consume_digits();
      integer = false;
    }
    std::string text(in_.substr(start, pos_ - start));
    zelvar::number::number n = integer ? read_integer(text) : read_float(text);
    return make_number(n, std::move(text));
  }

  static zelvar::number::number read_integer(std::string_view text) {
    const bool negative = text.front() == '-';
    // from_chars accepts a leading minus but not a plus.
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    (void)ptr;
    // A value too large even for 64 bits leaves v unset by from_chars, so the sign of the text
    // picks the limit. Smaller excesses are clamped below: 99999999999 parses and then becomes
    // 2147483647.
    if (ec != std::errc()) v = negative ? INT32_MIN : INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    if (v > INT32_MAX) v = INT32_MAX;
    return v;
  }

  // The text is always a complete number. Out of the range of a double it
  // becomes an infinity or a zero of its sign, as the C library reads it.
  static zelvar::number::number read_float(std::string_view text) {
    const bool negative = text.front() == '-';
    // The sign is put back at the end, so a negative zero and a negative infinity keep theirs.
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) {
      // from_chars reports overflow and underflow with the same error and leaves v alone, so the
      // size of the text has to tell them apart. For 1e400 the magnitude is 401, giving infinity;
      // for 1e-400 it is -399, giving zero.
      v = decimal_magnitude(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != text.data() + text.size()) {
      v = 0;
    }
    return negative ? -v : v;
  }

  // The power of ten of the leading non-zero digit, plus one.
  static long decimal_magnitude(std::string_view text) {
    long digits_before_point = 0, leading_zeros_after_point = 0, exponent = 0;
    bool after_point = false, seen_nonzero = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
      const char ch = text[i];
      if (ch == '.') {
        after_point = true;
      } else if (!after_point) {
        // Leading zeros do not count: 0012.5 has two digits before the point.
        if (seen_nonzero || ch != '0') digits_before_point++, seen_nonzero = true;
      } else if (!seen_nonzero) {
        if (ch == '0') leading_zeros_after_point++;
        else seen_nonzero = true;
      }
    }
    if (i < text.size()) {
      ++i;
      bool exp_negative = false;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
      // The cap keeps an exponent of many digits from overflowing the long.
      for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
      if (exp_negative) exponent = -exponent;
    }
    // 123.4 gives 3 and 0.005 gives -2, each shifted by the exponent.
    return (digits_before_point > 0 ? digits_before_point : -leading_zeros_after_point) + exponent;
  }

  lex_input in_;
  std::size_t pos_;
  lex_line line_;
  stringbuf::stringbuf& buf_;
};

// The view returned points into out, which therefore has to outlive it. Eight digits hold any
// 32-bit value, and no terminator is written.
std::string_view hex_upper(unicode c, char (&out)[9]) {
  auto [ptr, ec] = std::to_chars(out, out + 8, static_cast<std::uint32_t>(c), 16);
  (void)ec;
  for (char* p = out; p != ptr; ++p) {
    if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return {out, static_cast<std::size_t>(ptr - out)};
}

bool is_control(unicode c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The space ends the escape when more text may follow. Without it U+0001 before the character 2
// would be written \12 and read back as a single character.
void append_hex_escape(std::string& out, unicode c, bool with_space) {
  char digits[9];
  out += '\\';
  out += hex_upper(c, digits);
  if (with_space) out += ' ';
}

// Walks the code points of a text; a byte outside a well-formed sequence
// reads as U+FFFD.
template <class F>
void for_each_code_point(std::string_view text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (auto d = utf8::decode_one(text.substr(i, 4))) {
      // The callback returns false to stop the walk early, which escape_text uses to cut long
      // text.
      if (!f(d->c)) return;
      i += d->length;
    } else {
      if (!f(replacement)) return;
      ++i;
    }
  }
}

std::string quoted(std::string_view open, std::string_view name, std::string_view close) {
  std::string out(open);
  escape_name(out, name);
  out += close;
  return out;
}

}  // namespace

// The makers set only the fields that belong to the kind and leave the others at their defaults,
// which the comparisons below depend on.
token make(css_lexer::kind k) {
  token t;
  t.kind = k;
  return t;
}

token make_text(css_lexer::kind k, std::string text) {
  token t;
  t.kind = k;
  t.text = std::move(text);
  return t;
}

token make_number(zelvar::number::number n, std::string text) {
  token t;
  t.kind = kind::number;
  t.num = n;
  t.text = std::move(text);
  return t;
}

token make_delim(codepoint::unicode c) {
  token t;
  t.kind = kind::delim;
  t.ch = c;
  return t;
}

token make_unicode_range(unicode_range::unicode_range ranges) {
  token t;
  t.kind = kind::unicode_range;
  t.ranges = std::move(ranges);
  return t;
}

bool unify_token(const token& a, const token& b) {
  // The spelling of a number counts as well as its value, so 5 and +5 are different tokens.
  return a.kind == b.kind && zelvar::number::equal(a.num, b.num) && a.text == b.text && a.ch == b.ch &&
         a.ranges == b.ranges;
}

// Fields a kind does not carry hold their defaults, so comparing them all
// compares exactly the ones it carries.
std::weak_ordering compare_token(const token& a, const token& b) {
  // The kind decides first, so tokens sort in the order the kinds are declared; the remaining
  // fields only order tokens of one kind.
  if (auto c = a.kind <=> b.kind; c != 0) return c;
  if (auto c = zelvar::number::compare(a.num, b.num); c != 0) return c;
  if (auto c = a.text <=> b.text; c != 0) return c;
  if (auto c = a.ch <=> b.ch; c != 0) return c;
  return a.ranges <=> b.ranges;
}

bool operator==(const token& a, const token& b) { return unify_token(a, b); }
std::weak_ordering operator<=>(const token& a, const token& b) { return compare_token(a, b); }

next_result next_token(lex_input input, lex_offset offset, lex_line line, stringbuf::stringbuf& buf) {
  // A negative offset would turn into a huge position in the cast below, so it is treated as a
  // programming error rather than as the end of the input.
  if (offset < 0) abort::abort("css_lexer.next_token: negative offset");
  stringbuf::clear(buf);
  const auto pos = static_cast<std::size_t>(offset);
  // An offset behind the end gives eof again with offset and line unchanged. An offset equal to
  // the size goes through the scanner, which finds the end itself.
  if (pos > input.size()) return next_result{make(kind::eof), offset, line};
  return scanner(input, pos, line, buf).next();
}

tokens tokenise_string(std::string_view input) {
  tokens out;
  stringbuf::stringbuf buf(8);
  lex_offset offset = 0;
  lex_line line = 1;
  for (;;) {
    next_result r = next_token(input, offset, line, buf);
    // The eof token is not stored, so empty input gives an empty list.
    if (r.tok.kind == kind::eof) return out;
    out.push_back(std::move(r.tok));
    offset = r.offset;
    line = r.line;
  }
}

result<tokens> tokenise_file(std::istream& in) {
  auto content = bytes::read_file(in);
  // A failed read is passed on as the error of the result, and nothing is tokenised.
  if (!content) return content.err();
  const std::string_view raw = content->view();
  // sanitize yields a text only when it had to change something; otherwise the bytes read are used
  // directly. raw is a view into content, so content has to stay alive until the tokens are built.
  if (auto repaired = utf8::sanitize(raw)) return tokenise_string(*repaired);
  return tokenise_string(raw);
}

std::string token_to_string(const token& t) {
  switch (t.kind) {
    case kind::eof: return "EOF token";
    case kind::tilde_eq: return "'~='";
    case kind::pipe_eq: return "'|='";
    case kind::caret_eq: return "'^='";
    case kind::dollar_eq: return "'$='";
    case kind::star_eq: return "'*='";
    case kind::less_eq: return "'<='";
    case kind::greater_eq: return "'>='";
    case kind::greater2: return "'>>'";
    case kind::less: return "'<'";
    case kind::greater: return "'>'";
    case kind::equals: return "'='";
    case kind::plus: return "'+'";
    case kind::minus: return "'-'";
    case kind::star: return "'*'";
    case kind::slash: return "'/'";
    case kind::percent: return "'%'";
    case kind::tilde: return "'~'";
    case kind::pipe: return "'|'";
    case kind::colon: return "':'";
    case kind::semicolon: return "';'";
    case kind::comma: return "','";
    case kind::dot: return "'.'";
    case kind::bang: return "'!'";
    case kind::open_square: return "'['";
    case kind::close_square: return "']'";
    case kind::open_brace: return "'{'";
    case kind::close_brace: return "'}'";
    case kind::open_paren: return "'('";
    case kind::close_paren: return "')'";
    case kind::cdo: return "<!--";
    case kind::cdc: return "-->";
    case kind::string: {
      std::string out = "'\"";
      escape_text(out, t.text, false);
      out += "\"'";
      return out;
    }
    case kind::ident: return quoted("'", t.text, "'");
    case kind::function: return quoted("'", t.text, "('");
    // Shows the number as it was spelled in the source, not a reformatted value.
    case kind::number: return "'" + t.text + "'";
    case kind::hash:
    case kind::hash_id: return quoted("'#", t.text, "'");
    case kind::at: return quoted("'@", t.text, "'");
    case kind::url: {
      std::string out = "'url(";
      escape_text(out, t.text, true);
      out += ")'";
      return out;
    }
    case kind::unicode_range: return "unicode range token";
    case kind::space: return "whitespace";
    case kind::bad_url: return "bad URL token";
    case kind::bad_string: return "unmatched quote";
    case kind::delim: {
      std::string out = "'";
      if (is_control(t.ch)) {
        // No space is needed behind this escape, since only the closing quote follows.
        append_hex_escape(out, t.ch, false);
      } else {
        // A value outside the Unicode range is replaced before it reaches the encoder.
        out += utf8::char_or_replacement(t.ch > 0x10FFFF ? replacement : t.ch);
      }
      out += "'";
      return out;
    }
  }
  return "EOF token";
}

void escape_name(std::string& out, std::string_view name) {
  for_each_code_point(name, [&](unicode c) {
    if (is_control(c)) {
      // Control characters are written in hex because a backslash followed by a raw newline would
      // not be an escape.
      append_hex_escape(out, c, true);
    } else if (c < 0x80 && !is_name_char(c)) {
      out += '\\';
      // Other ASCII characters that cannot stand in a name get a plain backslash, so the name a.b
      // is written a\.b. Characters from 0x80 up pass through unchanged.
      out += static_cast<char>(c);
    } else {
      utf8::append_encoded(out, c);
    }
    return true;
  });
}

void escape_text(std::string& out, std::string_view text, bool is_url) {
  int written = 0;
  for_each_code_point(text, [&](unicode c) {
    if (is_control(c)) {
      append_hex_escape(out, c, true);
    } else {
      // The double quote is escaped in both forms; the single quote and the opening parenthesis
      // only in a URL, where they would make an unquoted one invalid.
      if (c == '"' || (is_url && (c == '\'' || c == '('))) out += '\\';
      utf8::append_encoded(out, c);
    }
    // The limit counts characters of the text, not bytes written, so the cut never falls inside an
    // escape or a UTF-8 sequence.
    if (++written == 40) {
      out += "...";
      return false;
    }
    return true;
  });
}

std::string quote_name(std::string_view prefix, std::string_view name, std::string_view suffix) {
  return quoted(prefix, name, suffix);
}

std::string quote_names(std::string_view prefix, const std::vector<std::string>& names, std::string_view suffix) {
  std::string out(prefix);
  // The separators bring only the inner quotes, so prefix has to end with a quote and suffix has
  // to begin with one.
  append_quoted_names(out, names, false);
  out += suffix;
  return out;
}

void append_quoted_names(std::string& out, const std::vector<std::string>& names, bool continue_list) {
  bool first = !continue_list;
  for (const std::string& n : names) {
    // Closes the quote of one name and opens the next: a and b between single quotes become 'a',
    // 'b'. With continue_list the separator also precedes the first name, for text that already
    // ends in an open quoted name.
    if (!first) out += "', '";
    first = false;
    escape_name(out, n);
  }
}

}  // namespace zelvar::css_lexer
