/*
 * Finds where a word may be hyphenated and what each break costs, as byte offsets into its UTF-8
 * text. Loading pairs a file's patterns with a German or English dictionary search when the
 * language has one; the searches are kept process-wide behind a mutex, and each dictionary takes
 * its own copy. Words enter through append_word, which first cuts them at camel-case boundaries
 * and then hands the segments on. A segment is answered by the hyphenation table if it lists the
 * word, else by a compound split backed by the spelling dictionary, else by the patterns. An
 * environment variable switches on a trace to stderr of words without a confirmed table entry.
 */
#include "hyph/hyphen_dict.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/abort.h"
#include "base/require_sorted.h"
#include "base/utf8.h"
#include "dictbuild/ro_string_trie.h"
#include "hyph/hyphen_costs.h"
#include "hyph/hyphsearch_encode.h"
#include "hyph/search_split.h"
#include "resource/locator.h"
#include "textbreak/datrie.h"
#include "unicode/grapheme_clusters.h"
#include "unicode/unicode_props.h"

namespace zelvar::hyphen_dict {

namespace {

namespace ho = hyphen_opportunity;
using hyphsearch::hyphsearch_lang;
using require_sorted::fail;

// The dictionary searches of the process, one per language once built.
struct search_cache {
  // Guards both slots. of() returns a reference into the cache, so call it and use its result only
  // while holding this lock.
  std::mutex mutex;
  std::optional<hyphsearch::hyphsearch> de_hyphsearch, en_hyphsearch;
  std::optional<hyphsearch::hyphsearch>& of(hyphsearch_lang lang) {
    // Whatever is not German takes the English slot, and lang_name makes the same choice for file
    // names: a further language has to be added in both places, or it would share the English
    // search.
    return lang == hyphsearch_lang::de ? de_hyphsearch : en_hyphsearch;
  }
};

search_cache& process_cache() {
  static search_cache c;
  return c;
}

std::string_view lang_name(hyphsearch_lang lang) { return lang == hyphsearch_lang::de ? "de" : "en"; }

// Empty when the trie library, the file or its contents cannot be had. The search then works
// without a table, and segment() goes on to its other routes.
std::optional<hyphsearch::hyph_table> open_table(const log::log& g, const resource::loader::loader& l,
                                                 hyphsearch_lang lang) {
  auto status = datrie::load_datrie(g, l);
  const auto* linked = std::get_if<datrie::datrie_linked>(&status);
  if (!linked) {
    log::warning(g, log::internal{}, "Could not load libdatrie for hyphenation");
    return std::nullopt;
  }
  std::string name(lang_name(lang));
  auto path = resource::locator::file_path(resource::loader::prefix_locator(l, "hyph/" + name + ".hdic"));
  if (!path.ok()) throw abort::program_error("prefix locator is not file");
  std::string failure = "Cannot load " + name + " hyphenation table: ";
  // The tables are not shipped with every installation, so their absence is
  // no news worth a warning on each run; a table that is there but cannot be
  // read is.
  struct stat st {};
  // Only a missing file ends here, quietly. After any other stat failure the open below is still
  // tried, so that its message reaches the warning.
  if (::stat(path.value().text.c_str(), &st) != 0 && errno == ENOENT) {
    log::debug(g, failure + std::strerror(ENOENT));
    return std::nullopt;
  }
  auto table = ro_string_trie::open_file(linked->library, path.value().text);
  if (!table.ok()) {
    log::warning(g, log::internal{}, failure + table.err().message);
    return std::nullopt;
  }
  return table.value();
}

hyphsearch::hyphsearch get_search(const log::log& g, const resource::loader::loader& l, hyphsearch_lang lang) {
  auto& c = process_cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto& entry = c.of(lang)) return *entry;
  }
  // Built without the lock, so that slow file reading does not hold up other threads. Two threads
  // may therefore build the same language at once; the later one replaces the equal entry, and
  // each returns its own copy.
  hyphsearch::hyphsearch s;
  s.lang = lang;
  s.spell = spellcheck::get_spell_dict(g, l, lang_name(lang));
  s.table = open_table(g, l, lang);
  std::lock_guard lock(c.mutex);
  // Stored even when the table or the spelling dictionary is missing, so a failed load is not
  // repeated for each pattern file; only init_hyphsearch_cache makes it be tried again.
  c.of(lang) = s;
  return s;
}

