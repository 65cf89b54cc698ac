#pragma once
// Whether the total-fit breaker traces the costs of every break it weighs
// (ZELVAR_SHOW_COSTS present in the environment, whatever its value), read
// once at the first call. What would spare a paragraph its breaking asks
// here, so that the trace still shows every paragraph.
namespace zelvar::pack {

bool costs_traced();

}  // namespace zelvar::pack
