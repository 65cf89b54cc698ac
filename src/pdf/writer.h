#pragma once
// The writer state of one PDF file and everything written through it:
// object numbers, indirect objects (encrypted when the file is), stream
// objects with their filter stacks, object streams, the cross-reference
// table, the cross-reference stream of a hybrid file, and the trailer.
//
// Calling order: `begin_pdf` (computes the keys, writes the header); object
// numbers are reserved (`new_ref`) before objects point to them, and each is
// written exactly once; streams run from `begin_stream` to `end_stream` with
// nothing else written to the file in between (object streams are built in
// memory, so they may stay open meanwhile); the catalog is written; every
// object stream is ended; then `end_pdf` once. Broken invariants raise
// `pdf_exception`; output failures raise the output layer's errors.
//
// One writer belongs to one thread; the file's buffer is written only
// through it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "pdf/bulkio.h"
#include "pdf/crypt.h"
#include "pdf/deflate.h"
#include "pdf/hex.h"
#include "pdf/object.h"
#include "pdf/pdf.h"
#include "pdf/profile.h"
#include "pdf/security.h"

namespace zelvar::log {
struct log;
}

namespace zelvar::pdf {

// A broken invariant of the writer. `what()` names the alternative and its
// data ("ref_already_used: 5").
class pdf_exception : public std::runtime_error {
 public:
  enum class kind : std::uint8_t {
    ref_already_used,
    incorrect_stream_length,
    missing_root_object,
    root_already_written,
    info_already_written,
    object_stream_not_written,
    graphics_state_stack_underflow,
    missing_soft_mask_for_gradient_pattern,
    missing_transparency_group,
  };
  pdf_exception(kind k, std::string message, std::int64_t a = 0, std::int64_t b = 0)
      : std::runtime_error(std::move(message)), kind_(k), a_(a), b_(b) {}
  kind what_kind() const { return kind_; }
  // ref_already_used, root/info_already_written: the number;
  // incorrect_stream_length: specified and actual.
  std::int64_t first() const { return a_; }
  std::int64_t second() const { return b_; }

 private:
  kind kind_;
  std::int64_t a_, b_;
};

using mcid = std::int64_t;
using structure_element_id = std::int64_t;
using parent_tree_key = std::int64_t;
struct struct_parent {
  structure_element_id id = 0;
  friend auto operator<=>(const struct_parent&, const struct_parent&) = default;
};
using struct_parents = std::map<mcid, structure_element_id>;
using parent_tree_value = std::variant<struct_parent, struct_parents>;
using parent_tree = std::map<parent_tree_key, parent_tree_value>;

struct marked_content_tag_from_parent {
  std::string tag;
  friend auto operator<=>(const marked_content_tag_from_parent&, const marked_content_tag_from_parent&) = default;
};
struct marked_content_tag_special {
  std::string tag;
  friend auto operator<=>(const marked_content_tag_special&, const marked_content_tag_special&) = default;
};
using marked_content_tag = std::variant<marked_content_tag_from_parent, marked_content_tag_special>;

struct compressed_object {
  ref object_ref;
  ref parent_obj_stm;
  std::int64_t index_in_obj_stm = 0;
};

// The object stream being filled: offsets part and values part in memory.
struct object_stream {
  ref obj_stm_ref;
  std::optional<ref> extends;
  bool compress = true;
  std::unique_ptr<buffer_t> offsets_buf;
  std::unique_ptr<buffer_t> values_buf;
  std::int64_t num_objects = 0;
};

class pdf_writer {
 public:
  pdf_writer(buffer_t& out, pdf_version version, std::optional<profile::pdf_profile> profile,
             std::string document_id, std::optional<security::encrypt_keys> keys, bool have_structure_tree);

  buffer_t& out;
  pdf_version version;
  std::optional<profile::pdf_profile> profile;
  std::string document_id;
  std::optional<security::encrypt_keys> keys;
  std::int64_t next_ref = 1;
  std::map<std::string, ref> named_refs;
  std::vector<std::int64_t> object_offsets{-1};  // -1: no offset
  std::vector<compressed_object> compressed_objects;
  std::optional<object_stream> current_object_stream;
  std::optional<ref> root_obj, info_obj, encrypt_obj;
  bool have_structure_tree = false;
  std::int64_t next_parent_tree_key = 0;
  pdf::parent_tree parent_tree;
  implementation_limits limits = implementation_limits::unchecked;
  bool stripped_image_transparency = false;

  // Marks n written; raises ref_already_used unless it is reserved and not
  // yet written.
  void mark_written(ref n);

