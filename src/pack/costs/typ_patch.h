#pragma once
// The typesetting style patch: an optional file "patch.typ" in the
// installation that carries the cost model's 66 patch values in 16.16 fixed
// point and rewrites the whole cost block from them, once per job. A rejected
// file leaves the block as it was; without the file the built-in values stay.
// Once applied, the values hold for the rest of the process.
//
// The file: 8 magic bytes FE 74 79 70 0D 0A 1A 0A; two big-endian 16-bit
// numbers A and B (B < A rejects the file); 4 bytes unread; then up to 66
// signed big-endian 32-bit values. Its length is at least 16 and a multiple
// of 4; values it does not reach take their patch defaults, bytes from 280 on
// are ignored.
#include <cstdint>

#include "base/bytes.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::typ_patch {

// Finds the installation's patch file and applies it, logging what happened:
// nothing when there is no readable file, else "loading typesetting style: "
// and the path at level info, and any failure at level error with the path
// as file context. Raises "Failed to determine path for typesetting patch
// file." when the installation file has no local path.
void load_patch(const log::log& g, const resource::loader::loader& l);

// Checks the first `length` bytes of `data` as a patch and, when they are
// one, rewrites the cost block: 0 done, -1 no memory for the scratch values,
// -2 not a valid patch (also when `length` exceeds the bytes given). The
// caller holds the global lock.
int parse_patch(std::uint64_t length, const bytes::bytes& data);

}  // namespace zelvar::typ_patch
