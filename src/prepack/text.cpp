#include "prepack/text.h"
#include "prepack/scratch.h"
#include "prepack/text_sink.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <string>

#include "base/abort.h"
#include "base/keyword.h"
#include "base/thread_util.h"
#include "base/utf8.h"
#include "css/style/queries.h"
#include "hyph/hyphen_dict.h"
#include "log/log.h"
#include "resource/loader.h"
#include "textbreak/thai_break.h"
#include "unicode/east_asian.h"
#include "unicode/grapheme_boundary.h"
#include "unicode/kinsoku.h"
#include "unicode/language_tag.h"

namespace zelvar::prepack::text {

namespace {

using span_list = std::vector<span>;
using css::text::white_space;
using css::text::word_break;

span text_span(span_text t) { return span_alt::text{std::move(t)}; }
span sep_span(separator s) { return span_alt::sep{std::move(s)}; }

// The content of a span that holds spans (a nested span or an expansion
// text span), else nothing.
const span_list* children_of(const span& s) {
  if (auto* n = std::get_if<nested_span>(&s)) return &*n->span_content;
  if (auto* e = std::get_if<span_alt::expansion_text_span>(&s)) return &*e->expansion_text_content;
  return nullptr;
}

// The same span holding other content.
span with_content(const span& owner, span_list content) {
  if (auto* n = std::get_if<nested_span>(&owner)) {
    nested_span copy = *n;
    copy.span_content = spans(std::move(content));
    return copy;
  }
  auto copy = std::get<span_alt::expansion_text_span>(owner);
  copy.expansion_text_content = spans(std::move(content));
  return copy;
}

// The same for a span given up by the caller: it is moved, not copied.
span with_content(span&& owner, span_list content) {
  if (auto* n = std::get_if<nested_span>(&owner)) n->span_content = spans(std::move(content));
  else std::get<span_alt::expansion_text_span>(owner).expansion_text_content = spans(std::move(content));
  return std::move(owner);
}

// One container being rebuilt: its content, how far it is read, what has
// been made of it, the span that holds it (none at the top) and the walk's
// own context for it.
template <class Ctx>
struct walk_frame {
  const span_list* list;
  size_t i = 0;
  span_list out;
  const span* owner = nullptr;
  Ctx ctx;
};

// The room a rebuilt list takes: one span for each span in.
struct same_size {
  size_t operator()(const span_list& list) const { return list.size(); }
};

// Rebuilds a span tree in document order on an explicit stack. A container
// span (nested or expansion text) opens a frame whose context enter(span,
// outer context) gives; visit(span, frame) puts every other span into the
// frame; leave(finished frame, parent frame) puts the rebuilt container
// into its parent. room(list) is the size each output list is given at
// first.
// A rebuilt list is kept by the prepared document until layout is done
// with it; the room its growth left spare would stay as long, and across a
// book's paragraphs that is a third of all the spans' memory.
void trim_spare(span_list& out) {
  if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
}

template <class Ctx, class Enter, class Visit, class Leave, class Room = same_size>
span_list walk_spans(const span_list& input, Ctx top, Enter enter, Visit visit, Leave leave, Room room = {}) {
  std::vector<walk_frame<Ctx>> stack;
  stack.reserve(4);  // inline elements rarely nest deeper
  stack.push_back({&input, 0, {}, nullptr, std::move(top)});
  stack.back().out.reserve(room(input));
  while (true) {
    walk_frame<Ctx>& f = stack.back();
    if (f.i == f.list->size()) {
      trim_spare(f.out);
      if (stack.size() == 1) return std::move(f.out);
      walk_frame<Ctx> done = std::move(f);
      stack.pop_back();
      leave(done, stack.back());
      continue;
    }
    const span& s = (*f.list)[f.i++];
    if (const span_list* inner = children_of(s)) {
      Ctx c = enter(s, f.ctx);
      stack.push_back({inner, 0, {}, &s, std::move(c)});
      stack.back().out.reserve(room(*inner));
      continue;
    }
    visit(s, f);
  }
}

bool inline_block_in_flow(const span_alt::inline_block& b) { return css::style::queries::is_in_flow(*b.block->block_style); }

bool wraps(white_space ws) {
  return ws == white_space::normal || ws == white_space::pre_wrap || ws == white_space::pre_line;
}

const char* span_kind_name(const span& s) {
  static const char* const names[] = {"span",          "expansion_text_span", "footnote",    "inline_block",
                                      "outflow_block", "text",                "text_with_hyphen",
                                      "glyph_index",   "sep",                 "leader",      "gen_content",
                                      "script_func",   "first_letter"};
  return names[s.index()];
}

// ---- Break opportunities ----

struct break_state {
  bool has_previous = false;
  unicode previous = 0;
  word_break boundary = word_break::keep_all;
};

std::optional<separator> boundary_separator(unicode a, unicode b, word_break mode) {
  switch (mode) {
    case word_break::normal:
      if (zelvar::unicode::kinsoku::may_break_between(a, b)) return separator_alt::cjk_zw_space{};
      return std::nullopt;
    case word_break::break_all: {
      using grapheme_boundary::char_grapheme_class;
      if (!is_alnum(a) || !is_alnum(b) ||
          !grapheme_boundary::is_boundary(char_grapheme_class(a), char_grapheme_class(b)))
        return std::nullopt;
      if (zelvar::unicode::east_asian::is_cjk(a) || zelvar::unicode::east_asian::is_cjk(b))
        return separator_alt::cjk_zw_space{};
      return separator_alt::wrap_opportunity{};
    }
    case word_break::keep_all: return std::nullopt;
  }
  return std::nullopt;
}

struct break_settings {
  const css::style::style* style;
  linebreak_magic_level magic;
  word_break mode;
};

break_settings settings_of(const css::style::style& s) { return {&s, magic_level(s), word_break_mode(s)}; }

// The facts of a text that its span knows, if it scanned it already.
// Asked for every text twice or more: kept inline.
[[gnu::always_inline]] inline std::optional<text_facts> known_facts(std::span<const unicode> text, const span_text* owner) {
  if (owner == nullptr || owner->chars().data() != text.data() || owner->size() != text.size()) return std::nullopt;
  return owner->facts();
}

// The facts of a text: its span's own when the span knows them, else what
// one scan gives. Asked several times of every text, nearly always of one
// whose span knows them: kept inline, the scan out of line.
[[gnu::always_inline]] inline text_facts facts_of(std::span<const unicode> text, const span_text* owner) {
  if (const auto known = known_facts(text, owner)) return *known;
  return scan_text(text);
}

// Hands the pieces of the text on: piece(characters, whole) for a stretch
// of text, `whole` (the input's facts) given when it is the input itself,
// unchanged, and sep(separator) for a break between two of them. The
// characters are lent for the call only; `owner`, when given, is the text
// span holding them.
template <class Piece, class Sep>
void break_text(const resource::loader::loader& engine, const log::log& g, const break_settings& set,
                std::span<const unicode> input, const span_text* owner, break_state& state, Piece piece, Sep sep) {
  if (input.empty()) return;
  // One scan answers the three questions below for most text (none when the
  // span made scanned it): ASCII without a slash holds no magic candidate,
  // no Thai and nothing that breaks between East Asian characters.
  const text_facts facts = facts_of(input, owner);
  const bool slash = facts.slash;
  const unicode highest = facts.highest;
  // The text is only copied when a step changes it.
  unicodes changed;
  std::span<const unicode> t = input;
  bool same = true;
  if (set.magic != linebreak_magic_level::no_magic && (slash || highest >= 0x2013) &&
      has_linebreak_magic_candidate(input)) {
    changed = apply_linebreak_magic(*set.style, set.magic == linebreak_magic_level::slash_frac_magic,
                                    unicodes(input.begin(), input.end()));
    // The magic only ever inserts break characters: the same length is the
    // same text, and the text in hand can be kept.
    if (changed.size() != input.size()) {
      t = changed;
      same = false;
    }
  }
  if (highest >= 0x0E00 && thai_break::has_thai(t)) {
    changed = thai_break::find_breaks(g, engine, codepoint::zero_width_space, unicodes(t.begin(), t.end()));
    t = changed;
    same = false;
  }
  // Both steps only insert U+200B, which is no Thai letter and below the
  // first East Asian character that breaks: `highest` still answers.
  size_t piece_start = 0;
  // Inside the text the boundary test follows the text's own mode: under
  // keep-all it never breaks, and under normal breaking text without East
  // Asian characters never does either, so only the boundary with the text
  // before needs the test.
  const bool inner_breaks = set.mode == word_break::break_all ||
                            (set.mode == word_break::normal && highest >= zelvar::unicode::kinsoku::first_breaking);
  const size_t tested = inner_breaks ? t.size() : 1;
  for (size_t i = 0; i < tested; ++i) {
    bool has_before = i > 0 || state.has_previous;
    if (!has_before) continue;
    unicode before = i == 0 ? state.previous : t[i - 1];
    word_break mode = i == 0 ? state.boundary : set.mode;
    if (auto found = boundary_separator(before, t[i], mode)) {
      if (i > piece_start) piece(t.subspan(piece_start, i - piece_start), nullptr);
      piece_start = i;
      sep(*found);
    }
  }
  state.has_previous = true;
  state.previous = t.back();
  state.boundary = set.mode;
  piece(t.subspan(piece_start), piece_start == 0 && same ? &facts : nullptr);
}

// ---- White space ----

bool is_sep(const span* s) { return s && std::holds_alternative<span_alt::sep>(*s); }

template <class Alt>
bool is_sep_of(const span* s) {
  auto* sp = s ? std::get_if<span_alt::sep>(s) : nullptr;
  return sp && std::holds_alternative<Alt>(sp->value);
}

bool is_breakable_charlike(const span* s) {
  auto* sp = s ? std::get_if<span_alt::sep>(s) : nullptr;
  auto* c = sp ? std::get_if<separator_alt::charlike_space>(&sp->value) : nullptr;
  if (!c) return false;
  auto info = charlike_space_info(c->ch);
  return info && info->breakable;
}

space_width width_of(const charlike_width& w) {
  switch (w.kind) {
    case space_width_kind::zero: return space_width_alt::zero{};
    case space_width_kind::ems: return space_width_alt::ems{w.ems};
    case space_width_kind::equal_to: return space_width_alt::equal_to{w.like};
    case space_width_kind::equal_to_half: return space_width_alt::equal_to_half{w.like};
  }
  return space_width_alt::zero{};
}

// Collapses spaces by the flag: an item is a separator or a word piece.
void proc_text_space(bool& flag, span&& item, span_list& out) {
  if (auto* sp = std::get_if<span_alt::sep>(&item)) {
    bool collapsible = std::holds_alternative<separator_alt::wrap_space>(sp->value) ||
                       std::holds_alternative<separator_alt::nowrap_space>(sp->value);
    bool sets_flag = collapsible || std::holds_alternative<separator_alt::newline>(sp->value);
    if (!(collapsible && flag)) out.push_back(std::move(item));
    flag = sets_flag;
    return;
  }
  if (std::holds_alternative<span_alt::text>(item) || std::holds_alternative<span_alt::text_with_hyphen>(item) ||
      std::holds_alternative<span_alt::glyph_index>(item) || std::holds_alternative<span_alt::first_letter>(item)) {
    out.push_back(std::move(item));
    flag = false;
    return;
  }
  throw abort::program_error(std::string("proc_text_space: unexpected type: ") + span_kind_name(item));
}

// `plain` tells that the word as given holds no soft hyphen and no
// hyphen-minus, so that an untransformed word need not be searched again.
// white_space_text puts an untransformed word with no soft hyphen,
// hyphen-minus or directional mark in place without calling this: a new
// character handled here must be added to that test too
// (UntouchedWordsMatchTheWordHandling keeps the two alike).
template <class Emit>
void word_to_spans(white_space ws, const css::style::style& s, unicodes word, bool plain, span_text_store& store,
                   Emit emit) {
  const bool transformed = css::style::text_transform(s) != css::text::text_transform::none;
  unicodes w = transformed ? transform_word(css::style::text_transform(s), word) : std::move(word);
  if (!transformed && plain) {
    if (!w.empty()) emit(text_span(store.copy(w)));
    return;
  }
  if (wraps(ws) && css::style::hyphens(s) != css::text::hyphens::none) {
    if (std::find_if(w.begin(), w.end(), [](unicode c) { return c == 0xAD || c == codepoint::hyphen_minus; }) ==
        w.end()) {
      emit(text_span(store.copy(w)));
      return;
    }
    for (hyphen_piece& p : hyphen_pieces(w)) {
      if (p.hyphen == piece_hyphen::none) {
        emit(text_span(store.copy(p.text)));
      } else {
        emit(span_alt::text_with_hyphen{store.copy(p.text),
                                        p.hyphen == piece_hyphen::soft ? hyphen_type::soft : hyphen_type::hard});
      }
    }
    return;
  }
  std::erase(w, unicode{0xAD});
  if (!w.empty()) emit(text_span(store.copy(w)));
}

// Whether a character ends a word: white space, a zero-width space or a
// space-like character (none of them below U+00A0 but white space). Asked
// of every character from U+00A0 up in a word, so kept inline in the loops
// that ask.
[[gnu::always_inline]] inline bool ends_word(unicode c) {
  if (c < 0xA0) return codepoint::is_white_space(c);
  return c == codepoint::zero_width_space || is_charlike_space(c);
}

// A scan of a text in parts, one after another: the state scan_text keeps
// between characters.
struct scan_state {
  unicode highest = 0;
  unsigned flags = 0;  // bit 1: a solidus or reverse solidus
  size_t pieces = 0;
  unsigned after_end = 1;  // whether the character before ended a word
};

// Below U+00A0, where nearly every character of a text lies, one table
// tells whether a character ends a word (bit 0) and whether it is a
// solidus or reverse solidus (bit 1).
const std::array<std::uint8_t, 0xA0>& scan_table() {
  static const auto low = [] {
    std::array<std::uint8_t, 0xA0> t{};
    for (unicode c = 0; c < t.size(); ++c)
      t[c] = static_cast<std::uint8_t>((codepoint::is_white_space(c) ? 1 : 0) |
                                       (c == codepoint::solidus || c == codepoint::reverse_solidus ? 2 : 0));
    return t;
  }();
  return low;
}

// One character of a scan, on the caller's copies of the state, which its
// loop keeps in registers.
[[gnu::always_inline]] inline void scan_char(const std::array<std::uint8_t, 0xA0>& low, unicode c, unicode& highest,
                                             unsigned& flags, size_t& pieces, unsigned& after_end) {
  highest = std::max(highest, c);
  unsigned end;
  if (c < low.size()) {
    const unsigned f = low[c];
    flags |= f;
    end = f & 1;
  } else {
    end = ends_word(c) ? 1 : 0;
  }
  pieces += end | after_end;
  after_end = end;
}

void scan_more(scan_state& state, std::span<const unicode> text) {
  const auto& low = scan_table();
  // Held in locals, so that the loop keeps them in registers.
  unicode highest = state.highest;
  unsigned flags = state.flags;
  size_t pieces = state.pieces;
  unsigned after_end = state.after_end;
  for (unicode c : text) scan_char(low, c, highest, flags, pieces, after_end);
  state = {highest, flags, pieces, after_end};
}

text_facts facts_of_scan(const scan_state& state) {
  return {state.highest, (state.flags & 2) != 0, span_bound(state.pieces)};
}

}  // namespace

text_facts scan_text(std::span<const unicode> text) {
  scan_state state;
  scan_more(state, text);
  return facts_of_scan(state);
}

size_t decode_and_scan(std::string_view data, unicode* out, text_facts& facts) {
  scan_state state;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen ASCII bytes at a time: widened to their code points and
  // scanned in the same registers. The white space is the set
  // codepoint::is_white_space answers for; a piece is counted at every
  // character that ends a word or follows one, as in scan_more. The pieces
  // are counted a byte lane each, so that a block costs no scalar bit
  // count; a lane gains at most one a block, and is emptied into `pieces`
  // before 255 blocks could wrap it.
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const __m128i zero = _mm_setzero_si128();
  __m128i highest = zero, slashes = zero, lanes = zero;
  // The white space of the block before: a text starts as if after some.
  __m128i ends_before = _mm_set1_epi8(static_cast<char>(0xFF));
  size_t pieces = 0;
  unsigned in_lanes = 0;
  const auto empty_lanes = [&] {
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    pieces += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    lanes = zero;
    in_lanes = 0;
  };
  // A block of sixteen bytes, all ASCII, of which those set in `fresh` are
  // new; the others, before them, have been taken already and are written
  // again unchanged.
  const auto take_block = [&](const __m128i b, const __m128i fresh, unicode* at) {
    const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
    auto* to = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(lo, zero));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(lo, zero));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(hi, zero));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(hi, zero));
    // The greatest byte and the slashes come out the same for a byte taken
    // twice; only the count of pieces must leave the old bytes out.
    highest = _mm_max_epu8(highest, b);
    slashes = _mm_or_si128(slashes, _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(codepoint::solidus)),
                                                 _mm_cmpeq_epi8(b, _mm_set1_epi8(codepoint::reverse_solidus))));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x9)), _mm_cmpeq_epi8(b, _mm_set1_epi8(0xA))),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0xD)), _mm_cmpeq_epi8(b, _mm_set1_epi8(0x20))));
    // Each byte's predecessor: this block's bytes one place up, with the
    // last byte of the block before in front (in a block of the text's end
    // that overlaps the one before, the first byte is never new).
    const __m128i after_ends = _mm_or_si128(_mm_slli_si128(ends, 1), _mm_srli_si128(ends_before, 15));
    lanes = _mm_sub_epi8(lanes, _mm_and_si128(fresh, _mm_or_si128(ends, after_ends)));  // a set byte is -1
    ends_before = ends;
    if (++in_lanes == 255) empty_lanes();
  };
  const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; i + 16 <= data.size(); i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(b) != 0) break;  // a byte from 0x80 on: decoded below
    take_block(b, all, out + i);
  }
  if (i > 0 && i < data.size() && i + 16 > data.size()) {
    // Fewer than sixteen bytes left after whole blocks: the text's last
    // sixteen, of which only the rest is new, rather than a byte at a time.
    const size_t from = data.size() - 16;
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    if (_mm_movemask_epi8(b) == 0) {
      // Set in the block's last bytes, where the rest lies, from two words
      // built in registers (a table for it would be read from memory).
      const size_t old_bytes = i - from;  // 1 to 15
      const std::uint64_t ones = ~std::uint64_t{0};
      const std::uint64_t low = old_bytes >= 8 ? 0 : ones << (8 * old_bytes);
      const std::uint64_t high = old_bytes >= 8 ? ones << (8 * (old_bytes - 8)) : ones;
      take_block(b, _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)), out + from);
      i = data.size();
    }
  }
  if (i > 0) {
    empty_lanes();
    // The largest byte: the halves folded onto each other down to one.
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 8));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 4));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 2));
    highest = _mm_max_epu8(highest, _mm_srli_si128(highest, 1));
    state.highest = static_cast<unicode>(_mm_cvtsi128_si32(highest) & 0xFF);
    state.flags = _mm_movemask_epi8(slashes) != 0 ? 2 : 0;
    state.pieces = pieces;
    state.after_end = static_cast<unsigned>(_mm_movemask_epi8(ends_before)) >> 15;
  }
