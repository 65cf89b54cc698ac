// Run-time libraries from the installation's lib/ folder, the platform and
// the processor count.
#if defined(__linux__)
#include <sched.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>

#include "base/platform.h"
#include "resource/dynlib.h"
#include "support.h"
#include "base/thread_util.h"

namespace zelvar::dynlib {
namespace {

using test::captured_log;
namespace ld = zelvar::resource::loader;

// Builds an offline loader whose installation prefix is the given folder; load_library looks for
// its files in the lib folder below it.
ld::loader loader_at(const log::log& g, const std::string& prefix) {
  return test::make_loader(g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}),
                           prefix);
}

TEST(RuntimeLibraries, ThaiLibrariesOpenFromTheInstallation) {
  // Skips instead of failing where the libraries are absent, since they come from the system and
  // not from the tests.
  if (!std::filesystem::exists(std::string(ZELVAR_TEST_PREFIX) + "/lib/libthai.so.0"))
    GTEST_SKIP() << "libthai0 and libdatrie1 are not installed";
  captured_log log;
  auto l = loader_at(log.g, ZELVAR_TEST_PREFIX);
  // Opened first and with dynlib_global, so that its symbols are visible when libthai, which
  // depends on it, is opened next.
  auto datrie = load_library(log.g, l, "libdatrie", "1", dynlib_flag::dynlib_global);
  ASSERT_TRUE(datrie.has_value()) << log.text();
  auto thai = load_library(log.g, l, "libthai", "0", dynlib_flag::dynlib_nonglobal);
  ASSERT_TRUE(thai.has_value()) << log.text();
  for (const char* name : {"th_brk_new", "th_brk_delete", "th_brk_wc_find_breaks"})
    EXPECT_TRUE(resolve_symbol(log.g, *thai, name).has_value()) << name;
  // An unknown name gives an empty result and a warning in the log, checked below, and does not
  // raise.
  EXPECT_FALSE(resolve_symbol(log.g, *thai, "th_no_such_function").has_value());
  std::string text = log.text();
  EXPECT_NE(text.find("debug: dynamic library loader (libthai): loaded successfully"), std::string::npos) << text;
  EXPECT_NE(text.find("debug: dynamic library loader (libthai): resolved symbol 'th_brk_new'"), std::string::npos);
  EXPECT_NE(text.find("warning: dynamic library loader (libthai): "), std::string::npos);
  // The library stays usable after a failed lookup.
  EXPECT_TRUE(resolve_symbol(log.g, *thai, "th_brk_new").has_value());
}

TEST(RuntimeLibraries, MissingLibFolderWarnsWithTheLoaderText) {
  captured_log log;
  test::scratch_dir empty;
  auto l = loader_at(log.g, empty.path.string());
  EXPECT_FALSE(load_library(log.g, l, "libdatrie", "1", dynlib_flag::dynlib_global).has_value());
  std::string text = log.text();
  // The file name is put together from the prefix, the name and the version: "libdatrie" and "1"
  // give lib/libdatrie.so.1.
  std::string expected_path = empty.path.string() + "/lib/libdatrie.so.1";
  // Only the start of the warning is compared, because the rest of the text comes from the
  // system's loader.
  EXPECT_NE(text.find("warning: dynamic library loader (libdatrie): " + expected_path), std::string::npos) << text;
  EXPECT_NE(text.find("debug: dynamic library loader (libdatrie): failed to load '" + expected_path + "'"),
            std::string::npos)
      << text;
}

TEST(Platform, UnixLikeAndProcessorCount) {
  EXPECT_EQ(platform::this_platform(), platform::platform::platform_unix_like);
  EXPECT_GE(thread_util::num_processors(), 1);
  // A report of zero or less counts as one processor, so the result can always size a pool; 8
  // stays 8.
  EXPECT_EQ(thread_util::processors_from_report(0), 1);
  EXPECT_EQ(thread_util::processors_from_report(-1), 1);
  EXPECT_EQ(thread_util::processors_from_report(8), 8);
#if defined(__linux__)
  // A process pinned to one processor may use that one only, whatever the
  // machine has online.
  cpu_set_t before;
  // Keeps the present set of processors, both to choose one from it and to restore it afterwards.
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  // Searches for the first permitted processor, as number 0 may itself be excluded. The loop ends
  // because a running thread has at least one.
  int one = 0;
  while (!CPU_ISSET(one, &before)) ++one;
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  CPU_SET(one, &pinned);
  ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
  // The count is taken while pinned but compared after the old set is restored, so a failed
  // comparison does not leave later tests pinned.
  const int usable = thread_util::usable_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(usable, 1);
  EXPECT_EQ(thread_util::usable_processors(), CPU_COUNT(&before));
#endif
}

}  // namespace
}  // namespace zelvar::dynlib
