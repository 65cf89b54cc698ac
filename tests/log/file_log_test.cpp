/*
 * Writes real log files in a temporary directory and reads them back for comparison. A fixed clock
 * gives each line the same timestamp, which lets whole lines be compared. The first tests call the
 * file log directly, and others go through the log handle to see what it filters and passes on.
 * Opening writes a begin line and closing an end line, so the files are read after the close, when
 * the frame is complete.
 */
#include "log/file_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture.h"
#include "log/log.h"

namespace test = zelvar::test;
using namespace zelvar::log;

namespace {

// Takes the year in full but the month from 0, as std::tm does, so 5 is June. The weekday counts
// from Sunday = 0 and isn't worked out from the date: the caller must pass one that matches.
std::tm make_time(int year, int month, int day, int wday, int h, int m, int s) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month;
  t.tm_mday = day;
  t.tm_wday = wday;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return t;
}

const std::tm fixed = make_time(2024, 5, 5, 3, 9, 3, 7);  // Wed Jun 5
// Stands in for the real clock; tests that compare whole lines must pass it when opening the log.
file_log::clock fixed_clock() {
  return [] { return fixed; };
}

// Gives each test a directory of its own. Since the log appends, lines left by another test or an
// earlier run would otherwise turn up in the comparison.
class FileLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-log-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
    // dir_ can be set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  static std::vector<std::string> read_lines(const std::string& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path dir_;
};

}  // namespace