#endif
  {
    // The rest of the ASCII one byte at a time, still in one pass: short
    // texts, between inline elements, are most of a document's texts.
    const auto& low = scan_table();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    unicode highest = state.highest;
    unsigned flags = state.flags;
    size_t pieces = state.pieces;
    unsigned after_end = state.after_end;
    for (; i < data.size(); ++i) {
      const unicode c = bytes[i];
      if (c >= 0x80) break;
      out[i] = c;
      highest = std::max(highest, c);
      const unsigned f = low[c];
      flags |= f;
      pieces += (f & 1) | after_end;
      after_end = f & 1;
    }
    state = {highest, flags, pieces, after_end};
  }
  size_t written = i;
  if (i < data.size()) {
    // Past the first character from U+0080 on, one character at a time: the
    // letters of most scripts and the common punctuation take two or three
    // bytes, and a well-formed sequence of those is decoded here; anything
    // else stops the loop.
    const auto& low = scan_table();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t size = data.size();
    unicode highest = state.highest;
    unsigned flags = state.flags;
    size_t pieces = state.pieces;
    unsigned after_end = state.after_end;
    const auto continues = [&](size_t k) { return k < size && (bytes[k] & 0xC0) == 0x80; };
    while (i < size) {
      unicode c = bytes[i];
      if (c < 0x80) {
        ++i;
      } else if (c >= 0xC2 && c <= 0xDF && continues(i + 1)) {
        c = ((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
        i += 2;
      } else if (c >= 0xE0 && c <= 0xEF && continues(i + 1) && continues(i + 2)) {
        c = ((c & 0x0F) << 12) | (static_cast<unicode>(bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
        if (c < 0x800 || codepoint::is_surrogate(c)) break;  // not the shortest form, or no scalar value
        i += 3;
      } else {
        break;
      }
      out[written++] = c;
      scan_char(low, c, highest, flags, pieces, after_end);
    }
    state = {highest, flags, pieces, after_end};
  }
  if (i < data.size()) {
    // What is left starts where a character ended: its decoding is that part
    // of the whole text's.
    const size_t from = written;
    written += utf8::decode_into(data.substr(i), out + from);
    scan_more(state, std::span<const unicode>(out + from, written - from));
  }
  facts = facts_of_scan(state);
  return written;
}

namespace {

// The items white_space_text makes of a text at most, tabs in preserved
// white space apart: a separator per space and a piece per word, three
// times that in pre-wrap.
size_t items_bound(const text_facts& facts, white_space ws) {
  return ws == white_space::pre_wrap ? facts.items * size_t{3} : facts.items;
}

// The room the white-space step's output of a list needs, wrap
// opportunities after inline elements aside.
struct white_space_room {
  size_t operator()(const span_list& list) const {
    size_t n = 0;
    for (const span& s : list) {
      auto* t = std::get_if<span_alt::text>(&s);
      n += t ? items_bound(facts_of(chars_of(*t), &t->value), white_space::normal) : 1;
    }
    return n;
  }
};

// Where the word starting at `from` ends, and whether it holds a
// hyphen-minus or a character from U+00A0 on (the only ones the word's
// handling asks about): most words are neither, and are read once, with
// one table look-up a character.
struct word_scan {
  size_t end;
  bool look_closer;
};

// Below U+00A0: bit 0, white space (which ends a word); bit 1, the
// hyphen-minus. The white space must be the set codepoint::is_white_space
// answers for, which cannot be asked in a constant expression. The
// eight-character stride of plain_normal_text stops only at characters from
// U+0020 down, so it needs all white space to lie there.
constexpr auto word_chars = [] {
  std::array<std::uint8_t, 0xA0> t{};
  for (unicode c = 0; c < t.size(); ++c)
    t[c] = static_cast<std::uint8_t>((c == 0x9 || c == 0xA || c == 0xD || c == 0x20 ? 1 : 0) |
                                     (c == codepoint::hyphen_minus ? 2 : 0));
  return t;
}();
static_assert(
    [] {
      for (unicode c = 0x21; c < word_chars.size(); ++c)
        if ((word_chars[c] & 1) != 0) return false;
      return true;
    }(),
    "plain_normal_text's stride would run past white space above U+0020");

// The rest of a word from a character at `end` that is U+00A0 or above.
[[gnu::noinline]] word_scan scan_word_on(std::span<const unicode> text, size_t end, bool closer) {
  for (; end < text.size(); ++end) {
    const unicode c = text[end];
    if (c < word_chars.size()) {
      const unsigned f = word_chars[c];
      if ((f & 1) != 0) break;
      closer = closer || f != 0;
    } else {
      if (ends_word(c)) break;
      closer = true;
    }
  }
  return {end, closer};
}

// Out of line and calling nothing but the rare rest, so that its loop
// keeps its counters in registers: inside the large caller they live in
// memory.
[[gnu::noinline]] word_scan scan_word(std::span<const unicode> text, size_t from) {
  const unicode* chars = text.data();
  const size_t n = text.size();
  unsigned closer = 0;
  size_t end = from;
  for (; end < n; ++end) {
    const unicode c = chars[end];
    if (c >= word_chars.size()) return scan_word_on(text, end, closer != 0);
    const unsigned f = word_chars[c];
    if ((f & 1) != 0) break;
    closer |= f;
  }
  return {end, closer != 0};
}

// Tabs never give more separators than this, whatever tab-size says.
constexpr std::int64_t max_tab_spaces = 1000;

// white_space_text for untransformed text under white-space: normal whose
// characters all lie below U+00A0, which is nearly all running text: it
// holds only white space and words, so none of the tests for directional
// marks, zero-width and space-like characters can ever answer yes, and a
// word is read once. It makes the same items as the general loop. What it
// calls is built into it: out of line, putting a word in the list cost
// more than finding it.
[[gnu::noinline, gnu::flatten]] void plain_normal_text(const css::style::style& s, std::span<const unicode> text,
                                         const span_text* owner, span_text_store& store, bool& flag_out,
                                         span_list& out) {
  const unicode* const chars = text.data();
  const size_t n = text.size();
  // Held in locals, so that the loop keeps them in registers.
  bool flag = flag_out;
  // A word kept as it is points into the owner's block at this offset on;
  // bounding where the text ends keeps every offset below in 32 bits.
  const std::uint32_t base =
      owner != nullptr
          ? span_bound(static_cast<size_t>(chars + n - owner->block().get())) - static_cast<std::uint32_t>(n)
          : 0;
  // Until something is put here, the list ends as the text before left it,
  // perhaps with a breakable space-like character; after, it ends with a
  // space or a word.
  bool put = false;
  for (size_t i = 0; i < n;) {
    const unicode c = chars[i];
    assert(c < word_chars.size());
    if ((word_chars[c] & 1) != 0) {
      ++i;
      if (c == codepoint::carriage_return) continue;
      if (!flag) {
        out.emplace_back(std::in_place_type<span_alt::sep>, span_alt::sep{separator_alt::wrap_space{}});
        put = true;
      }
      flag = true;
      continue;
    }
    size_t end = i + 1;
    unsigned hyphen = word_chars[c];
#if defined(__SSE2__)
    // Eight characters at a time, narrowed to 16 bits (all lie below
    // U+00A0): the first one from U+0020 down ends the stride, and the
    // loop below tells white space from a control character there.
    {
      const __m128i above = _mm_set1_epi16(0x20), dash = _mm_set1_epi16(codepoint::hyphen_minus);
      for (; end + 8 <= n; end += 8) {
        const __m128i w = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + end)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + end + 4)));
        const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(w, above))) ^ 0xFFFFu;
        const auto dashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(w, dash)));
        if (low != 0) {
          const unsigned k = static_cast<unsigned>(std::countr_zero(low));  // twice the character's place
          if ((dashes & ((1u << k) - 1)) != 0) hyphen |= 2;
          end += k / 2;
          break;
        }
        if (dashes != 0) hyphen |= 2;
      }
    }
