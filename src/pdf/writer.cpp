/*
 * Writes a PDF file front to back into one buffer. begin_pdf sets up encryption and the file
 * header, new_ref hands out object numbers, and a number can be written only once, either at a
 * recorded file offset or inside an object stream. Stream data runs from begin_stream to
 * end_stream through a chain of filter and cipher in front of the file buffer. end_pdf turns the
 * recorded offsets and object stream positions into cross-reference data and trailers. The root
 * object, the encryption dictionary when there are keys, and the end of the last object stream
 * must come before end_pdf.
 */
#include "pdf/writer.h"

#include <algorithm>
#include <cstring>

#include "base/abort.h"
#include "log/log.h"
#include "pdf/crypt.h"
#include "pdf/deflate.h"
#include "pdf/hex.h"

namespace zelvar::pdf {

namespace {

std::string num_text(std::int64_t n) { return std::to_string(n); }

[[noreturn]] void raise_ref_used(ref r) {
  throw pdf_exception(pdf_exception::kind::ref_already_used, "ref_already_used: " + num_text(r.index), r.index);
}

implementation_limits limits_for(const std::optional<profile::pdf_profile>& p) {
  if (!p) return implementation_limits::unchecked;
  switch (p->kind) {
    case profile::profile_kind::pdfa_1a:
    case profile::profile_kind::pdfa_1b: return implementation_limits::check_implementation_limits_pdf_1_4;
    case profile::profile_kind::pdfa_2a:
    case profile::profile_kind::pdfa_2b:
    case profile::profile_kind::pdfa_3a:
    case profile::profile_kind::pdfa_3b: return implementation_limits::check_implementation_limits_pdf_32000_1;
    default: return implementation_limits::unchecked;
  }
}

// Must run right before the object header is written, since it stores the current output position.
// The table grows to a power of two, so index 5 gives 8 slots; slots without a written object hold
// -1, which the cross-reference code takes as absent.
void record_offset(pdf_writer& w, ref r) {
  auto n = static_cast<std::size_t>(r.index);
  if (n >= w.object_offsets.size()) {
    std::size_t size = 1;
    while (size < n + 1) size *= 2;
    w.object_offsets.resize(size, -1);
  }
  w.object_offsets[n] = static_cast<std::int64_t>(w.out.position());
}

void write_object_header(buffer_t& b, ref r) {
  write_int(b, r.index);
  b.write_string(" 0 obj\n");
}

}  // namespace

pdf_writer::pdf_writer(buffer_t& out_, pdf_version version_, std::optional<profile::pdf_profile> profile_,
                       std::string document_id_, std::optional<security::encrypt_keys> keys_,
                       bool have_structure_tree_)
    : out(out_),
      version(version_),
      profile(profile_),
      document_id(std::move(document_id_)),
      keys(std::move(keys_)),
      have_structure_tree(have_structure_tree_),
      limits(limits_for(profile_)),
      written_(1, true) {}

// Accepts a number only when new_ref has issued it and nothing was written under it yet; both
// failures throw the same ref_already_used error. Callers run this before writing the object, so a
// rejected ref leaves no partial object behind.
void pdf_writer::mark_written(ref r) {
  if (r.index < 1 || r.index >= next_ref) raise_ref_used(r);
  auto n = static_cast<std::size_t>(r.index);
  if (n >= written_.size()) written_.resize(std::max(n + 1, written_.size() * 2), false);
  if (written_[n]) raise_ref_used(r);
  written_[n] = true;
}

void write_comment_line(buffer_t& b, std::string_view text) {
  b.write_byte('%');
  b.write_string(text);
  b.write_byte('\n');
}

result<std::unique_ptr<pdf_writer>> begin_pdf(buffer_t& out, pdf_version version,
                                              std::optional<profile::pdf_profile> profile, std::string document_id,
                                              std::optional<encrypt> settings, bool have_structure_tree,
                                              const log::log* log) {
  // Keys come first so that a password that cannot be encoded fails before anything reaches the
  // output. document_id is hashed here and only then moved into the writer, which puts the same
  // identifier in the trailer.
  std::optional<security::encrypt_keys> keys;
  if (settings) {
    auto k = security::compute_keys(document_id, *settings, version);
    if (!k) return k.err();
    keys = std::move(*k);
    if (log) {
      if (keys->algorithm != security::encrypt_algorithm::version4_revision4_aes)
        log::warning(*log, log::internal{}, "RC4 encryption is weak, PDF 1.6 and later are encrypted with AES");
      else if (settings->key_bits == key_bits::key_bits_40)
        log::warning(*log, log::internal{},
                     "40-bit keys are not written in PDF 1.6 and later, encrypting with 128-bit AES");
    }
  }
  auto w = std::make_unique<pdf_writer>(out, version, profile, std::move(document_id), std::move(keys),
                                        have_structure_tree);
  write_comment_line(out, pdf_version_text(version));
  out.write_string("%\xE2\xE3\xCF\xD3\n\n");
  return w;
}

ref new_ref(pdf_writer& w) { return ref{w.next_ref++}; }

void write_indirect_object(pdf_writer& w, ref r, const object& o) {
  w.mark_written(r);
  record_offset(w, r);
  write_object_header(w.out, r);
  write_direct_object(w.out, o, w.limits);
  w.out.write_string("\nendobj\n\n");
}

// Rebuilds the object with its strings encrypted, however deeply they are nested. The three string
// kinds all come out as hex strings; dictionary keys and other values are copied unchanged. One
// object key serves the whole tree, so it must be that of the indirect object that will hold it.
object encrypt_object(const security::encrypt_keys& keys, std::string_view object_key, const object& o) {
  return std::visit(
      [&](const auto& x) -> object {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, string_value> || std::is_same_v<T, hex_string>) {
          return hex_string{security::encrypt_string(keys, object_key, x.bytes)};
        } else if constexpr (std::is_same_v<T, ascii_string>) {
          return hex_string{security::encrypt_string(keys, object_key, x.text)};
        } else if constexpr (std::is_same_v<T, array>) {
          array a;
          a.reserve(x.size());
          for (const object& e : x) a.push_back(encrypt_object(keys, object_key, e));
          return a;
        } else if constexpr (std::is_same_v<T, dict>) {
          dict d;
          d.reserve(x.size());
          for (const auto& [k, v] : x) d.emplace_back(k, encrypt_object(keys, object_key, v));
          return d;
        } else {
          return o;
        }
      },
      o.v);
}

