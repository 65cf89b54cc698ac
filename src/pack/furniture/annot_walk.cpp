#include "pack/furniture/annot_walk.h"

#include <algorithm>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "css/props/transform.h"
#include "css/style/style.h"
#include "pack/block/forms.h"
#include "pack/block/stages.h"
#include "pack/block/util.h"
#include "prepack/origin.h"
#include "prepack/prepack.h"
#include "xml/dom.h"

namespace zelvar::pack::page_stuff {
namespace {

namespace et = prepack::element_type_alt;

// A walk's finds: links and tooltips (with their full rectangles), user
// annotations and form controls, each in the order met. The walk puts a
// box's content's finds at the end and then the box's own in front of
// them, so that one set of lists serves the whole walk.
struct finds {
  found_annots links;
  std::vector<user_annot::user_annot> user_annots;
  std::vector<zelvar::forms::form_control> form_controls;
};

// Where a box's content's finds start.
struct finds_mark {
  std::size_t links = 0, tooltips = 0, user_annots = 0, form_controls = 0;
};
finds_mark mark_of(const finds& f) {
  return {f.links.links.size(), f.links.tooltips.size(), f.user_annots.size(), f.form_controls.size()};
}

template <class T>
void put_in_front(std::vector<T>& list, std::size_t from, T value) {
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(from), std::move(value));
}

bool is_original_type(const prepack::element_type& t) {
  return std::holds_alternative<et::original>(t) || std::holds_alternative<et::original_frag>(t);
}
bool is_repeat_type(const prepack::element_type& t) {
  return std::holds_alternative<et::remaining>(t) || std::holds_alternative<et::overflowing>(t) ||
         std::holds_alternative<et::repeating>(t);
}

// The document element of an origin, not of a pseudo-element; null when
// there is none. The walk asks for every box it meets, so the handle is
// lent, not copied: a copy is two atomic count changes a box.
const dom::element_ref* document_element(const prepack::element_stuff* st) {
  if (!st) return nullptr;
  const auto* e = std::get_if<prepack::element_info_alt::element>(&st->element_info);
  return e && e->value.element ? &e->value.element : nullptr;
}

// A page's table of values (each name with its values, newest first, the
// name recorded last in front) while a walk records into it. Recording puts
// the value in front of its name's list and moves the entry to the front;
// done in place, that costs a search of the table and a shift of the list
// per value, so a page where many elements name one counter, or many names
// are set, grows quadratic. Here a name is found by hash, its new values are
// appended, and the table takes its order once, when the walk is done.
// The names in a table are distinct, as recording keeps them.
template <class V>
class page_table {
 public:
  using table = std::vector<std::pair<std::string, std::vector<V>>>;

  // A table of a few names (a page's are mostly one to three) is searched
  // in place: hashing it would cost an allocation per name every page.
  explicit page_table(table in) : in_(std::move(in)) {
    if (in_.size() <= few) return;
    index_.reserve(in_.size());
    for (std::size_t i = 0; i < in_.size(); ++i) index_.emplace(in_[i].first, i);
  }

  // Whether the name has a value on the page.
  bool has(const std::string& name) const {
    if (find_recorded(name) != npos) return true;
    const std::size_t i = find_in(name);
    return i != npos && !in_[i].second.empty();
  }

  void record(const std::string& name, V value) {
    std::size_t i = find_recorded(name);
    if (i == npos) {
      i = entries_.size();
      entries_.push_back({name, {}, 0});
      if (!recorded_.empty()) recorded_.emplace(name, i);
      else if (entries_.size() > few)
        for (std::size_t k = 0; k < entries_.size(); ++k) recorded_.emplace(entries_[k].name, k);
    }
    entry& e = entries_[i];
    e.oldest_first.push_back(std::move(value));
    e.stamp = ++time_;
  }