#endif
    for (; end < n; ++end) {
      assert(chars[end] < word_chars.size());
      const unsigned f = word_chars[chars[end]];
      if ((f & 1) != 0) break;
      hyphen |= f;
    }
    if (!put && is_breakable_charlike(out.empty() ? nullptr : &out.back())) {
      out.emplace_back(std::in_place_type<span_alt::sep>, span_alt::sep{separator_alt::wrap_opportunity{}});
      flag = false;
      put = true;
    }
    const std::span<const unicode> piece(chars + i, end - i);
    if (hyphen == 0) {
      if (owner != nullptr) {
        out.emplace_back(std::in_place_type<span_alt::text>,
                         span_alt::text{span_text(owner->block(), base + static_cast<std::uint32_t>(i),
                                                  static_cast<std::uint32_t>(end - i))});
      } else {
        store.expect(n - i);
        out.emplace_back(std::in_place_type<span_alt::text>, span_alt::text{store.copy(piece)});
      }
      flag = false;
      put = true;
    } else {
      store.expect(n - i);
      const size_t had = out.size();
      word_to_spans(white_space::normal, s, unicodes(piece.begin(), piece.end()), false, store,
                    [&](span&& item) { proc_text_space(flag, std::move(item), out); });
      put = put || out.size() != had;
    }
    i = end;
  }
  flag_out = flag;
}

