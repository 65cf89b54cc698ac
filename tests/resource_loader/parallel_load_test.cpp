// Downloads on the job's pool: at most one request per worker at a time,
// each URL requested once whoever asks first, and a cache and queue that
// stay consistent when tasks fail or are cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/abort.h"
#include "resource/loader.h"
#include "support.h"
#include "test_server.h"
#include "base/thread_pool.h"

namespace zelvar::resource::loader {
namespace {

namespace loc = zelvar::resource::locator;
using test::captured_log;
using test::http_reply;
using test::load_text;
using test::make_loader;
using test::options_with;
using test::test_server;

// /res/N answers "body N" after a short delay; /missing is a 404.
http_reply delayed_site(const test::http_request& req) {
  // rfind with position 0 tests for a prefix. "/res/" has five characters, so substr(5) leaves the
  // number: /res/7 answers "body 7". The delay of 60 ms lets requests overlap.
  if (req.path.rfind("/res/", 0) == 0) return {200, {{"Content-Type", "text/plain"}}, "body " + req.path.substr(5), 60};
  // The longer delay gives tests time to act while this request is still in progress.
  if (req.path == "/slow") return {200, {}, "slow", 400};
  return {404, {}, "missing"};
}

loader network_loader(const log::log& g, int threads) {
  auto options = options_with(use_network::use_network, local_files::use_local_files{});
  options.http_options = default_http_options("zelvar-test");
  options.http_options.parallel_downloads = http::parallel_download_threads{threads};
  return make_loader(g, options);
}

// Valid only for a loader that make_parallel has set up with network on, since it dereferences the
// parallel side. The reference points into the loader, which must outlive it.
const network_loader_parallel& parallel_side(const loader& l) {
  return *std::get<yes_network>(l.loader_network).net.netloader_parallel;
}

// Returns the cache by value, so later downloads do not change what a test is looking at.
resource_cache cache_of(const loader& l) { return std::get<yes_network>(l.loader_network).net.netloader_cache->read(); }

// A job's set-up: the pool sized to the thread count, the loader made
// parallel, and the parallel side released at the end.
struct parallel_job {
  // Member order matters: base is built from log.g, so log has to come first, and make_parallel
  // needs log, pool and base complete before l can be assigned.
  captured_log log;
  loader base;
  thread_pool::thread_pool pool;
  loader l;
  explicit parallel_job(int threads) : base(network_loader(log.g, threads)), pool(threads) {
    l = make_parallel(log.g, pool, base);
  }
  ~parallel_job() {
    // The parallel side has to go before the base loader is freed; free refuses a loader that is
    // still parallel.
    free_parallel(l);
    free(base);
  }
};

TEST(ParallelLoad, AtMostOneRequestPerWorkerAndEachUrlOnce) {
  test_server server(delayed_site);
  parallel_job job(4);
  ASSERT_TRUE(can_prefetch(job.l));
  const int count = 24;
  auto target = [&](int i) { return loc::parse_command_line(server.url("/res/" + std::to_string(i))); };
  // Queues all 24 downloads on four workers, so most of them are still waiting when the loading
  // threads start.
  for (int i = 0; i < count; ++i) prefetch(job.log.g, job.l, target(i));
  // Three threads load every resource at once, some already on their way.
  std::vector<std::vector<std::string>> seen(3);
  // Each thread appends to its own element of seen, which was sized beforehand, so the results
  // need no lock.
  std::vector<std::thread> loaders;
  for (int t = 0; t < 3; ++t)
    loaders.emplace_back([&, t] {
      // Runs from the last URL to the first, against the order of the prefetches, so that loads
      // meet downloads that are queued, running and finished.
      for (int i = count - 1; i >= 0; --i)
        seen[t].push_back(load_text(job.log.g, job.l, target(i)));
    });
  for (auto& t : loaders) t.join();
  // Results were stored in reverse: with 24 resources, index 0 holds "body 23" and index 23 holds
  // "body 0".
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < count; ++i) EXPECT_EQ(seen[t][i], "body " + std::to_string(count - 1 - i));
  // Four is the size of the pool. The lower bound shows that downloads really overlapped, without
  // which the upper one would prove little.
  EXPECT_LE(server.max_concurrent(), 4);
  EXPECT_GE(server.max_concurrent(), 2);
  for (int i = 0; i < count; ++i) EXPECT_EQ(server.count_for("/res/" + std::to_string(i)), 1) << i;
  // There were 24 prefetches and 72 loads, yet the server saw 24 requests in total.
  EXPECT_EQ(server.request_count(), count);
  EXPECT_TRUE(parallel_side(job.l).par_queued_map->read().empty());
  EXPECT_EQ(cache_of(job.l).size(), static_cast<std::size_t>(count));
}

TEST(ParallelLoad, LoadWaitsForTheQueuedPrefetch) {
  test_server server(delayed_site);
  parallel_job job(2);
  auto target = loc::parse_command_line(server.url("/slow"));
  prefetch(job.log.g, job.l, target);
  EXPECT_NE(job.log.text().find("prefetching resource: " + server.url("/slow")), std::string::npos);
  // The load joins the download already under way: it returns the body, and the server has still
  // counted a single request.
  EXPECT_EQ(load_text(job.log.g, job.l, target), "slow");
  EXPECT_EQ(server.count_for("/slow"), 1);
  // Already cached: a second prefetch does nothing and says nothing.
  std::string before = job.log.text();
  prefetch(job.log.g, job.l, target);
  // Waiting first gives a wrongly queued task the time to run and leave its trace in the log and
  // the request count.
  thread_pool::wait_until_finished(job.pool);
  EXPECT_EQ(job.log.text(), before);
  EXPECT_EQ(server.count_for("/slow"), 1);
}

// A failed download is stored like a successful one, so that later loads repeat the same error
// without asking the server again.
TEST(ParallelLoad, FailuresAreCachedAndLeaveNoQueuedEntry) {
  test_server server(delayed_site);
  parallel_job job(2);
  auto target = loc::parse_command_line(server.url("/missing"));
  prefetch(job.log.g, job.l, target);
  thread_pool::wait_until_finished(job.pool);
  EXPECT_TRUE(parallel_side(job.l).par_queued_map->read().empty());
  auto cache = cache_of(job.l);
  // The cache is keyed by the URL's text. The check must stop the test when the entry is absent,
  // because at() would throw on the next line.
  ASSERT_EQ(cache.count(server.url("/missing")), 1u);
  EXPECT_EQ(std::get<maybe_resource_error>(cache.at(server.url("/missing"))).status, 404);
  std::string first = load_text(job.log.g, job.l, target);
  EXPECT_EQ(first.rfind("error: ", 0), 0u) << first;
  EXPECT_EQ(load_text(job.log.g, job.l, target), first);
  EXPECT_EQ(server.count_for("/missing"), 1);
  EXPECT_NE(job.log.text().find("[thread] error loading " + server.url("/missing")), std::string::npos);
}

TEST(ParallelLoad, CancelledDownloadIsForgottenAndLoadsAgain) {
  test_server server(delayed_site);
  // A single worker lets the first download hold up the second one for certain.
  parallel_job job(1);
  auto busy = loc::parse_command_line(server.url("/slow"));
  auto target = loc::parse_command_line(server.url("/res/7"));
  // The server records a request before it delays the answer, so the loop below ends once the
  // worker is busy with /slow. Cancelling earlier could drop that task as well.
  prefetch(job.log.g, job.l, busy);
  while (server.count_for("/slow") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  prefetch(job.log.g, job.l, target);
  // The only worker is busy, so the second prefetch is still queued.
  thread_pool::cancel_queued_tasks(job.pool);
  // The first load after cancelling reports it, and the entry is then forgotten instead of cached
  // as a failure, so the next load starts a fresh download.
  EXPECT_EQ(load_text(job.log.g, job.l, target), "error: cancelled");
  EXPECT_EQ(cache_of(job.l).count(server.url("/res/7")), 0u);
  EXPECT_EQ(load_text(job.log.g, job.l, target), "body 7");
  thread_pool::wait_until_finished(job.pool);
  EXPECT_TRUE(parallel_side(job.l).par_queued_map->read().empty());
  // One request in total: the cancelled task never reached the server, and the one counted belongs
  // to the second load.
  EXPECT_EQ(server.count_for("/res/7"), 1);
  EXPECT_EQ(server.count_for("/slow"), 1);
}

TEST(ParallelLoad, SequentialLoadersNeverQueueDownloads) {
  test_server server(delayed_site);
  captured_log log;
  // Covers both ways to be sequential: no threads in the options, and three threads switched off
  // afterwards by make_sequential.
  for (int threads : {0, 3}) {
    auto l = network_loader(log.g, threads);
    if (threads) l = make_sequential(l);
    EXPECT_FALSE(can_prefetch(l));
    prefetch(log.g, l, loc::parse_command_line(server.url("/res/1")));
    EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(server.url("/res/2"))), "body 2");
    free(l);
  }
  // The prefetch of /res/1 was dropped without a request, while /res/2 loaded without the pool.
  EXPECT_EQ(server.count_for("/res/1"), 0);
  EXPECT_EQ(log.text().find("[thread]"), std::string::npos);
}

