// What a start maps: the libraries behind the network and the rarer image
// formats are opened by the job that first needs them, not at every start.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "run.h"
#include "test_server.h"

namespace zelvar::test {
namespace {

// Whether the dynamic loader mapped the library during the run: with
// LD_DEBUG=files it names each one, linked or opened, as "file=<name> [0];".
bool mapped(const zelvar_run& r, const std::string& stem) { return r.err.find("file=" + stem) != std::string::npos; }

TEST(StartUp, TheNetworkAndImageLibrariesAreMappedOnlyForTheJobsThatUseThem) {
  test_server server([](const http_request& req) {
    http_reply reply;
    if (req.path != "/a.css") {
      reply.status = 404;
      return reply;
    }
    reply.headers = {{"Content-Type", "text/css"}};
    reply.body = "p { color: green }";
    return reply;
  });
  folder dir;
  dir.write("local.html", "<p>Local</p>");
  dir.write("web.html", "<link rel=stylesheet href='" + server.url("/a.css") + "'><p>Web</p>");
  run_setup setup;
  setup.directory = dir.path;
  setup.env = {"LD_DEBUG=files"};

  const zelvar_run local = run_zelvar_with({"local.html", "-o", "local.pdf"}, setup);
  ASSERT_EQ(local.exit_status, 0) << local.err;
  ASSERT_TRUE(mapped(local, "libc.so")) << "the loader names no library";
  for (const char* stem : {"libavif", "libaom", "libtiff", "libcairo", "libpixman"})
    EXPECT_FALSE(mapped(local, stem)) << stem;
#if ZELVAR_CURL_OPENED_LATE
  EXPECT_FALSE(mapped(local, "libcurl"));
#else
  // Where the build could not read libcurl's start-up facts, or its global
  // set-up cannot wait for the first request, a start opens it by design.
  std::cerr << "libcurl is opened at start-up in this build; not checked\n";
#endif

  const zelvar_run web = run_zelvar_with({"web.html", "-o", "web.pdf"}, setup);
  ASSERT_EQ(web.exit_status, 0) << web.err;
  EXPECT_EQ(server.count_for("/a.css"), 1);
  EXPECT_TRUE(mapped(web, "libcurl"));
  EXPECT_FALSE(mapped(web, "libavif"));
}

}  // namespace
}  // namespace zelvar::test
