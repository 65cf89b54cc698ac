/*
 * Models generated content in three layers: text items, the content items that wrap them, and the
 * value of "content", which is a keyword, a flow, a fall-back or a list of content items. The
 * layers exist in a computed form and in a specified form whose names start with spec_ or whose
 * namespaces start with s. A specified type holds either an already computed value or parts still
 * to be resolved. The parsers at each level call those below them. Types that contain themselves
 * are forward declared and reach themselves through a vector or a box.
 */
#pragma once
// Generated text and content: the text items that "content", "string-set",
// bookmark labels, tooltips and page descriptors are made of (literal text,
// counters, named strings, the element's own text, link-target counters and
// text, glyphs, the base URL, script calls), the values of "content" and
// "string-set", and the test by which box preparation learns, without
// computing a style, whether a pseudo-element can generate anything.
//
// Parsing gives specified values. Items that need nothing from the element
// are computed already; attr() references, link targets and script calls
// wait for the element's style. Parsers report nothing: one bad item makes
// the whole value invalid.
//
// Chains of zelvar-fallback() in "content" are read in one loop and are at
// most max_fallback_chain long, since a fall-back nests the rest of the
// value and a longer chain would cost deep recursion to compare and free.
// Every type compares structurally: alternative, then fields in order.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "css/props/box_model.h"
#include "css/props/counter_styles.h"
#include "css/props/list_styles.h"
#include "css/syntax/css.h"
#include "css/syntax/one_of.h"
#include "resource/locator.h"

namespace zelvar::css::style {
// declared_content takes this by reference, so the name is enough and the full style header stays
// out of this one.
struct spec_style;
}

