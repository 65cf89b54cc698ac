// bench-libs: zelvar_hyph
// Hyphenating running text as line breaking asks for it: 5 MB of English
// with the en-us patterns alone, and German with the German patterns and
// the spell dictionary, where every word the (absent) table lacks takes the
// compound search. The words are drawn from the system's word lists
// (wamerican, wngerman) in a fixed pseudo-random order with punctuation.
// Throughput in MB/s; the English aim is 25 MB/s or more on one core.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hyph/apply_case.h"
#include "hyph/hyphen_dict.h"
#include "log/log.h"
#include "resource/loader.h"

namespace {

using namespace zelvar;

std::vector<std::string> word_list(const char* path) {
  std::vector<std::string> words;
  std::ifstream in(path);
  for (std::string w; std::getline(in, w);)
    if (!w.empty() && w.find('\'') == std::string::npos) words.push_back(w);
  return words;
}

std::string running_text(const std::vector<std::string>& words, size_t bytes) {
  std::string text;
  uint64_t state = 88172645463325252ull;
  size_t n = 0;
  while (text.size() < bytes && !words.empty()) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    text += words[state % words.size()];
    text += (++n % 11 == 0) ? ". " : (n % 7 == 0) ? ", " : " ";
  }
  return text;
}

struct setup {
  log::log g;
  std::optional<resource::loader::loader> l;
  setup() {
    g = log::new_log({}, log::verbosity{log::verbosity_base::normal, {}}, nullptr, log::no_stderr_log{});
    auto options = resource::loader::default_loader_options("bench", resource::loader::use_network::dont_use_network,
                                                            resource::loader::local_files::use_local_files{});
    auto made = resource::loader::new_loader(g, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
    if (made) l = *made;
  }
  std::optional<hyphen_dict::hyphen_dict> dict(const std::string& file, const std::string& language) {
    if (!l) return std::nullopt;
    auto loc = resource::locator::parse_absolute(std::string(ZELVAR_BUILD_PREFIX) + "/hyph/" + file);
    return hyphen_dict::load_hyphen_dict(g, *l, loc, language);
  }
};

void run(benchmark::State& state, const char* patterns, const char* language, const char* words, size_t bytes) {
  setup s;
  auto d = s.dict(patterns, language);
  auto list = word_list(words);
  if (!d || list.empty()) {
    state.SkipWithError("the built patterns or the word list are missing");
    return;
  }
  std::string text = running_text(list, bytes);
  size_t found = 0;
  for (auto _ : state) {
    auto o = apply_case::find_hyphen_opportunities(*d, 1, 2, text);
    found = o.size();
    benchmark::DoNotOptimize(o.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["breaks"] = static_cast<double>(found);
}

void english_patterns(benchmark::State& state) {
  // "und" has no dictionary search: patterns only.
  run(state, "en-us.pat", "und", "/usr/share/dict/american-english", 5u << 20);
}
BENCHMARK(english_patterns)->Unit(benchmark::kMillisecond);

void german_compound_search(benchmark::State& state) {
  run(state, "de.pat", "de", "/usr/share/dict/ngerman", 1u << 20);
}
BENCHMARK(german_compound_search)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
