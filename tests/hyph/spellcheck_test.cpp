// Spell dictionaries: finding them by language name, their encodings, and
// the Latin-1 conversion of words.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "base/foreign_lock.h"
#include "hyph/spellcheck.h"
#include "hyph/to_latin1.h"
#include "support.h"
#include "support/raised.h"

namespace zelvar {
namespace {

namespace ld = resource::loader;

TEST(ToLatin1, ConvertsOrFails) {
  using to_latin1::to_latin1;
  std::string e_acute = "e\xCC\x81";
  struct row {
    std::string in, out;
  };
  const row rows[] = {
      {"Stra\xC3\x9F" "e", "Stra\xDF" "e"},
      {"Cafe\xCC\x81", "Caf\xE9"},
      {"na\xC3\xAFve", "na\xEFve"},
      {"A\xCC\x80" "O\xCC\x88", "\xC0\xD6"},  // capitals keep their case
      {"y\xCC\x88", "\xFF"},
      {"Y\xCC\x88", ""},                       // no capital y with diaeresis in Latin-1
      {"x\xCC\x81", ""},                       // no such letter
      {"\xC3\xA9\xCC\x81", ""},                // a mark after a non-ASCII letter
      {"ab\xC2\xAD" "c\xE2\x80\x8D" "d", "abcd"},
      {"a\xC2\xAD\xCC\x81", ""},                // the mark no longer follows the letter
      {"e-mail", ""},
      {"a1", ""},
      {"a\xC3\x97", ""},                       // the multiplication sign
      {"a\xFF", ""},                           // not UTF-8
      {std::string(127, 'a'), std::string(127, 'a')},
      {std::string(128, 'a'), ""},
  };
  for (const auto& r : rows) EXPECT_EQ(to_latin1(r.in), r.out) << r.in;
}

struct prefix_with_dictionaries {
  test::scratch_dir dir;
  test::captured_log log;
  ld::loader l;
  prefix_with_dictionaries()
      : l(test::make_loader(log.g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}),
                            dir.path.string())) {
    spellcheck::init_spell_cache();
    dir.write("hunspell/sp.aff", "SET UTF-8\n");
    dir.write("hunspell/sp.dic", "2\nHaus\nT\xC3\xBCr\n");
    dir.write("hunspell/lt.aff", "SET ISO8859-1\n");
    dir.write("hunspell/lt.dic", "1\nStra\xDF" "e\n");
    dir.write("hunspell/lt-x.aff", "SET ISO8859-15\n");
    dir.write("hunspell/lt-x.dic", "1\nStra\xDF" "e\n");
  }
};

TEST(SpellCheck, FindsDictionariesByShorterNames) {
  prefix_with_dictionaries p;
  auto sp = spellcheck::get_spell_dict(p.log.g, p.l, "sp");
  ASSERT_TRUE(sp);
  EXPECT_FALSE(sp->latin1);
  EXPECT_TRUE(spellcheck::spell_word(*sp, "Haus"));
  EXPECT_TRUE(spellcheck::spell_word(*sp, "T\xC3\xBCr"));
  EXPECT_FALSE(spellcheck::spell_word(*sp, "Hausx"));
  EXPECT_FALSE(spellcheck::spell_word(*sp, ""));

  auto region = spellcheck::get_spell_dict(p.log.g, p.l, "sp-ch-1996");
  ASSERT_TRUE(region);
  EXPECT_TRUE(spellcheck::spell_word(*region, "Haus"));
  // The outcome is kept under the name asked for, files or not.
  std::filesystem::remove_all(p.dir.path / "hunspell");
  EXPECT_EQ(spellcheck::get_spell_dict(p.log.g, p.l, "sp-ch-1996"), region);
  EXPECT_EQ(spellcheck::get_spell_dict(p.log.g, p.l, "xx"), std::nullopt);
  EXPECT_EQ(p.log.text(), "");
  EXPECT_EQ(test_support::raised_by([&] { spellcheck::get_spell_dict(p.log.g, p.l, "De"); }), "R0796");
}