// `owner`, when given, is the text span whose characters `input` lies in:
// a word kept as it is points into it; any other is copied into `store`.
// `known`, when given, are the facts of `input`, which its caller scanned.
void white_space_text(const css::style::style& s, std::span<const unicode> input, const span_text* owner,
                      span_text_store& store, bool& flag, span_list& out, const text_facts* known = nullptr) {
  unicodes replaced;
  std::span<const unicode> text = input;
  if (!s.text->zelvar_text_replace.empty()) {
    replaced = apply_text_replace(s.text->zelvar_text_replace, unicodes(input.begin(), input.end()));
    text = replaced;
    owner = nullptr;
    known = nullptr;
  }
  white_space ws = css::style::white_space(s);
  const bool transformed = css::style::text_transform(s) != css::text::text_transform::none;
  const text_facts facts = known != nullptr ? *known : facts_of(text, owner);
  {
    // The pieces to come, so that the list grows once (the walk has
    // usually made room for them already).
    const size_t pieces = items_bound(facts, ws);
    if (out.capacity() < out.size() + pieces) out.reserve(std::max(out.size() + pieces, out.capacity() * 2));
  }
  if (ws == white_space::normal && !transformed && facts.highest < word_chars.size()) {
    plain_normal_text(s, text, owner, store, flag, out);
    return;
  }
  // Items go through the collapsing as they are made. A space dropped by
  // it never follows a space-like character or stands in pre-wrap, so the
  // tests of the last item below see what they would see in the full list.
  auto emit = [&](span&& item) { proc_text_space(flag, std::move(item), out); };
  auto last = [&]() -> const span* { return out.empty() ? nullptr : &out.back(); };
  // Separators and plain words are made in their place in the list, with
  // the collapsing proc_text_space applies to them.
  auto push_sep = [&](separator sep) {
    const bool collapsible = std::holds_alternative<separator_alt::wrap_space>(sep) ||
                             std::holds_alternative<separator_alt::nowrap_space>(sep);
    const bool sets_flag = collapsible || std::holds_alternative<separator_alt::newline>(sep);
    if (!(collapsible && flag)) out.emplace_back(std::in_place_type<span_alt::sep>, span_alt::sep{std::move(sep)});
    flag = sets_flag;
  };
  auto is_directional_mark = [](unicode c) { return c == 0x200E || c == 0x200F; };
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unicode c = text[i];
    if (is_directional_mark(c)) {
      ++i;
      continue;
    }
    if (ws == white_space::normal && codepoint::is_white_space(c)) {
      // Text with a character from U+00A0 up, or transformed (other text
      // under white-space: normal takes plain_normal_text): every white
      // space character but a carriage return is one collapsible wrap space.
      ++i;
      if (c == codepoint::carriage_return) continue;
      if (!flag) out.emplace_back(std::in_place_type<span_alt::sep>, span_alt::sep{separator_alt::wrap_space{}});
      flag = true;
      continue;
    }
    if (codepoint::is_white_space(c) || c == codepoint::zero_width_space) {
      ++i;
      if (c == codepoint::carriage_return) continue;
      if (c == codepoint::zero_width_space) {
        if (wraps(ws)) push_sep(separator_alt::zwsp{});
        continue;
      }
      bool pre_wrap_space = ws == white_space::pre_wrap && (c == ' ' || c == '\t');
      if (pre_wrap_space && !is_sep(last())) push_sep(separator_alt::wrap_opportunity{});
      switch (ws) {
        case white_space::normal: break;  // taken above
        case white_space::nowrap: push_sep(separator_alt::nowrap_space{}); break;
        case white_space::pre_line:
          if (c == '\n') push_sep(separator_alt::newline{});
          else push_sep(separator_alt::wrap_space{});
          break;
        case white_space::pre:
        case white_space::pre_wrap:
          if (c == '\n') {
            push_sep(separator_alt::newline{});
          } else if (c == '\t') {
            std::int64_t count = std::clamp<std::int64_t>(css::style::tab_size(s), 0, max_tab_spaces);
            for (std::int64_t k = 0; k < count; ++k) push_sep(separator_alt::pre_space{});
          } else {
            push_sep(separator_alt::pre_space{});
          }
          break;
      }
      // The next character that counts, directional marks being removed.
      size_t next = i;
      while (next < n && is_directional_mark(text[next])) ++next;
      if (pre_wrap_space && (next == n || !(codepoint::is_white_space(text[next]) || text[next] == codepoint::zero_width_space)))
        push_sep(separator_alt::wrap_opportunity{});
      continue;
    }
    if (auto info = c >= 0xA0 ? charlike_space_info(c) : std::nullopt) {
      push_sep(separator_alt::charlike_space{c, width_of(*info)});
      ++i;
      continue;
    }
    // The word's end, and what the word holds: below U+00AD there is no
    // soft hyphen and below U+200E no directional mark.
    const word_scan scan = scan_word(text, i);
    const size_t end = scan.end;
    unicode highest = 0;
    bool hyphen_minus = false;
    // A soft hyphen or a directional mark: the word's handling takes it out
    // or cuts the word at it.
    bool soft_or_mark = false;
    if (scan.look_closer) {
      for (size_t k = i; k < end; ++k) {
        const unicode w = text[k];
        highest = std::max(highest, w);
        hyphen_minus = hyphen_minus || w == codepoint::hyphen_minus;
        soft_or_mark = soft_or_mark || w == 0xAD || is_directional_mark(w);
      }
    }
    const std::span<const unicode> piece = text.subspan(i, end - i);
    if (wraps(ws) && is_breakable_charlike(last())) push_sep(separator_alt::wrap_opportunity{});
    // An untransformed word with none of those, nor a hyphen-minus, is put
    // as it stands, whatever its script: word_to_spans would only copy it
    // whole. Words copied go into blocks as large as the rest of this text.
    if (!transformed && !hyphen_minus && !soft_or_mark) {
      if (!owner) store.expect(n - i);
      out.emplace_back(std::in_place_type<span_alt::text>,
                       span_alt::text{owner ? piece_of(*owner, piece) : store.copy(piece)});
      flag = false;
    } else {
      unicodes word(piece.begin(), piece.end());
      if (highest >= 0x200E) std::erase_if(word, is_directional_mark);
      store.expect(n - i);
      word_to_spans(ws, s, std::move(word), !hyphen_minus && highest < 0xAD, store, emit);
    }
    i = end;
  }
}

