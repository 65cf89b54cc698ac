// bench-libs: zelvar_resource zelvar_curl zelvar_log zelvar_base
// bench-sources: tests/resource_loader/test_server.cpp
// A page of 40 resources from a loopback server that takes 50 ms for each:
// loaded one after another, and with the page's references prefetched on a
// pool of 10 download threads before the loads ask for them. The parallel
// run should take about a tenth of the sequential one.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "curl/curl_ssl_lock.h"
#include "log/log.h"
#include "resource/loader.h"
#include "test_server.h"
#include "base/thread_pool.h"

namespace {

using namespace zelvar;
namespace loader = zelvar::resource::loader;
namespace loc = zelvar::resource::locator;

constexpr int page_resources = 40;
constexpr int delay_ms = 50;

test::test_server& server() {
  static test::test_server s([](const test::http_request& req) {
    return test::http_reply{200, {{"Content-Type", "image/png"}}, "resource " + req.path, delay_ms};
  });
  return s;
}

log::log quiet_log() { return log::new_log({}, log::verbosity{}, nullptr, log::no_stderr_log{}); }

loader::loader new_page_loader(const log::log& g, int threads) {
  auto options = loader::default_loader_options("zelvar-bench", loader::use_network::use_network,
                                                loader::local_files::use_local_files{});
  options.http_options.parallel_downloads = http::parallel_download_threads{threads};
  auto made = loader::new_loader(g, options, {"/opt/zelvar"}, {"/opt/zelvar"}, {});
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

void load_page(const log::log& g, const loader::loader& l, benchmark::State& state) {
  for (int i = 0; i < page_resources; ++i)
    loader::prefetch(g, l, loc::parse_command_line(server().url("/img/" + std::to_string(i) + ".png")));
  for (int i = 0; i < page_resources; ++i) {
    auto r = loader::load_bytes(g, l, loader::resource_description::image,
                                loc::parse_command_line(server().url("/img/" + std::to_string(i) + ".png")));
    if (!loader::is_ok(r)) state.SkipWithError(std::get<loader::load_error>(r).message.c_str());
  }
}

void BM_PageSequential(benchmark::State& state) {
  auto g = quiet_log();
  for (auto _ : state) {
    auto l = new_page_loader(g, 0);
    load_page(g, l, state);
    loader::free(l);
  }
}

void BM_PageParallel(benchmark::State& state) {
  auto g = quiet_log();
  int threads = static_cast<int>(state.range(0));
  // As at start-up: parallel downloads only where the TLS library allows.
  bool tls_ok = std::holds_alternative<curl_ssl_lock::ok>(curl_ssl_lock::init(g));
  for (auto _ : state) {
    auto base = new_page_loader(g, threads);
    if (!tls_ok) base = loader::make_sequential(base);
    thread_pool::thread_pool pool(threads);
    auto l = loader::make_parallel(g, pool, base);
    load_page(g, l, state);
    loader::free_parallel(l);
    loader::free(base);
  }
  curl_ssl_lock::cleanup();
}

}  // namespace

BENCHMARK(BM_PageSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageParallel)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
