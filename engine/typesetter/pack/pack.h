// Packaging: a list of nodes becomes a box. zhpack makes a horizontal box
// of a given or natural width, zvpackage a vertical box of a given or
// natural height with a limit on its depth; both choose the order and
// ratio of glue setting, record the badness, and report boxes that are
// underfull, loose, tight or overfull when the thresholds ask for it.
// zappendtovlist puts a box on the current vertical list after its
// interline glue; zscanspec reads a box's size and opens its group.
//
// Owns: totalstretch, totalshrink, lastbadness, adjusttail, preadjusttail,
// fontexpandratio, packbeginline, and in the extended mode the direction
// stack LRptr, LRproblems and LRtemp.
// Reads: the font arrays (character dimensions), the packing parameters of
// the table of equivalents, the current input line, outputactive (the page
// builder's); writes the transcript (reports) and the current list
// (zappendtovlist, the end-marker helpers).
// Invariant: the direction stack is empty between calls of zhpack; the
// adjustment tails are both null or both set (the caller sets them).
#pragma once

#include <cstdint>

#include "engine/core/arith/arith.h"
#include "engine/core/memory/memword.h"

// How zhpack and zvpackage read their size argument.
namespace packmode {
constexpr int32_t exactly = 0;      // the box is exactly the given size
constexpr int32_t additional = 1;   // the size is added to the natural size
constexpr int32_t expand_finite = 2;  // line boxes: fonts may stretch where finite glue does
constexpr int32_t expand_all = 3;     // line boxes: font stretch counts as finite glue
constexpr int32_t substitute = 4;     // the repacking pass with expanded fonts (internal)
}  // namespace packmode

// ---- changes during a run ----
extern scaled totalstretch[4];  // stretch of the list by order (0 finite, 1..3 infinite)
extern scaled totalshrink[4];   // shrink of the list by order
extern integer lastbadness;     // badness of the box packed last; 1000000 when overfull
extern pointer adjusttail;      // tail of the adjustment list collected, or null
extern pointer preadjusttail;   // tail of the pre-adjustment list collected, or null
extern integer fontexpandratio; // expansion of the line being packed, thousandths
extern integer packbeginline;   // paragraph (positive) or table (negative) start line, or 0
extern pointer LRptr;           // extended mode: open directions, innermost first
extern integer LRproblems;      // extended mode: 10000 * ends missing + extra ends
extern pointer LRtemp;          // extended mode: end marker taken off by removeendM

// The horizontal box of list p: width w exactly or added (packmode).
pointer zhpack(pointer p, scaled w, int32_t m);
// The vertical box of list p: height h exactly or added, depth at most l.
pointer zvpackage(pointer p, scaled h, int32_t m, scaled l);
inline pointer vpack(pointer p, scaled h, int32_t m) { return zvpackage(p, h, m, max_dimen); }
// Appends box b to the current vertical list after the interline glue.
void zappendtovlist(pointer b);
// Reads "to d", "spread d" or nothing, leaves the code and the size on the
// save stack (after the entry at its top when threecodes), opens a group of
// code c and requires its left brace.
void zscanspec(int32_t c, bool threecodes);
// Extended mode: takes the end-of-direction node off the tail of the
// current list into LRtemp (true when there was one to take), and puts it
// back (or removes the emptied direction) afterwards.
bool removeendM();
void insertendM();

// Every run: nothing collected, badness 0.
void initialize_pack();