maybe_ends_with_charlike_space ends_with_charlike(const span_list& input) {
  // Lists still being searched, each with the number of spans left to look at.
  std::vector<std::pair<const span_list*, size_t>> stack = {{&input, input.size()}};
  while (!stack.empty()) {
    auto& [list, left] = stack.back();
    if (left == 0) {
      stack.pop_back();
      continue;
    }
    const span& s = (*list)[--left];
    if (std::holds_alternative<span_alt::outflow_block>(s)) continue;
    if (const span_list* inner = children_of(s)) {
      stack.push_back({inner, inner->size()});
      continue;
    }
    auto* sp = std::get_if<span_alt::sep>(&s);
    auto* c = sp ? std::get_if<separator_alt::charlike_space>(&sp->value) : nullptr;
    if (c) return ends_alt::charlike_space{c->ch};
    return ends_alt::no_space{};
  }
  return ends_alt::skip{};
}

// ends_with_charlike for a list whose container spans have known ends.
maybe_ends_with_charlike_space ends_of(const span_list& list,
                                      std::span<const std::pair<size_t, maybe_ends_with_charlike_space>> known) {
  auto next_known = known.rbegin();
  for (size_t i = list.size(); i-- > 0;) {
    const span& s = list[i];
    if (std::holds_alternative<span_alt::outflow_block>(s)) continue;
    if (children_of(s)) {
      while (next_known != known.rend() && next_known->first > i) ++next_known;
      if (next_known == known.rend() || next_known->first != i)
        throw abort::program_error("process_white_space: container span without its end");
      if (std::holds_alternative<ends_alt::skip>(next_known->second)) continue;
      return next_known->second;
    }
    auto* sp = std::get_if<span_alt::sep>(&s);
    auto* c = sp ? std::get_if<separator_alt::charlike_space>(&sp->value) : nullptr;
    if (c) return ends_alt::charlike_space{c->ch};
    return ends_alt::no_space{};
  }
  return ends_alt::skip{};
}