// A dictionary opened ahead is the one asked for later, opened once (every
// later question gives that checker), also for a name that falls back to a
// shorter one or finds none; names get_spell_dict refuses are let be. A
// start-up while one is still being opened retires it, and asking again
// opens the dictionary anew.
TEST(SpellCheck, OpenedAheadIsTakenWhenAskedFor) {
  prefix_with_dictionaries p;
  for (const char* name : {"sp-ch", "sp-ch", "xx", "De"}) spellcheck::open_spell_dict_ahead(p.l, name);
  auto sp = spellcheck::get_spell_dict(p.log.g, p.l, "sp-ch");
  ASSERT_TRUE(sp);
  EXPECT_TRUE(spellcheck::spell_word(*sp, "Haus"));
  std::filesystem::remove_all(p.dir.path / "hunspell");
  EXPECT_EQ(spellcheck::get_spell_dict(p.log.g, p.l, "sp-ch"), sp);
  EXPECT_EQ(spellcheck::get_spell_dict(p.log.g, p.l, "xx"), std::nullopt);

  prefix_with_dictionaries q;
  spellcheck::open_spell_dict_ahead(q.l, "lt");
  spellcheck::init_spell_cache();
  auto lt = spellcheck::get_spell_dict(q.log.g, q.l, "lt");
  ASSERT_TRUE(lt);
  EXPECT_TRUE(spellcheck::spell_word(*lt, "Stra\xC3\x9F" "e"));
  EXPECT_EQ(p.log.text() + q.log.text(), "");
}

// Opening a dictionary and checking words go on while another thread is in
// a foreign call: a dictionary opened ahead takes its time without holding
// up the other foreign calls (layout reads its cost words under that lock).
// Every spell call is made on the second thread, so that one taking the lock
// fails the bounded wait instead of hanging this thread on a lock it holds.
TEST(SpellCheck, NeverWaitsForTheLockOfForeignCalls) {
  prefix_with_dictionaries p;
  std::future<bool> checked;
  {
    std::lock_guard held(foreign_lock::foreign_calls());
    checked = std::async(std::launch::async, [&] {
      spellcheck::open_spell_dict_ahead(p.l, "sp");
      auto sp = spellcheck::get_spell_dict(p.log.g, p.l, "sp");
      return sp && spellcheck::spell_word(*sp, "Haus") && !spellcheck::spell_word(*sp, "Hausx");
    });
    ASSERT_EQ(checked.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
  EXPECT_TRUE(checked.get());
}

TEST(SpellCheck, Latin1DictionariesAndRefusedEncodings) {
  prefix_with_dictionaries p;
  // lt-x declares ISO8859-15, so the name falls back to lt.
  auto lt = spellcheck::get_spell_dict(p.log.g, p.l, "lt-x");
  ASSERT_TRUE(lt);
  EXPECT_TRUE(lt->latin1);
  EXPECT_TRUE(spellcheck::spell_word(*lt, "Stra\xC3\x9F" "e"));
  EXPECT_FALSE(spellcheck::spell_word(*lt, "Stra\xC3\x9F" "e1"));
  auto again = spellcheck::get_spell_dict(p.log.g, p.l, "lt");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->latin1);
}

// The encoding is the affix file's: hunspell's default when the file names
// none, a byte-order mark before the name, and an encoding we cannot feed,
// which finds nothing.
TEST(SpellCheck, EncodingsFromTheAffixFile) {
  prefix_with_dictionaries p;
  struct row {
    const char* name;
    std::string aff;
    std::optional<bool> latin1;  // none: refused
  };
  const row rows[] = {
      {"e-utf", "SET UTF-8\nTRY ab\n", false},
      {"e-latin", "SET ISO8859-1\n", true},
      {"e-none", "TRY ab\n", true},
      {"e-bom", "\xEF\xBB\xBFSET UTF-8\n", false},
      {"e-koi", "SET KOI8-R\n", std::nullopt},
  };
  for (const auto& r : rows) {
    p.dir.write(std::string("hunspell/") + r.name + ".aff", r.aff);
    p.dir.write(std::string("hunspell/") + r.name + ".dic", "1\nHaus\n");
    auto d = spellcheck::get_spell_dict(p.log.g, p.l, r.name);
    ASSERT_EQ(d.has_value(), r.latin1.has_value()) << r.name;
    if (!d) continue;
    EXPECT_EQ(d->latin1, *r.latin1) << r.name;
    EXPECT_TRUE(spellcheck::spell_word(*d, "Haus")) << r.name;
  }
  EXPECT_EQ(p.log.text(), "");
}

TEST(SpellCheck, RememberedAnswersStayWithTheirDictionary) {
  prefix_with_dictionaries p;
  auto sp = spellcheck::get_spell_dict(p.log.g, p.l, "sp");
  auto lt = spellcheck::get_spell_dict(p.log.g, p.l, "lt");
  ASSERT_TRUE(sp && lt);
  // Asked twice each, in both orders: one dictionary's answer must never
  // come back from the other.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(spellcheck::spell_word(*sp, "Haus")) << round;
    EXPECT_FALSE(spellcheck::spell_word(*lt, "Haus")) << round;
    EXPECT_FALSE(spellcheck::spell_word(*sp, "Stra\xC3\x9F" "e")) << round;
    EXPECT_TRUE(spellcheck::spell_word(*lt, "Stra\xC3\x9F" "e")) << round;
  }
}

}  // namespace
}  // namespace zelvar
