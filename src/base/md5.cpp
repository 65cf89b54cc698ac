/*
 * Computes MD5 over a stream cut into 64-byte blocks. An incomplete block waits in block_ between
 * calls of update, and each full one is folded into state_. final pads by calling update itself,
 * then writes state_ out as the digest.
 */
#include "base/md5.h"

#include <algorithm>
#include <cstring>

namespace zelvar::bulkio::crypt::md5 {

namespace {

constexpr std::uint32_t k_table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c must lie between 1 and 31, since at 0 the right shift would be by 32, which is undefined;
// shifts holds 4 to 23.
std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

void block(std::uint32_t state[4], const std::uint8_t* p) {
  std::uint32_t m[16];
  // Words are built low byte first, so neither the machine's byte order nor the alignment of p
  // matters.
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t{p[i * 4]} | std::uint32_t{p[i * 4 + 1]} << 8 | std::uint32_t{p[i * 4 + 2]} << 16 |
           std::uint32_t{p[i * 4 + 3]} << 24;
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    // The message word for this step. The multipliers below are odd, so each run of 16 steps uses
    // every word once: i = 16, 17, 18 give 1, 6, 11.
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The old a is still needed in the sum for b, so the old d waits here.
    std::uint32_t next = d;
    d = c;
    c = b;
    b = b + rotl(a + f + k_table[i] + m[g], shifts[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void context::update(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t n = bytes.size();
  // Taken before count_ grows: the bytes already waiting in block_.
  std::size_t held = static_cast<std::size_t>(count_ % 64);
  count_ += n;
  if (held) {
    std::size_t take = std::min(n, 64 - held);
    std::memcpy(block_ + held, p, take);
    p += take;
    n -= take;
    if (held + take < 64) return;
    block(state_, block_);
  }
  // Whole blocks are compressed straight from the caller's bytes.
  for (; n >= 64; p += 64, n -= 64) block(state_, p);
  // Here block_ holds nothing pending and n is below 64, so the rest goes to its start.
  if (n) std::memcpy(block_, p, n);
}

digest context::final() {
  // Saved before padding, because update counts the padding bytes as well.
  std::uint64_t bits = count_ * 8;
  std::uint8_t pad[72] = {0x80};
  std::size_t held = static_cast<std::size_t>(count_ % 64);
  // Fills up to 56 bytes modulo 64, leaving 8 for the length, and is at least 1 so that the 0x80
  // always fits: 3 held bytes take 53, 55 take 1, 56 take 64.
  std::size_t pad_len = held < 56 ? 56 - held : 120 - held;
  update(std::string_view(reinterpret_cast<const char*>(pad), pad_len));
  std::uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // This completes the last block exactly, so state_ is final and block_ has nothing left over.
  update(std::string_view(reinterpret_cast<const char*>(len), 8));
  digest out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[static_cast<std::size_t>(i * 4 + j)] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
  return out;
}

digest md5(std::string_view bytes) {
  context c;
  c.update(bytes);
  return c.final();
}

std::string to_hex(const digest& d) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(32);
  for (std::uint8_t b : d) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace zelvar::bulkio::crypt::md5
