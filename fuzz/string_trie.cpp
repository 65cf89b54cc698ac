// fuzz-libs: zelvar_dictbuild
// Hyphenation tables are files from the installation, but a damaged or
// foreign file must still only be refused: the input is written to a file
// and opened as a string trie, and when it opens, keys cut from the input
// are looked up. A value found must lie inside the file and end with a NUL
// before the file's end. Tables that open stay open for the process, as in
// the formatter; inputs that open are rare, so the fuzzer's memory holds.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "dictbuild/ro_string_trie.h"

using namespace zelvar;

// Two habits of the trie library, outside our code: it does not free what it
// allocated when it refuses a file cut short inside its tail blocks (a few
// kilobytes per refusal), and it asks malloc for a negative tail length
// plus one, which the C library answers with a null pointer that it
// handles; the sanitizer must answer the same, not abort.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static void* library = dlopen("libdatrie.so.1", RTLD_NOW | RTLD_GLOBAL);
  static const std::string path = "/tmp/zelvar-fuzz-trie-" + std::to_string(::getpid());
  if (!library) return 0;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto opened = ro_string_trie::open(library, path);
  if (!opened.ok) {
    if (opened.message.empty() || opened.message == "Success") std::abort();
    return 0;
  }
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at < size; at += 7) {
    auto value = ro_string_trie::search(opened.handle, input.substr(at, 1 + at % 130));
    if (!value) continue;
    // The value's bytes and its NUL must be readable.
    if (std::strlen(value->data()) != value->size()) std::abort();
  }
  return 0;
}