namespace zelvar::css::content {

// Checked by parse_content while it gathers targets. Raising it deepens the recursion that
// comparing and freeing a value needs.
inline constexpr std::size_t max_fallback_chain = 1000;

// Enumerator order takes part in the ordering of the types that hold a policy, so reordering these
// changes how they sort.
enum class page_policy : std::uint8_t { page_policy_first, page_policy_first_except, page_policy_last, page_policy_start };
// Tells whether an element's own text is used whole or cut to its first letter.
enum class content_filter : std::uint8_t { content_filter_all, content_filter_first_letter };

// ---- Computed text items ----

struct text_content;
namespace tc {
// Literal text, with nothing left to look up.
struct text {
  std::string value;
  friend bool operator==(const text&, const text&) = default;
  friend auto operator<=>(const text&, const text&) = default;
};
// A named string; `policy` says which assignment on the page is meant and defaults to the first.
struct string {
  std::string name;
  page_policy policy = page_policy::page_policy_first;
  friend bool operator==(const string&, const string&) = default;
  friend auto operator<=>(const string&, const string&) = default;
};
// The element's own text. Inside tc the bare name `content` means this struct, not the property
// value of the same name in the enclosing namespace.
struct content {
  content_filter filter = content_filter::content_filter_all;
  friend bool operator==(const content&, const content&) = default;
  friend auto operator<=>(const content&, const content&) = default;
};
// Fields compare in the order declared, so counters sort by name, then style, then policy.
struct counter {
  std::string name;
  counter_styles::counter_style style = counter_styles::decimal_style();
  page_policy policy = page_policy::page_policy_first;
  friend bool operator==(const counter&, const counter&) = default;
  friend auto operator<=>(const counter&, const counter&) = default;
};
// Unlike counter, this carries a separator, which ranks ahead of the style when two are compared.
struct counters {
  std::string name;
  std::string separator;
  counter_styles::counter_style style = counter_styles::decimal_style();
  page_policy policy = page_policy::page_policy_first;
  friend bool operator==(const counters&, const counters&) = default;
  friend auto operator<=>(const counters&, const counters&) = default;
};
// One type serves both the single and the joined form. An absent `join_counters` means the single
// one, and an absent separator differs from a present but empty one.
struct target_counter {
  resource::locator::locator target;
  std::string counter_name;
  counter_styles::counter_style style = counter_styles::decimal_style();
  std::optional<std::string> join_counters;  // target-counters(): the separator
  friend bool operator==(const target_counter&, const target_counter&) = default;
  friend auto operator<=>(const target_counter&, const target_counter&) = default;
};
// The text found at the link target; the locator is the whole of its state.
struct target_content {
  resource::locator::locator target;
  friend bool operator==(const target_content&, const target_content&) = default;
  friend auto operator<=>(const target_content&, const target_content&) = default;
};
// The braces value-initialize the glyph, so a default-constructed object never holds an
// indeterminate value.
struct glyph {
  list_styles::list_style_glyph value{};
  friend bool operator==(const glyph&, const glyph&) = default;
  friend auto operator<=>(const glyph&, const glyph&) = default;
};
using zelvar_base_url = keyword_alt<struct zelvar_base_url_tag>;
// Arguments are text items themselves, so calls can nest. text_content is incomplete here, which a
// vector member allows but a defaulted comparison would not, so the operators are just declared.
struct script_func {
  std::string name;
  std::vector<text_content> args;
  friend bool operator==(const script_func& a, const script_func& b);
  friend std::weak_ordering operator<=>(const script_func& a, const script_func& b);
};
}  // namespace tc

// The position of an alternative is part of the ordering. Inserting one in the middle changes how
// existing values sort; appending keeps the order among the present ones.
struct text_content : one_of<tc::text, tc::string, tc::content, tc::counter, tc::counters, tc::target_counter,
                             tc::target_content, tc::glyph, tc::zelvar_base_url, tc::script_func> {
  using one_of::one_of;
};

// ---- Link targets ----

using target_nothing = keyword_alt<struct target_nothing_tag>;
// A named struct around the locator makes it an alternative of its own beside target_nothing.
struct target_locator {
  resource::locator::locator loc;
  friend bool operator==(const target_locator&, const target_locator&) = default;
  friend auto operator<=>(const target_locator&, const target_locator&) = default;
};
// An explicit "nothing" alternative lets a resolved target be absent without an optional around
// it.
struct target : one_of<target_nothing, target_locator> {
  using one_of::one_of;
};
// Either resolved at parse time or an expression, such as attr(), that waits for the element's
// style.
struct spec_target : one_of<box::computed_alt<target>, box::expr_alt<spec_target>> {
  using computed = box::computed_alt<target>;
  using expr = box::expr_alt<spec_target>;
  using one_of::one_of;
};

// ---- Specified text items ----

struct spec_text_content;
namespace stc {
using computed = box::computed_alt<text_content>;
// Same fields as tc::target_counter except that the target may still be an expression; name, style
// and separator are known from parsing.
struct spec_target_counter {
  spec_target target;
  std::string counter_name;
  counter_styles::counter_style style = counter_styles::decimal_style();
  std::optional<std::string> join_counters;
  friend bool operator==(const spec_target_counter&, const spec_target_counter&) = default;
  friend auto operator<=>(const spec_target_counter&, const spec_target_counter&) = default;
};
// Differs from the computed twin only in holding a spec_target, which may need the element's
// style.
struct spec_target_content {
  spec_target target;
  friend bool operator==(const spec_target_content&, const spec_target_content&) = default;
  friend auto operator<=>(const spec_target_content&, const spec_target_content&) = default;
};
// Arguments may themselves be unresolved items. The comparisons are declared only, for the same
// reason as in tc::script_func: the element type is incomplete at this point.
struct spec_script_func {
  std::string name;
  std::vector<spec_text_content> args;
  friend bool operator==(const spec_script_func& a, const spec_script_func& b);
  friend std::weak_ordering operator<=>(const spec_script_func& a, const spec_script_func& b);
};
}  // namespace stc

// Items that need no style sit in the computed alternative, so the other four mark what still has
// to be resolved. The aliases let callers name alternatives through the type itself.
struct spec_text_content : one_of<stc::computed, stc::spec_target_counter, stc::spec_target_content,
                                  stc::spec_script_func, box::expr_alt<spec_text_content>> {
  using computed = stc::computed;
  using spec_target_counter = stc::spec_target_counter;
  using spec_target_content = stc::spec_target_content;
  using spec_script_func = stc::spec_script_func;
  using expr = box::expr_alt<spec_text_content>;
  using one_of::one_of;
};

// Nothing means the value is no text item, which is not yet an error: parse_content_item goes on
// to other forms, and parse_string_set tries the value as a name.
std::optional<spec_text_content> parse_text_content(const value& v);
std::optional<std::vector<spec_text_content>> parse_text_content_list(std::span<const value> items);
// Used for the argument of a fall-back in "content"; a failure there makes the whole value
// invalid.
std::optional<spec_target> parse_target(const value& v);

// ---- "content" ----

namespace c0 {
// Wraps a text item as a content item. Within c0 the bare name means this wrapper, so the inner
// type has to be written with its namespace.
struct text_content {
  css::content::text_content item;
  friend bool operator==(const text_content&, const text_content&) = default;
  friend auto operator<=>(const text_content&, const text_content&) = default;
};
// Holds one text and the sequence of items that make up its expansion, in written order.
struct expansion_text {
  css::content::text_content text;
  std::vector<css::content::text_content> expansion;
  friend bool operator==(const expansion_text&, const expansion_text&) = default;
  friend auto operator<=>(const expansion_text&, const expansion_text&) = default;
};
// No width means that none was given, which differs from a width of zero. The double is why the
// comparisons are written out and not defaulted.
struct leader {
  std::string pattern;
  std::optional<double> width;  // points
  friend bool operator==(const leader& a, const leader& b);
  friend std::weak_ordering operator<=>(const leader& a, const leader& b);
};
// Whether the resource exists or can be loaded is not recorded; this is the location alone.
struct url {
  resource::locator::locator loc;
  friend bool operator==(const url&, const url&) = default;
  friend auto operator<=>(const url&, const url&) = default;
};
using glyph_index = box::int_alt<struct glyph_index_tag>;
}  // namespace c0

// One component of a "content" list. Expressions have no place here, since this is the computed
// form.
struct content0 : one_of<c0::text_content, c0::expansion_text, c0::leader, c0::url, c0::glyph_index> {
  using one_of::one_of;
};

// Declared early because a fall-back owns a content, which in turn has the fall-back as an
// alternative.
struct content;
namespace ct {
using normal = keyword_alt<struct content_normal_tag>;
using none = keyword_alt<struct content_none_tag>;
// `rest` is what applies if `target` is not used, and it may be another fallback. The box breaks
// the size recursion, and the operators wait until content is complete.
struct fallback {
  resource::locator::locator target;
  boxed<content> rest;
  friend bool operator==(const fallback& a, const fallback& b);
  friend std::weak_ordering operator<=>(const fallback& a, const fallback& b);
};
// Refers to a flow by name; `policy` defaults to the first, as flow_of does when no second
// argument is written.
struct flow {
  std::string name;
  page_policy policy = page_policy::page_policy_first;
  friend bool operator==(const flow&, const flow&) = default;
  friend auto operator<=>(const flow&, const flow&) = default;
};
// Items are kept in written order, and that order counts in comparisons.
struct contents {
  std::vector<content0> items;
  friend bool operator==(const contents&, const contents&) = default;
  friend auto operator<=>(const contents&, const contents&) = default;
};
}  // namespace ct

// normal and none are separate alternatives and neither equals an empty item list, so code that
// tests for "no content" must consider each.
struct content : one_of<ct::normal, ct::none, ct::fallback, ct::flow, ct::contents> {
  using normal = ct::normal;
  using none = ct::none;
  using fallback = ct::fallback;
  using flow = ct::flow;
  using contents = ct::contents;
  using one_of::one_of;
};

// A literal length or a calc() kept unevaluated. leader_width refuses negative literals before
// building one.
struct spec_content0_length : one_of<box::spec_length, box::calc_alt> {
  using length = box::spec_length;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};
// The tag makes this integer a different type from the computed glyph_index, so one cannot be
// passed for the other by mistake.
struct spec_content0_number : one_of<box::int_alt<struct glyph_number_tag>, box::calc_alt> {
  using int_ = box::int_alt<struct glyph_number_tag>;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};

struct spec_content0;
namespace sc0 {
using computed = box::computed_alt<content0>;
// Wraps the specified text item just as c0::text_content wraps the computed one, with the same
// need to qualify the inner name.
struct spec_text_content {
  css::content::spec_text_content item;
  friend bool operator==(const spec_text_content&, const spec_text_content&) = default;
  friend auto operator<=>(const spec_text_content&, const spec_text_content&) = default;
};
// Text and expansion items are resolved separately, so each may be computed already or still wait
// for the style.
struct spec_expansion_text {
  css::content::spec_text_content text;
  std::vector<css::content::spec_text_content> expansion;
  friend bool operator==(const spec_expansion_text&, const spec_expansion_text&) = default;
  friend auto operator<=>(const spec_expansion_text&, const spec_expansion_text&) = default;
};
// The pattern is final after parsing; only the width may still need resolving, since it can be a
// font-relative length or a calc().
struct spec_leader {
  std::string pattern;
  std::optional<spec_content0_length> width;
  friend bool operator==(const spec_leader&, const spec_leader&) = default;
  friend auto operator<=>(const spec_leader&, const spec_leader&) = default;
};
// Keeps the index as a literal integer or a calc(), as function_content_item read it.
struct spec_glyph_index {
  spec_content0_number index;
  friend bool operator==(const spec_glyph_index&, const spec_glyph_index&) = default;
  friend auto operator<=>(const spec_glyph_index&, const spec_glyph_index&) = default;
};
}  // namespace sc0

// Holds an item as parsed: a URL goes straight into the computed alternative, while text,
// expansions, leaders and glyph indexes keep specified parts.
struct spec_content0 : one_of<sc0::computed, sc0::spec_text_content, sc0::spec_expansion_text, sc0::spec_leader,
                              sc0::spec_glyph_index, box::expr_alt<spec_content0>> {
  using computed = sc0::computed;
  using spec_text_content = sc0::spec_text_content;
  using spec_expansion_text = sc0::spec_expansion_text;
  using spec_leader = sc0::spec_leader;
  using spec_glyph_index = sc0::spec_glyph_index;
  using expr = box::expr_alt<spec_content0>;
  using one_of::one_of;
};

struct spec_content;
namespace sc {
using computed = box::computed_alt<content>;
// Mirrors ct::fallback with an unresolved target. parse_content builds these from the last target
// outwards, so the outermost one is the first written.
struct fallback {
  spec_target target;
  boxed<spec_content> rest;
  friend bool operator==(const fallback& a, const fallback& b);
  friend std::weak_ordering operator<=>(const fallback& a, const fallback& b);
};
// Used even for a single item, which becomes a list of one.
struct contents {
  std::vector<spec_content0> items;
  friend bool operator==(const contents&, const contents&) = default;
  friend auto operator<=>(const contents&, const contents&) = default;
};
}  // namespace sc

// Has no alternatives of its own for normal, none and flow: they need nothing from the style and
// are stored inside `computed`.
struct spec_content : one_of<sc::computed, sc::fallback, sc::contents> {
  using computed = sc::computed;
  using fallback = sc::fallback;
  using contents = sc::contents;
  using one_of::one_of;
};

// Accepts a lone component or a list, and removes leading fall-backs before it reads the rest.
std::optional<spec_content> parse_content(const value& v);
std::optional<spec_content0> parse_content_item(const value& v);
// Stops at the first bad item and then gives nothing, never a shortened list.
std::optional<std::vector<spec_content0>> parse_content_items(std::span<const value> items);

// ---- "string-set" ----

using string_set = std::vector<std::pair<std::string, std::vector<text_content>>>;
// Both alternatives are lists of name and items, told apart by the item type: computed text items
// or specified ones. Being vectors and not maps, they keep written order and may hold the same
// name twice.
struct spec_string_set : one_of<box::computed_alt<string_set>,
                                box::computed_alt<std::vector<std::pair<std::string, std::vector<spec_text_content>>>>> {
  using computed = box::computed_alt<string_set>;
  using to_compute = box::computed_alt<std::vector<std::pair<std::string, std::vector<spec_text_content>>>>;
  using one_of::one_of;
};
// Gives the computed alternative for none and `to_compute` for a list that starts with a name; a
// value that is neither is invalid.
std::optional<spec_string_set> parse_string_set(const value& v);

// ---- Declared content ----

// What a pseudo-element's declarations generate when that is known without
// computing its style: `normal` without a "content" declaration (or with
// initial), the parent's computed content for inherit; nothing when the
// style must be computed. `parent_content` is the parent's computed
// "content", normal for a root.
std::optional<content> declared_content(const style::spec_style& declared, const content& parent_content);

}  // namespace zelvar::css::content
