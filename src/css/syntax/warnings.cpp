/*
 * Turns warning values into log text and writes a list of them to the log. One visitor builds the
 * message for each kind of warning, calling smaller helpers for the context, the location and the
 * escaping of names. The report runs in two passes: the first sorts the list into single warnings
 * and names to be gathered by kind and file, the second logs the single ones and then the gathered
 * summaries. Two predicates at the end tell a caller which unknown names to skip without a
 * warning. Nothing here keeps state between calls.
 */
#include "css/syntax/warnings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <type_traits>

#include "base/keyword.h"
#include "base/utf8.h"
#include "css/syntax/unsupported_props.h"
#include "log/log.h"

namespace zelvar::css::warnings {
namespace {

// The canonical texts of the named properties, for the one message that
// names a property by its table entry.
constexpr std::array<std::string_view, propnames::named_prop_count> prop_texts = {
#define ZELVAR_PROP(id, text, kind, spellings) text,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
};

// A custom property has no slot in the table, so it must be answered before the ordinal is used as
// an index. For the others the table is right as long as propnames.def lists the properties in
// ordinal order.
std::string_view prop_text(const propnames::prop_name& p) {
  if (p.is_custom()) return p.custom_name();
  return prop_texts[static_cast<std::size_t>(p.ordinal())];
}

std::string_view combinator_word(selector::combinator c) {
  switch (c) {
    case selector::combinator::combinator_descendant: return "descendant";
    case selector::combinator::combinator_child: return "child";
    case selector::combinator::combinator_next_direct_sibling: return "next-sibling";
    case selector::combinator::combinator_next_indirect_sibling: return "following-sibling";
  }
  // Reached just for a value that matches no enumerator. The switch has no default, so a compiler
  // that checks switches can point out a combinator added later.
  return "descendant";
}

// The lexer's function appends to its first argument, which lets the quirk list in message_text
// write straight into its own buffer; this wrapper serves callers that want a fresh string.
std::string esc(std::string_view name) {
  std::string out;
  css_lexer::escape_name(out, name);
  return out;
}

// Escapes the middle part and copies the outer two verbatim, so quote marks, '@' and colons belong
// in open or close. For example, open "unknown property '", name foo and close "'" give: unknown
// property 'foo'.
std::string quoted(std::string_view open, std::string_view name, std::string_view close) {
  return std::string(open) + esc(name) + std::string(close);
}

// The text has no leading or trailing space, since callers put " in " before it and a location
// after it. The last branch takes whatever is not listed above it, so a context type added without
// its own branch would read as "page declaration".
std::string context_word(const warning_context& context) {
  return std::visit(
      [](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ctx::at_rule>) return "'@" + c.name + "' rule";
        else if constexpr (std::is_same_v<T, ctx::selector>) return "selector";
        else if constexpr (std::is_same_v<T, ctx::attribute_selector>) return "attribute selector";
        else if constexpr (std::is_same_v<T, ctx::pseudo_class>) return "pseudo class";
        else if constexpr (std::is_same_v<T, ctx::declaration>) return "declaration";
        else if constexpr (std::is_same_v<T, ctx::property>) return quoted("property '", c.name, "'");
        else if constexpr (std::is_same_v<T, ctx::property_value>) return quoted("value of property '", c.name, "'");
        else if constexpr (std::is_same_v<T, ctx::condition>) return "condition";
        else if constexpr (std::is_same_v<T, ctx::media_query>) return "media query";
        else if constexpr (std::is_same_v<T, ctx::media_feature>) return "value for media feature " + esc(c.name);
        else if constexpr (std::is_same_v<T, ctx::page_selector>) return "page selector";
        else if constexpr (std::is_same_v<T, ctx::page_region>) return quoted("page region '@", c.name, "'");
        else return "page declaration";
      },
      context);
}

// Texts inserted without escaping still may not carry control characters
// into the log: a server's MIME type or a charset name is outside input.
std::string controls_escaped(std::string_view text) {
  // Works through the text one character at a time. Control characters become a backslash, the
  // code in hex and a space, so a line feed turns into "\A " and cannot start a new log line.
  // Undecodable bytes become U+FFFD, and the rest is copied as it came.
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto d = utf8::decode_one(text);
    const std::size_t n = d ? d->length : 1;
    const auto c = d ? static_cast<std::uint32_t>(d->c) : 0xFFFDu;
    // Covers the controls below the space, DEL, and the range 0x80 to 0x9F. The test is on the
    // decoded character, because bytes 0x80 to 0x9F also occur inside ordinary multi-byte UTF-8
    // sequences.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // Large enough for the longest result: a backslash, two hex digits, a space and the
      // terminating zero take five bytes.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\%X ", static_cast<unsigned>(c));
      out += hex;
    } else if (!d) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

// Used for parse errors located at a token: a closing bracket there is reported as unmatched
// instead of as a general parse error.
bool is_closing(const css_lexer::token& t) {
  return t.kind == css_lexer::kind::close_square || t.kind == css_lexer::kind::close_brace ||
         t.kind == css_lexer::kind::close_paren;
}

// Gives ":nth-child()" for a colon and nth-child, and "foo()" without the colon. The surrounding
// quote marks are left to the caller.
std::string colon_function(bool colon, std::string_view name) {
  return std::string(colon ? ":" : "") + esc(name) + "()";
}

}  // namespace

