#pragma once
// The hyphenation dictionaries of one layout run: each pattern file is
// loaded at most once per run, on its first request, and a file that failed
// is not tried again. The URL alone is the key, so the language of the first
// request decides whether the dictionary gets a dictionary search. A store
// belongs to one layout run on one thread and takes no lock.
#include <list>
#include <optional>
#include <string_view>
#include <utility>

#include "hyph/hyphen_dict.h"
#include "resource/locator.h"

namespace zelvar::hyph {

struct hyphen_dictionary {
  resource::locator::locator_url url;
  std::optional<hyphen_dict::hyphen_dict> dict;
};

struct hyph {
  std::list<hyphen_dictionary> entries;  // newest first
};

hyph new_hyph();
std::optional<hyphen_dict::hyphen_dict> get_hyphen_dict(const log::log& g, const resource::loader::loader& l,
                                                        const resource::locator::locator& patterns,
                                                        std::string_view language, hyph& store);
void check_dictionary(std::string_view error, const std::optional<hyphen_dict::hyphen_dict>& d);

}  // namespace zelvar::hyph
