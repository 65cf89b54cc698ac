#pragma once
// The grapheme class of a code point as a plain C function, for callers that
// hold code points as bare integers: 0 control, CR, LF and separators;
// 1 extending and spacing marks and the joiners; 2 regional indicators;
// 3 everything else. The class comes from the general category and a few
// ranges, a reduced form of the extended grapheme cluster classes.
#include <cstdint>

extern "C" uint32_t get_grapheme_break_class(uint32_t c);
