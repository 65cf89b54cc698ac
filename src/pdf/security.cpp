/*
 * Derives the keys and the O, U and P values of the standard security handler and encrypts strings
 * with them. compute_keys works once per document in a fixed chain: the passwords become padded
 * PDFDocEncoding bytes, O comes from both passwords, the file key from the user password, O, P and
 * the document identifier, and U from the file key. The result is a plain value that object_key,
 * encrypt_dict and encrypt_string read without changing it.
 */
#include "pdf/security.h"

#include <array>

#include "base/md5.h"
#include "base/utf8.h"
#include "pdf/arc4.h"
#include "pdf/crypt.h"

namespace zelvar::pdf::security {

namespace md5 = bulkio::crypt::md5;
using bulkio::crypt::arc4::arc4;

namespace {

// The string holds zero bytes, so users must pass the length 32: a view made from the bare pointer
// would stop at the first zero, after 9 bytes.
constexpr char padding[] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

std::string digest_string(const md5::digest& d) { return std::string(reinterpret_cast<const char*>(d.data()), 16); }

std::string md5_of(std::string_view data) { return digest_string(md5::md5(data)); }

// Lowest byte first on every platform, because it shifts instead of copying memory; P enters the
// file key hash in this order.
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// The nineteen further RC4 passes of revision 3, with the key XORed by the
// pass number.
std::string rc4_rounds(std::string_view key, std::string data) {
  // The key of each pass is made from the original key, not from the previous pass. The pass with
  // the unchanged key is left to the caller, which runs arc4 once before this.
  std::string k(key);
  for (int i = 1; i <= 19; ++i) {
    for (std::size_t j = 0; j < k.size(); ++j) k[j] = static_cast<char>(static_cast<unsigned char>(key[j]) ^ i);
    data = arc4(k, data);
  }
  return data;
}

// Hashes the first n bytes of the digest 50 more times. The result is a full 16-byte digest again,
// so callers cut it to the key length themselves.
std::string md5_rounds(std::string d, std::size_t n) {
  for (int i = 0; i < 50; ++i) d = md5_of(std::string_view(d).substr(0, n));
  return d;
}

// PDFDocEncoding bytes 0x18-0x1F and 0x80-0xA0 and the characters they hold.
struct doc_char {
  char32_t c;
  unsigned char byte;
};
constexpr doc_char doc_extras[] = {
    {0x02D8, 0x18}, {0x02C7, 0x19}, {0x02C6, 0x1A}, {0x02D9, 0x1B}, {0x02DD, 0x1C}, {0x02DB, 0x1D},
    {0x02DA, 0x1E}, {0x02DC, 0x1F}, {0x2022, 0x80}, {0x2020, 0x81}, {0x2021, 0x82}, {0x2026, 0x83},
    {0x2014, 0x84}, {0x2013, 0x85}, {0x0192, 0x86}, {0x2044, 0x87}, {0x2039, 0x88}, {0x203A, 0x89},
    {0x2212, 0x8A}, {0x2030, 0x8B}, {0x201E, 0x8C}, {0x201C, 0x8D}, {0x201D, 0x8E}, {0x2018, 0x8F},
    {0x2019, 0x90}, {0x201A, 0x91}, {0x2122, 0x92}, {0xFB01, 0x93}, {0xFB02, 0x94}, {0x0141, 0x95},
    {0x0152, 0x96}, {0x0160, 0x97}, {0x0178, 0x98}, {0x017D, 0x99}, {0x0131, 0x9A}, {0x0142, 0x9B},
    {0x0153, 0x9C}, {0x0161, 0x9D}, {0x017E, 0x9E}, {0x20AC, 0xA0},
};

int doc_byte(char32_t c) {
  if (c == 0x09 || c == 0x0A || c == 0x0D) return static_cast<int>(c);
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD)) return static_cast<int>(c);
  for (const doc_char& d : doc_extras)
    if (d.c == c) return d.byte;
  return -1;
}

}  // namespace

std::string_view password_padding() { return std::string_view(padding, 32); }

std::string pad_password(std::string_view password) {
  // A longer password is cut at 32 bytes and a shorter one takes the start of the padding: 5 bytes
  // take 27 from it, an empty password becomes the padding itself.
  std::string out(password.substr(0, 32));
  out.append(padding, 32 - out.size());
  return out;
}

result<std::string> password_bytes(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto d = utf8::decode_one(text.substr(i));
    int b = d ? doc_byte(d->c) : -1;
    if (b < 0) return make_error("password character not in PDFDocEncoding");
    out += static_cast<char>(b);
    i += d->length;
  }
  return out;
}

// Bits are numbered from 1, as in the PDF tables. Under revision 3, denying everything gives
// 0xFFFFF0C0 (-3904) and allowing everything gives 0xFFFFFFFC (-4).
std::int32_t permission_flags(int revision, const permissions& p) {
  auto allowed = [](permit x) { return x == permit::allowed; };
  std::uint32_t bits = 0xFFFFF000u | (1u << 6) | (1u << 7);
  auto set = [&](int bit) { bits |= 1u << (bit - 1); };
  if (allowed(p.can_print)) set(3), set(12);
  if (allowed(p.can_modify)) set(4), set(11);
  if (allowed(p.can_assemble)) set(11);
  if (allowed(p.can_copy)) set(5), set(10);
  if (allowed(p.can_copy_for_accessibility)) set(10);
  if (allowed(p.can_annotate)) set(6), set(9);
  // Revision 2 has no meaning for bits 9 to 12, so they are set whatever the settings say.
  if (revision == 2) set(9), set(10), set(11), set(12);
  return static_cast<std::int32_t>(bits);
}

