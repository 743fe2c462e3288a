// Main memory: the one array of memory words that holds every node, glue
// specification, token list and sparse-register node, and its two
// allocators (one-word nodes from the top region, variable-size nodes from
// the bottom region).
//
// Owns: zmem and its bounds (memmin, lomemmax, himemmin, memend, memtop,
// memmax), the free storage (avail, rover), the usage counters (varused,
// dynused), the fixed locations of the static areas, and the runaway hook
// shown before a one-word overflow.
// Reads: the size variable mainmemory (through start-up, which sets memtop).
//
// Invariant: memmin <= 0 < lomemmax < himemmin <= memend <= memmax. Every
// word at or above himemmin is a one-word node, so p >= himemmin tells a
// character node. The word at lomemmax is a null/null sentinel. A free
// variable-size block has the empty flag in its first link half, its size
// in its first info half and its ring neighbours in its second word.
// The array is allocated for memmin..memmax and zmem is offset so that
// zmem[memmin] is its first element (memmin is 0 or negative).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/memory/memword.h"

// ---- set at start-up (INI) or by the format loader ----
extern memword* zmem;      // main memory, indexed memmin..memmax
extern pointer memmin;     // lowest index: 0, or -extra_mem_bot after a format load
extern pointer memtop;     // top of the dynamic area; the high static area ends here
extern pointer memmax;     // highest index: memtop, or memtop + extra_mem_top
// ---- changes during a run ----
extern pointer lomemmax;   // last word of the variable-size region (the sentinel)
extern pointer himemmin;   // first word of the one-word region
extern pointer memend;     // last word of the one-word region in use
extern pointer avail;      // head of the free one-word nodes (null when none)
extern pointer rover;      // a block of the ring of free variable-size blocks
extern integer varused;    // words in variable-size nodes in use
extern integer dynused;    // one-word nodes in use

// A request to zgetnode that only merges adjacent free blocks.
constexpr integer merge_only_request = 1 << 30;
// The largest half-word: the empty flag, and the cap of the variable region.
constexpr pointer max_var_top = maxhalfword;

// ---------------------------------------------------------------------------
// The static area at the bottom (INI run): five glue specifications of four
// words each, then the first free block.
namespace staticmem {
constexpr pointer bottom = 0;             // lowest word of the fixed layout
constexpr pointer zeroglue = 0;           // all zero
constexpr pointer filglue = 4;            // stretch 1pt of the first infinite order
constexpr pointer fillglue = 8;           // stretch 1pt of the second infinite order
constexpr pointer stretchshrinkglue = 12; // stretch and shrink 1pt, first infinite order
constexpr pointer negfilglue = 16;        // stretch -1pt, first infinite order
constexpr pointer first_free = 20;        // the first free block (rover at start)
constexpr pointer last = first_free - 1;  // last word of the static area
constexpr integer first_free_size = 1000;
constexpr pointer first_lomemmax = first_free + first_free_size;  // 1020, the sentinel
constexpr integer glue_words = 20;        // words of the five specifications (varused at start)
constexpr integer high_words = 15;        // words of the high static area (dynused at start)
}  // namespace staticmem

// The high static area: fixed one-word locations from memtop - 14 to memtop.
// Offsets below memtop; the functions give the locations for the current memtop.
namespace highmem {
constexpr int32_t page_ins = 0;      // head of the page's insertion list
constexpr int32_t contrib = 1;       // head of the contribution list
constexpr int32_t page = 2;          // head of the current page
constexpr int32_t temp = 3;          // temporary list head of many routines
constexpr int32_t hold = 4;          // hold head (hyphenation, alignment, page builder)
constexpr int32_t adjust = 5;        // adjustment list collected while packaging
constexpr int32_t active = 7;        // active list of line breaking (two words, 7 and 6)
constexpr int32_t align = 8;         // alignment template list
constexpr int32_t end_span = 9;      // end-of-spans word of alignments
constexpr int32_t omit_template = 10;// the omitted-template token list
constexpr int32_t empty_list = 11;   // the always-empty list
constexpr int32_t scratch = 12;      // stand-in character; receives discarded token lists
constexpr int32_t backup = 13;       // head of the backup token list
constexpr int32_t pre_adjust = 14;   // pre-adjustment list collected while packaging
constexpr int32_t lowest = 14;       // himemmin at start is memtop - lowest
}  // namespace highmem

