/*
 * Exercises the log handle, which filters by verbosity, tidies text and passes it to the console,
 * server or file output it was built with. Messages go to the error stream and script output
 * normally to the output stream, so most tests capture the two apart. Copies of a handle, such as
 * a quietened or diverted one, share one failure status, and several tests change it through one
 * copy and read it through another. The last tests cover the lock when an action or a write fails.
 */
#include "log/log.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/abort.h"
#include "capture.h"
#include "base/io_error.h"

namespace test = zelvar::test;
using namespace zelvar::log;

namespace {

// The streams must be declared before the handle, because members are initialized in that order
// and the handle's initializer takes both.
struct console_fixture {
  std::shared_ptr<test::capture_stream> err = std::make_shared<test::capture_stream>();
  std::shared_ptr<test::capture_stream> out = std::make_shared<test::capture_stream>();
  zelvar::log::log handle;
  explicit console_fixture(verbosity_base base = verbosity_base::normal, fail_opts opts = {})
      : handle(new_log(opts, verbosity{base, {}}, nullptr, console_log::console_log{"zelvar", lock::new_lock(), err},
                       out)) {}
};

}  // namespace

TEST(Log, VerbosityFilter) {
  // Rows: normal, verbose, debug. Columns: debug, info, warning, error, abort.
  const bool shown[3][5] = {
      {false, false, true, true, true},
      {false, true, true, true, true},
      {true, true, true, true, true},
  };
  // The casts tie the table to the enumerators' order: normal, verbose, debug for the base and
  // debug up to abort for the level. Reordering either enum means reordering the table.
  for (int b = 0; b < 3; ++b)
    for (int l = 0; l < 5; ++l)
      EXPECT_EQ(level_shown(verbosity{static_cast<verbosity_base>(b), {}}, static_cast<level>(l)), shown[b][l])
          << "base " << b << " level " << l;
}

TEST(Log, NormalVerbosityKeepsInfoDebugAndStatusOut) {
  console_fixture f;
  info(f.handle, "hello");
  debug(f.handle, "hello");
  status(f.handle, "Loading document...");
  // Even the finished line is held back at normal verbosity on the console, unlike in the file
  // log.
  log_finished(f.handle, finished::success);
  EXPECT_EQ(f.err->text(), "");
  warning(f.handle, internal{}, "careful");
  EXPECT_EQ(f.err->text(), "zelvar: warning: careful\n");
}

TEST(Log, MessagesAreTidied) {
  struct golden {
    const char* message;
    const char* line;
  };
  // Both ends are trimmed and each line break inside becomes one space, so CR LF leaves two. Tabs
  // and runs of spaces inside are kept. A message of nothing but whitespace still gives a line,
  // ending after the label.
  const golden cases[] = {
      {"  padded\t", "zelvar: error: padded"},
      {" \t\n\r\v\f ", "zelvar: error: "},
      {"crlf\r\ninside", "zelvar: error: crlf  inside"},
      {"trailing line feed\n", "zelvar: error: trailing line feed"},
      {"a\nb\rc", "zelvar: error: a b c"},
      {"inner  \t runs stay", "zelvar: error: inner  \t runs stay"},
  };
  for (const auto& c : cases) {
    console_fixture f;
    error(f.handle, internal{}, c.message);
    EXPECT_EQ(f.err->text(), std::string(c.line) + "\n") << c.message;
  }
  console_fixture f;
  // Names inside the context are tidied separately, each by the same rules: " doc\n.html " becomes
  // "doc .html". Otherwise a file name could break the line.
  error(f.handle, file_line{filename_tag{" doc\n.html ", "sty\rle"}, 7}, "m");
  warning(f.handle, font_family{"\tSe\nrif "}, "m");
  error_in_file(f.handle, "in\nput.css", "m");
  warning_in_file(f.handle, "x.css", "m");
  EXPECT_EQ(f.err->lines(), (std::vector<std::string>{"zelvar: doc .html:sty le:7: error: m",
                                                      "zelvar: font 'Se rif': warning: m",
                                                      "zelvar: in put.css: error: m", "zelvar: x.css: warning: m"}));
}