TEST(FileLogTimestamp, Layout) {
  struct golden {
    std::tm time;
    const char* text;
  };
  // The day is padded with a space to two columns while the time is padded with zeros: day 5 at
  // 9:03:07 gives "Jun  5 09:03:07".
  const golden cases[] = {
      {make_time(2024, 5, 5, 3, 9, 3, 7), "Wed Jun  5 09:03:07 2024"},
      {make_time(2024, 11, 25, 3, 23, 59, 59), "Wed Dec 25 23:59:59 2024"},
      {make_time(1999, 0, 1, 5, 0, 0, 0), "Fri Jan  1 00:00:00 1999"},
      {make_time(2026, 1, 10, 0, 12, 5, 9), "Sun Feb 10 12:05:09 2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_log::write_timestamp(c.time), c.text);
}

TEST_F(FileLog, GoldenLines) {
  auto opened = file_log::open_file_log(path("run.log"), lock::new_lock(), fixed_clock());
  ASSERT_TRUE(opened.ok()) << opened.message();
  file_log::file_log& f = **opened;
  // The timestamp takes the place of the console's program name; context and level label keep the
  // console's order.
  file_log::message(f, level::warning, file_line{filename{"a.css"}, 3}, "bad value");
  file_log::message(f, level::info, page{2}, "overfull");
  file_log::message(f, level::abort, internal{}, "boom");
  file_log::message(f, level::debug, font_family{"Serif"}, "fallback");
  file_log::status(f, "Loading document...");
  file_log::stats(f, "pages", "4");
  file_log::finished(f, finished::success);
  file_log::finished(f, finished::failure);
  // Writes the end line. A later write is ignored, which is why "after close" is absent from the
  // expected lines.
  file_log::close_file_log(f);
  file_log::write_line(f, "after close");  // dropped, not a crash
  const std::string t = "Wed Jun  5 09:03:07 2024: ";
  EXPECT_EQ(read_lines(path("run.log")),
            (std::vector<std::string>{t + "---- begin", t + "a.css:3: warning: bad value", t + "page 2: overfull",
                                      t + "internal error: boom", t + "font 'Serif': debug: fallback",
                                      t + "Loading document...", t + "stats: pages: 4", t + "finished: success",
                                      t + "finished: failure", t + "---- end"}));
}

// Text from a document reaches the logs as data values (a title, a file
// name) that the log handle does not tidy; a line break inside one must not
// give a line that passes for a message of the program's own.
TEST_F(FileLog, LineBreaksInsideAValueStayOnItsLine) {
  auto console_out = std::make_shared<test::capture_stream>();
  console_log::console_log con{"zelvar", lock::new_lock(), console_out};
  auto opened = file_log::open_file_log(path("forged.log"), lock::new_lock(), fixed_clock());
  ASSERT_TRUE(opened.ok()) << opened.message();
  // Joins both outputs to one handle, so each data() call below must appear in the console stream
  // and in the file.
  auto g = new_log({}, verbosity{}, *opened, con);
  data(g, "title", "Report\nerror: forged");
  // The input holds a real CR and LF, then a backslash and an n as plain characters. The real ones
  // are escaped and the plain ones stay as they are, so the output looks alike for both and can't
  // be turned back into the input.
  data(g, "subject", "a\r\nb\\n");
  // The outputs escape whatever reaches them, not only what the handle passes on.
  console_log::message(con, level::warning, file{filename{"x\ny.css"}}, "one\rtwo");
  // Called on the output itself, past the handle, which would have turned these breaks into
  // spaces.
  file_log::message(**opened, level::warning, file{filename{"x\ny.css"}}, "one\rtwo");
  close_log(g);

  EXPECT_EQ(console_out->lines(), (std::vector<std::string>{"zelvar: title: Report\\nerror: forged",
                                                            "zelvar: subject: a\\r\\nb\\n",
                                                            "zelvar: x\\ny.css: warning: one\\rtwo"}));
  const std::string t = "Wed Jun  5 09:03:07 2024: ";
  EXPECT_EQ(read_lines(path("forged.log")),
            (std::vector<std::string>{t + "---- begin", t + "stats: title: Report\\nerror: forged",
                                      t + "stats: subject: a\\r\\nb\\n", t + "x\\ny.css: warning: one\\rtwo",
                                      t + "---- end"}));
}

TEST_F(FileLog, RunsAppendTheirOwnFrames) {
  for (int run = 0; run < 2; ++run) {
    // The second pass opens a file that already has content; it must add its own begin and end
    // lines after the first run's, not truncate it.
    auto opened = file_log::open_file_log(path("twice.log"), nullptr, fixed_clock());
    ASSERT_TRUE(opened.ok());
    file_log::write_line(**opened, "run " + std::to_string(run));
    file_log::close_file_log(**opened);
  }
  const std::string t = "Wed Jun  5 09:03:07 2024: ";
  EXPECT_EQ(read_lines(path("twice.log")),
            (std::vector<std::string>{t + "---- begin", t + "run 0", t + "---- end", t + "---- begin", t + "run 1",
                                      t + "---- end"}));
}

TEST_F(FileLog, OpenFailureIsAnErrorText) {
  // The parent directories don't exist. Opening must report that as an error value with the
  // system's own text, and must not create them.
  auto opened = file_log::open_file_log(path("missing/dir/x.log"), nullptr);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message(), "can't append to file: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

TEST_F(FileLog, ThroughTheLogHandle) {
  for (verbosity_base base : {verbosity_base::normal, verbosity_base::verbose}) {
    std::string p = path(base == verbosity_base::normal ? "normal.log" : "verbose.log");
    auto opened = file_log::open_file_log(p, lock::new_lock(), fixed_clock());
    ASSERT_TRUE(opened.ok());
    auto out = std::make_shared<test::capture_stream>();
    // With no stderr log the file is the one destination for messages, and the capture stream
    // stands for standard output.
    zelvar::log::log g = new_log({}, verbosity{base, {}}, *opened, no_stderr_log{}, out);
    status(g, "Loading document...");
    info(g, "an info");
    debug(g, "a debug");
    // The trailing line feed is trimmed by the handle, so no escaped break shows in the expected
    // line.
    warning(g, file{filename{"doc.html"}}, "a warning\n");
    data(g, "pages", "2");
    output_line(g, "script output");
    log_finished(g, finished::success);
    close_log(g);
    const std::string t = "Wed Jun  5 09:03:07 2024: ";
    std::vector<std::string> expected{t + "---- begin"};
    // Status and info depend on the verbosity, while warnings, data and the finished line are
    // written in both runs. The debug message is in neither, as verbose is still below debug.
    if (base == verbosity_base::verbose) {
      expected.push_back(t + "Loading document...");
      expected.push_back(t + "an info");
    }
    for (const char* line : {"doc.html: warning: a warning", "stats: pages: 2", "finished: success", "---- end"})
      expected.push_back(t + line);
    EXPECT_EQ(read_lines(p), expected);
    EXPECT_EQ(out->text(), "script output\n");  // script output never reaches the file
  }
}