// The form-control block of an html input whose type is "hidden" in any
// ASCII case.
bool is_hidden_input(const span_alt::inline_block& b) {
  const block& blk = *b.block;
  if (!std::holds_alternative<bcontent_alt::form_control>(blk.block_content)) return false;
  auto* origin = std::get_if<element_origin_alt::element_origin>(&blk.block_element_origin);
  auto* info = origin ? std::get_if<element_info_alt::element>(&origin->stuff->element_info) : nullptr;
  if (!info || !info->value.element || dom::element_name(info->value.element) != xmlname::xmlname_html_input)
    return false;
  const std::string* type = dom::find_attribute_value(info->value.element, xmlname::xmlname_type);
  return type && keyword::ascii_lower(*type) == "hidden";
}

}  // namespace

linebreak_magic_level magic_level(const css::style::style& s) {
  if (css::style::zelvar_linebreak_magic(s) == css::text::zelvar_linebreak_magic::none)
    return linebreak_magic_level::no_magic;
  auto* set = std::get_if<css::fonts::numeric_set>(&css::style::font_variant_numeric(s).v);
  if (set && set->fractions != css::fonts::numeric_fractions::numeric_fractions_normal)
    return linebreak_magic_level::slash_frac_magic;
  return linebreak_magic_level::slash_magic;
}

word_break word_break_mode(const css::style::style& s) {
  white_space ws = css::style::white_space(s);
  if (ws == white_space::pre || ws == white_space::nowrap) return word_break::keep_all;
  return s.text->word_break;
}

namespace {

// The call of a footnote when it is an inline element holding text of its
// own, which both steps then treat like the text of any other inline
// element: its spaces, line feeds and soft hyphens are white space and
// break opportunities, not characters to draw. A call of a counter alone,
// or an inline block, has nothing to treat.
const nested_span* call_with_text(const span_alt::footnote& f) {
  const nested_span* call = f.call ? std::get_if<nested_span>(&**f.call) : nullptr;
  if (call == nullptr) return nullptr;
  // Mostly a flat list: the lists inside are kept only when there are any.
  std::vector<const span_list*> inner_lists;
  for (const span_list* list = &*call->span_content; list != nullptr;) {
    for (const span& s : *list) {
      if (std::holds_alternative<span_alt::text>(s) || std::holds_alternative<span_alt::sep>(s)) return call;
      if (const span_list* inner = children_of(s)) inner_lists.push_back(inner);
    }
    list = nullptr;
    if (!inner_lists.empty()) {
      list = inner_lists.back();
      inner_lists.pop_back();
    }
  }
  return nullptr;
}

span with_call(const span_alt::footnote& f, span call) {
  span_alt::footnote copy = f;
  copy.call = shared<span>(std::move(call));
  return copy;
}

// The break-opportunity step, one span at a time, for a walk whose context
// carries break settings.
struct break_step {
  const resource::loader::loader& engine;
  const log::log& g;
  break_state state;

  static break_settings enter(const span& s, const break_settings& outer) {
    if (auto* n = std::get_if<nested_span>(&s)) return settings_of(*n->span_style);
    return outer;
  }
  // Puts the pieces of a text span through `put`, as new spans or the span
  // itself when it stays whole; any other span goes as it is and ends the
  // text the next boundary looks back at.
  template <class Put>
  void visit(const span& s, const break_settings& set, Put put) {
    if (auto* t = std::get_if<span_alt::text>(&s)) {
      break_text(
          engine, g, set, chars_of(*t), &t->value, state,
          [&](std::span<const unicode> piece, const text_facts* whole) {
            if (whole) put(s);
            else if (lies_in(t->value, piece)) put(text_span(piece_of(t->value, piece)));
            else put(text_span(textbuf::textbuf{unicodes(piece.begin(), piece.end())}));
          },
          [&](const separator& found) { put(sep_span(found)); });
      return;
    }
    other(s, put);
  }
  template <class Put>
  void other(const span& s, Put put) {
    // The call's text is looked at on its own: the footnote stands in the
    // text as if it were not there, for the boundary across it.
    if (const auto* f = std::get_if<span_alt::footnote>(&s)) {
      if (const nested_span* call = call_with_text(*f)) {
        const spans done = insert_break_opportunities(engine, g, call->span_style.ptr(), word_break::keep_all,
                                                      std::nullopt, spans(span_list{**f->call}));
        put(with_call(*f, done->front()));
        return;
      }
    }
    put(s);
    if (auto* b = std::get_if<span_alt::inline_block>(&s)) {
      if (!inline_block_in_flow(*b)) return;
    } else if (std::holds_alternative<span_alt::outflow_block>(s) || std::holds_alternative<span_alt::footnote>(s)) {
      return;
    }
    state.has_previous = false;
    state.boundary = word_break::keep_all;
  }
  // After a nested span the next boundary follows the enclosing style.
  void leave(const span& owner, const break_settings& parent) {
    if (std::holds_alternative<nested_span>(owner)) state.boundary = parent.mode;
  }
};

// The white-space step, one span at a time.
struct white_space_step {
  // Whether a collapsible space before would swallow the next one.
  bool flag;
  // Where the words that are not pieces of a text span go.
  span_text_store store{};

