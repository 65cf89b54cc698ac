// The element walk and the boxes made by display.
#include <algorithm>

#include "base/abort.h"
#include "base/keyword.h"
#include "css/props/pdecls.h"
#include "css/select/selector.h"
#include "css/style/queries.h"
#include "log/log.h"
#include "prepack/counters.h"
#include "prepack/element_fixup.h"
#include "prepack/embedded.h"
#include "prepack/flex_old.h"
#include "prepack/form_kinds.h"
#include "prepack/forms.h"
#include "prepack/generated.h"
#include "prepack/pseudo.h"
#include "prepack/running_values.h"
#include "prepack/tables.h"
#include "prepack/text.h"
#include "prepack/thing.h"

namespace zelvar::prepack::thing {

namespace {

using css::box::display_kind;

void append_things(things& to, things more) {
  if (to.empty()) {
    to = std::move(more);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool is_page_counter(const std::string& name) { return name == "page" || name == "pages"; }

counter_scopes trimmed(counter_scopes s) {
  while (!s.empty() && s.front().empty()) s = s.pop_front();
  return s;
}

void set_slot(const dom::element_ref& e, const counter_scopes& trimmed_scopes) {
  dom::set_element_counter_scopes(e, trimmed_scopes.cell());
}

// Whether the style resets or increments any counter, so that the walk
// need not touch its scope list otherwise.
bool changes_counters(const css::style::style& s) {
  return !css::style::counter_reset(s).empty() || !css::style::counter_increment(s).empty() ||
         s.display.kind == display_kind::list_item;
}

// The element's counter-reset, then its counter-increment, in its scopes.
counter_scopes apply_counters(const css::style::style& s, counter_scopes scopes) {
  for (const auto& [name, value] : css::style::counter_reset(s)) {
    if (is_page_counter(name)) continue;
    if (scopes.empty()) scopes = scopes.push_front(counter_scope{});
    counter_scope inner = counters::reset_in_scope({name, value}, scopes.front());
    scopes = scopes.pop_front().push_front(std::move(inner));
  }
  const auto& incs = css::style::counter_increment(s);
  if (s.display.kind == display_kind::list_item &&
      std::none_of(incs.begin(), incs.end(), [](const auto& p) { return p.first == "list-item"; }))
    scopes = counters::increment({"list-item", 1}, scopes);
  for (const auto& [name, value] : incs) {
    if (is_page_counter(name)) continue;
    scopes = counters::increment({name, value}, scopes);
  }
  return scopes;
}

// The element's string-set, evaluated at the element (named strings it
// reads are those set before it, never deferred), put first in the values.
void apply_string_set(const walk_env& env, const element_info& source, const css::style::style& s,
                      set_strings& values) {
  const auto& sets = css::style::string_set(s);
  if (sets.empty()) return;
  const generated::eval_env ev{env.loader, env.g, env.host, env.docs};
  for (const auto& [name, items] : sets) {
    const generated::content_context ctx = generated::element_content_context{source, false, values};
    text_things value = generated::eval_text_contents(ev, ctx, items);
    values = values.set_front(name, std::move(value));
  }
}

bool is_static_start(const css::style::style& s) {
  const auto* f = std::get_if<css::box::flow_static>(&s.flow);
  return f != nullptr && f->when == css::box::flow_when::start;
}

// The declarations of the element's pseudo-elements, by path.
pseudo_decls element_pseudo_decls(const dom::element_ref& e) {
  pseudo_decls out;
  for (const auto& [path, decls] : dom::element_pseudos(e))
    if (decls) out.push_back({path, pdecls_value{decls}});
  return out;
}

std::optional<pdecls_value> decls_at(const pseudo_decls& list, css::selector::pseudo_element which) {
  for (const auto& [path, decls] : list)
    if (path.size() == 1 && path.front() == which) return decls;
  return std::nullopt;
}

// The entries below `which`, with that first step taken off: the nested
// declarations of the pseudo-element `which`.
pseudo_decls nested_under(const pseudo_decls& list, css::selector::pseudo_element which) {
  pseudo_decls out;
  for (const auto& [path, decls] : list)
    if (path.size() > 1 && path.front() == which) out.push_back({{path.begin() + 1, path.end()}, decls});
  return out;
}

// What the box of an element or pseudo-element reads of its source. It
// refers into the source's record, which its caller holds: an element's
// box pays for no handles of its own but its style's and its pseudo-element
// declarations'.
struct source_view {
  const element_info& info;
  const dom::element_ref& element;  // the element, or the pseudo-element's parent
  bool is_element;
  css::style::style_ptr style;
  pseudo_decls pseudos;
};

source_view view_of(const element_info& info) {
  if (const auto* e = std::get_if<element_info_alt::element>(&info))
    return {info, e->value.element, true, dom::element_style(e->value.element), element_pseudo_decls(e->value.element)};
  const pseudo_element_info& p = *std::get<element_info_alt::pseudo_element>(info).value;
  return {info, p.pseudo_element_parent.element, false, p.pseudo_element_style.ptr(), p.pseudo_element_pseudos};
}
// A view refers into its record: one of a temporary record would outlive it.
source_view view_of(const element_info&&) = delete;

// A style computed from declarations over `parent` in the context of `e`.
css::style::style_ptr style_from(const dom::element_ref& e, const css::style::style_ptr& parent,
                                 const pdecls_value& decls) {
  const auto spec = css::pdecls::add_to_spec_style(
      decls.list->list, css::style::spec_style_without_props(css::style::parent_yes{parent}));
  return compute_element_style(e, spec);
}

// A marker or call pseudo-element of the source: its own declarations
// when it has any, else the style `fallback` gives.
shared<pseudo_element_info> pseudo_of(const source_view& src, css::selector::pseudo_element which,
                                      const css::style::style_ptr& fallback) {
  pseudo_element_info info;
  info.pseudo_element_name = which;
  if (auto decls = decls_at(src.pseudos, which)) {
    info.pseudo_element_style = style_from(src.element, src.style, *decls);
    info.pseudo_element_pdecls = *decls;
  } else {
    info.pseudo_element_style = fallback;
  }
  info.pseudo_element_pseudos = nested_under(src.pseudos, which);
  info.pseudo_element_parent = element_key{src.element};
  // Only markers and footnote parts read the source's counters.
  info.pseudo_element_counter_scopes = element_info_counter_scopes(src.info);
  return shared<pseudo_element_info>(std::move(info));
}

// The form control the element becomes in the PDF, if any.
std::optional<zelvar::forms::form_control_element_type> form_control_of(const walk_env& env,
                                                                       const dom::element_ref& e,
                                                                       const css::style::style& s) {
  const auto asked = css::style::zelvar_pdf_form(s);
  const bool on = asked == css::form_props::zelvar_pdf_form::enable ||
                  (asked == css::form_props::zelvar_pdf_form::auto_ && env.pdf_options != nullptr &&
                   env.pdf_options->pdf_forms == metadata::pdf_forms_default::pdf_forms_default_on);
  if (!on) return std::nullopt;
  auto type = zelvar::forms::element_form_control_type(e);
  if (!type) return std::nullopt;
  const std::optional<pdf::profile::pdf_profile> profile =
      env.pdf_options != nullptr ? env.pdf_options->pdf_profile : std::nullopt;
  if (!forms::generate_form_control(profile, *type, s)) return std::nullopt;
  return type;
}

// Applies the string-set of every element below `e` in document order,
// and gives each the counters in effect at `e`.
void hidden_subtree(const walk_env& env, const dom::element_ref& e, const counter_scopes& scopes,
                    set_strings& values) {
  const counter_scopes slot = trimmed(scopes);
  for_each_descendant(e, [&](const dom::element_ref& d) {
    set_slot(d, slot);
    if (auto s = dom::element_style(d)) apply_string_set(env, element_info_alt::element{element_key{d}}, *s, values);
  });
}

void display_into(const walk_env& env, bool deferred, const shared<element_stuff>& stuff, const list_of<bg>& bgs,
                  prepack::thing::static_flows& flows, things content, images::images& cache, things& made);

// The least block of a walk's text store: a few pages of text, and well
// below the size whose release makes the allocator sort its free lists.
constexpr std::size_t text_block_chars = 4096;

// The node a sibling slot holds, moved out of it: the walk refills the slot
// with the node's next sibling at once, and no handle is copied on the way.
// The slot holds a node.
dom::child_node take_node(dom::sibling_node& slot) {
  if (auto* e = std::get_if<dom::element_ref>(&slot)) return std::move(*e);
  if (auto* t = std::get_if<dom::text_ref>(&slot)) return std::move(*t);
  return std::move(std::get<dom::comment_ref>(slot));
}

struct frame {
  dom::element_ref element;
  css::style::style_ptr style;
  bool deferred = false;
  int depth = 0;
  bool flattened = false;     // beyond the nesting bound: content goes up
  bool form_control = false;  // a PDF field: no content, no scope of its own
  // The frame whose content takes the things made inside this one: itself,
  // or for a flattened frame the nearest one below that is not; -1 for the
  // walk's own list. Kept so that a text far below the bound finds where it
  // goes without passing every flattened frame above it.
  int collect = -1;
  shared<element_stuff> stuff;
  list_of<bg> layers;
  things content;
  dom::sibling_node next{};
};

class walker {
 public:
  walker(const walk_env& env, walk_values& v) : env_(env), v_(v) {}

  void run(bool deferred, dom::sibling_node first, bool siblings) { visit_list(deferred, std::move(first), siblings); }

 private:
  // Where the things of the open elements below the top `skip` ones go.
  things& collector(std::size_t skip = 0) {
    if (stack_.size() <= skip) return v_.things;
    const int at = stack_[stack_.size() - 1 - skip].collect;
    return at < 0 ? v_.things : stack_[static_cast<std::size_t>(at)].content;
  }

  void visit_list(bool deferred, dom::sibling_node first, bool siblings) {
    // The top level has no frame; its nodes are walked one by one, each to
    // its end, in order.
    while (!std::holds_alternative<std::monostate>(first)) {
      dom::child_node node = take_node(first);
      first = siblings ? dom::child_next_sibling(node) : dom::sibling_node{};
      visit(deferred, 0, node);
      run_frames();
    }
  }

  void run_frames() {
    while (!stack_.empty()) {
      frame& top = stack_.back();
      if (!std::holds_alternative<std::monostate>(top.next)) {
        dom::child_node node = take_node(top.next);
        top.next = dom::child_next_sibling(node);
        visit(top.deferred, top.depth, node);
        continue;
      }
      finish();
    }
  }

  // ::before or ::after of the frame's element, appended to its content.
  // Its counters stay in force for what follows it in the element.
  void pseudo_things(frame& f, css::selector::pseudo_element which) {
    // Most elements have no pseudo-element rules: nothing to list then.
    if (dom::element_pseudos(f.element).empty()) return;
    const pseudo_decls all = element_pseudo_decls(f.element);
    const auto decls = decls_at(all, which);
    if (!decls) return;
    const css::style::style_ptr ps = style_from(f.element, f.style, *decls);
    const auto& c = css::style::content(*ps).v;
    if (!std::holds_alternative<css::content::ct::contents>(c) && !std::holds_alternative<css::content::ct::fallback>(c))
      return;
    apply_own_counters(*ps);
    shared<pseudo_element_info> info(pseudo_element_info{which, ps, nested_under(all, which), *decls,
                                                         element_key{f.element}, trimmed_scopes()});
    apply_string_set(env_, element_info_alt::pseudo_element{info}, *ps, v_.text_values);
    by_display made = generated::pseudo_content_things(env_, f.deferred, info, v_.text_values,
                                                       std::move(v_.static_flows), std::move(v_.image_cache));
    v_.static_flows = std::move(made.static_flows);
    v_.image_cache = std::move(made.image_cache);
    append_things(f.content, std::move(made.things));
  }

  // The element's "content": its children (walked by the frame), nothing,
  // generated items, or the first image of a fall-back chain that loads.
  void content_of(frame& f) {
    const css::content::content* c = &css::style::content(*f.style);
    const auto mode = dom::element_name(f.element) == xmlname::xmlname_html_img
                          ? images::svg_image_embed_mode::svg_image_embed_by_html_img
                          : images::svg_image_embed_mode::svg_image_embed_by_other;
    // The chain's length is bounded where "content" is parsed.
    while (const auto* fb = std::get_if<css::content::ct::fallback>(&c->v)) {
      generated::things_result r =
          generated::image_things(env_, f.style, fb->target, mode, std::move(v_.image_cache));
      v_.image_cache = std::move(r.cache);
      if (!r.things.empty()) {
        f.content.push_back(std::move(r.things.front()));
        return;
      }
      c = &*fb->rest;
    }
    if (const auto* list = std::get_if<css::content::ct::contents>(&c->v)) {
      const generated::content_context ctx = generated::element_content_context{
          element_info_alt::element{element_key{f.element}}, f.deferred, v_.text_values};
      generated::things_result r =
          generated::content_things(env_, ctx, f.style, list->items, std::move(v_.image_cache));
      v_.image_cache = std::move(r.cache);
      append_things(f.content, std::move(r.things));
    } else if (!std::holds_alternative<css::content::ct::none>(c->v)) {
      // Normal content: SVG, formulas and embedded documents are drawn by
      // their own stages; any other element's children are walked.
      // Embedded content reads the scopes trimmed, as slots hold them: the
      // scopes not yet put in make no difference to it.
      if (auto drawn = embedded_things(env_, f.element, v_))
        f.content = std::move(*drawn);
      else
        f.next = dom::first_child_of_parent(f.element);
    }
  }

  // The node is the caller's to give up: an element's handle moves into its
  // frame.
  void visit(bool deferred, int parent_depth, dom::child_node& node) {
    if (const auto* t = std::get_if<dom::text_ref>(&node)) {
      things& into = collector();
      // An element's content is a few things, texts between inline elements.
      if (into.capacity() == 0) into.reserve(4);
      const std::string& data = dom::text_data(*t);
      // Scanned once here, as it is decoded, for the steps that would each
      // scan it again when its paragraph is made.
      text_facts facts{};
      span_text text =
          texts_.fill(data.size(), [&](char32_t* out) { return text::decode_and_scan(data, out, facts); });
      text.set_facts(facts);
      // Made in its place: a thing is large, and moving one goes through
      // its alternatives.
      into.emplace_back(std::in_place_type<thing_alt::text_thing>, std::move(text));
      return;
    }
    auto* ep = std::get_if<dom::element_ref>(&node);
    if (ep == nullptr) return;
    css::style::style_ptr style;
    element_info self;
    {
      // The node's own handle, read only until it moves into the frame
      // below: after that it is empty.
      const dom::element_ref& e = *ep;
      style = dom::element_style(e);
      if (!style) throw abort::program_error("simple_to_thing: element without a computed style");
      if (std::holds_alternative<css::box::flow_static>(style->flow) ||
          std::holds_alternative<css::box::position_running>(style->position))
        deferred = true;
      self = element_info_alt::element{element_key{e}};
      if (style->display.kind == display_kind::none && !is_hidden_input(e)) {
        apply_string_set(env_, self, *style, v_.text_values);
        hidden_subtree(env_, e, v_.counter_scopes, v_.text_values);
        return;
      }
    }
    // Built where it stays until the element is finished: nothing below
    // pushes a frame before then.
    frame& f = stack_.emplace_back();
    f.element = std::move(*ep);
    f.style = std::move(style);
    f.deferred = deferred;
    f.depth = parent_depth + 1;
    f.collect = static_cast<int>(stack_.size()) - 1;
    if (f.depth > max_nesting) {
      // Too deep for a box of its own: its content joins the ancestor at the
      // bound, in order, and nothing is lost.
      if (!warned_) log::warning(env_.g, log::internal{}, std::string(nesting_warning));
      warned_ = true;
      set_slot(f.element, trimmed_scopes());
      f.flattened = true;
      f.collect = stack_.size() > 1 ? stack_[stack_.size() - 2].collect : -1;
      f.next = dom::first_child_of_parent(f.element);
      return;
    }
    apply_own_counters(*f.style);
    set_slot(f.element, trimmed_scopes());
    apply_string_set(env_, self, *f.style, v_.text_values);
    const auto control = form_control_of(env_, f.element, *f.style);
    maybe_form_control asked = maybe_form_control_alt::do_not_generate_form_control{};
    if (control)
      asked = maybe_form_control_alt::do_generate_form_control{opaque<zelvar::forms::form_control_element_type>::make(
          std::make_shared<const zelvar::forms::form_control_element_type>(*control))};
    generated::element_stuff_result record =
        generated::element_stuff(env_, std::move(self), v_.text_values, deferred, std::move(asked), v_.image_cache);
    f.stuff = std::move(record.stuff);
    f.layers = std::move(record.backgrounds);
    if (control) {
      // A field draws itself: its children and pseudo-elements make nothing.
      f.form_control = true;
      return;
    }
    ++empty_scopes_;
    pseudo_things(f, css::selector::pseudo_element::before);
    content_of(f);
  }

  // The top frame's element is done: its things go to the open element
  // below it. The frame is read where it stands and dropped last.
  void finish() {
    frame& f = stack_.back();
    if (!f.flattened) close_frame(f, collector(1));
    stack_.pop_back();
  }

  void close_frame(frame& f, things& out) {
    if (!f.form_control) {
      pseudo_things(f, css::selector::pseudo_element::after);
      if (empty_scopes_ > 0) --empty_scopes_;
      else if (v_.counter_scopes.empty()) throw abort::program_error("simple_to_thing: empty scope list.");
      else v_.counter_scopes = v_.counter_scopes.pop_front();
    }
    if (f.content.size() == 1) {
      if (const auto* r = std::get_if<thing_alt::inline_block_strippable_thing>(&f.content.front())) {
        // The element holding a replaced item alone becomes the item's box.
        prepack::block b{r->block->block_content, f.style, element_origin_alt::element_origin{f.stuff},
                         element_type_alt::original{}, shared_layers(f.layers), block_size_info::no_info{}};
        if (is_static_start(*f.style))
          v_.static_flows = set_static_flow(std::move(v_.static_flows),
                                            std::get<css::box::flow_static>(f.style->flow).name, b);
        if (f.style->display.kind == display_kind::block)
          out.push_back(thing_alt::block_thing{std::move(b)});
        else
          out.push_back(thing_alt::inline_block_thing{std::move(b)});
        return;
      }
    }
    display_into(env_, f.deferred, f.stuff, f.layers, v_.static_flows, merge_text_things(std::move(f.content)),
                 v_.image_cache, out);
  }

  // The scope list with the scopes the open elements opened and nothing
  // has used yet put in for real: reading values or a slot never needs
  // them (leading empty scopes are trimmed), changing a counter does.
  void materialize_scopes() {
    for (; empty_scopes_ > 0; --empty_scopes_) v_.counter_scopes = v_.counter_scopes.push_front(counter_scope{});
  }
  // The walk's scopes as slots hold them, leading empty scopes trimmed.
  // Element after element mostly sees the same scopes: the last answer is
  // kept with the list it came from, which it keeps alive, so that the
  // same list is known by its first cell.
  const counter_scopes& trimmed_scopes() {
    if (v_.counter_scopes.cell() != trimmed_from_.cell()) {
      trimmed_from_ = v_.counter_scopes;
      trimmed_ = trimmed(trimmed_from_);
    }
    return trimmed_;
  }
  void apply_own_counters(const css::style::style& s) {
    if (!changes_counters(s)) return;
    materialize_scopes();
    v_.counter_scopes = apply_counters(s, std::move(v_.counter_scopes));
  }

  const walk_env& env_;
  walk_values& v_;
  std::vector<frame> stack_;
  // The document's text, decoded into blocks that its words will share.
  span_text_store texts_{text_block_chars};
  // Empty scopes on top of v_.counter_scopes, not yet allocated: every
  // element opens one, and few put a counter in it.
  int empty_scopes_ = 0;
  counter_scopes trimmed_from_, trimmed_;
  bool warned_ = false;
};

}  // namespace

bool is_hidden_input(const dom::element_ref& e) { return e && zelvar::forms::is_hidden_input(e); }

walk_values simple_to_thing(const walk_env& env, bool deferred, const dom::child_node& node, walk_values values) {
  walker w(env, values);
  w.run(deferred, std::visit([](const auto& n) -> dom::sibling_node { return n; }, node), false);
  return values;
}

walk_values children_to_things(const walk_env& env, bool deferred, const dom::sibling_node& first,
                               walk_values values) {
  walker w(env, values);
  w.run(deferred, first, true);
  return values;
}

static_flows set_static_flow(static_flows flows, const std::string& name, const prepack::block& block) {
  std::erase_if(flows, [&](const static_flow& f) { return f.first == name; });
  flows.insert(flows.begin(), static_flow{name, {{true, block}}});
  return flows;
}

namespace {

// Only the first run of a footnote shown inline counts: its spans, or its
// blocks as atomic inlines (when `fix` is set the blocks take the
// first-line and first-letter declarations first, the spans the
// first-letter ones).
std::vector<span> first_run_spans(const walk_env& env, const css::style::style_ptr& style, const things& list,
                                  const source_view* fix, const std::optional<pdecls_value>& first_line,
                                  const std::optional<pdecls_value>& first_letter) {
  auto [first, rest] = inline_runs(env.g, env.loader, style, list);
  std::vector<span> out;
  if (auto* sp = std::get_if<spans_blocks_alt::spans>(&first)) {
    out = std::move(sp->value);
    if (fix != nullptr && first_letter) out = element_fixup::fixup_spans(fix->element, *first_letter, std::move(out));
    return out;
  }
  std::vector<block> bs = std::move(std::get<spans_blocks_alt::blocks>(first).value);
  if (fix != nullptr && (first_line || first_letter))
    bs = element_fixup::fixup_blocks(fix->element, first_line, first_letter, std::move(bs));
  for (auto& b : bs) out.push_back(span_alt::inline_block{shared<block>(std::move(b))});
  return out;
}

// The list item's marker: inside things go in front of the content; an
// outside marker keeps its block, and no marker at all counts as outside.
marker place_marker(generated::marker_res made, things& content) {
  if (auto* in = std::get_if<generated::marker_res_alt::inside>(&made)) {
    things with_marker = std::move(in->value);
    append_things(with_marker, std::move(content));
    content = std::move(with_marker);
    return marker_alt::inside{};
  }
  if (const auto* o = std::get_if<generated::marker_res_alt::outside>(&made)) return marker_alt::outside{o->value};
  return marker_alt::outside{};
}

}  // namespace

namespace {

// things_by_display, with the things appended to `made`: the walk hands
// in its collector, so that an element's box goes into its parent's list
// without a list of its own on the way.
void display_into(const walk_env& env, bool deferred, const shared<element_stuff>& stuff, const list_of<bg>& bgs,
                  prepack::thing::static_flows& flows, things content, images::images& cache, things& made) {
  const source_view src = view_of(stuff->element_info);
  const css::style::style_ptr& style = src.style;
  const element_origin origin = element_origin_alt::element_origin{stuff};
  const auto place = [&](prepack::block b, bool inline_level, bool flow_rule) {
    if (flow_rule && is_static_start(*style)) {
      flows = set_static_flow(std::move(flows), std::get<css::box::flow_static>(style->flow).name, b);
      return;
    }
    if (inline_level)
      made.emplace_back(std::in_place_type<thing_alt::inline_block_thing>, std::move(b));
    else
      made.emplace_back(std::in_place_type<thing_alt::block_thing>, std::move(b));
  };
  const auto plain = [&](bcontent c) {
    return prepack::block{std::move(c), style, origin, element_type_alt::original{}, shared_layers(bgs),
                          block_size_info::no_info{}};
  };
  const display_kind kind = style->display.kind;

  // A PDF field: its own block, without backgrounds (the field draws them).
  if (const auto* control = std::get_if<maybe_form_control_alt::do_generate_form_control>(&stuff->extras->form_control);
      control != nullptr && src.is_element) {
    auto [info, next] =
        forms::make_form_control_block_info(env.g, env.loader, src.element, *control->type.ptr(), std::move(cache));
    cache = std::move(next);
    prepack::block b{bcontent_alt::form_control{opaque<forms::form_control_block_info>::make(
                         std::make_shared<const forms::form_control_block_info>(std::move(info)))},
                     style, origin, element_type_alt::original{}, {}, block_size_info::no_info{}};
    const bool block_level = kind == display_kind::block || kind == display_kind::table ||
                             kind == display_kind::list_item || kind == display_kind::flex;
    place(std::move(b), !block_level, true);
    return;
  }

  const auto first_line = decls_at(src.pseudos, css::selector::pseudo_element::first_line);
  const auto first_letter = decls_at(src.pseudos, css::selector::pseudo_element::first_letter);
  const auto fixed = [&](std::vector<block> bs) {
    if (!first_line && !first_letter) return bs;
    return element_fixup::fixup_blocks(src.element, first_line, first_letter, std::move(bs));
  };
  const auto fixed_block = [&](prepack::block b) {
    if (!first_line && !first_letter) return b;
    return element_fixup::fixup_block(src.element, first_line, first_letter, std::move(b));
  };
  // Only table parts read their source as one record.
  const auto part = [&] { return part_source{style, origin, bgs, src.element, first_line, first_letter}; };

  const auto* footnote_float = std::get_if<css::box::float_placement_footnote>(&style->float_placement);
  if (footnote_float != nullptr || kind == display_kind::footnote) {
    const bool inline_note =
        footnote_float != nullptr
            ? footnote_float->force_inline ||
                  css::style::footnote_display(*style) == css::box::req_footnote_display::inline_footnote
            : style->display.display_is_inline;
    const auto call_info = pseudo_of(src, css::selector::pseudo_element::footnote_call,
                                     css::style::queries::default_footnote_call_style(style));
    generated::call_result call =
        generated::footnote_call(env, deferred, call_info, stuff->text_values, std::move(cache));
    const auto marker_info =
        pseudo_of(src, css::selector::pseudo_element::footnote_marker, css::style::anonymous_box_style(style));
    generated::marker_result m =
        generated::footnote_marker(env, deferred, style, inline_note, marker_info, stuff->text_values,
                                   std::move(flows), std::move(call.cache));
    flows = std::move(m.flows);
    cache = std::move(m.cache);
    footnote_body body;
    if (inline_note) {
      things marker_things;
      if (const auto* in = std::get_if<generated::marker_res_alt::inside>(&m.marker)) marker_things = in->value;
      else if (const auto* o = std::get_if<generated::marker_res_alt::outside>(&m.marker))
        marker_things.push_back(thing_alt::inline_block_thing{o->value});
      std::vector<span> note = first_run_spans(env, marker_info->pseudo_element_style.ptr(), marker_things, nullptr,
                                               std::nullopt, std::nullopt);
      std::vector<span> text = first_run_spans(env, style, content, &src, first_line, first_letter);
      note.insert(note.end(), std::make_move_iterator(text.begin()), std::make_move_iterator(text.end()));
      body = footnote_body_alt::inline_footnote{shared<span>(span(nested_span{
          spans(std::move(note)), style, std::nullopt, origin, element_type_alt::original{}, shared_layers(bgs)}))};
    } else {
      marker mk = place_marker(std::move(m.marker), content);
      std::vector<block> bs =
          fixed(things_to_blocks(env.g, env.loader, true, css::style::anonymous_box_style(style), content));
      body = footnote_body_alt::block_footnote{shared<block>(plain(bcontent_alt::list_item{
          shared<list_item>(list_item{std::move(mk), blocks(std::move(bs))})}))};
    }
    span_alt::footnote note{src.is_element ? element_key{src.element} : element_key{}, std::nullopt, std::move(body),
                            style};
    if (call.call) note.call = shared<span>(std::move(*call.call));
    made.push_back(thing_alt::span_thing{span(std::move(note))});
    return;
  }

  switch (kind) {
    case display_kind::block:
    case display_kind::inline_block:
    case display_kind::run_in:
    case display_kind::table_caption: {
      auto b = fixed_block(
          container_block(env.g, env.loader, style, origin, element_type_alt::original{}, bgs, std::move(content)));
      if (kind == display_kind::table_caption)
        made.push_back(thing_alt::caption_thing{std::move(b)});
      else
        place(std::move(b), kind == display_kind::inline_block, kind != display_kind::run_in);
      break;
    }
    case display_kind::table:
    case display_kind::inline_table:
      place(table_element_block(env.g, env.loader, part(), content), kind == display_kind::inline_table, true);
      break;
    case display_kind::table_header_group:
    case display_kind::table_footer_group:
    case display_kind::table_row_group:
      made.push_back(rowgroup_part(env.g, env.loader, part(), content));
      break;
    case display_kind::table_row:
      made.push_back(row_part(env.g, env.loader, part(), content));
      break;
    case display_kind::table_cell:
      made.push_back(cell_part(env.g, env.loader, part(), content));
      break;
    case display_kind::table_column:
      made.push_back(col_part(part()));
      break;
    case display_kind::table_column_group:
      if (auto g = colgroup_part(part(), content)) made.push_back(std::move(*g));
      break;
    case display_kind::list_item: {
      const auto marker_info =
          pseudo_of(src, css::selector::pseudo_element::marker, css::style::anonymous_box_style(style));
      generated::marker_result m = generated::list_marker(env, deferred, style, marker_info, stuff->text_values,
                                                          std::move(flows), std::move(cache));
      flows = std::move(m.flows);
      cache = std::move(m.cache);
      marker mk = place_marker(std::move(m.marker), content);
      std::vector<block> bs =
          fixed(things_to_blocks(env.g, env.loader, true, css::style::anonymous_box_style(style), content));
      place(plain(bcontent_alt::list_item{shared<list_item>(list_item{std::move(mk), blocks(std::move(bs))})}), false,
            true);
      break;
    }
    case display_kind::flex:
    case display_kind::inline_flex: {
      blocks items(things_to_blocks(env.g, env.loader, true, style, content));
      const bool row = css::style::flex_direction(*style) == css::box::flex_direction::flex_row ||
                       css::style::flex_direction(*style) == css::box::flex_direction::flex_row_reverse;
      const bool wraps = css::style::flex_wrap(*style) != css::box::flex_wrap::flex_nowrap;
      bcontent c = row ? (wraps ? bcontent(bcontent_alt::flex_rows{items}) : bcontent(bcontent_alt::flex_row{items}))
                       : (wraps ? bcontent(bcontent_alt::flex{pack::flex_old::setup_flex(items)})
                                : bcontent(bcontent_alt::flex_col{items}));
      place(plain(std::move(c)), kind == display_kind::inline_flex, true);
      break;
    }
    case display_kind::none:
    case display_kind::footnote:
      break;
    case display_kind::inline_: {
      // Filled where it is kept: a span is large, and every inline element
      // makes one.
      const auto put_span = [&](std::vector<span>&& content_spans, const css::style::style_ptr& s) {
        auto& t = made.emplace_back(std::in_place_type<thing_alt::span_thing>);
        nested_span& n = std::get<nested_span>(std::get<thing_alt::span_thing>(t).value);
        n.span_content = spans(std::move(content_spans));
        n.span_style = s;
        n.span_element_origin = origin;
        n.span_bg = shared_layers(bgs);
      };
      // Most inline elements hold inline content alone: its one run goes
      // straight into their span.
      if (auto only = take_all_spans(content)) {
        put_span(std::move(*only), style);
        break;
      }
      auto [first, rest] = inline_runs(env.g, env.loader, style, std::move(content));
      const auto piece = [&](spans_blocks&& run, const css::style::style_ptr& s, bool first_run) {
        if (auto* sp = std::get_if<spans_blocks_alt::spans>(&run)) {
          put_span(std::move(sp->value), s);
        } else {
          std::vector<block> bs = std::move(std::get<spans_blocks_alt::blocks>(run).value);
          if (first_run) bs = fixed(std::move(bs));
          made.push_back(thing_alt::block_thing{
              prepack::block{bcontent_alt::blocks{blocks(std::move(bs)), {}}, s, origin, element_type_alt::original{},
                             shared_layers(bgs), block_size_info::no_info{}}});
        }
      };
      piece(std::move(first), style, true);
      if (!rest.empty()) {
        const auto cont = css::style::queries::continuation_style(style);
        for (auto& r : rest) piece(std::move(r), cont, false);
      }
      break;
    }
  }
}

}  // namespace

by_display things_by_display(const walk_env& env, bool deferred, const shared<element_stuff>& stuff,
                             const list_of<bg>& bgs, prepack::thing::static_flows flows, things content,
                             images::images cache) {
  things made;
  display_into(env, deferred, stuff, bgs, flows, std::move(content), cache, made);
  return {std::move(flows), std::move(made), std::move(cache)};
}

}  // namespace zelvar::prepack::thing
