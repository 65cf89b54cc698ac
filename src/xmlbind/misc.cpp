/*
 * Routes libxml2's allocations, including those of its separate atomic-block hook, through the C
 * library's malloc family and then initialises the parser, once per process.
 */
#include "xmlbind/misc.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zelvar::libxml::misc {

namespace {

void program_free(void* p) { std::free(p); }
void* program_malloc(size_t n) { return std::malloc(n); }
void* program_realloc(void* p, size_t n) { return std::realloc(p, n); }
char* program_strdup(const char* s) { return ::strdup(s); }

}  // namespace

void init_memory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Hooks go in before xmlInitParser allocates, so blocks are released by the allocator they
    // came from.
    xmlMemSetup(program_free, program_malloc, program_realloc, program_strdup);
    xmlGcMemSetup(program_free, program_malloc, program_malloc, program_realloc, program_strdup);
    xmlInitParser();
  });
}

}  // namespace zelvar::libxml::misc
