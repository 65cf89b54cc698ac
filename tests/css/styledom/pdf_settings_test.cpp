// Document PDF settings from @zelvar-pdf rules: precedence between origins
// and source order, every option's accepted values, and refused values
// falling through to the next declaration.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "css/styledom/pdf_settings.h"
#include "fixture.h"

namespace zelvar::test {
namespace {

using o = css::origin;
namespace md = metadata;

// The options a job might have set before the sheets are read.
md::pdf_options job_options() {
  // Duplex, output intent and event scripts get values here so that the cases which clear them
  // (AUTO, auto, none) have something to clear, and refused values have something they must leave
  // alone.
  md::pdf_options opts = md::default_pdf_options();
  opts.pdf_duplex = md::pdf_duplex_value::duplex_flip_long_edge;
  opts.pdf_output_intent = resource::locator::parse_absolute("file:///job.icc");
  opts.pdf_event_scripts = {{md::pdf_event::will_save, md::script_string{"job"}}};
  return opts;
}

// Each call makes one complete rule, so joining two results gives a sheet with two rules, which is
// how the source order case is written.
std::string pdf_rule(const std::string& body) { return "@zelvar-pdf { " + body + " }"; }

// A URL as the test sheet "file:///t.css" names it.
resource::locator::locator file_url(const std::string& name) {
  return resource::locator::resolve(resource::locator::parse_absolute("file:///t.css"), name);
}

// The names of the options that differ, for a readable failure.
std::string differing_fields(const md::pdf_options& a, const md::pdf_options& b) {
  // Compares field by field and joins the names of those that differ, each followed by a space: a
  // difference in duplex and profile gives "pdf_duplex pdf_profile ". A new option needs its own
  // note() line here to be named in a failure.
  std::string out;
  const auto note = [&](bool same, const char* name) {
    if (!same) out += std::string(name) + " ";
  };
  note(a.color_options == b.color_options, "color_options");
  note(a.filter_dpi == b.filter_dpi, "filter_dpi");
  note(a.color_conversion == b.color_conversion, "color_conversion");
  note(a.pdf_open_action == b.pdf_open_action, "pdf_open_action");
  note(a.pdf_output_intent == b.pdf_output_intent, "pdf_output_intent");
  note(a.pdf_display_doc_title == b.pdf_display_doc_title, "pdf_display_doc_title");
  note(a.pdf_duplex == b.pdf_duplex, "pdf_duplex");
  note(a.pdf_page_layout == b.pdf_page_layout, "pdf_page_layout");
  note(a.pdf_page_mode == b.pdf_page_mode, "pdf_page_mode");
  note(a.pdf_paper_tray == b.pdf_paper_tray, "pdf_paper_tray");
  note(a.pdf_print_scaling == b.pdf_print_scaling, "pdf_print_scaling");
  note(a.pdf_profile == b.pdf_profile, "pdf_profile");
  note(a.pdf_script == b.pdf_script, "pdf_script");
  note(a.pdf_event_scripts == b.pdf_event_scripts, "pdf_event_scripts");
  note(a.pdf_xmp == b.pdf_xmp, "pdf_xmp");
  note(a.fallback_cmyk_profile == b.fallback_cmyk_profile, "fallback_cmyk_profile");
  // Reached with an empty list when the whole-struct comparison failed over a field that has no
  // note() line above.
  return out.empty() ? "(other fields)" : out;
}

// Each case pairs sheets with the edit they should make to the job's options, so whatever the edit
// leaves out must come through unchanged. For "simplex; sideways" the later value is refused and
// the result is simplex, not the job's long-edge flip. Letter case is judged per option: AUTO
// clears the duplex setting but is refused for the output intent, where auto clears it.
TEST(PdfSettings, EachOptionAndItsPrecedence) {
  const struct {
    std::vector<std::pair<css::origin, std::string>> sheets;
    // Edits a copy of job_options() in place; an empty body states that the sheets change nothing.
    std::function<void(md::pdf_options&)> change;
  } cases[] = {
      // No rule, or only refused values: the job's options stay exactly.
      {{{o::author, "p { color: red }"}}, [](md::pdf_options&) {}},
      {{{o::author, pdf_rule("zelvar-pdf-duplex: sideways; zelvar-filter-resolution: 0dpi; "
                             "zelvar-filter-resolution: 150; zelvar-filter-resolution: -2dpi; "
                             "zelvar-pdf-profile: 'PDF/Z'; zelvar-pdf-output-intent: AUTO; "
                             "zelvar-pdf-event-scripts: will-print; zelvar-pdf-open-action: zoom(fit-all)")}},
       [](md::pdf_options&) {}},
      // Origins: the author beats the user, the user's !important the author.
      {{{o::user, pdf_rule("zelvar-pdf-page-mode: show-bookmarks")}, {o::author, pdf_rule("zelvar-pdf-page-mode: fullscreen")}},
       [](md::pdf_options& x) { x.pdf_page_mode = md::pdf_page_mode::fullscreen; }},
      {{{o::user, pdf_rule("zelvar-pdf-page-mode: show-bookmarks !important")},
        {o::author, pdf_rule("zelvar-pdf-page-mode: fullscreen")}},
       [](md::pdf_options& x) { x.pdf_page_mode = md::pdf_page_mode::show_bookmarks; }},
      // One sheet: the later declaration wins; a refused winner lets the
      // next one in precedence apply.
      {{{o::author, pdf_rule("zelvar-pdf-page-mode: show-attachments") + pdf_rule("zelvar-pdf-page-mode: show-bookmarks")}},
       [](md::pdf_options& x) { x.pdf_page_mode = md::pdf_page_mode::show_bookmarks; }},
      {{{o::author, pdf_rule("zelvar-pdf-duplex: simplex; zelvar-pdf-duplex: sideways")}},
       [](md::pdf_options& x) { x.pdf_duplex = md::pdf_duplex_value::duplex_simplex; }},
      {{{o::author, pdf_rule("zelvar-pdf-duplex: AUTO")}}, [](md::pdf_options& x) { x.pdf_duplex.reset(); }},
      {{{o::author, pdf_rule("zelvar-filter-resolution: 150dpi")}}, [](md::pdf_options& x) { x.filter_dpi = 150; }},
      {{{o::author, pdf_rule("zelvar-filter-resolution: 72.5dpi")}}, [](md::pdf_options& x) { x.filter_dpi = 72.5; }},
      {{{o::author, pdf_rule("zelvar-pdf-color-options: USE-RICH-BLACK")}},
       [](md::pdf_options& x) { x.color_options = md::color_options::use_rich_black; }},
      {{{o::author, pdf_rule("zelvar-pdf-color-conversion: full")}},
       [](md::pdf_options& x) { x.color_conversion = color_conversion::color_conversion_full{color_conversion::auto_intent{}}; }},
      // Not a conversion the parser knows: the setting stays as it was.
      {{{o::author, pdf_rule("zelvar-pdf-color-conversion: cmyk")}}, [](md::pdf_options&) {}},
      {{{o::author, pdf_rule("zelvar-pdf-open-action: print zoom(fit-width) zoom(150%) command(NextPage)")}},
       [](md::pdf_options& x) {
         // Actions keep the order in which the declaration lists them, and a percentage is stored
         // as its plain number, 150% as 150.
         x.pdf_open_action = {md::named_action_print{}, md::zoom{md::zoom_fit_width{}}, md::zoom{md::zoom_percent{150}},
                              md::named_action{"NextPage"}};
       }},
      {{{o::author, pdf_rule("zelvar-pdf-open-action: print; zelvar-pdf-open-action: none")}},
       [](md::pdf_options& x) { x.pdf_open_action.clear(); }},
      {{{o::author, pdf_rule("zelvar-pdf-output-intent: auto")}}, [](md::pdf_options& x) { x.pdf_output_intent.reset(); }},
      {{{o::author, pdf_rule("zelvar-pdf-output-intent: url(out.icc)")}},
       [](md::pdf_options& x) { x.pdf_output_intent = file_url("out.icc"); }},
      {{{o::author, pdf_rule("zelvar-pdf-display-doc-title: TRUE")}}, [](md::pdf_options& x) { x.pdf_display_doc_title = true; }},
      {{{o::author, pdf_rule("zelvar-pdf-page-layout: Two-Page")}},
       [](md::pdf_options& x) { x.pdf_page_layout = md::pdf_page_layout::two_page_left; }},
      {{{o::author, pdf_rule("zelvar-pdf-paper-tray: pick-tray-by-pdf-size")}},
       [](md::pdf_options& x) { x.pdf_paper_tray = md::pdf_paper_tray::pick_tray_by_pdf_size; }},
      {{{o::author, pdf_rule("zelvar-pdf-print-scaling: none")}},
       [](md::pdf_options& x) { x.pdf_print_scaling = md::pdf_print_scaling::none; }},
      {{{o::author, pdf_rule("zelvar-pdf-profile: 'PDF/A-1b'")}},
       [](md::pdf_options& x) { x.pdf_profile = md::parse_pdf_profile("PDF/A-1b"); }},
      {{{o::author, pdf_rule("zelvar-pdf-script: 'app.alert(1)'")}},
       [](md::pdf_options& x) { x.pdf_script = md::script_string{"app.alert(1)"}; }},
      {{{o::author, pdf_rule("zelvar-pdf-script: url(s.js)")}},
       [](md::pdf_options& x) { x.pdf_script = md::script_url_from_css_unsupported{file_url("s.js")}; }},
      {{{o::author, pdf_rule("zelvar-pdf-event-scripts: will-print 'a', did-print url(b.js)")}},
       [](md::pdf_options& x) {
         // The assignment replaces the job's will_save entry, since a declaration sets the whole
         // list and does not add to it. The sheet names will-print first, yet did_print leads the
         // expected list, so entries do not simply follow the order of the text.
         x.pdf_event_scripts = {{md::pdf_event::did_print, md::script_url_from_css_unsupported{file_url("b.js")}},
                                {md::pdf_event::will_print, md::script_string{"a"}}};
       }},
      {{{o::author, pdf_rule("zelvar-pdf-event-scripts: none")}}, [](md::pdf_options& x) { x.pdf_event_scripts.clear(); }},
      {{{o::author, pdf_rule("zelvar-pdf-xmp: url(m.xmp)")}},
       [](md::pdf_options& x) { x.pdf_xmp = md::pdf_xmp_url{file_url("m.xmp")}; }},
      {{{o::author, pdf_rule("zelvar-fallback-cmyk-profile: url(c.icc)")}},
       [](md::pdf_options& x) { x.fallback_cmyk_profile = file_url("c.icc"); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one case's edit out of the next.
    md::pdf_options expected = job_options();
    c.change(expected);
    // The reader gets its own unedited job options; passing expected instead would let a
    // declaration that was ignored go unnoticed.
    const auto got = styledom::read_document_settings(parse_sheets(c.sheets), job_options());
    // Comparing the whole struct also catches a declaration that disturbs an unrelated option. The
    // message shows the last sheet's text, which in the two-sheet cases is the author's.
    EXPECT_TRUE(got == expected) << c.sheets.back().second << "\n" << differing_fields(got, expected);
  }
}

// Calls the value parser directly, so a refusal is seen as such and not as a fallback to another
// declaration. Groups are split by commas, and each needs an event name followed by a string or
// URL: a missing comma, a trailing comma or a reversed pair refuses the whole value. Event names
// are case-sensitive here, so Will-Close is refused.
TEST(PdfSettings, EventScriptGroups) {
  const struct {
    const char* value;
    std::size_t pairs;  // 0: refused
  } cases[] = {
      {"will-close 'a'", 1},
      {"will-close 'a', will-save 'b', did-save url(c.js)", 3},
      {"Will-Close 'a'", 0},
      {"will-close", 0},
      {"will-close 'a' will-save 'b'", 0},
      {"will-close 'a',", 0},
      {"will-close 1", 0},
      {"'a' will-close", 0},
  };
  for (const auto& c : cases) {
    const auto e = parse_sheets({{o::author, pdf_rule(std::string("zelvar-pdf-event-scripts: ") + c.value)}});
    // An assertion and not an expectation, because the next step indexes the first rule. Refused
    // values must also get this far: the sheet parser keeps the declaration, and
    // parse_event_scripts is what turns it down.
    ASSERT_EQ(e.special_rules.size(), 1u) << c.value;
    const auto got = styledom::parse_event_scripts(e.special_rules[0].second.at(0).value);
    // A result without a value counts as 0, which matches the refused rows of the table.
    EXPECT_EQ(got ? got->size() : 0u, c.pairs) << c.value;
  }
}

TEST(PdfSettings, UrlsKeepTheirSheetsOrigin) {
  // A program sheet's URL stays a system resource; an author sheet's is the
  // document's, so the loader's local-file and network switches apply. So
  // for every option that names a URL.
  using lo = resource::locator::locator_origin;
  using url_of = std::function<const resource::locator::locator*(const md::pdf_options&)>;
  // Returns a pointer into its argument, or null when the script is inline text, so the options it
  // came from must outlive the result.
  const auto script_url = [](const md::pdf_script& s) -> const resource::locator::locator* {
    const auto* u = std::get_if<md::script_url_from_css_unsupported>(&s);
    return u ? &u->locator : nullptr;
  };
  const struct {
    const char* declaration;
    url_of url;
  } options[] = {
      {"zelvar-pdf-xmp: url(m.xmp)",
       [](const md::pdf_options& p) {
         // Null when the XMP setting holds another alternative, which the assertion in the loop
         // then reports as a missing URL.
         const auto* x = std::get_if<md::pdf_xmp_url>(&p.pdf_xmp);
         return x ? &x->locator : nullptr;
       }},
      {"zelvar-fallback-cmyk-profile: url(c.icc)",
       [](const md::pdf_options& p) { return p.fallback_cmyk_profile ? &*p.fallback_cmyk_profile : nullptr; }},
      {"zelvar-pdf-output-intent: url(o.icc)",
       [](const md::pdf_options& p) { return p.pdf_output_intent ? &*p.pdf_output_intent : nullptr; }},
      {"zelvar-pdf-script: url(s.js)",
       [&](const md::pdf_options& p) { return p.pdf_script ? script_url(*p.pdf_script) : nullptr; }},
      {"zelvar-pdf-event-scripts: will-print url(e.js)",
       [&](const md::pdf_options& p) {
         // The emptiness check guards the index; the declaration names one event, so its script is
         // the first entry.
         return p.pdf_event_scripts.empty() ? nullptr : script_url(p.pdf_event_scripts[0].second);
       }},
  };
  // Five options times two origins make ten parses, each in a new environment, so no rule carries
  // over from one origin to the other.
  for (const auto& option : options)
    for (const auto& [origin, expected] :
         {std::pair{o::program, lo::system_origin}, std::pair{o::author, lo::document_origin}}) {
      const auto opts = styledom::read_document_settings(parse_sheets({{origin, pdf_rule(option.declaration)}}),
                                                         md::default_pdf_options());
      const resource::locator::locator* url = option.url(opts);
      // Stops the test before the null pointer would be dereferenced below, which also skips the
      // remaining combinations.
      ASSERT_NE(url, nullptr) << option.declaration;
      EXPECT_EQ(resource::locator::origin(*url), expected) << option.declaration;
    }
}

}  // namespace
}  // namespace zelvar::test