 private:
  std::vector<bool> written_;  // by object number
};

// Opens a file: computes the keys when `settings` are given (failing before
// anything is written when a password cannot be encoded), logs once why
// the chosen cipher differs from what was asked (AES from PDF 1.6 on, weak
// RC4 below), and writes the header.
result<std::unique_ptr<pdf_writer>> begin_pdf(buffer_t& out, pdf_version version,
                                              std::optional<profile::pdf_profile> profile, std::string document_id,
                                              std::optional<encrypt> settings, bool have_structure_tree,
                                              const log::log* log);

ref new_ref(pdf_writer& w);
void write_object(pdf_writer& w, ref r, const object& o);
void write_indirect_object(pdf_writer& w, ref r, const object& o);
void write_root_object(pdf_writer& w, ref r, dict entries);
void write_info_object(pdf_writer& w, dict entries);
void write_encrypt_dict(pdf_writer& w);
object encrypt_object(const security::encrypt_keys& keys, std::string_view object_key, const object& o);

ref get_named_ref(pdf_writer& w, const std::string& name);
std::optional<ref> search_named_ref(const pdf_writer& w, const std::string& name);
void remove_named_ref(pdf_writer& w, const std::string& name);

// Nothing in an untagged document.
std::optional<parent_tree_key> new_parent_tree_key(pdf_writer& w);
// A second value under one key raises a program error.
void set_parent_tree_entry(pdf_writer& w, parent_tree_key key, parent_tree_value value);
std::int64_t parent_tree_key_value(parent_tree_key key);

bool must_strip_transparency(const pdf_writer& w);
bool is_pdfx(const pdf_writer& w);
bool allows_associated_files(const pdf_writer& w);
bool requires_embedded_file_dates(const pdf_writer& w);
bool requires_trim_box(const pdf_writer& w);
bool implementation_limit_exceeded(const pdf_writer& w);
void note_stripped_image_transparency(pdf_writer& w);

// ---- Streams ----

enum class stream_filter : std::uint8_t { as_is, deflate, ascii_hex, dctdecode };

struct stream_header {
  stream_filter filter = stream_filter::as_is;
  std::optional<std::int64_t> length;  // the bytes the caller will write, when known
  dict params;
};

// An open stream: the caller writes its data into `out()` and nothing else
// into the file until `end_stream`.
class open_stream {
 public:
  ~open_stream();
  buffer_t& out() { return *caller_; }

 private:
  friend std::unique_ptr<open_stream> begin_stream(pdf_writer&, ref, const stream_header&,
                                                   const security::encrypt_keys*);
  friend void end_stream(pdf_writer&, std::unique_ptr<open_stream>);
  open_stream();

  std::optional<std::int64_t> direct_length;
  std::optional<ref> length_ref;
  // Destroyed from the caller's buffer down to the cipher.
  std::unique_ptr<bulkio::crypt::encrypting_output> cipher_;
  std::unique_ptr<bulkio::counting_sink> counter_;  // bytes entering the cipher
  std::unique_ptr<bulkio::deflate::bulkio_deflate> deflate_;
  std::unique_ptr<buffer_t> between_;  // hex digits on their way to the cipher
  std::unique_ptr<bulkio::hex::bulkio_hex> hex_;
  std::unique_ptr<buffer_t> own_;  // the caller's buffer in front of a filter
  buffer_t* caller_ = nullptr;
  std::uint64_t start_ = 0;
};

std::unique_ptr<open_stream> begin_stream(pdf_writer& w, ref r, const stream_header& header,
                                          const security::encrypt_keys* keys);
void end_stream(pdf_writer& w, std::unique_ptr<open_stream> s);

void write_stream_object(pdf_writer& w, ref r, stream_filter filter, dict params, std::string_view data);
void write_stream_object_keys(pdf_writer& w, ref r, stream_filter filter, dict params, std::string_view data,
                              const security::encrypt_keys* keys);
// The data written by a procedure into the stream's buffer.
void write_stream_pred(pdf_writer& w, ref r, const std::function<void(buffer_t&)>& writer,
                       const stream_header& header);

// ---- Object streams, cross-reference data, trailer ----

void begin_object_stream(pdf_writer& w, bool compress);
void write_object_compressible(pdf_writer& w, ref r, const object& o);
void end_object_stream(pdf_writer& w);
// Writes the cross-reference data and the trailer; compress: Flate for the
// cross-reference stream.
void end_pdf(pdf_writer& w, bool compress);
void write_comment_line(buffer_t& b, std::string_view text);

}  // namespace zelvar::pdf
