#include "hyph/hyph.h"

#include "base/stage_clock.h"

namespace zelvar::hyph {

hyph new_hyph() { return {}; }

std::optional<hyphen_dict::hyphen_dict> get_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                                        const resource::locator::locator& patterns,
                                                        std::string_view language, hyph& store) {
  const stage_clock::scope timed(stage_clock::stage::hyphenation);
  const auto& url = resource::locator::url(patterns);
  for (const auto& e : store.entries)
    if (e.url == url) {
      check_dictionary("E4532", e.dict);
      return e.dict;
    }
  auto d = hyphen_dict::load_hyphen_dict(g, l, patterns, language);
  store.entries.push_front({url, d});
  check_dictionary("E4532", d);
  return d;
}

void check_dictionary(std::string_view error, const std::optional<hyphen_dict::hyphen_dict>& d) {
  if (d) hyphen_dict::check_dict(error, *d);
}

}  // namespace zelvar::hyph