void write_object(pdf_writer& w, ref r, const object& o) {
  if (w.keys) {
    write_indirect_object(w, r, encrypt_object(*w.keys, security::object_key(r.index, 0, *w.keys), o));
  } else {
    write_indirect_object(w, r, o);
  }
}

void write_root_object(pdf_writer& w, ref r, dict entries) {
  if (w.root_obj)
    throw pdf_exception(pdf_exception::kind::root_already_written,
                        "root_already_written: " + num_text(w.root_obj->index), w.root_obj->index);
  write_object(w, r, std::move(entries));
  w.root_obj = r;
}

void write_info_object(pdf_writer& w, dict entries) {
  if (w.info_obj)
    throw pdf_exception(pdf_exception::kind::info_already_written,
                        "info_already_written: " + num_text(w.info_obj->index), w.info_obj->index);
  ref r = new_ref(w);
  w.info_obj = r;
  write_object(w, r, std::move(entries));
}

void write_encrypt_dict(pdf_writer& w) {
  if (!w.keys) return;
  ref r = new_ref(w);
  // Goes past write_object because a reader needs O, U and P in plain form to work out the key.
  // Setting encrypt_obj is what puts the Encrypt entry in the trailer, so this has to run before
  // end_pdf.
  write_indirect_object(w, r, security::encrypt_dict(*w.keys));
  w.encrypt_obj = r;
}

// The first request for a name issues a number and later ones return it, so an object can be
// referred to before it is written. Writing an object under that number is still up to the caller.
ref get_named_ref(pdf_writer& w, const std::string& name) {
  auto it = w.named_refs.find(name);
  if (it != w.named_refs.end()) return it->second;
  ref r = new_ref(w);
  w.named_refs.emplace(name, r);
  return r;
}