inline pointer pageinshead() { return memtop - highmem::page_ins; }
inline pointer contribhead() { return memtop - highmem::contrib; }
inline pointer pagehead() { return memtop - highmem::page; }
inline pointer temphead() { return memtop - highmem::temp; }
inline pointer holdhead() { return memtop - highmem::hold; }
inline pointer adjusthead() { return memtop - highmem::adjust; }
inline pointer activehead() { return memtop - highmem::active; }
inline pointer alignhead() { return memtop - highmem::align; }
inline pointer endspan() { return memtop - highmem::end_span; }
inline pointer omittemplate() { return memtop - highmem::omit_template; }
inline pointer emptylist() { return memtop - highmem::empty_list; }
inline pointer scratchword() { return memtop - highmem::scratch; }
inline pointer backuphead() { return memtop - highmem::backup; }
inline pointer preadjusthead() { return memtop - highmem::pre_adjust; }

// ---------------------------------------------------------------------------
// The fields every word has: the two halves and the two quarters of the info half.
inline halfword link(pointer p) { return zmem[p].link(); }
inline halfword info(pointer p) { return zmem[p].info(); }
inline quarterword type(pointer p) { return zmem[p].type(); }
inline quarterword subtype(pointer p) { return zmem[p].subtype(); }
inline void setlink(pointer p, halfword v) { zmem[p].setlink(v); }
inline void setinfo(pointer p, halfword v) { zmem[p].setinfo(v); }
inline void settype(pointer p, quarterword v) { zmem[p].settype(v); }
inline void setsubtype(pointer p, quarterword v) { zmem[p].setsubtype(v); }

// Copies n whole words from one node to another.
inline void copywords(pointer to, pointer from, integer n) {
  for (integer k = 0; k < n; ++k) zmem[to + k] = zmem[from + k];
}

// Fields of a free variable-size block.
inline bool isempty(pointer p) { return zmem[p].link() == emptyflag; }
inline integer blocksize(pointer p) { return zmem[p].info(); }
inline pointer ringprev(pointer p) { return zmem[p + 1].info(); }
inline pointer ringnext(pointer p) { return zmem[p + 1].link(); }
inline void setblocksize(pointer p, integer s) { zmem[p].setinfo(s); }
inline void setringprev(pointer p, pointer q) { zmem[p + 1].setinfo(q); }
inline void setringnext(pointer p, pointer q) { zmem[p + 1].setlink(q); }

// ---------------------------------------------------------------------------
// Allocation.
pointer getavail();                   // a one-word node, link null, info as it was
void zflushlist(pointer p);           // returns a chain of one-word nodes
pointer zgetnode(integer s);          // s >= 2 consecutive words, first link null
void zfreenode(pointer p, integer s); // returns the s-word block at p
// Merges adjacent free blocks and sorts the ring by address, lowest at rover.
void sortavail();

// Inline one-word traffic of other modules: take the head of avail (the
// caller has checked that it is not null) or push a word back.
inline pointer fastgetavail() {
  const pointer p = avail;
  avail = link(p);
  setlink(p, null);
  ++dynused;
  return p;
}
inline void freeavail(pointer p) {
  setlink(p, avail);
  avail = p;
  --dynused;
}

// Words of main memory in use and in existence, for the statistics.
inline integer memwordsused() { return lomemmax - memmin + memend - himemmin + 2; }
inline integer memwordstotal() { return memend + 1 - memmin; }

// ---------------------------------------------------------------------------
// Life cycle.
// Allocates zmem for memmin..memmax (zero-filled), replacing any earlier array.
void allocate_main_memory();
// Releases zmem (the format loader of an INI run replaces it).
void release_main_memory();
// INI run: the static area, the first free block, the sentinel and the
// high static area with their initial contents; sets every bound and counter.
void initialize_memory_ini();
// After a format load with extra bottom memory (memmin < -2): the words
// memmin + 1 .. -1 become one more free block before rover, word memmin a
// null/null sentinel.
void link_extra_bottom_memory();

// Consistency check of the allocator: bounds and invariants, the one-word
// free list, the ring of free blocks (no word free twice, no overlap, sizes
// inside the region, links that agree), the sentinel, and the usage
// counters against what is free. True when all hold; otherwise false, with
// a short description of the first fault in *why when it is given.
bool check_memory(std::string* why = nullptr);

// ---------------------------------------------------------------------------
// The format sections (fmtio.h): the bounds of the regions and the free
// ring's entry, then (after the sparse roots) the words and the counters.
class fmt_dumper;
class fmt_undumper;
bool memory_bounds_format_section(fmt_dumper& io);
bool memory_bounds_format_section(fmt_undumper& io);
bool memory_words_format_section(fmt_dumper& io);
bool memory_words_format_section(fmt_undumper& io);