// Each text that is not empty starts with its own space, so callers append the result directly and
// need no test for a missing location.
std::string location_to_string(const warning_location& location) {
  return std::visit(
      [](const auto& l) -> std::string {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, at_token>) {
          return " at " + css_lexer::token_to_string(l.token);
        } else if constexpr (std::is_same_v<T, after_token>) {
          return " after " + css_lexer::token_to_string(l.token);
        } else if constexpr (std::is_same_v<T, after_string>) {
          return " after '" + l.text + "'";
        } else if constexpr (std::is_same_v<T, after_combinator>) {
          return " after " + std::string(combinator_word(l.combinator)) + " combinator";
        } else {
          return "";
        }
      },
      location);
}

std::string context_to_string(const warning_context& context, const warning_location& location) {
  return context_word(context) + location_to_string(location);
}

// The branches form one compile-time chain over the variant's types, so each instantiation keeps a
// single return path. A new message type needs a branch here, or the assertion in the last branch
// stops the build.
std::string message_text(const warning_message& message) {
  return std::visit(
      [](const auto& m) -> std::string {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, msg::unexpected_mime_type>) {
          return "unexpected CSS MIME type '" + controls_escaped(m.mime_type) + "'";
        } else if constexpr (std::is_same_v<T, msg::unexpected_charset>) {
          return "unexpected CSS charset '" + controls_escaped(m.charset) + "'";
        } else if constexpr (std::is_same_v<T, msg::undeclared_namespace>) {
          return "namespace prefix '" + controls_escaped(m.prefix) + "' has not been declared";
        } else if constexpr (std::is_same_v<T, msg::parse_error>) {
          // Applies to at_token alone; a closing bracket held in after_token keeps the general
          // wording. The context is then rendered with no_location, since the token already stands
          // at the front and would otherwise be named twice.
          if (auto at = std::get_if<at_token>(&m.location); at && is_closing(at->token))
            return "unmatched " + css_lexer::token_to_string(at->token) + " in " +
                   context_to_string(m.context, no_location{});
          return "parse error in " + context_to_string(m.context, m.location);
        } else if constexpr (std::is_same_v<T, msg::bad_argument>) {
          return "bad argument to '" + colon_function(m.colon, m.name) + "'" + location_to_string(m.location);
        } else if constexpr (std::is_same_v<T, msg::pseudo_element_in_sub_selector>) {
          return "argument to ':" + controls_escaped(m.name) + "()' contains pseudo-element";
        } else if constexpr (std::is_same_v<T, msg::irregular_use_of_scope>) {
          return "irregular use of ':scope' pseudo-class";
        } else if constexpr (std::is_same_v<T, msg::missing_selectors>) {
          return "missing selectors in style rule";
        } else if constexpr (std::is_same_v<T, msg::missing_declarations>) {
          return "missing declarations in style rule";
        } else if constexpr (std::is_same_v<T, msg::missing_conditional_block>) {
          return "missing conditional block for '@" + m.at_rule + "' rule";
        } else if constexpr (std::is_same_v<T, msg::missing_page_declarations>) {
          return "missing page declarations";
        } else if constexpr (std::is_same_v<T, msg::missing_region_declarations>) {
          return quoted("missing region declarations for '@", m.region, "'");
        } else if constexpr (std::is_same_v<T, msg::missing_at_rule_declarations>) {
          return quoted("missing declarations in '@", m.at_rule, "' rule");
        } else if constexpr (std::is_same_v<T, msg::missing_color_name>) {
          return "missing color name in '@zelvar-color' rule";
        } else if constexpr (std::is_same_v<T, msg::bad_color_name>) {
          return quoted("invalid color name in '@zelvar-color' rule '", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::missing_property>) {
          return "missing '" + std::string(prop_text(m.prop)) + "' property in '@" + m.at_rule + "' rule";
        } else if constexpr (std::is_same_v<T, msg::missing_attribute>) {
          return "missing attribute in attribute selector";
        } else if constexpr (std::is_same_v<T, msg::missing_colon>) {
          return quoted("missing ':' for property '", m.property, "'");
        } else if constexpr (std::is_same_v<T, msg::missing_value>) {
          return quoted("missing value for property '", m.property, "'");
        } else if constexpr (std::is_same_v<T, msg::missing_argument>) {
          return "missing argument to '" + colon_function(m.colon, m.name) + "'";
        } else if constexpr (std::is_same_v<T, msg::missing_supports_condition>) {
          return "missing supports condition";
        } else if constexpr (std::is_same_v<T, msg::missing_media_condition>) {
          return "missing media condition";
        } else if constexpr (std::is_same_v<T, msg::missing_media_value>) {
          return quoted("missing value for media feature '", m.feature, "'");
        } else if constexpr (std::is_same_v<T, msg::invalid_media_type>) {
          return "invalid media type '" + controls_escaped(m.media_type) + "'";
        } else if constexpr (std::is_same_v<T, msg::conflicting_media_bounds>) {
          return quoted("conflicting bounds for media feature '", m.feature, "'");
        } else if constexpr (std::is_same_v<T, msg::discrete_feature_in_range_context>) {
          return quoted("discrete media feature '", m.feature, "' in range context");
        } else if constexpr (std::is_same_v<T, msg::bad_media_feature_prefix>) {
          return quoted("prefixed media feature '", m.feature, "' in invalid context");
        } else if constexpr (std::is_same_v<T, msg::bad_media_feature_value>) {
          return quoted("bad value for media feature '", m.feature, "'");
        } else if constexpr (std::is_same_v<T, msg::version_number_range>) {
          return "version number " + std::to_string(m.version) +
                 " does not look like either a major version number or a build date";
        } else if constexpr (std::is_same_v<T, msg::version_number_non_date>) {
          return "requested version number " + std::to_string(m.version) + " looks like a non-existent date";
        } else if constexpr (std::is_same_v<T, msg::invalid_ratio>) {
          return "invalid ratio";
        } else if constexpr (std::is_same_v<T, msg::bad_color_hash>) {
          return quoted("bad color value '#", m.hash, "'");
        } else if constexpr (std::is_same_v<T, msg::bad_color_value>) {
          return "bad color value";
        } else if constexpr (std::is_same_v<T, msg::bad_url_token>) {
          return "bad URL token in " + context_to_string(m.context, no_location{});
        } else if constexpr (std::is_same_v<T, msg::double_negation>) {
          return "invalid double negation";
        } else if constexpr (std::is_same_v<T, msg::pseudo_element_not_last>) {
          return quoted("pseudo-element '::", m.name, "' not at end of selector");
        } else if constexpr (std::is_same_v<T, msg::pseudo_element_missing_colon>) {
          return quoted("missing ':' for pseudo-element '::", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::pseudo_class_extra_colon>) {
          return quoted("extra ':' for pseudo-class ':", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_at_rule>) {
          // These two at-rules are known by name, so calling them unknown would mislead: import
          // gives "discarded '@import' rule", while foo gives "unknown '@foo' rule". The space
          // between the words comes from the opening text passed to quoted.
          const bool discarded = m.name == "import" || m.name == "namespace";
          return std::string(discarded ? "discarded" : "unknown") + quoted(" '@", m.name, "' rule");
        } else if constexpr (std::is_same_v<T, msg::unknown_media_feature>) {
          return quoted("unknown media feature '", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_page_class>) {
          return quoted("unknown page class ':", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_page_class_func>) {
          return quoted("unknown page class ':", m.name, "()'");
        } else if constexpr (std::is_same_v<T, msg::unknown_page_region>) {
          return quoted("unknown page region '@", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_pseudo_class>) {
          return quoted("unknown pseudo-class ':", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_pseudo_class_func>) {
          return quoted("unknown pseudo-class ':", m.name, "()'");
        } else if constexpr (std::is_same_v<T, msg::unknown_pseudo_element>) {
          return quoted("unknown pseudo-element '::", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_property>) {
          return quoted("unknown property '", m.name, "'");
        } else if constexpr (std::is_same_v<T, msg::unknown_quirks>) {
          // The opening quote is part of the prefix, the separator closes one name and opens the
          // next, and the return adds the final quote. Names a and b give: unknown quirks 'a',
          // 'b'.
          std::string out = m.names.size() == 1 ? "unknown quirk '" : "unknown quirks '";
          for (std::size_t i = 0; i < m.names.size(); ++i) {
            if (i) out += "', '";
            css_lexer::escape_name(out, m.names[i]);
          }
          return out + "'";
        } else if constexpr (std::is_same_v<T, msg::unsupported_attribute_flags>) {
          return quoted("unsupported attribute flags '", m.flags, "'");
        } else if constexpr (std::is_same_v<T, msg::unsupported_function>) {
          return "unsupported function '" + controls_escaped(m.name) + "()'";
        } else {
          // Makes the final branch exact: a type that no branch above handles fails to compile
          // instead of being read as a resource error.
          static_assert(std::is_same_v<T, msg::resource_error>);
          return controls_escaped(m.text);
        }
      },
      message);
}

// ---- The report ----

namespace {

// File name to the names gathered for it.
using unsupported = std::map<std::string, std::vector<std::string>>;

// The enumerators serve as indexes into both the maps and the table of kinds in report_warnings,
// so order and number must agree in all three places.
enum class summary { properties, media_features, functions, attribute_flags };

// Returns a pointer into the context itself, valid as long as that context lives, or null when the
// context carries no file. A line number, if there is one, is ignored, because summaries are
// grouped by file alone.
const std::string* file_of(const log::log_context& c) {
  const log::source_file* f = nullptr;
  if (auto a = std::get_if<log::file>(&c)) f = &a->source;
  else if (auto b = std::get_if<log::file_line>(&c)) f = &b->source;
  if (!f) return nullptr;
  if (auto n = std::get_if<log::filename>(f)) return &n->name;
  // Whatever is not a plain filename is taken to be a filename_tag; std::get would throw for a
  // further alternative.
  return &std::get<log::filename_tag>(*f).name;
}

// The summary a warning feeds, with the name it adds; nothing when it is
// reported on its own line.
std::optional<std::pair<summary, std::string>> gathered(const warning_message& m) {
  // An unknown property that the unsupported table does not list fails this test, matches none of
  // the tests below either, and so ends as nullopt and gets a line of its own.
  if (auto u = std::get_if<msg::unknown_property>(&m); u && unsupported_props::is_unsupported_property(u->name))
    return std::pair{summary::properties, u->name};
  // Just these three exact spellings are gathered. Other unknown media features are reported
  // singly and fall under the option for unknown names.
  if (auto u = std::get_if<msg::unknown_media_feature>(&m);
      u && (u->name == "device-pixel-ratio" || u->name == "max-device-pixel-ratio" ||
            u->name == "min-device-pixel-ratio"))
    return std::pair{summary::media_features, u->name};
  if (auto u = std::get_if<msg::unsupported_function>(&m)) return std::pair{summary::functions, u->name};
  if (auto u = std::get_if<msg::unsupported_attribute_flags>(&m))
    return std::pair{summary::attribute_flags, u->flags};
  return std::nullopt;
}

// Decides which option governs a warning that was not gathered. The list is explicit, so a new
// unknown_ message falls under the option for other warnings until it is added here.
bool is_unknown_kind(const warning_message& m) {
  return std::holds_alternative<msg::unknown_at_rule>(m) || std::holds_alternative<msg::unknown_media_feature>(m) ||
         std::holds_alternative<msg::unknown_page_class>(m) ||
         std::holds_alternative<msg::unknown_page_class_func>(m) ||
         std::holds_alternative<msg::unknown_page_region>(m) ||
         std::holds_alternative<msg::unknown_pseudo_class>(m) ||
         std::holds_alternative<msg::unknown_pseudo_class_func>(m) ||
         std::holds_alternative<msg::unknown_pseudo_element>(m) ||
         std::holds_alternative<msg::unknown_property>(m) || std::holds_alternative<msg::unknown_quirks>(m);
}

// The first character of a name as UTF-8; nothing when it does not decode.
std::optional<char32_t> first_char(std::string_view name) {
  auto d = utf8::decode_one(name);
  if (!d) return std::nullopt;
  return static_cast<char32_t>(d->c);
}

}  // namespace

// The names are taken by value because they are sorted and trimmed in place. With kind
// "functions", suffix "()" and names b, a, b the line reads: unsupported functions: a(), b().
void report_unsupported(const log::log& g, std::string_view kind, std::string_view suffix,
                        const std::string& file, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  // std::unique drops adjacent duplicates, so the sort has to come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string text = "unsupported " + std::string(kind) + ": ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The suffix written here belongs to the previous name; the last name gets its suffix after
    // the loop. The list is expected to hold at least one name, which report_warnings ensures by
    // creating a map entry only together with a name.
    if (i) text += std::string(suffix) + ", ";
    text += names[i];
  }
  text += suffix;
  log::log_message(g, log::level::warning, log::file{log::filename{file}}, text);
}

void report_warnings(const log::log& g, const warnings& list) {
  const auto& options = g.log_verbosity.options;
  const bool no_unknown = options.contains(log::verbosity_option::no_warn_css_unknown);
  const bool no_unsupported = options.contains(log::verbosity_option::no_warn_css_unsupported);
  const bool no_other = options.contains(log::verbosity_option::no_warn_css_other);

  // One map for each summary kind. The maps are ordered by file name, so the summaries come out in
  // a stable order: by kind first, then by file.
  std::array<unsupported, 4> maps;
  // Points into the caller's list, which stays unchanged during the call, so no warning is copied
  // and the original order is kept.
  std::vector<const warning*> kept;
  for (const warning& w : list) {
    const std::string* file = file_of(w.warning_source);
    // Without a file there is nothing to group under, so such a warning is kept and logged singly
    // even if its kind is normally gathered. It then obeys the unknown or the other option, not
    // the unsupported one.
    auto g2 = file ? gathered(w.message) : std::nullopt;
    if (g2) {
      maps[static_cast<std::size_t>(g2->first)][*file].push_back(std::move(g2->second));
    } else {
      kept.push_back(&w);
    }
  }
  for (const warning* it : kept) {
    const warning& w = *it;
    // Resource errors skip the option test and are logged whatever the three options say.
    if (!std::holds_alternative<msg::resource_error>(w.message)) {
      if (is_unknown_kind(w.message) ? no_unknown : no_other) continue;
    }
    log::log_message(g, log::level::warning, w.warning_source, message_text(w.message));
  }
  // Gathered names were already taken out of the single warnings, so with this option they leave
  // no trace in the log at all.
  if (no_unsupported) return;
  // Label and suffix for each kind, in the order of the summary enumerators. Functions alone carry
  // a suffix, so that their names read as calls.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kinds = {
      {{"properties", ""}, {"media features", ""}, {"functions", "()"}, {"attribute flags", ""}}};
  for (std::size_t k = 0; k < maps.size(); ++k)
    for (const auto& [file, names] : maps[k]) report_unsupported(g, kinds[k].first, kinds[k].second, file, names);
}

// Any leading hyphen is enough, whoever the prefix belongs to: -webkit-keyframes and the plain
// keyframes both match. The comparison is case-sensitive, so a caller wanting other spellings to
// match must lower the name first.
bool is_silent_at_rule(std::string_view name) {
  return (!name.empty() && name[0] == '-') || name == "keyframes";
}

bool is_silent_unknown_name(std::string_view name) {
  if (auto c = first_char(name)) {
    if (*c == U'_') return true;
    // A single leading hyphen marks a vendor name, while two mark a custom property, which goes on
    // to the checks below. A lone "-" counts as a vendor name, and the size test keeps name[1]
    // from being read there.
    if (*c == U'-' && !(name.size() > 1 && name[1] == '-')) {
      // The prefix "-zelvar-" is eight characters long, so lowering the first eight suffices.
      // -webkit-foo is silent here, whereas -Zelvar-foo goes on to the later checks, so a misspelt
      // property of that family can still be warned about.
      if (!keyword::ascii_lower(name.substr(0, std::min<std::size_t>(name.size(), 8))).starts_with("-zelvar-"))
        return true;
    }
  }
  if (unsupported_props::is_ignored_property(name)) return true;
  return name.starts_with("adobe-") || name.starts_with("mso-");
}

}  // namespace zelvar::css::warnings
