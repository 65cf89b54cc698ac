/*
 * Opens, fills and settles an output file: open chooses between a temporary file and direct
 * writing, the sink feeds the C stream, and commit or the destructor ends it. An empty temp_ marks
 * direct writing, and a null stream_ marks a file already closed. Both are reset as soon as they
 * are dealt with, so discard can run after commit or a second time without effect.
 */
#include "pdf/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/io_error.h"

namespace zelvar::bulkio::file {

bulkio_result file_sink::write(const char* data, std::size_t count) {
  while (count > 0) {
    // fwrite may take only part of the data, so the loop goes on from where it stopped. errno is
    // cleared first, or an EPIPE left by an earlier call could be mistaken for this one's.
    errno = 0;
    std::size_t n = std::fwrite(data, 1, count, stream_);
    if (n == 0) return errno == EPIPE ? bulkio_result::broken_pipe : bulkio_result::error;
    data += n;
    count -= n;
  }
  return bulkio_result::ok;
}

file_sink& stdout_sink() {
  static file_sink s(stdout);
  return s;
}

output_file::output_file(std::FILE* stream, std::string target, std::string temp)
    : stream_(stream), sink_(stream), target_(std::move(target)), temp_(std::move(temp)) {}

output_file::~output_file() { discard(); }

void output_file::discard() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

result<std::unique_ptr<output_file>> output_file::open(const std::string& given) {
  // Through a symbolic link the file it names is replaced, not the link.
  std::string path = given;
  struct stat lst {};
  if (::lstat(given.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = ::realpath(given.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A pipe, a terminal or a device: nothing to rename into.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return make_error(io_error::describe("error opening output file: ", errno));
    return std::unique_ptr<output_file>(new output_file(f, path, ""));
  }
  // The temporary file shares the target's directory, because rename cannot cross file systems:
  // "out/a.pdf" gives "out/.a.pdf." plus six random characters, "a.pdf" starts with "./." and
  // "/a.pdf" with "/.".
  std::string dir = ".";
  std::string::size_type slash = path.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string templ = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return make_error(io_error::describe("error opening output file: ", errno));
  // mkstemp makes the file private; the finished file gets the permissions
  // a newly created file would have, or keeps those of the file it replaces.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives mode
    // 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // Saved first, since close and unlink may overwrite errno.
    int e = errno;
    ::close(fd);
    ::unlink(name.data());
    return make_error(io_error::describe("error opening output file: ", e));
  }
  return std::unique_ptr<output_file>(new output_file(f, path, std::string(name.data())));
}

result<void> output_file::commit() {
  if (!stream_) return make_error("error writing to output file: already closed");
  // The first failure is the one reported, with EIO where errno says nothing. The stream is closed
  // even after a failed flush, and stream_ is cleared so that discard does not close it again.
  int e = 0;
  if (std::fflush(stream_) != 0) e = errno ? errno : EIO;
  if (std::ferror(stream_) && e == 0) e = EIO;
  if (std::fclose(stream_) != 0 && e == 0) e = errno ? errno : EIO;
  stream_ = nullptr;
  if (e == 0 && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) e = errno;
  if (e != 0) {
    discard();
    return make_error(io_error::describe("error writing to output file: ", e));
  }
  // The temporary name no longer exists after the rename; forgetting it keeps the destructor from
  // unlinking anything.
  temp_.clear();
  return {};
}

}  // namespace zelvar::bulkio::file
