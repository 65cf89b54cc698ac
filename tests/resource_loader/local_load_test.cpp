// Loading local files, job resources and data: URLs, the refusals by kind and
// by origin, and the confinement of documents under a file root.
#include <gtest/gtest.h>

#include "resource/loader.h"
#include "support.h"

namespace zelvar::resource::loader {
namespace {

namespace loc = zelvar::resource::locator;
using test::captured_log;
using test::load_text;
using test::make_loader;
using test::options_with;
using test::scratch_dir;

// Builds a file locator by hand, so that it carries document_origin and its path reaches the
// loader exactly as written, percent escapes included. Tests pair it with parse_command_line on
// the same path to show that the origin, and not the path, decides the outcome.
loc::locator document_file(const std::string& path) {
  return loc::make(loc::file{{path}, std::nullopt}, std::nullopt, std::nullopt, loc::locator_origin::document_origin);
}

// Loads one scratch file twice: first through load, to look at the resource itself, then through
// load_text, to compare its bytes.
TEST(LocalLoad, ReadsFileWithDateLogsAndWarnsOnFragment) {
  captured_log log;
  scratch_dir dir;
  std::string p = dir.file("a.html", "<p>hello</p>");
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files{}));
  // The fragment must not become part of the file name: the load succeeds although no file ending
  // in "#top" exists.
  auto r = load(log.g, l, resource_description::document, loc::parse_command_line("file://" + p + "#top"));
  ASSERT_TRUE(is_ok(r));
  const auto& res = std::get<resource>(r);
  // A local file comes back as an open stream with its contents still to be read, so the bytes are
  // checked through a second load below.
  EXPECT_TRUE(std::holds_alternative<resource_stream>(res.resource_data));
  ASSERT_TRUE(res.resource_moddate.has_value());
  // The file was written moments ago, so a low bound is enough. It catches a year left at zero, at
  // 1970 or counted from 1900, and holds in later years too.
  EXPECT_GE(res.resource_moddate->year, 2020);
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(p)), "<p>hello</p>");
  // The log now holds the lines of both loads. The fragment warning can only stem from the first
  // one, since the second target has no fragment.
  std::string text = log.text();
  EXPECT_NE(text.find("loading document: " + p), std::string::npos) << text;
  EXPECT_NE(text.find("warning: ignoring fragment identifier"), std::string::npos) << text;
  EXPECT_NE(text.find("loaded resource: " + p), std::string::npos) << text;
}

TEST(LocalLoad, MissingFileIsAnErrorAndAFailSafeEvent) {
  // Passing true sets fail_missing_resources, which turns a missing file into a fail status on the
  // log in addition to the error returned to the caller.
  captured_log log(true);
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files{}));
  std::string got = load_text(log.g, l, loc::parse_command_line("/nonexistent/zelvar/x.css"));
  // The message is the system's own text for a file that does not exist, passed on unchanged.
  EXPECT_EQ(got, "error: No such file or directory");
  EXPECT_TRUE(log::get_fail_status(log.g));
  EXPECT_NE(log.text().find("error loading resource: No such file or directory"), std::string::npos);
}

// Runs one offline loader over a table of targets, one for each kind of locator, mixing loads that
// succeed with refusals.
TEST(LocalLoad, RefusalsByKind) {
  captured_log log;
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files{}));
  // Two resources make 0 and 1 the valid indices, so the rows for 2 and -1 probe the first index
  // past either end.
  set_job_resources(l, {bytes::from_string("first"), bytes::from_string("second")});
  // A job resource has no folder to resolve against, so a relative name such as img.png yields a
  // locator that fails on loading, with the base named in its message.
  auto base = loc::parse_command_line("job-resource:0");
  // The expected text is what load_text returns: the contents on success, or "error: " followed by
  // the message. One column can therefore describe both outcomes.
  struct row {
    loc::locator target;
    std::string expected;
  } rows[] = {
      {loc::stdin_locator(), "error: not loading standard input"},
      {loc::parse_command_line("job-resource:0"), "first"},
      {loc::parse_command_line("job-resource:1"), "second"},
      {loc::parse_command_line("job-resource:2"), "error: job resource 2 not found"},
      {loc::parse_command_line("job-resource:-1"), "error: job resource -1 not found"},
      {loc::parse_command_line("pdf-action:Print"), "error: cannot load PDF action URL"},
      {loc::parse_command_line("about:blank"), "error: cannot load unknown URL scheme"},
      {loc::parse_command_line("http://[::1"), "error: cannot load invalid URL"},
      {loc::resolve(base, "img.png"), "error: cannot resolve URL to base job-resource:0"},
      {loc::parse_command_line("https://example.test/a.css"), "error: not loading HTTP resource due to --no-network flag"},
      {loc::parse_command_line("data:text/plain,a%20b"), "a b"},
      {loc::parse_command_line("data:text/plain;base64,!!"), "error: Invalid Base64 data in data URL"},
  };
  // The displayed locator tells which row failed, as all rows share this one expectation.
  for (const auto& r : rows) EXPECT_EQ(load_text(log.g, l, r.target), r.expected) << loc::display_string(r.target);
}