  // What each container span in the output ends with, by its place in its
  // list, so that no test looks deeper than one level. The open lists'
  // entries follow one another, the innermost last: each list's own start
  // at `ends_from` of its context.
  using container_end = std::pair<size_t, maybe_ends_with_charlike_space>;
  scratch_vector<container_end> own_ends{};
  std::vector<container_end>& ends = *own_ends;

  struct context {
    const css::style::style* style;
    size_t ends_from = 0;
  };

  context enter(const span& s, const context& outer) const {
    if (auto* n = std::get_if<nested_span>(&s)) return context{&*n->span_style, ends.size()};
    return context{outer.style, ends.size()};
  }
  // Copies a span it is lent, moves one it is given.
  template <class S>
  void visit(S&& s, const context& ctx, span_list& out) {
    if (auto* t = std::get_if<span_alt::text>(&s)) {
      white_space_text(*ctx.style, chars_of(*t), &t->value, store, flag, out);
      return;
    }
    if (std::holds_alternative<span_alt::sep>(s)) {
      span item(std::forward<S>(s));
      proc_text_space(flag, std::move(item), out);
      return;
    }
    if (std::holds_alternative<span_alt::outflow_block>(s)) {
      out.push_back(std::forward<S>(s));
      return;
    }
    // The call stands in the text where the footnote is, and its spaces
    // collapse with those around it. A breakable space-like character at
    // its end lets the line break after the whole call.
    if (const auto* f = std::get_if<span_alt::footnote>(&s); f && call_with_text(*f)) {
      auto [after, done] = process_white_space(*ctx.style, flag, spans(span_list{**f->call}));
      flag = after;
      out.push_back(with_call(*f, done->front()));
      out.insert(out.end(), done->begin() + 1, done->end());
      return;
    }
    if (auto* b = std::get_if<span_alt::inline_block>(&s)) {
      if (!inline_block_in_flow(*b)) {
        out.push_back(std::forward<S>(s));
        return;
      }
      // A hidden form input takes no room: a space before it goes after it,
      // so that it never ends up alone at the start of a line.
      if (is_hidden_input(*b) && is_sep_of<separator_alt::wrap_space>(out.empty() ? nullptr : &out.back())) {
        span space = std::move(out.back());
        out.pop_back();
        out.push_back(std::forward<S>(s));
        flag = false;
        proc_text_space(flag, std::move(space), out);
        return;
      }
    }
    // The bidi rebuild hands an element that holds no text on whole, as it
    // is: its end is noted here, as leave notes that of an element rebuilt,
    // for the test of what its list ends with.
    if (const span_list* inner = children_of(s)) ends.push_back({out.size(), ends_with_charlike(*inner)});
    out.push_back(std::forward<S>(s));
    flag = false;
  }
  // Puts the rebuilt container into its parent's output.
  // A span it is lent is copied, one it is given is moved.
  template <class S>
  void leave(S&& owner, const context& done_ctx, span_list done_out, span_list& parent_out) {
    const maybe_ends_with_charlike_space last =
        ends_of(done_out, std::span<const container_end>(ends).subspan(done_ctx.ends_from));
    ends.resize(done_ctx.ends_from);
    // A breakable space-like character at the end of an inline element
    // lets the line break after the element, not only inside it.
    bool wrap_after = false;
    if (auto* c = std::get_if<ends_alt::charlike_space>(&last); c && wraps(css::style::white_space(*done_ctx.style))) {
      auto info = charlike_space_info(c->ch);
      wrap_after = info && info->breakable;
    }
    ends.push_back({parent_out.size(), last});
    parent_out.push_back(with_content(std::forward<S>(owner), std::move(done_out)));
    if (wrap_after) parent_out.push_back(sep_span(separator_alt::wrap_opportunity{}));
  }
};

// Both steps in one pass: the pieces break_text makes of a text go
// straight through the white-space step, so the span tree is rebuilt once
// instead of twice. The same result as the two walks one after the other.
// It takes the tree as a sink, from a walk of a span tree or from the bidi
// rebuild as that makes the tree.
class breaks_and_space final : public span_sink {
 public:
  breaks_and_space(const resource::loader::loader& engine, const log::log& g, const css::style::style_ptr& style)
      : breaks_{engine, g, break_state{false, 0, word_break::keep_all}}, space_{true} {
    level& top = stack_.emplace_back();
    top.ctx = {settings_of(*style), {&*style}};
  }
  void reserve(const span_list& like) { stack_.back().out.reserve(white_space_room{}(like)); }
  // A container span lent for as long as it is open.
  void open_lent(const span& owner, const span_list& content) { push(&owner, nullptr, &content); }
  // A container span given up: at its close it is moved into the output,
  // not copied.
  void open_given(span& owner, const span_list& content) {
    push(&owner, nullptr, &content);
    stack_.back().given = &owner;
  }
  void open(span owner, const span_list* room) override { push(nullptr, &owner, room); }
  void text(std::span<const unicode> chars, const span_text* owner) override {
    level& f = stack_.back();
    break_text(
        breaks_.engine, breaks_.g, f.ctx.breaks, chars, owner, breaks_.state,
        [&](std::span<const unicode> piece, const text_facts* whole) {
          const span_text* in = owner != nullptr && lies_in(*owner, piece) ? owner : nullptr;
          white_space_text(*f.ctx.space.style, piece, in, space_.store, space_.flag, f.out, whole);
        },
        [&](const separator& found) { proc_text_space(space_.flag, sep_span(found), f.out); });
  }
  void chars_to_come(size_t n) override { space_.store.expect(n); }
  void other(const span& s) override {
    level& f = stack_.back();
    breaks_.other(s, [&](const span& p) { space_.visit(p, f.ctx.space, f.out); });
  }
  // The finished level is read where it stands, and dropped last: a level
  // is moved nowhere.
  void close() override {
    level& done = stack_.back();
    level& parent = stack_[stack_.size() - 2];
    trim_spare(done.out);
    breaks_.leave(done.owner(), parent.ctx.breaks);
    if (done.given != nullptr) space_.leave(std::move(*done.given), done.ctx.space, std::move(done.out), parent.out);
    else if (done.lent != nullptr) space_.leave(*done.lent, done.ctx.space, std::move(done.out), parent.out);
    else space_.leave(std::move(*done.own), done.ctx.space, std::move(done.out), parent.out);
    stack_.pop_back();
  }
  spans take() {
    trim_spare(stack_.front().out);
    return spans(std::move(stack_.front().out));
  }

