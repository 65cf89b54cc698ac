// Option processing in process: the settings derived from the table, the
// job the command line builds, and where its output goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "css/props/longhands.h"
#include "css/props/page.h"
#include "frame/options.h"
#include "frame/zelvar_main.h"
#include "log/log.h"
#include "resource/path_parser.h"

namespace zelvar::zelvar_main::options {
namespace {

class string_stream : public log::out_stream {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override {}
  std::string text_;
};

struct processed {
  options result;
  std::string log_text;
};

processed process(const std::vector<std::string>& args, std::string_view program_directory = "/opt/z/bin/") {
  auto stream = std::make_shared<string_stream>();
  const log::log g = log::new_log({}, {}, nullptr, log::console_log::console_log{"zelvar", nullptr, stream});
  auto curdir = path_parser::parse_path(path_parser::path_format::unix_path_format, "/work");
  return {process_options(g, program_directory, *curdir, args), stream->text_};
}

const run& as_run(const processed& p) {
  EXPECT_TRUE(std::holds_alternative<run>(p.result)) << p.log_text;
  return std::get<run>(p.result);
}

const zelvar::job::job& as_job(const processed& p) { return std::get<command::job>(as_run(p).command).job; }

TEST(ProcessOptions, OutputGoesBesideTheSingleInput) {
  struct naming_case {
    const char* input;
    const char* output;
  };
  for (const auto& c : std::vector<naming_case>{{"doc.html", "doc.pdf"},
                                                {"doc.pdf", "doc.pdf.pdf"},
                                                {"README", "README.pdf"},
                                                {"name.", "name.pdf"},
                                                {".hidden", "hidden.pdf"},
                                                {"./doc", "./doc.pdf"},
                                                {"my.dir/file", "my.dir/file.pdf"},
                                                {"dir/.hidden", "dir/hidden.pdf"}}) {
    const auto p = process({c.input});
    const auto* file = std::get_if<zelvar::job::file>(&as_job(p).output_dest);
    ASSERT_NE(file, nullptr) << c.input;
    EXPECT_EQ(file->path.text, c.output) << c.input;
  }
  EXPECT_TRUE(std::holds_alternative<zelvar::job::stdout_>(as_job(process({"-"})).output_dest));
  EXPECT_TRUE(std::holds_alternative<zelvar::job::stdin_>(as_job(process({"-"})).input_documents[0].input_src));
  EXPECT_TRUE(std::holds_alternative<zelvar::job::none>(
      as_job(process({"a.html", "b.html", "--raster-output=p%d.png"})).output_dest));
}

TEST(ProcessOptions, PrefixComesFromTheProgramDirectoryUnlessGiven) {
  EXPECT_EQ(as_run(process({"a.html"}, "/opt/z/bin/")).engine_options.prefix.text, "/opt/z");
  EXPECT_EQ(as_run(process({"a.html"}, ".")).engine_options.prefix.text, "..");
  EXPECT_EQ(as_run(process({"--prefix=/p", "a.html"})).engine_options.prefix.text, "/p");
  EXPECT_EQ(as_run(process({"a.html"})).engine_options.loader_options.http_options.ssl_cacert,
            "/opt/z/etc/curl-ca-bundle.crt");
  // The directory is the real one of the running file, whatever name it was
  // started by.
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string expected(self);
  expected.resize(expected.rfind('/') + 1);
  EXPECT_EQ(program_directory("zelvar"), expected);
  EXPECT_EQ(program_directory("/somewhere/else/zelvar"), expected);
}

TEST(ProcessOptions, NetworkSettings) {
  const auto p40 = process({"--prefetch-threads=40", "a.html"});
  const auto& lo = as_run(p40).engine_options.loader_options;
  EXPECT_EQ(std::get<http::parallel_download_threads>(lo.http_options.parallel_downloads).threads, 16);
  const auto p0 = process({"--prefetch-threads=0", "a.html"});
  const auto& off = as_run(p0).engine_options.loader_options;
  EXPECT_EQ(std::get<http::parallel_download_threads>(off.http_options.parallel_downloads).threads, 0);
  const auto plain = process({"a.html"});
  const auto& dflt = as_run(plain).engine_options.loader_options;
  EXPECT_EQ(std::get<http::parallel_download_threads>(dflt.http_options.parallel_downloads).threads, 6);
  EXPECT_EQ(dflt.http_options.http_timeout, 60);
  EXPECT_EQ(dflt.http_options.http_auth_methods, std::set{http::http_auth_method::basic});

  const auto p = process({"--auth-method= Digest,,NTLM,foo", "--http-timeout=0", "--ssl-cert=c.pem",
                          "--ssl-key=k.pem", "--ssl-cert-type=der", "--no-network", "a.html"});
  const auto& h = as_run(p).engine_options.loader_options.http_options;
  EXPECT_EQ(h.http_auth_methods, (std::set{http::http_auth_method::digest, http::http_auth_method::ntlm}));
  EXPECT_NE(p.log_text.find("warning: unrecognised --auth-method: foo"), std::string::npos);
  EXPECT_FALSE(h.http_timeout);
  ASSERT_TRUE(h.ssl_cert_options);
  EXPECT_EQ(h.ssl_cert_options->ssl_cert, "./c.pem");
  EXPECT_EQ(h.ssl_cert_options->ssl_cert_type, "DER");
  EXPECT_EQ(as_run(p).engine_options.loader_options.network, resource::loader::use_network::dont_use_network);
}

TEST(ProcessOptions, AuthenticationEntries) {
  const auto p = process({"--auth=https://a%20b:p%41ss@example.com:8443/x", "--auth=//u:p@host.test",
                          "--auth=http://u:p@", "--auth-user=me", "--auth-password=pw",
                          "--auth-server=srv.test:8080", "a.html"});
  const auto& patterns = as_run(p).engine_options.loader_options.http_options.auth_patterns;
  ASSERT_EQ(patterns.size(), 3u) << p.log_text;
  EXPECT_EQ(patterns[0].first.pat_scheme, (http::match<std::string>{http::match_exact<std::string>{"https"}}));
  EXPECT_EQ(patterns[0].first.pat_host, (http::match<std::string>{http::match_exact<std::string>{"example.com"}}));
  EXPECT_EQ(patterns[0].first.pat_port, (http::match<std::uint16_t>{http::match_exact<std::uint16_t>{8443}}));
  EXPECT_EQ(patterns[0].second, (http::userpwd{"a b", "pAss"}));
  EXPECT_EQ(patterns[1].first.pat_scheme, (http::match<std::string>{http::match_any{}}));
  EXPECT_EQ(patterns[1].first.pat_port, (http::match<std::uint16_t>{http::match_any{}}));
  EXPECT_EQ(patterns[2].first.pat_host, (http::match<std::string>{http::match_exact<std::string>{"srv.test"}}));
  EXPECT_EQ(patterns[2].first.pat_port, (http::match<std::uint16_t>{http::match_exact<std::uint16_t>{8080}}));
  EXPECT_EQ(patterns[2].second, (http::userpwd{"me", "pw"}));
  EXPECT_NE(p.log_text.find("warning: path ignored in --auth option"), std::string::npos);
  EXPECT_NE(p.log_text.find("warning: --auth option ignored: "), std::string::npos) << p.log_text;

  const auto bad = process({"--auth-user=me", "--auth-server=a:b:c", "a.html"});
  EXPECT_TRUE(as_run(bad).engine_options.loader_options.http_options.auth_patterns.empty());
  EXPECT_NE(bad.log_text.find("warning: --auth-server value is invalid"), std::string::npos);
}

TEST(ProcessOptions, LogAndCaptureSettings) {
  EXPECT_EQ(as_run(process({"--log=f.log", "a.html"})).log_options.log_type, log_type{file_log{"f.log"}});
  EXPECT_EQ(as_run(process({"--server", "--silent", "--log=f", "a.html"})).log_options.log_type,
            log_type(server_log{log::server_log::server_log_type::server_log_quiet, "f"}));
  EXPECT_EQ(as_run(process({"--structured-log=buffered", "a.html"})).log_options.log_type,
            log_type(server_log{log::server_log::server_log_type::server_log_buffered, std::nullopt}));
  EXPECT_EQ(as_run(process({"--control", "--log=f", "--server"})).log_options.log_type,
            log_type(server_log{log::server_log::server_log_type::server_log_buffered, "f"}));
  const auto both = process({"--capture=c", "--replay=r", "-o", "x.pdf"});
  EXPECT_TRUE(std::holds_alternative<resource::replay::replay_none>(
      as_run(both).engine_options.loader_options.replay_options));
  EXPECT_NE(both.log_text.find("--replay and --capture options cannot be specified together: both will be disabled"),
            std::string::npos);
  const auto verbose = process({"--debug", "--no-warn-css", "--warn-css-unknown", "--fail-safe",
                                "--no-fail-missing-glyphs", "a.html"});
  const auto& v = as_run(verbose).log_options;
  EXPECT_EQ(v.log_verbosity.base, log::verbosity_base::debug);
  EXPECT_EQ(v.log_verbosity.options, (std::set{log::verbosity_option::no_warn_css_unsupported,
                                               log::verbosity_option::no_warn_css_other}));
  EXPECT_TRUE(v.log_fail_opts.fail_dropped_content);
  EXPECT_FALSE(v.log_fail_opts.fail_missing_glyphs);
}

TEST(ProcessOptions, InputOptions) {
  const auto p = process({"-i", "HTML4", "--media=SCREEN", "-s", "a.css", "--script=s.js", "--max-passes=0",
                          "--xinclude", "--iframes", "--baseurl=http://base.test/", "-j", "a.html"});
  const auto& o = as_job(p).input_documents.at(0).input_options;
  EXPECT_EQ(o.input_doctype, doctype::doctype::html4);
  EXPECT_EQ(o.doc_style_info.media_type, "screen");
  ASSERT_EQ(o.doc_style_info.user_style_sheets.size(), 1u);
  EXPECT_EQ(*o.doc_style_info.user_style_sheets[0], resource::locator::parse_command_line("a.css"));
  EXPECT_EQ(o.doc_style_info.maybe_max_passes, 1);
  EXPECT_NE(p.log_text.find("error: invalid value for option `--max-passes'"), std::string::npos);
  EXPECT_TRUE(o.doc_style_info.use_author_scripts);
  EXPECT_TRUE(o.xml_options.process_xinclude.value);
  EXPECT_TRUE(o.xml_options.xml_external_resources.value);
  EXPECT_TRUE(o.html_options.iframes);
  EXPECT_TRUE(o.input_base);

  const auto no_xxe_run = process({"--xinclude", "--no-xxe", "-i", "autodetect", "a.html"});
  const auto& no_xxe = as_job(no_xxe_run);
  EXPECT_FALSE(no_xxe.input_documents[0].input_options.xml_options.xml_external_resources.value);
  EXPECT_FALSE(no_xxe.input_documents[0].input_options.input_doctype);
  EXPECT_EQ(as_job(process({"-i", "svg", "a"})).input_documents[0].input_options.input_doctype,
            doctype::doctype::xml);
}

// The page declarations of a job, or none.
const css::page::page_declarations* page_decls(const processed& p) {
  return as_job(p).input_documents.at(0).input_options.doc_style_info.cmdline_pdecls.get();
}

css::box::spec_margin points(double pt) { return css::box::spec_length{css::units::points{pt}}; }

template <class Decl>
css::page::page_property margin(double pt) {
  using spec = css::property::spec<css::box::spec_margin>;
  return css::page::alt::style_prop{css::property::property{Decl{spec{spec::value{points(pt)}}}}};
}

TEST(ProcessOptions, PageSizeAndMarginBecomeUserPageDeclarations) {
  namespace prop = css::property;
  const double user_weight = css::declaration_weight(1, css::specific{}, 0);
  const auto p = process({"--page-size=A4 landscape", "--page-margin=1in 2in 3in 4in", "a.html"});
  const auto* decls = page_decls(p);
  ASSERT_TRUE(decls) << p.log_text;
  ASSERT_EQ(decls->list.size(), 5u);
  for (const auto& d : decls->list) EXPECT_EQ(d.weight, user_weight);
  using paper_spec = prop::spec<css::page::paper>;
  const auto* size = std::get_if<css::page::alt::size>(&decls->list[0].decl);
  ASSERT_TRUE(size);
  const auto* paper = std::get_if<paper_spec::value>(&size->spec.v);
  ASSERT_TRUE(paper);
  EXPECT_NEAR(paper->typed.paper_width, 841.8897637795276, 1e-9);
  EXPECT_NEAR(paper->typed.paper_height, 595.2755905511812, 1e-9);
  EXPECT_EQ(decls->list[1].decl, margin<prop::margin_top>(72));
  EXPECT_EQ(decls->list[2].decl, margin<prop::margin_bottom>(216));
  EXPECT_EQ(decls->list[3].decl, margin<prop::margin_right>(144));
  EXPECT_EQ(decls->list[4].decl, margin<prop::margin_left>(288));

  // Mirrored margins: the second side is the outside, the fourth the inside.
  const auto mirrored = process({"--page-margin=1in 2in 3in 4in", "--mirror-margins", "a.html"});
  ASSERT_TRUE(page_decls(mirrored));
  ASSERT_EQ(page_decls(mirrored)->list.size(), 4u);
  EXPECT_EQ(page_decls(mirrored)->list[2].decl, margin<prop::margin_outside>(144));
  EXPECT_EQ(page_decls(mirrored)->list[3].decl, margin<prop::margin_inside>(288));

  EXPECT_FALSE(page_decls(process({"a.html"})));
}

TEST(ProcessOptions, UnusablePageOptionsAreReportedAndLeftOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"--page-size=A99", "warning: invalid --page-size: A99\n"},
      {"--page-size=10em 5em", "warning: invalid --page-size: 10em 5em\n"},
      {"--page-size=a4;", "warning: invalid --page-size: a4;\n"},
      {"--page-size=", "warning: invalid --page-size:"},
      {"--page-margin=1px 2px 3px 4px 5px", "warning: invalid --page-margin: 1px 2px 3px 4px 5px\n"},
      {"--page-margin=red", "warning: invalid --page-margin: red\n"},
      {"--page-margin=1cm !important", "warning: invalid --page-margin: 1cm !important\n"},
  };
  for (const auto& [option, warning] : cases) {
    const auto p = process({option, "a.html"});
    EXPECT_NE(p.log_text.find(warning), std::string::npos) << option << ": " << p.log_text;
    EXPECT_FALSE(page_decls(p)) << option;
  }
}

TEST(ProcessOptions, ResultChoice) {
  EXPECT_TRUE(std::holds_alternative<help>(process({"--credits", "--help", "--version"}).result));
  EXPECT_TRUE(std::holds_alternative<credits>(process({"--credits", "--version"}).result));
  EXPECT_TRUE(std::holds_alternative<command::version>(as_run(process({"--version", "--shell"})).command));
  EXPECT_EQ(std::get<command::scanfonts>(as_run(process({"--scanfonts", "a.ttf", "b.otf"})).command).files,
            (std::vector<std::string>{"a.ttf", "b.otf"}));
  const auto replay = std::get<command::replay>(as_run(process({"--replay=cap", "-o", "-"})).command);
  EXPECT_EQ(replay.directory, "cap");
  EXPECT_EQ(replay.output, zelvar::job::output_dest{zelvar::job::stdout_{}});
  EXPECT_EQ(std::get<unknown>(process({"a", "b"}).result).arguments, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(as_job(process({"a", "b", "-o", "out.pdf"})).input_documents.size(), 2u);
}

}  // namespace
}  // namespace zelvar::zelvar_main::options