TEST(ParallelLoad, LifeCycleMisuseRaises) {
  parallel_job job(2);
  // The loader already has a parallel side, so adding a second one raises. So does freeing it
  // before free_parallel has run.
  EXPECT_THROW(make_parallel(job.log.g, job.pool, job.l), abort::program_error);
  EXPECT_THROW(free(job.l), abort::program_error);
  // A clone loads sequentially and frees like any other.
  auto c = clone(job.l);
  ASSERT_TRUE(c);
  EXPECT_FALSE(can_prefetch(*c));
  free(*c);

  captured_log log;
  auto offline = make_loader(log.g, options_with(use_network::dont_use_network, local_files::use_local_files{}));
  // Without network there is nothing to run in parallel, so the loader still cannot prefetch, and
  // free_parallel accepts it all the same.
  auto same = make_parallel(log.g, job.pool, offline);
  EXPECT_FALSE(can_prefetch(same));
  free_parallel(same);
  free(same);
}

TEST(ParallelLoad, PrefetchIgnoresWhatIsNotOnTheWeb) {
  parallel_job job(2);
  prefetch(job.log.g, job.l, loc::parse_command_line("/tmp/nothing-here.css"));
  prefetch(job.log.g, job.l, loc::parse_command_line("data:,x"));
  // Lets any task that was queued by mistake finish before the cache and the log are found empty.
  thread_pool::wait_until_finished(job.pool);
  EXPECT_TRUE(cache_of(job.l).empty());
  EXPECT_EQ(job.log.text().find("prefetching"), std::string::npos);
}

}  // namespace
}  // namespace zelvar::resource::loader
