// The grammars the font properties and @font-face share: family lists,
// unicode ranges, language lists, font sources and OpenType feature lists.
// Every list is read in one loop over its items, so a sheet with a hundred
// thousand families or ranges costs time in proportion and no stack.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/keyword.h"
#include "css/props/fonts.h"

namespace zelvar::css::fonts {

namespace {

// The word an unquoted family name takes from an identifier or an integer
// ("%ld": 007 is 7); nothing for any other value.
std::optional<std::string> family_word(const value& v) {
  if (const auto* id = v.get_if<values::ident>()) return id->name;
  if (auto i = box::integer_of(v)) return std::to_string(*i);
  return std::nullopt;
}

// Families from items[i] on. `open` is an unquoted name begun before i;
// without one a family must start at i (so an empty rest fails: a comma
// with nothing after it).
std::optional<font_family> read_families(std::span<const value> items, std::size_t i, std::optional<std::string> open) {
  font_family out;
  for (;;) {
    if (!open) {
      if (i == items.size()) return std::nullopt;
      const value& first = items[i++];
      if (const auto* s = first.get_if<values::string>()) {
        out.push_back(s->text);
      } else if (auto w = family_word(first)) {
        open = std::move(*w);
      } else {
        return std::nullopt;
      }
    }
    if (open) {
      for (; i < items.size(); ++i) {
        auto w = family_word(items[i]);
        if (!w) break;
        *open += ' ';
        *open += *w;
      }
      out.push_back(std::move(*open));
      open.reset();
    }
    if (i == items.size()) return out;
    // Only a comma with at least one item after it may follow a family.
    if (!items[i].is<values::comma>() || i + 1 == items.size()) return std::nullopt;
    ++i;
  }
}

// An optionally signed base-10 integer making up all of `text`; nothing
// when it is empty, holds anything else or overflows 64 bits.
std::optional<std::int64_t> whole_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr std::uint64_t max_positive = static_cast<std::uint64_t>(INT64_MAX);
  if (!negative) {
    if (magnitude > max_positive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > max_positive + 1) return std::nullopt;
  if (magnitude == max_positive + 1) return INT64_MIN;
  return -static_cast<std::int64_t>(magnitude);
}

std::optional<feature> read_feature(const value& v) {
  if (const auto* f = v.get_if<values::function>()) {
    if (f->args.size() != 1) return std::nullopt;
    auto n = box::integer_of(f->args[0]);
    if (!n) return std::nullopt;
    return feature{f->name, *n};
  }
  const auto* id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  if (id->name.size() > 4)
    if (auto n = whole_integer(std::string_view(id->name).substr(4))) return feature{id->name.substr(0, 4), *n};
  return feature{id->name, std::nullopt};
}

// The text of local() or zelvar-lookup(): one string or identifier.
std::optional<std::string> source_name(const values::function& f) {
  if (f.args.size() != 1) return std::nullopt;
  if (const auto* s = f.args[0].get_if<values::string>()) return s->text;
  if (const auto* id = f.args[0].get_if<values::ident>()) return id->name;
  return std::nullopt;
}

std::optional<font_src> read_source(const value& v) {
  if (const auto* u = v.get_if<values::url>()) return font_src(src::url{u->loc});
  const auto* f = v.get_if<values::function>();
  if (!f) return std::nullopt;
  if (f->name == "local") {
    if (auto n = source_name(*f)) return font_src(src::local{std::move(*n)});
  } else if (f->name == "zelvar-lookup") {
    if (auto n = source_name(*f)) return font_src(src::zelvar_lookup{std::move(*n)});
  }
  return std::nullopt;
}

bool is_known_format(const value& v) {
  const auto* f = v.get_if<values::function>();
  if (!f || f->name != "format" || f->args.size() != 1) return false;
  const auto* s = f->args[0].get_if<values::string>();
  if (!s) return false;
  static constexpr std::string_view formats[] = {"opentype", "truetype", "woff", "woff2"};  // sorted
  return std::binary_search(std::begin(formats), std::end(formats), keyword::ascii_lower(s->text));
}

}  // namespace

std::optional<font_family> parse_family_name_words(std::string name, std::span<const value> rest) {
  return read_families(rest, 0, std::move(name));
}

std::optional<font_family> parse_next_family(std::span<const value> items) {
  return read_families(items, 0, std::nullopt);
}

std::optional<unicode_range::unicode_range> parse_unicode_ranges(const value& v) {
  if (const auto* r = v.get_if<values::unicode_range>()) return r->ranges;
  const auto* l = box::list_items(v);
  if (!l || l->empty()) return std::nullopt;
  // Range values alternating with commas; one comma may end the list.
  unicode_range::unicode_range all;
  for (std::size_t i = 0; i < l->size(); i += 2) {
    const auto* r = (*l)[i].get_if<values::unicode_range>();
    if (!r) return std::nullopt;
    all.insert(all.end(), r->ranges.begin(), r->ranges.end());
    if (i + 1 < l->size() && !(*l)[i + 1].is<values::comma>()) return std::nullopt;
  }
  return unicode_range::add_ranges(all, {});
}

std::optional<std::vector<language_tag::language_tag>> parse_font_lang_list(std::span<const value> items) {
  std::vector<language_tag::language_tag> out;
  out.reserve(items.size());
  for (const value& item : items) {
    const auto* id = item.get_if<values::ident>();
    if (!id) return std::nullopt;
    auto tag = language_tag::from_string(id->name);
    if (!tag) return std::nullopt;
    out.push_back(std::move(*tag));
  }
  return out;
}

std::optional<font_src> parse_font_src(const value& v) {
  if (const auto* l = box::list_items(v)) {
    if (l->size() != 2 || !is_known_format((*l)[1])) return std::nullopt;
    return read_source((*l)[0]);
  }
  return read_source(v);
}

std::optional<feature_list> parse_feature_list(std::span<const value> items) {
  feature_list out;
  out.reserve(items.size());
  for (const value& item : items) {
    auto f = read_feature(item);
    if (!f) return std::nullopt;
    out.push_back(std::move(*f));
  }
  return out;
}

std::optional<feature_list> parse_opentype_features(std::span<const value> args) {
  if (args.empty()) return feature_list{};
  auto first = read_feature(args.front());
  if (!first) return std::nullopt;
  auto rest = parse_feature_list(args.subspan(1));
  if (!rest) return std::nullopt;
  rest->insert(rest->begin(), std::move(*first));
  return rest;
}

}  // namespace zelvar::css::fonts