std::optional<ref> search_named_ref(const pdf_writer& w, const std::string& name) {
  auto it = w.named_refs.find(name);
  if (it == w.named_refs.end()) return std::nullopt;
  return it->second;
}

void remove_named_ref(pdf_writer& w, const std::string& name) { w.named_refs.erase(name); }

std::optional<parent_tree_key> new_parent_tree_key(pdf_writer& w) {
  if (!w.have_structure_tree) return std::nullopt;
  return w.next_parent_tree_key++;
}

void set_parent_tree_entry(pdf_writer& w, parent_tree_key key, parent_tree_value value) {
  if (!w.parent_tree.emplace(key, std::move(value)).second)
    abort::abort("set_parent_tree_entry: key " + num_text(key) + " already set");
}

std::int64_t parent_tree_key_value(parent_tree_key key) { return key; }

// In these profile questions a writer without a profile answers false, so nothing is stripped or
// required for a plain PDF.
bool must_strip_transparency(const pdf_writer& w) { return w.profile && !profile::allows_transparency(*w.profile); }
bool is_pdfx(const pdf_writer& w) { return w.profile && !profile::is_not_pdfx(*w.profile); }
bool allows_associated_files(const pdf_writer& w) { return w.profile && profile::allows_associated_files(*w.profile); }
bool requires_embedded_file_dates(const pdf_writer& w) {
  return w.profile && profile::requires_embedded_file_dates(*w.profile);
}
bool requires_trim_box(const pdf_writer& w) { return w.profile && profile::requires_trim_box(*w.profile); }
bool implementation_limit_exceeded(const pdf_writer& w) {
  return w.limits == implementation_limits::implementation_limit_exceeded;
}
void note_stripped_image_transparency(pdf_writer& w) { w.stripped_image_transparency = true; }

// ---- Streams ----

namespace {
constexpr std::size_t stream_buffer_size = 65536;
}

open_stream::open_stream() = default;
open_stream::~open_stream() = default;

