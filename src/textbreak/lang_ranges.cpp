/*
 * Reads the language range table and expands a key into sorted code point ranges. load_lang_ranges
 * finds and reads the file once per cell, and parse_lang_ranges turns its text into keys with
 * unexpanded item strings. lang_ranges_for then evaluates a key: eval_items, eval_value and
 * eval_word call each other recursively, handing one growing list of ranges along while path holds
 * the keys now open. Words are checked only during this evaluation, so a malformed one stays
 * unnoticed until a key that reaches it is asked for.
 */
#include "textbreak/lang_ranges.h"

#include <algorithm>
#include <fstream>

#include "resource/locator.h"

namespace zelvar::lang_ranges {

namespace {

// Used as a set of characters, both for trimming and for splitting words. It includes the carriage
// return, so lines ending in CR LF parse like the others.
constexpr std::string_view whitespace = "\t\n\v\f\r ";

std::string_view trim_left(std::string_view s) {
  size_t a = s.find_first_not_of(whitespace);
  return a == std::string_view::npos ? std::string_view() : s.substr(a);
}

std::string_view trim(std::string_view s) {
  s = trim_left(s);
  size_t b = s.find_last_not_of(whitespace);
  return b == std::string_view::npos ? std::string_view() : s.substr(0, b + 1);
}

// Without a '#', find gives npos and substr keeps the whole text.
std::string_view before_comment(std::string_view s) { return s.substr(0, s.find('#')); }

// A capital U is not allowed here, which keeps keys apart from code points in eval_word.
bool key_start(char c) { return c == '$' || (c >= 'a' && c <= 'z'); }

std::optional<char32_t> code_point(std::string_view part) {
  // The size counts the "U+", so four to six hex digits are required: U+0041 passes, U+41 does
  // not. Six digits also cannot overflow v.
  if (part.size() < 6 || part.size() > 8 || part.substr(0, 2) != "U+") return std::nullopt;
  char32_t v = 0;
  for (char c : part.substr(2)) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<char32_t>(d);
  }
  if (v > 0x10FFFF) return std::nullopt;
  return v;
}

result<std::vector<unicode_range>> eval_items(const lang_ranges_map& map, std::vector<std::string>& path,
                                              const std::vector<std::string>& items, std::vector<unicode_range> ranges);

// The word must not be empty, as its first character picks the case; split_words yields no empty
// words. The ranges are moved in and handed back with the new ones appended.
result<std::vector<unicode_range>> eval_word(const lang_ranges_map& map, std::vector<std::string>& path,
                                             std::string_view word, std::vector<unicode_range> ranges) {
  if (word[0] == 'U') {
    std::vector<std::string_view> parts;
    // "U+0041..U+005A" gives two parts. A trailing ".." gives an empty second part, which
    // code_point refuses.
    for (size_t start = 0;;) {
      size_t dots = word.find("..", start);
      parts.push_back(word.substr(start, dots == std::string_view::npos ? std::string_view::npos : dots - start));
      if (dots == std::string_view::npos) break;
      start = dots + 2;
    }
    auto bad = [&] { return make_error("invalid code point range '" + std::string(word) + "'"); };
    if (parts.size() > 2) return bad();
    auto first = code_point(parts[0]);
    // A single code point becomes a range with equal ends, so U+0041 is stored as 0x41 to 0x41.
    auto last = parts.size() == 2 ? code_point(parts[1]) : first;
    if (!first || !last || *last < *first) return bad();
    ranges.push_back({*first, *last});
    return ranges;
  }
  if (!key_start(word[0])) return make_error("invalid language range key '" + std::string(word) + "'");
  // Without this check a cycle would recurse without end. Only open keys are on the path, so "$b
  // $b" within one item is allowed, while $a naming $b and $b naming $a is an error.
  if (std::find(path.begin(), path.end(), word) != path.end())
    return make_error("circular language range reference '" + std::string(word) + "'");
  auto it = map.find(std::string(word));
  if (it == map.end()) return make_error("unknown language range key '" + std::string(word) + "'");
  path.emplace_back(word);
  auto out = eval_items(map, path, it->second, std::move(ranges));
  // The key is closed again before the result is returned, on failure as well, so that later words
  // may refer to it.
  path.pop_back();
  return out;
}

result<std::vector<unicode_range>> eval_items(const lang_ranges_map& map, std::vector<std::string>& path,
                                              const std::vector<std::string>& items, std::vector<unicode_range> ranges) {
  for (const auto& item : items) {
    // The list is moved into the call and must be taken back from the result before the next item;
    // on an error the ranges gathered so far are dropped.
    auto r = eval_value(map, path, item, std::move(ranges));
    if (!r.ok()) return r;
    ranges = std::move(r.value());
  }
  return ranges;
}

}  // namespace

// The words are views into the argument, so its text must outlive them.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; (i = s.find_first_not_of(whitespace, i)) != std::string_view::npos;) {
    size_t j = s.find_first_of(whitespace, i);
    out.push_back(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j;
  }
  return out;
}

