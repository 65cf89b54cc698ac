#pragma once
// An installation prefix for the dictionary-search tests: the trie library
// in lib/, tiny tables in hyph/, tiny spell dictionaries in hunspell/ and
// tiny pattern files, with the process-wide caches emptied first.
#include <filesystem>
#include <map>
#include <string>

#include "hdic_writer.h"
#include "hyph/hyphen_dict.h"
#include "hyph/spellcheck.h"
#include "support.h"
#include "textbreak/datrie.h"

namespace zelvar::test {

struct hyph_prefix {
  scratch_dir dir;
  captured_log log;
  resource::loader::loader l;

  hyph_prefix()
      : l(make_loader(log.g,
                      options_with(resource::loader::use_network::dont_use_network,
                                   resource::loader::local_files::use_local_files{}),
                      dir.path.string())) {
    hyphen_dict::init_hyphsearch_cache();
    spellcheck::init_spell_cache();
    datrie::unload_datrie();
    datrie::init_datrie();
    std::filesystem::create_directories(dir.path / "lib");
    std::filesystem::create_symlink(library_file(), dir.path / "lib" / "libdatrie.so.1");
  }
  // Table values as encoded bytes, keyed by lower-case encoded words.
  void table(const std::string& lang, const std::map<std::string, std::string>& entries) const {
    std::filesystem::create_directories(dir.path / "hyph");
    write_table((dir.path / "hyph" / (lang + ".hdic")).string(), table_of(entries));
  }
  void spell(const std::string& lang, const std::string& words_lines, int count) const {
    dir.write("hunspell/" + lang + ".aff", "SET UTF-8\n");
    dir.write("hunspell/" + lang + ".dic", std::to_string(count) + "\n" + words_lines);
  }
  resource::locator::locator patterns(const std::string& name, const std::string& text) const {
    return resource::locator::parse_absolute(dir.write(name, text));
  }
  static std::string library_file() { return linked_datrie_file(); }
};

}  // namespace zelvar::test
