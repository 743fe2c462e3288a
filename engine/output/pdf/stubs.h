// Stubs of the PDF writer and its object table. The PDF writer replaces
// each body here by the real routine (same name, same signature) and
// removes it.
#pragma once

#include <cstdint>

#include "engine/core/diagnostics/display.h"
#include "engine/core/memory/memword.h"

// The PDF values of the last-item command, codes 7..13 (last object, form,
// image, image pages, annotation, saved x and y position). Stub: stops.
integer pdflastvalue(int32_t code);
// The record of raw object n. Stub: stops.
raw_object_view rawobject(integer objnum);
// The box of form (kind = whatsitkind::refxform) or image object n. Stub: stops.
object_size objectsize(quarterword kind, integer objnum);
// A link whose action has an unknown type: the PDF error of the display
// (it ends the run). Stub: stops.
void badaction();
