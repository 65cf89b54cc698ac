// Bidi resolution over a paragraph's spans. The spans are flattened into
// units (one per character of text, one per other span) that carry their
// bidi class, explicit level and innermost enclosing span; the shared
// resolver of the text analysis library settles weak and neutral types and
// implicit levels; the tree is then rebuilt in logical order. Enclosing
// spans are kept in a table whose entries know their parent and the range
// of units they cover, so every walk below runs on explicit stacks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <list>

#include "base/abort.h"
#include "css/props/counter_styles.h"
#include "prepack/scratch.h"
#include "prepack/text.h"
#include "prepack/text_sink.h"
#include "unicode/bidi.h"
#include "unicode/bidi_rules.h"

namespace zelvar::prepack::text {

namespace {

using span_list = std::vector<span>;
using zelvar::unicode::bidi::bidi_class;
using box_direction = css::box::direction;

bool style_opens_level(const css::style::style& s) {
  return css::style::direction(s) == box_direction::rtl ||
         css::style::unicode_bidi(s) != css::box::unicode_bidi::normal;
}

// Right-to-left letters need bidi; so do Arabic-Indic digits, which sit at
// a raised level even in left-to-right text (two of them around a space
// show in reverse order), and embedding controls, which only resolution
// takes out of the text.
constexpr unicode first_rtl_block = 0x0590;

bool char_needs_bidi(unicode c) {
  // No character before the Hebrew block is right-to-left, an Arabic digit or
  // an embedding control; most text is answered here without a lookup.
  if (c < first_rtl_block) return false;
  bidi_class b = zelvar::unicode::bidi::char_bidi_class(c);
  return b == bidi_class::r || b == bidi_class::al || b == bidi_class::an ||
         (b >= bidi_class::lre && b <= bidi_class::pdf);
}

// Whether any character of the text needs bidi. Most text has no character
// from the Hebrew block on: the scan only compares until it meets one, and
// a text whose facts are known stops below it without a scan.
bool text_needs_bidi(const span_text& t) {
  if (auto f = t.facts(); f && f->highest < first_rtl_block) return false;
  for (unicode c : t.chars())
    if (c >= first_rtl_block && char_needs_bidi(c)) return true;
  return false;
}

// One unit of the flattened paragraph: a span kept whole, or a run of
// characters of one text span. Neighbouring characters of one strong or
// neutral class resolve alike under every rule applied here (the rules that
// look at single neighbours, W4's separators and W1's marks, are never
// joined), so such a run is one unit: an ordinary paragraph has a few
// units per word, not one per character.
struct unit {
  const span* other = nullptr;  // the span kept whole, or none for characters
  const unicode* chars = nullptr;
  const span_text* text = nullptr;  // the text span holding `chars`
  std::uint32_t n = 0;  // characters from `chars`
  bidi_class cls = bidi_class::on;
  // Whether a character of it may have a mirrored form: only those of class
  // ON have one, so units of any other class are the same mirrored or not.
  bool may_mirror = false;
  int level = 0;
  int style = -1;  // innermost enclosing entry, -1 for none
};

// An enclosing span: a nested span or an expansion text span.
struct entry {
  const span* owner;
  int parent;
  size_t first = 0, end = 0;  // the units it covers
  std::vector<int> children;  // entries directly inside that cover units, in order
};

// Its lists are the thread's own while it lives (see scratch.h).
struct flat {
  scratch_vector<unit> own_units;
  scratch_vector<entry> own_entries;
  scratch_vector<int> own_top;
  std::vector<unit>& units = *own_units;
  std::vector<entry>& entries = *own_entries;
  std::vector<int>& top = *own_top;  // entries directly at the top that cover units
  std::list<span> made;  // spans made here (footnotes with a resolved call); empty costs nothing
};

int next_level(int level, box_direction d) {
  if (d == box_direction::rtl) return level % 2 == 0 ? level + 1 : level + 2;
  return level % 2 == 0 ? level + 2 : level + 1;
}

// The bidi classes of ASCII, most of any text, from a table filled from
// the same data once.
using ascii_classes = std::array<bidi_class, 0x80>;
const ascii_classes& ascii_class_table() {
  static const ascii_classes table = [] {
    ascii_classes t{};
    for (unicode k = 0; k < 0x80; ++k) t[k] = zelvar::unicode::bidi::char_bidi_class(k);
    return t;
  }();
  return table;
}

// The bidi class of a character, given the ASCII table: a loop over text
// fetches the table once, not through the guard of its first use at every
// character.
bidi_class class_of(const ascii_classes& ascii, unicode c) {
  return c < 0x80 ? ascii[c] : zelvar::unicode::bidi::char_bidi_class(c);
}

bool is_embedding_control(bidi_class c) { return c >= bidi_class::lre && c <= bidi_class::pdf; }

// Classes whose neighbouring characters may share one unit.
bool joins_runs(bidi_class c) {
  return c == bidi_class::l || c == bidi_class::r || c == bidi_class::al || c == bidi_class::ws ||
         c == bidi_class::on;
}

bidi_class strong_of(box_direction d) { return d == box_direction::rtl ? bidi_class::r : bidi_class::l; }

bidi_class explicit_class(const css::style::style& s) {
  if (css::style::unicode_bidi(s) == css::box::unicode_bidi::normal) return bidi_class::on;
  return strong_of(css::style::direction(s));
}

bidi_class counter_class(const counter_content& c) {
  const css::counter_styles::counter_style* style = nullptr;
  std::visit([&](const auto& alt) {
    using T = std::decay_t<decltype(alt)>;
    if constexpr (std::is_same_v<T, counter_content_alt::target_counter>) style = &alt.target_counter_type;
    else style = &alt.style;
  }, c);
  if (*style == css::counter_styles::decimal_style()) return bidi_class::en;
  unicodes one = css::counter_styles::format_counter(*style, 1);
  if (one.empty()) return bidi_class::on;
  return zelvar::unicode::bidi::char_bidi_class(one.front());
}

// A span keeps its level in a byte: levels stop one past the deepest
// embedding, far below a byte's bound.
std::int8_t level_byte(int level) {
  static_assert(bidi_rules::max_depth + 1 <= 127);
  if (level < 0 || level > bidi_rules::max_depth + 1) abort::abort("bidi_wrapper: embedding level out of range");
  return static_cast<std::int8_t>(level);
}

nested_span bidi_wrapper(const css::style::style_ptr& style, int level, span_list content) {
  nested_span n;
  n.span_content = spans(std::move(content));
  n.span_style = css::style::anonymous_box_style(style);
  n.span_direction = level_byte(level);
  n.span_element_origin = element_origin{element_origin_alt::bidi_span{}};
  n.span_type = element_type_alt::original{};
  return n;
}

// Upper bounds of the units a span list flattens into and of its
// enclosing spans, so that the lists of units and entries are allocated
// once.
// A pending list the thread keeps between calls is dropped once a huge
// paragraph has grown it past this.
constexpr size_t reused_pending = 4096;

struct flat_bounds {
  size_t units = 0;
  size_t entries = 0;
};

flat_bounds bounds_of(const span_list& input) {
  flat_bounds b;
  // The thread's own list, reused: nothing below walks another paragraph.
  thread_local std::vector<const span_list*> pending;
  if (pending.capacity() > reused_pending) std::vector<const span_list*>().swap(pending);
  pending.assign(1, &input);
  while (!pending.empty()) {
    const span_list& list = *pending.back();
    pending.pop_back();
    for (const span& s : list) {
      ++b.units;  // an empty container stands as one unit
      if (auto* t = std::get_if<span_alt::text>(&s)) {
        b.units += chars_of(*t).size();
      } else if (auto* ns = std::get_if<nested_span>(&s)) {
        ++b.entries;
        pending.push_back(&*ns->span_content);
      } else if (auto* e = std::get_if<span_alt::expansion_text_span>(&s)) {
        ++b.entries;
        pending.push_back(&*e->expansion_text_content);
      }
    }
  }
  return b;
}

void flatten(flat& r, const css::style::style_ptr& style, int base_level, override o, const span_list& input) {
  struct frame {
    const span_list* list;
    size_t i;
    int level;
    override dir;
    bool overflow;  // above the deepest level: no further bidi effect
    int entry;      // -1 at the top
    int outer_level;
    const css::style::style_ptr* style;  // the style being processed
  };
  {
    const flat_bounds b = bounds_of(input);
    r.units.reserve(b.units);
    r.entries.reserve(b.entries);
    r.top.reserve(b.entries);
  }
  scratch_vector<frame> own_stack;
  std::vector<frame>& stack = *own_stack;
  stack.push_back({&input, 0, base_level, o, false, -1, base_level, &style});
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.i == f.list->size()) {
      frame done = f;
      stack.pop_back();
      if (done.entry < 0) continue;
      entry& e = r.entries[static_cast<size_t>(done.entry)];
      e.end = r.units.size();
      if (e.first == e.end) {
        // An empty span stands as one unit at the level outside it.
        bidi_class cls = bidi_class::on;
        if (auto* n = std::get_if<nested_span>(e.owner); n && !done.overflow) cls = explicit_class(*n->span_style);
        r.units.push_back({e.owner, nullptr, nullptr, 0, cls, false, done.outer_level, e.parent});
      } else {
        (e.parent < 0 ? r.top : r.entries[static_cast<size_t>(e.parent)].children).push_back(done.entry);
      }
      continue;
    }
    const span& s = (*f.list)[f.i++];
    auto open = [&](const span_list& content, std::optional<box_direction> opens, bool sets_override,
                    const css::style::style_ptr* inner_style) {
      frame inner{&content, 0, f.level, f.dir, f.overflow, static_cast<int>(r.entries.size()), f.level, inner_style};
      if (opens && !f.overflow) {
        int next = next_level(f.level, *opens);
        if (next > bidi_rules::max_depth) {
          inner.overflow = true;
        } else {
          inner.level = next;
          inner.dir = sets_override ? override(*opens) : std::nullopt;
        }
      }
      r.entries.push_back({&s, f.entry, r.units.size(), 0, {}});
      stack.push_back(inner);
    };
    if (auto* n = std::get_if<nested_span>(&s)) {
      const css::style::style& ns = *n->span_style;
      auto ub = css::style::unicode_bidi(ns);
      std::optional<box_direction> opens;
      if (ub != css::box::unicode_bidi::normal) opens = css::style::direction(ns);
      open(*n->span_content, opens, ub == css::box::unicode_bidi::bidi_override, &n->span_style.ptr());
      continue;
    }
    if (auto* e = std::get_if<span_alt::expansion_text_span>(&s)) {
      open(*e->expansion_text_content, css::style::direction(**f.style), false, f.style);
      continue;
    }
    if (auto* t = std::get_if<span_alt::text>(&s)) {
      const std::span<const unicode> text = chars_of(*t);
      // Read once into locals: the units pushed below could alias the frame
      // for all the compiler knows, and every character would reload it.
      const override dir = f.dir;
      const int level = f.level;
      const int inside = f.entry;
      const ascii_classes& ascii = ascii_class_table();
      const unicode* c = text.data();
      const unicode* const end = c + text.size();
      while (c != end) {
        bidi_class own = class_of(ascii, *c);
        // Embedding controls in the text have no effect: embeddings come
        // from styles only. Nothing joins across one.
        if (is_embedding_control(own)) {
          ++c;
          continue;
        }
        // A unit takes the whole run of characters that may join it: under
        // an override every character but a control, else those of its
        // class, when the class joins at all.
        const bidi_class cls = dir ? strong_of(*dir) : own;
        const unicode* run_end = c + 1;
        bool may_mirror = own == bidi_class::on;
        if (dir) {
          for (; run_end != end; ++run_end) {
            const bidi_class next = class_of(ascii, *run_end);
            if (is_embedding_control(next)) break;
            may_mirror = may_mirror || next == bidi_class::on;
          }
        } else if (joins_runs(cls)) {
          while (run_end != end && class_of(ascii, *run_end) == cls) ++run_end;
        }
        r.units.push_back({nullptr, c, &t->value, static_cast<std::uint32_t>(run_end - c), cls, may_mirror, level,
                           inside});
        c = run_end;
      }
      continue;
    }
    bidi_class cls = bidi_class::on;
    const span* kept = &s;
    if (auto* b = std::get_if<span_alt::inline_block>(&s)) {
      cls = explicit_class(*b->block->block_style);
    } else if (auto* fn = std::get_if<span_alt::footnote>(&s); fn && fn->call) {
      const span& call = **fn->call;
      if (f.level != 0 || f.dir || needs_bidi(call)) {
        spans resolved = resolve_bidi(*f.style, f.level, f.dir, spans(span_list{call}));
        span new_call = resolved->size() == 1 ? resolved->front() : span(bidi_wrapper(*f.style, f.level, *resolved));
        span_alt::footnote copy = *fn;
        copy.call = shared<span>(std::move(new_call));
        r.made.push_back(std::move(copy));
        kept = &r.made.back();
      }
    } else if (auto* g = std::get_if<span_alt::gen_content>(&s)) {
      if (auto* c = std::get_if<gen_content_alt::counter>(&g->value)) cls = counter_class(c->content);
    }
    r.units.push_back({kept, nullptr, nullptr, 0, cls, false, f.level, f.entry});
  }
}