// Writes the object header, the dictionary and the stream keyword, then builds the chain for the
// data. The object stays open until end_stream, so nothing else may be written to w.out in
// between. keys is a parameter of its own so that a stream can stay unencrypted in an encrypted
// document.
std::unique_ptr<open_stream> begin_stream(pdf_writer& w, ref r, const stream_header& header,
                                          const security::encrypt_keys* keys) {
  std::unique_ptr<open_stream> s(new open_stream());
  bool aes = keys && keys->algorithm == security::encrypt_algorithm::version4_revision4_aes;
  dict d;
  if (header.length) {
    s->direct_length = *header.length;
    std::int64_t announced = *header.length;
    // Length must count the bytes in the file, and AES adds an initialization vector and padding:
    // 100 bytes become 16 plus 112, so 128. RC4 keeps the length. A negative length is left alone,
    // as the conversion to unsigned would make it huge.
    if (aes && announced >= 0)
      announced = static_cast<std::int64_t>(bulkio::crypt::aes_encrypted_length(static_cast<std::uint64_t>(announced)));
    d.emplace_back(name{"Length"}, int_obj(announced));
  } else {
    // The size is not known yet, so Length points at an object that end_stream writes after the
    // data.
    s->length_ref = new_ref(w);
    d.emplace_back(name{"Length"}, *s->length_ref);
  }
  switch (header.filter) {
    case stream_filter::deflate: d.emplace_back(name{"Filter"}, name_obj("FlateDecode")); break;
    case stream_filter::ascii_hex: d.emplace_back(name{"Filter"}, name_obj("ASCIIHexDecode")); break;
    case stream_filter::dctdecode: d.emplace_back(name{"Filter"}, name_obj("DCTDecode")); break;
    case stream_filter::as_is: break;
  }
  d.insert(d.end(), header.params.begin(), header.params.end());

  w.mark_written(r);
  record_offset(w, r);
  std::string okey;
  object dict_obj = std::move(d);
  if (keys) {
    okey = security::object_key(r.index, 0, *keys);
    dict_obj = encrypt_object(*keys, okey, dict_obj);
  }
  write_object_header(w.out, r);
  write_direct_object(w.out, dict_obj, w.limits);
  w.out.write_string("\nstream\n");
  s->start_ = w.out.position();

  // Data passes: caller, Flate or ASCIIHex, the cipher, the file.
  bulkio::sink* bottom = &w.out;
  if (keys) {
    if (aes)
      s->cipher_ = std::make_unique<bulkio::crypt::aes_output>(okey, &w.out);
    else
      s->cipher_ = std::make_unique<bulkio::crypt::rc4_output>(okey, &w.out);
    // The counter sits in front of the cipher, so it sees the filtered but not yet encrypted bytes
    // that end_stream compares with an announced length.
    s->counter_ = std::make_unique<bulkio::counting_sink>(*s->cipher_);
    bottom = s->counter_.get();
  }
  bulkio::sink* top = bottom;
  if (header.filter == stream_filter::deflate) {
    s->deflate_ = bulkio::deflate::bulkio_deflate::make(bottom, 4096);
    if (!s->deflate_) throw std::bad_alloc();
    top = s->deflate_.get();
  } else if (header.filter == stream_filter::ascii_hex) {
    if (keys) {
      s->between_ = bulkio::buffer::new_sink_buffer(bottom, stream_buffer_size);
      s->hex_ = std::make_unique<bulkio::hex::bulkio_hex>(*s->between_);
    } else {
      s->hex_ = std::make_unique<bulkio::hex::bulkio_hex>(w.out);
    }
    top = s->hex_.get();
  }
  // Only an unencrypted stream without a filter stage still has top at the file: the caller then
  // writes straight into w.out and own_ stays empty. Otherwise a buffer gathers the caller's
  // writes in front of the chain.
  if (top == &w.out) {
    s->caller_ = &w.out;
  } else {
    s->own_ = bulkio::buffer::new_sink_buffer(top, stream_buffer_size);
    s->caller_ = s->own_.get();
  }
  return s;
}

// Drains the chain from the caller's end towards the file. In another order, bytes still held by
// an upper stage would reach a stage that is already finished, or be missed in the length.
void end_stream(pdf_writer& w, std::unique_ptr<open_stream> s) {
  using bulkio::throw_on_error;
  if (s->own_) throw_on_error(s->own_->flush(), "error writing to stream");
  if (s->deflate_) throw_on_error(s->deflate_->finish(), "error writing to stream");
  if (s->between_) throw_on_error(s->between_->flush(), "error writing to stream");
  std::uint64_t actual = w.out.position() - s->start_;
  // What the filters produced, before encryption: the count an announced
  // length describes.
  std::uint64_t produced = actual;
  if (s->cipher_) {
    throw_on_error(s->cipher_->finish(), "error writing to buffer");
    actual = w.out.position() - s->start_;
    produced = s->counter_->count();
  }
  w.out.write_string("\nendstream\nendobj\n\n");
  // The Length object needs the encrypted size, the check of an announced length the size before
  // encryption. With a deflate or hex filter an announced length must therefore be the encoded
  // size, not that of the caller's data.
  if (s->length_ref) {
    write_indirect_object(w, *s->length_ref, int_obj(static_cast<std::int64_t>(actual)));
  } else if (s->direct_length && static_cast<std::uint64_t>(*s->direct_length) != produced) {
    throw pdf_exception(pdf_exception::kind::incorrect_stream_length,
                        "incorrect_stream_length: specified " + num_text(*s->direct_length) + ", actual " +
                            num_text(static_cast<std::int64_t>(produced)),
                        *s->direct_length, static_cast<std::int64_t>(produced));
  }
}