TEST(LocalLoad, DataUrlCarriesItsType) {
  captured_log log;
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files{}));
  // The type is taken from the URL's own media type, and the charset parameter after the semicolon
  // supplies the encoding checked at the end.
  auto r = load(log.g, l, resource_description::stylesheet, loc::parse_command_line("data:text/css;charset=utf-8,p{}"));
  ASSERT_TRUE(is_ok(r));
  const auto& type = std::get<resource>(r).resource_type;
  // Must stop the test when empty, because the lines below dereference the optional.
  ASSERT_TRUE(type.has_value());
  EXPECT_EQ(type->mimetype, "text/css");
  EXPECT_TRUE(std::holds_alternative<category::css>(type->category));
  EXPECT_EQ(type->resource_encoding, resource_encoding{encoding::utf8{}});
}

// Switching local files off affects references made by documents; a path given on the command line
// still loads. Both locators name the same existing file, so a refusal cannot be mistaken for a
// missing one.
TEST(LocalFiles, NoLocalFilesRefusesDocumentsOnly) {
  captured_log log;
  scratch_dir dir;
  std::string p = dir.file("a.css", "p{}");
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::dont_use_local_files{}));
  EXPECT_EQ(load_text(log.g, l, document_file(p)), "error: not loading local file");
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(p)), "p{}");
  // local_path answers by the same policy as load, so a caller that only asks for the path is
  // refused in the same cases.
  EXPECT_FALSE(local_path(l, document_file(p)).ok());
  EXPECT_EQ(local_path(l, loc::parse_command_line(p))->text, p);
  // A data: URL has no path on disk, so local_path fails here whatever the origin.
  EXPECT_FALSE(local_path(l, loc::parse_command_line("data:,x")).ok());
}

TEST(LocalFiles, RemoteDocumentNeverReadsLocalFiles) {
  captured_log log;
  scratch_dir dir;
  std::string p = dir.file("secret.txt", "secret");
  // Network and local files are both allowed, which leaves the remote origin of the reference as
  // the one reason to refuse.
  auto l = make_loader(log.g, options_with(use_network::use_network, local_files::use_local_files{}));
  // Serves purely as a base for resolving; the test never loads it, so nothing has to listen on
  // that port.
  auto remote = loc::parse_command_line("http://127.0.0.1:1/doc.html");
  // An absolute file: URL, and the same reached through a data: URL document
  // that the remote page itself referenced.
  auto direct = loc::resolve(remote, "file://" + p);
  // Resolves in two steps, remote page to data: document to file. The remote mark has to survive
  // the middle step, or a page could reach local files by wrapping the reference in a data: URL.
  auto nested = loc::resolve(loc::resolve(remote, "data:text/html,x"), "file://" + p);
  for (const auto& target : {direct, nested}) {
    EXPECT_EQ(load_text(log.g, l, target), "error: not loading local file referenced by a remote resource");
    EXPECT_FALSE(local_path(l, target).ok());
  }
  // A local document's references still read local files.
  EXPECT_EQ(load_text(log.g, l, loc::resolve(loc::parse_command_line(dir.path.string() + "/doc.html"), "secret.txt")),
            "secret");
  free(l);
}