// The entry directly inside `context` (-1: the top) that covers unit u.
int child_containing(const flat& r, int context, size_t u) {
  const std::vector<int>& kids = context < 0 ? r.top : r.entries[static_cast<size_t>(context)].children;
  auto it = std::upper_bound(kids.begin(), kids.end(), u,
                             [&](size_t unit, int k) { return unit < r.entries[static_cast<size_t>(k)].first; });
  return *(it - 1);
}

// The resolved paragraph handed to the sink in logical order: a run of
// characters of one level and one enclosing span becomes one text (mirrored
// at odd levels), a stretch of units inside an enclosing span reopens that
// span at its level, and units raised above their surroundings go into a
// bidi span of their own.
void emit(const flat& r, const css::style::style_ptr& style, int base_level, span_sink& sink) {
  const auto& units = r.units;
  int min_level = units.front().level;
  // Mirrored runs are copied and counted here; a run that cannot stay in
  // place (cut by an embedding control, or spread over two texts) is
  // copied too, uncounted: the store's hint is then short, which costs an
  // allocation, never a wrong result. The rest are handed on in place.
  size_t mirrored = 0;
  for (const unit& u : units) {
    min_level = std::min(min_level, u.level);
    if (u.level % 2 != 0 && u.may_mirror) mirrored += u.n;
  }
  sink.chars_to_come(mirrored);

  // build: the units at a level, cut into groups of levels; share: one
  // enclosing span reopened around units that all lie inside it; leaves: the
  // units of one level handed on.
  enum class op { build, build_groups, share, leaves };
  struct frame {
    op kind;
    // Into `style` (the root frame), the input's spans, or the styles made
    // below: a frame is pushed and popped for every stretch, and holds no
    // handle of its own.
    const css::style::style_ptr* style;
    int parent, level;
    size_t b, e, pos;
    int context;
    int share = -1;  // for share: the entry reopened
    bool opened = false;  // a share or bidi span that the sink has been given
  };
  scratch_vector<frame> own_stack;
  std::vector<frame>& stack = *own_stack;
  // The characters of a run, reused from run to run: the sink only reads them.
  thread_local unicodes run;
  // The styles of expansion texts' stretches, made here; a list, so that
  // frames keep pointing at them as more are made.
  std::list<css::style::style_ptr> made_styles;
  stack.push_back({op::build, &style, base_level, min_level, 0, units.size(), 0, -1, -1, false});
  while (!stack.empty()) {
    frame& f = stack.back();
    bool pushed = false;
    switch (f.kind) {
      case op::build: {
        if (f.b == f.e) break;
        if (units[f.b].style != f.context) {
          int k = child_containing(r, f.context, f.b);
          if (r.entries[static_cast<size_t>(k)].end >= f.e) {
            // Every unit lies inside k: reopen k around them, unwrapped.
            frame inner{op::share, f.style, f.parent, f.level, f.b, f.e, f.b, f.context, k, false};
            f.kind = op::leaves;
            f.pos = f.e;  // nothing left to do here
            stack.push_back(std::move(inner));
            pushed = true;
            break;
          }
        }
        if ((f.level - f.parent) % 2 != 0) {
          sink.open(bidi_wrapper(*f.style, f.level, {}), nullptr);
          f.opened = true;
        }
        bool above = std::any_of(units.begin() + static_cast<std::ptrdiff_t>(f.b),
                                 units.begin() + static_cast<std::ptrdiff_t>(f.e),
                                 [&](const unit& u) { return u.level > f.level; });
        f.kind = above ? op::build_groups : op::leaves;
        f.pos = f.b;
        pushed = true;  // continue this frame in its new state
        break;
      }
      case op::build_groups: {
        if (f.pos == f.e) break;
        size_t g = f.pos;
        int group_level = units[g].level;
        if (group_level <= f.level) {
          group_level = f.level;
          while (g < f.e && units[g].level <= f.level) ++g;
        } else {
          while (g < f.e && units[g].level > f.level) group_level = std::min(group_level, units[g++].level);
        }
        size_t from = f.pos;
        f.pos = g;
        stack.push_back({op::build, f.style, f.level, group_level, from, g, from, f.context, -1, false});
        pushed = true;
        break;
      }
      case op::share: {
        if (f.pos == f.e) break;  // the inner build has delivered
        const entry& k = r.entries[static_cast<size_t>(f.share)];
        const css::style::style_ptr* inner_style;
        // Raised above its surroundings, the reopened span holds a single
        // span (the bidi span, or one reopened further in) and maybe a wrap
        // opportunity after it: room for all its content would only be
        // given back when the list is trimmed.
        const bool holds_one = (f.level - f.parent) % 2 != 0;
        if (auto* n = std::get_if<nested_span>(k.owner)) {
          inner_style = &n->span_style.ptr();
          nested_span copy = *n;
          copy.span_direction = level_byte(f.level);
          sink.open(std::move(copy), holds_one ? nullptr : &*n->span_content);
        } else {
          inner_style = &made_styles.emplace_back(css::style::anonymous_box_style(*f.style));
          const auto& x = std::get<span_alt::expansion_text_span>(*k.owner);
          sink.open(x, holds_one ? nullptr : &*x.expansion_text_content);
        }
        f.opened = true;
        f.pos = f.e;
        frame inner{op::build, inner_style, f.parent, f.level, f.b, f.e, f.b, f.share, -1, false};
        stack.push_back(std::move(inner));
        pushed = true;
        break;
      }
      case op::leaves: {
        const bool mirror = f.level % 2 != 0;
        while (f.pos < f.e) {
          const unit& u = units[f.pos];
          if (u.style != f.context) {
            int k = child_containing(r, f.context, f.pos);
            size_t stretch_end = std::min(f.e, r.entries[static_cast<size_t>(k)].end);
            size_t from = f.pos;
            f.pos = stretch_end;
            stack.push_back({op::share, f.style, f.parent, f.level, from, stretch_end, from, f.context, k, false});
            pushed = true;
            break;
          }
          if (u.other) {
            sink.other(*u.other);
            ++f.pos;
            continue;
          }
          // A run of characters of this context is one text.
          size_t end = f.pos + 1;
          while (end < f.e && units[end].style == f.context && !units[end].other) ++end;
          // Unmirrored characters that lie in one text, one after another,
          // are that text's own: the sink may point into its block, and
          // knows the text's scan when the run is all of it. So are those
          // at an odd level that have no mirrored form, right-to-left
          // letters above all.
          const bool mirrors =
              mirror && std::any_of(units.begin() + static_cast<std::ptrdiff_t>(f.pos),
                                    units.begin() + static_cast<std::ptrdiff_t>(end),
                                    [](const unit& k) { return k.may_mirror; });
          if (!mirrors) {
            size_t n = u.n;
            bool in_place = true;
            for (size_t k = f.pos + 1; in_place && k < end; ++k) {
              in_place = units[k].text == u.text && units[k].chars == units[k - 1].chars + units[k - 1].n;
              n += units[k].n;
            }
            if (in_place) {
              sink.text(std::span<const unicode>(u.chars, n), u.text);
              f.pos = end;
              continue;
            }
          }
          run.clear();
          for (size_t k = f.pos; k < end; ++k) {
            const unicode* c = units[k].chars;
            if (mirrors)
              for (const unicode* e = c + units[k].n; c != e; ++c) run.push_back(zelvar::unicode::bidi::mirror_or_self(*c));
            else
              run.insert(run.end(), c, c + units[k].n);
          }
          sink.text(run, nullptr);
          f.pos = end;
        }
        break;
      }
    }
    if (pushed) continue;
    // The frame is complete: close what it opened.
    const bool opened = stack.back().opened;
    stack.pop_back();
    if (opened) sink.close();
  }
  if (run.capacity() > reused_pending) unicodes().swap(run);
}

