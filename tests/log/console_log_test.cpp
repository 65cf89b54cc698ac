/*
 * Checks the exact text that the console log writes, by calling its functions directly with a
 * capturing stream in place of the terminal. No log handle is involved, so neither verbosity
 * filtering nor tidying of messages plays a part.
 */
#include "log/console_log.h"

#include <gtest/gtest.h>

#include "capture.h"

namespace test = zelvar::test;
using namespace zelvar::log;

TEST(ConsoleLog, MessageLines) {
  struct golden {
    level lvl;
    log_context context;
    const char* line;
  };
  // A line is built as program name, context, level label, message. The internal context adds
  // nothing and info has no label, so the first row has just the name and the message; abort reads
  // as "internal error". Page 0 is printed like any other page.
  const golden cases[] = {
      {level::info, internal{}, "zelvar: Loading the thing"},
      {level::info, page{3}, "zelvar: page 3: Loading the thing"},
      {level::debug, internal{}, "zelvar: debug: Loading the thing"},
      {level::warning, file{filename{"a.css"}}, "zelvar: a.css: warning: Loading the thing"},
      {level::error, file_line{filename{"style.css"}, 12}, "zelvar: style.css:12: error: Loading the thing"},
      {level::abort, internal{}, "zelvar: internal error: Loading the thing"},
      {level::warning, font_family{"DejaVu Serif"}, "zelvar: font 'DejaVu Serif': warning: Loading the thing"},
      {level::error, file_line{filename_tag{"doc.html", "style"}, 4},
       "zelvar: doc.html:style:4: error: Loading the thing"},
      {level::warning, file{filename_tag{"doc.html", "script"}}, "zelvar: doc.html:script: warning: Loading the thing"},
      {level::error, page{0}, "zelvar: page 0: error: Loading the thing"},
  };
  for (const auto& c : cases) {
    // A new stream for each row makes text() exactly one line.
    auto out = std::make_shared<test::capture_stream>();
    console_log::console_log con{"zelvar", lock::new_lock(), out};
    console_log::message(con, c.lvl, c.context, "Loading the thing");
    EXPECT_EQ(out->text(), std::string(c.line) + "\n");
  }
}

TEST(ConsoleLog, StatusDataAndFinishedLines) {
  auto out = std::make_shared<test::capture_stream>();
  // A null lock is accepted here and means writing without locking.
  console_log::console_log con{"zelvar", nullptr, out};
  console_log::status(con, "Converting document...");
  console_log::data(con, "total-pages", "12");
  console_log::finished(con, finished::success);
  console_log::finished(con, finished::failure);
  EXPECT_EQ(out->lines(), (std::vector<std::string>{"zelvar: Converting document...", "zelvar: total-pages: 12",
                                                    "zelvar: Finished: success", "zelvar: Finished: failure"}));
}