// With a file root, absolute document paths are looked up below it and paths that climb out of it
// are refused, while the command line keeps the whole file system.
TEST(LocalFiles, FileRootConfinesDocumentPaths) {
  captured_log log;
  scratch_dir dir;
  // One file lies below root and the other right beside it. As outside.css really exists one level
  // up, a path that escaped would return "outside" and fail the comparison instead of looking like
  // a missing file.
  dir.file("root/img/a.css", "inside");
  dir.file("outside.css", "outside");
  std::string root = (dir.path / "root").string();
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files_fileroot{root}));
  // Mapping is done on the text of the path alone: a.png was never created, and the result is
  // still root + "/img/a.png".
  EXPECT_EQ(file_root_path(l, loc::locator_origin::document_origin, "/img/a.png"), root + "/img/a.png");
  // A path without a leading slash is returned unchanged, as is an absolute one from the command
  // line on the next line.
  EXPECT_EQ(file_root_path(l, loc::locator_origin::document_origin, "img/a.png"), "img/a.png");
  EXPECT_EQ(file_root_path(l, loc::locator_origin::command_line_origin, "/img/a.png"), "/img/a.png");
  EXPECT_EQ(load_text(log.g, l, document_file("/img/a.css")), "inside");
  // Parent steps are allowed as long as the result stays below the root: /img/../img/a.css comes
  // down to /img/a.css.
  EXPECT_EQ(load_text(log.g, l, document_file("/img/../img/a.css")), "inside");
  // Each of these must be refused. For example, /img/../../outside.css goes down one level and up
  // two, ending one above the root. Escaped dots count as dots with either case of hex digit, and
  // the last path starts with a drive letter.
  const char* escapes[] = {"/../outside.css", "/img/../../outside.css", "../outside.css", "/%2e%2e/outside.css",
                           "/img/.%2E/%2e%2e/outside.css", "C:/outside.css"};
  for (const char* p : escapes)
    EXPECT_EQ(load_text(log.g, l, document_file(p)), "error: not loading local file outside the file root") << p;
  // The URL parser folds escaped dots of a file: URL, which then stays below the root.
  auto from_url = loc::resolve(loc::parse_command_line(root + "/index.html"), "file:///%2e%2e/outside.css");
  // After folding, the path is /outside.css, which maps to root + "/outside.css". No such file
  // exists there, so the error is a missing file and not a refusal, and the real outside.css is
  // not read.
  EXPECT_EQ(load_text(log.g, l, from_url), "error: No such file or directory");
  // The command line is not confined.
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line((dir.path / "outside.css").string())), "outside");
}

// Calls each network-related function on a loader without network state; they must answer or do
// nothing instead of failing on the absent part.
TEST(Loader, NoNetworkLoaderHasNoHandles) {
  captured_log log;
  auto l = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files{}));
  EXPECT_TRUE(has_no_network(l));
  // The thread count is an error here and not zero, so callers have to check the result before
  // dereferencing it.
  EXPECT_FALSE(parallel_threads(l).ok());
  // Reports false even after make_sequential, since there are no downloads to disable. The
  // networked loader in the next test gives true for the same call.
  EXPECT_FALSE(parallel_downloads_disabled(make_sequential(l)));
  auto c = clone(l);
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(has_no_network(*c));
  reset_caches(l, clear_cached_resources::clear_cached_resources);
  free(l);
}

TEST(Loader, NetworkSettingsAndClones) {
  captured_log log;
  auto options = options_with(use_network::use_network, local_files::use_local_files{});
  options.http_options.parallel_downloads = http::parallel_download_threads{4};
  auto l = make_loader(log.g, options);
  EXPECT_FALSE(has_no_network(l));
  EXPECT_EQ(*parallel_threads(l), 4);
  // The sequential loader loses its thread count: asking for it now gives an error, where the
  // loader it was made from answered 4.
  auto seq = make_sequential(l);
  EXPECT_TRUE(parallel_downloads_disabled(seq));
  EXPECT_FALSE(parallel_threads(seq).ok());
  auto c = clone(l);
  ASSERT_TRUE(c.ok());
  // A clone is marked as not being the top loader, which sets it apart from the one it was taken
  // from.
  EXPECT_FALSE(std::get<yes_network>(c->loader_network).net.netloader_is_top);
  // Clone and source are each released by their own call, the clone while its source is still
  // alive.
  free(*c);
  free(l);
}

TEST(Loader, InsecureSettingsAreWarnedAbout) {
  captured_log log;
  auto options = options_with(use_network::use_network, local_files::use_local_files{});
  options.http_options.ssl_blindly_trust_server = true;
  options.http_options.ssl_version = http::ssl_version::tlsv1_0;
  // The warnings come from making the loader: nothing is loaded before the log is read.
  auto l = make_loader(log.g, options);
  std::string text = log.text();
  EXPECT_NE(text.find("warning: server certificates are not verified"), std::string::npos) << text;
  EXPECT_NE(text.find("warning: an outdated TLS protocol version"), std::string::npos) << text;
  free(l);
}

