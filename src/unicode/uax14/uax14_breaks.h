#pragma once
// The line-break opportunities of UAX #14 for a UTF-8 string, behind a plain
// C interface: a list made by linebreaks_new lives on this library's heap
// until linebreaks_free. Offsets refer to the text after the system's UTF-8
// sanitiser has replaced every ill-formed piece by U+FFFD (for well-formed
// input, to the input bytes). The last entry of a non-empty text is a
// mandatory break at its end. The breaks are the platform's (ICU, root locale), dictionary
// breaks of Thai, Lao, Khmer and Myanmar included.
#include <cstddef>
#include <cstdint>

extern "C" {

struct uax14_linebreak_list;
typedef struct uax14_linebreak_list* vec_linebreak;

// Takes a NUL-terminated string; never gives a null handle.
vec_linebreak linebreaks_new(const char* text);
size_t linebreaks_count(vec_linebreak list);
// Aborts the process when i is not below the count.
void linebreaks_get(vec_linebreak list, size_t i, size_t* offset, uint8_t* mandatory);
void linebreaks_free(vec_linebreak list);
}
