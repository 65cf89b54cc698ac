/*
 * Checks the byte-output chain: a buffer passes full blocks to a sink, the deflate, hex and cipher
 * filters stand between a writer and its target, and output to a regular file shows up under its
 * name only at commit. The buffer and filter tests write either into recording_sink, which keeps
 * the bytes and the size of each write, or into a buffer with a null sink, which holds everything
 * in memory. Failures come back as bulkio_result codes from write and put, and as exceptions from
 * write_string and close. The file tests work on real files, devices and a pipe of a POSIX system.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/abort.h"
#include "base/io_error.h"
#include "pdf/bulkio.h"
#include "pdf/crypt.h"
#include "pdf/deflate.h"
#include "pdf/file.h"
#include "pdf/hex.h"

namespace zelvar::bulkio {
namespace {

using buffer::bulkio_buffer;

// Records every write; fails from the n-th write on when asked.
struct recording_sink final : sink {
  // One entry per attempt: the size of an accepted write, or 0 for a refused one. Its length is
  // therefore the number of calls so far, refusals included.
  std::vector<std::size_t> writes;
  std::string data;
  // Zero-based index of the first write to refuse; a negative value refuses none.
  int fail_from = -1;
  bulkio_result code = bulkio_result::error;
  bulkio_result write(const char* d, std::size_t n) override {
    // The number of earlier attempts is the index of this one. Refused attempts are counted too,
    // so once the sink starts failing it goes on failing until fail_from is changed.
    if (fail_from >= 0 && static_cast<int>(writes.size()) >= fail_from) {
      writes.push_back(0);
      return code;
    }
    writes.push_back(n);
    data.append(d, n);
    return bulkio_result::ok;
  }
};

// Decompresses a whole zlib stream. uncompress gives Z_OK only if the stream is complete and its
// output fits, so a missing trailer fails here. The room of 1048576 bytes must stay above the
// largest test input, now 300000.
std::string inflate_all(const std::string& z) {
  std::string out(1 << 20, '\0');
  uLongf len = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
                       z.size()),
            Z_OK);
  out.resize(len);
  return out;
}

TEST(Buffer, SinkBufferPassesFullCapacities) {
  recording_sink s;
  bulkio_buffer b(&s, 65536);
  // 100000 is 65536 + 34464: one full block goes out at once, the rest waits for close, and
  // position counts both parts.
  b.write_string(std::string(100000, 'x'));
  EXPECT_EQ(s.writes, std::vector<std::size_t>{65536});
  EXPECT_EQ(b.length(), 34464u);
  EXPECT_EQ(b.position(), 100000u);
  b.close();
  EXPECT_EQ(s.writes.back(), 34464u);

  recording_sink empty;
  bulkio_buffer e(&empty, 8);
  EXPECT_EQ(e.flush_or_grow(), bulkio_result::ok);
  EXPECT_EQ(e.flush(), bulkio_result::ok);
  EXPECT_TRUE(empty.writes.empty());  // never a zero-length write
}

// Short pieces take their own copying path while they fit and the general
// one at the buffer's end: every length, starting at every fill level, must
// come out whole and in order, in full-capacity writes.
TEST(Buffer, ShortPiecesAtEveryFillLevel) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  // With a capacity of 20 and six pieces per round, a case writes up to 19 + 6 * 17 = 121 bytes,
  // so pieces meet the buffer's end at many different offsets.
  for (std::size_t n = 0; n <= 17; ++n)
    for (std::size_t fill = 0; fill < 20; ++fill) {
      recording_sink s;
      bulkio_buffer b(&s, 20);
      std::string expected(fill, '.');
      b.write_string(expected);
      for (int k = 0; k < 3; ++k) {
        const std::string piece = text.substr(k, n);
        b.write_string(piece);
        EXPECT_EQ(b.write(piece.data(), piece.size()), bulkio_result::ok);
        expected += piece + piece;
      }
      b.close();
      EXPECT_EQ(s.data, expected) << "length " << n << ", fill " << fill;
      // The last write is left out because close may pass on a partly filled buffer.
      for (std::size_t i = 0; i + 1 < s.writes.size(); ++i) EXPECT_EQ(s.writes[i], 20u);
    }
  // After close, a memory buffer refuses bytes through both interfaces, one by its result and one
  // by throwing, and holds nothing of what was refused.
  bulkio_buffer ended(nullptr, 64);
  ended.close();
  EXPECT_EQ(ended.write("ab", 2), bulkio_result::error);
  EXPECT_THROW(ended.write_string("ab"), io_error::io_error);
  EXPECT_EQ(ended.length(), 0u);
}

TEST(Buffer, MemoryBufferGrowsAndKeepsEverything) {
  bulkio_buffer b(nullptr, 65536);
  // One byte more than the starting capacity forces growth, and the different last byte shows that
  // the tail lands after the copied part.
  std::string data(65537, 'a');
  data.back() = 'z';
  b.write_string(data);
  EXPECT_EQ(b.view(), data);
  EXPECT_EQ(b.position(), 65537u);
  b.close();
  EXPECT_EQ(b.contents().view(), data);
  EXPECT_THROW(b.write_string("late"), io_error::io_error);
}

TEST(Buffer, Appenders) {
  bulkio_buffer b(nullptr, 2);
  // The high byte comes first: 0x1234 gives 12 34. A value too large for its width keeps its low
  // bytes, so 300, which is 0x12C, gives 2C.
  b.write_int_bytes(2, 0x1234);
  b.write_int_bytes(1, 300);
  // The explicit length is needed because the literal starts with a zero byte, which would
  // otherwise end the string at once.
  b.write_hex(std::string("\x00\xAB", 2));
  // The first argument names the characters that get a backslash in front, here both parentheses
  // and the backslash itself.
  b.write_backslashed_string("()\\", "a(b)\\");
  EXPECT_EQ(b.view(), std::string("\x12\x34\x2C", 3) + "00AB" + "a\\(b\\)\\\\");
  // Offset 2 with length 3 would end at 5, past the 4 bytes given, so it is refused; offset 1 with
  // length 2 gives "bc".
  EXPECT_EQ(b.write_bytes_slice("abcd", 2, 3), bulkio_result::error);
  EXPECT_EQ(b.write_bytes_slice("abcd", 1, 2), bulkio_result::ok);
  EXPECT_TRUE(b.view().ends_with("bc"));
}

TEST(Buffer, FailuresAreReportedAndRepeat) {
  recording_sink s;
  s.fail_from = 0;
  bulkio_buffer b(&s, 4);
  // Four bytes fill the buffer exactly and do not reach the sink yet, so the failure appears only
  // with the next byte.
  b.write_string("abcd");
  EXPECT_THROW(b.write_string("e"), io_error::io_error);
  // The held bytes stay, so the next write meets the failure again.
  EXPECT_EQ(b.put('f'), bulkio_result::error);
  EXPECT_EQ(b.length(), 4u);
  // The sink now refuses the same held bytes for another reason, and the exception type follows
  // the code the sink returns.
  s.code = bulkio_result::broken_pipe;
  EXPECT_THROW(b.write_string("g"), abort::broken_pipe_exception);
  EXPECT_THROW(throw_on_error(bulkio_result::broken_pipe, "message"), abort::broken_pipe_exception);
  EXPECT_THROW(b.close(), abort::broken_pipe_exception);
}

TEST(Filters, DeflateMakesCompleteZlibStreams) {
  for (std::size_t n : {std::size_t{0}, std::size_t{10}, std::size_t{300000}}) {
    recording_sink s;
    auto d = deflate::bulkio_deflate::make(&s, 4096);
    std::string data;
    for (std::size_t i = 0; i < n; ++i) data += static_cast<char>((i * 7919) % 251);
    EXPECT_EQ(d->write(data.data(), data.size()), bulkio_result::ok);
    // An empty write with a null pointer must neither end the stream nor add to it.
    EXPECT_EQ(d->write(nullptr, 0), bulkio_result::ok);
    EXPECT_EQ(d->finish(), bulkio_result::ok);
    EXPECT_EQ(inflate_all(s.data), data);
    // The size given to make bounds each block handed to the sink.
    for (std::size_t w : s.writes) EXPECT_LE(w, 4096u);
  }
}

TEST(Filters, DeflateFinishStopsOnAFailingSink) {
  recording_sink s;
  s.fail_from = 0;
  auto d = deflate::bulkio_deflate::make(&s, 16);
  std::string data(5000, 'q');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 256);
  // zlib may hold everything until the end; then finishing meets the failure.
  bulkio_result w = d->write(data.data(), data.size());
  EXPECT_EQ(d->finish(), bulkio_result::error);
  // If write succeeded, the sink had not been called yet, so finish must give up after a single
  // refused attempt instead of trying again for the remaining output.
  if (w == bulkio_result::ok) {
    EXPECT_EQ(s.writes.size(), 1u);
  }
  EXPECT_LE(s.writes.size(), 2u);
}

TEST(Filters, HexLinesDoNotDependOnSplitting) {
  // 37 bytes make 74 digits. A line holds 72, the digits of 36 bytes, so the last byte stands
  // alone after the line break.
  std::string data(37, '\xAF');
  bulkio_buffer whole(nullptr, 8), pieces(nullptr, 8);
  hex::bulkio_hex h1(whole), h2(pieces);
  EXPECT_EQ(h1.write(data.data(), data.size()), bulkio_result::ok);
  // With one byte per call, the position in the line has to be carried from call to call.
  for (char c : data) EXPECT_EQ(h2.write(&c, 1), bulkio_result::ok);
  std::string expect = std::string(72, 'A') + "\nAF";
  for (std::size_t i = 0; i < 72; i += 2) expect[i + 1] = 'F';
  EXPECT_EQ(whole.view(), expect);
  EXPECT_EQ(pieces.view(), expect);
}

TEST(Filters, EncryptionDoesNotDependOnSplitting) {
  std::string data(10000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  recording_sink a, b;
  crypt::rc4_output ra("secret", &a), rb("secret", &b);
  ra.write(data.data(), data.size());
  // 10000 is 30 * 333 + 10, so the last piece is short. The key stream has to continue across
  // pieces for the two outputs to agree.
  for (std::size_t i = 0; i < data.size(); i += 333) rb.write(data.data() + i, std::min<std::size_t>(333, data.size() - i));
  EXPECT_EQ(a.data, b.data);
  // RC4 combines data and key stream by exclusive or, so running it again with the same key
  // restores the input.
  EXPECT_EQ(crypt::arc4::arc4("secret", a.data), data);
  // The caller's bytes stay untouched.
  EXPECT_EQ(data[5], '\x05');

  // The lengths lie around the 16-byte AES block: nothing, one byte short of a block, a full
  // block, and one byte past 256 blocks. Pieces of 7 bytes make blocks straddle calls.
  for (std::size_t n : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{4097}}) {
    recording_sink c;
    crypt::aes_output aes(std::string(16, 'k'), &c);
    for (std::size_t i = 0; i < n; i += 7) aes.write(data.data() + i, std::min<std::size_t>(7, n - i));
    EXPECT_EQ(aes.finish(), bulkio_result::ok);
    EXPECT_EQ(c.data.size(), crypt::aes_encrypted_length(n));
  }
}

TEST(FileOutput, FinishedFileAppearsOnlyOnCommit) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("zelvar_pdf_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string target = (dir / "out.pdf").string();
  {
    // The unnamed stream is closed at the end of this statement, so the old content is on disk
    // before the output file is opened.
    std::ofstream(target) << "old";
    auto f = bulkio::file::output_file::open(target);
    ASSERT_TRUE(f.ok()) << f.message();
    write((*f)->out(), "new");
    // Dropped without commit: the old file stays, no temporary is left.
  }
  EXPECT_EQ(std::filesystem::file_size(target), 3u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  {
    auto f = bulkio::file::output_file::open(target);
    ASSERT_TRUE(f.ok());
    write((*f)->out(), "complete");
    ASSERT_TRUE((*f)->commit().ok());
  }
  EXPECT_EQ(std::filesystem::file_size(target), 8u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_FALSE(bulkio::file::output_file::open((dir / "missing" / "x.pdf").string()).ok());
  std::filesystem::remove_all(dir);
}

TEST(FileOutput, DevicesAndLinksAreWrittenInPlace) {
  // A device must be written through its own path. Putting a finished file in its place would
  // leave a regular file there, which the check for a character device would notice.
  auto f = bulkio::file::output_file::open("/dev/null");
  ASSERT_TRUE(f.ok());
  write((*f)->out(), "x");
  ASSERT_TRUE((*f)->commit().ok());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  auto dir = std::filesystem::temp_directory_path() / ("zelvar_pdf_link_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "real.pdf") << "old";
  std::filesystem::create_symlink(dir / "real.pdf", dir / "link.pdf");
  auto g = bulkio::file::output_file::open((dir / "link.pdf").string());
  ASSERT_TRUE(g.ok());
  write((*g)->out(), "newer");
  ASSERT_TRUE((*g)->commit().ok());
  // The link itself must survive while the file it points to receives the 5 new bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pdf"));
  EXPECT_EQ(std::filesystem::file_size(dir / "real.pdf"), 5u);
  std::filesystem::remove_all(dir);
}

TEST(FileOutput, ClosedPipeIsABrokenPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // With the read end closed, a write raises SIGPIPE, whose default action ends the process before
  // the error code can be seen.
  auto old = std::signal(SIGPIPE, SIG_IGN);
  std::FILE* w = ::fdopen(fds[1], "wb");
  // Without stream buffering the 3 bytes go to the pipe at once; otherwise they could wait in the
  // C stream and the write would seem to succeed.
  std::setvbuf(w, nullptr, _IONBF, 0);
  bulkio::file::file_sink s(w);
  EXPECT_EQ(s.write("abc", 3), bulkio_result::broken_pipe);
  bulkio::buffer::bulkio_buffer b(&s, 4);
  EXPECT_THROW(b.write_string("too long for the buffer"), abort::broken_pipe_exception);
  std::fclose(w);
  // The old handler comes back only after the stream is closed, so nothing touches the broken pipe
  // with the default action in force.
  std::signal(SIGPIPE, old);
}

TEST(FileOutput, FullDeviceFailsTheCommit) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is absent";
  auto f = bulkio::file::output_file::open("/dev/full");
  ASSERT_TRUE(f.ok());
  write((*f)->out(), std::string(100, 'x'));  // held by the C stream
  // The device opens normally and refuses data with a no-space error, so the failure surfaces when
  // commit pushes the held bytes out.
  EXPECT_FALSE((*f)->commit().ok());
}

}  // namespace
}  // namespace zelvar::bulkio