// Checks which prefix is used for the installation's own files. Only locators are compared, so
// none of the folders has to exist.
TEST(Loader, PrefixLocatorFollowsReplay) {
  captured_log log;
  auto options = options_with(use_network::dont_use_network, local_files::use_local_files{});
  auto l = make_loader(log.g, options, "/opt/zelvar");
  EXPECT_EQ(loc::display_string(prefix_locator(l, "style/fonts.css")), "/opt/zelvar/style/fonts.css");
  // Files below the prefix carry system_origin, which keeps them apart from paths given by a
  // document or on the command line.
  EXPECT_EQ(prefix_locator(l, "x").locator_origin, loc::locator_origin::system_origin);
  options.replay_options = replay::replay_load{"/tmp/capture"};
  // Calls new_loader directly because make_loader passes one prefix for both arguments. With two
  // different ones, the result shows that replay switches to the second, and that the /tmp/capture
  // folder from the options plays no part.
  auto made = new_loader(log.g, options, {"/opt/zelvar"}, {"/tmp/replay"}, {});
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(loc::display_string(prefix_locator(*made, "style/fonts.css")), "/tmp/replay/style/fonts.css");
}

TEST(Loader, RemappedWebUrlIsReadLocallyWithoutNetwork) {
  captured_log log;
  scratch_dir dir;
  dir.file("site/css/a.css", "remapped");
  auto options = options_with(use_network::dont_use_network, local_files::use_local_files{});
  options.remap_patterns = remap::parse_remap_options(
      [](const std::string&) {}, {"http://example.test/=" + (dir.path / "site").string()});
  auto l = make_loader(log.g, options);
  auto target = loc::parse_command_line("http://example.test/css/a.css");
  auto r = load(log.g, l, resource_description::stylesheet, target);
  ASSERT_TRUE(is_ok(r));
  // The resource keeps the URL that was asked for, not the path it was read from.
  EXPECT_EQ(std::get<resource>(r).resource_locator, target);
  EXPECT_EQ(load_text(log.g, l, target), "remapped");
  EXPECT_NE(log.text().find("remapping `http://example.test/css/a.css` to `"), std::string::npos);
  // The remapped locator keeps its origin, so documents stay refused.
  options.local_files = local_files::dont_use_local_files{};
  auto strict = make_loader(log.g, options);
  // The reference is made from a document, so its origin differs from that of target although both
  // spell the same URL. The refusal thus applies after remapping, to the local path.
  auto from_doc = loc::resolve(loc::parse_command_line("http://example.test/index.html"), "css/a.css");
  auto failed = load(log.g, strict, resource_description::stylesheet, from_doc);
  ASSERT_FALSE(is_ok(failed));
  EXPECT_EQ(std::get<load_error>(failed).message, "not loading local file");
  // The error records the remapping, which lets describe_origin name both the file and the URL.
  EXPECT_TRUE(std::holds_alternative<remapped>(std::get<load_error>(failed).actual_path));
}

// The context names the place that was actually read, and the message gains the original URL
// whenever the two differ.
TEST(Loader, DescribeOrigin) {
  auto plain = describe_origin("a.css", "bad", no_actual_path{});
  EXPECT_EQ(plain.context, "a.css");
  EXPECT_EQ(plain.message, "bad");
  auto r = describe_origin("http://x/a.css", "bad", remapped{{"/srv/a.css"}});
  EXPECT_EQ(r.context, "/srv/a.css");
  EXPECT_EQ(r.message, "bad (remapped from `http://x/a.css`)");
  auto p = describe_origin("http://x/a.css", "bad", replayed{"/cap/F"});
  EXPECT_EQ(p.message, "bad (replayed `http://x/a.css`)");
  // With both steps the capture file becomes the context, and the message leads back from the
  // remapped path to the URL first requested.
  auto both = describe_origin("http://x/a.css", "bad", remapped_and_replayed{{"/srv/a.css"}, "/cap/F"});
  EXPECT_EQ(both.context, "/cap/F");
  EXPECT_EQ(both.message, "bad (replayed `/srv/a.css` which was remapped from `http://x/a.css`)");
}

}  // namespace
}  // namespace zelvar::resource::loader