  // The table as recording in place leaves it: the names recorded, the one
  // recorded last first, each with its new values in front of its old ones;
  // then the names not recorded, as they stood.
  table finish() && {
    if (entries_.empty()) return std::move(in_);
    std::sort(entries_.begin(), entries_.end(), [](const entry& a, const entry& b) { return a.stamp > b.stamp; });
    std::vector<bool> taken(in_.size(), false);
    table out;
    out.reserve(entries_.size() + in_.size());
    for (entry& e : entries_) {
      std::vector<V> list(std::make_move_iterator(e.oldest_first.rbegin()),
                          std::make_move_iterator(e.oldest_first.rend()));
      if (const std::size_t old = find_in(e.name); old != npos) {
        taken[old] = true;
        auto& rest = in_[old].second;
        list.insert(list.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
      }
      out.emplace_back(std::move(e.name), std::move(list));
    }
    for (std::size_t i = 0; i < in_.size(); ++i)
      if (!taken[i]) out.push_back(std::move(in_[i]));
    return out;
  }

 private:
  static constexpr std::size_t few = 8;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  struct entry {
    std::string name;
    std::vector<V> oldest_first;
    std::uint64_t stamp = 0;
  };
  std::size_t find_in(const std::string& name) const {
    if (in_.size() > few) {
      const auto it = index_.find(name);
      return it == index_.end() ? npos : it->second;
    }
    for (std::size_t i = 0; i < in_.size(); ++i)
      if (in_[i].first == name) return i;
    return npos;
  }
  // Before finish sorts them, entries_ are in the order they were recorded.
  std::size_t find_recorded(const std::string& name) const {
    if (!recorded_.empty()) {
      const auto it = recorded_.find(name);
      return it == recorded_.end() ? npos : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].name == name) return i;
    return npos;
  }
  table in_;
  std::unordered_map<std::string, std::size_t> index_;     // into in_, past a few names
  std::unordered_map<std::string, std::size_t> recorded_;  // into entries_, past a few names
  std::vector<entry> entries_;
  std::uint64_t time_ = 0;
};

links::identities& identities_of(const update_page_stuff_info& info, const char* walk) {
  if (!info.identities.ptr()) abort::abort(std::string(walk) + ": no identity counter");
  return *info.identities.ptr();
}

struct walker {
  const update_page_stuff_info& info;
  links::identities& ids;
  const prepack::targets::page_num& page;
  const pdf::profile::pdf_profile* profile;
  links::link_anchor_location anchor;
  walk_values values;
  page_table<std::vector<std::int64_t>> counters{std::move(values.curr_cvalues)};
  page_table<prepack::text_things> strings{std::move(values.curr_tvalues)};
  // The walk's bookmarks and destinations in the order met; finish puts
  // them newest first before those it was given. Each put at the front as
  // it was met moved all the page's earlier ones: a page of many headings
  // (empty ones whose margins collapse together) took quadratic time.
  decltype(walk_values::pre_bookmarks) found_bookmarks{};
  decltype(walk_values::destinations) found_destinations{};

  template <class List>
  static void newest_first_before(List& found, List& given) {
    if (found.empty()) return;
    std::reverse(found.begin(), found.end());
    found.insert(found.end(), std::make_move_iterator(given.begin()), std::make_move_iterator(given.end()));
    given = std::move(found);
  }

  walk_values finish() && {
    values.curr_cvalues = std::move(counters).finish();
    values.curr_tvalues = std::move(strings).finish();
    newest_first_before(found_bookmarks, values.pre_bookmarks);
    newest_first_before(found_destinations, values.destinations);
    return std::move(values);
  }

  // The elements of a page share a handful of base locators (one per
  // document, mostly): each one's document name, a path made canonical, is
  // worked out once a walk.
  dom::locator_ref named_base{};
  prepack::targets::target_docname base_name{};
  const prepack::targets::target_docname& docname_of(const dom::locator_ref& base) {
    if (base != named_base) {
      base_name = prepack::targets::locator_docname(*info.loader.ptr(), *base);
      named_base = base;
    }
    return base_name;
  }

  // A name has a value when the page set one or the page started with one.
  bool has_string(const std::string& name) const {
    return strings.has(name) || values.prev_tvalues.find(name) != nullptr;
  }

