/*
 * Turns a JSON job description into job options and writes a job back as JSON. The reading half
 * starts from default option objects and overlays the members it finds, with input, PDF and
 * metadata sections decoded by separate helpers that the functions at the end combine. The first
 * section that fails ends the whole decode, so no half-filled options reach a caller. The writing
 * half mirrors the reading half key by key, so a key or value name changed in one must be changed
 * in the other. Nothing is kept between calls.
 */
#include "job/job_json.h"

#include <utility>

#include "css/syntax/parse_values.h"
#include "base/json_convert.h"
#include "resource/json_locator.h"
#include "base/keyword.h"

namespace zelvar::job {

namespace {

namespace jc = json_convert;
namespace locator = resource::locator;

// A failure without a message: the callers word it.
zelvar::error failed() { return make_error("bad job description"); }

// Expands to several statements, so it needs a braced block and cannot be the lone body of an
// `if`. It declares both `var` and `var_result` in the enclosing scope, hence a name can be used
// once per scope. Whatever error `expr` carried is replaced by the one from failed().
#define TRY(var, expr)            \
  auto var##_result = (expr);     \
  if (!var##_result) return failed(); \
  auto var = std::move(var##_result).value()

// A missing key gives `fallback`, so each caller decides what absence means.
result<bool> bool_member(const json::map& m, std::string_view key, bool fallback) {
  return jc::field_or_default(m, key, jc::to_bool, fallback);
}

// The optional keeps an absent member apart from one that is present but empty; "pdf-lang" depends
// on that difference.
result<std::optional<std::string>> text_member(const json::map& m, std::string_view key) {
  return jc::optional_field(m, key, jc::to_string);
}

// Has the shape of a converter for one JSON value, so that locator_refs can hand it to
// field_or_default.
result<std::vector<locator::locator>> locator_list(const json::json& v) { return jc::to_list(v, jc::to_locator); }

// A missing key gives an empty list and is no error. Each decoded locator is moved into a shared
// constant object, the form the style and script lists hold.
result<std::vector<xml::locator_ref>> locator_refs(const json::map& m, std::string_view key) {
  TRY(list, jc::field_or_default(m, key, locator_list, std::vector<locator::locator>{}));
  std::vector<xml::locator_ref> out;
  for (auto& loc : list) out.push_back(std::make_shared<const locator::locator>(std::move(loc)));
  return out;
}

// Reads the options of one input object. The map passed in is the whole object, "src" included, so
// members not known here have to be passed over and must not count as errors.
result<input_options> input_options_from_map(const json::map& m) {
  input_options in = default_input_options();
  TRY(type, jc::field_or_default(m, "type", jc::to_string, std::string("auto")));
  // The names are matched exactly, so "HTML" fails. "auto" clears the document type, which leaves
  // it undecided. doctype_name holds the same table in the other direction.
  if (type == "auto")
    in.input_doctype.reset();
  else if (type == "html")
    in.input_doctype = doctype::doctype::html5;
  else if (type == "html4")
    in.input_doctype = doctype::doctype::html4;
  else if (type == "xml")
    in.input_doctype = doctype::doctype::xml;
  else
    return failed();
  // Base, like "src", goes through the locator converter; without the key the optional stays empty
  // and replaces whatever the defaults held.
  TRY(base, jc::optional_field(m, "base", jc::to_locator));
  in.input_base = std::move(base);
  auto& s = in.doc_style_info;
  TRY(media, jc::field_or_default(m, "media", jc::to_string, std::string("print")));
  s.media_type = std::move(media);
  TRY(styles, locator_refs(m, "styles"));
  s.user_style_sheets = std::move(styles);
  TRY(scripts, locator_refs(m, "scripts"));
  s.user_scripts = std::move(scripts);
  TRY(default_style, bool_member(m, "default-style", true));
  TRY(author_style, bool_member(m, "author-style", true));
  TRY(javascript, bool_member(m, "javascript", false));
  s.use_default_style = default_style;
  s.use_author_style = author_style;
  s.use_author_scripts = javascript;
  TRY(passes, jc::field_or_default(m, "max-passes", jc::to_maybe_int, std::optional<std::int64_t>{}));
  // The range is tested on the 64-bit value before the cast to int below: 1 and 1073741824 pass, 0
  // and 1073741825 fail. Without the upper bound the cast could change the number.
  if (passes && (*passes < 1 || *passes > (1 << 30))) return failed();
  s.maybe_max_passes = passes ? std::optional<int>(static_cast<int>(*passes)) : std::nullopt;
  TRY(xinclude, bool_member(m, "xinclude", false));
  // The fallback is the value just read for "xinclude", so that key must be read first.
  // {"xinclude": true} alone turns both on, while an explicit "xml-external-entities": false still
  // keeps the second one off.
  TRY(external, bool_member(m, "xml-external-entities", xinclude));
  TRY(iframes, bool_member(m, "iframes", false));
  // The third setting is on for any input decoded here; no key controls it.
  in.xml_options = xml::xml_options{{xinclude}, {external}, {true}};
  in.html_options.iframes = iframes;
  return in;
}

// Accepts two forms. A list holds one object per document, each with its own options and a
// required "src". A single object holds one set of options for all its sources: {"media":
// "screen", "src": ["a.html", "b.html"]} gives two documents that both use "screen". An empty list
// succeeds and gives no documents.
result<std::vector<input_doc>> inputs_from_json(const json::json& value) {
  std::vector<input_doc> docs;
  if (const json::list* list = value.get_list()) {
    for (const json::json& item : *list) {
      const json::map* m = item.get_map();
      if (!m) return failed();
      // One bad item fails the whole list; the documents collected so far are dropped with `docs`.
      TRY(src, jc::required_field(*m, "src", jc::to_locator));
      TRY(options, input_options_from_map(*m));
      docs.push_back(input_doc{std::move(options), std::move(src)});
    }
    return docs;
  }
  const json::map* m = value.get_map();
  if (!m) return failed();
  TRY(options, input_options_from_map(*m));
  const auto src = m->find("src");
  // Only the single-object form may leave out "src". It then stands for exactly one document,
  // whose source is the fixed locator below.
  if (src == m->end()) {
    docs.push_back(input_doc{options, locator::parse_command_line("job-resource:0")});
    return docs;
  }
  TRY(sources, jc::to_list_or_single(src->second, jc::to_locator));
  // The options are copied here, not moved, because the next source in the loop needs them again.
  for (auto& loc : sources) docs.push_back(input_doc{options, std::move(loc)});
  return docs;
}

// A bare string is the script's own text; a script to be fetched needs the object form with "url".
// attach_from_json reads a bare string the other way, as a locator.
result<metadata::pdf_script> script_from_json(const json::json& v) {
  if (v.get_string()) {
    // get_string only served to pick the form; the text itself is taken through jc::to_string, as
    // for other string members.
    TRY(text, jc::to_string(v));
    return metadata::pdf_script{metadata::script_string{std::move(text)}};
  }
  const json::map* m = v.get_map();
  if (!m) return failed();
  TRY(url, jc::required_field(*m, "url", jc::to_locator));
  return metadata::pdf_script{metadata::script_url{std::move(url)}};
}

// A bare string is short for an object with nothing but "url". Both forms end in the same
// structure, and pdf_json goes back to the short one when there is neither a file name nor a
// description.
result<metadata::pdf_attach> attach_from_json(const json::json& v) {
  if (v.get_string()) {
    TRY(url, jc::to_locator(v));
    return metadata::pdf_attach{std::move(url), std::nullopt, ""};
  }
  const json::map* m = v.get_map();
  if (!m) return failed();
  TRY(url, jc::required_field(*m, "url", jc::to_locator));
  TRY(filename, text_member(*m, "filename"));
  TRY(description, jc::field_or_default(*m, "description", jc::to_string, std::string()));
  return metadata::pdf_attach{std::move(url), std::move(filename), std::move(description)};
}

// An empty object is valid: it means 128-bit keys, no passwords, and the permissions that follow
// from the false fallbacks below.
result<pdf::encrypt> encrypt_from_json(const json::json& v) {
  const json::map* m = v.get_map();
  if (!m) return failed();
  pdf::encrypt e = metadata::default_encrypt_info();
  TRY(bits, jc::field_or_default(*m, "key-bits", jc::to_int, std::int64_t{128}));
  // Only sizes that key_bits_from_int recognises get through; another number fails the job and is
  // not rounded to a neighbour.
  auto key_bits = pdf::key_bits_from_int(bits);
  if (!key_bits) return failed();
  e.key_bits = *key_bits;
  TRY(user, text_member(*m, "user-password"));
  TRY(owner, text_member(*m, "owner-password"));
  e.user_password = std::move(user);
  e.owner_password = std::move(owner);
  // The first four keys take a right away and the last two grant one, yet all fall back to false.
  // So leaving out "disallow-print" permits printing, while leaving out "allow-assembly" does not
  // permit assembly.
  TRY(no_print, bool_member(*m, "disallow-print", false));
  TRY(no_modify, bool_member(*m, "disallow-modify", false));
  TRY(no_copy, bool_member(*m, "disallow-copy", false));
  TRY(no_annotate, bool_member(*m, "disallow-annotate", false));
  TRY(copy_access, bool_member(*m, "allow-copy-for-accessibility", false));
  TRY(assembly, bool_member(*m, "allow-assembly", false));
  // The values are matched to members by position and share one type, so two swapped lines would
  // still compile and exchange two permissions.
  e.permissions = pdf::permissions{pdf::permit_from_disallow(no_print),   pdf::permit_from_disallow(no_modify),
                                   pdf::permit_from_disallow(no_copy),    pdf::permit_from_disallow(no_annotate),
                                   pdf::permit_from_bool(copy_access), pdf::permit_from_bool(assembly)};
  return e;
}

// The text is one CSS value, its url() resolved against the caller's base.
result<color_conversion::color_conversion> color_conversion_from_text(const locator::locator& base,
                                                                     const std::string& text) {
  auto value = css::parser::parse_value_string(base, text);
  if (!value) return failed();
  auto parsed = color_conversion::parse_color_conversion(*value);
  if (!parsed) return failed();
  return *parsed;
}

// Decodes the "pdf" object over the default PDF options. Absence is not treated alike throughout:
// some keys then keep the default, others, such as "attach" and "pdf-id", are assigned regardless
// and end up empty.
result<metadata::pdf_options> pdf_options_from_json(const locator::locator& base, const json::json& v) {
  const json::map* m = v.get_map();
  if (!m) return failed();
  metadata::pdf_options p = metadata::default_pdf_options();
  TRY(color_options, text_member(*m, "color-options"));
  if (color_options) {
    auto parsed = metadata::parse_color_options(*color_options);
    if (!parsed) return failed();
    p.color_options = *parsed;
  }
  // The fallback of these six switches is the value already in `p`, so an absent key leaves the
  // default as it was.
  TRY(embed, bool_member(*m, "embed-fonts", p.embed_fonts));
  TRY(subset, bool_member(*m, "subset-fonts", p.subset_fonts));
  TRY(artificial, bool_member(*m, "artificial-fonts", p.artificial_fonts));
  TRY(identity, bool_member(*m, "force-identity-encoding", p.force_identity_encoding));
  TRY(compress, bool_member(*m, "compress", p.compress));
  TRY(object_streams, bool_member(*m, "object-streams", p.object_streams));
  p.embed_fonts = embed;
  p.subset_fonts = subset;
  p.artificial_fonts = artificial;
  p.force_identity_encoding = identity;
  p.compress = compress;
  p.object_streams = object_streams;
  TRY(encrypt, jc::optional_field(*m, "encrypt", encrypt_from_json));
  // The presence of the object is what turns encryption on; there is no separate switch, and
  // "encrypt": {} is enough.
  if (encrypt) {
    p.encrypt = true;
    p.encrypt_info = *encrypt;
  }
  // The lambda binds the element converter, since field_or_default expects a function of one JSON
  // value.
  TRY(attach, jc::field_or_default(*m, "attach", [](const json::json& a) { return jc::to_list(a, attach_from_json); },
                                   std::vector<metadata::pdf_attach>{}));
  p.attach = std::move(attach);
  // Three states share this key: true selects the default producer, false none, and a string a
  // custom text. Without the key the default options decide.
  if (const auto it = m->find("producer"); it != m->end()) {
    if (const bool* b = it->second.get_bool()) {
      p.producer = *b ? metadata::pdf_producer{metadata::pdf_producer_default{}}
                      : metadata::pdf_producer{metadata::pdf_producer_none{}};
    } else {
      TRY(text, jc::to_string(it->second));
      p.producer = metadata::pdf_producer_custom{std::move(text)};
    }
  }
  TRY(pdf_id, text_member(*m, "pdf-id"));
  p.pdf_id = std::move(pdf_id);
  TRY(script, jc::optional_field(*m, "pdf-script", script_from_json));
  p.pdf_script = std::move(script);
  if (const auto it = m->find("pdf-event-scripts"); it != m->end()) {
    const json::map* events = it->second.get_map();
    if (!events) return failed();
    for (const auto& [name, value] : *events) {
      // The script is decoded before its event name is looked up, so a malformed script fails the
      // job even under a name that would be dropped.
      TRY(event_script, script_from_json(value));
      // Scripts for events the writer does not know are dropped.
      if (auto event = metadata::parse_pdf_event(json::unescape_string(name)))
        p.pdf_event_scripts.emplace_back(*event, std::move(event_script));
    }
  }
  TRY(lang, text_member(*m, "pdf-lang"));
  if (lang) {
    // An empty tag is refused here, before from_string sees it. Other text is lowered first, so
    // "en-US" is passed on as "en-us".
    if (lang->empty()) return failed();
    p.pdf_lang = language_tag::from_string(keyword::ascii_lower(*lang));
  }
  // Takes true, false or the string "auto"; another string such as "yes" fails. An absent key
  // keeps the default.
  if (const auto it = m->find("tagged-pdf"); it != m->end()) {
    if (const bool* b = it->second.get_bool()) {
      p.pdf_tagged = *b ? metadata::tagged_pdf_option::tagged_pdf_yes : metadata::tagged_pdf_option::tagged_pdf_no;
    } else {
      TRY(text, jc::to_string(it->second));
      if (text != "auto") return failed();
      p.pdf_tagged = metadata::tagged_pdf_option::tagged_pdf_auto;
    }
  }
  // Unlike the font and compression switches, an absent key means off here, whatever the default
  // options say.
  TRY(forms, bool_member(*m, "pdf-forms", false));
  p.pdf_forms = forms ? metadata::pdf_forms_default::pdf_forms_default_on
                      : metadata::pdf_forms_default::pdf_forms_default_off;
  TRY(xmp, jc::optional_field(*m, "pdf-xmp", jc::to_locator));
  if (xmp) p.pdf_xmp = metadata::pdf_xmp_url{std::move(*xmp)};
  TRY(profile, text_member(*m, "pdf-profile"));
  if (profile) {
    auto parsed = metadata::parse_pdf_profile(*profile);
    if (!parsed) return failed();
    p.pdf_profile = *parsed;
  }
  TRY(intent, jc::optional_field(*m, "pdf-output-intent", jc::to_locator));
  p.pdf_output_intent = std::move(intent);
  TRY(cmyk, jc::optional_field(*m, "fallback-cmyk-profile", jc::to_locator));
  p.fallback_cmyk_profile = std::move(cmyk);
  // The setting is parsed as a CSS value, so text that is not valid CSS and a valid value that is
  // no color conversion both fail.
  TRY(conversion, text_member(*m, "color-conversion"));
  if (conversion) {
    TRY(parsed, color_conversion_from_text(base, *conversion));
    p.color_conversion = parsed;
  }
  return p;
}

// Absent members stay unset in the result. Keywords arrive as one string and are split into a
// list; metadata_json joins them again.
result<metadata::metadata> metadata_from_json(const json::json& v) {
  const json::map* m = v.get_map();
  if (!m) return failed();
  metadata::metadata meta = metadata::empty_metadata();
  TRY(title, text_member(*m, "title"));
  TRY(subject, text_member(*m, "subject"));
  TRY(author, text_member(*m, "author"));
  TRY(keywords, text_member(*m, "keywords"));
  TRY(creator, text_member(*m, "creator"));
  meta.title = std::move(title);
  meta.subject = std::move(subject);
  meta.author = std::move(author);
  if (keywords) meta.keywords = metadata::split_keywords(*keywords);
  meta.creator = std::move(creator);
  return meta;
}

// ---- encoding ----

json::json text(std::string_view s) { return jc::from_string(s); }

// Locators are written as URL strings throughout, which is the form the readers take through
// jc::to_locator.
json::json locator_json(const locator::locator& loc) { return text(locator::url_string(loc)); }

// A null reference still gets an entry, so the list keeps its length and order.
json::json locator_list_json(const std::vector<xml::locator_ref>& refs) {
  json::list out;
  for (const auto& ref : refs) out.push_back(ref ? locator_json(*ref) : text(""));
  return out;
}

// The inverse of the "type" table in input_options_from_map. The last return is reached only by a
// value outside the enumerators.
std::string_view doctype_name(const std::optional<doctype::doctype>& d) {
  if (!d) return "auto";
  switch (*d) {
    case doctype::doctype::html5: return "html";
    case doctype::doctype::html4: return "html4";
    case doctype::doctype::xml: return "xml";
  }
  return "auto";
}

// Writes the settings even where they equal the reader's fallbacks; only "base" is left out when
// unset. This matters where a fallback depends on another key: with xinclude on and external
// entities off, omitting "xml-external-entities" would read back as on.
json::map input_options_json(const input_options& o) {
  const auto& s = o.doc_style_info;
  json::map m;
  m["type"] = text(doctype_name(o.input_doctype));
  if (o.input_base) m["base"] = locator_json(*o.input_base);
  m["media"] = text(s.media_type);
  m["styles"] = locator_list_json(s.user_style_sheets);
  m["scripts"] = locator_list_json(s.user_scripts);
  m["default-style"] = s.use_default_style;
  m["author-style"] = s.use_author_style;
  m["javascript"] = s.use_author_scripts;
  // A missing limit is written as null, so the key is present either way.
  m["max-passes"] = s.maybe_max_passes ? json::json(static_cast<long long>(*s.maybe_max_passes)) : json::json(nullptr);
  m["xinclude"] = o.xml_options.process_xinclude.value;
  m["xml-external-entities"] = o.xml_options.xml_external_resources.value;
  m["iframes"] = o.html_options.iframes;
  return m;
}

json::json source_json(const input_src& src) {
  if (std::holds_alternative<stdin_>(src)) return text("-");
  return locator_json(std::get<locator::locator>(src));
}

// Picks the shorter of the two forms inputs_from_json reads. Two documents with equal options
// become one object whose "src" lists both; if a third differs only in its media type, the result
// is a list of three objects, each repeating its full options with a single "src".
json::json inputs_json(const std::vector<input_doc>& docs) {
  json::list out;
  // Has to come before docs.front(), which is undefined on an empty vector. The result is an empty
  // list, which reads back as no documents.
  if (docs.empty()) return json::json(std::move(out));
  bool all_same = true;
  for (const auto& d : docs) all_same = all_same && d.input_options == docs.front().input_options;
  if (all_same) {
    json::map m = input_options_json(docs.front().input_options);
    json::list sources;
    for (const auto& d : docs) sources.push_back(source_json(d.input_src));
    m["src"] = std::move(sources);
    return m;
  }
  for (const auto& d : docs) {
    json::map m = input_options_json(d.input_options);
    m["src"] = source_json(d.input_src);
    out.emplace_back(std::move(m));
  }
  return out;
}

// Both locator alternatives are written as the same {"url": ...} object, so a
// script_url_from_css_unsupported reads back as a plain script_url. The final std::get throws if
// the variant holds something other than the three alternatives handled here, so a new one needs
// its own branch.
json::json script_json(const metadata::pdf_script& s) {
  if (const auto* str = std::get_if<metadata::script_string>(&s)) return text(str->text);
  const locator::locator& loc = std::holds_alternative<metadata::script_url>(s)
                                    ? std::get<metadata::script_url>(s).locator
                                    : std::get<metadata::script_url_from_css_unsupported>(s).locator;
  return json::map{{"url", locator_json(loc)}};
}

// Settings with a plain value are always written; optional ones appear only when set, so that
// absence carries the meaning "unset" to the reader.
json::json pdf_json(const metadata::pdf_options& p) {
  json::map m;
  m["color-options"] = text(metadata::color_options_name(p.color_options));
  m["embed-fonts"] = p.embed_fonts;
  m["subset-fonts"] = p.subset_fonts;
  m["artificial-fonts"] = p.artificial_fonts;
  m["force-identity-encoding"] = p.force_identity_encoding;
  m["compress"] = p.compress;
  m["object-streams"] = p.object_streams;
  json::list attach;
  for (const auto& a : p.attach) {
    // The short form is used only if it loses nothing: attach_from_json fills in exactly this
    // pair, no file name and an empty description, for a bare string.
    if (!a.attach_filename && a.attach_desc.empty()) {
      attach.push_back(locator_json(a.attach_locator));
      continue;
    }
    json::map am{{"url", locator_json(a.attach_locator)}, {"description", text(a.attach_desc)}};
    if (a.attach_filename) am["filename"] = text(*a.attach_filename);
    attach.push_back(std::move(am));
  }
  m["attach"] = std::move(attach);
  switch (p.pdf_tagged) {
    case metadata::tagged_pdf_option::tagged_pdf_no: m["tagged-pdf"] = false; break;
    case metadata::tagged_pdf_option::tagged_pdf_yes: m["tagged-pdf"] = true; break;
    case metadata::tagged_pdf_option::tagged_pdf_auto: m["tagged-pdf"] = text("auto"); break;
  }
  m["pdf-forms"] = p.pdf_forms == metadata::pdf_forms_default::pdf_forms_default_on;
  m["color-conversion"] = text(color_conversion::color_conversion_to_string(p.color_conversion));
  // The object is written only while encryption is on, because its mere presence switches
  // encryption on when read.
  if (p.encrypt) {
    const pdf::encrypt& e = p.encrypt_info;
    const auto& perm = e.permissions;
    json::map em;
    em["key-bits"] = static_cast<long long>(pdf::key_bits_to_int(e.key_bits));
    if (e.user_password) em["user-password"] = text(*e.user_password);
    if (e.owner_password) em["owner-password"] = text(*e.owner_password);
    // These four keys state the reverse of the permission and the two after them state it
    // directly, matching encrypt_from_json. Printing that is permitted is written as
    // "disallow-print": false.
    em["disallow-print"] = perm.can_print == pdf::permit::disallowed;
    em["disallow-modify"] = perm.can_modify == pdf::permit::disallowed;
    em["disallow-copy"] = perm.can_copy == pdf::permit::disallowed;
    em["disallow-annotate"] = perm.can_annotate == pdf::permit::disallowed;
    em["allow-copy-for-accessibility"] = perm.can_copy_for_accessibility == pdf::permit::allowed;
    em["allow-assembly"] = perm.can_assemble == pdf::permit::allowed;
    m["encrypt"] = std::move(em);
  }
  // The default producer writes no key, though the reader would also take true for it.
  if (const auto* custom = std::get_if<metadata::pdf_producer_custom>(&p.producer))
    m["producer"] = text(custom->text);
  else if (std::holds_alternative<metadata::pdf_producer_none>(p.producer))
    m["producer"] = false;
  if (p.pdf_id) m["pdf-id"] = text(*p.pdf_id);
  if (p.pdf_script) m["pdf-script"] = script_json(*p.pdf_script);
  if (p.pdf_lang) m["pdf-lang"] = text(language_tag::to_string(*p.pdf_lang));
  if (const auto* xmp = std::get_if<metadata::pdf_xmp_url>(&p.pdf_xmp)) m["pdf-xmp"] = locator_json(xmp->locator);
  if (p.pdf_profile)
    m["pdf-profile"] = text(pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::full, *p.pdf_profile));
  if (p.pdf_output_intent) m["pdf-output-intent"] = locator_json(*p.pdf_output_intent);
  if (p.fallback_cmyk_profile) m["fallback-cmyk-profile"] = locator_json(*p.fallback_cmyk_profile);
  if (!p.pdf_event_scripts.empty()) {
    json::map events;
    // Map keys hold escaped text, so the event name is escaped here and unescaped by the reader.
    // If an event occurs twice, the later script replaces the earlier one.
    for (const auto& [event, script] : p.pdf_event_scripts)
      events[json::escape_string(metadata::pdf_event_name(event)).text] = script_json(script);
    m["pdf-event-scripts"] = std::move(events);
  }
  return m;
}

json::json metadata_json(const metadata::metadata& meta) {
  json::map m;
  if (meta.title) m["title"] = text(*meta.title);
  if (meta.subject) m["subject"] = text(*meta.subject);
  if (meta.author) m["author"] = text(*meta.author);
  if (meta.creator) m["creator"] = text(*meta.creator);
  if (!meta.keywords.empty()) {
    std::string joined;
    // The separator goes in once `joined` has text, so "a" and "b" give "a, b" with none at the
    // front.
    for (const auto& k : meta.keywords) joined += (joined.empty() ? "" : ", ") + k;
    m["keywords"] = text(joined);
  }
  return m;
}

#undef TRY

}  // namespace

// Only "input" is required; without "pdf" or "metadata" the defaults stand. TRY is undefined from
// here on, so each result is tested by hand before its value is moved out.
result<job_options> job_options_from_json(const locator::locator& base, const json::json& value) {
  // Relative references of "color-conversion" would resolve against `base`;
  // only keyword settings are read so far, which have none.
  (void)base;
  const json::map* m = value.get_map();
  if (!m) return failed();
  const auto input = m->find("input");
  if (input == m->end()) return failed();
  auto docs = inputs_from_json(input->second);
  if (!docs) return failed();
  job_options out;
  out.job_input_docs = std::move(docs).value();
  out.job_pdf_options = metadata::default_pdf_options();
  if (const auto it = m->find("pdf"); it != m->end()) {
    auto p = pdf_options_from_json(base, it->second);
    if (!p) return failed();
    out.job_pdf_options = std::move(p).value();
  }
  out.job_metadata = metadata::empty_metadata();
  if (const auto it = m->find("metadata"); it != m->end()) {
    auto meta = metadata_from_json(it->second);
    if (!meta) return failed();
    out.job_metadata = std::move(meta).value();
  }
  if (const auto it = m->find("raster"); it != m->end() && !it->second.get_map()) return failed();
  out.job_raster_options = raster_options::default_raster_options();
  return out;
}

// Decodes the options, then builds the job from them. An error of either step reaches the caller
// unchanged.
result<job> job_from_json(const locator::locator& base, const json::json& value) {
  auto options = job_options_from_json(base, value);
  if (!options) return options.err();
  return job_from_options(std::move(options).value(), none{});
}

result<control_job_options> control_job_options_from_json(const json::json& value) {
  const json::map* m = value.get_map();
  if (!m) return failed();
  auto count = jc::field_or_default(*m, "job-resource-count", jc::to_int, std::int64_t{1});
  // The result must be tested before it is dereferenced, so the order of the two conditions
  // matters. A count of 0 is accepted.
  if (!count || *count < 0) return failed();
  auto keep = bool_member(*m, "keep-cache", false);
  if (!keep) return failed();
  return control_job_options{*count, *keep};
}

// The four keys are always present, even for a job without inputs. The empty "raster" object meets
// the reader's demand that this member be an object.
json::json job_to_json(const job& j) {
  json::map m;
  m["input"] = inputs_json(j.input_documents);
  m["metadata"] = metadata_json(j.metadata);
  m["pdf"] = pdf_json(j.pdf_options);
  m["raster"] = json::map{};
  return m;
}

}  // namespace zelvar::job
