#pragma once
// PDF actions and the dictionaries they become, optionally chained under
// "Next". Nothing is written here.
#include <compare>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/dest.h"

namespace zelvar::pdf::action {

struct uri {
  std::string text;
  friend auto operator<=>(const uri&, const uri&) = default;
};
struct goto_local {
  dest::dest dest;
  friend bool operator==(const goto_local&, const goto_local&) = default;
  friend std::partial_ordering operator<=>(const goto_local&, const goto_local&) = default;
};
struct goto_remote {
  std::string remote_filename;
  dest::dest remote_dest;
  std::optional<bool> remote_newwindow;
  friend bool operator==(const goto_remote&, const goto_remote&) = default;
  friend std::partial_ordering operator<=>(const goto_remote&, const goto_remote&) = default;
};
// A viewer's named action, without the slash ("NextPage").
struct named_action {
  std::string name;
  friend auto operator<=>(const named_action&, const named_action&) = default;
};
using action = std::variant<uri, goto_local, goto_remote, named_action>;

object action_to_object(const action& a);
object action_with_next_to_object(const action& a, const std::vector<action>& next);

}  // namespace zelvar::pdf::action