void write_stream_object_keys(pdf_writer& w, ref r, stream_filter filter, dict params, std::string_view data,
                              const security::encrypt_keys* keys) {
  stream_header h{filter, std::nullopt, std::move(params)};
  // These two kinds write the data unchanged, so the length is known up front and Length can be
  // direct.
  if (filter == stream_filter::as_is || filter == stream_filter::dctdecode)
    h.length = static_cast<std::int64_t>(data.size());
  auto s = begin_stream(w, r, h, keys);
  bulkio::throw_on_error(s->out().write(data.data(), data.size()),
                         &s->out() == &w.out ? "error writing to buffer" : "error writing to stream");
  end_stream(w, std::move(s));
}

void write_stream_object(pdf_writer& w, ref r, stream_filter filter, dict params, std::string_view data) {
  write_stream_object_keys(w, r, filter, std::move(params), data, w.keys ? &*w.keys : nullptr);
}

void write_stream_pred(pdf_writer& w, ref r, const std::function<void(buffer_t&)>& writer,
                       const stream_header& header) {
  auto s = begin_stream(w, r, header, w.keys ? &*w.keys : nullptr);
  writer(s->out());
  end_stream(w, std::move(s));
}

// ---- Object streams ----

namespace {

constexpr std::size_t object_stream_limit = 32768;

void open_object_stream(pdf_writer& w, bool compress, std::optional<ref> extends) {
  object_stream os;
  os.obj_stm_ref = new_ref(w);
  os.extends = extends;
  os.compress = compress;
  os.offsets_buf = std::make_unique<buffer_t>(nullptr, 1024);
  os.values_buf = std::make_unique<buffer_t>(nullptr, 65536);
  w.current_object_stream = std::move(os);
}

// The body is the list of number and position pairs, then the objects; First is the length of that
// list. Strings inside are not encrypted one by one: the whole stream is, under its own object
// key.
void finish_object_stream(pdf_writer& w, object_stream& os) {
  std::string data;
  data.reserve(os.offsets_buf->length() + os.values_buf->length());
  data.append(os.offsets_buf->view());
  data.append(os.values_buf->view());
  dict params{{name{"Type"}, name_obj("ObjStm")},
              {name{"N"}, int_obj(os.num_objects)},
              {name{"First"}, int_obj(static_cast<std::int64_t>(os.offsets_buf->length()))}};
  if (os.extends) params.emplace_back(name{"Extends"}, *os.extends);
  write_stream_object_keys(w, os.obj_stm_ref, os.compress ? stream_filter::deflate : stream_filter::as_is,
                           std::move(params), data, w.keys ? &*w.keys : nullptr);
}

// No file offset is recorded, so the object stays out of the plain table and is found through
// compressed_objects. Positions count from First: if object 12 takes 40 bytes plus its newline,
// object 15 starts at 41, the list lines are "12 0" and "15 41", and First is 11.
void add_to_object_stream(pdf_writer& w, object_stream& os, ref r, const object& o) {
  w.mark_written(r);
  auto p = static_cast<std::int64_t>(os.values_buf->length());
  write_direct_object(*os.values_buf, o, w.limits);
  os.values_buf->write_byte('\n');
  write_int(*os.offsets_buf, r.index);
  os.offsets_buf->write_byte(' ');
  write_int(*os.offsets_buf, p);
  os.offsets_buf->write_byte('\n');
  w.compressed_objects.push_back({r, os.obj_stm_ref, os.num_objects});
  ++os.num_objects;
}

}  // namespace

// Before PDF 1.5 there are no object streams, so none is opened and write_object_compressible
// writes ordinary objects. A call while one is open changes nothing, not even its compression.
void begin_object_stream(pdf_writer& w, bool compress) {
  if (w.current_object_stream || w.version < pdf_version::pdf_1_5) return;
  open_object_stream(w, compress, std::nullopt);
}

void write_object_compressible(pdf_writer& w, ref r, const object& o) {
  if (!w.current_object_stream) {
    write_object(w, r, o);
    return;
  }
  // The limit is tested before the object is added, so a stream can end past 32768 bytes by its
  // last object. The full stream is written first; the next one keeps its compression and names it
  // in Extends.
  if (w.current_object_stream->values_buf->length() >= object_stream_limit) {
    object_stream full = std::move(*w.current_object_stream);
    w.current_object_stream.reset();
    finish_object_stream(w, full);
    open_object_stream(w, full.compress, full.obj_stm_ref);
  }
  add_to_object_stream(w, *w.current_object_stream, r, o);
}

