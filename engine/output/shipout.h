// Ship-out: where a finished box leaves the typesetter. zshipout chooses
// the back end (DVI or PDF) by the output-format parameter; the pieces that
// every back end runs around a page (the page markers on the terminal, the
// tracing display, the huge-box test, maxh and maxv, the end of a page with
// its memory report and the freeing of the box) live here, and so does the
// glue-amount routine every list writer uses (zdoglue).
//
// Owns: curh, curv, curs, totalpages, maxh, maxv, doingleaders,
// fixedoutput, outputformatfixed. Clears the page builder's count of dead
// cycles at every ship-out.
// Reads: count registers 0..9, integer parameters 31 (statistics tracing),
// 34 (output tracing), 55 (output format); dimension parameters 18 and 19
// (page offsets); main memory.
//
// The list walking itself (boxes, rules, glue, leaders, kerns, math nodes)
// is written once in listout.h as templates over a back end; see there.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern scaled curh, curv;        // the position of the list writers
extern integer curs;             // box nesting depth: -1 outside ship-out, 0 the page box
extern integer totalpages;       // pages shipped so far (either back end)
extern scaled maxh, maxv;        // the widest and the tallest page shipped (with offsets)
extern bool doingleaders;        // leader copies are being output: writes do nothing then
extern integer fixedoutput;      // the output-format parameter when the format was fixed
extern bool outputformatfixed;   // a back end has opened its file: the format may not change

// Start values of the output state (every run, before the first page).
void initialize_shipout();

// Ships box p: the output-format parameter chooses the back end; a change
// of it after a back end has opened its file is the fatal output-format
// error. p is freed afterwards, whatever happened.
void zshipout(pointer p);

// Fixes the output format: called by a back end when it opens its output
// file, so that a later change of the parameter is refused.
void fixoutputformat();

// The amount (positive or negative) that glue node p stretches or shrinks
// in box b, whose glue sign is not normal. In the extended mode p, and the
// glue nodes that follow it up to the next visible node, become kerns of
// their natural widths, the first one carrying the whole amount; leaders
// stay glue. The amount is clamped to +-1000000000 sp before rounding.
scaled zdoglue(pointer b, pointer p);

// A character its font lacks, shown (with character substitution on) as an
// accent over a base character: the plan every back end follows. The
// accent goes delta to the right of the base's start, raised by raise when
// raised is set; the base comes after it and the position moves on by the
// base's width.
struct composite {
  bool ok;  // false: nothing is written and the position stays
  int base, accent;
  scaled basewidth, accentwidth, delta, raise;
  bool raised;
};
// The plan for character c of font f, with its diagnostics (the parts when
// lost-character tracing is above 99; a missing part or no substitution).
composite plancomposite(int32_t f, int c);

// ---- the pieces every back end's page ship-out runs ----
// Steps before the page: the "shipping" trace line (output tracing), the
// page marker "[" with the counts (for a page), and the box display.
void shipout_announce(pointer p, bool page);
// The huge-box test: true when p may be shipped with the current offsets.
// Otherwise the error is given (and the box shown when output tracing is
// off) and false returned; the caller ships nothing and ends the page.
bool shipout_fits(pointer p);
// The error of a box too large to ship (also for a page whose size, with
// its origins, passes the largest dimension).
void shipout_too_large(pointer p);
// Raises maxh and maxv for p.
void shipout_measure(pointer p);
// The end of a ship-out: "]" (for a page when output tracing is off), the
// dead cycles cleared, the terminal flushed, and the box freed (with the
// memory usage before and after when statistics tracing is above 1).
void shipout_finish(pointer p, bool page);

// ---- the PDF error routines (also the output-format error) ----
// A fatal error of the output: the error start, the output-error word, the
// remark t in parentheses when t is not 0, then the message p; the run
// ends. Does not return.
[[noreturn]] void zpdferror(strnumber t, strnumber p);
// A warning of the output, same form; the line is ended when eol is true.
// The interaction level and history are not touched.
void zpdfwarning(strnumber t, strnumber p, bool eol);
