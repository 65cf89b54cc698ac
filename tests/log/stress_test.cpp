// Many threads logging at once: every output must keep each line whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "capture.h"
#include "log/log.h"

namespace test = zelvar::test;
using namespace zelvar::log;

namespace {

constexpr int threads = 8;
constexpr int per_thread = 150;

// Runs the writers and checks that `lines` holds each thread's lines whole,
// in that thread's order.
void log_from_many_threads(const zelvar::log::log& g) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&g, t] {
      for (int i = 0; i < per_thread; ++i) {
        warning(g, file_line{filename{"thread" + std::to_string(t) + ".css"}, i}, "message number " + std::to_string(i));
        if (i % 10 == 0) data(g, "thread" + std::to_string(t), std::to_string(i));
      }
    });
  }
  for (auto& w : workers) w.join();
}

void expect_whole_lines(const std::vector<std::string>& lines, const std::regex& message, const std::regex& datum) {
  std::map<int, int> next;  // thread -> next message number
  int data_lines = 0;
  for (const auto& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, message)) {
      int t = std::stoi(m[1]), line_no = std::stoi(m[2]), n = std::stoi(m[3]);
      EXPECT_EQ(line_no, n);
      EXPECT_EQ(n, next[t]) << line;
      next[t] = n + 1;
    } else if (std::regex_match(line, datum)) {
      ++data_lines;
    } else {
      ADD_FAILURE() << "broken line: " << line;
    }
  }
  for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], per_thread);
  EXPECT_EQ(data_lines, threads * per_thread / 10);
}

}  // namespace

TEST(LogStress, ConsoleLinesNeverInterleave) {
  auto err = std::make_shared<test::capture_stream>(3);
  zelvar::log::log g = new_log({}, {}, nullptr, console_log::console_log{"zelvar", lock::new_lock(), err});
  log_from_many_threads(g);
  expect_whole_lines(err->lines(), std::regex(R"(zelvar: thread(\d+)\.css:(\d+): warning: message number (\d+))"),
                     std::regex(R"(zelvar: thread\d+: \d+)"));
}

TEST(LogStress, StructuredAndFileLinesNeverInterleave) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-stress-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  auto opened = file_log::open_file_log((dir / "stress.log").string(), lock::new_lock());
  ASSERT_TRUE(opened.ok());
  auto err = std::make_shared<test::capture_stream>(3);
  auto server = server_log::new_server_log(server_log::server_log_type::server_log_normal, lock::new_lock(), err);
  zelvar::log::log g = new_log({}, {}, *opened, server);
  log_from_many_threads(g);
  close_log(g);
  expect_whole_lines(err->lines(), std::regex(R"(msg\|wrn\|thread(\d+)\.css:(\d+)\|message number (\d+))"),
                     std::regex(R"(dat\|thread\d+\|\d+)"));

  std::ifstream in(dir / "stress.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  const std::string stamp = R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d+: )";
  EXPECT_TRUE(std::regex_match(lines.front(), std::regex(stamp + "---- begin")));
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(stamp + "---- end")));
  lines.erase(lines.begin());
  lines.pop_back();
  expect_whole_lines(lines, std::regex(stamp + R"(thread(\d+)\.css:(\d+): warning: message number (\d+))"),
                     std::regex(stamp + R"(stats: thread\d+: \d+)"));
  std::filesystem::remove_all(dir);
}