// The sink that builds the tree itself, for resolve_bidi.
class tree_sink final : public span_sink {
 public:
  tree_sink() { stack_.emplace_back(); }
  void open(span owner, const span_list*) override { stack_.push_back({std::move(owner), {}}); }
  void text(std::span<const unicode> chars, const span_text* owner) override {
    span_text t;
    if (owner == nullptr || !lies_in(*owner, chars)) t = store_.copy(chars);
    else if (chars.size() == owner->size()) t = *owner;
    else t = piece_of(*owner, chars);
    stack_.back().out.push_back(span_alt::text{std::move(t)});
  }
  void chars_to_come(size_t n) override { store_.expect(n); }
  void other(const span& s) override { stack_.back().out.push_back(s); }
  void close() override {
    level done = std::move(stack_.back());
    stack_.pop_back();
    if (auto* n = std::get_if<nested_span>(&done.owner)) n->span_content = spans(std::move(done.out));
    else std::get<span_alt::expansion_text_span>(done.owner).expansion_text_content = spans(std::move(done.out));
    stack_.back().out.push_back(std::move(done.owner));
  }
  span_list take() { return std::move(stack_.front().out); }

 private:
  struct level {
    span owner;
    span_list out;
  };
  std::vector<level> stack_;
  span_text_store store_;
};

