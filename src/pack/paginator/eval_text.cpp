/*
 * Evaluates generated text into UTF-8 strings while a page is packed, returning with each string
 * the page state the next evaluation must start from. eval_text_things passes each thing to
 * eval_text_thing, which picks plain text, generated content or a script function; script
 * arguments go back through eval_text_things, so nesting can be of any depth. Link targets and
 * page totals that a counter depends on are written to a copy of the state's accum, so a caller
 * that drops the returned state loses them. The count of possible total reads is kept apart, per
 * thread, and is not part of that state. The resolve_footnote_counter functions need no page
 * state: they rewrite things before evaluation.
 */
#include "pack/paginator/eval_text.h"

#include "base/textbuf.h"
#include "css/props/counter_styles.h"
#include "log/log.h"
#include "prepack/generated.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack {
namespace {

namespace cca = prepack::counter_content_alt;

std::string to_utf8(const textbuf::textbuf& t) { return textbuf::to_string(t); }

// Until the totals of a pass are known, "pages" reads 1.
prepack::generated::pages_total current_pages_total(const general& g) {
  return g.user_pages_totals->empty() ? 1 : g.user_pages_totals->front();
}

// The static empty table lets this return a reference that stays valid after the call even when
// doc_env holds nothing.
const prepack::targets::document_table& documents(const general& g) {
  static const prepack::targets::document_table none;
  return g.doc_env.ptr() ? *g.doc_env.ptr() : none;
}

// A job packs its pages on one thread, so a count per thread is the job's.
thread_local std::uint64_t total_read_count = 0;

// A named string is counted whatever its value: the value may hold a total
// of its own, and the string is looked up only while it is evaluated.
bool may_read_total(const prepack::gen_content& content) {
  if (std::holds_alternative<prepack::gen_content_alt::string>(content)) return true;
  // Whatever is not a string is taken to be a counter here. std::get throws
  // std::bad_variant_access on another alternative, so a new kind of generated content needs a
  // test of its own above this line.
  const auto& c = std::get<prepack::gen_content_alt::counter>(content).content.get();
  if (std::holds_alternative<cca::pages_counter>(c)) return true;
  const auto* t = std::get_if<cca::target_counter>(&c);
  return t && t->target_counter_name == "pages";
}

// The dependency a counter's text leaves in the state, or nothing.
std::optional<accum> record_dependency(const prepack::counter_content& content, bool depends_on_page,
                                       const accum& a) {
  if (std::holds_alternative<cca::pages_counter>(content)) {
    // The flag only ever goes from false to true, so once it is set there is nothing to add and
    // the caller can keep its state without a new record.
    if (a.link_to_pages_counter) return std::nullopt;
    accum out = a;
    out.link_to_pages_counter = true;
    return out;
  }
  const auto* t = std::get_if<cca::target_counter>(&content);
  if (!t) return std::nullopt;
  accum out = a;
  // The name is tested before depends_on_page. A target counter of "pages" therefore sets the flag
  // and enters neither list, even if its text also depends on the page, and "footnote" goes to the
  // footnote list in the same way. Another name, say "chapter", is recorded only when
  // depends_on_page is true.
  if (t->target_counter_name == "pages") {
    if (a.link_to_pages_counter) return std::nullopt;
    out.link_to_pages_counter = true;
  } else if (t->target_counter_name == "footnote") {
    out.link_to_footnote_counter = rlist::snoc(a.link_to_footnote_counter, t->target_name);
  } else if (depends_on_page) {
    out.link_to_page_context_counters = rlist::snoc(
        a.link_to_page_context_counters, prepack::targets::target_page_counter{t->target_name, t->target_counter_name});
  } else {
    return std::nullopt;
  }
  return out;
}

}  // namespace

text_and_state eval_text_things(const footnote_number& footnote, const prepack::text_things& things,
                                const page_info& pi) {
  std::string out;
  page_info state = pi;
  // For a text, a "pages" counter and another text, the first leaves the state as it was, the
  // second sets link_to_pages_counter, and the third hands that state on. Starting each thing from
  // pi instead would lose what earlier things recorded.
  for (const auto& thing : things) {
    auto [text, next] = eval_text_thing(footnote, thing, state);
    out += text;
    state = std::move(next);
  }
  return {std::move(out), std::move(state)};
}

text_and_state eval_text_thing(const footnote_number& footnote, const prepack::text_thing& thing, const page_info& pi) {
  if (const auto* t = std::get_if<prepack::text_thing_alt::text>(&thing)) return {to_utf8(t->value), pi};
  if (const auto* g = std::get_if<prepack::text_thing_alt::gen_content>(&thing))
    return eval_gen_content(footnote, g->value, pi);
  return eval_script_function(footnote, std::get<prepack::text_thing_alt::script_func>(thing).value, pi);
}

