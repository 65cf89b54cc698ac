// Many threads logging at once: every output must keep each line whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "capture.h"
#include "log/log.h"

namespace test = zelvar::test;
using namespace zelvar::log;

namespace {

constexpr int threads = 8;
// Must be a multiple of 10. Data go out for i = 0, 10, ... 140, and the checker's datum counter
// then ends on exactly 150; with 155 it would end on 160 and the final comparison would fail.
constexpr int per_thread = 150;

// The names differ by thread, which is how the checker tells whose line it is reading.
std::string css_name(int t) { return "thread" + std::to_string(t) + ".css"; }
std::string data_name(int t) { return "thread" + std::to_string(t); }

void log_from_many_threads(const zelvar::log::log& g) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is copied because the loop goes on changing it. The handle can be held by reference
    // because all workers are joined before this function returns.
    workers.emplace_back([&g, t] {
      for (int i = 0; i < per_thread; ++i) {
        warning(g, file_line{filename{css_name(t)}, i}, "message number " + std::to_string(i));
        if (i % 10 == 0) data(g, data_name(t), std::to_string(i));
      }
    });
  }
  // Callers read the captured output right after this call, so no worker may still be writing.
  for (auto& w : workers) w.join();
}

// The exact line an output writes for thread t's message or datum i.
struct line_forms {
  std::function<std::string(int t, int i)> message;
  std::function<std::string(int t, int i)> datum;
};

// Each line must be one of the expected lines, each thread's messages and
// data in that thread's order, and none missing.
void expect_whole_lines(const std::vector<std::string>& lines, const line_forms& forms) {
  // Holds the next number expected from each thread; a missing key starts at 0. Messages and data
  // are counted apart, so their order relative to each other is not checked.
  std::map<int, int> next_message, next_datum;
  for (const auto& line : lines) {
    bool matched = false;
    for (int t = 0; t < threads && !matched; ++t) {
      // The bound stops matching once a thread's last message has been seen, and a repeated line
      // fails because the counter has already moved on.
      if (next_message[t] < per_thread && line == forms.message(t, next_message[t])) {
        ++next_message[t];
        matched = true;
      } else if (next_datum[t] < per_thread && line == forms.datum(t, next_datum[t])) {
        next_datum[t] += 10;
        matched = true;
      }
    }
    if (!matched) ADD_FAILURE() << "broken or misplaced line: " << line;
  }
  for (int t = 0; t < threads; ++t) {
    // A lost line leaves its counter standing, so that thread's later lines of the same kind are
    // also reported as misplaced.
    EXPECT_EQ(next_message[t], per_thread);
    EXPECT_EQ(next_datum[t], per_thread);
  }
}

}  // namespace

TEST(LogStress, ConsoleLinesNeverInterleave) {
  auto err = std::make_shared<test::capture_stream>(3);
  zelvar::log::log g = new_log({}, {}, nullptr, console_log::console_log{"zelvar", lock::new_lock(), err});
  log_from_many_threads(g);
  expect_whole_lines(err->lines(),
                     {[](int t, int i) {
                        return "zelvar: " + css_name(t) + ":" + std::to_string(i) + ": warning: message number " +
                               std::to_string(i);
                      },
                      [](int t, int i) { return "zelvar: " + data_name(t) + ": " + std::to_string(i); }});
}

TEST(LogStress, StructuredAndFileLinesNeverInterleave) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-stress-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real directory
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  const std::tm fixed{};  // a constant clock makes file lines exact
  // The clock refers to fixed, which is declared before the log and so outlives it.
  auto opened = file_log::open_file_log((dir / "stress.log").string(), lock::new_lock(), [&] { return fixed; });
  ASSERT_TRUE(opened.ok());
  auto err = std::make_shared<test::capture_stream>(3);
  auto server = server_log::new_server_log(server_log::server_log_type::server_log_normal, lock::new_lock(), err);
  // One handle feeds both the file and the server log, so a single run of the threads tests both.
  zelvar::log::log g = new_log({}, {}, *opened, server);
  log_from_many_threads(g);
  // Close before reading: the file is expected to finish with its end line.
  close_log(g);
  expect_whole_lines(err->lines(),
                     {[](int t, int i) {
                        return "msg|wrn|" + css_name(t) + ":" + std::to_string(i) + "|message number " +
                               std::to_string(i);
                      },
                      [](int t, int i) { return "dat|" + data_name(t) + "|" + std::to_string(i); }});

  std::ifstream in(dir / "stress.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string stamp = file_log::write_timestamp(fixed) + ": ";
  // front, back and pop_back on an empty vector are undefined, so the test stops here if the file
  // is too short.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), stamp + "---- begin");
  EXPECT_EQ(lines.back(), stamp + "---- end");
  // The begin and end lines come from no thread and would be reported as broken.
  lines.erase(lines.begin());
  lines.pop_back();
  // The file form puts "stats: " before a datum's name, unlike the console form.
  expect_whole_lines(lines, {[&](int t, int i) {
                               return stamp + css_name(t) + ":" + std::to_string(i) + ": warning: message number " +
                                      std::to_string(i);
                             },
                             [&](int t, int i) { return stamp + "stats: " + data_name(t) + ": " + std::to_string(i); }});
  std::filesystem::remove_all(dir);
}