void end_object_stream(pdf_writer& w) {
  if (!w.current_object_stream) return;
  object_stream os = std::move(*w.current_object_stream);
  w.current_object_stream.reset();
  finish_object_stream(w, os);
}

// ---- Cross-reference data and trailer ----

namespace {

// Gives 1 for 0 and for 255, and 2 for 256. The test against 8 comes first because shifting a
// 64-bit value by 64 is undefined.
int bytes_needed(std::uint64_t v) {
  int n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) ++n;
  return n;
}

// An entry is exactly 20 bytes, so readers can jump to one by its number: offset 1234 gives
// "0000001234 00000 n", a space and a newline.
void write_xref_entry(buffer_t& b, std::int64_t offset) {
  if (offset < 0 || offset > 9999999999LL) abort::abort("write_xref_entry: offset over 10 digits");
  char tmp[21];
  std::int64_t v = offset;
  for (int i = 9; i >= 0; --i) {
    tmp[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  std::memcpy(tmp + 10, " 00000 n \n", 10);
  b.write_string(std::string_view(tmp, 20));
}

// Writes one section for each run of numbers that have an offset. Number 0 heads the first run as
// the free entry, so objects 1, 2, 3, 6 and 7 give the sections "0 4" and "6 2"; numbers without
// an offset are left out.
void write_xref_table(pdf_writer& w) {
  buffer_t& b = w.out;
  const auto& off = w.object_offsets;
  b.write_string("xref\n");
  std::size_t c = 1;
  while (c < off.size() && off[c] >= 0) ++c;
  b.write_string("0 ");
  write_int(b, static_cast<std::int64_t>(c));
  b.write_string("\n0000000000 65535 f \n");
  for (std::size_t i = 1; i < c; ++i) write_xref_entry(b, off[i]);
  std::size_t i = c;
  while (i < off.size()) {
    if (off[i] < 0) {
      ++i;
      continue;
    }
    std::size_t f = i;
    while (i < off.size() && off[i] >= 0) ++i;
    write_int(b, static_cast<std::int64_t>(f));
    b.write_byte(' ');
    write_int(b, static_cast<std::int64_t>(i - f));
    b.write_byte('\n');
    for (std::size_t k = f; k < i; ++k) write_xref_entry(b, off[k]);
  }
}

// Covers only the objects in object streams. Sorting by number lets each run become one pair in
// Index: numbers 4, 5 and 9 give 4 2 9 1. The rows must keep that order; each holds the type 2,
// the stream's number and the position in it, in fields just wide enough for the largest value.
void write_xref_stream(pdf_writer& w, ref x, bool compress) {
  auto objs = w.compressed_objects;
  std::sort(objs.begin(), objs.end(),
            [](const compressed_object& a, const compressed_object& b) { return a.object_ref < b.object_ref; });
  array index;
  std::int64_t max_stm = 0, max_idx = 0;
  for (std::size_t i = 0; i < objs.size();) {
    std::size_t j = i + 1;
    while (j < objs.size() && objs[j].object_ref.index == objs[j - 1].object_ref.index + 1) ++j;
    index.push_back(int_obj(objs[i].object_ref.index));
    index.push_back(int_obj(static_cast<std::int64_t>(j - i)));
    i = j;
  }
  for (const auto& c : objs) {
    max_stm = std::max(max_stm, c.parent_obj_stm.index);
    max_idx = std::max(max_idx, c.index_in_obj_stm);
  }
  int w2 = bytes_needed(static_cast<std::uint64_t>(max_stm));
  int w3 = bytes_needed(static_cast<std::uint64_t>(max_idx));
  buffer_t data(nullptr, 65536);
  for (const auto& c : objs) {
    data.write_byte(2);
    data.write_int_bytes(w2, static_cast<std::uint64_t>(c.parent_obj_stm.index));
    data.write_int_bytes(w3, static_cast<std::uint64_t>(c.index_in_obj_stm));
  }
  std::string bytes(data.view());
  dict params;
  // Compressed here and passed on as as_is, so that Length stays direct. The deflate filter would
  // make begin_stream issue the number after x for it, which Size would no longer cover.
  if (compress) {
    bytes = bulkio::deflate::compress(bytes);
    params.emplace_back(name{"Filter"}, name_obj("FlateDecode"));
  }
  params.emplace_back(name{"Type"}, name_obj("XRef"));
  params.emplace_back(name{"Size"}, int_obj(x.index + 1));
  params.emplace_back(name{"Index"}, std::move(index));
  params.emplace_back(name{"W"}, array{int_obj(1), int_obj(w2), int_obj(w3)});
  // No keys, since readers need the cross-reference data before they can decrypt anything.
  write_stream_object_keys(w, x, stream_filter::as_is, std::move(params), bytes, nullptr);
}

void write_trailer(pdf_writer& w, std::int64_t startxref, std::int64_t size, std::optional<std::int64_t> prev,
                   std::optional<std::int64_t> xref_stm) {
  buffer_t& b = w.out;
  b.write_string("\ntrailer\n");
  if (!w.root_obj) throw pdf_exception(pdf_exception::kind::missing_root_object, "missing_root_object");
  dict d;
  if (xref_stm) d.emplace_back(name{"XRefStm"}, int_obj(*xref_stm));
  if (prev) d.emplace_back(name{"Prev"}, int_obj(*prev));
  if (w.encrypt_obj) d.emplace_back(name{"Encrypt"}, *w.encrypt_obj);
  if (w.info_obj) d.emplace_back(name{"Info"}, *w.info_obj);
  d.emplace_back(name{"Size"}, int_obj(size));
  d.emplace_back(name{"Root"}, *w.root_obj);
  // The identifier is written in plain form because readers hash it to get the file key.
  d.emplace_back(name{"ID"}, array{hex_obj(w.document_id), hex_obj(w.document_id)});
  b.write_string("<<");
  write_dict_entries_plain(b, d);
  b.write_string(">>\nstartxref\n");
  write_int(b, startxref);
  b.write_byte('\n');
  // write_comment_line adds the first percent sign, so the line reads %%EOF.
  write_comment_line(b, "%EOF");
}

}  // namespace

void end_pdf(pdf_writer& w, bool compress) {
  if (w.current_object_stream)
    throw pdf_exception(pdf_exception::kind::object_stream_not_written, "object_stream_not_written");
  std::optional<std::int64_t> xref_stm;
  if (!w.compressed_objects.empty()) {
    // The stream takes the last number and is written before the table, so its own offset is
    // recorded there and the size computed below covers the compressed objects too.
    ref x = new_ref(w);
    xref_stm = static_cast<std::int64_t>(w.out.position());
    write_xref_stream(w, x, compress);
  }
  // The offset table can have unused slots after the last object: 8 slots with 5 as the highest
  // number written give n = 5 and Size 6.
  std::int64_t n = static_cast<std::int64_t>(w.object_offsets.size()) - 1;
  while (n > 0 && w.object_offsets[static_cast<std::size_t>(n)] < 0) --n;
  if (n == 0) abort::abort("end_pdf: no objects");
  auto t = static_cast<std::int64_t>(w.out.position());
  write_xref_table(w);
  write_trailer(w, t, n + 1, std::nullopt, std::nullopt);
  if (xref_stm) {
    w.out.write_byte('\n');
    auto u = static_cast<std::int64_t>(w.out.position());
    // An empty section follows the complete first one. Its trailer carries XRefStm for the
    // compressed objects and Prev back to the full table, so readers that ignore XRefStm still
    // find the plain objects.
    w.out.write_string("xref\n0 0\n");
    write_trailer(w, u, n + 1, t, xref_stm);
  }
}

}  // namespace zelvar::pdf
