#include "hyph/spellcheck.h"

#include <hunspell/hunspell.h>
#include <unistd.h>

#include <future>
#include <list>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/require_sorted.h"
#include "hyph/to_latin1.h"
#include "resource/locator.h"

namespace zelvar::spellcheck {

namespace {

using opened = std::optional<spell_dict>;

// Held around every call into hunspell, which is not thread-safe. It is not
// the lock of foreign calls: hunspell shares no state with the other foreign
// libraries, and reading a dictionary (tens of milliseconds for 80,000
// words) under that lock would stop layout's first paragraphs, whose cost
// words are read under it, until the dictionary opened ahead is in.
std::mutex& spell_calls() {
  static std::mutex m;
  return m;
}

// What a dictionary opened ahead came to; one whose opening failed has
// nothing to close, and is opened again when next asked for.
opened settled(const std::shared_future<opened>& f) {
  try {
    return f.get();
  } catch (...) {
    return std::nullopt;
  }
}

struct cache {
  std::mutex mutex;
  std::list<std::pair<std::string, opened>> entries;  // newest first
  // Entries of earlier start-ups: their checkers may still be held by the
  // searches of those runs, so they stay open as long as the process.
  std::list<std::pair<std::string, opened>> retired;
  // Dictionaries being opened ahead, each on a thread of its own.
  std::list<std::pair<std::string, std::shared_future<opened>>> ahead;
};

// Every entry retired, and every checker still being opened waited for
// (with no lock held: its thread takes the lock of hunspell calls) and
// retired once open.
void retire_all(cache& c) {
  std::list<std::pair<std::string, std::shared_future<opened>>> ahead;
  {
    std::lock_guard lock(c.mutex);
    c.retired.splice(c.retired.end(), c.entries);
    ahead.swap(c.ahead);
  }
  std::list<std::pair<std::string, opened>> done;
  for (auto& [name, f] : ahead) done.emplace_back(name, settled(f));
  std::lock_guard lock(c.mutex);
  c.retired.splice(c.retired.end(), done);
}

// At exit, a dictionary still being opened ahead is waited for, so that no
// thread is inside hunspell while the process is taken down.
struct exit_wait {
  cache& c;
  explicit exit_wait(cache& of) : c(of) {}
  exit_wait(const exit_wait&) = delete;
  exit_wait& operator=(const exit_wait&) = delete;
  ~exit_wait() { retire_all(c); }
};

// The cache is never destroyed, so its checkers stay open (and reachable)
// until the process ends and the system takes their memory back at once:
// closing them at exit handed it back one word at a time, tens of millions
// of instructions for the English dictionary alone.
cache& process_cache() {
  static cache* const c = [] {
    spell_calls();  // made first, so that it outlives the wait at exit
    return new cache;
  }();
  static exit_wait waiting(*c);
  return *c;
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// One candidate name: its checker when both files are there and the
// encoding is one we can feed.
std::optional<spell_dict> open_candidate(const std::string& folder, const std::string& name) {
  std::string aff = folder + name + ".aff";
  std::string dic = folder + name + ".dic";
  std::lock_guard lock(spell_calls());
  if (!readable(aff) || !readable(dic)) return std::nullopt;
  Hunhandle* h = Hunspell_create(aff.c_str(), dic.c_str());
  if (!h) return std::nullopt;
  const char* enc = Hunspell_get_dic_encoding(h);
  std::string_view encoding = enc ? enc : "";
  if (encoding == "ISO8859-1") return spell_dict{h, true};
  if (encoding == "UTF-8") return spell_dict{h, false};
  Hunspell_destroy(h);
  return std::nullopt;
}

// The installation's folder of spell dictionaries, ending in a slash.
std::optional<std::string> dict_folder(const resource::loader::loader& l) {
  auto folder = resource::locator::file_path(resource::loader::prefix_locator(l, "hunspell"));
  if (!folder.ok()) return std::nullopt;
  std::string dir = folder.value().text;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

opened find_in(const std::string& dir, std::string name) {
  for (;;) {
    if (auto d = open_candidate(dir, name)) return d;
    size_t dash = name.rfind('-');
    if (dash == std::string::npos) return std::nullopt;
    name.resize(dash);
  }
}

}  // namespace

bool is_lower_name(std::string_view name) {
  for (char c : name)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

void require_lower_name(std::string_view error, std::string_view name) {
  if (!is_lower_name(name)) require_sorted::fail(error);
}

std::optional<spell_dict> get_spell_dict(const log::log&, const resource::loader::loader& l, std::string_view name) {
  require_lower_name("R0796", name);
  auto& c = process_cache();
  std::shared_future<opened> pending;
  {
    std::lock_guard lock(c.mutex);
    for (const auto& [key, value] : c.entries)
      if (key == name) return value;
    for (const auto& [key, f] : c.ahead)
      if (key == name) pending = f;
  }
  if (pending.valid()) {
    // Opened ahead: wait for it, and whoever comes first makes it an entry.
    // An opening that failed is dropped and tried again here, so its error
    // reaches the caller as it would have without the thread.
    bool failed = false;
    opened found;
    try {
      found = pending.get();
    } catch (...) {
      failed = true;
    }
    std::lock_guard lock(c.mutex);
    for (auto it = c.ahead.begin(); it != c.ahead.end(); ++it)
      if (it->first == name) {
        if (!failed) c.entries.emplace_front(std::string(name), found);
        c.ahead.erase(it);
        break;
      }
    if (!failed) return found;
  }
  // Opened outside the cache mutex: two threads may both open one name, and
  // the later entry is found from then on.
  const auto dir = dict_folder(l);
  opened found = dir ? find_in(*dir, std::string(name)) : std::nullopt;
  std::lock_guard lock(c.mutex);
  c.entries.emplace_front(std::string(name), found);
  return found;
}

void open_spell_dict_ahead(const resource::loader::loader& l, std::string_view name) {
  if (!is_lower_name(name)) return;  // get_spell_dict refuses it when asked
  auto& c = process_cache();
  const auto known = [&] {
    for (const auto& [key, value] : c.entries)
      if (key == name) return true;
    for (const auto& [key, f] : c.ahead)
      if (key == name) return true;
    return false;
  };
  // Preparation asks once for every style that hyphenates, hundreds of
  // times a book: a name already open or opening ends here, before the
  // folder is looked up (which is done with the cache unlocked).
  {
    std::lock_guard lock(c.mutex);
    if (known()) return;
  }
  const auto dir = dict_folder(l);
  if (!dir) return;
  std::lock_guard lock(c.mutex);
  if (known()) return;
  try {
    c.ahead.emplace_front(std::string(name),
                          std::async(std::launch::async, [dir = *dir, n = std::string(name)] { return find_in(dir, n); })
                              .share());
  } catch (const std::system_error&) {
    // No thread to be had: the dictionary is opened when first asked for.
  }
}

namespace {

// Answers already given, per checker. Compound splitting asks about the same
// parts over and over (every word of German text is split, and parts such as
// Haus or Arbeits recur in thousands of words), and one hunspell check of a
// German part costs tens of microseconds. The memo is bounded: a checker's
// answers are dropped once it holds max_answers of them.
constexpr size_t max_answers = size_t{1} << 18;

struct answers {
  std::mutex mutex;  // never held together with the lock of hunspell calls
  std::unordered_map<spell_dict_ptr, std::unordered_map<std::string, bool>> by_checker;
};

answers& memo() {
  static answers a;
  return a;
}

}  // namespace

bool spell_word_raw(spell_dict_ptr handle, bool latin1, std::string_view utf8_word) {
  std::string word = latin1 ? to_latin1::to_latin1(utf8_word) : std::string(utf8_word);
  if (word.empty()) return false;
  auto& m = memo();
  {
    std::lock_guard lock(m.mutex);
    auto& known = m.by_checker[handle];
    if (auto it = known.find(word); it != known.end()) return it->second;
  }
  bool correct = false;
  {
    std::lock_guard lock(spell_calls());
    correct = Hunspell_spell(static_cast<Hunhandle*>(handle), word.c_str()) != 0;
  }
  std::lock_guard lock(m.mutex);
  auto& known = m.by_checker[handle];
  if (known.size() >= max_answers) known.clear();
  known.emplace(std::move(word), correct);
  return correct;
}

bool spell_word(const spell_dict& d, std::string_view utf8_word) {
  return spell_word_raw(d.handle, d.latin1, utf8_word);
}

void init_spell_cache() { retire_all(process_cache()); }

}  // namespace zelvar::spellcheck
