// bench-libs: zelvar_css_sheets
// Tokeniser and sheet parser speed, in bytes per second, over a generated
// 5 MB sheet shaped like a CSS framework (utility classes, components,
// vendor-prefixed declarations, comments) and over the sheets that Debian's
// framework packages install, when present.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "css/sheets/sheet.h"
#include "css/syntax/css_lexer.h"
#include "log/lock.h"
#include "log/server_log.h"
#include "resource/loader.h"

namespace {

using namespace zelvar;

// Two benchmark bodies, one that pulls tokens and one that parses whole sheets, run over texts
// held in function-local statics. Each text is built on first use, as an argument evaluated before
// the timed loop, so generation and file reading stay out of the measurements and repeated runs
// share one copy. The parse path also needs a log and a loader, which are set up once per run,
// while the parser environment is renewed in every iteration. Both bodies report iterations times
// text size, which the library turns into a rate.
const std::string& framework_sheet() {
  static const std::string sheet = [] {
    std::string s = "@charset \"UTF-8\";\n/*! A framework-like sheet */\n:root { --blue: #007bff; --gap: 1rem }\n";
    int i = 0;
    // The size is tested only between rounds, so the text ends on a complete block and slightly
    // exceeds 5,242,880 bytes.
    while (s.size() < 5u * 1024 * 1024) {
      const std::string n = std::to_string(i++);
      s += ".m-" + n + " { margin: " + n + "px !important }\n";
      s += ".btn-" + n + ", .btn-" + n + ":hover, a.btn-" + n + ":not(.disabled) > span {\n"
           "  display: inline-block; padding: .375rem .75rem; font-size: 1rem; line-height: 1.5;\n"
           "  color: #212529; background-color: rgba(0, 123, 255, .5); border: 1px solid transparent;\n"
           "  -webkit-transition: color .15s ease-in-out; transition: color .15s ease-in-out;\n"
           "  -webkit-user-select: none; user-select: none; width: calc(100% - 2 * var(--gap));\n}\n";
      s += "/* component " + n + " */\n.card-" + n + " > .list-group:first-child .list-group-item:first-child "
           "{ border-top-left-radius: .25rem; border-top-right-radius: .25rem }\n";
      s += "@page :left { margin-left: " + n + "mm }\n";
    }
    return s;
  }();
  return sheet;
}

// Walks the text by feeding each result's offset and line back into the next call. End of input is
// the only exit, and that final token is not counted.
void tokenise(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // One buffer serves every token of a pass, so its construction is paid once per iteration, not
    // per token.
    stringbuf::stringbuf buf(8);
    css_lexer::lex_offset ofs = 0;
    css_lexer::lex_line line = 1;
    std::size_t n = 0;
    for (;;) {
      auto r = css_lexer::next_token(text, ofs, line, buf);
      if (r.tok.kind == css_lexer::kind::eof) break;
      ofs = r.offset;
      line = r.line;
      ++n;
    }
    // Using the count keeps the optimiser from discarding the loop's work.
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// A quiet log and a loader that reads nothing: the sheets import nothing.
struct loading {
  log::log g;
  resource::loader::loader loader;
  loading() {
    auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                  log::lock::new_lock());
    // The log has to exist before the loader, which is built with it.
    g = log::new_log(log::fail_opts{}, log::verbosity{}, nullptr, server);
    namespace ld = resource::loader;
    auto options = ld::default_loader_options("zelvar-bench", ld::use_network::dont_use_network,
                                              ld::local_files::dont_use_local_files{});
    loader = *ld::new_loader(g, options, {"/nonexistent"}, {"/nonexistent"}, {});
  }
  // The body runs before the members are destroyed, so the log is still alive while the loader is
  // freed.
  ~loading() { resource::loader::free(loader); }
};

void parse(benchmark::State& state, const std::string& text) {
  loading fx;
  const css::parser::sheet_loader sl{fx.g, fx.loader};
  const auto base = resource::locator::parse_absolute("file:///bench.css");
  for (auto _ : state) {
    // A fresh environment each time keeps one iteration's rules from piling up in the next; its
    // construction is therefore part of the measured time.
    css::parser::env e = css::parser::new_env(css::media::default_media_params("print", false));
    css::parser::parse_sheet(sl, css::origin::author, {}, base, log::filename{"bench.css"}, text, e);
    benchmark::DoNotOptimize(e.index);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_TokeniseFramework(benchmark::State& state) { tokenise(state, framework_sheet()); }
void BM_ParseFramework(benchmark::State& state) { parse(state, framework_sheet()); }
BENCHMARK(BM_TokeniseFramework)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFramework)->Unit(benchmark::kMillisecond);

// The installed framework sheets, concatenated; an empty text when absent.
const std::string& debian_sheets() {
  static const std::string text = [] {
    std::string s;
    for (const char* path : {"/usr/share/nodejs/bootstrap/dist/css/bootstrap.css",
                             "/usr/share/javascript/jquery-ui/themes/base/jquery-ui.css",
                             "/usr/share/fonts-font-awesome/css/font-awesome.css",
                             "/usr/share/nodejs/normalize.css/normalize.css"}) {
      // A path that cannot be opened contributes no characters, and the stream objects are new for
      // each path, so its failure does not affect later ones.
      std::ifstream in(path, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      // The newline is added even for a missing file, so with none installed the text is four
      // bytes long, not empty.
      s += content.str() + "\n";
    }
    return s;
  }();
  return text;
}

void BM_ParseDebianSheets(benchmark::State& state) {
  // A size threshold, since an emptiness test would miss those newlines. Returning before the loop
  // leaves the run reported as an error.
  if (debian_sheets().size() < 1000) {
    state.SkipWithError("the Debian framework sheets are not installed");
    return;
  }
  parse(state, debian_sheets());
}
BENCHMARK(BM_ParseDebianSheets)->Unit(benchmark::kMillisecond);

}  // namespace
