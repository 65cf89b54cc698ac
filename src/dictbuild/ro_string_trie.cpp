#include "dictbuild/ro_string_trie.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "base/foreign_lock.h"

namespace zelvar::ro_string_trie {

namespace {

// The trie library's types: 32-bit characters, 32-bit data, int booleans.
using alpha_char = uint32_t;
using trie_data = int32_t;
using trie_fread_fn = void* (*)(FILE*);
using trie_free_fn = void (*)(void*);
using trie_retrieve_fn = int (*)(const void*, const alpha_char*, trie_data*);

constexpr uint8_t magic[4] = {0xE4, 0xBD, 0x4C, 0xF1};
constexpr const char* not_a_trie = "not a string trie file";

struct trie_list;
trie_list& open_tries();

// Reads a big-endian 32-bit value at `at`, moving past it.
bool read_be32(int fd, uint64_t& at, uint64_t end, uint32_t& out) {
  uint8_t b[4];
  if (end < at + 4 || ::pread(fd, b, 4, static_cast<off_t>(at)) != 4) return false;
  out = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  at += 4;
  return true;
}

// The trie library trusts the counts in its file: it sizes allocations from
// them and aborts on an alphabet whose ranges overlap. Before it reads a
// file, the counts are checked against the bytes the file holds and the
// ranges for ascending order, which every file the library writes meets,
// and for lying within 1..255: keys are bytes, and the library sizes a table
// by the alphabet's span.
bool plausible_trie(int fd, uint64_t at, uint64_t end) {
  uint32_t sig = 0, total = 0;
  if (!read_be32(fd, at, end, sig) || sig != 0xD9FCD9FC || !read_be32(fd, at, end, total)) return false;
  if (total > (end - at) / 8) return false;
  uint64_t previous_end = 0;
  for (uint32_t i = 0; i < total; ++i) {
    uint32_t begin = 0, last = 0;
    if (!read_be32(fd, at, end, begin) || !read_be32(fd, at, end, last) || begin > last || last > 255) return false;
    if (i > 0 && begin <= previous_end) return false;
    previous_end = last;
  }
  uint32_t cells = 0, tails = 0, first_free = 0;
  if (!read_be32(fd, at, end, sig) || sig != 0xDAFCDAFC || !read_be32(fd, at, end, cells)) return false;
  if (cells < 1 || cells - 1 > (end - at) / 8) return false;
  at += uint64_t{cells - 1} * 8;
  if (!read_be32(fd, at, end, sig) || sig != 0xDFFCDFFC || !read_be32(fd, at, end, first_free) ||
      !read_be32(fd, at, end, tails))
    return false;
  return tails <= (end - at) / 10;  // each tail block holds at least 10 bytes
}

}  // namespace

struct rost {
  trie_retrieve_fn retrieve = nullptr;
  void* trie = nullptr;
  const uint8_t* m = nullptr;
  uint32_t tot_val_len = 0;
  trie_free_fn free = nullptr;
  size_t mapped = 0;
  // A reference of our own to the trie library, so that its code is still
  // there when the trie is freed, even after its opener closed it.
  void* library = nullptr;
};

namespace {

// Records of open tries, kept for the life of the process and freed when it
// ends; only touched under the lock of foreign calls. The lock is made
// before the list, so that it outlives the list's destructor.
struct trie_list {
  std::deque<rost> tries;
  trie_list() { foreign_lock::foreign_calls(); }
  ~trie_list() {
    std::lock_guard lock(foreign_lock::foreign_calls());
    for (rost& t : tries) {
      // Without a reference the library's code may be gone: the trie is
      // then left to the end of the process.
      if (t.library) {
        t.free(t.trie);
        dlclose(t.library);
      }
      ::munmap(const_cast<uint8_t*>(t.m), t.mapped);
    }
  }
  trie_list(const trie_list&) = delete;
  trie_list& operator=(const trie_list&) = delete;
};

trie_list& open_tries() {
  static trie_list list;
  return list;
}

// The trie library that holds `fn`, opened once more; null when it cannot
// be named.
void* library_reference(void* fn) {
  Dl_info info{};
  if (dladdr(fn, &info) == 0 || !info.dli_fname) return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

const rost* rost_open(void* library_handle, const char* path, const char** message) {
  auto fail = [&](const char* text) {
    if (message) *message = text;
    return nullptr;
  };
  auto fread_fn = reinterpret_cast<trie_fread_fn>(dlsym(library_handle, "trie_fread"));
  auto free_fn = reinterpret_cast<trie_free_fn>(dlsym(library_handle, "trie_free"));
  auto retrieve_fn = reinterpret_cast<trie_retrieve_fn>(dlsym(library_handle, "trie_retrieve"));
  if (!fread_fn || !free_fn || !retrieve_fn) return fail("the trie library lacks trie_fread, trie_free or trie_retrieve");

  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  uint8_t header[8];
  struct stat st {};
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, magic, 4) != 0) {
    ::close(fd);
    return fail(not_a_trie);
  }
  uint32_t n = (uint32_t{header[4]} << 24) | (uint32_t{header[5]} << 16) | (uint32_t{header[6]} << 8) | header[7];
  size_t mapped = size_t{first_val_loc} + n;
  // A file shorter than its value area would fault on the first read of the
  // missing pages, so it is refused before mapping.
  if (n > max_value_area || ::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < mapped) {
    ::close(fd);
    return fail(not_a_trie);
  }
  void* m = ::mmap(nullptr, mapped, PROT_READ, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    int e = errno;
    ::close(fd);
    ::munmap(m, mapped);
    return fail(std::strerror(e));
  }
  void* trie = nullptr;
  long trie_start = static_cast<long>((mapped + 7) / 8 * 8);
  errno = 0;
  bool plausible = plausible_trie(fd, static_cast<uint64_t>(trie_start), static_cast<uint64_t>(st.st_size));
  errno = 0;
  if (plausible && std::fseek(stream, trie_start, SEEK_SET) == 0) trie = fread_fn(stream);
  // The library gives no reason when the bytes are no trie; errno is then
  // still 0 and its text would read "Success".
  int read_errno = errno;
  int closed = std::fclose(stream);
  int close_errno = errno;
  if (!trie || closed != 0) {
    if (trie) free_fn(trie);
    ::munmap(m, mapped);
    if (!trie) return fail(read_errno != 0 ? std::strerror(read_errno) : not_a_trie);
    return fail(std::strerror(close_errno));
  }
  return &open_tries().tries.emplace_back(
      rost{retrieve_fn, trie, static_cast<const uint8_t*>(m), n, free_fn, mapped, library_reference(reinterpret_cast<void*>(free_fn))});
}

const char* rost_search(const rost* t, const char* key) {
  // The key goes to the library as 32-bit characters ended by 0; a local
  // buffer per call keeps searches independent of each other.
  alpha_char buffer[max_key_bytes + 1];
  size_t i = 0;
  for (; key[i] != 0; ++i) {
    if (i >= max_key_bytes) return nullptr;
    buffer[i] = static_cast<unsigned char>(key[i]);
  }
  buffer[i] = 0;
  trie_data data = 0;
  if (!t->retrieve(t->trie, buffer, &data)) return nullptr;
  uint32_t loc = static_cast<uint32_t>(data);
  // Unsigned arithmetic turns offsets below the value area into huge ones.
  if (loc - first_val_loc >= t->tot_val_len || t->m[loc - 1] != 0) return nullptr;
  size_t end = size_t{first_val_loc} + t->tot_val_len;
  if (!std::memchr(t->m + loc, 0, end - loc)) return nullptr;
  return reinterpret_cast<const char*>(t->m + loc);
}

open_outcome open(void* library_handle, const std::string& path) {
  const char* message = nullptr;
  const rost* t = nullptr;
  {
    std::lock_guard lock(foreign_lock::foreign_calls());
    t = rost_open(library_handle, path.c_str(), &message);
  }
  if (!t) return {false, {}, message ? message : not_a_trie};
  return {true, ro_string_trie{t}, {}};
}

result<ro_string_trie> open_file(const dynlib::dynlib& library, const std::string& path) {
  auto o = open(dynlib::handle(library), path);
  if (!o.ok) return make_error(o.message);
  return o.handle;
}

std::optional<std::string_view> search(const ro_string_trie& t, std::string_view key) {
  if (key.size() > max_key_bytes || key.find('\0') != std::string_view::npos) return std::nullopt;
  std::string k(key);
  const char* v = nullptr;
  {
    std::lock_guard lock(foreign_lock::foreign_calls());
    v = rost_search(t.handle, k.c_str());
  }
  if (!v) return std::nullopt;
  return std::string_view(v);
}

}  // namespace zelvar::ro_string_trie
