/*
 * Turns an action value into the PDF dictionary that describes it. The alternative held by the
 * variant picks the "S" name and the keys that go with it, while follow-up actions are gathered
 * under "Next". The single-action form is the chained form with an empty list, and the chained
 * form calls it back for each follower, so a chain is one level deep.
 */
#include "pdf/action.h"

namespace zelvar::pdf::action {

object action_with_next_to_object(const action& a, const std::vector<action>& next) {
  dict d{{name{"Type"}, name_obj("Action")}};
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, goto_local>) {
          d.emplace_back(name{"S"}, name_obj("GoTo"));
          d.emplace_back(name{"D"}, dest::dest_to_object(x.dest));
        } else if constexpr (std::is_same_v<T, goto_remote>) {
          d.emplace_back(name{"S"}, name_obj("GoToR"));
          d.emplace_back(name{"F"}, string_obj(x.remote_filename));
          d.emplace_back(name{"D"}, dest::dest_to_object(x.remote_dest));
          // Written only when a choice was made: an optional holding false still yields the key,
          // an empty one leaves it out.
          if (x.remote_newwindow) d.emplace_back(name{"NewWindow"}, bool_obj(*x.remote_newwindow));
        } else if constexpr (std::is_same_v<T, named_action>) {
          d.emplace_back(name{"S"}, name_obj("Named"));
          d.emplace_back(name{"N"}, name_obj(x.name));
        } else {
          d.emplace_back(name{"S"}, name_obj("URI"));
          d.emplace_back(name{"URI"}, string_obj(x.text));
        }
      },
      a);
  if (!next.empty()) {
    array n;
    // Followers go through the single-action form, so none carries a "Next" of its own.
    for (const action& b : next) n.push_back(action_to_object(b));
    d.emplace_back(name{"Next"}, std::move(n));
  }
  return d;
}

object action_to_object(const action& a) { return action_with_next_to_object(a, {}); }

}  // namespace zelvar::pdf::action
