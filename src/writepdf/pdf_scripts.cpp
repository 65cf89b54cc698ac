/*
 * Turns document scripts and event scripts into PDF JavaScript actions. event_script_action picks
 * the script of one event, load_pdf_script gets its text, and the action waits in a list under a
 * reserved object number until write_actions writes it.
 */
#include "writepdf/pdf_scripts.h"

#include "base/utf8.h"

namespace zelvar::writepdf::pdf_scripts {

namespace {

namespace ld = resource::loader;
namespace lc = resource::locator;

const char* aa_key(metadata::pdf_event e) {
  switch (e) {
    case metadata::pdf_event::will_close: return "WC";
    case metadata::pdf_event::will_save: return "WS";
    case metadata::pdf_event::did_save: return "DS";
    case metadata::pdf_event::will_print: return "WP";
    case metadata::pdf_event::did_print: return "DP";
  }
  // Reached only by a value outside the listed events.
  return "WC";
}

log::log_context context_of(const lc::locator& loc) { return log::file{log::filename{lc::display_string(loc)}}; }

}  // namespace

pdf::object javascript_action(const std::string& text) {
  return pdf::dict{{pdf::name{"S"}, pdf::name_obj("JavaScript")}, {pdf::name{"JS"}, pdf::text_string(text)}};
}

std::optional<std::string> load_pdf_script(const log::log& g, const ld::loader& loader,
                                           const metadata::pdf_script& script) {
  // Inline text is returned as it stands; the UTF-8 check below applies to loaded bytes.
  if (const auto* s = std::get_if<metadata::script_string>(&script)) return s->text;
  if (const auto* u = std::get_if<metadata::script_url>(&script)) {
    auto loaded = ld::load_bytes(g, loader, ld::resource_description::script, u->locator);
    if (const auto* e = std::get_if<ld::load_error>(&loaded)) {
      log::error(g, context_of(u->locator), e->message);
      return std::nullopt;
    }
    const auto& data = std::get<bytes::bytes>(loaded);
    if (!utf8::is_valid(data.view())) {
      log::error(g, context_of(u->locator), "script is not UTF-8");
      return std::nullopt;
    }
    return std::string(data.view());
  }
  const auto& css = std::get<metadata::script_url_from_css_unsupported>(script);
  log::warning(g, context_of(css.locator), "loading external PDF scripts from CSS is no longer supported");
  return std::nullopt;
}

void event_script_action(const log::log& g, const ld::loader& loader, const metadata::pdf_event_scripts& scripts,
                         metadata::pdf_event event, std::vector<event_entry>& entries, pdf::pdf_writer& w) {
  for (const auto& [e, script] : scripts) {
    if (e != event) continue;
    // When the first script yields no text the loop still ends, so a later script of the same
    // event is not tried in its place.
    if (auto text = load_pdf_script(g, loader, script)) {
      // The number is reserved only once the text is there, so a failed load leaves no reserved
      // number without an object.
      const pdf::ref r = pdf::new_ref(w);
      // Inserting at the front reverses the calls: asking for will_close and then will_save leaves
      // WS before WC.
      entries.insert(entries.begin(), event_entry{aa_key(event), {r, javascript_action(*text)}});
    }
    return;  // only the first script of an event counts
  }
}

void write_actions(const std::vector<event_entry>& entries, pdf::pdf_writer& w) {
  for (const auto& [key, action] : entries) pdf::write_object(w, action.first, action.second);
}

}  // namespace zelvar::writepdf::pdf_scripts
