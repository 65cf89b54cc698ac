#pragma once
// The selector model written as compact text, so that tests compare
// structure at a glance. A chain is written from its subject outward:
// `p.note <parent *|div` is `div > p.note` in a context without namespaces.
#include <string>

#include "css/select/selector.h"

namespace zelvar::test {

std::string dump(const css::selector::selector& s);
std::string dump(const css::selector::selectors& list);

}  // namespace zelvar::test
