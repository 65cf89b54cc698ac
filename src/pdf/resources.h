#pragma once
// A resource name table: each distinct value gets a name made of a fixed
// prefix and a running number (GS1, GS2, ...), so that equal values share one
// name and one entry of the Resources dictionary. Names are made again from
// 1 in every table.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelvar::pdf::resources {

template <class V>
class resources {
 public:
  explicit resources(std::string prefix) : prefix_(std::move(prefix)) {}

  // The value's name, made and recorded when the value is new.
  std::string get_resource_name(const V& value) {
    auto it = map_.find(value);
    if (it != map_.end()) return it->second;
    std::string n = prefix_ + std::to_string(entries_.size() + 1);
    map_.emplace(value, n);
    entries_.emplace_back(n, value);
    return n;
  }
  // The entries in the order the names were made.
  const std::vector<std::pair<std::string, V>>& resources_in_order() const { return entries_; }
  const std::string& prefix() const { return prefix_; }

  friend bool operator==(const resources& a, const resources& b) { return a.entries_ == b.entries_; }

 private:
  std::string prefix_;
  std::map<V, std::string> map_;
  std::vector<std::pair<std::string, V>> entries_;
};

}  // namespace zelvar::pdf::resources
