// Main memory and its two allocators.
//
// One-word nodes come from the avail list, then from the unused words above
// memend (the extra top memory of a loaded format), then from below
// himemmin, which moves down toward the variable-size region. Variable-size
// nodes are cut from the top of a free block of the ring by a first-fit walk
// that starts at rover and merges free neighbours as it goes, so freeing is
// constant time; when nothing fits the region grows by up to 1000 words
// into the gap below himemmin. Overflow of either allocator ends the run
// through zoverflow with the total size of main memory.
// Writes nothing outside this module except through zoverflow and the
// runaway hook.
#include "engine/core/memory/memory.h"

#include <cstdlib>
#include <vector>

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/nodes.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

memword* zmem = nullptr;
pointer memmin = 0, memtop = 0, memmax = 0;
pointer lomemmax = 0, himemmin = 0, memend = 0;
pointer avail = null, rover = 0;
integer varused = 0, dynused = 0;

namespace {

memword* membase = nullptr;  // the allocated array; zmem == membase - memmin

[[noreturn]] void memory_overflow() {
  const int64_t total = static_cast<int64_t>(memmax) + 1 - memmin;
  zoverflow(txt::main_memory_size, static_cast<integer>(total));
}

// Unlinks free block q from the ring.
void unlink_block(pointer q) {
  const pointer prev = ringprev(q), next = ringnext(q);
  setringprev(next, prev);
  setringnext(prev, next);
}

// Inserts free block q into the ring just before rover.
void insert_before_rover(pointer q) {
  const pointer prev = ringprev(rover);
  setringprev(q, prev);
  setringnext(q, rover);
  setringprev(rover, q);
  setringnext(prev, q);
}

// Grows the variable-size region into the gap below himemmin: the old
// sentinel becomes a free block before rover and is the new rover. False
// when the gap is too small.
bool grow_variable_region() {
  if (!(lomemmax + 2 < himemmin && lomemmax + 2 <= max_var_top)) return false;
  const pointer gap = himemmin - lomemmax;
  pointer t = gap >= 1998 ? lomemmax + 1000 : lomemmax + 1 + gap / 2;
  if (t > max_var_top) t = max_var_top;
  const pointer q = lomemmax;
  setlink(q, emptyflag);
  setblocksize(q, t - q);
  insert_before_rover(q);
  lomemmax = t;
  setlink(lomemmax, null);
  setinfo(lomemmax, null);
  rover = q;
  return true;
}

// One first-fit walk of the ring for s words; null when nothing fits.
pointer first_fit(integer s) {
  pointer p = rover;
  do {
    // Merge the free blocks that follow p.
    pointer q = p + blocksize(p);
    while (isempty(q)) {
      const pointer next = ringnext(q);
      if (q == rover) rover = next;
      unlink_block(q);
      q += blocksize(q);
    }
    const int64_t r = static_cast<int64_t>(q) - s;
    if (r > static_cast<int64_t>(p) + 1) {  // cut from the top, keep the rest
      setblocksize(p, static_cast<integer>(r) - p);
      rover = p;
      return static_cast<pointer>(r);
    }
    if (r == p && ringnext(p) != p) {  // exact fit, not the last block
      rover = ringnext(p);
      unlink_block(p);
      return p;
    }
    setblocksize(p, q - p);
    p = ringnext(p);
  } while (p != rover);
  return null;
}

}  // namespace

// ---------------------------------------------------------------------------
pointer getavail() {
  pointer p = avail;
  if (p != null) {
    avail = link(avail);
  } else if (memend < memmax) {
    ++memend;
    p = memend;
  } else {
    --himemmin;
    p = himemmin;
    if (himemmin <= lomemmax) {
      runaway();  // the text being absorbed, which may be why memory ran out
      memory_overflow();
    }
  }
  setlink(p, null);
  ++dynused;
  return p;
}

void zflushlist(pointer p) {
  if (p == null) return;
  pointer q = p, r = p;
  do {
    q = r;
    r = link(r);
    --dynused;
  } while (r != null);
  setlink(q, avail);
  avail = p;
}