  // The element's named strings (every string set so far, most recently
  // set first): a name is recorded when it has no value yet, or when the
  // element's own string-set names it, in the map's order, each going in
  // front. The names of the mark all have values, so only the entries the
  // element's map does not share with the mark, and the names it sets
  // itself, can be recorded: a page costs what its elements changed, not
  // every string the document set before it.
  void record_strings(const prepack::set_strings& here, const css::style::style& es) {
    const auto& sets = css::style::string_set(es);
    // An element may set thousands of names, and every entry it changed is
    // asked about: past a few names they are looked up sorted.
    constexpr std::size_t few_names = 8;
    std::vector<std::string_view> sorted_names;
    if (sets.size() > few_names) {
      sorted_names.reserve(sets.size());
      for (const auto& e : sets) sorted_names.push_back(e.first);
      std::sort(sorted_names.begin(), sorted_names.end());
    }
    const auto named_here = [&](const std::string& name) {
      if (sets.size() > few_names) return std::binary_search(sorted_names.begin(), sorted_names.end(), name);
      return std::any_of(sets.begin(), sets.end(), [&](const auto& e) { return e.first == name; });
    };
    struct pick {
      std::uint64_t seq;
      const std::string* name;
      const prepack::text_things* things;
    };
    std::vector<pick> picked;
    here.for_each_unshared(values.strings_mark.seen,
                           [&](const std::string& name, const prepack::text_things& things, std::uint64_t seq) {
                             if (!has_string(name) || named_here(name)) picked.push_back({seq, &name, &things});
                           });
    for (const auto& [name, things] : sets) {
      const auto f = here.find_with_seq(name);
      if (f.value) picked.push_back({f.seq, &name, f.value});
    }
    // One entry per name, in the map's order (a larger seq nearer the front).
    std::sort(picked.begin(), picked.end(), [](const pick& a, const pick& b) { return a.seq > b.seq; });
    picked.erase(std::unique(picked.begin(), picked.end(), [](const pick& a, const pick& b) { return a.seq == b.seq; }),
                 picked.end());
    for (const pick& p : picked) strings.record(*p.name, *p.things);
    values.strings_mark.seen = here;
  }

  void record_targets(const css::style::style& s, const prepack::element_origin& origin,
                      const prepack::element_type& type, zelvar::util::pos pos) {
    const prepack::element_stuff* st = prepack::origin_stuff(origin);
    // Anchors: the first position of a name wins.
    if (const dom::element_ref* found = document_element(st); found && is_original_type(type) && info.loader.ptr()) {
      const dom::element_ref& e = *found;
      const std::vector<std::string> names = dom::element_ids(e);
      if (!names.empty())
        if (const dom::locator_ref base = dom::element_base_locator(e)) {
          const auto& doc = docname_of(base);
          const auto footnote = prepack::targets::footnote_counter(e);
          for (const std::string& id : names)
            values.targets = prepack::targets::record_element_target(doc, page, pos, footnote, id,
                                                                      std::move(values.targets));
        }
    }
    if (st && !is_repeat_type(type) && st->extras->bookmark_stuff)
      found_bookmarks.push_back(prepack::bookmarks::pre_bookmark{*st->extras->bookmark_stuff.ptr(), page, pos.y});
    // Each fragment of an element names its destination once per page.
    if (const auto* d = std::get_if<css::dest_props::dest::string>(&css::style::zelvar_pdf_destination(s).v))
      found_destinations.push_back({d->name, {page.pdf_page_num, pos}});
    if (!st || is_repeat_type(type)) return;

    const auto* plain = std::get_if<prepack::element_info_alt::element>(&st->element_info);
    const css::style::style_ptr own =
        plain && !plain->value.element ? nullptr : prepack::element_info_style(st->element_info);
    const css::style::style& es = own ? *own : s;
    const auto& resets = css::style::counter_reset(es);
    const auto& increments = css::style::counter_increment(es);
    if (!resets.empty() || !increments.empty()) {
      // Each named counter's levels in the nested scopes, innermost first:
      // looked up by name, not by flattening every counter in scope.
      const prepack::counter_scopes scopes = prepack::element_info_counter_scopes(st->element_info);
      const auto record = [&](const std::string& name) {
        std::vector<std::int64_t> levels = prepack::all_counter_values(scopes, name);
        if (!levels.empty()) counters.record(name, std::move(levels));
      };
      for (const auto& r : resets) record(r.first);
      for (const auto& i : increments) record(i.first);
    }
    record_strings(st->text_values, es);
  }

