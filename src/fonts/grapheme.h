#pragma once
// Graphemes: what layout measures and painting draws of shaped text. Every
// mark rides on the glyph it is attached to, and every value is in em (font
// size 1). A grapheme's glyph is shared: the glyph cache of its used font
// holds the one record, and copies only change flags or, for a use whose
// text the record does not give, carry that use's own text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fonts/fonts.h"

namespace zelvar::fonts {

// A glyph's colour or bitmap image; see fonts/glyph_image.h.
struct glyph_image;

struct shaped_glyph {
  ::zelvar::fonts::glyph glyph;   // font, id and advances per unit of font size
  int advance = 0;      // the horizontal advance in font units
  char32_t origin = 0;  // the code point it was mapped from; 0 for a substitution's glyph
  std::u32string unicodes;
  bool small_caps = false, is_vert_alt = false, fake_bold = false, fake_italic = false;
  // Set on a use's own copy whose text is not the text the font's record
  // gives the glyph: one glyph can stand for different texts (an f drawn
  // for "f" and as the first half of a decomposed U+FB01), and the text
  // layer maps a glyph to one text only, so such a use carries its own.
  // Set as well on a record made for a use with no text (the i of that
  // U+FB01): the record gives no text yet, so its uses carry their own
  // (none), and the first use with text gives the record that text.
  bool own_text = false;
  // Set on a use's own copy inside a cluster whose glyphs are drawn in
  // another order than its characters (a vowel sign drawn before its
  // consonant, a reph after the cluster): read one after the other, the
  // glyphs would give the characters in drawing order. The cluster's first
  // glyph drawn carries the cluster's characters in text order, the others
  // none, and the text layer reads the copy as that in place of `unicodes`,
  // which layout keeps reading glyph by glyph.
  bool reordered = false;
  std::u32string cluster_text;
  uint8_t variation = 0;  // 0, 1, 2, 3, 15 or 16
  // The image an emoji or SVG glyph is drawn with in place of its outline.
  std::shared_ptr<const glyph_image> image;
  friend bool operator==(const shaped_glyph&, const shaped_glyph&) = default;
};

// Whether the text layer, which maps a glyph by its font's record, reads
// `text` for it: the record's characters, or failing those the one it was
// mapped from.
inline bool record_reads_as(const shaped_glyph& record, std::u32string_view text) {
  if (!record.unicodes.empty()) return record.unicodes == text;
  if (record.origin != 0) return text.size() == 1 && text[0] == record.origin;
  return text.empty();
}

struct point {
  double x = 0, y = 0;
  friend bool operator==(const point&, const point&) = default;
};
struct adjust_none {
  friend bool operator==(const adjust_none&, const adjust_none&) = default;
};
struct adjust_distance {
  double dx = 0, dy = 0;
  friend bool operator==(const adjust_distance&, const adjust_distance&) = default;
};
struct adjust_anchor {
  point first, second;
  friend bool operator==(const adjust_anchor&, const adjust_anchor&) = default;
};
using mark_adjust = std::variant<adjust_none, adjust_anchor>;

// Layout keeps millions of graphemes (every laid-out line joins an array of
// its own), and nearly all of them are plain: no placement, no marks. So
// the two rare parts lie out of line behind one pointer each, and a plain
// grapheme is its glyph, its kerning and two null pointers. Both parts copy
// deeply and compare by value, so copies and equality mean what they would
// with the parts held in place.

// A glyph's own placement: none, a distance, or the two points that bring
// it onto the previous glyph.
class place_adjust {
 public:
  using value_type = std::variant<adjust_none, adjust_distance, adjust_anchor>;
  place_adjust() = default;
  place_adjust(adjust_none) {}
  place_adjust(const adjust_distance& d) : held_(std::make_unique<const value_type>(d)) {}
  place_adjust(const adjust_anchor& a) : held_(std::make_unique<const value_type>(a)) {}
  place_adjust(const place_adjust& o) : held_(o.held_ ? std::make_unique<const value_type>(*o.held_) : nullptr) {}
  place_adjust(place_adjust&&) noexcept = default;
  place_adjust& operator=(const place_adjust& o) {
    if (this != &o) held_ = o.held_ ? std::make_unique<const value_type>(*o.held_) : nullptr;
    return *this;
  }
  place_adjust& operator=(place_adjust&&) noexcept = default;

  // The placement as a variant; a plain grapheme's is one shared adjust_none.
  const value_type& value() const { return held_ ? *held_ : none_value(); }
  friend bool operator==(const place_adjust& a, const place_adjust& b) { return a.value() == b.value(); }

