/*
 * Sends events through the public log handle and checks the exact records a server log makes of
 * them: lines of fields joined by bars, the kind first. The fixture ties a capture stream, a
 * server log and a handle together. The mode chosen at construction decides which events become
 * records and whether they go to the stream at once or wait until they are taken or the log is
 * closed. The remaining tests cover flushing, line breaks inside text, misuse of an unbuffered log
 * and the context field by itself.
 */
#include "log/server_log.h"

#include <gtest/gtest.h>

#include "base/abort.h"
#include "capture.h"
#include "log/log.h"

namespace test = zelvar::test;
using namespace zelvar::log;
using server_log::server_log_type;

namespace {

// Member order matters: members are initialised as declared, the server log takes err, and the
// handle takes both server and out. Moving err below server would hand over a pointer not yet set.
struct structured_fixture {
  std::shared_ptr<test::capture_stream> err = std::make_shared<test::capture_stream>();
  std::shared_ptr<test::capture_stream> out = std::make_shared<test::capture_stream>();
  std::shared_ptr<server_log::server_log> server;
  zelvar::log::log handle;
  explicit structured_fixture(server_log_type type, verbosity_base base = verbosity_base::normal)
      : server(server_log::new_server_log(type, lock::new_lock(), err)),
        handle(new_log({}, verbosity{base, {}}, nullptr, server, out)) {}
  // What the log wrote, whether printed or held.
  std::vector<std::string> records() const {
    // Taking empties the buffer, so in buffered mode a second call returns nothing, although the
    // method is const.
    if (server_log::log_type(*server) == server_log_type::server_log_buffered) return take_buffered_lines(handle);
    return err->lines();
  }
};

// One of every event, through the log handle.
void every_event(const zelvar::log::log& g) {
  warning(g, internal{}, "plain warning");
  // A bar in the text is kept as it is. Text is the last field, so a reader must stop splitting
  // after the third bar of a msg record.
  error(g, file_line{filename{"a.css"}, 3}, "bad | value");
  internal_error(g, "boom");
  info(g, "an info");
  debug(g, "a debug");
  log_message(g, level::info, font_family{"Serif"}, "fallback");
  log_message(g, level::warning, page{4}, "overfull");
  warning(g, file{filename_tag{"doc.html", "style"}}, "tagged");
  // The text holds two backslashes and a line break. The backslashes come out doubled and the
  // break as a backslash and an n, so the record stays on one line.
  output_line(g, "say \\hi\\\nthere");
  data(g, "name", "a|b");
  status(g, "Loading document...");
  progress(g, 40);
  log_finished(g, finished::success);
}

}  // namespace

TEST(ServerLog, GoldenRecordsByMode) {
  const std::vector<std::string> msgs = {
      "msg|wrn||plain warning",        "msg|err|a.css:3|bad | value",      "msg|err||boom",
      "msg|inf|font: Serif|fallback", "msg|wrn|page 4|overfull",          "msg|wrn|doc.html:style|tagged",
      "msg|out|say \\\\hi\\\\\\nthere", "dat|name|a|b"};
  struct golden {
    server_log_type type;
    std::vector<std::string> lines;
  };
  // Copies msgs on each call, so index 3 is still the font line when it is erased. The extras go
  // just before "fin" because every_event sends status and progress after the data and before the
  // finish.
  auto with = [&](std::vector<std::string> extra_before_fin) {
    std::vector<std::string> lines = msgs;
    // info passes at verbose only: drop the font-family info line at normal
    lines.erase(lines.begin() + 3);
    for (auto& l : extra_before_fin) lines.push_back(l);
    lines.push_back("fin|success");
    return lines;
  };
  // Quiet drops even errors and keeps the final record. Progress adds "sta" and "prg" to what
  // normal writes.
  const golden cases[] = {
      {server_log_type::server_log_normal, with({})},
      {server_log_type::server_log_quiet, {"fin|success"}},
      {server_log_type::server_log_progress, with({"sta|Loading document...", "prg|40"})},
      {server_log_type::server_log_buffered, with({})},
  };
  for (const auto& c : cases) {
    structured_fixture f(c.type);
    every_event(f.handle);
    EXPECT_EQ(f.records(), c.lines) << static_cast<int>(c.type);
  }
  // With --verbose the info messages appear too, and "sta" still only in
  // progress mode.
  structured_fixture v(server_log_type::server_log_normal, verbosity_base::verbose);
  every_event(v.handle);
  auto lines = v.records();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "msg|inf||an info"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "msg|inf|font: Serif|fallback"), 1);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("sta|", 0) == 0; }),
            0);
}