  std::optional<user_annot::user_annot> user_annot_of(const prepack::element_origin& origin,
                                                      const prepack::element_type& type,
                                                      const std::optional<matrix::matrix>& transform,
                                                      zelvar::util::pos pos, zelvar::util::size size, bool rotated,
                                                      bool vertical) {
    if (info.make_user_annots != maybe_make_user_annots::do_make_user_annots) return std::nullopt;
    const prepack::element_stuff* st = prepack::origin_stuff(origin);
    if (!st || !st->extras->user_annot) return std::nullopt;
    const auto& spec = *st->extras->user_annot.ptr();
    const bool note = std::holds_alternative<user_annot::type_alt::user_annot_text>(spec.user_annot_type);
    if (note && !is_original_type(type)) return std::nullopt;
    if (rotated) {
      const double w = size.w, h = size.h;
      pos = vertical ? zelvar::util::pos{pos.x + w, pos.y} : zelvar::util::pos{pos.x, pos.y - h};
      size = {h, w};
    }
    user_annot::user_annot u;
    u.user_annot_id = ids.new_link_id().value;
    u.user_annot_spec = spec;
    u.user_annot_anchor = anchor;
    u.user_annot_matrix = transform.value_or(matrix::identity());
    u.user_annot_box = {pos, size};
    u.user_annot_origin = st->element_info;
    return u;
  }

  // The field record of a control's placeholder, as block layout makes it.
  std::optional<zelvar::forms::form_control> form_control_of(const pack::box& b,
                                                     const box_content_alt::form_control_placeholder& f,
                                                     const dom::element_ref& e,
                                                     const std::optional<matrix::matrix>& transform,
                                                     zelvar::util::pos pos, zelvar::util::size size) {
    if (!f.control->formcontrolbox_block_info.ptr())
      abort::abort("form_control_of: placeholder without its control");
    if (!info.log.ptr() || !info.loader.ptr() || !info.fonts.ptr())
      abort::abort("form_control_of: no fonts to lay out a field in");
    // The pass's language-range cell holds the table its fields load.
    auto* ranges = static_cast<zelvar::lang_ranges::lang_ranges*>(info.lang_ranges.ptr().get());
    const pack::forms::field_env env{*info.log.ptr(), *info.loader.ptr(), *info.fonts.ptr(), ranges};
    const pack::forms::control_place where{anchor, transform, pos, size, b.rotate_content};
    const used_style::used_style_ptr used =
        b.box_used_style.ptr() ? b.box_used_style.ptr() : used_style::zero_used_style();
    return pack::forms::make_form_control(env, e, b.box_style, used, where,
                                          *f.control->formcontrolbox_block_info.ptr());
  }

