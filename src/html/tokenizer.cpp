// The tokenizer half of the parser unit: states, runs of characters and
// character references.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "base/abort.h"
#include "base/utf8.h"
#include "html/entities.h"
#include "html/parser.h"
#include "unicode/windows_1252.h"

namespace zelvar::html {

// Defined here because the header only declares it; the names it holds are those already kept on
// the current start tag.
struct attribute_index {
  std::unordered_set<std::string> names;
};

namespace {

// The states by number; the character-reference states exist as numbers
// only, as the references are read in one step from the states using them.
enum : int {
  // The numbers must agree with tokenizer_state in the header, and the last one plus one with
  // NUM_TOKENIZATION_STATES. Their order matters too: end_of_input tests the DOCTYPE states as a
  // range.
  s_data = 0, s_charref_data = 1, s_rcdata = 2, s_charref_rcdata = 3, s_rawtext = 4,
  s_script = 5, s_plaintext = 6, s_tag_open = 7, s_end_tag_open = 8, s_tag_name = 9,
  s_rcdata_lt = 10, s_rcdata_end_open = 11, s_rcdata_end_name = 12, s_rawtext_lt = 13,
  s_rawtext_end_open = 14, s_rawtext_end_name = 15, s_script_lt = 16, s_script_end_open = 17,
  s_script_end_name = 18, s_script_esc_start = 19, s_script_esc_start_dash = 20,
  s_script_esc = 21, s_script_esc_dash = 22, s_script_esc_dash_dash = 23, s_script_esc_lt = 24,
  s_script_esc_end_open = 25, s_script_esc_end_name = 26, s_script_dbl_esc_start = 27,
  s_script_dbl_esc = 28, s_script_dbl_esc_dash = 29, s_script_dbl_esc_dash_dash = 30,
  s_script_dbl_esc_lt = 31, s_script_dbl_esc_end = 32, s_before_attr_name = 33,
  s_attr_name = 34, s_after_attr_name = 35, s_before_attr_value = 36, s_attr_value_dq = 37,
  s_attr_value_sq = 38, s_attr_value_uq = 39, s_charref_attr = 40, s_after_attr_value = 41,
  s_self_closing = 42, s_bogus_comment = 43, s_markup_decl = 44, s_comment_start = 45,
  s_comment_start_dash = 46, s_comment = 47, s_comment_end_dash = 48, s_comment_end = 49,
  s_comment_end_bang = 50, s_doctype = 51, s_before_doctype_name = 52, s_doctype_name = 53,
  s_after_doctype_name = 54, s_after_doctype_public_kw = 55, s_before_doctype_public_id = 56,
  s_doctype_public_id_dq = 57, s_doctype_public_id_sq = 58, s_after_doctype_public_id = 59,
  s_between_doctype_ids = 60, s_after_doctype_system_kw = 61, s_before_doctype_system_id = 62,
  s_doctype_system_id_dq = 63, s_doctype_system_id_sq = 64, s_after_doctype_system_id = 65,
  s_bogus_doctype = 66, s_cdata = 67,
};

constexpr const char* replacement_char = "\xEF\xBF\xBD";

// CR is not listed, so one that reaches the tokenizer counts as an ordinary character;
// normalize_newlines leaves none.
inline bool is_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
inline bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || is_upper(c); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
inline char lower(char c) { return is_upper(c) ? static_cast<char>(c + 0x20) : c; }

// Appends in_[from, to) lowered, grown once for the run: a tag or attribute
// name went in a character at a time before, one string growth check each.
inline void append_lowered(std::string& out, std::string_view in, std::size_t from, std::size_t to) {
  const std::size_t had = out.size();
  out.resize(had + (to - from));
  char* dst = out.data() + had;
  for (std::size_t k = from; k < to; ++k) *dst++ = lower(in[k]);
}

// NUL stands for U+FFFD wherever it is kept.
inline void append_char(std::string& out, char c) {
  if (c == '\0') out += replacement_char;
  else out += c;
}

// The first position from j on of '<', '&' or NUL, or n. Text runs are the
// bulk of a document, so they are searched eight bytes at a time: a word
// holds one of the three when one of its bytes XORed with it is zero.
std::size_t data_run_end(std::string_view in, std::size_t j, std::size_t n) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  // Nonzero exactly when some byte of x is zero. A matching "<" XORs to 0x00, and subtracting 1
  // borrows and sets the high bit; a byte such as 0xC3 has its high bit masked out by ~x. It tells
  // only that the word has a hit, and the byte loop below finds where, so byte order does not
  // matter.
  const auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  // The subtraction is unsigned, so j must not exceed n.
  while (n - j >= 8) {
    std::uint64_t w;
    std::memcpy(&w, in.data() + j, 8);
    if (has_zero(w) | has_zero(w ^ (ones * '<')) | has_zero(w ^ (ones * '&'))) break;
    j += 8;
  }
  while (j < n && in[j] != '<' && in[j] != '&' && in[j] != '\0') ++j;
  return j;
}

// Only the input is lowered, so word must be given in lower case. pos must not lie beyond the end
// of in, or the unsigned subtraction would wrap.
bool starts_with_ci(std::string_view in, std::size_t pos, std::string_view word) {
  if (in.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(in[pos + i]) != word[i]) return false;
  return true;
}

}  // namespace