result<std::vector<unicode_range>> eval_value(const lang_ranges_map& map, std::vector<std::string>& path,
                                              std::string_view value, std::vector<unicode_range> ranges) {
  for (auto word : split_words(value)) {
    auto r = eval_word(map, path, word, std::move(ranges));
    if (!r.ok()) return r;
    ranges = std::move(r.value());
  }
  return ranges;
}

std::vector<unicode_range> merge_ranges(std::vector<unicode_range> ranges) {
  // Sorting by first, then last, means that each range need only be compared with the latest
  // merged one.
  std::sort(ranges.begin(), ranges.end());
  std::vector<unicode_range> out;
  for (const auto& r : ranges) {
    // The maximum is needed for nested ranges: 1-10 followed by 2-3 must stay 1-10. Ranges that
    // merely touch, such as 0x41-0x5A and 0x5B-0x60, remain separate.
    if (!out.empty() && r.first <= out.back().last) out.back().last = std::max(out.back().last, r.last);
    else out.push_back(r);
  }
  return out;
}

result<std::vector<unicode_range>> lang_ranges_for(const lang_ranges_map& map, std::string_view key) {
  auto it = map.find(std::string(key));
  if (it == map.end()) return make_error("unknown language range key '" + std::string(key) + "'");
  // The requested key starts on the path, so an item that leads back to it is reported as
  // circular.
  std::vector<std::string> path{std::string(key)};
  auto r = eval_items(map, path, it->second, {});
  if (!r.ok()) return r;
  return merge_ranges(std::move(r.value()));
}

result<lang_ranges_map> parse_lang_ranges(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Blank lines are kept, so that an index plus one is the line number used in messages.
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lang_ranges_map map;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Taken before a "{" block advances i, so a duplicate key is reported at the line where its
    // entry starts.
    std::string n = std::to_string(i + 1);
    std::string_view line = trim_left(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    // The '=' must stand before any '#'. The prefix starts where the line does, so the position is
    // valid in both.
    size_t eq = before_comment(line).find('=');
    if (eq == std::string_view::npos) return make_error("expected '=' on line " + n);
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty() || !key_start(key[0])) return make_error("invalid key on line " + n);
    std::string_view value = trim(before_comment(line.substr(eq + 1)));
    std::vector<std::string> items;
    // Only a brace alone after the '=' opens a block; any other value is kept as one item, even an
    // empty one, which adds no ranges.
    if (value == "{") {
      for (;;) {
        // The block shares i with the outer loop, which therefore goes on after the closing brace.
        if (++i >= lines.size()) return make_error("expected '}' on line " + std::to_string(lines.size()));
        std::string_view item = trim(before_comment(trim_left(lines[i])));
        if (item == "}") break;
        if (!item.empty()) items.emplace_back(item);
      }
    } else {
      items.emplace_back(value);
    }
    // emplace leaves an existing entry alone and reports false, which is how a repeated key is
    // noticed.
    if (!map.emplace(std::string(key), std::move(items)).second)
      return make_error("duplicate key '" + std::string(key) + "' on line " + n);
  }
  return map;
}

lang_ranges new_lang_ranges() { return {}; }

std::optional<lang_ranges_map> load_lang_ranges(const log::log& g, const resource::loader::loader& l,
                                                lang_ranges& cell) {
  // The caller receives a copy of the table, so changing it does not affect the cell.
  if (auto* done = std::get_if<loaded>(&cell.state)) return done->map;
  if (std::holds_alternative<load_error>(cell.state)) return std::nullopt;
  // The failure is recorded before anything is tried, so every early return below leaves it in
  // place and the file is not tried again. Only the last step replaces it with the table.
  cell.state = load_error{};
  auto loc = resource::loader::prefix_locator(l, "lang/lang-ranges.txt");
  auto r = resource::loader::load_nonhandle(g, l, resource::loader::resource_description::language_ranges, loc);
  if (auto* e = std::get_if<resource::loader::load_error>(&r)) {
    log::error_in_file(g, resource::locator::display_string(loc), e->message);
    log::note_failure(g, log::fail_type::missing_resources_fail);
    return std::nullopt;
  }
  const auto& res = std::get<resource::loader::resource_nonhandle>(r);
  const auto* path = std::get_if<resource::loader::resource_path>(&res.resource_data);
  // The table is read through a file stream, so a resource delivered as bytes is treated as a
  // failure.
  if (!path) {
    log::error(g, log::internal{}, "can't load language ranges from bytes");
    return std::nullopt;
  }
  std::ifstream in(path->path.text, std::ios::binary);
  if (!in) {
    log::error_in_file(g, path->path.text, "error opening file");
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    log::error_in_file(g, path->path.text, "error reading file");
    return std::nullopt;
  }
  auto parsed = parse_lang_ranges(text);
  if (!parsed.ok()) {
    log::error_in_file(g, path->path.text, parsed.err().message);
    return std::nullopt;
  }
  cell.state = loaded{parsed.value()};
  return parsed.value();
}

}  // namespace zelvar::lang_ranges
