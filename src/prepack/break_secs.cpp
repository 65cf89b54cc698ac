#include "prepack/break_secs.h"

#include <utility>

#include "css/style/queries.h"
#include "prepack/counter_scopes.h"

namespace zelvar::prepack::break_ {

using css::box::page_break;

// A leaf holds blocks; an inner node joins two ropes. Children sit behind
// shared handles, which free a deep rope with a loop.
struct block_rope::node {
  std::vector<block> leaf{};
  shared<node> left{}, right{};
};

namespace {
// A running element is drawn only in the margin boxes, as a static flow is:
// neither puts anything in the page body.
bool flows_normally(const block& b) {
  return !b.block_style || (std::holds_alternative<css::box::flow_normal>(b.block_style->flow) &&
                            !std::holds_alternative<css::box::position_running>(b.block_style->position));
}
}  // namespace

block_rope::block_rope(std::vector<block> blocks) {
  size_ = blocks.size();
  for (const block& b : blocks) normal_flow_ += flows_normally(b) ? 1 : 0;
  if (size_ != 0) root_ = shared<node>(node{std::move(blocks), {}, {}});
}

block_rope block_rope::concat(const block_rope& a, const block_rope& b) {
  if (a.size_ == 0) return b;
  if (b.size_ == 0) return a;
  block_rope r;
  r.root_ = shared<node>(node{{}, a.root_, b.root_});
  r.size_ = a.size_ + b.size_;
  r.normal_flow_ = a.normal_flow_ + b.normal_flow_;
  return r;
}

std::vector<block> block_rope::flatten() const {
  std::vector<block> out;
  if (size_ == 0) return out;
  out.reserve(size_);
  std::vector<const node*> todo{&*root_};
  while (!todo.empty()) {
    const node* n = todo.back();
    todo.pop_back();
    if (n->left.same(shared<node>{}) && n->right.same(shared<node>{})) {
      out.insert(out.end(), n->leaf.begin(), n->leaf.end());
      continue;
    }
    todo.push_back(&*n->right);
    todo.push_back(&*n->left);
  }
  return out;
}

bool operator==(const block_rope& a, const block_rope& b) {
  return a.size_ == b.size_ && (a.root_.same(b.root_) || a.flatten() == b.flatten());
}

std::weak_ordering operator<=>(const block_rope& a, const block_rope& b) {
  if (a.root_.same(b.root_)) return std::weak_ordering::equivalent;
  return std::compare_weak_order_fallback(a.flatten(), b.flatten());
}

std::optional<counter_reset_and_increment> page_counter_changes(const css::style::style& s, std::string_view name) {
  counter_reset_and_increment r;
  for (const auto& [counter, value] : css::style::counter_reset(s))
    if (counter == name) r.counter_reset = value;
  for (const auto& [counter, value] : css::style::counter_increment(s))
    if (counter == name) r.counter_increment = saturating_add(r.counter_increment.value_or(0), value);
  if (!r.counter_reset && !r.counter_increment) return std::nullopt;
  return r;
}

namespace {

const css::box::float_defer_page default_deferral{};

// A container's changes of a counter put over those of its first section.
std::optional<counter_reset_and_increment> combine_counter_changes(
    const std::optional<counter_reset_and_increment>& container,
    const std::optional<counter_reset_and_increment>& section) {
  if (!section) return container;
  if (section->counter_reset || !container) return section;
  counter_reset_and_increment r{container->counter_reset, section->counter_increment};
  if (container->counter_increment)
    r.counter_increment = section->counter_increment
                              ? saturating_add(*container->counter_increment, *section->counter_increment)
                              : container->counter_increment;
  return r;
}

page_desc leaf_desc(const css::style::style& s, const css::box::float_defer_page& deferral) {
  page_desc d;
  d.sec_page_break_before = css::style::page_break_before(s);
  d.sec_page_break_after = css::style::page_break_after(s);
  d.sec_page_counter_reset_and_increment = page_counter_changes(s, "page");
  d.sec_pages_counter_reset_and_increment = page_counter_changes(s, "pages");
  d.sec_page_name = css::style::page(s);
  d.sec_page_group = css::style::page_group(s);
  d.sec_start = true;
  d.sec_defer_page = deferral;
  return d;
}

// Whether the block is a page float with a deferral of its own, which its
// section takes over.
bool carries_deferral(const block& b) {
  const css::style::style_ptr& s = b.block_style.ptr();
  return s && std::holds_alternative<css::box::float_placement_page>(s->float_placement) &&
         std::holds_alternative<css::box::page_named>(css::style::page(*s)) &&
         css::style::float_defer_page(*s) != default_deferral;
}

page_sec_with_cord leaf_section(const block& b) {
  const css::style::style_ptr& s = b.block_style.ptr();
  if (!s) return {page_desc{}, block_rope({b})};
  if (!carries_deferral(b)) return {leaf_desc(*s, default_deferral), block_rope({b})};
  // The float starts its own section, which carries the deferral; the block
  // itself no longer asks for a break or a deferral.
  block moved = b;
  moved.block_style = css::style::set_page_break_before(css::style::set_float_defer_page(s, default_deferral),
                                                         page_break::auto_);
  return {leaf_desc(*moved.block_style, css::style::float_defer_page(*s)), block_rope({moved})};
}

// The children of an in-flow container, or none when the block is a leaf.
const block_list* container_children(const block& b) {
  if (!b.block_style || !css::style::queries::is_in_flow(*b.block_style)) return nullptr;
  if (const auto* c = std::get_if<bcontent_alt::blocks>(&b.block_content))
    return c->content.empty() ? nullptr : &c->content;
  if (const auto* li = std::get_if<bcontent_alt::list_item>(&b.block_content))
    return li->value->content.empty() ? nullptr : &li->value->content;
  return nullptr;
}

// Whether the one piece finish_container would make of a container whose
// children all went into one section unchanged is the container itself:
// nothing of it is then rebuilt.
bool same_as_piece(const block& b) {
  if (!std::holds_alternative<block_size_info::no_info>(b.block_size_info)) return false;
  if (const auto* c = std::get_if<bcontent_alt::blocks>(&b.block_content)) return !c->column_id;
  return std::holds_alternative<bcontent_alt::list_item>(b.block_content);
}

// The container's pieces, one a section, each holding its section's blocks.
void rebuild_pieces(const block& b, page_secs_with_cord& secs);

// One block per section of a container's children, with the container's
// own page properties put on its first non-deferred section and its
// break-after on the last. `kept` tells that every child went into the
// sections as it is; `reused` that the container did too.
page_secs_with_cord finish_container(const block& b, page_secs_with_cord secs, bool kept, bool& reused) {
  const css::style::style& s = *b.block_style;
  std::size_t first = 0;
  while (first < secs.size() && secs[first].desc.sec_defer_page != default_deferral) ++first;
  if (first == secs.size()) first = 0;
  page_desc& d = secs[first].desc;
  d.sec_page_counter_reset_and_increment =
      combine_counter_changes(page_counter_changes(s, "page"), d.sec_page_counter_reset_and_increment);
  d.sec_pages_counter_reset_and_increment =
      combine_counter_changes(page_counter_changes(s, "pages"), d.sec_pages_counter_reset_and_increment);
  if (d.sec_page_group == css::box::page_group::auto_) d.sec_page_group = css::style::page_group(s);
  d.sec_page_break_before = combine_page_breaks(css::style::page_break_before(s), d.sec_page_break_before);

  reused = kept && secs.size() == 1 && same_as_piece(b);
  if (reused) secs.front().blocks = block_rope({b});
  else rebuild_pieces(b, secs);
  page_desc& last = secs.back().desc;
  last.sec_page_break_after = combine_page_breaks(last.sec_page_break_after, css::style::page_break_after(s));
  return secs;
}

void rebuild_pieces(const block& b, page_secs_with_cord& secs) {
  const auto* li = std::get_if<bcontent_alt::list_item>(&b.block_content);
  std::vector<bg> later_bg;
  later_bg.reserve(b.block_bg->size());
  for (const bg& layer : *b.block_bg) later_bg.push_back(resolve_break(layer));
  for (std::size_t i = 0; i < secs.size(); ++i) {
    block piece;
    std::vector<block> content = secs[i].blocks.flatten();
    if (li) {
      marker m = li->value->marker;
      if (i > 0) {
        if (std::holds_alternative<marker_alt::outside>(m)) m = marker_alt::outside{};
      }
      piece.block_content = bcontent_alt::list_item{list_item{std::move(m), blocks(std::move(content))}};
    } else {
      piece.block_content = bcontent_alt::blocks{blocks(std::move(content)), std::nullopt};
    }
    piece.block_style = b.block_style;
    piece.block_element_origin = b.block_element_origin;
    piece.block_size_info = block_size_info::no_info{};
    if (i == 0) {
      piece.block_bg = b.block_bg;
      piece.block_type = b.block_type;
      if (secs.size() > 1 && std::holds_alternative<element_type_alt::original>(b.block_type))
        piece.block_type = element_type_alt::original_frag{};
    } else {
      piece.block_bg = shared_layers(later_bg);
      piece.block_type = element_type_alt::remaining{std::nullopt};
    }
    secs[i].blocks = block_rope({std::move(piece)});
  }
}

bool joins(const page_desc& a, const page_desc& n) {
  if (is_forced(a.sec_page_break_after) || is_forced(n.sec_page_break_before)) return false;
  if (n.sec_page_counter_reset_and_increment || n.sec_pages_counter_reset_and_increment) return false;
  if (n.sec_page_name != a.sec_page_name || n.sec_page_group != css::box::page_group::auto_) return false;
  if (std::holds_alternative<css::box::page_named>(n.sec_page_name))
    return n.sec_defer_page.side == css::box::float_defer_side::either && n.sec_defer_page == a.sec_defer_page;
  return true;
}

}  // namespace

page_secs_with_cord append_page_secs(page_secs_with_cord a, page_secs_with_cord n) {
  if (a.empty()) return n;
  if (n.empty()) return a;
  page_sec_with_cord& last = a.back();
  page_sec_with_cord& next = n.front();
  if (joins(last.desc, next.desc)) {
    last.desc.sec_page_break_after = next.desc.sec_page_break_after;
    last.blocks = block_rope::concat(last.blocks, next.blocks);
  } else if (last.blocks.normal_flow_count() == 0) {
    // A section of running elements alone would print a page of nothing:
    // its blocks go along to the next section.
    next.blocks = block_rope::concat(last.blocks, next.blocks);
    a.pop_back();
    a.push_back(std::move(next));
  } else {
    a.push_back(std::move(next));
  }
  for (std::size_t i = 1; i < n.size(); ++i) a.push_back(std::move(n[i]));
  return a;
}

page_secs_with_cord block_page_secs(const block& root) {
  struct frame {
    const block* container;
    const block_list* children;
    std::size_t next = 0;
    page_secs_with_cord secs{};
    // Leaves [run_from, run_to) of the children that joined the last
    // section and are not in its rope yet: they go in as one piece.
    std::size_t run_from = 0, run_to = 0;
    bool kept = true;  // every child so far went in as it is
  };
  const auto put_in_run = [](frame& f) {
    if (f.run_from == f.run_to) return;
    std::vector<block> run;
    run.reserve(f.run_to - f.run_from);
    for (std::size_t i = f.run_from; i < f.run_to; ++i) run.push_back((*f.children)[i]);
    f.secs.back().blocks = block_rope::concat(f.secs.back().blocks, block_rope(std::move(run)));
    f.run_from = f.run_to = 0;
  };
  const block_list* top_children = container_children(root);
  if (!top_children) return {leaf_section(root)};
  std::vector<frame> stack;
  stack.push_back({&root, top_children});
  for (;;) {
    frame& f = stack.back();
    if (f.next < f.children->size()) {
      const std::size_t i = f.next++;
      const block& child = (*f.children)[i];
      if (const block_list* grand = container_children(child)) {
        stack.push_back({&child, grand});
        continue;
      }
      const bool deferral = carries_deferral(child);
      if (!deferral && child.block_style) {
        // A leaf that starts the first section or joins the last, as
        // append_page_secs would, waits in the run.
        page_desc d = leaf_desc(*child.block_style, default_deferral);
        if (f.secs.empty()) {
          f.secs.push_back({std::move(d), {}});
          f.run_from = i;
          f.run_to = i + 1;
          continue;
        }
        if (joins(f.secs.back().desc, d)) {
          f.secs.back().desc.sec_page_break_after = d.sec_page_break_after;
          if (f.run_from == f.run_to) f.run_from = i;
          f.run_to = i + 1;
          continue;
        }
      }
      put_in_run(f);
      if (deferral) f.kept = false;  // its section holds a changed copy
      f.secs = append_page_secs(std::move(f.secs), {leaf_section(child)});
      continue;
    }
    put_in_run(f);
    bool reused = false;
    page_secs_with_cord done = finish_container(*f.container, std::move(f.secs), f.kept, reused);
    stack.pop_back();
    if (stack.empty()) return done;
    frame& parent = stack.back();
    if (!reused) parent.kept = false;
    put_in_run(parent);
    parent.secs = append_page_secs(std::move(parent.secs), std::move(done));
  }
}

page_secs_with_cord add_blocks_to_page_secs(const std::vector<block>& blocks, page_secs_with_cord secs) {
  for (const block& b : blocks) secs = append_page_secs(std::move(secs), block_page_secs(b));
  return secs;
}

page_sec page_sec_from_cord(const page_sec_with_cord& s) { return page_sec{s.desc, s.blocks.flatten()}; }

page_secs blocks_to_page_secs(const std::vector<block>& blocks) {
  page_secs out;
  for (const page_sec_with_cord& s : add_blocks_to_page_secs(blocks, {})) out.push_back(page_sec_from_cord(s));
  return out;
}

}  // namespace zelvar::prepack::break_
