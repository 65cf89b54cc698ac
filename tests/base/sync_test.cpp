/*
 * Exercises the blocking primitives across real threads, then the identity and casts of mutable
 * cells. A sync_cell holds at most one value, so put and take wait for each other, while a channel
 * queues values in order. The condvar carries its own lock, and shared flags are changed under it.
 * Tests learn that a thread is waiting by polling a flag under that lock: the waiter sets it
 * before wait, which releases the lock.
 */
#include "base/sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/abort.h"
#include "base/aligned_mutvar.h"
#include "base/condvar.h"

using namespace zelvar;

TEST(SyncCell, TakePutReadTryTake) {
  sync::sync_cell<int> cell;
  EXPECT_FALSE(cell.try_take().has_value());
  cell.put(1);
  EXPECT_EQ(cell.read(), 1);
  EXPECT_EQ(cell.read(), 1);  // reading leaves the value
  EXPECT_EQ(cell.try_take(), 1);
  EXPECT_FALSE(cell.try_take().has_value());

  // put on a full cell waits until it is emptied; take on an empty cell waits
  // until it is filled.
  sync::sync_cell<int> full(10);
  // The cell already holds 10, so 20 can enter only after the first take. The main thread
  // therefore sees 10 and then 20, whichever thread runs first.
  std::thread writer([&] { full.put(20); });
  EXPECT_EQ(full.take(), 10);
  EXPECT_EQ(full.take(), 20);
  writer.join();
}

TEST(Channel, FirstInFirstOut) {
  sync::channel<int> ch;
  EXPECT_FALSE(ch.try_take().has_value());
  ch.put(1);
  ch.put(2);
  EXPECT_EQ(ch.take(), 1);
  EXPECT_EQ(ch.try_take(), 2);
  std::thread producer([&] { ch.put(3); });
  EXPECT_EQ(ch.take(), 3);
  producer.join();
}

TEST(Condvar, BroadcastWithoutWaitersIsNotRemembered) {
  condvar::condvar cv;
  bool waiting = false, sent = false, sent_seen_on_wake = false;
  cv.lock();
  // If this broadcast were stored, the later wait would return at once, while sent is still false.
  cv.broadcast();
  cv.unlock();
  std::thread waiter([&] {
    cv.lock();
    waiting = true;
    cv.wait();  // one wait, no loop: an early wake-up shows in sent_seen_on_wake
    sent_seen_on_wake = sent;
    cv.unlock();
  });
  for (;;) {
    cv.lock();
    // The break leaves with the lock held, so sent is set and the signal given before the waiter
    // can run again.
    if (waiting) break;  // the waiter is on the list once it released the lock
    cv.unlock();
    std::this_thread::yield();
  }
  sent = true;
  cv.signal();
  cv.unlock();
  waiter.join();
  EXPECT_TRUE(sent_seen_on_wake);
}

TEST(Condvar, SignalsWakeInWaitingOrder) {
  condvar::condvar cv;
  int started = 0;
  std::vector<int> woken;
  std::vector<std::thread> threads;
  auto wait_until = [&](auto done) {
    for (;;) {
      cv.lock();
      bool ok = done();
      cv.unlock();
      if (ok) return;
      std::this_thread::yield();
    }
  };
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      cv.lock();
      ++started;
      cv.wait();
      woken.push_back(i);
      cv.unlock();
    });
    // The next thread starts only once this one is counted. The count becomes visible when wait
    // gives up the lock, so the threads join the waiting list as 0, 1, 2.
    wait_until([&] { return started == i + 1; });
  }
  for (std::size_t k = 0; k < 3; ++k) {
    cv.lock();
    cv.signal();
    cv.unlock();
    // Each woken thread must record itself before the next signal. Otherwise two of them could
    // race for the lock and swap places in woken.
    wait_until([&] { return woken.size() == k + 1; });
    EXPECT_EQ(woken[k], static_cast<int>(k));
  }
  for (auto& t : threads) t.join();
}

TEST(Condvar, BroadcastWakesEveryWaiter) {
  condvar::condvar cv;
  int generation = 0, waiting = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      cv.lock();
      ++waiting;
      while (generation == 0) cv.wait();
      cv.unlock();
    });
  }
  for (;;) {
    cv.lock();
    // Leaving with the lock held keeps all four threads in wait until generation has changed and
    // the broadcast is sent.
    if (waiting == 4) break;
    cv.unlock();
    std::this_thread::yield();
  }
  generation = 1;
  cv.broadcast();
  cv.unlock();
  for (auto& t : threads) t.join();
}

TEST(AlignedMutvar, IdentityOrderAndCasts) {
  auto a = aligned_mutvar::new_mutvar<long>(5);
  auto b = aligned_mutvar::new_mutvar<long>(5);
  EXPECT_EQ(aligned_mutvar::get_mutvar(a), 5);
  aligned_mutvar::set_mutvar(a, 7L);
  EXPECT_EQ(aligned_mutvar::get_mutvar(a), 7);
  EXPECT_EQ(a, a);
  EXPECT_NE(a, b);  // equal contents, different cells
  // Exactly one of the two orders holds for different cells, whatever they contain.
  EXPECT_TRUE((a < b) != (b < a));

  sync::mutvar<long> plain(3);
  // The cast makes no copy: a write through view shows in plain, and casting back gives the same
  // address.
  auto view = aligned_mutvar::cast_from_mutvar(plain);
  aligned_mutvar::set_mutvar(view, 4L);
  EXPECT_EQ(plain.get(), 4);
  EXPECT_EQ(&aligned_mutvar::cast_to_mutvar(view), &plain);

  // The array starts on an eight-byte boundary, so the second element falls off it and the cast
  // refuses that element.
  alignas(8) sync::mutvar<char> bytes[2];
  EXPECT_THROW(aligned_mutvar::cast_from_mutvar(bytes[1]), abort::program_error);
}
