// The capture store: file names, the "info-" JSON, and a replay that serves
// what a capture stored after the server has gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "resource/loader.h"
#include "resource/replay.h"
#include "support.h"
#include "support/testdata.h"
#include "test_server.h"

namespace zelvar::resource::replay {
namespace {

namespace loc = zelvar::resource::locator;
namespace ld = zelvar::resource::loader;
using test::captured_log;
using test::load_text;
using test::make_loader;
using test::options_with;
using test::scratch_dir;

std::string read(const std::string& path) { return zelvar::test::read_file(path); }

TEST(CaptureStore, FileNames) {
  auto name = [](const std::string& text) { return file_name(loc::parse_command_line(text)); };
  // 32 upper-case hexadecimal digits, then the suffix.
  auto suffix = [](const std::string& n) {
    bool digits = n.size() > 32 && n.find_first_not_of("0123456789ABCDEF") == 32 && n[32] == '_';
    return digits ? n.substr(33) : "not a digest name: " + n;
  };
  EXPECT_EQ(suffix(name("http://h.test/img/logo.png")), "h.test-logo.png");
  EXPECT_EQ(suffix(name("http://h.test/img/")), "h.test");
  EXPECT_EQ(name("http://user:pw@h.test/img/logo.png"), name("http://user@h.test/img/logo.png"));
  EXPECT_EQ(name("http://h.test/a#x"), name("http://h.test/a#y"));
  EXPECT_NE(name("http://h.test/a"), name("http://h.test/b"));
  EXPECT_EQ(file_name(loc::stdin_locator()), "stdin");
  // The digest of the display text "data URL", which reads as a relative path.
  EXPECT_EQ(name("data:,x"), "29AD55AC008DC1EAC0AF65A343163778_data%20URL");
  EXPECT_EQ(info_path("/cap", loc::stdin_locator()), "/cap/info-stdin");
  EXPECT_EQ(data_path("/cap/", loc::stdin_locator()), "/cap/stdin");
}

TEST(CaptureStore, InfoFilesRoundTrip) {
  captured_log log;
  scratch_dir dir;
  std::string p = (dir.path / "info").string();
  resource_type css{"text/css", {{"charset", "utf-8"}}, category::css{}, encoding::utf8{}};
  isodate::date when{2024, 2, 29, isodate::time{13, 5, 9, isodate::utc{}}};
  replay_resource_info infos[] = {
      replay_resource_ok{200, css, when},
      replay_resource_ok{200, resource_type{"text/plain", {}, category::unknown{}, std::nullopt}, std::nullopt},
      replay_resource_redirect{loc::make(loc::web{loc::protocol::https, "https://h.test/b.css"}, std::string("f"),
                                         loc::web{loc::protocol::http, "http://h.test/"},
                                         loc::locator_origin::document_origin),
                               302, std::nullopt, std::nullopt},
      replay_resource_failure{"The requested URL returned error: 404", 404},
  };
  for (const auto& info : infos) {
    write_info(log.g, p, info);
    auto back = read_info(p);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_TRUE(*back == info) << read(p);
  }
  EXPECT_EQ(read(p), "{\"http-status\":404,\"message\":\"The requested URL returned error: 404\",\"result\":\"failure\"}");
  write_info(log.g, p, infos[0]);
  EXPECT_EQ(read(p),
            "{\"category\":\"css\",\"encoding\":\"utf8\",\"http-status\":200,\"mime-type\":\"text/css\","
            "\"mime-type-params\":{\"charset\":\"utf-8\"},\"mod-date\":\"2024-02-29T13:05:09Z\",\"result\":\"ok\"}");
}

TEST(CaptureStore, InfoFileErrors) {
  scratch_dir dir;
  auto info = [&](const std::string& text) { return read_info(dir.file("i", text)); };
  auto unknown_category = info(
      "{\"http-status\":200,\"result\":\"ok\",\"mime-type\":\"x/y\",\"mime-type-params\":{},\"category\":\"blob\"}");
  ASSERT_TRUE(unknown_category.ok());
  const auto& type = std::get<replay_resource_ok>(*unknown_category).rr_ok_resource_type;
  ASSERT_TRUE(type.has_value());
  EXPECT_TRUE(std::holds_alternative<category::unknown>(type->category));
  std::string p = (dir.path / "i").string();
  const char* bad[] = {
      "{\"http-status\":302,\"result\":\"redirect\",\"redirect\":{\"url\":\"http://h.test/\",\"origin\":\"moon\"}}",
      "{\"http-status\":\"200\",\"result\":\"ok\"}",
      "{\"http-status\":200,\"result\":\"maybe\"}",
      "{\"http-status\":200,\"result\":\"ok\",\"mod-date\":\"yesterday\"}",
      "{\"http-status\":404,\"result\":\"failure\"}",
      "[]",
  };
  for (const char* text : bad) EXPECT_EQ(info(text).message(), p + ": parse_json_replay_info failed") << text;
  EXPECT_EQ(info("{\"http-status\":").message().rfind(p + ":1:", 0), 0u);
  EXPECT_FALSE(read_info((dir.path / "absent").string()).ok());
}

test::http_reply site(const test::http_request& req) {
  if (req.path == "/a.css") return {200, {{"Content-Type", "text/css"}}, "stored"};
  if (req.path == "/moved") return {302, {{"Location", "/final.css"}}, ""};
  if (req.path == "/final.css") return {200, {}, "final"};
  return {404, {}, "missing"};
}

TEST(CaptureStore, CaptureThenReplayWithoutServer) {
  scratch_dir dir;
  std::string capture = (dir.path / "capture").string();
  std::filesystem::create_directories(capture);
  std::string local = dir.file("doc.html", "local document");
  test::test_server server(site);
  std::string port = std::to_string(server.port());
  std::string secret_url = "http://user:s3cret@127.0.0.1:" + port + "/a.css";
  auto a = loc::parse_command_line(server.url("/a.css"));
  auto moved = loc::parse_command_line(server.url("/moved"));
  auto missing = loc::parse_command_line(server.url("/none.css"));
  auto doc = loc::parse_command_line(local);

  captured_log log;
  auto options = options_with(ld::use_network::use_network, ld::local_files::use_local_files{});
  options.replay_options = replay_save{capture};
  auto saving = make_loader(log.g, options);
  EXPECT_EQ(load_text(log.g, saving, a), "stored");
  EXPECT_EQ(load_text(log.g, saving, moved), "final");
  EXPECT_EQ(load_text(log.g, saving, missing).rfind("error: ", 0), 0u);
  EXPECT_EQ(load_text(log.g, saving, doc), "local document");
  EXPECT_EQ(load_text(log.g, saving, loc::parse_command_line(secret_url)), "stored");
  ld::free(saving);
  server.stop();

  EXPECT_EQ(read(data_path(capture, a)), "stored");
  EXPECT_EQ(read(data_path(capture, doc)), "local document");
  EXPECT_EQ(read(data_path(capture, loc::parse_command_line(server.url("/final.css")))), "final");
  EXPECT_FALSE(std::filesystem::exists(data_path(capture, missing)));
  auto failure = read_info(info_path(capture, missing));
  ASSERT_TRUE(failure.ok());
  EXPECT_EQ(std::get<replay_resource_failure>(*failure).rr_fail_respose_code, 404);
  EXPECT_NE(read(info_path(capture, moved)).find("\"result\":\"redirect\""), std::string::npos);
  // No stored file holds the password, and the log says it was left out.
  for (const auto& entry : std::filesystem::directory_iterator(capture))
    EXPECT_EQ(read(entry.path().string()).find("s3cret"), std::string::npos) << entry.path();
  EXPECT_NE(log.text().find("is left out of the capture"), std::string::npos);
  EXPECT_EQ(log.text().find("s3cret"), std::string::npos);

  // The server is gone and the local file too: everything comes from the store.
  std::filesystem::remove(local);
  captured_log replay_log;
  options.replay_options = replay_load{capture};
  auto replaying = make_loader(replay_log.g, options);
  EXPECT_EQ(load_text(replay_log.g, replaying, a), "stored");
  EXPECT_EQ(load_text(replay_log.g, replaying, doc), "local document");
  auto redirected = ld::load(replay_log.g, replaying, ld::resource_description::stylesheet, moved);
  ASSERT_TRUE(ld::is_ok(redirected));
  EXPECT_EQ(loc::display_string(std::get<ld::resource>(redirected).resource_locator), server.url("/final.css"));
  std::string failed = load_text(replay_log.g, replaying, missing);
  EXPECT_NE(failed.find("404"), std::string::npos) << failed;
  std::string text = replay_log.text();
  EXPECT_NE(text.find("replay: redirecting `" + server.url("/moved") + "` to `" + server.url("/final.css") + "`"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("replay: replaying `" + local + "`  using `"), std::string::npos) << text;
  auto never = load_text(replay_log.g, replaying, loc::parse_command_line(server.url("/never.css")));
  EXPECT_EQ(never.rfind("error: ", 0), 0u);
  ld::free(replaying);
}

}  // namespace
}  // namespace zelvar::resource::replay

namespace zelvar::resource::replay {
namespace {

TEST(CaptureStore, StoreFailuresLeaveLoadsAlone) {
  test::scratch_dir dir;
  std::string local = dir.file("doc.html", "document");
  test::test_server server(site);
  test::captured_log log;
  auto options = test::options_with(ld::use_network::use_network, ld::local_files::use_local_files{});
  std::string store = (dir.path / "no" / "such" / "dir").string();
  options.replay_options = replay_save{store};
  auto l = test::make_loader(log.g, options);
  EXPECT_EQ(test::load_text(log.g, l, loc::parse_command_line(local)), "document");
  EXPECT_EQ(test::load_text(log.g, l, loc::parse_command_line(server.url("/a.css"))), "stored");
  std::string text = log.text();
  EXPECT_NE(text.find(store + "/" + file_name(loc::parse_command_line(local)) + ": error: No such file or directory"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(info_path(store, loc::parse_command_line(server.url("/a.css"))) + ": error: "), std::string::npos);
  ld::free(l);
}

}  // namespace
}  // namespace zelvar::resource::replay
