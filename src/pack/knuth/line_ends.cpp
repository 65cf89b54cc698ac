#include "pack/knuth/line_ends.h"

#include <vector>

#include "base/abort.h"
#include "unicode/unicode_props.h"
#include "base/textbuf.h"
#include "prepack/text.h"

namespace zelvar::pack::knuth {

namespace {

bool is_close(const knuth& k) { return box_as<box_alt::close>(k) != nullptr; }
bool is_open(const knuth& k) { return box_as<box_alt::open>(k) != nullptr; }
bool is_newline(const knuth& k) { return box_as<box_alt::newline>(k) != nullptr; }
bool is_glue(const knuth& k) { return std::holds_alternative<knuth_alt::glue>(k); }
bool is_penalty(const knuth& k) { return std::holds_alternative<knuth_alt::penalty>(k); }

bool is_real_glue(const knuth& k) {
  auto* g = std::get_if<knuth_alt::glue>(&k);
  return g && std::holds_alternative<glue_alt::glue>(g->g);
}

bool is_marker(const knuth& k) {
  return std::holds_alternative<knuth_alt::script_func_tail>(k) ||
         std::holds_alternative<knuth_alt::script_func_head>(k) || std::holds_alternative<knuth_alt::footnote>(k);
}

// Items made of a reversed prefix (latest first) in front of a tail.
items prepend_reversed(const std::vector<knuth>& latest_first, items tail) {
  for (auto it = latest_first.rbegin(); it != latest_first.rend(); ++it) tail = cons(*it, tail);
  return tail;
}

}  // namespace

line_styles styles_for_line(std::int64_t n, const req_ref& own_req, const style_ref& own_style,
                            const maybe_first_line& fl) {
  if (n == 1 && fl) return {fl->font_req, fl->style, true};
  return {own_req, own_style, false};
}

std::u32string first_line_transform(const css::style::style& s, const std::u32string& text) {
  if (css::style::text_transform(s) == css::text::text_transform::none) return text;
  textbuf::textbuf t = prepack::text::apply_text_transform(s, textbuf::textbuf{codepoint::unicodes(text.begin(), text.end())});
  return std::u32string(t.tb.begin(), t.tb.end());
}

// ---- Line ends ----

items trim_line_end(const items& line_reversed) {
  trimmed_end t = trim_line_end_parts(line_reversed);
  return prepend_reversed(t.kept, t.rest);
}

trimmed_end trim_line_end_parts(const items& line_reversed) {
  std::vector<knuth> kept;  // latest first
  items l = line_reversed;
  std::size_t scanned = 0;
  while (!l.empty()) {
    const knuth& k = l.head();
    // An inline element that holds only a line feed stays whole.
    if (is_close(k) && !l.tail().empty() && is_newline(l.tail().head()) && !l.tail().tail().empty() &&
        is_open(l.tail().tail().head())) {
      kept.push_back(k);
      kept.push_back(l.tail().head());
      kept.push_back(l.tail().tail().head());
      l = l.tail().tail().tail();
      scanned += 3;
      continue;
    }
    if (is_glue(k)) {
      l = l.tail();
      ++scanned;
      continue;
    }
    if (is_marker(k) || std::holds_alternative<knuth_alt::forced_break>(k) || is_newline(k) || is_close(k) ||
        box_as<box_alt::outflow_block>(k) || is_outflow_inline_block(k)) {
      kept.push_back(k);
      l = l.tail();
      ++scanned;
      continue;
    }
    if (auto* cs = box_as<box_alt::charlike_space>(k)) {
      auto ws = cs->style.ptr() ? css::style::white_space(*cs->style) : css::text::white_space::normal;
      if (cs->code_point != 0xA0 && css::text::white_space_collapses(ws)) {
        box_alt::charlike_space z = *cs;
        z.width = 0;
        z.rule = space_width_alt::zero{};
        kept.push_back(make_box(z));
        l = l.tail();
        ++scanned;
        continue;
      }
    }
    break;
  }
  return {std::move(kept), l, scanned};
}

namespace {
bool is_joinable_seam(const knuth& k) { return is_soft_penalty(k) || is_wrap_opportunity(k); }
}  // namespace

bool has_word_pieces(const items& line) {
  // Three in a row: word, seam, word.
  const knuth* a = nullptr;
  const knuth* b = nullptr;
  for (const knuth& c : line) {
    if (a && b && is_word_or_non_word(*a) && is_joinable_seam(*b) && is_word_or_non_word(c)) return true;
    a = b;
    b = &c;
  }
  return false;
}

namespace {

// A word or non_word box's shared fields, for building the joined box.
const text_common& word_common(const knuth& k) {
  if (auto* w = box_as<box_alt::word>(k)) return w->t;
  return box_as<box_alt::non_word>(k)->t;
}

// A word box with its text replaced, mapped again for line n.
knuth remapped_word(const text_measurer& m, std::int64_t n, const knuth& k, std::u32string text) {
  const text_common& t = word_common(k);
  line_styles ls = styles_for_line(n, t.font_req, t.style, t.first_line);
  std::u32string shown = ls.first_line && ls.style.ptr() ? first_line_transform(*ls.style, text) : text;
  mapped_text mt = m.map(ls.font_req, *ls.style, t.direction, t.writing_mode, shown);
  text_common nt = t;
  nt.graphemes = mt.graphemes;
  nt.width = mt.advance;
  if (auto* w = box_as<box_alt::word>(k)) return make_box(box_alt::word{nt, shared_text(std::move(text)), w->hyphenation_cost});
  return make_box(box_alt::non_word{nt, shared_text(std::move(text))});
}

}  // namespace

items rejoin_word_pieces(std::int64_t n, const text_measurer& m, const items& line) {
  std::vector<knuth> out;
  items l = line;
  while (!l.empty()) {
    const knuth& b = l.head();
    if (is_word_or_non_word(b) && !l.tail().empty() && is_joinable_seam(l.tail().head()) &&
        !l.tail().tail().empty() && is_word_or_non_word(l.tail().tail().head())) {
      std::u32string text = word_text(b)->str();
      items r = l.tail();
      while (!r.empty() && is_joinable_seam(r.head()) && !r.tail().empty() && is_word_or_non_word(r.tail().head())) {
        text += word_text(r.tail().head())->str();
        r = r.tail().tail();
      }
      const text_common& t = word_common(b);
      knuth joined = make_box(box_alt::non_word{t, shared_text()});
      out.push_back(remapped_word(m, n, joined, std::move(text)));
      l = r;
      continue;
    }
    out.push_back(b);
    l = l.tail();
  }
  return from_vector(out);
}

leading leading_kind(const knuth& k) {
  if (std::holds_alternative<knuth_alt::prohibited_break>(k) || is_penalty(k) || is_glue(k)) return leading::drop;
  if (is_marker(k) || is_open(k) || box_as<box_alt::outflow_block>(k) || box_as<box_alt::indent>(k) ||
      is_outflow_inline_block(k))
    return leading::keep_going;
  return leading::stop;
}

items drop_leading_discardables(const items& line) {
  std::vector<knuth> kept;
  items l = line;
  for (; !l.empty(); l = l.tail()) {
    leading kind = leading_kind(l.head());
    if (kind == leading::stop) break;
    if (kind == leading::keep_going) kept.push_back(l.head());
  }
  return from_vector(kept, l);
}

bool drops_real_glue(const items& line) {
  for (const knuth& k : line) {
    leading kind = leading_kind(k);
    if (kind == leading::stop) return false;
    if (kind == leading::drop && is_real_glue(k)) return true;
  }
  return false;
}

items finish_line(std::int64_t n, const text_measurer& m, const items& line_reversed) {
  items line = reverse(trim_line_end(line_reversed));
  if (has_word_pieces(line)) line = rejoin_word_pieces(n, m, line);
  return drop_leading_discardables(line);
}

// ---- Joiners ----

namespace {

constexpr std::uint32_t jt_right = 1, jt_left = 2, jt_dual = 3, jt_causing = 4, jt_none = 5, jt_transparent = 6;

}  // namespace

joiner_flags joiners_needed(const items& line_reversed, const knuth& break_item, const items& after) {
  if (!is_joinable_seam(break_item) || line_reversed.empty() || !is_word_or_non_word(line_reversed.head()) ||
      after.empty() || !is_word_or_non_word(after.head()))
    return {};
  const std::u32string& next = word_text(after.head())->str();
  std::uint32_t first = jt_none;
  bool found = false;
  for (char32_t c : next)
    if (auto jt = unicode_props::joining_type(c); jt != jt_transparent) {
      first = jt;
      found = true;
      break;
    }
  if (!found || first == jt_left || first == jt_none) return {};
  bool a = first == jt_right || first == jt_dual;
  const std::u32string& prev = word_text(line_reversed.head())->str();
  std::uint32_t last = jt_none;
  found = false;
  for (auto it = prev.rbegin(); it != prev.rend(); ++it)
    if (auto jt = unicode_props::joining_type(*it); jt != jt_transparent) {
      last = jt;
      found = true;
      break;
    }
  if (!found || last == jt_right || last == jt_none) return {};
  bool b = last == jt_left || last == jt_dual;
  (void)jt_causing;
  return {b, a};
}

break_added_flags add_break_item_flags(const text_measurer& m, std::int64_t n, const items& line_reversed,
                                       const knuth& break_item, const items& after) {
  joiner_flags f = joiners_needed(line_reversed, break_item, after);
  items line = line_reversed;
  if (f.before) {
    const knuth& box = line.head();
    line = cons(remapped_word(m, n, box, word_text(box)->str() + U'\u200D'), line.tail());
  }
  return {cons(break_item, line), f};
}

break_added add_break_item(const text_measurer& m, std::int64_t n, const items& line_reversed,
                           const knuth& break_item, const items& after) {
  auto r = add_break_item_flags(m, n, line_reversed, break_item, after);
  return {r.line_reversed, prepend_joiner_if(r.flags.after, after)};
}

namespace {

knuth with_text(const knuth& k, std::u32string text) {
  if (auto* w = box_as<box_alt::word>(k)) return make_box(box_alt::word{w->t, shared_text(std::move(text)), w->hyphenation_cost});
  return make_box(box_alt::non_word{box_as<box_alt::non_word>(k)->t, shared_text(std::move(text))});
}

}  // namespace

items append_joiner_if(bool flag, const items& l) {
  if (!flag) return l;
  if (l.empty() || !is_word_or_non_word(l.head())) abort::abort("R6836: not suitable for adding text");
  return cons(with_text(l.head(), word_text(l.head())->str() + U'\u200D'), l.tail());
}

items prepend_joiner_if(bool flag, const items& l) {
  if (!flag) return l;
  if (l.empty() || !is_word_or_non_word(l.head())) abort::abort("R8070: not suitable for prepending");
  return cons(with_text(l.head(), U'\u200D' + word_text(l.head())->str()), l.tail());
}

items prepend_joiner_reversed_if(bool flag, const items& l_reversed) {
  if (!flag) return l_reversed;
  // The first item in reading order is the last of the reversed list.
  std::vector<knuth> v = to_vector(l_reversed);
  if (v.empty() || !is_word_or_non_word(v.back())) abort::abort("R8070: not suitable for prepending");
  v.back() = with_text(v.back(), U'\u200D' + word_text(v.back())->str());
  return from_vector(v);
}

// ---- Space after a break ----

namespace {

enum class space_mode { outermost, inside_span };

bool dropped_after_break(const knuth& k) {
  if (std::holds_alternative<knuth_alt::prohibited_break>(k) || is_penalty(k)) return true;
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) return !std::holds_alternative<glue_alt::zwsp>(g->g);
  return false;
}
bool taken_space(const knuth& k) {
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) return std::holds_alternative<glue_alt::zwsp>(g->g);
  return box_as<box_alt::pre_space>(k) || box_as<box_alt::charlike_space>(k);
}

