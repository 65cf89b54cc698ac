/*
 * Turns generated-content items into text in two stages. While boxes are prepared,
 * eval_text_contents passes each item to eval_text_content, which gives either finished text or a
 * deferred gen_content; layout later resolves the deferred ones with eval_gen_content against a
 * page_env. Both stages recurse: script arguments go back through eval_text_content, and a named
 * string's value may itself hold deferred things, which things_text hands to eval_gen_content
 * again. The script hook is state shared between calls, kept behind a mutex, and must be installed
 * before a script call can give anything. running_element applies the same page policies to
 * blocks, taking its tables by value and handing them back updated.
 */
#include "prepack/generated.h"

#include <algorithm>
#include <mutex>

#include "base/abort.h"
#include "base/utf8.h"
#include "css/props/counter_styles.h"
#include "css/props/list_styles.h"
#include "css/style/style.h"
#include "css/syntax/parse_values.h"
#include "log/log.h"
#include "prepack/strip_out_of_flow.h"
#include "resource/locator.h"
#include "xml/dom.h"

namespace zelvar::prepack::generated {

using codepoint::unicode;
using codepoint::unicodes;

namespace {

namespace cc = css::content;
namespace cs = css::counter_styles;

// Held for both the copy in current_hook and the assignment in install_script_host_hook, so a hook
// is never copied while it is being replaced.
std::mutex hook_mutex;
// Built on first use, so it exists whenever an installer runs, even during static initialisation.
// The reference is only to be used with hook_mutex held.
script_host_hook& hook_cell() {
  static script_host_hook hook;
  return hook;
}
// Hands out a copy so that the lock is gone before any script runs. eval_script_func can nest
// through its arguments and come back here; std::mutex is not recursive, so holding the lock
// across that would hang or worse.
script_host_hook current_hook() {
  std::lock_guard lock(hook_mutex);
  return hook_cell();
}

// Gives a list of one thing even for an empty text; callers that want no thing at all in that case
// test for it first.
text_things one_text(textbuf::textbuf t) { return {text_thing(text_thing_alt::text{std::move(t)})}; }
text_things deferred(prepack::gen_content g) { return {text_thing(text_thing_alt::gen_content{std::move(g)})}; }

// The element whose text, base URL and counters a context reads: a
// pseudo-element reads its parent's.
dom::element_ref source_element(const element_info& info) {
  if (const auto* e = std::get_if<element_info_alt::element>(&info)) return e->value.element;
  return std::get<element_info_alt::pseudo_element>(info).value->pseudo_element_parent.element;
}

// Form feed counts as a space here, while collapse_spaces keeps it as an ordinary character.
bool is_css_space(unicode c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Levels innermost first; the text has the outermost first. Levels are
// taken from the innermost out while the text stays within the bound that
// every counter text keeps.
textbuf::textbuf bounded_counters(const cs::counter_style& style, std::string_view separator,
                                  const std::vector<std::int64_t>& innermost_first) {
  const unicodes sep = utf8::string_to_list(separator);
  std::vector<unicodes> kept;
  std::size_t length = 0;
  for (std::int64_t v : innermost_first) {
    unicodes text = cs::format_counter(style, v);
    // A separator is paid for from the second level on. With innermost levels "3" then "12" and
    // separator ".", the length goes 1, then 1 + 2 + 1 = 4, which is the length of "12.3".
    const std::size_t more = text.size() + (kept.empty() ? 0 : sep.size());
    // The innermost level stays even when it alone is over the limit, so the text never loses the
    // level that matters most. The first outer level that does not fit ends the loop, so no level
    // is skipped with a further one shown.
    if (!kept.empty() && length + more > css::list_styles::counter_text_limit) break;
    length += more;
    kept.push_back(std::move(text));
  }
  std::reverse(kept.begin(), kept.end());
  return textbuf::from_list(cs::join_with_separator(sep, kept));
}

// Values {3, 1} in a decimal style give "1.3" with separator "." and "3" without one: lacking a
// separator, only the front, innermost value is shown.
textbuf::textbuf format_values(const cs::counter_style& style, const std::optional<std::string>& separator,
                               const std::vector<std::int64_t>& innermost_first) {
  // A counter that no scope holds reads as 0, so callers pass an empty list to mean "not found".
  if (innermost_first.empty()) return textbuf::from_list(cs::format_counter(style, 0));
  if (!separator) return textbuf::from_list(cs::format_counter(style, innermost_first.front()));
  return bounded_counters(style, *separator, innermost_first);
}

// Calls the function at once when every argument is already plain text. Otherwise the function
// handle and the evaluated arguments are kept together as a script_func thing. Each failure on the
// way is logged and contributes no text.
text_things eval_script_func(const eval_env& env, const content_context& context, const cc::tc::script_func& f) {
  if (std::holds_alternative<hostjs::host_js_disabled>(env.host)) {
    log::warning(env.log, log::internal{}, "JavaScript is disabled");
    return {};
  }
  const auto* used = std::get_if<hostjs::host_js_used>(&env.host);
  const std::string unknown = "unknown script function " + f.name + ", register with Zelvar.addScriptFunc";
  // Catches both a host that is not in use and one in use with a null pointer, so *used->host
  // below is sound.
  if (!used || !used->host) {
    log::warning(env.log, log::internal{}, unknown);
    return {};
  }
  // One copy serves both find and call, so the handle goes to the same bindings that made it even
  // if another hook is installed meanwhile.
  const script_host_hook hook = current_hook();
  // Calling an empty std::function would throw, so both members are tested before either is used.
  if (!hook.find || !hook.call) {
    log::error(env.log, log::internal{}, "zelvar-script(): the script bindings are not built yet");
    return {};
  }
  // Looked up before the arguments are evaluated, so an unknown name costs one warning and none of
  // its arguments' work.
  std::optional<opaque<js::eval::js_object>> fn = hook.find(*used->host, f.name);
  if (!fn) {
    log::warning(env.log, log::internal{}, unknown);
    return {};
  }
  std::vector<text_things> args;
  args.reserve(f.args.size());
  // Stays true only while each argument comes out as exactly one text thing, which is what makes
  // the std::get and front() below valid. A call without arguments counts as plain and runs at
  // once.
  bool plain = true;
  for (const auto& a : f.args) {
    args.push_back(eval_text_content(env, context, a));
    plain = plain && args.back().size() == 1 && std::holds_alternative<text_thing_alt::text>(args.back().front());
  }
  if (!plain) return {text_thing(text_thing_alt::script_func{script_func{*fn, list_of<text_things>(std::move(args))}})};
  std::vector<std::u16string> strings;
  strings.reserve(args.size());
  for (const auto& a : args) strings.push_back(to_script_string(std::get<text_thing_alt::text>(a.front()).value));
  std::optional<std::u16string> result = hook.call(*used->host, *fn, strings);
  if (!result) return {};
  std::optional<textbuf::textbuf> text = from_script_string(*result);
  // A result that is no valid text, or is empty, adds no thing at all rather than an empty one.
  if (!text || textbuf::is_empty(*text)) return {};
  return one_text(std::move(*text));
}

// Text contributed by the things, and whether any of it hangs on pages.
std::pair<textbuf::textbuf, bool> things_text(const page_env& env, const text_things& things) {
  unicodes out;
  bool depends = false;
  for (const text_thing& t : things) {
    if (const auto* text = std::get_if<text_thing_alt::text>(&t)) {
      out.insert(out.end(), text->value.tb.begin(), text->value.tb.end());
    } else if (const auto* g = std::get_if<text_thing_alt::gen_content>(&t)) {
      gen_content_result r = eval_gen_content(env, g->value);
      // One page-dependent item marks the whole text, whether or not that item gave any text this
      // time.
      depends = depends || r.depends_on_pages;
      if (r.text) out.insert(out.end(), r.text->tb.begin(), r.text->tb.end());
    }
  }
  return {textbuf::from_list(std::move(out)), depends};
}

// Trimmed at both ends, inner runs of space, tab, line feed and carriage
// return as one space.
textbuf::textbuf collapse_spaces(const textbuf::textbuf& t) {
  unicodes out;
  bool pending = false;
  for (unicode c : t.tb) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A space is only remembered once something has been written, which drops leading ones, and
      // is only written before a following character, which drops trailing ones. " a \n b "
      // becomes "a b".
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back(' ');
    pending = false;
    out.push_back(c);
  }
  return textbuf::from_list(std::move(out));
}

// Whether a target is an element laid out as a note, whose body only its
// placed call brings onto a page: the footnote number its entry records is
// then the one the call's footnote showed, not a count the element keeps.
bool names_a_note(const targets::document_table& docs, const targets::target_name& name) {
  const auto* target = std::get_if<targets::target_element>(&name);
  if (!target) return false;
  const auto doc = docs.find(target->doc);
  if (doc == docs.end()) return false;
  const dom::maybe_element e = dom::get_element_by_id(doc->second, target->id);
  // An id that finds no element leaves the style null, and the target then counts as no note.
  const dom::style_ref style = e ? dom::element_style(e) : nullptr;
  return style && (std::holds_alternative<css::box::float_placement_footnote>(style->float_placement) ||
                   style->display.kind == css::box::display_kind::footnote);
}

// Looks in two places, the target's page and the target element's scopes; the context of the
// reference decides which is asked first. The flag in the result tells layout that the text may
// change with page numbering.
gen_content_result eval_target_counter(const page_env& env, const counter_content_alt::target_counter& t) {
  const auto& style = t.target_counter_type;
  const std::string& name = t.target_counter_name;
  // Answered before any lookup, because the total is the same whatever the target is.
  if (name == "pages") return {textbuf::from_list(cs::format_counter(style, env.total)), false};
  auto done = [&](const std::vector<std::int64_t>& values, bool flag) {
    return gen_content_result{format_values(style, t.target_counter_join, values), flag};
  };
  // The counter as the target's page shows it, when the target was laid
  // out and that page has such a counter.
  bool page_known = false;
  // Stays empty both when the target has no page yet and when its page lacks the counter;
  // page_known tells the two apart.
  std::optional<std::int64_t> at_page;
  if (auto page = targets::target_page_position(env.target_pages, t.target_name)) {
    page_known = true;
    for (const auto& [n, v] : page->first.page_context_counters)
      if (n == name) at_page = v;
  }
  std::optional<counter_scopes> scopes;
  bool placed_note_number = false;
  // The "page" counter is read from the target's page alone: scopes stays empty, so both contexts
  // below end up at at_page or 0.
  if (name != "page") {
    // Re-breaks end early past note calls with ids, leaving the calls'
    // elements with whatever number a walk gave them last, only while no
    // parsed value asks for an element's "footnote" counter (other memos
    // keep numbers while none asks for any element counter). A reading
    // that reaches here without such a value would see those numbers
    // unnoticed, so it stops the job instead.
    if (!css::parser::element_counters_targeted() || (name == "footnote" && !css::parser::footnote_numbers_targeted()))
      abort::abort("eval_target_counter: an element's counter read where no parsed value asks for one");
    scopes = targets::target_counter_scopes(env.docs, t.target_name);
    // A note call's element holds the number the latest walk over the call
    // gave it, and walks weigh lines the page will not keep. The number its
    // note showed where the last pass placed it is the one to read; the
    // engine lays out again while that number moves.
    if (const auto it = env.target_pages.tpn.find(t.target_name);
        scopes && name == "footnote" && it != env.target_pages.tpn.end() && it->second.footnote_value) {
      scopes = targets::with_footnote_number(*scopes, *it->second.footnote_value);
      placed_note_number = names_a_note(env.docs, t.target_name);
    }
  }
  // Gives every level for a joined counter and at most one otherwise. It dereferences scopes, so
  // it may only be called after testing that scopes is set.
  auto element_values = [&] {
    if (t.target_counter_join) return all_counter_values(*scopes, name);
    std::vector<std::int64_t> one;
    if (auto v = innermost_counter_value(*scopes, name)) one.push_back(*v);
    return one;
  };
  if (t.target_counter_context == target_counter_context::page_content_context) {
    // A page that restarts the note numbering holds a "footnote" counter of
    // its own, which no call counts in: it says nothing of a note call's
    // number, which the call's footnote showed. Other elements that keep a
    // footnote count still read the page's.
    if (at_page && !placed_note_number) return done({*at_page}, true);
    if (scopes) return done(element_values(), false);
    // Shows 0. While the target's page is unknown that is provisional and flagged, asking for
    // another pass; once the page is known and has no such counter, the 0 is final and the flag is
    // false.
    return done({}, !page_known);
  }
  // Scopes that were found settle the matter even if the name is not among them: element_values is
  // then empty and shows 0, without asking the page.
  if (scopes) return done(element_values(), false);
  if (at_page) return done({*at_page}, true);
  return done({}, !page_known);
}

}  // namespace

void install_script_host_hook(script_host_hook hook) {
  std::lock_guard lock(hook_mutex);
  // A call already under way keeps the copy it took from current_hook; later calls see the new
  // hook.
  hook_cell() = std::move(hook);
}

std::u16string to_script_string(const textbuf::textbuf& t) {
  std::u16string out;
  out.reserve(t.tb.size());
  for (unicode c : t.tb) {
    // Surrogate values and numbers past the Unicode range are replaced first, so the result is
    // well-formed UTF-16 and the arithmetic below stays within range.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits give 0xD800 + 0x3D = 0xD83D, its low ten
      // bits give 0xDC00 + 0x200 = 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::optional<textbuf::textbuf> from_script_string(const std::u16string& s) {
  unicodes out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (u == 0) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The bound is tested before s[i + 1] is read, so a high surrogate at the very end is
      // rejected as unpaired.
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return std::nullopt;
      // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600, the reverse of
      // to_script_string.
      out.push_back(0x10000 + ((static_cast<unicode>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      // Steps over the low half just used, so a low surrogate met at the top of the loop has no
      // partner and is refused.
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      out.push_back(u);
    }
  }
  return textbuf::from_list(std::move(out));
}

// Tries the sources in order: names that only layout can answer, then the scopes of the element or
// page, then the page's counters. With no value anywhere the counter shows 0.
text_things eval_counter(const content_context& context, const std::string& name, const cs::counter_style& style,
                         cc::page_policy policy, const std::optional<std::string>& separator) {
  // These two names are deferred before any scope is consulted, so a counter of the same name on
  // an element does not take their place.
  if (name == "pages") return deferred(gen_content_alt::counter{counter_content_alt::pages_counter{style}});
  if (name == "footnote") return deferred(gen_content_alt::counter{counter_content_alt::footnote_counter{style}});
  if (const auto* e = std::get_if<element_content_context>(&context)) {
    const counter_scopes scopes = element_info_counter_scopes(e->element);
    if (!separator) {
      // counter() shows the innermost level alone: no list of the levels
      // outside it is made.
      const std::optional<std::int64_t> v = innermost_counter_value(scopes, name);
      // The element has no such counter, but the page it lands on may, so the lookup is put off
      // until layout, where a missing one shows 0.
      if (!v) return deferred(gen_content_alt::counter{counter_content_alt::page_context_counter{name, style}});
      return one_text(textbuf::from_list(cs::format_counter(style, *v)));
    }
    // The one name's levels are all the flattened table would give for it,
    // without building the table for every counter in scope.
    std::vector<std::int64_t> values = all_counter_values(scopes, name);
    // The deferred item reads a single value from the page, so the separator is not carried along.
    if (values.empty())
      return deferred(gen_content_alt::counter{counter_content_alt::page_context_counter{name, style}});
    return one_text(format_values(style, separator, values));
  }
  const auto& page = std::get<page_content_context>(context);
  std::vector<std::int64_t> values = all_counter_values(page.scopes, name);
  if (values.empty()) {
    // page_policy_first_except gives nothing on a page that sets the counter itself; values then
    // stays empty and the counter shows 0.
    if (auto v = page_value_by_policy(page.values.prev_cvalues, page.values.curr_cvalues, name, policy))
      values = std::move(*v);
  }
  return one_text(format_values(style, separator, values));
}

text_things eval_text_content(const eval_env& env, const content_context& context, const cc::text_content& item) {
  // The context has two alternatives, so exactly one of these pointers is set; branches that have
  // ruled out the element use page without testing it.
  const auto* element = std::get_if<element_content_context>(&context);
  const auto* page = std::get_if<page_content_context>(&context);
  return std::visit(
      [&](const auto& alt) -> text_things {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, cc::tc::text>) {
          return one_text(textbuf::from_string(alt.value));
        } else if constexpr (std::is_same_v<T, cc::tc::string>) {
          // Inside running content the page, not the element, decides the value, so only the name
          // and policy are kept for eval_gen_content.
          if (element && element->deferred) return deferred(gen_content_alt::string{alt.name, alt.policy});
          if (element) {
            if (const text_things* v = element->values.find(alt.name)) return *v;
            return {};
          }
          if (auto v = page_value_by_policy(page->values.prev_tvalues, page->values.curr_tvalues, alt.name, alt.policy))
            return *v;
          return {};
        } else if constexpr (std::is_same_v<T, cc::tc::content>) {
          if (!element) return {};
          textbuf::textbuf text = textbuf::from_string(dom::text_content(source_element(element->element)));
          if (alt.filter == cc::content_filter::content_filter_first_letter) {
            // Leading spaces do not count as a first letter: "  Dog" gives "D", and a text of
            // spaces alone gives nothing.
            auto first = std::find_if_not(text.tb.begin(), text.tb.end(), is_css_space);
            if (first == text.tb.end()) return {};
            return one_text(textbuf::from_char(*first));
          }
          if (textbuf::is_empty(text)) return {};
          return one_text(std::move(text));
        } else if constexpr (std::is_same_v<T, cc::tc::counter>) {
          return eval_counter(context, alt.name, alt.style, alt.policy, std::nullopt);
        } else if constexpr (std::is_same_v<T, cc::tc::counters>) {
          return eval_counter(context, alt.name, alt.style, alt.policy, alt.separator);
        } else if constexpr (std::is_same_v<T, cc::tc::target_counter>) {
          // The target is resolved here because page_env has no loader. The context is recorded
          // because eval_target_counter asks the page first for a reference in a margin box and
          // the element first for one in the content.
          return deferred(gen_content_alt::counter{counter_content_alt::target_counter{
              targets::locator_target_name(env.loader, alt.target), alt.counter_name, alt.style, alt.join_counters,
              element ? target_counter_context::element_content_context
                      : target_counter_context::page_content_context}});
        } else if constexpr (std::is_same_v<T, cc::tc::target_content>) {
          auto text = targets::target_text(env.docs, targets::locator_target_name(env.loader, alt.target));
          if (!text || text->empty()) return {};
          return one_text(textbuf::from_string(*text));
        } else if constexpr (std::is_same_v<T, cc::tc::glyph>) {
          return one_text(textbuf::from_char(css::list_styles::glyph_char(alt.value)));
        } else if constexpr (std::is_same_v<T, cc::tc::zelvar_base_url>) {
          // In a margin box the base is that of the page's document; elsewhere it is the element's
          // own, or the parent's for a pseudo-element.
          if (page) return one_text(textbuf::from_string(resource::locator::string_with_fragment(page->base)));
          dom::locator_ref base = dom::element_base_locator(source_element(element->element));
          if (!base) return {};
          return one_text(textbuf::from_string(resource::locator::string_with_fragment(*base)));
        } else {
          // A new kind of item without a branch above stops the build here instead of being taken
          // for a script call.
          static_assert(std::is_same_v<T, cc::tc::script_func>);
          return eval_script_func(env, context, alt);
        }
      },
      item.v);
}

text_things eval_text_contents(const eval_env& env, const content_context& context,
                               const std::vector<cc::text_content>& items) {
  text_things out;
  for (const auto& item : items) {
    text_things part = eval_text_content(env, context, item);
    out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return out;
}

// Resolves a deferred item for one page. A result without text means there is nothing to show,
// which differs from a counter that is missing and shows 0.
gen_content_result eval_gen_content(const page_env& env, const gen_content& item) {
  if (const auto* s = std::get_if<gen_content_alt::string>(&item)) {
    auto value = page_value_by_policy(env.values.prev_tvalues, env.values.curr_tvalues, s->name, s->policy);
    if (!value) return {};
    // The stored value may hold deferred counters or strings of its own; they are evaluated for
    // this same page, and their page dependence is passed on.
    auto [text, depends] = things_text(env, *value);
    return {collapse_spaces(text), depends};
  }
  const counter_content& c = std::get<gen_content_alt::counter>(item).content;
  return std::visit(
      [&](const auto& alt) -> gen_content_result {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, counter_content_alt::pages_counter>) {
          return {textbuf::from_list(cs::format_counter(alt.style, env.total)), false};
        } else if constexpr (std::is_same_v<T, counter_content_alt::footnote_counter>) {
          // Without a footnote number in the page_env there is no text, not a 0.
          if (!env.footnote) return {};
          return {textbuf::from_list(cs::format_counter(alt.style, *env.footnote)), false};
        } else if constexpr (std::is_same_v<T, counter_content_alt::page_context_counter>) {
          // The first entry with the name is taken; 0 stands when the page has none.
          std::int64_t v = 0;
          for (const auto& [n, value] : env.page_counters)
            if (n == alt.name) {
              v = value;
              break;
            }
          return {textbuf::from_list(cs::format_counter(alt.style, v)), false};
        } else {
          return eval_target_counter(env, alt);
        }
      },
      c);
}

textbuf::textbuf text_things_to_text(const page_env& env, const text_things& things) {
  // Drops the flag for page dependence, so a caller that must know whether to lay out again cannot
  // learn it from here.
  return things_text(env, things).first;
}

// The tables are taken by value, so the pointers below lead into local copies and stay valid until
// those are moved into the result. A name with no block in either table gives no value and leaves
// both unchanged.
running_result running_element(entry_flows entry, page_flows on_page, std::string_view name,
                               cc::page_policy policy) {
  flagged_block* chosen = nullptr;
  flagged_blocks* here = nullptr;
  for (auto& [n, blocks] : on_page)
    if (n == name && !blocks.empty()) {
      here = &blocks;
      break;
    }
  flagged_block* at_entry = nullptr;
  for (auto& [n, b] : entry)
    if (n == name) {
      at_entry = &b;
      break;
    }
  switch (policy) {
    case cc::page_policy::page_policy_first:
      // Blocks set on the page stand most recent first, so the back is the first one set and the
      // front the last. With A set before B the list is {B, A}: this policy picks A,
      // page_policy_last picks B.
      chosen = here ? &here->back() : at_entry;
      break;
    case cc::page_policy::page_policy_last:
      chosen = here ? &here->front() : at_entry;
      break;
    case cc::page_policy::page_policy_first_except:
      // A page that sets the flow itself shows nothing; other pages show the block they started
      // with.
      chosen = here ? nullptr : at_entry;
      break;
    case cc::page_policy::page_policy_start:
      chosen = at_entry;
      break;
  }
  running_result out;
  if (chosen) {
    // Copied out before the stripping below, so this showing still has its out-of-flow content
    // while the stored block loses it. A later page that draws the same block from the returned
    // tables gets it without that content.
    out.value = chosen->value;
    if (chosen->not_yet_stripped) *chosen = flagged_block{false, pack::strip_out_of_flow(chosen->value)};
  }
  // Moved only now, since chosen points into one of these tables.
  out.entry = std::move(entry);
  out.on_page = std::move(on_page);
  return out;
}

}  // namespace zelvar::prepack::generated