TEST(Log, VerboseShowsStatusInfoAndFinished) {
  console_fixture f(verbosity_base::verbose);
  status(f.handle, " Loading document...\n");
  info(f.handle, "info");
  debug(f.handle, "debug");
  internal_error(f.handle, "boom");
  log_finished(f.handle, finished::failure);
  // A data value has its line break escaped, not replaced by a space as in a message. The progress
  // call after it adds no line, since this is a plain console log.
  data(f.handle, "name", "va\nlue");
  progress(f.handle, 50);
  EXPECT_EQ(f.err->lines(),
            (std::vector<std::string>{"zelvar: Loading document...", "zelvar: info", "zelvar: internal error: boom",
                                      "zelvar: Finished: failure", "zelvar: name: va\\nlue"}));
  console_fixture d(verbosity_base::debug);
  debug(d.handle, "debug");
  EXPECT_EQ(d.err->text(), "zelvar: debug: debug\n");
}

TEST(Log, OutputLinesGoToStandardOutputUnlessTheJobTookIt) {
  console_fixture f;
  // Script output is no message: it appears at normal verbosity and without the program name.
  output_line(f.handle, "from a script");
  EXPECT_EQ(f.out->text(), "from a script\n");
  EXPECT_EQ(f.err->text(), "");

  // The job writes its document to standard output: script lines must not
  // end up inside it.
  zelvar::log::log diverted = divert_output_lines(f.handle);
  output_line(diverted, "second");
  EXPECT_EQ(f.out->text(), "from a script\n");
  // A diverted line goes to the error stream as it is, still with no program name in front.
  EXPECT_EQ(f.err->text(), "second\n");
  // The copy shares the status cell.
  set_fail_status(diverted, true);
  EXPECT_TRUE(get_fail_status(f.handle));

  // A structured log takes script output as a record either way.
  auto err = std::make_shared<test::capture_stream>();
  auto out = std::make_shared<test::capture_stream>();
  auto server = server_log::new_server_log(server_log::server_log_type::server_log_normal, lock::new_lock(), err);
  zelvar::log::log structured = divert_output_lines(new_log({}, {}, nullptr, server, out));
  output_line(structured, "x");
  EXPECT_EQ(err->text(), "msg|out|x\n");
  EXPECT_EQ(out->text(), "");
}

TEST(Log, FileOnlyLogLeavesScriptOutputOnStandardOutput) {
  auto out = std::make_shared<test::capture_stream>();
  zelvar::log::log g = new_log({}, {}, nullptr, no_stderr_log{}, out);
  // With neither a file nor a stderr log the warning is dropped, not kept for later, as the empty
  // buffered lines below confirm.
  warning(g, internal{}, "nowhere to go");
  output_line(g, "script");
  EXPECT_EQ(out->text(), "script\n");
  EXPECT_TRUE(take_buffered_lines(g).empty());
}

TEST(Log, FailSafeStatus) {
  fail_opts opts;
  opts.fail_missing_glyphs = true;
  console_fixture f(verbosity_base::verbose, opts);
  // Only missing glyphs were enabled above, so noting a missing resource leaves the status alone.
  note_failure(f.handle, fail_type::missing_resources_fail);
  EXPECT_FALSE(get_fail_status(f.handle));
  zelvar::log::log quiet = quieten(f.handle);
  note_failure(quiet, fail_type::missing_glyphs_fail);
  // Noting the same failure twice must not toggle the status back.
  note_failure(quiet, fail_type::missing_glyphs_fail);
  EXPECT_TRUE(get_fail_status(f.handle));  // the copy shares the cell
  note_failure(f.handle, fail_type::dropped_content_fail);
  EXPECT_TRUE(get_fail_status(f.handle));  // never lowered by a note
  // Setting the status directly can lower it again, and the quietened copy sees that too.
  set_fail_status(f.handle, false);
  EXPECT_FALSE(get_fail_status(quiet));
  EXPECT_EQ(f.err->text(), "");  // noting a failure logs nothing

  // Each kind is enabled by its own option.
  const fail_type kinds[] = {fail_type::dropped_content_fail,       fail_type::missing_resources_fail,
                             fail_type::missing_glyphs_fail,        fail_type::stripped_transparency_fail,
                             fail_type::pdf_profile_error_fail,     fail_type::pdf_tag_error_fail};
  // Entry o here must be the option for entry o of kinds, as the check below relies on k == o.
  bool fail_opts::*fields[] = {&fail_opts::fail_dropped_content,       &fail_opts::fail_missing_resources,
                               &fail_opts::fail_missing_glyphs,        &fail_opts::fail_stripped_transparency,
                               &fail_opts::fail_pdf_profile_error,     &fail_opts::fail_pdf_tag_error};
  for (int k = 0; k < 6; ++k) {
    for (int o = 0; o < 6; ++o) {
      fail_opts only;
      only.*fields[o] = true;
      // A new log for each of the 36 pairs, because a raised status would carry over into the next
      // one.
      zelvar::log::log g = new_log(only, {}, nullptr, no_stderr_log{});
      note_failure(g, kinds[k]);
      EXPECT_EQ(get_fail_status(g), k == o) << "kind " << k << " option " << o;
    }
  }
}