 private:
  struct context {
    break_settings breaks;
    white_space_step::context space;
  };
  struct level {
    span_list out;
    // The container span when it is held here, else the one lent: most
    // are lent, and an empty holder costs nothing to keep.
    std::optional<span> own;
    const span* lent = nullptr;
    context ctx{};
    span* given = nullptr;  // the one lent, when it is given up too
    const span& owner() const { return lent != nullptr ? *lent : *own; }
  };
  // A level for the span `lent`, or for `own`, which it takes.
  void push(const span* lent, span* own, const span_list* room) {
    const span& owner = lent != nullptr ? *lent : *own;
    const context outer = stack_.back().ctx;
    level& l = stack_.emplace_back();
    l.ctx = {break_step::enter(owner, outer.breaks), space_.enter(owner, outer.space)};
    l.lent = lent;
    if (lent == nullptr) l.own.emplace(std::move(*own));
    if (room != nullptr) l.out.reserve(white_space_room{}(*room));
  }

  break_step breaks_;
  white_space_step space_;
  scratch_vector<level> own_stack_;
  std::vector<level>& stack_ = *own_stack_;
};

// The spans of a tree through both steps, in document order. `given`,
// when set, is `input` itself given up by the caller: its own container
// spans are moved into the result (those nested in them are shared, and
// copied).
spans breaks_and_white_space(const resource::loader::loader& engine, const log::log& g,
                             const css::style::style_ptr& style, const span_list& input,
                             span_list* given = nullptr) {
  breaks_and_space sink(engine, g, style);
  sink.reserve(input);
  // The lists being read, each with the place reached.
  scratch_vector<std::pair<const span_list*, size_t>> own_stack;
  std::vector<std::pair<const span_list*, size_t>>& stack = *own_stack;
  stack.push_back({&input, 0});
  while (true) {
    auto& [list, i] = stack.back();
    if (i == list->size()) {
      stack.pop_back();
      if (stack.empty()) return sink.take();
      sink.close();
      continue;
    }
    const span& s = (*list)[i++];
    if (const span_list* inner = children_of(s)) {
      if (given != nullptr && stack.size() == 1) sink.open_given((*given)[i - 1], *inner);
      else sink.open_lent(s, *inner);
      stack.push_back({inner, 0});
      continue;
    }
    if (auto* t = std::get_if<span_alt::text>(&s)) sink.text(chars_of(*t), &t->value);
    else sink.other(s);
  }
}

}  // namespace

spans insert_break_opportunities(const resource::loader::loader& engine, const log::log& g,
                                 const css::style::style_ptr& style, word_break boundary_mode,
                                 std::optional<unicode> previous, const spans& input) {
  using frame = walk_frame<break_settings>;
  break_step breaks{engine, g, break_state{previous.has_value(), previous.value_or(0), boundary_mode}};
  auto visit = [&](const span& s, frame& f) {
    breaks.visit(s, f.ctx, [&](auto&& p) { f.out.push_back(std::forward<decltype(p)>(p)); });
  };
  auto leave = [&](frame& done, frame& parent) {
    parent.out.push_back(with_content(*done.owner, std::move(done.out)));
    breaks.leave(*done.owner, parent.ctx);
  };
  return spans(walk_spans(*input, settings_of(*style), break_step::enter, visit, leave));
}

maybe_ends_with_charlike_space ends_with_charlike_space(const spans& input) { return ends_with_charlike(*input); }

std::pair<bool, spans> process_white_space(const css::style::style& style, bool collapse, const spans& input) {
  using frame = walk_frame<white_space_step::context>;
  white_space_step space{collapse};
  auto visit = [&](const span& s, frame& f) { space.visit(s, f.ctx, f.out); };
  auto leave = [&](frame& done, frame& parent) {
    space.leave(*done.owner, done.ctx, std::move(done.out), parent.out);
  };
  auto enter = [&](const span& s, const white_space_step::context& outer) { return space.enter(s, outer); };
  span_list result = walk_spans(*input, white_space_step::context{&style}, enter, visit, leave);
  return {space.flag, spans(std::move(result))};
}

textbuf::textbuf apply_text_transform(const css::style::style& s, const textbuf::textbuf& word) {
  return textbuf::textbuf{transform_word(css::style::text_transform(s), word.tb)};
}

result<std::pair<space_width, bool>> charlike_space_width(unicode c) {
  auto info = charlike_space_info(c);
  if (!info) return make_error("charlike_space_width: not a space-like character: " + codepoint::to_u_plus(c));
  return std::pair<space_width, bool>{width_of(*info), info->breakable};
}

namespace {

// Whether this process may run on more than one processor. Opening ahead
// pays only where another processor opens the dictionary while this one
// prepares: on a single one the opening thread takes its time from
// preparation and gains nothing, and the first hyphenation opens the
// dictionary itself.
bool spare_processor() {
  static const bool spare = thread_util::usable_processors() > 1;
  return spare;
}

// Text that layout will hyphenate: its dictionary search's spell dictionary
// starts opening now, while the rest of the document is prepared. Texts in
// a row mostly share a style, which is then looked at only once.
void open_hyphenation_ahead(const resource::loader::loader& engine, const css::style::style& s) {
  if (!spare_processor()) return;
  thread_local const css::style::style* last = nullptr;
  if (&s == last) return;
  last = &s;
  if (css::style::hyphens(s) != css::text::hyphens::auto_ || !s.zelvar_lang_value ||
      !std::holds_alternative<css::text::patterns_url>(css::style::hyphenate_patterns(s).v))
    return;
  hyphen_dict::open_search_ahead(engine, language_tag::to_string(*s.zelvar_lang_value));
}

}  // namespace

namespace {

spans text_to_spans_of(const resource::loader::loader& engine, const log::log& g, const css::style::style_ptr& style,
                       const std::vector<span>& input, std::vector<span>* given) {
  open_hyphenation_ahead(engine, *style);
  css::box::direction dir = css::style::direction(*style);
  int base = dir == css::box::direction::rtl ? 1 : 0;
  override o;
  if (css::style::unicode_bidi(*style) == css::box::unicode_bidi::bidi_override) o = dir;
  else if (dir != css::box::direction::rtl &&
           std::none_of(input.begin(), input.end(), [](const span& s) { return needs_bidi(s); }))
    return breaks_and_white_space(engine, g, style, input, given);
  // The resolved tree goes straight into the break and white-space step as
  // it is made.
  breaks_and_space sink(engine, g, style);
  sink.reserve(input);
  if (!resolve_bidi_into(style, base, o, input, sink)) return breaks_and_white_space(engine, g, style, input, given);
  return sink.take();
}

}  // namespace

spans text_to_spans(const resource::loader::loader& engine, const log::log& g, const css::style::style_ptr& style,
                    const std::vector<span>& input) {
  return text_to_spans_of(engine, g, style, input, nullptr);
}

spans text_to_spans_given(const resource::loader::loader& engine, const log::log& g,
                          const css::style::style_ptr& style, std::vector<span>& input) {
  return text_to_spans_of(engine, g, style, input, &input);
}

spans text_to_spans(const resource::loader::loader& engine, const log::log& g, const css::style::style_ptr& style,
                    const spans& input) {
  return text_to_spans(engine, g, style, *input);
}

}  // namespace zelvar::prepack::text
