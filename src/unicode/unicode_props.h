#pragma once
// Character property lookups that other libraries call with plain integers:
// one code point as an unsigned 32-bit value in, a small number in the
// system's own numbering out (the typed modules script, bidi,
// unicode_category and unicode_joining carry exactly these numbers, so a
// value crosses into the typed world without translation). Code points above
// U+10FFFF and surrogates never reach the character data: each lookup
// returns a fixed default for them. The data are the platform's (ICU).
#include <array>
#include <cstdint>

namespace zelvar::unicode_props {

// 1-162 in the alphabetical order of the lower-case ISO 15924 codes
// (1 adlm ... 160 zinh, 161 zyyy, 162 zzzz); 162 for scripts outside that
// list and for code points outside the data.
uint32_t script(uint32_t c);
// 1-23 (L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE,
// RLO, PDF, LRI, RLI, FSI, PDI); 1 outside the data.
uint32_t bidi_class(uint32_t c);
// The mirrored partner, 0 when the character has none.
uint32_t bidi_mirror(uint32_t c);
// 1-30 (Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl, No, Pc, Pd, Ps, Pe, Pi, Pf,
// Po, Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf, Cs, Co, Cn); 30 outside the data.
uint32_t general_category(uint32_t c);
// 1 R, 2 L, 3 D, 4 C, 5 U, 6 T; 5 outside the data.
uint32_t joining_type(uint32_t c);
uint32_t is_emoji(uint32_t c);
uint32_t is_emoji_presentation(uint32_t c);

// Full case mappings (unconditional, language-independent) in fixed slots.
// Unused slots hold 0; a first slot of 0 means the character has no mapping
// (it maps to itself). Upper and title mappings take up to three code
// points, lower mappings up to two.
std::array<uint32_t, 3> to_upper(uint32_t c);
std::array<uint32_t, 2> to_lower(uint32_t c);
std::array<uint32_t, 3> to_title(uint32_t c);

}  // namespace zelvar::unicode_props