std::uint64_t total_reads() { return total_read_count; }
void count_total_read() { ++total_read_count; }

text_and_state eval_gen_content(const footnote_number& footnote, const prepack::gen_content& content,
                                const page_info& pi) {
  // Counted before evaluation, so content that yields no text still counts. Arguments of script
  // functions are counted too, since they arrive here by way of eval_text_things.
  if (may_read_total(content)) ++total_read_count;
  const general& g = *pi.general;
  const prepack::generated::page_env env{documents(g),          *g.page_values, *g.page_context_counters,
                                         *g.target_page_nums, current_pages_total(g), footnote};
  prepack::generated::gen_content_result r = prepack::generated::eval_gen_content(env, content);
  // Missing text becomes the empty string, but the dependency is still recorded below: text that
  // is absent in this pass may appear in a later one.
  std::string text = r.text ? to_utf8(*r.text) : std::string();
  const auto* counter = std::get_if<prepack::gen_content_alt::counter>(&content);
  // A named string stops here: it was counted above, yet it leaves no record in accum.
  if (!counter) return {std::move(text), pi};
  std::optional<accum> recorded = record_dependency(counter->content, r.depends_on_pages, *pi.accum);
  if (!recorded) return {std::move(text), pi};
  // The change is made on a copy, so the caller's pi still describes the state before this text.
  page_info out = pi;
  out.accum = accum_record(std::move(*recorded));
  return {std::move(text), std::move(out)};
}

text_and_state eval_script_function(const footnote_number& footnote, const prepack::script_func& func,
                                    const page_info& pi) {
  // With no host the arguments are not evaluated at all, so they leave no dependency and do not
  // raise the read count.
  if (!pi.general->host_js.ptr()) return {std::string(), pi};
  // The arguments are evaluated even though the call cannot be made yet, so
  // that the dependencies they read are recorded all the same.
  page_info state = pi;
  for (const auto& arg : *func.script_func_args) state = eval_text_things(footnote, arg, state).second;
  if (const auto& log = state.general->log.ptr())
    log::error(*log, page_log_context(state), "script functions at layout: the script host is not built yet");
  return {std::string(), std::move(state)};
}

text_and_state eval_script_span(prepack::script_func_context context, const prepack::script_func& func,
                                const page_info& pi) {
  // In any other context the arguments are evaluated with no footnote number.
  const footnote_number footnote =
      context == prepack::script_func_context::script_func_context_footnote_call
          ? footnote_number(pi.general->footnote_counter)
          : std::nullopt;
  return eval_script_function(footnote, func, pi);
}

// A footnote counter becomes plain text, which eval_text_thing later returns without touching the
// state. Generated content of another kind fails one of the nested tests, then the script test,
// and is returned as it came. Together with resolve_footnote_counter_script this recurses, so
// counters inside nested script calls are replaced as well.
prepack::text_thing resolve_footnote_counter_thing(std::int64_t n, const prepack::text_thing& thing) {
  if (const auto* g = std::get_if<prepack::text_thing_alt::gen_content>(&thing))
    if (const auto* c = std::get_if<prepack::gen_content_alt::counter>(&g->value))
      if (const auto* f = std::get_if<cca::footnote_counter>(&c->content.get()))
        return prepack::text_thing_alt::text{textbuf::from_list(css::counter_styles::format_counter(f->style, n))};
  if (const auto* s = std::get_if<prepack::text_thing_alt::script_func>(&thing))
    return prepack::text_thing_alt::script_func{resolve_footnote_counter_script(n, s->value)};
  return thing;
}

prepack::script_func resolve_footnote_counter_script(std::int64_t n, const prepack::script_func& func) {
  // Each argument gives exactly one entry, even an empty one, so the function keeps the number and
  // order of its arguments.
  std::vector<prepack::text_things> args;
  args.reserve(func.script_func_args->size());
  for (const prepack::text_things& arg : *func.script_func_args) {
    prepack::text_things resolved;
    resolved.reserve(arg.size());
    for (const prepack::text_thing& t : arg) resolved.push_back(resolve_footnote_counter_thing(n, t));
    args.push_back(std::move(resolved));
  }
  // The copy keeps the function's other fields; the list in func is not changed, only replaced in
  // the copy.
  prepack::script_func out = func;
  out.script_func_args = list_of<prepack::text_things>(std::move(args));
  return out;
}

}  // namespace zelvar::pack