  // The box's finds, its content's and its own, at the end of `out`.
  void box_annots(const pack::box& b, const std::optional<flt_rect::flt_rect>& clip,
                  const std::optional<matrix::matrix>& current, finds& out) {
    const css::style::style& s = *b.box_style;
    const zelvar::util::pos pos{b.box_x, b.box_y};
    const zelvar::util::size size{b.box_w, b.box_h};
    std::optional<matrix::matrix> transform = apply_style_transform(s, pos, size, current);
    const bool vertical = css::style::writing_mode(s) != css::box::writing_mode::horizontal;
    if (b.rotate_content) {
      const used_style::used_style& u =
          b.box_used_style.ptr() ? *b.box_used_style.ptr() : *used_style::zero_used_style();
      const auto c = used_style::border_box_to_content_box(u, {b.box_x, b.box_y, b.box_w, b.box_h});
      const matrix::matrix turn = vertical ? matrix::rotate_about({c.x + c.width, c.y}, -std::numbers::pi / 2)
                                           : matrix::rotate_about({c.x, c.y - c.height}, std::numbers::pi / 2);
      transform = compose_transform(turn, transform);
    }
    const box_clips clips = clips_of(s, b.box_used_style.ptr(), pos, size, clip);
    const prepack::element_origin& origin = *b.box_element_origin;
    record_targets(s, origin, b.box_type, pos);
    const finds_mark from = mark_of(out);
    content_annots(b.box_content, clips.content, transform, out);
    box_link_and_tooltip(ids, page, profile, s, anchor, clips.own, transform, pos, size, origin, out.links, from.links,
                         from.tooltips);
    if (auto own = user_annot_of(origin, b.box_type, transform, pos, size, b.rotate_content, vertical))
      put_in_front(out.user_annots, from.user_annots, std::move(*own));
    if (const auto* f = std::get_if<box_content_alt::form_control_placeholder>(&b.box_content))
      if (const prepack::element_stuff* st = prepack::origin_stuff(origin); document_element(st))
        if (std::holds_alternative<prepack::maybe_form_control_alt::do_generate_form_control>(st->extras->form_control))
          if (auto field = form_control_of(b, *f, *document_element(st), transform, pos, size))
            put_in_front(out.form_controls, from.form_controls, std::move(*field));
  }

  void boxes_of(const pack::boxes& list, const std::optional<flt_rect::flt_rect>& clip,
                const std::optional<matrix::matrix>& t, finds& out) {
    for (const pack::box& b : *list) box_annots(b, clip, t, out);
  }

  void span_content(const spanboxes& list, const std::optional<flt_rect::flt_rect>& clip,
                    const std::optional<matrix::matrix>& t, finds& out) {
    for (const spanbox& sb : *list) {
      if (const auto* b = std::get_if<pack::box>(&sb)) box_annots(*b, clip, t, out);
      else if (const auto* n = std::get_if<nested_spanbox>(&sb)) span_annots(*n, clip, t, out);
    }
  }

  void span_annots(const nested_spanbox& sp, const std::optional<flt_rect::flt_rect>& clip,
                   const std::optional<matrix::matrix>& t, finds& out) {
    const css::style::style& s = *sp.spanbox_style;
    const zelvar::util::pos pos{sp.spanbox_x, sp.spanbox_y};
    const zelvar::util::size size{sp.spanbox_w, sp.spanbox_h};
    const prepack::element_origin& origin = *sp.spanbox_element_origin;
    record_targets(s, origin, sp.spanbox_type, pos);
    const finds_mark from = mark_of(out);
    span_content(sp.spanbox_content, clip, t, out);
    box_link_and_tooltip(ids, page, profile, s, anchor, clip, t, pos, size, origin, out.links, from.links,
                         from.tooltips);
    if (auto own = user_annot_of(origin, sp.spanbox_type, t, pos, size, false, false))
      put_in_front(out.user_annots, from.user_annots, std::move(*own));
  }

