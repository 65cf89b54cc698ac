#pragma once
// A working list borrowed from the thread for the length of one call: the
// walks of text into spans run once per paragraph, and their stacks and
// lists would otherwise be allocated and freed every time. The list comes
// empty; a call made while another holds the thread's list gets a fresh
// one. A list grown past `keep` elements is freed rather than kept, so that
// one huge paragraph leaves no large list behind.
#include <cstddef>
#include <vector>

namespace zelvar::prepack {

template <class T, std::size_t keep = 4096>
class scratch_vector {
 public:
  scratch_vector() { v_.swap(slot()); }
  ~scratch_vector() {
    if (v_.capacity() > keep) return;
    v_.clear();
    v_.swap(slot());
  }
  scratch_vector(const scratch_vector&) = delete;
  scratch_vector& operator=(const scratch_vector&) = delete;

  std::vector<T>& operator*() { return v_; }
  std::vector<T>* operator->() { return &v_; }

 private:
  static std::vector<T>& slot() {
    thread_local std::vector<T> s;
    return s;
  }
  std::vector<T> v_;
};

}  // namespace zelvar::prepack
