#pragma once
// The small synchronised cells that the log, the thread pool and the loader
// share: a counting semaphore, a single-value cell that blocks its readers
// until it is full, an unbounded first-in first-out channel, and a plain
// mutable cell. They are thin layers over the standard primitives, so that
// every user speaks of the same operations.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace zelvar::sync {

// A counting semaphore. wait blocks while the count is 0, then takes one;
// signal gives one back and wakes one waiter. It is a count under a mutex
// rather than std::counting_semaphore: the standard library we build with can
// lose a wake-up there under contention and leave a waiter asleep for good
// with the count above 0, which hung the thread pool's condition variable.
class semaphore {
 public:
  explicit semaphore(std::ptrdiff_t count) : count_(count < 0 ? 0 : count) {}
  semaphore(const semaphore&) = delete;
  semaphore& operator=(const semaphore&) = delete;

  void wait() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return count_ > 0; });
    --count_;
  }
  // Notifies with the mutex held, so a waiter cannot return and free the
  // semaphore before signal has finished with it.
  void signal() {
    std::lock_guard lock(mutex_);
    ++count_;
    available_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::ptrdiff_t count_;
};

// A cell that is empty or holds one value. take and read block until it is
// full; put blocks until it is empty. Every operation is safe from any thread.
template <class T>
class sync_cell {
 public:
  sync_cell() = default;
  explicit sync_cell(T value) : value_(std::move(value)) {}
  sync_cell(const sync_cell&) = delete;
  sync_cell& operator=(const sync_cell&) = delete;

  T take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return value_.has_value(); });
    T out = std::move(*value_);
    value_.reset();
    changed_.notify_all();
    return out;
  }

  void put(T value) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !value_.has_value(); });
    value_.emplace(std::move(value));
    changed_.notify_all();
  }

  // The value, left in the cell for other readers.
  T read() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return value_.has_value(); });
    return *value_;
  }

  std::optional<T> try_take() {
    std::lock_guard lock(mutex_);
    if (!value_) return std::nullopt;
    std::optional<T> out = std::move(value_);
    value_.reset();
    changed_.notify_all();
    return out;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<T> value_;
};

// An unbounded first-in first-out channel: put never blocks, take waits for
// a value.
template <class T>
class channel {
 public:
  channel() = default;
  channel(const channel&) = delete;
  channel& operator=(const channel&) = delete;

  void put(T value) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(value));
    }
    arrived_.notify_one();
  }

  T take() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return !items_.empty(); });
    T out = std::move(items_.front());
    items_.pop_front();
    return out;
  }

  std::optional<T> try_take() {
    std::optional<T> out;
    std::lock_guard lock(mutex_);
    if (!items_.empty()) {
      out.emplace(std::move(items_.front()));
      items_.pop_front();
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<T> items_;
};

// A plain mutable cell with no synchronisation of its own; its users guard it.
template <class T>
class mutvar {
 public:
  mutvar() = default;
  explicit mutvar(T value) : value_(std::move(value)) {}

  const T& get() const { return value_; }
  void set(T value) { value_ = std::move(value); }

 private:
  T value_{};
};

}  // namespace zelvar::sync