TEST(Log, QuietenAndQueries) {
  console_fixture verbose(verbosity_base::verbose);
  zelvar::log::log q = quieten(verbose.handle);
  info(q, "hidden");
  EXPECT_EQ(verbose.err->text(), "");
  // Quietening takes verbose down to normal but leaves debug as it is, so a debugging user loses
  // nothing.
  EXPECT_EQ(q.log_verbosity.base, verbosity_base::normal);
  console_fixture debugging(verbosity_base::debug);
  EXPECT_EQ(quieten(debugging.handle).log_verbosity.base, verbosity_base::debug);
  EXPECT_TRUE(is_debug(debugging.handle));
  // Verbose doesn't count as debug, and a console log is never a progress log here; that takes the
  // server log's progress type.
  EXPECT_FALSE(is_debug(verbose.handle));
  EXPECT_FALSE(is_progress_log(verbose.handle));

  zelvar::log::log g = new_log({}, verbosity{verbosity_base::normal, {verbosity_option::no_warn_css_unknown}}, nullptr,
                               server_log::new_server_log(server_log::server_log_type::server_log_progress, nullptr));
  EXPECT_TRUE(has_verbosity_option(g, verbosity_option::no_warn_css_unknown));
  EXPECT_FALSE(has_verbosity_option(g, verbosity_option::no_warn_css_other));
  EXPECT_TRUE(is_progress_log(g));
}

TEST(Log, LockIsReleasedWhenTheActionThrows) {
  auto l = lock::new_lock();
  EXPECT_THROW(lock::with_lock(l, [] { throw std::runtime_error("x"); }), std::runtime_error);
  bool ran = false;
  lock::with_lock(l, [&] { ran = true; });  // would block forever if still held
  EXPECT_TRUE(ran);
  // A null lock runs the action without locking, which lets logs be made without one.
  lock::with_lock(nullptr, [&] { ran = false; });
  EXPECT_FALSE(ran);
}

TEST(Log, FailedWriteRaisesAndReleasesTheLock) {
  // On Linux each write to this device fails with "No space left on device", which gives a real
  // write error without filling a disk.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "/dev/full is not available";
  // Without buffering the failure surfaces in the write itself; a buffered stream could accept the
  // text and fail only at a later flush.
  std::setvbuf(full, nullptr, _IONBF, 0);
  auto l = lock::new_lock();
  console_log::console_log con{"zelvar", l, std::make_shared<stdio_stream>(full)};
  zelvar::log::log g = new_log({}, {}, nullptr, con);
  try {
    error(g, internal{}, "x");
    ADD_FAILURE() << "no error raised";
  } catch (const zelvar::io_error::io_error& e) {
    EXPECT_EQ(std::string(e.what()), "error writing to output file: No space left on device");
  }
  // The first error was raised while the log was writing under the lock. This second call can fail
  // in the same way only if the lock was released.
  EXPECT_THROW(error(g, internal{}, "again"), zelvar::io_error::io_error);  // not a deadlock
  std::fclose(full);
}
