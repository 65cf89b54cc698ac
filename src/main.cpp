// Program entry. The command line, the engine and the writers are still to
// come; until then the program says so and fails rather than pretend.
#include <cstdio>

int main() {
  std::fputs("zelvar: document conversion is not built yet\n", stderr);
  return 1;
}