encrypt_algorithm algorithm_for(pdf_version version, key_bits bits) {
  if (version >= pdf_version::pdf_1_6) return encrypt_algorithm::version4_revision4_aes;
  return bits == key_bits::key_bits_40 ? encrypt_algorithm::version1_revision2 : encrypt_algorithm::version2_revision3;
}

result<encrypt_keys> compute_keys(std::string_view document_id, const encrypt& settings, pdf_version version) {
  auto user = password_bytes(settings.user_password.value_or(""));
  if (!user) return user.err();
  auto owner = settings.owner_password ? password_bytes(*settings.owner_password) : user;
  if (!owner) return owner.err();
  encrypt_keys k;
  k.algorithm = algorithm_for(version, settings.key_bits);
  bool r2 = k.algorithm == encrypt_algorithm::version1_revision2;
  k.key_bits = r2 ? key_bits::key_bits_40 : key_bits::key_bits_128;
  std::size_t n = r2 ? 5 : 16;
  k.perm_flags = permission_flags(r2 ? 2 : 3, settings.permissions);
  std::string padded_user = pad_password(*user);
  std::string padded_owner = pad_password(*owner);

  // O is the padded user password encrypted under a key made from the owner password, so a reader
  // given the owner password can recover the user password. It must exist before the file key,
  // whose hash includes it.
  std::string okey = md5_of(padded_owner);
  if (!r2) okey = md5_rounds(okey, 16);
  okey.resize(n);
  k.owner_key = arc4(okey, padded_user);
  if (!r2) k.owner_key = rc4_rounds(okey, k.owner_key);

  // The order of these four updates is fixed by the handler: a reader repeats them from the
  // Encrypt dictionary and the file's ID, so the trailer must carry the same document_id.
  md5::context c;
  c.update(padded_user);
  c.update(k.owner_key);
  c.update(le32(static_cast<std::uint32_t>(k.perm_flags)));
  c.update(document_id);
  std::string key = digest_string(c.final());
  if (!r2) key = md5_rounds(key, n);
  key.resize(n);
  k.key = key;

  if (r2) {
    k.user_key = arc4(key, password_padding());
  } else {
    std::string u = rc4_rounds(key, arc4(key, md5_of(std::string(password_padding()) + std::string(document_id))));
    // Readers compare only the first 16 bytes of U from revision 3 on; the rest is filler up to 32
    // bytes.
    k.user_key = u + std::string(password_padding().substr(0, 16));
  }
  return k;
}

std::string object_key(std::int64_t number, int generation, const encrypt_keys& keys) {
  md5::context c;
  c.update(keys.key);
  char tail[5];
  for (int i = 0; i < 3; ++i) tail[i] = static_cast<char>(static_cast<std::uint64_t>(number) >> (8 * i));
  for (int i = 0; i < 2; ++i) tail[3 + i] = static_cast<char>(static_cast<unsigned>(generation) >> (8 * i));
  c.update(std::string_view(tail, 5));
  if (keys.algorithm == encrypt_algorithm::version4_revision4_aes) c.update("sAlT");
  std::string d = digest_string(c.final());
  // A 5-byte file key gives 10-byte object keys; a 16-byte one stays at 16, since the digest has
  // no more.
  d.resize(std::min<std::size_t>(keys.key.size() + 5, 16));
  return d;
}

dict encrypt_dict(const encrypt_keys& keys) {
  dict d;
  d.emplace_back(name{"Filter"}, name_obj("Standard"));
  switch (keys.algorithm) {
    case encrypt_algorithm::version1_revision2:
    case encrypt_algorithm::version2_revision3: {
      int v = keys.algorithm == encrypt_algorithm::version1_revision2 ? 1 : 2;
      d.emplace_back(name{"V"}, int_obj(v));
      d.emplace_back(name{"R"}, int_obj(v + 1));
      d.emplace_back(name{"O"}, hex_obj(keys.owner_key));
      d.emplace_back(name{"U"}, hex_obj(keys.user_key));
      d.emplace_back(name{"P"}, int_obj(keys.perm_flags));
      if (v == 2) d.emplace_back(name{"Length"}, int_obj(key_bits_to_int(keys.key_bits)));
      break;
    }
    case encrypt_algorithm::version4_revision4_aes: {
      d.emplace_back(name{"V"}, int_obj(4));
      d.emplace_back(name{"R"}, int_obj(4));
      d.emplace_back(name{"O"}, hex_obj(keys.owner_key));
      d.emplace_back(name{"U"}, hex_obj(keys.user_key));
      d.emplace_back(name{"P"}, int_obj(keys.perm_flags));
      // This Length counts bits, whereas the one inside the crypt filter below counts bytes.
      d.emplace_back(name{"Length"}, int_obj(128));
      dict std_cf{{name{"AuthEvent"}, name_obj("DocOpen")}, {name{"CFM"}, name_obj("AESV2")},
                  {name{"Length"}, int_obj(16)}};
      d.emplace_back(name{"CF"}, dict{{name{"StdCF"}, std_cf}});
      d.emplace_back(name{"StmF"}, name_obj("StdCF"));
      d.emplace_back(name{"StrF"}, name_obj("StdCF"));
      break;
    }
  }
  return d;
}

std::string encrypt_string(const encrypt_keys& keys, std::string_view object_key, std::string_view data) {
  if (keys.algorithm == encrypt_algorithm::version4_revision4_aes)
    return bulkio::crypt::aes_128_cbc_encrypt(object_key, data);
  return arc4(object_key, data);
}

}  // namespace zelvar::pdf::security
