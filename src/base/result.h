#pragma once
// The result of an operation that can fail in an expected way: a value, or an
// error carrying the message text. Expected failures cross module borders as
// results; broken invariants throw (see abort.h).
#include <string>
#include <utility>
#include <variant>

namespace zelvar {

struct error {
  std::string message;
  friend bool operator==(const error&, const error&) = default;
};

inline error make_error(std::string message) { return error{std::move(message)}; }

[[noreturn]] void result_value_of_error(const std::string& message);

template <class T>
class [[nodiscard]] result {
 public:
  result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  result(error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { check(); return std::get<0>(v_); }
  const T& value() const& { check(); return std::get<0>(v_); }
  T&& value() && { check(); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
  }

  // The error; only meaningful when !ok().
  const error& err() const { return std::get<1>(v_); }
  const std::string& message() const { return std::get<1>(v_).message; }

  friend bool operator==(const result&, const result&) = default;

 private:
  void check() const {
    if (!ok()) result_value_of_error(std::get<1>(v_).message);
  }
  std::variant<T, error> v_;
};

template <>
class [[nodiscard]] result<void> {
 public:
  result() = default;
  result(error e) : failed_(true), e_(std::move(e)) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const error& err() const { return e_; }
  const std::string& message() const { return e_.message; }
  friend bool operator==(const result&, const result&) = default;

 private:
  bool failed_ = false;
  error e_;
};

}  // namespace zelvar