// --- the trace of unhyphenated words ---

bool& trace_cell() {
  // A function's static rather than a global, so that a caller running during the start-up of
  // another source file still finds it set.
  static bool on = std::getenv("ZELVAR_SHOW_UNHYPHENATED") != nullptr;
  return on;
}
// Read at start-up, whoever asks first.
[[maybe_unused]] const bool trace_read_at_start = trace_cell();

void trace(char kind, std::string_view word, const ho::hyphen_opportunities& list) {
  if (!trace_switch()) return;
  // The whole line is built first and written by one call, so that lines from several threads do
  // not mix.
  std::string line = trace_line(kind, word, list);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

ho::hyphen_opportunities pattern_route(const hyphen_dict& d, const apply_case::limits& l, std::string_view word) {
  auto offsets = apply_case::pattern_hyphen_offsets(*d.trie, l, word);
  auto out = ho::from_locations(offsets, hyphen_costs::pattern_hyphen());
  trace('a', word, out);
  return out;
}

// One segment, known to have no camel-case boundary (or a dictionary that
// does not look for them).
ho::hyphen_opportunities segment(const hyphen_dict& d, const apply_case::limits& l, std::string_view word);

}  // namespace

// Forgets the searches for later loads only: a dictionary loaded before keeps the copy it was
// given.
void init_hyphsearch_cache() {
  std::lock_guard lock(process_cache().mutex);
  process_cache().de_hyphsearch.reset();
  process_cache().en_hyphsearch.reset();
}

void open_search_ahead(const resource::loader::loader& l, std::string_view language) {
  if (!spellcheck::is_lower_name(language)) return;  // never a search language
  const auto lang = hyphsearch::lang_from_tag(language);
  if (!lang) return;
  {
    auto& c = process_cache();
    std::lock_guard lock(c.mutex);
    if (c.of(*lang)) return;
  }
  spellcheck::open_spell_dict_ahead(l, lang_name(*lang));
}

void check_dict(std::string_view error, const hyphen_dict& d) {
  // A search needs camel-case splitting, because segment() refuses a word with humps once it takes
  // the search route. Without the splitting, append_word would pass such words on whole.
  if (d.search && !d.camel_case) fail(error);
}

void require_lower_case(std::string_view language) {
  if (!spellcheck::is_lower_name(language)) fail("R1328");
}

std::optional<hyphen_dict> load_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                            const resource::locator::locator& patterns, std::string_view language) {
  auto trie = hyphen_parser::load_patterns(g, l, patterns);
  if (!trie.ok()) {
    log::error_in_file(g, resource::locator::display_string(patterns), trie.err().message);
    return std::nullopt;
  }
  hyphen_dict d;
  d.trie = std::make_shared<const hyphen_parser::hyphen_rules>(std::move(trie.value()));
  // Set for every loaded dictionary, with a search or without, which keeps the rule of check_dict.
  d.camel_case = true;
  if (auto lang = hyphsearch::lang_from_tag(language)) d.search = get_search(g, l, *lang);
  return d;
}

// --- hyphenating words ---

std::vector<int64_t> camel_case_splits(std::string_view word, size_t length) {
  std::vector<int64_t> out;
  // Starting in `upper` means that a boundary needs two characters after the last capital or the
  // word's start: "fooBar" gives {3}, while "aBc" and "XMLParser" give none.
  case_state state = case_state::upper;
  size_t i = 0;
  while (i < length) {
    if (i >= word.size() || word[i] == '\0') fail("R0226");
    char32_t c = static_cast<unsigned char>(word[i]);
    size_t step = 1;
    if (c >= 0x80) {
      auto d = utf8::decode_one(word.substr(i, length - i));
      // A malformed byte counts as one replacement character, which is no letter, and the scan
      // moves on by one byte, so it always ends.
      c = d ? d->c : utf8::replacement_character;
      step = d ? d->length : 1;
    }
    if (i + step > length) fail("R0935");
    // ASCII is classed here without the property look-up, in the same numbers: 1 upper case, 2
    // lower case, 3 title case.
    uint32_t cat = c < 0x80 ? (c >= 'A' && c <= 'Z' ? 1 : c >= 'a' && c <= 'z' ? 2 : 0)
                            : unicode_props::general_category(c);
    bool lu = cat == 1, ll = cat == 2, lt = cat == 3;
    if (state == case_state::upper) {
      if (ll || lt) state = case_state::lower1;
    } else if (lu || lt) {
      if (state == case_state::lower2) out.push_back(static_cast<int64_t>(i));
      // A title-case letter already holds its small letter, so it counts as the first character
      // after a capital.
      state = lt ? case_state::lower1 : case_state::upper;
    } else {
      state = case_state::lower2;
    }
    i += step;
  }
  return out;
}

