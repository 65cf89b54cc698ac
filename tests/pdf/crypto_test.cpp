/*
 * Checks the RC4 cipher and the PDF standard security handler against fixed bytes and integers.
 * The cipher cases come first because later ones lean on them: the revision 2 user key is
 * recomputed with the same arc4 call. Passwords go through PDFDocEncoding and padding, then into
 * compute_keys, whose result feeds both object_key and encrypt_dict. The PDF version passed in,
 * together with the key size, decides which algorithm comes out.
 */
#include <gtest/gtest.h>

#include "pdf/arc4.h"
#include "pdf/security.h"
#include "util.h"

namespace zelvar::pdf::security {
namespace {

using bulkio::crypt::arc4::arc4;

// The casts to unsigned char matter where char is signed: a byte such as 0xB2 would otherwise be
// negative and index before the digit table.
std::string hex(std::string_view s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (char c : s) {
    out += d[static_cast<unsigned char>(c) >> 4];
    out += d[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// Testing i + 1 < size keeps an empty input from wrapping around and drops an odd last digit. A
// pair that does not start with a hex digit makes std::stoi throw.
std::string unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(Rc4, PublishedVectors) {
  // RFC 6229, 40-bit key 0x0102030405, key stream at offsets 0 and 16.
  EXPECT_EQ(hex(arc4(unhex("0102030405"), std::string(32, '\0'))),
            "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
  EXPECT_EQ(hex(arc4("Key", "Plaintext")), "bbf316e8d940af0ad3");
  EXPECT_EQ(hex(arc4("Secret", "Attack at dawn")), "4543cb48deea40ac797757fb1333");
  EXPECT_EQ(arc4("Key", ""), "");
  std::string data = "split anywhere, same stream";
  // The state carries its position in the key stream between calls, so 5 bytes followed by the
  // rest must equal a single pass. Starting a second state for the rest would repeat the stream
  // from its beginning.
  bulkio::crypt::arc4::state st("Key");
  std::string pieces = data;
  st.crypt_in_place(pieces.data(), 5);
  st.crypt_in_place(pieces.data() + 5, pieces.size() - 5);
  EXPECT_EQ(pieces, arc4("Key", data));
  EXPECT_EQ(arc4("Key", pieces), data);
}

// Flags are a negative 32-bit style integer with the two lowest bits clear, hence -4 when
// everything is allowed. Refusing print under revision 2 takes away 4 and gives -8; revision 3
// also takes away 2048, giving -2056.
TEST(SecurityHandler, PermissionFlags) {
  using pm = permit;
  const permissions all{};
  const permissions none{pm::disallowed, pm::disallowed, pm::disallowed,
                         pm::disallowed, pm::disallowed, pm::disallowed};
  permissions no_print = all;
  no_print.can_print = pm::disallowed;
  EXPECT_EQ(permission_flags(3, all), -4);
  EXPECT_EQ(permission_flags(2, all), -4);
  EXPECT_EQ(permission_flags(3, none), -3904);
  EXPECT_EQ(permission_flags(2, none), -64);
  EXPECT_EQ(permission_flags(3, no_print), -2056);
  EXPECT_EQ(permission_flags(2, no_print), -8);
  permissions copy_acc = none;
  copy_acc.can_copy_for_accessibility = pm::allowed;
  // Only revision 3 has a separate bit for accessibility copying, so revision 2 ignores the
  // setting. Under revision 3 can_copy already covers it, which is why copy_too and copy_only
  // agree.
  EXPECT_NE(permission_flags(3, copy_acc), permission_flags(3, none));
  EXPECT_EQ(permission_flags(2, copy_acc), permission_flags(2, none));
  permissions copy_too = copy_acc;
  copy_too.can_copy = pm::allowed;
  permissions copy_only = none;
  copy_only.can_copy = pm::allowed;
  EXPECT_EQ(permission_flags(3, copy_too), permission_flags(3, copy_only));
}

TEST(SecurityHandler, PasswordBytesFollowPdfDocEncoding) {
  EXPECT_EQ(*password_bytes("caf\xC3\xA9"), "caf\xE9");
  EXPECT_EQ(*password_bytes("\xE2\x82\xAC"), "\xA0");  // the euro sign, not 0xAC
  EXPECT_EQ(*password_bytes("\xE2\x80\xA2"), "\x80");
  // A CJK character, the soft hyphen and a malformed UTF-8 byte all give the same error instead of
  // a substituted character.
  for (const char* bad : {"\xE4\xB8\xAD", "\xC2\xAD", "a\xFF"}) {
    auto r = password_bytes(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "password character not in PDFDocEncoding");
  }
  // Padding yields 32 bytes: an empty password becomes the whole padding string, 40 bytes are cut
  // to 32, and a short one is followed by the padding from its start.
  EXPECT_EQ(pad_password(""), password_padding());
  EXPECT_EQ(pad_password(std::string(40, 'p')), std::string(32, 'p'));
  EXPECT_EQ(pad_password("ab").substr(0, 4), "ab\x28\xBF");
}

TEST(SecurityHandler, KeysAndDictionaries) {
  encrypt e;
  e.key_bits = key_bits::key_bits_40;
  auto r2 = compute_keys("0123456789abcdef", e, pdf_version::pdf_1_4);
  ASSERT_TRUE(r2.ok());
  EXPECT_EQ(r2->algorithm, encrypt_algorithm::version1_revision2);
  EXPECT_EQ(r2->key.size(), 5u);
  // The object key is the file key plus 5 bytes, capped at 16: 5 + 5 = 10 here, while the 16-byte
  // key below stays at 16.
  EXPECT_EQ(object_key(7, 0, *r2).size(), 10u);
  // Revision 2: U is the padding string under the file key.
  EXPECT_EQ(r2->user_key, arc4(r2->key, password_padding()));
  EXPECT_EQ(test::ser(encrypt_dict(*r2)).substr(0, 30), "<</Filter /Standard\n/V 1\n/R 2\n");
  EXPECT_EQ(test::ser(encrypt_dict(*r2)).find("/Length"), std::string::npos);

  e.key_bits = key_bits::key_bits_128;
  auto r3 = compute_keys("0123456789abcdef", e, pdf_version::pdf_1_5);
  EXPECT_EQ(r3->algorithm, encrypt_algorithm::version2_revision3);
  EXPECT_EQ(r3->key.size(), 16u);
  EXPECT_EQ(object_key(7, 0, *r3).size(), 16u);
  // From revision 3 on, only the first 16 bytes of U are computed; the rest is filled from the
  // padding string.
  EXPECT_EQ(r3->user_key.substr(16), password_padding().substr(0, 16));
  std::string d3 = test::ser(encrypt_dict(*r3));
  EXPECT_TRUE(d3.starts_with("<</Filter /Standard\n/V 2\n/R 3\n/O <")) << d3;
  EXPECT_TRUE(d3.ends_with("\n/P -4\n/Length 128>>")) << d3;

  // From PDF 1.6 on every key size gets AES; the keys are those of
  // revision 3, the object key adds the salt.
  for (key_bits bits : {key_bits::key_bits_40, key_bits::key_bits_128}) {
    e.key_bits = bits;
    auto aes = compute_keys("0123456789abcdef", e, pdf_version::pdf_1_6);
    EXPECT_EQ(aes->algorithm, encrypt_algorithm::version4_revision4_aes);
    EXPECT_EQ(aes->key, r3->key);
    EXPECT_NE(object_key(7, 0, *aes), object_key(7, 0, *r3));
    std::string d = test::ser(encrypt_dict(*aes));
    EXPECT_TRUE(d.starts_with("<</Filter /Standard\n/V 4\n/R 4\n/O <")) << d;
    EXPECT_EQ(d.substr(d.find("\n/P ")),
              "\n/P -4\n/Length 128\n/CF <</StdCF <</AuthEvent /DocOpen\n/CFM /AESV2\n/Length 16>>>>"
              "\n/StmF /StdCF\n/StrF /StdCF>>");
  }

  // Owner defaults to the user password; a password changes O and U.
  encrypt pw = e;
  pw.user_password = "user";
  auto k1 = compute_keys("id", pw, pdf_version::pdf_1_4);
  pw.owner_password = "user";
  // Compares the whole result, so leaving the owner password out and setting it equal to the user
  // password must agree in every compared part.
  EXPECT_EQ(*compute_keys("id", pw, pdf_version::pdf_1_4), *k1);
  pw.owner_password = "\xE4\xB8\xAD";
  EXPECT_FALSE(compute_keys("id", pw, pdf_version::pdf_1_4).ok());
}

}  // namespace
}  // namespace zelvar::pdf::security