std::size_t normalize_newlines(char* buffer, std::size_t length) {
  char* cr = static_cast<char*>(std::memchr(buffer, '\r', length));
  if (!cr) return length;
  // Everything before the first CR is already in place. From there the write position never
  // overtakes the read position, which makes the in-place copy work: "a\r\nb\rc" goes from 6
  // characters to "a\nb\nc" with 5. Bytes past the returned length are left over and mean nothing.
  std::size_t out = static_cast<std::size_t>(cr - buffer);
  for (std::size_t i = out; i < length; ++i) {
    char c = buffer[i];
    if (c == '\r') {
      buffer[out++] = '\n';
      if (i + 1 < length && buffer[i + 1] == '\n') ++i;
    } else {
      buffer[out++] = c;
    }
  }
  return out;
}

bool is_forbidden_reference_code_point(char32_t cp) {
  // The last test catches the final two code points of each plane, such as U+1FFFE and U+1FFFF.
  // Zero and the surrogates are absent, because consume_character_reference has turned them into
  // U+FFFD before it asks.
  return (cp >= 0x01 && cp <= 0x08) || cp == 0x0B || (cp >= 0x0E && cp <= 0x1F) ||
         (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
         ((cp & 0xFFFE) == 0xFFFE && cp <= 0x10FFFF);
}

const char* lookup_named_reference(std::string_view name) {
  const named_reference* begin = named_references;
  const named_reference* end = named_references + named_reference_count;
  // The search needs the table sorted by name in byte order. It wants the exact name, so "amp" and
  // "amp;" are separate entries.
  auto it = std::lower_bound(begin, end, name,
                             [](const named_reference& r, std::string_view n) { return r.name < n; });
  if (it != end && it->name == name) return it->replacement;
  return nullptr;
}

charref_result consume_character_reference(const char* in, std::size_t available, bool in_attribute,
                                           int allowed) {
  // Returned unchanged, with ok false, this tells the caller that the "&" is plain text and that
  // nothing after it was used.
  charref_result r;
  if (available == 0) return r;
  char c = in[0];
  if (is_ws(c) || c == '<' || c == '&' || (allowed >= 0 && c == static_cast<char>(allowed))) return r;
  if (c == '#') {
    std::size_t i = 1;
    bool hex = false;
    if (i < available && (in[i] == 'x' || in[i] == 'X')) {
      hex = true;
      ++i;
    }
    std::size_t digits_start = i;
    char32_t value = 0;
    for (; i < available; ++i) {
      char d = in[i];
      int v;
      if (is_digit(d)) v = d - '0';
      else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
      else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
      else break;
      // No run of digits can overflow: value is at most 0x110000 before this step, and 0x110000 *
      // 16 + 15 fits easily in 32 bits.
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
      if (value > 0x10FFFF) value = 0x110000;  // saturate: any longer run stays out of range
    }
    // "&#" or "&#x" without a digit is no reference and stays in the text as written.
    if (i == digits_start) return r;
    // The semicolon is optional but belongs to the reference when present: "#65;" consumes 4
    // characters, "#65" only 3, and both give "A".
    if (i < available && in[i] == ';') ++i;
    char32_t cp = value;
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    else if (cp == 0x0D) cp = 0x0D;
    // Numeric references to C1 controls mean the windows-1252 characters, as
    // legacy pages wrote them.
    else if (cp >= 0x80 && cp <= 0x9F) cp = *unicode::windows_1252::byte_to_unicode(static_cast<int>(cp));
    // Tested after the mapping above, not before: 0x80 is itself on the forbidden list, yet
    // "&#128;" must come out as the euro sign U+20AC. A refused number leaves the whole reference
    // as text.
    if (is_forbidden_reference_code_point(cp)) return r;
    r.ok = true;
    r.consumed = i;
    utf8::append_encoded(r.text, cp);
    return r;
  }
  // Named: the longest name in the table that the input starts with.
  std::size_t candidate = 0;
  // candidate is only an upper bound on the length to try. A nearby semicolon may belong to later
  // text, in which case the loop ends earlier, when no name fits any more.
  std::size_t limit = std::min<std::size_t>(available, 33);
  const void* semi = std::memchr(in, ';', limit);
  if (semi) candidate = static_cast<std::size_t>(static_cast<const char*>(semi) - in) + 1;
  else candidate = std::min<std::size_t>(available, 32);
  const named_reference* lo = named_references;
  const named_reference* hi = named_references + named_reference_count;
  const named_reference* best = nullptr;
  std::size_t best_len = 0;
  for (std::size_t len = 1; len <= candidate; ++len) {
    // Every name left in [lo, hi) starts with the first len - 1 characters
    // of the input, so the sorted range narrows on the character at len - 1
    // alone; names that end there (a NUL) come first and drop out.
    const auto at = static_cast<unsigned char>(in[len - 1]);
    // A NUL in the input would match the terminator of a name, and the next round would then read
    // past that name's end.
    if (at == 0) break;
    const std::size_t i = len - 1;
    auto char_at = [i](const named_reference& e) { return static_cast<unsigned char>(e.name[i]); };
    lo = std::partition_point(lo, hi, [&](const named_reference& e) { return char_at(e) < at; });
    hi = std::partition_point(lo, hi, [&](const named_reference& e) { return char_at(e) == at; });
    if (lo == hi) break;
    // The shortest name in the range sorts first, so a complete match can only be at lo. Later
    // rounds may replace it with a longer one: for "notit;" with "not" and "notin;" in the table,
    // "not" is kept at length 3, the range runs empty at the second "t", and "it;" remains text.
    if (lo->name[len] == '\0') {
      best = lo;
      best_len = len;
    }
  }
  if (!best) return r;
  if (in_attribute && best_len < candidate && in[best_len - 1] != ';' && best_len < available) {
    char next = in[best_len];
    if (is_alnum(next) || next == '=') return r;
  }
  r.ok = true;
  r.consumed = best_len;
  r.text = best->replacement;
  return r;
}

tokenizer::tokenizer(std::string_view input, token_sink& sink, int state)
    : in_(input), state_(state), sink_(sink) {
  // Run for its range check, as the initializer has stored the number unchecked.
  set_state(state);
  chars_.type = token_type::multi_char;
}

// Defaulted here rather than in the header, since destroying the unique_ptr needs the complete
// attribute_index.
tokenizer::~tokenizer() = default;

void tokenizer::set_state(int state) {
  if (state < 0 || state >= NUM_TOKENIZATION_STATES) abort::abort("tokenizer: state out of range");
  state_ = state;
}

void tokenizer::flush() {
  if (text_.empty()) return;
  // The view points into text_, which is cleared right after the call, so a sink that wants the
  // characters later must copy them. Pending text is flushed before other tokens go out, to keep
  // document order.
  chars_.chars = text_;
  sink_.process_token(chars_);
  text_.clear();
}

bool tokenizer::appropriate_end_tag() const {
  // Without an earlier start tag, or a name given through set_last_start_tag, no end tag is
  // appropriate and text states such as RCDATA run to the end of the input.
  return has_last_start_tag_ && cur_.name == last_start_tag_;
}

void tokenizer::start_attribute() {
  // An attribute is complete only when the next one starts or the tag is emitted. In "<a b c>" the
  // "c" is what stores "b", with an empty value.
  finish_attribute();
  in_attribute_ = true;
  attr_name_.clear();
  attr_value_.clear();
}

void tokenizer::finish_attribute() {
  if (!in_attribute_) return;
  in_attribute_ = false;
  if (cur_.type != token_type::start_tag) return;
  auto& attrs = cur_.attributes;
  // A repeated name keeps the first occurrence. Long attribute lists switch to
  // a hash set so that a tag with a huge number of attributes stays linear.
  if (attrs.size() < 16) {
    for (const auto& a : attrs)
      if (a.name == attr_name_) return;
  } else {
    if (!seen_) {
      seen_ = std::make_unique<attribute_index>();
      for (const auto& a : attrs) seen_->names.insert(a.name);
    }
    // The set is filled once, from the first 16 names, when a further attribute arrives. After
    // that this insert both looks for a duplicate and records the new name, so set and list stay
    // equal until emit_current drops the set.
    if (!seen_->names.insert(attr_name_).second) return;
  }
  attrs.push_back(attribute{std::move(attr_name_), std::move(attr_value_), ns_default});
  // A moved-from string has an unspecified value, so both are cleared explicitly.
  attr_name_.clear();
  attr_value_.clear();
}

void tokenizer::emit_current() {
  // The last attribute is still pending here and has to be stored before the token goes out.
  finish_attribute();
  seen_.reset();
  flush();
  // Set before the token is handed over, so that a sink calling set_state from process_token, say
  // to read a script's content as script data, has the last word.
  state_ = s_data;
  if (cur_.type == token_type::start_tag) {
    last_start_tag_ = cur_.name;
    has_last_start_tag_ = true;
  } else {
    // End tags go out without attributes or the self-closing flag, even when written as "</p/>".
    cur_.attributes.clear();
    cur_.self_closing = false;
  }
  cur_.id = tag_of(cur_.name);
  sink_.process_token(cur_);
}

void tokenizer::emit_comment() {
  // Unlike emit_current, this and emit_doctype leave state_ alone; within run the callers set the
  // data state themselves once the token has been processed.
  flush();
  cur_.type = token_type::comment;
  sink_.process_token(cur_);
}

void tokenizer::emit_doctype() {
  flush();
  cur_.type = token_type::doctype;
  sink_.process_token(cur_);
}

// Expects pos_ at the "&". On success pos_ is already past the reference, so the caller must
// continue without advancing; on failure nothing has moved and the caller adds the "&" as text.
bool tokenizer::char_ref_in_text() {
  auto r = consume_character_reference(in_.data() + pos_ + 1, in_.size() - pos_ - 1, false, -1);
  if (!r.ok) return false;
  text_ += r.text;
  pos_ += 1 + r.consumed;
  return true;
}

bool tokenizer::char_ref_in_attribute(char quote) {
  // The closing quote is the additional allowed character: in a value ending in "&", the quote
  // directly after it makes the ampersand plain text. Unquoted values pass ">" for the same
  // purpose.
  auto r = consume_character_reference(in_.data() + pos_ + 1, in_.size() - pos_ - 1, true,
                                       static_cast<unsigned char>(quote));
  if (!r.ok) return false;
  attr_value_ += r.text;
  pos_ += 1 + r.consumed;
  return true;
}

// The end tag name states of RCDATA, RAWTEXT and script data share this: an
// appropriate end tag leaves the text, anything else turns "</name" into text.
void tokenizer::handle_end_tag_name(char c, int text_state, bool& advance) {
  if (is_alpha(c)) {
    cur_.name += lower(c);
    return;
  }
  // Tried only at the first character that is not a letter, when the name is complete. Inside a
  // title, "</b>" fails here and becomes text, whereas "</title>" passes.
  if (appropriate_end_tag()) {
    if (is_ws(c)) {
      state_ = s_before_attr_name;
      return;
    }
    if (c == '/') {
      state_ = s_self_closing;
      return;
    }
    if (c == '>') {
      emit_current();
      return;
    }
  }
  // Copied from the input and not from cur_.name, which has been lowered, so "</Foo" keeps its
  // capital. The current character is not included; it is read again in the text state, where it
  // may be a "<" that opens the real end tag.
  text_.append(in_.substr(end_tag_start_, pos_ - end_tag_start_));
  state_ = text_state;
  advance = false;
}

void tokenizer::handle_bogus_comment() {
  // pos_ is at the character that caused the switch; the comment runs to ">".
  std::size_t end = in_.find('>', pos_);
  // With no ">" left, the rest of the input becomes the comment.
  if (end == std::string_view::npos) end = in_.size();
  cur_.reset(token_type::comment);
  for (std::size_t i = pos_; i < end; ++i) {
    if (in_[i] == '\0') cur_.name += replacement_char;
    else cur_.name += in_[i];
  }
  emit_comment();
  state_ = s_data;
  // pos_ ends up behind the ">", so callers continue the loop without advancing. For "<?xml?>" the
  // comment data is "?xml?", as the character that caused the switch is kept.
  pos_ = end < in_.size() ? end + 1 : end;
}

void tokenizer::handle_markup_declaration() {
  // pos_ is at the character after "<!".
  if (in_.size() - pos_ >= 2 && in_[pos_] == '-' && in_[pos_ + 1] == '-') {
    cur_.reset(token_type::comment);
    state_ = s_comment_start;
    pos_ += 2;
    return;
  }
  if (starts_with_ci(in_, pos_, "doctype")) {
    cur_.reset(token_type::doctype);
    state_ = s_doctype;
    pos_ += 7;
    return;
  }
  // Matched in exact case, and only when the sink allows it. Otherwise "<![CDATA[x]]>" falls
  // through to a comment with the data "[CDATA[x]]".
  if (in_.substr(pos_, 7) == "[CDATA[" && sink_.cdata_allowed()) {
    state_ = s_cdata;
    pos_ += 7;
    return;
  }
  handle_bogus_comment();
}

void tokenizer::handle_cdata() {
  std::size_t end = in_.find("]]>", pos_);
  std::size_t stop = end == std::string_view::npos ? in_.size() : end;
  for (std::size_t i = pos_; i < stop; ++i) {
    if (in_[i] == '\0') {
      // Each NUL goes out as a token of its own: "a", NUL, "b" reaches the sink as three runs, the
      // middle one being U+FFFD alone.
      flush();
      text_ = replacement_char;
      flush();
    } else {
      text_ += in_[i];
    }
  }
  flush();
  state_ = s_data;
  // Steps over the three characters of "]]>"; an unclosed section takes all the remaining input.
  pos_ = end == std::string_view::npos ? in_.size() : end + 3;
}

// Each turn of the loop handles the character at pos_ in one of three ways. It is consumed, and
// the end of the loop steps past it; or advance is cleared, so that the new state reads it again;
// or the code has moved pos_ itself and uses continue. A branch that mixes these would skip or
// repeat input.
void tokenizer::run() {
  // A UTF-8 byte order mark is dropped at the very start only.
  if (in_.size() > 2 && static_cast<unsigned char>(in_[0]) == 0xEF &&
      static_cast<unsigned char>(in_[1]) == 0xBB && static_cast<unsigned char>(in_[2]) == 0xBF)
    pos_ = 3;
  const std::size_t n = in_.size();
  while (pos_ < n) {
    if (skip_lf_) {
      // The request covers just the next character and lapses even if that is no line feed, so a
      // later newline is kept. A sink may set it while handling a tag: pos_ is then still at the
      // ">", and the check runs on the character after it.
      skip_lf_ = false;
      if (in_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    char c = in_[pos_];
    bool advance = true;
    switch (state_) {
      case s_data: {
        // Fast path: copy the run up to the next character that matters.
        const std::size_t j = data_run_end(in_, pos_, n);
        text_.append(in_.data() + pos_, j - pos_);
        pos_ = j;
        // pos_ equals n here, so continue ends the loop. Otherwise c must be reloaded, as pos_ has
        // moved on from the character read above.
        if (j == n) continue;
        c = in_[j];
        if (c == '&') {
          if (char_ref_in_text()) continue;
          text_ += '&';
        } else if (c == '<') {
          // The "<" is not yet added to the text; the following state, or end_of_input, adds it if
          // no markup follows.
          state_ = s_tag_open;
        }
        // NUL is dropped.
        break;
      }
      case s_rcdata:
      case s_rawtext:
      case s_script:
      case s_plaintext: {
        std::size_t j = pos_;
        // The four text states differ only in what stops a run: RCDATA alone reads references, and
        // plaintext ignores "<" as well. A NUL becomes U+FFFD here, while the data state drops it.
        bool refs = state_ == s_rcdata;
        bool tags = state_ != s_plaintext;
        while (j < n && in_[j] != '\0' && !(tags && in_[j] == '<') && !(refs && in_[j] == '&')) ++j;
        text_.append(in_.data() + pos_, j - pos_);
        pos_ = j;
        if (j == n) continue;
        c = in_[j];
        if (c == '\0') {
          text_ += replacement_char;
        } else if (c == '&') {
          if (char_ref_in_text()) continue;
          text_ += '&';
        } else {
          state_ = state_ == s_rcdata ? s_rcdata_lt : state_ == s_rawtext ? s_rawtext_lt : s_script_lt;
        }
        break;
      }
      case s_tag_open:
        if (c == '!') {
          flush();
          state_ = s_markup_decl;
        } else if (c == '/') {
          state_ = s_end_tag_open;
        } else if (is_alpha(c)) {
          flush();
          cur_.reset(token_type::start_tag);
          cur_.name += lower(c);
          state_ = s_tag_name;
        } else if (c == '?') {
          flush();
          handle_bogus_comment();
          continue;
        } else {
          // In "a < b" the "<" turns out to be text, and the space is read again as data. The text
          // was not flushed, so the run stays in one piece.
          text_ += '<';
          state_ = s_data;
          advance = false;
        }
        break;
      case s_end_tag_open:
        if (is_alpha(c)) {
          flush();
          cur_.reset(token_type::end_tag);
          cur_.name += lower(c);
          state_ = s_tag_name;
        } else if (c == '>') {
          // "</>" disappears without a token.
          state_ = s_data;
        } else {
          flush();
          handle_bogus_comment();
          continue;
        }
        break;
      case s_tag_name: {
        std::size_t j = pos_;
        while (j < n && !is_ws(in_[j]) && in_[j] != '/' && in_[j] != '>' && in_[j] != '\0') ++j;
        append_lowered(cur_.name, in_, pos_, j);
        pos_ = j;
        if (j == n) continue;
        c = in_[j];
        if (is_ws(c)) state_ = s_before_attr_name;
        else if (c == '/') {
          if (cur_.type == token_type::start_tag) {
            last_start_tag_ = cur_.name;
            has_last_start_tag_ = true;
          }
          state_ = s_self_closing;
        } else if (c == '>') emit_current();
        else cur_.name += replacement_char;
        break;
      }
      case s_rcdata_lt:
      case s_rawtext_lt: {
        int text_state = state_ == s_rcdata_lt ? s_rcdata : s_rawtext;
        if (c == '/') {
          state_ = state_ == s_rcdata_lt ? s_rcdata_end_open : s_rawtext_end_open;
        } else {
          text_ += '<';
          state_ = text_state;
          advance = false;
        }
        break;
      }
      case s_rcdata_end_open:
      case s_rawtext_end_open:
      case s_script_end_open:
      case s_script_esc_end_open: {
        int text_state = state_ == s_rcdata_end_open   ? s_rcdata
                         : state_ == s_rawtext_end_open ? s_rawtext
                         : state_ == s_script_end_open  ? s_script
                                                        : s_script_esc;
        if (is_alpha(c)) {
          // pos_ is at the first letter of the name, two past the "<". The start is kept so that
          // the raw characters can be restored if this is no appropriate end tag.
          end_tag_start_ = pos_ - 2;
          cur_.reset(token_type::end_tag);
          cur_.name += lower(c);
          state_ = state_ == s_rcdata_end_open   ? s_rcdata_end_name
                   : state_ == s_rawtext_end_open ? s_rawtext_end_name
                   : state_ == s_script_end_open  ? s_script_end_name
                                                  : s_script_esc_end_name;
        } else {
          text_ += "</";
          state_ = text_state;
          advance = false;
        }
        break;
      }
      case s_rcdata_end_name: handle_end_tag_name(c, s_rcdata, advance); break;
      case s_rawtext_end_name: handle_end_tag_name(c, s_rawtext, advance); break;
      case s_script_end_name: handle_end_tag_name(c, s_script, advance); break;
      case s_script_esc_end_name: handle_end_tag_name(c, s_script_esc, advance); break;
      case s_script_lt:
        if (c == '/') {
          state_ = s_script_end_open;
        } else if (c == '!') {
          // "<!" is script text whatever follows, so it is added at once; only the state records
          // that an escape may be starting.
          text_ += "<!";
          state_ = s_script_esc_start;
        } else {
          text_ += '<';
          state_ = s_script;
          advance = false;
        }
        break;
      case s_script_esc_start:
      case s_script_esc_start_dash:
        if (c == '-') {
          text_ += '-';
          // The second dash leads straight to the dash-dash state, which lets "<!-->" open and
          // close the escaped part with the same two dashes.
          state_ = state_ == s_script_esc_start ? s_script_esc_start_dash : s_script_esc_dash_dash;
        } else {
          state_ = s_script;
          advance = false;
        }
        break;
      case s_script_esc:
      case s_script_esc_dash:
      case s_script_esc_dash_dash:
        if (c == '-') {
          text_ += '-';
          // Further dashes stay in the dash-dash state, so "--->" leaves the escaped part just as
          // "-->" does.
          if (state_ == s_script_esc) state_ = s_script_esc_dash;
          else state_ = s_script_esc_dash_dash;
        } else if (c == '<') {
          state_ = s_script_esc_lt;
        } else if (c == '>' && state_ == s_script_esc_dash_dash) {
          text_ += '>';
          state_ = s_script;
        } else {
          append_char(text_, c);
          state_ = s_script_esc;
        }
        break;
      case s_script_esc_lt:
        if (c == '/') {
          state_ = s_script_esc_end_open;
        } else if (is_alpha(c)) {
          // temp_ gathers the lowered name after "<" only for the comparison with "script"; the
          // characters themselves go into the text unchanged.
          temp_.assign(1, lower(c));
          text_ += '<';
          text_ += c;
          state_ = s_script_dbl_esc_start;
        } else {
          text_ += '<';
          state_ = s_script_esc;
          advance = false;
        }
        break;
      case s_script_dbl_esc_start:
      case s_script_dbl_esc_end:
        if (is_ws(c) || c == '/' || c == '>') {
          text_ += c;
          // After "<!--<script>" the state is double-escaped, where "</script>" does not close the
          // element but leads back to the escaped state; a second "</script>" then closes it.
          // Comparing at the separator keeps "<scripts>" from counting.
          bool is_script = temp_ == "script";
          if (state_ == s_script_dbl_esc_start) state_ = is_script ? s_script_dbl_esc : s_script_esc;
          else state_ = is_script ? s_script_esc : s_script_dbl_esc;
        } else if (is_alpha(c)) {
          temp_ += lower(c);
          text_ += c;
        } else {
          state_ = state_ == s_script_dbl_esc_start ? s_script_esc : s_script_dbl_esc;
          advance = false;
        }
        break;
      case s_script_dbl_esc:
      case s_script_dbl_esc_dash:
      case s_script_dbl_esc_dash_dash:
        if (c == '-') {
          text_ += '-';
          state_ = state_ == s_script_dbl_esc ? s_script_dbl_esc_dash : s_script_dbl_esc_dash_dash;
        } else if (c == '<') {
          // No end tag can be emitted from the double-escaped states, so "<" is certain to be text
          // and is added immediately.
          text_ += '<';
          state_ = s_script_dbl_esc_lt;
        } else if (c == '>' && state_ == s_script_dbl_esc_dash_dash) {
          text_ += '>';
          state_ = s_script;
        } else {
          append_char(text_, c);
          state_ = s_script_dbl_esc;
        }
        break;
      case s_script_dbl_esc_lt:
        if (c == '/') {
          temp_.clear();
          text_ += '/';
          state_ = s_script_dbl_esc_end;
        } else {
          // Nothing is added to the text here, unlike in the other "<" states, because the "<" is
          // already there.
          state_ = s_script_dbl_esc;
          advance = false;
        }
        break;
      case s_before_attr_name:
        if (cur_.type == token_type::end_tag) {
          // End tags carry no attributes: only "/" and ">" mean anything.
          if (c == '/') state_ = s_self_closing;
          else if (c == '>') emit_current();
          break;
        }
        if (is_ws(c)) break;
        if (c == '/') state_ = s_self_closing;
        else if (c == '>') emit_current();
        else {
          // Any other character starts a name, even "=": "<a =b>" yields an attribute called "=b".
          start_attribute();
          if (c == '\0') attr_name_ += replacement_char;
          else attr_name_ += lower(c);
          state_ = s_attr_name;
        }
        break;
      case s_attr_name: {
        // The run of the name's ordinary characters at once.
        std::size_t j = pos_;
        while (j < n && !is_ws(in_[j]) && in_[j] != '/' && in_[j] != '=' && in_[j] != '>' && in_[j] != '\0') ++j;
        append_lowered(attr_name_, in_, pos_, j);
        pos_ = j;
        if (j == n) continue;
        c = in_[j];
        if (is_ws(c)) state_ = s_after_attr_name;
        else if (c == '/') state_ = s_self_closing;
        else if (c == '=') state_ = s_before_attr_value;
        else if (c == '>') emit_current();
        else attr_name_ += replacement_char;
        break;
      }
      case s_after_attr_name:
        if (is_ws(c)) break;
        if (c == '/') state_ = s_self_closing;
        else if (c == '=') state_ = s_before_attr_value;
        else if (c == '>') emit_current();
        else {
          // Whitespace after a name decides nothing yet: "a = b" is still one attribute with a
          // value, and only another ordinary character here begins a new one.
          start_attribute();
          if (c == '\0') attr_name_ += replacement_char;
          else attr_name_ += lower(c);
          state_ = s_attr_name;
        }
        break;
      case s_before_attr_value:
        if (is_ws(c)) break;
        if (c == '"') state_ = s_attr_value_dq;
        else if (c == '\'') state_ = s_attr_value_sq;
        else if (c == '&') {
          // The "&" is read again in the unquoted state, which handles the reference in one place.
          state_ = s_attr_value_uq;
          advance = false;
        } else if (c == '>') emit_current();
        else {
          append_char(attr_value_, c);
          state_ = s_attr_value_uq;
        }
        break;
      case s_attr_value_dq:
      case s_attr_value_sq: {
        char quote = state_ == s_attr_value_dq ? '"' : '\'';
        std::size_t j = pos_;
        while (j < n && in_[j] != quote && in_[j] != '&' && in_[j] != '\0') ++j;
        attr_value_.append(in_.data() + pos_, j - pos_);
        pos_ = j;
        if (j == n) continue;
        c = in_[j];
        if (c == quote) state_ = s_after_attr_value;
        else if (c == '&') {
          // When it succeeds, pos_ is past the reference and the quoted state carries on from
          // there.
          if (char_ref_in_attribute(quote)) continue;
          attr_value_ += '&';
        } else attr_value_ += replacement_char;
        break;
      }
      case s_attr_value_uq: {
        std::size_t j = pos_;
        while (j < n && !is_ws(in_[j]) && in_[j] != '&' && in_[j] != '>' && in_[j] != '\0') ++j;
        attr_value_.append(in_.data() + pos_, j - pos_);
        pos_ = j;
        if (j == n) continue;
        c = in_[j];
        // "/" does not end an unquoted value: "<a href=x/>" gives the value "x/" and no
        // self-closing flag.
        if (is_ws(c)) state_ = s_before_attr_name;
        else if (c == '&') {
          if (char_ref_in_attribute('>')) continue;
          attr_value_ += '&';
        } else if (c == '>') emit_current();
        else attr_value_ += replacement_char;
        break;
      }
      case s_after_attr_value:
        if (is_ws(c)) state_ = s_before_attr_name;
        else if (c == '/') state_ = s_self_closing;
        else if (c == '>') emit_current();
        else {
          // A missing space after the closing quote is tolerated: in a="b"c the "c" is read again
          // and begins a new attribute.
          state_ = s_before_attr_name;
          advance = false;
        }
        break;
      case s_self_closing:
        if (c == '>') {
          cur_.self_closing = true;
          emit_current();
        } else {
          // A "/" not directly followed by ">" is ignored, so "<br/ >" is emitted without the
          // self-closing flag.
          state_ = s_before_attr_name;
          advance = false;
        }
        break;
      case s_markup_decl:
        handle_markup_declaration();
        continue;
      case s_bogus_comment:
        handle_bogus_comment();
        continue;
      case s_comment_start:
      case s_comment_start_dash:
        if (c == '-') {
          // Dashes right after the opening are held back, as they may belong to the end: "<!-->",
          // "<!--->" and "<!---->" all give an empty comment.
          state_ = state_ == s_comment_start ? s_comment_start_dash : s_comment_end;
        } else if (c == '>') {
          emit_comment();
          state_ = s_data;
        } else {
          // The dash held back turned out to be data and is restored before the current character.
          if (state_ == s_comment_start_dash) cur_.name += '-';
          append_char(cur_.name, c);
          state_ = s_comment;
        }
        break;
      case s_comment: {
        std::size_t j = pos_;
        while (j < n && in_[j] != '-' && in_[j] != '\0') ++j;
        cur_.name.append(in_.data() + pos_, j - pos_);
        pos_ = j;
        if (j == n) continue;
        if (in_[j] == '-') state_ = s_comment_end_dash;
        else cur_.name += replacement_char;
        break;
      }
      case s_comment_end_dash:
        if (c == '-') {
          state_ = s_comment_end;
        } else {
          cur_.name += '-';
          append_char(cur_.name, c);
          state_ = s_comment;
        }
        break;
      case s_comment_end:
        if (c == '>') {
          emit_comment();
          state_ = s_data;
        } else if (c == '!') {
          state_ = s_comment_end_bang;
        } else if (c == '-') {
          // Two dashes are held back in this state, and each further one releases a dash into the
          // data: "<!--a--->" gives "a-".
          cur_.name += '-';
        } else {
          cur_.name += "--";
          append_char(cur_.name, c);
          state_ = s_comment;
        }
        break;
      case s_comment_end_bang:
        if (c == '-') {
          // "--!" was data after all, but the dash just read may start a new ending, so it is held
          // back again in the next state.
          cur_.name += "--!";
          state_ = s_comment_end_dash;
        } else if (c == '>') {
          emit_comment();
          state_ = s_data;
        } else {
          cur_.name += "--!";
          append_char(cur_.name, c);
          state_ = s_comment;
        }
        break;
      case s_doctype:
        state_ = s_before_doctype_name;
        // The space after the keyword may be missing: in "<!DOCTYPEhtml>" the "h" is read again as
        // the start of the name.
        if (!is_ws(c)) advance = false;
        break;
      case s_before_doctype_name:
        if (is_ws(c)) break;
        if (c == '>') {
          cur_.force_quirks = true;
          emit_doctype();
          state_ = s_data;
        } else {
          if (c == '\0') cur_.name += replacement_char;
          else cur_.name += lower(c);
          state_ = s_doctype_name;
        }
        break;
      case s_doctype_name:
        if (is_ws(c)) state_ = s_after_doctype_name;
        else if (c == '>') {
          emit_doctype();
          state_ = s_data;
        } else if (c == '\0') cur_.name += replacement_char;
        else cur_.name += lower(c);
        break;
      case s_after_doctype_name:
        if (is_ws(c)) break;
        if (c == '>') {
          emit_doctype();
          state_ = s_data;
        } else if (starts_with_ci(in_, pos_, "public")) {
          state_ = s_after_doctype_public_kw;
          // pos_ is still at the first letter of the keyword, so all six are skipped here and the
          // loop continues without advancing.
          pos_ += 6;
          continue;
        } else if (starts_with_ci(in_, pos_, "system")) {
          state_ = s_after_doctype_system_kw;
          pos_ += 6;
          continue;
        } else {
          cur_.force_quirks = true;
          state_ = s_bogus_doctype;
        }
        break;
      case s_after_doctype_public_kw:
      case s_before_doctype_public_id:
      case s_after_doctype_system_kw:
      case s_before_doctype_system_id: {
        bool is_public = state_ == s_after_doctype_public_kw || state_ == s_before_doctype_public_id;
        bool after_kw = state_ == s_after_doctype_public_kw || state_ == s_after_doctype_system_kw;
        if (is_ws(c)) {
          if (after_kw) state_ = is_public ? s_before_doctype_public_id : s_before_doctype_system_id;
        } else if (c == '"' || c == '\'') {
          if (is_public) {
            // Creates an empty identifier, so that PUBLIC "" remains distinct from a DOCTYPE with
            // no public identifier.
            cur_.public_id.emplace();
            state_ = c == '"' ? s_doctype_public_id_dq : s_doctype_public_id_sq;
          } else {
            cur_.system_id.emplace();
            state_ = c == '"' ? s_doctype_system_id_dq : s_doctype_system_id_sq;
          }
        } else if (c == '>') {
          cur_.force_quirks = true;
          emit_doctype();
          state_ = s_data;
        } else {
          cur_.force_quirks = true;
          state_ = s_bogus_doctype;
        }
        break;
      }
      case s_doctype_public_id_dq:
      case s_doctype_public_id_sq:
      case s_doctype_system_id_dq:
      case s_doctype_system_id_sq: {
        bool is_public = state_ == s_doctype_public_id_dq || state_ == s_doctype_public_id_sq;
        char quote = (state_ == s_doctype_public_id_dq || state_ == s_doctype_system_id_dq) ? '"' : '\'';
        // Relies on the opening quote having created the optional; entering these states by
        // another way would dereference an empty one.
        std::string& field = is_public ? *cur_.public_id : *cur_.system_id;
        if (c == quote) {
          state_ = is_public ? s_after_doctype_public_id : s_after_doctype_system_id;
        } else if (c == '>') {
          // A ">" ends the DOCTYPE even within the quotes; the part of the identifier read so far
          // is kept.
          cur_.force_quirks = true;
          emit_doctype();
          state_ = s_data;
        } else if (c == '\0') {
          field += replacement_char;
        } else {
          field += c;
        }
        break;
      }
      case s_after_doctype_public_id:
      case s_between_doctype_ids:
        if (is_ws(c)) {
          state_ = s_between_doctype_ids;
        } else if (c == '>') {
          emit_doctype();
          state_ = s_data;
        } else if (c == '"' || c == '\'') {
          // The system identifier may follow the public one with or without whitespace, which is
          // why both states share this code.
          cur_.system_id.emplace();
          state_ = c == '"' ? s_doctype_system_id_dq : s_doctype_system_id_sq;
        } else {
          cur_.force_quirks = true;
          state_ = s_bogus_doctype;
        }
        break;
      case s_after_doctype_system_id:
        if (is_ws(c)) break;
        if (c == '>') {
          emit_doctype();
          state_ = s_data;
        } else {
          // Junk after a system identifier does not set force_quirks, in contrast to the other
          // ways into the bogus state.
          state_ = s_bogus_doctype;
        }
        break;
      case s_bogus_doctype:
        if (c == '>') {
          emit_doctype();
          state_ = s_data;
        }
        break;
      case s_cdata:
        handle_cdata();
        continue;
      default:
        // The three character-reference numbers pass the range check in set_state but have no
        // case, so reading input in one of them aborts.
        abort::abort("tokenizer: unexpected state");
    }
    if (advance) ++pos_;
  }
  end_of_input();
}

// Settles what the last state still holds back: prefixes of markup return to the text, open
// comments and DOCTYPEs are emitted as far as they were read.
void tokenizer::end_of_input() {
  switch (state_) {
    case s_tag_open:
    case s_rcdata_lt:
    case s_rawtext_lt:
    case s_script_lt:
    case s_script_esc_lt:
      // The double-escaped "<" state is not in this group, as its "<" was added when read.
      text_ += '<';
      break;
    case s_end_tag_open:
    case s_rcdata_end_open:
    case s_rawtext_end_open:
    case s_script_end_open:
    case s_script_esc_end_open:
      text_ += "</";
      break;
    case s_rcdata_end_name:
    case s_rawtext_end_name:
    case s_script_end_name:
    case s_script_esc_end_name:
      // Takes everything from the "</" to the end of the input, in its original case.
      text_.append(in_.substr(end_tag_start_));
      break;
    case s_markup_decl:
      cur_.reset(token_type::comment);
      emit_comment();
      break;
    case s_comment_start:
    case s_comment_start_dash:
    case s_comment:
    case s_comment_end_dash:
    case s_comment_end:
    case s_comment_end_bang:
      // Dashes held back by the end states are lost: "<!--a-" gives the data "a".
      emit_comment();
      break;
    case s_doctype:
    case s_before_doctype_name:
      cur_.force_quirks = true;
      emit_doctype();
      break;
    default:
      // States inside a tag match nothing here, so an unfinished tag such as "<a b" is dropped.
      // The bogus state keeps the flag as it was set on the way in.
      if (state_ >= s_doctype_name && state_ <= s_bogus_doctype) {
        if (state_ != s_bogus_doctype) cur_.force_quirks = true;
        emit_doctype();
      }
      break;
  }
  // The remaining text has to reach the sink before the end-of-file token, which is the last one
  // it receives.
  flush();
  token eof;
  eof.type = token_type::end_of_file;
  sink_.process_token(eof);
}

}  // namespace zelvar::html