namespace {

// False when the word cannot have a camel-case boundary: a boundary needs
// a capital after at least two characters, so only a capital or a non-ASCII
// byte from the third byte on can make one (a NUL anywhere goes to the full
// scan, which refuses it). Most words of running text end here.
bool may_have_camel_boundary(std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    auto b = static_cast<unsigned char>(word[i]);
    if (b == 0 || (i >= 2 && ((b >= 'A' && b <= 'Z') || b >= 0x80))) return true;
  }
  return false;
}

}  // namespace

// Appends to `out` without clearing it, each offset moved by `shift`, so a caller can gather the
// breaks of several words of a longer text in one list. The limits count bytes from the start of
// `word`, before the shift.
void append_word(const hyphen_dict& d, const apply_case::limits& l, std::string_view word, int64_t shift,
                 ho::hyphen_opportunities& out) {
  check_dict("R2744", d);
  if (l.lo > l.hi) fail("R6397");
  if (d.camel_case && may_have_camel_boundary(word)) {
    auto splits = camel_case_splits(word, word.size());
    if (!splits.empty()) {
      // Each break of a camel-case word costs 120 more, so a boundary comes to 7 + 120 = 127 and a
      // pattern hyphen inside a segment to 52 + 120 = 172.
      for (const auto& o : hyphenate_camel_segments(d, l, word, 0, splits))
        out.push_back({o.location_ix + shift, o.cost + hyphen_costs::camel_case_extra()});
      return;
    }
  }
  if (!d.search && !trace_switch()) {
    // The pattern route straight into the caller's list: no list of its own
    // per word.
    thread_local std::vector<int64_t> offsets;
    // Must give the same breaks and cost as pattern_route, which segment() would take here; only
    // the trace is left out, being off.
    apply_case::pattern_hyphen_offsets_into(*d.trie, l, word, offsets);
    for (int64_t o : offsets) out.push_back({o + shift, hyphen_costs::pattern_hyphen()});
    return;
  }
  // segment() and not hyphenate_segment, as the word is already known to have no boundary and need
  // not be scanned again.
  for (const auto& o : segment(d, l, word)) out.push_back({o.location_ix + shift, o.cost});
}

hyphen_opportunity::hyphen_opportunities hyphenate_word(const hyphen_dict& d, const apply_case::limits& l,
                                                        std::string_view word) {
  ho::hyphen_opportunities out;
  append_word(d, l, word, 0, out);
  return out;
}

hyphen_opportunity::hyphen_opportunities hyphenate_camel_segments(const hyphen_dict& d, const apply_case::limits& l,
                                                                  std::string_view word, int64_t start,
                                                                  const std::vector<int64_t>& boundaries) {
  check_dict("R2198", d);
  ho::hyphen_opportunities out;
  // The boundaries must be in ascending order; those at or before `start` are skipped.
  auto next = std::upper_bound(boundaries.begin(), boundaries.end(), start);
  for (int64_t s = start;;) {
    int64_t t = next == boundaries.end() ? static_cast<int64_t>(word.size()) : *next;
    if (apply_case::in_limits(l, s)) out.push_back({s, hyphen_costs::camel_boundary()});
    // Inner breaks stay two grapheme clusters away from both ends of the segment. In "fooBarbaz",
    // cut at 3, "foo" gives 2 and 1, an empty range, so it gets no inner break.
    auto lo = grapheme_clusters::move_clusters(word, static_cast<size_t>(s), 2);
    auto hi = grapheme_clusters::move_clusters(word, static_cast<size_t>(t), -2);
    if (lo && hi) {
      int64_t from = std::max(static_cast<int64_t>(*lo), l.lo), to = std::min(static_cast<int64_t>(*hi), l.hi);
      if (from <= to) {
        // Limits go in and breaks come out relative to the segment. For "Barbaz" at 3 to 9 with
        // word limits 2 to 7, the range 5 to 7 is passed as 2 to 4, and a break found at 3 is
        // shifted back to 6.
        auto inner = hyphenate_segment(d, {from - s, to - s}, word.substr(static_cast<size_t>(s), static_cast<size_t>(t - s)));
        auto shifted = ho::shift_all(s, std::move(inner));
        out.insert(out.end(), shifted.begin(), shifted.end());
      }
    }
    if (next == boundaries.end()) break;
    s = *next++;
  }
  return out;
}

