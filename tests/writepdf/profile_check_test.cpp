/*
 * Runs check_pdf_options_for_profile over a table of option sets and compares what it hands back:
 * the messages, the kinds of event noted, the repaired options, the metadata and the
 * identification flag. A row states its result as a change to its own input, so an option it does
 * not mention has to come back untouched. run_check calls the check twice with separate logs,
 * because a log's fail status is a single bool that does not tell which kind of event set it. A
 * second test feeds a result back in and expects silence.
 */
#include <gtest/gtest.h>

#include <functional>

#include "log/server_log.h"
#include "writepdf/metadata.h"

namespace zelvar::metadata {
namespace {

using pdf::profile::make;
using pdf::profile::maybe_pdfua;
using pdf::profile::profile_kind;

// A log that keeps its lines and fails on exactly one kind of event, so that
// a test sees both what was said and which kinds were noted.
struct kept_log {
  log::log handle;
  // The base verbosity is debug, so a row that expects no lines expects silence at that level too,
  // not just an absence of warnings.
  explicit kept_log(log::fail_opts opts) {
    auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                  log::lock::new_lock());
    handle = log::new_log(opts, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
  }
};

struct outcome {
  checked_pdf_options checked;
  std::vector<std::string> lines;
  bool profile_noted = false;
  bool dropped_noted = false;
};

outcome run_check(const pdf_options& o, const metadata& m,
                  identify_pdf_profile flag = identify_pdf_profile::may_identify_pdf_profile) {
  log::fail_opts profile_only;
  profile_only.fail_pdf_profile_error = true;
  log::fail_opts dropped_only;
  dropped_only.fail_dropped_content = true;
  kept_log a(profile_only), b(dropped_only);
  // The parts of a braced list are evaluated from left to right, so the check has run before its
  // lines are taken and its fail status is read. The closing false holds the place of
  // dropped_noted until the second run is done.
  outcome out{check_pdf_options_for_profile(a.handle, o, m, flag), log::take_buffered_lines(a.handle),
              log::get_fail_status(a.handle), false};
  // This run is for b's fail status. Its messages are not compared, but its options must equal
  // those of the first run: which kind of event a log fails on must not influence the repair.
  auto again = check_pdf_options_for_profile(b.handle, o, m, flag);
  EXPECT_EQ(again.options, out.checked.options);
  out.dropped_noted = log::get_fail_status(b.handle);
  return out;
}

metadata titled() {
  metadata m;
  m.title = "T";
  return m;
}

// Sets a language, so a row meets the PDF/UA-1 language requirement unless it resets pdf_lang
// itself. With titled() as metadata, the messages of a row then come from the settings it changes.
pdf_options with_profile(profile_kind k, maybe_pdfua ua = maybe_pdfua::no_pdfua_1) {
  pdf_options o = default_pdf_options();
  o.pdf_profile = make(k, ua);
  o.pdf_lang = language_tag::from_string("en").value();
  return o;
}

pdf_attach one_attachment() { return {resource::locator::parse_command_line("a.txt"), std::nullopt, "a file"}; }

// Options in, then the messages, the kinds noted, the options and the flag
// that come out.
TEST(ProfileCheck, OptionsToMessagesNotesOptionsAndFlag) {
  using pdf::permit;
  struct row {
    const char* name;
    pdf_options in;
    metadata meta;
    std::vector<std::string> lines;
    bool profile_note;
    bool dropped_note;
    // Gets a copy of `in` and edits it into the expected result; an empty lambda means that the
    // options come back as given.
    std::function<void(pdf_options&)> expected_change;  // applied to `in`
    // Rows that leave this out expect the flag as run_check passes it in. The rows that expect
    // no_identify_pdf_profile lack a title or a language, which the check cannot supply by itself.
    identify_pdf_profile flag = identify_pdf_profile::may_identify_pdf_profile;
  };
  std::vector<row> rows;
  {
    pdf_options o = with_profile(profile_kind::pdfua_1);
    o.encrypt = true;
    o.encrypt_info.permissions.can_copy = permit::disallowed;
    o.encrypt_info.permissions.can_copy_for_accessibility = permit::disallowed;
    rows.push_back({"PDF/UA-1 keeps encryption, allows copying for accessibility", o, titled(),
                    {"msg|wrn||allowing content copying for accessibility for PDF/UA-1"}, true, false,
                    [](pdf_options& e) {
                      e.encrypt_info.permissions.can_copy_for_accessibility = permit::allowed;
                      // The title display is switched on without a message. The PDF/A-1a rows
                      // below expect the same, the PDF/A-2b rows do not.
                      e.pdf_display_doc_title = true;
                    }});
    // Both copy permissions start out refused, which 40-bit keys can express. Allowing
    // accessibility alone makes the two differ, and that is what calls for 128 bits. The
    // permission therefore has to be settled before the key length, and the messages come in that
    // order.
    o.encrypt_info.key_bits = pdf::key_bits::key_bits_40;
    rows.push_back({"... and with 40-bit keys then needs 128", o, titled(),
                    {"msg|wrn||allowing content copying for accessibility for PDF/UA-1",
                     "msg|wrn||using 128-bit encryption"},
                    true, false, [](pdf_options& e) {
                      e.encrypt_info.permissions.can_copy_for_accessibility = permit::allowed;
                      e.encrypt_info.key_bits = pdf::key_bits::key_bits_128;
                      e.pdf_display_doc_title = true;
                    }});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfa_1a, maybe_pdfua::yes_pdfua_1);
    o.encrypt = true;
    o.encrypt_info.permissions.can_copy = permit::disallowed;
    o.encrypt_info.permissions.can_copy_for_accessibility = permit::disallowed;
    // With encryption gone, no message about accessibility or key length follows, and the
    // permissions stay refused in the result, as they were given.
    rows.push_back({"PDF/A-1a+PDF/UA-1 drops encryption, naming the PDF/A level", o, titled(),
                    {"msg|err||PDF/A-1a does not support encryption"}, true, false, [](pdf_options& e) {
                      e.encrypt = false;
                      e.pdf_display_doc_title = true;
                    }});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfa_2b);
    // One attachment goes through three profiles by changing pdf_profile on the same options.
    // Losing it counts both as a profile error and as dropped content; these are the two rows that
    // expect both notes.
    o.attach = {one_attachment()};
    rows.push_back({"PDF/A-2b drops an attachment", o, titled(),
                    {"msg|err||attachments are not supported with PDF/A-2b"}, true, true,
                    [](pdf_options& e) { e.attach.clear(); }});
    o.pdf_profile = make(profile_kind::pdfa_1b);
    rows.push_back({"PDF/A-1b words it the other way", o, titled(),
                    {"msg|err||PDF/A-1b does not support attachments"}, true, true,
                    [](pdf_options& e) { e.attach.clear(); }});
    o.pdf_profile = make(profile_kind::pdfa_3b);
    rows.push_back({"PDF/A-3b keeps it", o, titled(), {}, false, false, [](pdf_options&) {}});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfx_4);
    // The forms message comes first although the actions are set first here; the actions then
    // follow in list order. Removing them is noted as a profile error but not as dropped content.
    o.pdf_open_action = {zoom{zoom_fit_page{}}, named_action_print{}};
    o.pdf_forms = pdf_forms_default::pdf_forms_default_on;
    rows.push_back({"PDF/X-4 drops both open actions and forms", o, titled(),
                    {"msg|wrn||PDF/X-4 does not support interactive forms",
                     "msg|wrn||PDF/X-4 does not support zoom open action",
                     "msg|wrn||PDF/X-4 does not support open action Print"},
                    true, false, [](pdf_options& e) {
                      e.pdf_open_action.clear();
                      e.pdf_forms = pdf_forms_default::pdf_forms_default_off;
                    }});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfa_1b);
    // Print stands between two actions that are kept, so the row also shows that removing it
    // leaves the others in their order.
    o.pdf_open_action = {named_action{"NextPage"}, named_action_print{}, zoom{zoom_percent{50}}};
    rows.push_back({"PDF/A-1b keeps NextPage and zoom, drops Print", o, titled(),
                    {"msg|wrn||PDF/A-1b does not support open action Print"}, true, false,
                    [](pdf_options& e) { e.pdf_open_action = {named_action{"NextPage"}, zoom{zoom_percent{50}}}; }});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfua_1);
    // A missing language or title is reported and not filled in: the options change in nothing but
    // the title display, and the flag turns to no_identify_pdf_profile.
    o.pdf_lang.reset();
    metadata m;
    m.title = "";
    rows.push_back({"PDF/UA-1 without language or title", o, m,
                    {"msg|err||PDF/UA-1 requires language specification", "msg|err||title required for PDF/UA-1"},
                    true, false, [](pdf_options& e) { e.pdf_display_doc_title = true; },
                    identify_pdf_profile::no_identify_pdf_profile});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfa_1a);
    // Both settings can be repaired, so the flag stays at may_identify_pdf_profile although errors
    // are logged. The metadata has no title, and PDF/A-1a draws no message for that.
    o.pdf_tagged = tagged_pdf_option::tagged_pdf_no;
    o.embed_fonts = false;
    rows.push_back({"PDF/A-1a turns tagging and font embedding back on", o, metadata{},
                    {"msg|err||PDF/A-1a requires tagged PDF", "msg|err||PDF/A-1a requires fonts to be embedded"},
                    true, false, [](pdf_options& e) {
                      e.pdf_tagged = tagged_pdf_option::tagged_pdf_auto;
                      e.embed_fonts = true;
                      e.pdf_display_doc_title = true;
                    }});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfa_2b);
    o.pdf_script = script_string{"app.alert(1)"};
    // The two kinds of script share one message. Clearing the document script for the next row
    // must not silence it.
    o.pdf_event_scripts = {{pdf_event::will_print, script_string{"x"}}};
    rows.push_back({"PDF/A-2b drops the document and the event scripts", o, titled(),
                    {"msg|err||PDF/A-2b does not support JavaScript"}, true, false, [](pdf_options& e) {
                      e.pdf_script.reset();
                      e.pdf_event_scripts.clear();
                    }});
    o.pdf_script.reset();
    rows.push_back({"... also when only event scripts are given", o, titled(),
                    {"msg|err||PDF/A-2b does not support JavaScript"}, true, false,
                    [](pdf_options& e) { e.pdf_event_scripts.clear(); }});
    o.pdf_profile = make(profile_kind::pdfua_1);
    rows.push_back({"PDF/UA-1 allows them", o, titled(), {}, false, false,
                    [](pdf_options& e) { e.pdf_display_doc_title = true; }});
  }
  {
    pdf_options o = with_profile(profile_kind::pdfx_1a_2001);
    rows.push_back({"PDF/X-1a needs conversion and a title", o, metadata{},
                    {"msg|err||title required for PDF/X-1a:2001"}, true, false,
                    [](pdf_options& e) {
                      // The conversion is set without a message; the one line logged is about the
                      // title, and that is also what refuses the identification.
                      e.color_conversion = color_conversion::color_conversion_none_but_required_for_profile{};
                    },
                    identify_pdf_profile::no_identify_pdf_profile});
  }
  {
    pdf_options o = default_pdf_options();
    o.encrypt = true;
    o.encrypt_info.key_bits = pdf::key_bits::key_bits_40;
    // can_assemble stays allowed while can_modify is refused. With 40-bit keys one permission
    // covers both, so the difference forces 128 bits; once the next row refuses both, 40 bits are
    // enough.
    o.encrypt_info.permissions.can_modify = permit::disallowed;
    rows.push_back({"no profile: 40-bit keys cannot keep assembly apart", o, metadata{},
                    {"msg|wrn||using 128-bit encryption"}, false, false,
                    [](pdf_options& e) { e.encrypt_info.key_bits = pdf::key_bits::key_bits_128; }});
    o.encrypt_info.permissions.can_assemble = permit::disallowed;
    rows.push_back({"no profile: both refused needs nothing more", o, metadata{}, {}, false, false,
                    [](pdf_options&) {}});
    // The two permissions differ again and the keys still have 40 bits, but without encryption
    // that leads to no message and no change.
    o.encrypt = false;
    o.encrypt_info.permissions.can_assemble = permit::allowed;
    rows.push_back({"no profile, not encrypted: nothing", o, metadata{}, {}, false, false, [](pdf_options&) {}});
  }
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    outcome got = run_check(r.in, r.meta);
    EXPECT_EQ(got.lines, r.lines);
    EXPECT_EQ(got.profile_noted, r.profile_note);
    EXPECT_EQ(got.dropped_noted, r.dropped_note);
    pdf_options expected = r.in;
    r.expected_change(expected);
    EXPECT_EQ(got.checked.options, expected);
    // The check may complain about a title, yet it returns the metadata unaltered.
    EXPECT_EQ(got.checked.metadata, r.meta);
    EXPECT_EQ(got.checked.identify, r.flag);
  }
}

// An identification already refused stays refused, and the check settles:
// running it on its own result says and changes nothing more.
TEST(ProfileCheck, FlagThreadsThroughAndResultIsSettled) {
  pdf_options o = with_profile(profile_kind::pdfa_2a, maybe_pdfua::yes_pdfua_1);
  // These faults can all be repaired, and language and title are present, so the refused flag in
  // the first result comes from the caller alone.
  o.encrypt = true;
  o.embed_fonts = false;
  o.pdf_open_action = {named_action_print{}};
  auto first = run_check(o, titled(), identify_pdf_profile::no_identify_pdf_profile);
  EXPECT_EQ(first.checked.identify, identify_pdf_profile::no_identify_pdf_profile);
  // This run starts from the default flag. Getting it back shows that the repaired options hold no
  // reason of their own to refuse identification.
  auto second = run_check(first.checked.options, titled());
  EXPECT_TRUE(second.lines.empty());
  EXPECT_EQ(second.checked.options, first.checked.options);
  EXPECT_EQ(second.checked.identify, identify_pdf_profile::may_identify_pdf_profile);
}

}  // namespace
}  // namespace zelvar::metadata