// Whether the inline element opened at the head of l holds nothing but
// space up to its close (or the end of the items). On success, the items it
// takes (open, spaces, close; dropped items left out) and the items after.
struct whole_span {
  std::vector<knuth> taken;
  items after;
};
std::optional<whole_span> entire_space_span(const items& l) {
  whole_span w;
  w.taken.push_back(l.head());
  int depth = 1;
  items r = l.tail();
  for (; !r.empty(); r = r.tail()) {
    const knuth& k = r.head();
    if (dropped_after_break(k)) continue;
    if (taken_space(k)) {
      w.taken.push_back(k);
      continue;
    }
    if (is_open(k)) {  // a nested element must itself be all space
      ++depth;
      w.taken.push_back(k);
      continue;
    }
    if (is_close(k)) {
      w.taken.push_back(k);
      if (--depth == 0) {
        w.after = r.tail();
        return w;
      }
      continue;
    }
    return std::nullopt;  // newline, content, markers, breaks
  }
  w.after = r;
  return w;
}

}  // namespace

trailing_space take_trailing_space_stuff(const items& after_break) {
  std::vector<knuth> taken, rest;
  space_mode mode = space_mode::outermost;
  items l = after_break;
  while (!l.empty()) {
    const knuth& k = l.head();
    if (dropped_after_break(k) || is_newline(k)) {
      l = l.tail();
      continue;
    }
    if (taken_space(k)) {
      taken.push_back(k);
      l = l.tail();
      continue;
    }
    if (is_close(k)) {
      (mode == space_mode::outermost ? taken : rest).push_back(k);
      l = l.tail();
      continue;
    }
    if (is_open(k)) {
      if (auto w = entire_space_span(l)) {
        taken.insert(taken.end(), w->taken.begin(), w->taken.end());
        l = w->after;
        continue;
      }
      rest.push_back(k);
      mode = space_mode::inside_span;
      l = l.tail();
      continue;
    }
    if (is_outflow_inline_block(k) || box_as<box_alt::outflow_block>(k)) {
      rest.push_back(k);
      l = l.tail();
      continue;
    }
    if (std::holds_alternative<knuth_alt::forced_break>(k)) {
      l = l.tail();  // consumed: the next line starts after it
      break;
    }
    break;  // content, an indent, markers, leaders
  }
  return {from_vector(taken), from_vector(rest, l)};
}

}  // namespace zelvar::pack::knuth
