/*
 * Checks the PDF writer by comparing what it puts into a memory buffer with expected bytes, object
 * numbers and exceptions. The doc fixture ties a buffer to a writer begun on it; a test then takes
 * references, writes objects and mostly closes with end_pdf. The buffer can be read at any point,
 * so several tests search it between writes. Encrypted output is verified with the key derived for
 * the object in question, either by decrypting it or by encrypting the expected plaintext again.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "log/capture.h"
#include "log/log.h"
#include "pdf/arc4.h"
#include "pdf/writer.h"
#include "util.h"

namespace zelvar::pdf {
namespace {

using K = pdf_exception::kind;

// The buffer is declared before the writer that writes into it, so it is destroyed after it. The
// fixed identifier makes the output reproducible. A writer that cannot start throws from the
// constructor, which fails the test.
struct doc {
  bulkio::buffer::bulkio_buffer out{nullptr, 64};
  std::unique_ptr<pdf_writer> w;
  explicit doc(pdf_version v = pdf_version::pdf_1_4, std::optional<encrypt> e = std::nullopt,
               const log::log* lg = nullptr) {
    auto r = begin_pdf(out, v, std::nullopt, "0123456789ABCDEF", e, false, lg);
    if (!r.ok()) throw std::runtime_error(r.message());
    w = std::move(*r);
  }
  std::string text() const { return std::string(out.view()); }
};

std::unique_ptr<pdf_writer> opened(result<std::unique_ptr<pdf_writer>> r) { return std::move(r).value(); }

// Returns the kind of the pdf_exception that f throws; exceptions of other types pass through. If
// nothing is thrown the test is already marked as failed, so the returned kind is only a filler,
// even where it happens to equal the expected one.
template <class F>
K raised(F&& f) {
  try {
    f();
  } catch (const pdf_exception& e) {
    return e.what_kind();
  }
  ADD_FAILURE() << "no pdf_exception";
  return K::ref_already_used;
}

// The first 16 bytes of the data are the initialisation vector and the rest is ciphertext, so data
// must hold at least 16 bytes. The final step verifies the padding; a wrong key or damaged data
// normally shows up there as the marker text.
std::string aes_decrypt(std::string_view key, std::string_view data) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Decryption may need room for one block more than its input: (size - 16) + 16 is exactly this
  // size.
  std::string out(data.size(), '\0');
  int n1 = 0, n2 = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(data.data()));
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                    reinterpret_cast<const unsigned char*>(data.data()) + 16, static_cast<int>(data.size() - 16));
  bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return "<bad padding>";
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

// The bytes between "stream\n" and "\nendstream" of the first stream after `from`.
std::string stream_data(const std::string& file, std::size_t from = 0) {
  // The 7 skips "stream\n" itself. The same letters also end "endstream\n", so `from` has to lie
  // past the end of the previous stream, such as at the wanted object's number.
  auto a = file.find("stream\n", from) + 7;
  auto b = file.find("\nendstream", a);
  return file.substr(a, b - a);
}

// Turns each pair of digits into a byte, so "4A" gives 0x4A; an odd last digit is dropped.
std::string unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(Writer, SmallFileByteExact) {
  doc d;
  ref root = new_ref(*d.w);
  ref pages = new_ref(*d.w);
  write_object(*d.w, pages, dict{{name{"Type"}, name_obj("Pages")}, {name{"Kids"}, array{}}, {name{"Count"}, int_obj(0)}});
  write_root_object(*d.w, root, dict{{name{"Type"}, name_obj("Catalog")}, {name{"Pages"}, pages}});
  end_pdf(*d.w, true);
  // The offsets can be traced by hand. The header takes 9 + 6 + 1 = 16 bytes, so object 2, written
  // first, starts at 16. It is 51 bytes long, which puts object 1 at 67; that one takes 48, so the
  // table starts at 115. The table is sorted by object number, not by order of writing.
  const std::string expect =
      "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n\n"
      "2 0 obj\n<</Type /Pages\n/Kids []\n/Count 0>>\nendobj\n\n"
      "1 0 obj\n<</Type /Catalog\n/Pages 2 0 R>>\nendobj\n\n"
      "xref\n0 3\n0000000000 65535 f \n0000000067 00000 n \n0000000016 00000 n \n"
      "\ntrailer\n<</Size 3\n/Root 1 0 R\n/ID [<30313233343536373839414243444546> "
      "<30313233343536373839414243444546>]>>\nstartxref\n115\n%%EOF\n";
  EXPECT_EQ(d.text(), expect);
}

TEST(Writer, ObjectNumbers) {
  doc d;
  EXPECT_EQ(new_ref(*d.w).index, 1);
  EXPECT_EQ(new_ref(*d.w).index, 2);
  EXPECT_EQ(get_named_ref(*d.w, "F1").index, 3);
  // Asking again for a known name returns the same number and uses up none, so the next new
  // reference is 4.
  EXPECT_EQ(get_named_ref(*d.w, "F1").index, 3);
  EXPECT_EQ(new_ref(*d.w).index, 4);
  EXPECT_EQ(search_named_ref(*d.w, "F1")->index, 3);
  remove_named_ref(*d.w, "F1");
  // Removing an unknown name is allowed and does nothing.
  remove_named_ref(*d.w, "nothing");
  EXPECT_FALSE(search_named_ref(*d.w, "F1"));
  // Number 5 has not been handed out yet, and writing to it raises the same kind as writing an
  // object twice. Number 0 is refused as well.
  EXPECT_EQ(raised([&] { write_object(*d.w, ref{5}, null_value{}); }), K::ref_already_used);
  write_object(*d.w, ref{2}, null_value{});
  EXPECT_EQ(raised([&] { write_object(*d.w, ref{2}, null_value{}); }), K::ref_already_used);
  EXPECT_EQ(raised([&] { write_object(*d.w, ref{0}, null_value{}); }), K::ref_already_used);
  write_info_object(*d.w, dict{});
  EXPECT_EQ(raised([&] { write_info_object(*d.w, dict{}); }), K::info_already_written);
  write_root_object(*d.w, ref{1}, dict{});
  // Reference 4 is still unwritten, so it is the second catalog that is refused and not the
  // number.
  EXPECT_EQ(raised([&] { write_root_object(*d.w, ref{4}, dict{}); }), K::root_already_written);
  // The document was not begun as tagged, so there is no parent tree to give out keys for.
  EXPECT_FALSE(new_parent_tree_key(*d.w));
  write_encrypt_dict(*d.w);  // nothing without encryption
  EXPECT_FALSE(d.w->encrypt_obj);
}

TEST(Writer, ParentTreeKeysInTaggedDocuments) {
  bulkio::buffer::bulkio_buffer out(nullptr, 64);
  auto w = opened(begin_pdf(out, pdf_version::pdf_1_7, std::nullopt, "id", std::nullopt, true, nullptr));
  EXPECT_EQ(*new_parent_tree_key(*w), 0);
  EXPECT_EQ(*new_parent_tree_key(*w), 1);
  set_parent_tree_entry(*w, 0, struct_parent{4});
  // Each key takes one entry; a second one for key 0 throws and does not replace the first.
  EXPECT_ANY_THROW(set_parent_tree_entry(*w, 0, struct_parent{5}));
}

// Both writers share one buffer, which does no harm here because only their state is examined and
// not the bytes.
TEST(Writer, ProfilesChooseTheLimitCheck) {
  bulkio::buffer::bulkio_buffer out(nullptr, 64);
  auto a1 = opened(begin_pdf(out, pdf_version::pdf_1_4, profile::make(profile::profile_kind::pdfa_1b), "id",
                                 std::nullopt, false, nullptr));
  EXPECT_EQ(a1->limits, implementation_limits::check_implementation_limits_pdf_1_4);
  EXPECT_TRUE(must_strip_transparency(*a1));
  ref r = new_ref(*a1);
  // 40000 is above 32767, the largest real number PDF 1.4 allows. The write itself goes through;
  // the excess is only recorded, to be asked for afterwards.
  write_object(*a1, r, float_obj(40000));
  EXPECT_TRUE(implementation_limit_exceeded(*a1));
  auto x4 = opened(begin_pdf(out, pdf_version::pdf_1_6, profile::make(profile::profile_kind::pdfx_4), "id",
                                 std::nullopt, false, nullptr));
  EXPECT_EQ(x4->limits, implementation_limits::unchecked);
  EXPECT_TRUE(is_pdfx(*x4));
  EXPECT_TRUE(requires_trim_box(*x4));
  EXPECT_FALSE(must_strip_transparency(*x4));
}

// The four references are taken up front, so any length objects get the numbers from 5 on.
// Unfiltered and DCT data have a known size and carry it directly in the dictionary. The deflate
// and hex streams point to a separate length object, 5 and 6 here.
TEST(Writer, StreamForms) {
  doc d;
  ref a = new_ref(*d.w), b = new_ref(*d.w), c = new_ref(*d.w), e = new_ref(*d.w);
  write_stream_object(*d.w, a, stream_filter::as_is, {}, "");
  write_stream_object(*d.w, b, stream_filter::dctdecode, {{name{"Width"}, int_obj(1)}}, std::string(1000, 'j'));
  write_stream_object(*d.w, c, stream_filter::deflate, {}, "hello hello hello");
  write_stream_object(*d.w, e, stream_filter::ascii_hex, {}, std::string(37, '\xAF'));
  std::string t = d.text();
  EXPECT_NE(t.find("1 0 obj\n<</Length 0>>\nstream\n\nendstream\nendobj\n\n"), std::string::npos);
  EXPECT_NE(t.find("2 0 obj\n<</Length 1000\n/Filter /DCTDecode\n/Width 1>>\nstream\n"), std::string::npos);
  EXPECT_NE(t.find("3 0 obj\n<</Length 5 0 R\n/Filter /FlateDecode>>\nstream\n"), std::string::npos);
  // The length object follows its stream directly.
  auto deflated = stream_data(t, t.find("3 0 obj"));
  EXPECT_NE(t.find("\nendstream\nendobj\n\n5 0 obj\n" + std::to_string(deflated.size()) + "\nendobj\n\n"),
            std::string::npos);
  std::string hex_text = stream_data(t, t.find("4 0 obj"));
  // 37 bytes make 74 digits, plus one character that short data does not get: the two-byte stream
  // in the RC4 test comes out as just four digits.
  EXPECT_EQ(hex_text.size(), 75u);
  EXPECT_NE(t.find("4 0 obj\n<</Length 6 0 R\n/Filter /ASCIIHexDecode>>"), std::string::npos);

  ref f = new_ref(*d.w);
  // The announced length of 10 goes into the dictionary before the data, so it cannot be corrected
  // later. end_stream compares it with the 9 bytes written and throws, reporting the announced
  // length first and the actual one second.
  auto s = begin_stream(*d.w, f, {stream_filter::as_is, 10, {}}, nullptr);
  s->out().write_string("123456789");
  // Only records that the handler ran. The exception it points to is gone once the handler ends,
  // so it must not be dereferenced after that.
  pdf_exception* seen = nullptr;
  try {
    end_stream(*d.w, std::move(s));
  } catch (pdf_exception& ex) {
    seen = &ex;
    EXPECT_EQ(ex.what_kind(), K::incorrect_stream_length);
    EXPECT_EQ(ex.first(), 10);
    EXPECT_EQ(ex.second(), 9);
  }
  EXPECT_TRUE(seen);
}

TEST(Writer, Rc4EncryptsStringsAndStreams) {
  encrypt e;
  e.key_bits = key_bits::key_bits_128;
  doc d(pdf_version::pdf_1_4, e);
  ASSERT_TRUE(d.w->keys);
  const auto& keys = *d.w->keys;
  // The info dictionary becomes object 1, hence the key for 1 below. Only the string in it is
  // encrypted; the name and the reference stay readable.
  write_info_object(*d.w, dict{{name{"Title"}, ascii_obj("Report")}, {name{"N"}, name_obj("x")}, {name{"R"}, ref{1}}});
  std::string okey = security::object_key(1, 0, keys);
  std::string t = d.text();
  EXPECT_NE(t.find("1 0 obj\n<</Title <"), std::string::npos);
  auto start = t.find("/Title <") + 8;
  // RC4 keeps the length, so the 6 letters of the title become 12 hex digits.
  EXPECT_EQ(unhex(t.substr(start, 12)), bulkio::crypt::arc4::arc4(okey, "Report"));
  EXPECT_NE(t.find(">\n/N /x\n/R 1 0 R>>"), std::string::npos);

  ref h = new_ref(*d.w);
  write_stream_object(*d.w, h, stream_filter::ascii_hex, {{name{"S"}, string_obj("k")}}, "\x01\x02");
  t = d.text();
  std::string hkey = security::object_key(h.index, 0, keys);
  // The filter runs before the cipher: the two bytes first become the text 0102, and those four
  // characters are encrypted.
  EXPECT_EQ(stream_data(t, t.find(std::to_string(h.index) + " 0 obj")), bulkio::crypt::arc4::arc4(hkey, "0102"));
  EXPECT_NE(t.find("/S <" ), std::string::npos);

  write_encrypt_dict(*d.w);
  t = d.text();
  std::string o_hex;
  // The owner entry must appear as plain hex, since a reader needs it to work out the key before
  // it can decrypt anything.
  for (char c : keys.owner_key) {
    static const char dg[] = "0123456789ABCDEF";
    o_hex += dg[static_cast<unsigned char>(c) >> 4];
    o_hex += dg[static_cast<unsigned char>(c) & 15];
  }
  EXPECT_NE(t.find("/O <" + o_hex + ">"), std::string::npos);  // in clear
}

TEST(Writer, AesEncryptsStringsAndStreams) {
  encrypt e;
  e.user_password = "u";
  doc d(pdf_version::pdf_1_6, e);
  const auto& keys = *d.w->keys;
  ASSERT_EQ(keys.algorithm, security::encrypt_algorithm::version4_revision4_aes);
  // The literal is split before the e, which would otherwise be read as a further digit of the hex
  // escape.
  write_info_object(*d.w, dict{{name{"Title"}, text_string("Gr\xC3\xBC\xC3\x9F" "e")}});
  std::string t = d.text();
  auto a = t.find("/Title <") + 8;
  std::string title = unhex(t.substr(a, t.find('>', a) - a));
  // The title is stored as UTF-16 with a byte order mark: 2 + 5 * 2 = 12 bytes. Padding fills them
  // to 16 and the initialisation vector adds another 16.
  EXPECT_EQ(title.size(), 32u);
  // The explicit length of 12 is needed because the text contains zero bytes, which would end the
  // string early.
  EXPECT_EQ(aes_decrypt(security::object_key(1, 0, keys), title), std::string("\xFE\xFF\0G\0r\0\xFC\0\xDF\0e", 12));

  // Padding always adds between 1 and 16 bytes, so full blocks grow by a whole one: 0 bytes become
  // 32, 16 become 48 and 100 become 128. The size is known in advance and stands directly in the
  // dictionary.
  for (std::size_t n : {std::size_t{0}, std::size_t{16}, std::size_t{100}}) {
    ref r = new_ref(*d.w);
    std::string data(n, 'z');
    write_stream_object(*d.w, r, stream_filter::as_is, {}, data);
    t = d.text();
    auto at = t.find(std::to_string(r.index) + " 0 obj\n");
    EXPECT_EQ(t.substr(at, t.find(">>", at) - at),
              std::to_string(r.index) + " 0 obj\n<</Length " + std::to_string(16 + 16 * (n / 16 + 1)));
    std::string enc = stream_data(t, at);
    EXPECT_EQ(enc.size(), 16 + 16 * (n / 16 + 1));
    EXPECT_EQ(aes_decrypt(security::object_key(r.index, 0, keys), enc), data);
  }
  ref z = new_ref(*d.w);
  // The compressed size is not predicted here; whole blocks and valid padding are enough.
  write_stream_object(*d.w, z, stream_filter::deflate, {}, std::string(5000, 'a'));
  t = d.text();
  std::string enc = stream_data(t, t.find(std::to_string(z.index) + " 0 obj"));
  EXPECT_EQ(enc.size() % 16, 0u);
  EXPECT_NE(aes_decrypt(security::object_key(z.index, 0, keys), enc), "<bad padding>");
  // An announced length counts the caller's bytes, not the padded ones.
  ref l = new_ref(*d.w);
  // Five bytes are announced and written, though padding makes the encrypted data longer. The test
  // passes if end_stream does not throw.
  auto s = begin_stream(*d.w, l, {stream_filter::as_is, 5, {}}, &keys);
  s->out().write_string("12345");
  end_stream(*d.w, std::move(s));
}

TEST(Writer, CipherChoiceIsLoggedOnce) {
  struct row {
    pdf_version v;
    key_bits bits;
    const char* warning;
  };
  const row rows[] = {
      {pdf_version::pdf_1_4, key_bits::key_bits_128, "RC4 encryption is weak, PDF 1.6 and later are encrypted with AES"},
      {pdf_version::pdf_1_7, key_bits::key_bits_40,
       "40-bit keys are not written in PDF 1.6 and later, encrypting with 128-bit AES"},
      {pdf_version::pdf_1_7, key_bits::key_bits_128, nullptr},
  };
  // A null warning means the log must stay empty. Otherwise the first and the last occurrence of
  // the text must coincide, which shows that it was logged once.
  for (const row& r : rows) {
    auto err = std::make_shared<zelvar::test::capture_stream>();
    log::log lg = log::new_log({}, {}, nullptr, log::console_log::console_log{"zelvar", log::lock::new_lock(), err});
    encrypt e;
    e.key_bits = r.bits;
    doc d(r.v, e, &lg);
    std::string text = err->text();
    if (r.warning) {
      EXPECT_NE(text.find(r.warning), std::string::npos) << text;
      EXPECT_EQ(text.find(r.warning), text.rfind(r.warning));
    } else {
      EXPECT_EQ(text, "");
    }
  }
  bulkio::buffer::bulkio_buffer out(nullptr, 64);
  encrypt bad;
  // A character PDFDocEncoding cannot represent. The error comes back in the result and is not
  // thrown.
  bad.user_password = "\xE4\xB8\xAD";
  auto r = begin_pdf(out, pdf_version::pdf_1_7, std::nullopt, "id", bad, false, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "password character not in PDFDocEncoding");
  EXPECT_EQ(out.length(), 0u);  // failed before the header
}

TEST(Writer, ObjectStreamsAndHybridCrossReference) {
  doc d(pdf_version::pdf_1_5);
  ref root = new_ref(*d.w);
  begin_object_stream(*d.w, false);
  // The object stream takes its own number as soon as it is begun, so the members start at 3.
  ASSERT_EQ(d.w->current_object_stream->obj_stm_ref.index, 2);
  ref r3 = new_ref(*d.w), r4 = new_ref(*d.w), r5 = new_ref(*d.w), r6 = new_ref(*d.w), r7 = new_ref(*d.w);
  write_object_compressible(*d.w, r3, int_obj(3));
  write_object_compressible(*d.w, r4, name_obj("four"));
  // Ordinary writes are allowed while an object stream is open. They go straight to the file and
  // leave a gap in the numbers of the compressed objects: 3, 4 and 7.
  write_object(*d.w, r5, null_value{});
  write_object(*d.w, r6, null_value{});
  write_object_compressible(*d.w, r7, array{});
  // The refusal leaves the writer usable, as the same call succeeds further down once the object
  // stream is closed.
  EXPECT_EQ(raised([&] { end_pdf(*d.w, false); }), K::object_stream_not_written);
  end_object_stream(*d.w);
  write_info_object(*d.w, dict{});
  write_root_object(*d.w, root, dict{{name{"Type"}, name_obj("Catalog")}});
  end_pdf(*d.w, false);
  std::string t = d.text();
  // The index lines "3 0", "4 2" and "7 8" take 4 bytes each, so the first object starts at 12.
  // The offsets count from there: "3\n" is 2 bytes long and "/four\n" is 6, which gives 0, 2 and
  // 8. With the 3 bytes of "[]\n" the total is 12 + 11 = 23.
  EXPECT_NE(t.find("2 0 obj\n<</Length 23\n/Type /ObjStm\n/N 3\n/First 12>>\nstream\n3 0\n4 2\n7 8\n3\n/four\n[]\n"),
            std::string::npos) << t;
  auto xs = t.find("/Type /XRef");
  ASSERT_NE(xs, std::string::npos);
  EXPECT_NE(t.find("<</Length 9\n/Type /XRef\n/Size 10\n/Index [3 2 7 1]\n/W [1 1 1]>>"), std::string::npos) << t;
  // Three entries of three bytes: type 2 for a compressed object, the number of its object stream,
  // and its position 0, 1 or 2 within that stream.
  EXPECT_EQ(stream_data(t, xs), std::string("\x02\x02\x00\x02\x02\x01\x02\x02\x02", 9));
  // Objects 1 and 2 have offsets; 3 and 4 are compressed; 5 and 6 direct.
  EXPECT_NE(t.find("xref\n0 3\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(t.find("\n5 2\n"), std::string::npos);
  EXPECT_NE(t.find("\n8 2\n"), std::string::npos);  // Info and the cross-reference stream
  auto first_trailer = t.find("trailer\n<<");
  EXPECT_EQ(t.substr(first_trailer, 32), "trailer\n<</Info 8 0 R\n/Size 10\n/");
  // The file ends with a second, empty table whose trailer points to the cross-reference stream,
  // while the first table lists only the uncompressed objects. startxref must name this second
  // table; the + 1 skips the newline at the start of the match.
  auto update = t.rfind("\nxref\n0 0\n");
  ASSERT_NE(update, std::string::npos);
  EXPECT_NE(t.find("trailer\n<</XRefStm ", update), std::string::npos);
  EXPECT_TRUE(t.ends_with("startxref\n" + std::to_string(update + 1) + "\n%%EOF\n"));
}

TEST(Writer, TrailerEntryOrderWithEncryption) {
  encrypt e;
  doc d(pdf_version::pdf_1_5, e);
  ref root = new_ref(*d.w);
  begin_object_stream(*d.w, true);
  write_object_compressible(*d.w, new_ref(*d.w), int_obj(1));
  end_object_stream(*d.w);
  write_root_object(*d.w, root, dict{});
  write_info_object(*d.w, dict{});
  write_encrypt_dict(*d.w);
  end_pdf(*d.w, true);
  std::string t = d.text();
  // The numbers follow the order of the calls: 1 is the catalog, 2 the object stream, 3 its
  // member, 4 the length object of the compressed stream, 5 the info and 6 the encryption
  // dictionary.
  EXPECT_NE(t.find("trailer\n<</Encrypt 6 0 R\n/Info 5 0 R\n/Size 8\n/Root 1 0 R\n/ID ["), std::string::npos) << t;
  auto update = t.find("trailer\n<</XRefStm ");
  ASSERT_NE(update, std::string::npos);
  EXPECT_NE(t.find("\n/Prev ", update), std::string::npos);
  EXPECT_LT(t.find("\n/Prev ", update), t.find("\n/Encrypt 6 0 R", update));
}

TEST(Writer, FullObjectStreamsChainByExtends) {
  doc d(pdf_version::pdf_1_7);
  ref root = new_ref(*d.w);
  begin_object_stream(*d.w, true);
  // 50 strings of 1000 bytes are too much for one object stream but fit into two, so exactly one
  // link back to the first stream, object 2, is expected.
  for (int i = 0; i < 50; ++i) write_object_compressible(*d.w, new_ref(*d.w), string_obj(std::string(1000, 'v')));
  end_object_stream(*d.w);
  write_root_object(*d.w, root, dict{});
  end_pdf(*d.w, true);
  std::string t = d.text();
  auto ext = t.find("/Extends 2 0 R");
  ASSERT_NE(ext, std::string::npos);
  EXPECT_EQ(t.find("/Extends", ext + 1), std::string::npos);
  EXPECT_NE(t.find("/Filter /FlateDecode\n/Type /XRef"), std::string::npos);
}

TEST(Writer, XrefWidthsFollowTheLargestValues) {
  doc d(pdf_version::pdf_1_5);
  ref root = new_ref(*d.w);
  // The catalog is 1 and these take 2 to 299, which makes the object stream number 300. That no
  // longer fits in one byte, so the middle field of the cross-reference entries widens to two.
  for (int i = 0; i < 298; ++i) new_ref(*d.w);
  begin_object_stream(*d.w, false);
  EXPECT_EQ(d.w->current_object_stream->obj_stm_ref.index, 300);
  write_object_compressible(*d.w, new_ref(*d.w), null_value{});
  end_object_stream(*d.w);
  write_root_object(*d.w, root, dict{});
  end_pdf(*d.w, false);
  EXPECT_NE(d.text().find("/W [1 2 1]"), std::string::npos);
}

TEST(Writer, EndWithoutCatalog) {
  doc d;
  write_object(*d.w, new_ref(*d.w), null_value{});
  EXPECT_EQ(raised([&] { end_pdf(*d.w, false); }), K::missing_root_object);
  EXPECT_NE(d.text().find("xref\n0 2\n"), std::string::npos);  // the table came first
  doc empty;
  // With no object written at all, end_pdf must fail too; the kind of exception is left open.
  EXPECT_ANY_THROW(end_pdf(*empty.w, false));
}

}  // namespace
}  // namespace zelvar::pdf