  void content_annots(const box_content& c, const std::optional<flt_rect::flt_rect>& clip,
                      const std::optional<matrix::matrix>& t, finds& out) {
    const auto rows = [&](const rowboxes& list) {
      for (const rowbox& r : *list) box_annots(r.row_content, clip, t, out);
    };
    std::visit(
        [&](const auto& alt) {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, box_content_alt::with_abs>) {
            content_annots(*alt.content, clip, t, out);
            boxes_of(alt.abs_boxes, clip, t, out);
          } else if constexpr (std::is_same_v<T, box_content_alt::boxes> ||
                               std::is_same_v<T, box_content_alt::table_anony_box>) {
            boxes_of(alt.children, clip, t, out);
          } else if constexpr (std::is_same_v<T, box_content_alt::table>) {
            rows(alt.grid->thead);
            rows(alt.grid->tbody);
            rows(alt.grid->tfoot);
          } else if constexpr (std::is_same_v<T, box_content_alt::table_row>) {
            for (const tablecellbox& cell : *alt.cells) box_annots(cell.tablecell_content, clip, t, out);
          } else if constexpr (std::is_same_v<T, box_content_alt::flex>) {
            for (const flexlinebox& line : *alt.lines) boxes_of(line.flexlinebox_items, clip, t, out);
          } else if constexpr (std::is_same_v<T, box_content_alt::para>) {
            for (const parabox& item : *alt.items) {
              if (const auto* b = std::get_if<pack::box>(&item)) box_annots(*b, clip, t, out);
              else span_content(std::get<linebox>(item).linebox_content, clip, t, out);
            }
          } else if constexpr (std::is_same_v<T, box_content_alt::list>) {
            if (alt.item->markerbox) box_annots(*alt.item->markerbox, clip, t, out);
            boxes_of(alt.item->list_content, clip, t, out);
          } else if constexpr (std::is_same_v<T, box_content_alt::columns>) {
            for (const columnbox& col : *alt.cols->columns) boxes_of(col.column_content, clip, t, out);
          }
          // SVG, image and form-control placeholder boxes have no children;
          // SVG images hold no links until they are prepared.
        },
        c);
  }
};

annots::accum_annots collected(finds&& f) {
  // The page keeps its links for the whole job: room left over from the
  // walk would stay with it.
  if (f.links.links.capacity() > f.links.links.size()) f.links.links.shrink_to_fit();
  std::vector<annots::tooltip_with_rect> tooltips;
  for (found_tooltip& t : f.links.tooltips) tooltips.emplace_back(std::move(t.tooltip), t.full);
  return annots::make_annots0(std::move(f.links.links), std::move(tooltips), std::move(f.user_annots),
                              std::move(f.form_controls));
}

}  // namespace

std::optional<matrix::matrix> apply_style_transform(const css::style::style& s, zelvar::util::pos pos, zelvar::util::size size,
                                                    const std::optional<matrix::matrix>& current) {
  const auto own =
      css::transform::transform_matrix(css::style::transform(s), css::style::transform_origin(s), pos.x, pos.y, size.w, size.h);
  if (!own) return current;
  return compose_transform(*own, current);
}

walk_result boxes_annots(const update_page_stuff_info& info, const prepack::targets::page_num& page,
                         const pdf::profile::pdf_profile* profile, const std::optional<flt_rect::flt_rect>& clip,
                         const std::optional<matrix::matrix>& transform, links::link_anchor_location anchor,
                         const std::vector<pack::box>& boxes, walk_values values) {
  walker w{info, identities_of(info, "boxes_annots"), page, profile, anchor, std::move(values)};
  finds all;
  for (const pack::box& b : boxes) w.box_annots(b, clip, transform, all);
  return {std::move(w).finish(), collected(std::move(all))};
}

walk_result margin_boxes_annots(const update_page_stuff_info& info, const prepack::targets::page_num& page,
                                const pdf::profile::pdf_profile* profile,
                                const std::vector<pack::margin_box>& boxes, walk_values values) {
  walker w{info, identities_of(info, "margin_boxes_annots"), page, profile,
           links::link_anchor_location::link_anchor_margin_box, std::move(values)};
  finds all;
  for (const pack::margin_box& m : boxes) {
    if (m.margin_content->empty()) continue;
    const auto t = apply_style_transform(*m.margin_box_style, m.margin_pos, m.margin_size, std::nullopt);
    for (const pack::box& b : *m.margin_content) w.box_annots(b, std::nullopt, t, all);
  }
  return {std::move(w).finish(), collected(std::move(all))};
}

link0 svg_link(links::link_anchor_location, const prepack::element_origin&, const matrix::matrix&) {
  stages::not_built("links inside SVG images (SVG)");
}

}  // namespace zelvar::pack::page_stuff
