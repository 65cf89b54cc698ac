#pragma once
// Spell dictionaries for the compound search: hunspell dictionaries from the
// installation's "hunspell" folder, opened at most once per process and
// language name (once more after each start-up) and left open until the
// process ends. A name that has no dictionary of its own
// falls back to its shorter forms (de-ch-1996, de-ch, de); only UTF-8 and
// ISO 8859-1 dictionaries are used, and words go to the latter through
// to_latin1. Nothing is logged: a missing dictionary only means that
// hyphenation does without.
//
// A checker's answers are remembered (up to a bound), so a word asked about
// again, as compound splitting does all the time, costs no second check.
//
// Locks: the cache has a mutex of its own, held only to read or extend it;
// hunspell is not thread-safe, so every call into it (creating a checker,
// asking its encoding, checking a word) runs under a lock of hunspell calls,
// taken after (never while waiting for) the cache mutex. That lock is not
// the process-wide lock of foreign calls, so no other foreign call waits
// while a dictionary is read. The remembered answers have a mutex of their
// own, never held together with the lock of hunspell calls. A dictionary
// opened ahead is opened on a thread of its own, which takes only the lock
// of hunspell calls; whoever asks for it waits for that thread with no lock
// held.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::spellcheck {

using spell_dict_ptr = void*;  // an open hunspell checker

struct spell_dict {
  spell_dict_ptr handle = nullptr;
  bool latin1 = false;  // the dictionary's encoding is ISO8859-1, else UTF-8
  friend auto operator<=>(const spell_dict&, const spell_dict&) = default;
};

// The dictionary for a lower-case language name, looked up under the
// loader's "hunspell" prefix folder; the outcome is cached for the process.
std::optional<spell_dict> get_spell_dict(const log::log& g, const resource::loader::loader& l,
                                         std::string_view name);
// Starts opening the dictionary for a name on a thread of its own, when it
// is neither open nor being opened, so that the first get_spell_dict for it
// waits for that (or takes it) instead of opening it then. Opening logs
// nothing, so the messages of a run stay where they were.
void open_spell_dict_ahead(const resource::loader::loader& l, std::string_view name);
bool spell_word(const spell_dict& d, std::string_view utf8_word);
bool spell_word_raw(spell_dict_ptr handle, bool latin1, std::string_view utf8_word);

bool is_lower_name(std::string_view name);
void require_lower_name(std::string_view error, std::string_view name);

// Start-up: an empty cache.
void init_spell_cache();

}  // namespace zelvar::spellcheck
