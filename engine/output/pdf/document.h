// The finished PDF document: what can only be written when every page is
// known. Pages referred to but never shipped are warned about and left as
// free entries; destinations never placed become fit-page destinations of
// the first page; then the page tree (six kids a node, level by level),
// the name tree of destinations, the catalog, the information dictionary,
// the cross-reference table and the trailer, and the summary line.
//
// Owns: nothing that outlives the finish; it consumes the page and
// pages-node lists of the object table (both are reversed) and uses the
// entries' info and link fields as scratch for counts, name limits and the
// free list.
// Reads: totalpages, pdflastpages (pdfship.h), the date parameters, token
// parameter 9 (page-tree entries).
#pragma once

#include "engine/core/memory/memword.h"

// Everything above; runs once, after at least one page was shipped.
void pdf_finish_document();
// True while pdf_finish_document runs (a stop inside it leaves the file
// unfinished and says so).
bool pdf_finishing();

// True when string s1 sorts before s2 (bytes compared unsigned; a prefix
// sorts first; equal strings are not less).
bool zstrlessstr(strnumber s1, strnumber s2);
// Sorts destnames[l..r] by name.
void zsortdestnames(integer l, integer r);
// Destination object k, when it was never placed: a warning, then a
// fit-page destination of the first page.
void zpdffixdest(integer k);