// The units resolved, or false when there are none.
bool resolved(flat& r, int base_level) {
  if (r.units.empty()) return false;
  // The resolver's lists of ordinary paragraphs are the thread's own,
  // reused from paragraph to paragraph (nothing between filling and reading
  // them resolves another); a long paragraph's are its own, so that the
  // thread keeps no large lists.
  constexpr size_t reused_units = 4096;
  thread_local std::vector<bidi_class> reused_classes;
  thread_local std::vector<int> reused_levels;
  std::vector<bidi_class> own_classes;
  std::vector<int> own_levels;
  const bool reuse = r.units.size() <= reused_units;
  std::vector<bidi_class>& classes = reuse ? reused_classes : own_classes;
  std::vector<int>& levels = reuse ? reused_levels : own_levels;
  classes.resize(r.units.size());
  levels.resize(r.units.size());
  for (size_t i = 0; i < r.units.size(); ++i) {
    classes[i] = r.units[i].cls;
    levels[i] = r.units[i].level;
  }
  bidi_rules::resolve_levels(classes, levels, base_level);
  for (size_t i = 0; i < r.units.size(); ++i) r.units[i].level = levels[i];
  return true;
}

}  // namespace

bool needs_bidi(const span& root) {
  // Text, the usual case, is answered without a list of pending spans.
  if (auto* t = std::get_if<span_alt::text>(&root))
    return text_needs_bidi(t->value);
  // The thread's own list, reused from call to call (every paragraph asks,
  // and nothing below asks again).
  thread_local std::vector<const span*> pending;
  if (pending.capacity() > reused_pending) std::vector<const span*>().swap(pending);
  pending.assign(1, &root);
  while (!pending.empty()) {
    const span& s = *pending.back();
    pending.pop_back();
    if (auto* n = std::get_if<nested_span>(&s)) {
      if (style_opens_level(*n->span_style)) return true;
      for (const span& c : *n->span_content) pending.push_back(&c);
    } else if (auto* e = std::get_if<span_alt::expansion_text_span>(&s)) {
      for (const span& c : *e->expansion_text_content) pending.push_back(&c);
    } else if (auto* b = std::get_if<span_alt::inline_block>(&s)) {
      if (style_opens_level(*b->block->block_style)) return true;
    } else if (auto* f = std::get_if<span_alt::footnote>(&s)) {
      if (f->call) pending.push_back(&**f->call);
    } else if (auto* t = std::get_if<span_alt::text>(&s)) {
      if (text_needs_bidi(t->value)) return true;
    }
  }
  return false;
}

bool resolve_bidi_into(const css::style::style_ptr& style, int base_level, override o, const std::vector<span>& input,
                       span_sink& sink) {
  flat r;
  flatten(r, style, base_level, o, input);
  if (!resolved(r, base_level)) return false;
  emit(r, style, base_level, sink);
  return true;
}

spans resolve_bidi(const css::style::style_ptr& style, int base_level, override o, const spans& input) {
  flat r;
  flatten(r, style, base_level, o, *input);
  if (!resolved(r, base_level)) return input;
  tree_sink sink;
  emit(r, style, base_level, sink);
  return spans(sink.take());
}

}  // namespace zelvar::prepack::text
