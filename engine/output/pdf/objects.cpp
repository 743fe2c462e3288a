// The PDF object table, PDF memory and the table of named destinations.
#include "engine/output/pdf/objects.h"

#include <cstdlib>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/stream.h"
#include "engine/output/pdf/toktext.h"
#include "engine/core/text/strpool.h"
#include "engine/output/shipout.h"
#include "pool_strings.h"

// Hands out object numbers and keeps what is known of each object until the document is finished.
// Creation and writing are separate steps: zpdfcreateobj takes the next number and links the entry
// into its list, and zpdfbeginobj or zpdfbegindict later records the offset, so an object can be
// referred to before it is written. zgetobj builds on this by creating an object at its first
// mention. The tables must be allocated before an object is created.
objtabentry* objtab;
integer objptr;
integer headtab[objkind::count];
integer* pdfmem;
integer pdfmemptr;
destnameentry destnames[dest_names_max + 1];
integer pdfdestnamesptr;

namespace {
// -1 matches no real size, so the first call allocates both tables.
int32_t allocated_objs = -1, allocated_mem = -1;  // sizes of the tables in hand
}

// Tables of an unchanged size are reused without clearing. That works for objtab because
// zpdfcreateobj sets the whole entry; words from zpdfgetmem may hold values of an earlier run.
void allocate_pdf_objects() {
  if (allocated_objs != objtabsize) {
    std::free(objtab);
    objtab = static_cast<objtabentry*>(std::calloc(static_cast<size_t>(objtabsize) + 1, sizeof *objtab));
    allocated_objs = objtabsize;
  }
  if (allocated_mem != pdfmemsize) {
    std::free(pdfmem);
    pdfmem = static_cast<integer*>(std::calloc(static_cast<size_t>(pdfmemsize) + 1, sizeof *pdfmem));
    allocated_mem = pdfmemsize;
  }
  if (objtab == nullptr || pdfmem == nullptr) zoverflow(txt::pdf_obj_table, objtabsize);
  initialize_pdf_objects();
}

void initialize_pdf_objects() {
  objptr = 0;
  for (integer& h : headtab) h = 0;
  pdfmemptr = 0;
  pdfdestnamesptr = 0;
  // Entry 0 belongs to no object but heads the free list of the cross-reference table.
  if (objtab != nullptr) objtab[0] = objtabentry{0, 0, 0, 0};
}

void zpdfcreateobj(integer t, integer i) {
  if (objptr == objtabsize) zoverflow(txt::pdf_obj_table, objtabsize);
  const integer n = ++objptr;
  objtab[n] = objtabentry{i, 0, 0, 0};
  if (t == objkind::page) {
    integer p = headtab[t];
    // A page number above all others becomes the head without a walk. Otherwise the place is
    // searched: 5 put into 9, 7, 4 goes between 7 and 4.
    if (p == 0 || obj_info(p) < i) {
      obj_link(n) = p;
      headtab[t] = n;
    } else {
      // Behind the last page whose number is not smaller.
      while (obj_link(p) != 0 && obj_info(obj_link(p)) >= i) p = obj_link(p);
      obj_link(n) = obj_link(p);
      obj_link(p) = n;
    }
  } else if (t != objkind::plain) {
    obj_link(n) = headtab[t];
    headtab[t] = n;
    if (t == objkind::dest) {
      obj_aux(n) = null;  // not placed yet
      // A negative identifier is a negated string number, so named destinations enter destnames on
      // creation, placed or not; numbered ones stay out of the name tree.
      if (i < 0) zappenddestname(-i, n);
    }
  }
}

integer pdfnewobjnum() {
  zpdfcreateobj(objkind::plain, 0);
  return objptr;
}

void zpdfbeginobj(integer n) {
  ensurepdfopen();
  // Recorded before the number is printed, because the cross-reference entry must point at its
  // first digit.
  obj_offset(n) = pdfoffset();
  zpdfprintint(n);
  pdfprintln(txt::pdf_obj_head);
}

void pdfendobj() { pdfprintln(txt::pdf_obj_end); }

void zpdfbegindict(integer n) {
  obj_offset(n) = pdfoffset();
  zpdfprintint(n);
  pdfprintln(txt::pdf_dict_head);
}

