#pragma once
// Finishing the links layout found on a page once every target's page is
// known: a link to its own element leads nowhere and goes, a link whose
// target does not resolve goes, and a link to a PDF named action stays only
// when the job allows that action.
#include <functional>
#include <optional>
#include <string>

#include "pack/paginator/pack.h"
#include "prepack/targets.h"

namespace zelvar::resource::loader {
struct loader;
}

namespace zelvar::pack::page_stuff {

// Whether a link may run the PDF named action of that name.
using allow_named_action = std::function<bool(const std::string& action)>;

// Whether a resolved target may stay: anything but a refused named action.
bool link_target_allowed(const allow_named_action& allow, const links::link_target& target);

// The finished link, or none when it is dropped.
std::optional<links::link> resolve_link(const resource::loader::loader& loader,
                                        const prepack::targets::target_page_nums& targets,
                                        const allow_named_action& allow, const link0& l);

}  // namespace zelvar::pack::page_stuff