pointer zgetnode(integer s) {
  for (;;) {
    const pointer r = first_fit(s);
    if (r != null) {
      setlink(r, null);
      varused += s;
      return r;
    }
    if (s == merge_only_request) return emptyflag;
    if (!grow_variable_region()) memory_overflow();
  }
}

void zfreenode(pointer p, integer s) {
  setblocksize(p, s);
  setlink(p, emptyflag);
  insert_before_rover(p);
  varused -= s;
}

// Merge sort of the free blocks chained through ringnext (null-terminated),
// by address; returns the new head.
static pointer sort_chain(pointer head) {
  for (integer run = 1;; run *= 2) {
    pointer p = head, tail = null;
    head = null;
    int merges = 0;
    while (p != null) {
      ++merges;
      pointer q = p;
      integer psize = 0;
      for (integer i = 0; i < run && q != null; ++i, q = ringnext(q)) ++psize;
      integer qsize = run;
      while (psize > 0 || (qsize > 0 && q != null)) {
        pointer e;
        if (psize == 0) {
          e = q, q = ringnext(q), --qsize;
        } else if (qsize == 0 || q == null || p < q) {
          e = p, p = ringnext(p), --psize;
        } else {
          e = q, q = ringnext(q), --qsize;
        }
        if (tail == null) head = e; else setringnext(tail, e);
        tail = e;
      }
      p = q;
    }
    setringnext(tail, null);
    if (merges <= 1) return head;
  }
}

void sortavail() {
  (void)zgetnode(merge_only_request);
  // Open the ring into a chain, sort it, and close it again with both links.
  setringnext(ringprev(rover), null);
  const pointer head = sort_chain(rover);
  pointer p = head;
  while (ringnext(p) != null) {
    setringprev(ringnext(p), p);
    p = ringnext(p);
  }
  setringnext(p, head);
  setringprev(head, p);
  rover = head;
}

// ---------------------------------------------------------------------------
void allocate_main_memory() {
  release_main_memory();
  const size_t n = static_cast<size_t>(static_cast<int64_t>(memmax) - memmin + 1);
  membase = static_cast<memword*>(xcalloc(n, sizeof(memword)));
  zmem = membase - memmin;  // memmin <= 0: stays inside the array
}

void release_main_memory() {
  std::free(membase);
  membase = nullptr;
  zmem = nullptr;
}

namespace {
// A glue specification of the static area with two references (one beyond
// null), so that it is never freed.
void static_spec(pointer p, quarterword stretchord, scaled stretchval, quarterword shrinkord,
                 scaled shrinkval) {
  setgluerefcount(p, null + 1);
  setstretchorder(p, stretchord);
  setshrinkorder(p, shrinkord);
  setspecwidth(p, 0);
  setstretch(p, stretchval);
  setshrink(p, shrinkval);
}
constexpr quarterword hyphenated_break = 1;  // the active head ends every search
constexpr quarterword split_up = 1;          // the page-insertion head's type
}  // namespace

void initialize_memory_ini() {
  using namespace staticmem;
  for (pointer k = zeroglue; k < first_free; ++k) zmem[k] = memword{};
  constexpr scaled pt = 65536;
  static_spec(zeroglue, glueorders::normal, 0, glueorders::normal, 0);
  static_spec(filglue, glueorders::fil, pt, glueorders::normal, 0);
  static_spec(fillglue, glueorders::fill, pt, glueorders::normal, 0);
  static_spec(stretchshrinkglue, glueorders::fil, pt, glueorders::fil, pt);
  static_spec(negfilglue, glueorders::fil, -pt, glueorders::normal, 0);

  rover = first_free;
  setlink(rover, emptyflag);
  setblocksize(rover, first_free_size);
  setringprev(rover, rover);
  setringnext(rover, rover);
  lomemmax = first_lomemmax;
  setlink(lomemmax, null);
  setinfo(lomemmax, null);
  for (pointer k = memtop - highmem::lowest; k <= memtop; ++k) zmem[k] = zmem[lomemmax];

  setinfo(omittemplate(), tok::cs_token_flag + layout::frozen_end_template);
  setlink(endspan(), 256);  // above every span count
  setinfo(endspan(), null);
  setbreaktype(activehead(), hyphenated_break);
  setlinenumber(activehead(), maxhalfword);
  setfitness(activehead(), 0);
  setsubtype(pageinshead(), inssub::ins_sentinel);
  settype(pageinshead(), split_up);
  setlink(pageinshead(), pageinshead());
  settype(pagehead(), nodetype::glue);
  setsubtype(pagehead(), gluesub::normal);

  avail = null;
  memend = memtop;
  himemmin = memtop - highmem::lowest;
  varused = glue_words;
  dynused = high_words;
}

