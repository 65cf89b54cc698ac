/*
 * Turns a document's xml-stylesheet instructions into resolved style sheet locators. Each
 * instruction's content is cut into words at white space, each word is read as a pseudo-attribute,
 * and the collected values then decide whether the instruction counts. Words that do not parse are
 * passed over without a message; no state is kept between instructions.
 */
#include "docload/xmlstylesheet.h"

#include <optional>
#include <string>
#include <utility>

#include "base/abort.h"

namespace zelvar::xmlstylesheet {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Runs of separators count as one and empty pieces are never returned. The pieces are views into
// `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, bool (*separator)(char)) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !separator(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// A word of the form name="value" or name='value'. Values cannot hold white
// space (the content is split into words first) nor "=".
std::optional<std::pair<std::string, std::string>> pseudo_attribute(std::string_view word) {
  auto pieces = split(word, [](char c) { return c == '='; });
  if (pieces.size() != 2) return std::nullopt;
  std::string_view quoted = pieces[1];
  // The size test comes first because a lone quote equals itself at both ends, and size() - 2
  // below would then wrap around.
  if (quoted.size() < 2 || quoted.front() != quoted.back() || (quoted.front() != '"' && quoted.front() != '\'')) {
    return std::nullopt;
  }
  return std::make_pair(std::string(pieces[0]), std::string(quoted.substr(1, quoted.size() - 2)));
}

std::string lower_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

std::vector<resource::locator::locator> stylesheet_locators(const resource::locator::locator& document,
                                                            const media_matcher& media,
                                                            const std::vector<xml::pi>& instructions) {
  std::vector<resource::locator::locator> out;
  for (const auto& pi : instructions) {
    if (pi.target != "xml-stylesheet") continue;
    std::optional<std::string> href, type, alternate, media_text;
    for (std::string_view word : split(pi.content, is_space)) {
      auto attr = pseudo_attribute(word);
      if (!attr) continue;
      // The first of each name counts.
      auto take = [&](std::optional<std::string>& slot) {
        if (!slot) slot = attr->second;
      };
      if (attr->first == "href") take(href);
      else if (attr->first == "type") take(type);
      else if (attr->first == "alternate") take(alternate);
      else if (attr->first == "media") take(media_text);
    }
    if (media_text) {
      // An empty matcher is tolerated until an instruction carries a media value.
      if (!media) abort::abort("xmlstylesheet.stylesheet_locators: no media matcher");
      log::log_context context =
          log::file{log::filename_tag{resource::locator::display_string(document), "[media]"}};
      // Runs before the href and type checks, so the matcher sees the media text even of an
      // instruction that is dropped below.
      if (!media(context, *media_text)) continue;
    }
    // The type is required and compared without regard to ASCII case: "Text/CSS" passes, an absent
    // type does not.
    if (!href || !type || lower_ascii(*type) != "text/css") continue;
    if (alternate && *alternate != "no") continue;
    out.push_back(resource::locator::resolve(document, *href));
  }
  return out;
}

}  // namespace zelvar::xmlstylesheet
