#pragma once
// The handle of one piece of taggable content: a mutable cell that the
// structure writer fills in when the content is written (its marked-content
// identifier). Handles compare by the identity of the cell; the null handle
// orders first.
#include <compare>
#include <functional>
#include <memory>

namespace zelvar::pdf::content_item {

// The item's state; the structure writer owns its fields.
struct content_item_state {};

class content_item {
 public:
  content_item() = default;  // content_item_null
  static content_item make() { return content_item(std::make_shared<content_item_state>()); }

  bool is_null() const { return !cell_; }
  const std::shared_ptr<content_item_state>& cell() const { return cell_; }

  friend bool operator==(const content_item& a, const content_item& b) { return a.cell_ == b.cell_; }
  friend std::strong_ordering operator<=>(const content_item& a, const content_item& b) {
    return std::compare_three_way{}(a.cell_.get(), b.cell_.get());
  }

 private:
  explicit content_item(std::shared_ptr<content_item_state> c) : cell_(std::move(c)) {}
  std::shared_ptr<content_item_state> cell_;
};

}  // namespace zelvar::pdf::content_item