hyphen_opportunity::hyphen_opportunities hyphenate_segment(const hyphen_dict& d, const apply_case::limits& l,
                                                           std::string_view word) {
  // Segments cut at all the splits of a word pass this: a scan begun at a boundary's capital
  // reaches the same state as the scan of the whole word did there.
  if (d.camel_case && !camel_case_splits(word, word.size()).empty()) fail("R3350b");
  return segment(d, l, word);
}

namespace {

ho::hyphen_opportunities segment(const hyphen_dict& d, const apply_case::limits& l, std::string_view word) {
  check_dict("R3350a", d);
  if (l.lo > l.hi) fail("R3616");
  if (!d.search) return pattern_route(d, l, word);
  auto encoded = hyphsearch_encode::encode_word(word);
  if (!encoded) return pattern_route(d, l, word);
  if (!hyphsearch_encode::camel_humps(encoded->word()).empty()) fail("L8974");
  auto lowered = hyphsearch_encode::lower_and_count(encoded->word());
  auto map = encoded->map();
  long len = static_cast<long>(encoded->length());
  // The limits count bytes of the word, while the table and the compound split count places in its
  // encoded form. They are converted before any point is compared, and map_locations brings the
  // points kept back to the word.
  long lo = static_cast<long>(hyphsearch_encode::encoded_index(map, 0, len, l.lo, l.lo));
  long hi = static_cast<long>(hyphsearch_encode::encoded_index(map, lo, len, l.hi, l.hi));
  if (lo > hi) fail("R5564");
  const auto& search = *d.search;
  if (search.table) {
    // An entry settles the word even if none of its points lies within the limits: the list is
    // then empty and no other route is tried.
    if (auto entry = hyphsearch::table_lookup(*search.table, lowered.word, static_cast<long>(lowered.capitals))) {
      ho::hyphen_opportunities points;
      for (const auto& p : entry->points)
        if (p.position >= lo && p.position <= hi) points.push_back({p.position, p.cost});
      auto out = ho::map_locations(map, word, std::move(points));
      if (!entry->confirmed) trace('h', word, out);
      return out;
    }
  }
  // Longer words, and all words without a spelling dictionary, fall through to the patterns.
  if (search.spell && encoded->length() <= max_compound_letters) {
    search_split::search_context ctx{search.lang, search.table ? &*search.table : nullptr, &*search.spell};
    auto points = search_split::search_split(ctx, *d.trie, {lo, hi}, std::nullopt, {lowered.word, map, word});
    auto out = ho::map_locations(map, word, std::move(points));
    trace('i', word, out);
    return out;
  }
  return pattern_route(d, l, word);
}

}  // namespace

// Reads the environment again, for a process that changed the variable after start-up.
void init_trace_switch() { trace_cell() = std::getenv("ZELVAR_SHOW_UNHYPHENATED") != nullptr; }
bool trace_switch() { return trace_cell(); }

// The word, a space, then the word with its breaks marked. Without breaks it is simply repeated:
// "-a: cat cat". The letter names the route: a for patterns, h for an unconfirmed table entry, i
// for the compound split.
std::string trace_line(char kind, std::string_view word, const ho::hyphen_opportunities& list) {
  std::string line = "-";
  line += kind;
  line += ": ";
  line += word;
  line += ' ';
  if (list.empty()) {
    line += word;
  } else {
    auto m = ho::marked_word(word, list, static_cast<int64_t>(word.size()));
    line += word.substr(0, static_cast<size_t>(m.first_break));
    for (const auto& piece : m.pieces) line += piece;
  }
  line += '\n';
  return line;
}

}  // namespace zelvar::hyphen_dict