void pdfenddict() { pdfprintln(txt::pdf_dict_end); }

void zpdfnewobj(integer t, integer i) {
  zpdfcreateobj(t, i);
  zpdfbeginobj(objptr);
}

// The new number can be read from objptr until the next object is created.
void zpdfnewdict(integer t, integer i) {
  zpdfcreateobj(t, i);
  zpdfbegindict(objptr);
}

namespace {
// The object of list t with identifier i (by number) or name s; 0 if none.
integer lookup_object(integer t, integer i, strnumber s) {
  for (integer k = headtab[t]; k != 0; k = obj_link(k)) {
    // String number 0 selects the search by number. By name, entries with a nonnegative info are
    // skipped and the others compared by their text, not their string number.
    if (s == 0 ? obj_info(k) == i : obj_info(k) < 0 && zstreqstr(-obj_info(k), s)) return k;
    // Pages are in descending order: the next page to ship is found, or
    // known to be missing, at the head, so ship-out takes constant time.
    if (t == objkind::page && obj_info(k) < i) break;
  }
  return 0;
}
}  // namespace

// When the name is already known, the string just made is dropped, as the entry has its own.
// Otherwise the new entry keeps it, negated, and it must stay in the pool as long as the entry is
// used.
integer zgetobj(integer t, integer i, bool byname) {
  const strnumber s = byname ? ztokenstostring(i) : 0;
  const integer k = lookup_object(t, i, s);
  if (k != 0) {
    if (byname) zflushstr(s);
    return k;
  }
  zpdfcreateobj(t, byname ? -s : i);
  return objptr;
}

// Returns the head of the list, which is the new node when p is null, so the caller has to store
// the result.
pointer zappendptr(pointer p, integer i) {
  const pointer q = getavail();
  setinfo(q, i);
  setlink(q, null);
  if (p == null) return q;
  pointer r = p;
  while (link(r) != null) r = link(r);
  setlink(r, q);
  return p;
}

pointer zpdflookuplist(pointer p, integer i) {
  while (p != null && info(p) != i) p = link(p);
  return p;
}

void zpdfcheckobj(integer t, integer n) {
  for (integer k = headtab[t]; k != 0; k = obj_link(k))
    if (k == n) return;
  zpdferror(0, txt::pdf_no_such_object);
}

// Returns an index, not a pointer. A request may fill the memory exactly: with 10 words and 6 in
// use, 4 fit and 5 overflow.
integer zpdfgetmem(integer s) {
  if (pdfmemptr + s > pdfmemsize) zoverflow(txt::pdf_memory, pdfmemsize);
  const integer r = pdfmemptr;
  pdfmemptr += s;
  return r;
}

void zappenddestname(strnumber s, integer n) {
  if (pdfdestnamesptr == dest_names_max) zoverflow(txt::pdf_dest_names, dest_names_max);
  destnames[pdfdestnamesptr++] = destnameentry{s, n};
}

bool pdf_objects_consistent() {
  if (objptr < 0 || objptr > objtabsize) return false;
  if (pdfmemptr < 0 || pdfmemptr > pdfmemsize) return false;
  if (pdfdestnamesptr < 0 || pdfdestnamesptr > dest_names_max) return false;
  // Each list: numbers in range, no object twice (no cycle), pages descending.
  // The walk marks objects through a scratch array of the object count.
  bool ok = true;
  uint8_t* seen = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(objptr) + 1, 1));
  // Starts at 1 because plain objects are on no list. The marks are shared by all kinds, so an
  // object on two lists fails as well.
  for (int t = 1; t < objkind::count && ok; ++t) {
    integer prev = 0;
    for (integer k = headtab[t]; k != 0; k = obj_link(k)) {
      if (k < 1 || k > objptr || seen[k]) {
        ok = false;
        break;
      }
      seen[k] = 1;
      if (t == objkind::page && prev != 0 && obj_info(prev) < obj_info(k)) {
        ok = false;
        break;
      }
      prev = k;
    }
  }
  for (integer k = 0; k < pdfdestnamesptr && ok; ++k)
    if (destnames[k].objnum < 1 || destnames[k].objnum > objptr) ok = false;
  std::free(seen);
  return ok;
}
