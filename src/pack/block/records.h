#pragma once
// The records block layout works on, included in the one order in which
// they compile together: the font records before the background layers
// (which forward-declare the font set) and the used style before the
// packed box tree (which forward-declares the used style). Each
// forward declaration would otherwise shadow the namespace of the same
// name inside the header that defines it.
#include "fonts/shaping/grapheme.h"
#include "prepack/used_style.h"
#include "pack/paginator/box.h"
#include "pack/paginator/pack.h"