void link_extra_bottom_memory() {
  if (memmin >= -2) return;
  setlink(memmin, null);
  setinfo(memmin, null);
  const pointer q = memmin + 1;
  setlink(q, emptyflag);
  setblocksize(q, -q);  // words memmin + 1 .. -1
  insert_before_rover(q);
}

// ---------------------------------------------------------------------------
namespace {
bool fault(std::string* why, const std::string& what) {
  if (why != nullptr) *why = what;
  return false;
}
std::string at(const char* what, pointer p) { return std::string(what) + " " + std::to_string(p); }
}  // namespace

bool check_memory(std::string* why) {
  if (zmem == nullptr) return fault(why, "main memory is not allocated");
  if (!(memmin <= 0 && 0 < lomemmax && lomemmax < himemmin && himemmin <= memend &&
        memend <= memmax && memtop <= memmax))
    return fault(why, "bounds out of order");
  if (info(lomemmax) != null || link(lomemmax) != null) return fault(why, "sentinel word changed");

  std::vector<uint8_t> isfree(static_cast<size_t>(static_cast<int64_t>(memmax) - memmin + 1), 0);
  auto mark = [&](pointer p) -> uint8_t& { return isfree[static_cast<size_t>(p - memmin)]; };

  integer freeone = 0;
  for (pointer p = avail; p != null; p = link(p)) {
    if (p < himemmin || p > memend) return fault(why, at("one-word free list leaves its region at", p));
    if (mark(p)) return fault(why, at("one-word node freed twice:", p));
    mark(p) = 1;
    ++freeone;
  }

  if (rover < memmin || rover >= lomemmax) return fault(why, at("rover outside the region:", rover));
  integer freevar = 0;
  pointer p = rover;
  do {
    if (!isempty(p)) return fault(why, at("block without the empty flag:", p));
    const integer s = blocksize(p);
    if (s < 2 || static_cast<int64_t>(p) + s > lomemmax) return fault(why, at("bad block size at", p));
    const pointer next = ringnext(p);
    if (next < memmin || next >= lomemmax) return fault(why, at("ring link out of the region at", p));
    if (ringprev(next) != p) return fault(why, at("ring links disagree at", p));
    for (pointer q = p; q < p + s; ++q) {
      if (mark(q)) return fault(why, at("word free twice (block freed twice or overlapping):", q));
      mark(q) = 1;
    }
    freevar += s;
    p = next;
  } while (p != rover);

  // The first word after every free run starts a node (or is the sentinel):
  // it must not carry the empty flag of a block missing from the ring.
  for (pointer q = memmin; q <= lomemmax;) {
    if (isempty(q) && !mark(q)) return fault(why, at("free block missing from the ring:", q));
    while (q <= lomemmax && !mark(q)) ++q;
    while (q <= lomemmax && mark(q)) ++q;
  }

  if (dynused != memend + 1 - himemmin - freeone) return fault(why, "one-word usage count is off");
  const pointer varbase = memmin < -2 ? memmin + 1 : 0;
  if (varused != lomemmax - varbase - freevar) return fault(why, "variable-size usage count is off");
  return true;
}