 private:
  static const value_type& none_value() {
    static const value_type none;
    return none;
  }
  std::unique_ptr<const value_type> held_;  // never adjust_none: that is null
};

struct grapheme;

// The marks attached to a glyph, each with its placement on it, in order.
// A mark carries the marks stacked on it, so a stack of combining marks is
// as deep as it is tall; copying, comparing and destroying one walk it with
// a stack of their own, never a call per level. A list without marks below
// its own stays on the plain member-wise path.
class mark_list {
 public:
  using value_type = std::pair<grapheme, mark_adjust>;
  using items_type = std::vector<value_type>;
  mark_list() = default;
  mark_list(items_type items);
  mark_list(const mark_list& o);
  mark_list(mark_list&&) noexcept = default;
  mark_list& operator=(const mark_list& o);
  mark_list& operator=(mark_list&& o) noexcept;
  ~mark_list();

  // The marks as a vector; a plain grapheme's is one shared empty vector.
  const items_type& items() const;
  operator const items_type&() const { return items(); }
  bool empty() const;
  std::size_t size() const;
  const value_type& operator[](std::size_t i) const;
  items_type::const_iterator begin() const;
  items_type::const_iterator end() const;
  items_type::const_reverse_iterator rbegin() const;
  items_type::const_reverse_iterator rend() const;
  friend bool operator==(const mark_list& a, const mark_list& b);

 private:
  static std::unique_ptr<items_type> copy_of(const items_type& from);
  static bool same_items(const items_type& a, const items_type& b);
  void release() noexcept;
  std::unique_ptr<items_type> held_;  // never an empty vector: that is null
};

struct grapheme {
  std::shared_ptr<const shaped_glyph> base_glyph;
  place_adjust place;
  double kerning = 0;  // em
  mark_list marks;
  friend bool operator==(const grapheme&, const grapheme&) = default;
};
static_assert(sizeof(grapheme) == 40, "a grapheme is its glyph, its kerning and two pointers");

// Calls visit on g, then on each of its marks in order, depth first (the
// marks stacked on a mark come right after it), until visit returns true;
// says whether it did. The levels wait on a stack of its own.
template <class Visit>
bool walk_in_order(const grapheme& g, Visit&& visit);

inline mark_list::mark_list(items_type items)
    : held_(items.empty() ? nullptr : std::make_unique<items_type>(std::move(items))) {}
inline mark_list::mark_list(const mark_list& o) : held_(o.held_ ? copy_of(*o.held_) : nullptr) {}
inline mark_list& mark_list::operator=(const mark_list& o) {
  if (this != &o && (held_ || o.held_)) *this = mark_list(o);
  return *this;
}
inline mark_list& mark_list::operator=(mark_list&& o) noexcept {
  // The old marks go through release, not through the pointer's own reset.
  if (this != &o) {
    mark_list old(std::move(*this));
    held_ = std::move(o.held_);
  }
  return *this;
}
inline mark_list::~mark_list() {
  if (held_) release();
}
inline const mark_list::items_type& mark_list::items() const {
  static const items_type none;
  return held_ ? *held_ : none;
}
inline bool mark_list::empty() const { return held_ == nullptr; }
inline std::size_t mark_list::size() const { return held_ ? held_->size() : 0; }
inline const mark_list::value_type& mark_list::operator[](std::size_t i) const { return (*held_)[i]; }
inline mark_list::items_type::const_iterator mark_list::begin() const { return items().begin(); }
inline mark_list::items_type::const_iterator mark_list::end() const { return items().end(); }
inline mark_list::items_type::const_reverse_iterator mark_list::rbegin() const { return items().rbegin(); }
inline mark_list::items_type::const_reverse_iterator mark_list::rend() const { return items().rend(); }
inline bool operator==(const mark_list& a, const mark_list& b) {
  if (!a.held_ || !b.held_) return a.held_ == b.held_;
  return mark_list::same_items(*a.held_, *b.held_);
}

template <class Visit>
bool walk_in_order(const grapheme& g, Visit&& visit) {
  if (visit(g)) return true;
  if (g.marks.empty()) return false;
  std::vector<std::pair<const mark_list*, std::size_t>> pending{{&g.marks, 0}};
  while (!pending.empty()) {
    auto& [list, next] = pending.back();
    if (next == list->size()) {
      pending.pop_back();
      continue;
    }
    const grapheme& m = (*list)[next++].first;
    if (visit(m)) return true;
    if (!m.marks.empty()) pending.emplace_back(&m.marks, 0);
  }
  return false;
}

}  // namespace zelvar::fonts