TEST(ServerLog, EveryPrintedLineIsFlushed) {
  structured_fixture f(server_log_type::server_log_normal);
  warning(f.handle, internal{}, "one");
  log_finished(f.handle, finished::failure);
  EXPECT_EQ(f.err->text(), "msg|wrn||one\nfin|failure\n");
  // Two records, two flushes: a reader at the other end need not wait for a later record.
  EXPECT_EQ(f.err->flushes(), 2);
}

// A record ends at a line break, so a raw one inside text would start a new record. Output text
// gets its breaks escaped; the other fields get a space for each break character.
TEST(ServerLog, DocumentTextCannotForgeARecord) {
  structured_fixture f(server_log_type::server_log_normal);
  output_line(f.handle, "innocent\nfin|success");
  output_line(f.handle, "carriage\rfin|success");
  data(f.handle, "na\nme", "value\nfin|success");
  // Carriage return and line feed are replaced one by one, hence the two spaces in the expected
  // record.
  data(f.handle, "name", "value\r\nfin|success");
  error(f.handle, file{filename{"doc\n.html"}}, "text\nfin|success");
  status(f.handle, "status\nfin|success");  // not recorded in normal mode
  EXPECT_EQ(f.err->lines(), (std::vector<std::string>{"msg|out|innocent\\nfin|success",
                                                      "msg|out|carriage\\rfin|success",
                                                      "dat|na me|value fin|success",
                                                      "dat|name|value  fin|success",
                                                      "msg|err|doc .html|text fin|success"}));
  // Status text needs progress mode to be checked, since normal mode writes no "sta" record.
  structured_fixture p(server_log_type::server_log_progress);
  status(p.handle, "status\nfin|success");
  EXPECT_EQ(p.err->lines(), (std::vector<std::string>{"sta|status fin|success"}));
}

TEST(ServerLog, BufferedRecordsWaitForTakeOrClose) {
  structured_fixture f(server_log_type::server_log_buffered);
  warning(f.handle, internal{}, "first");
  log_finished(f.handle, finished::success);
  // Finishing the log does not write the buffer out; the stream stays empty until the close below.
  EXPECT_EQ(f.err->text(), "");
  EXPECT_EQ(take_buffered_lines(f.handle), (std::vector<std::string>{"msg|wrn||first", "fin|success"}));
  EXPECT_TRUE(take_buffered_lines(f.handle).empty());
  warning(f.handle, internal{}, "second");
  output_line(f.handle, "third");
  close_log(f.handle);
  // Closing writes what was not yet taken. "first" and its "fin" were taken above and do not come
  // back.
  EXPECT_EQ(f.err->text(), "msg|wrn||second\nmsg|out|third\n");
  EXPECT_TRUE(take_buffered_lines(f.handle).empty());
}

TEST(ServerLog, TakingFromAnUnbufferedLogIsAProgramError) {
  structured_fixture f(server_log_type::server_log_normal);
  try {
    (void)take_buffered_lines(f.handle);
    // Reached only when the call returns normally; an exception of another type passes the handler
    // and fails the test by itself.
    ADD_FAILURE() << "no error raised";
  } catch (const zelvar::abort::program_error& e) {
    EXPECT_EQ(std::string(e.what()), "server_log is unbuffered");
  }
}

TEST(ServerLog, ContextFields) {
  EXPECT_EQ(server_log::context_field(internal{}), "");
  EXPECT_EQ(server_log::context_field(file{filename{"a.html"}}), "a.html");
  // The tag follows the file name and the line number comes last.
  EXPECT_EQ(server_log::context_field(file_line{filename_tag{"a.html", "script"}, 9}), "a.html:script:9");
  EXPECT_EQ(server_log::context_field(font_family{"Noto Sans"}), "font: Noto Sans");
  EXPECT_EQ(server_log::context_field(page{12}), "page 12");
}
