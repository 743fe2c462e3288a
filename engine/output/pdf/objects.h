// The PDF object table, the lists of objects by kind, PDF memory and the
// table of named destinations.
//
// Owns: objtab (objtabsize + 1 entries, entry 0 unused), objptr, headtab,
// pdfmem with pdfmemptr, destnames with pdfdestnamesptr.
// Every indirect object of the file has a number (allocated in order of
// creation, never freed) and an entry; an entry's offset stays 0 until the
// object is written, which is how unwritten objects are known. Objects of a
// kind are chained through link from headtab[kind]: pages in descending
// page numbers, every other kind newest first; plain objects (kind 0) are
// on no list. The record layouts of PDF memory are named below; no other
// file indexes pdfmem or objtab by raw offsets.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

namespace objkind {
constexpr int plain = 0, page = 1, pages = 2, font = 3, outline = 4, dest = 5;
constexpr int rawobj = 6, form = 7, image = 8, thread = 9;
constexpr int count = 10;
}  // namespace objkind

struct objtabentry {
  integer info;    // identifier within the kind; -string number for a name
  integer link;    // next object of the same kind, 0 = end
  int64_t offset;  // file offset of the object's first byte; 0 = not written
  integer aux;     // kind-dependent: pdfmem index, node, object number, shipped flag
};

// Record layouts in PDF memory (word offsets and sizes).
namespace rawobjrec {
constexpr integer text = 0, is_stream = 1, attrs = 2, is_file = 3, size = 4;
}
namespace formrec {
constexpr integer width = 0, height = 1, depth = 2, box = 3, attrs = 4, resources = 5, size = 6;
}
namespace imagerec {
constexpr integer width = 0, height = 1, depth = 2, attrs = 3, index = 4, size = 5;
}
namespace outlinerec {
constexpr integer title = 0, parent = 1, prev = 2, next = 3, first = 4, last = 5, action = 6,
                  size = 7;
}
namespace beadrec {
constexpr integer rect = 0, page = 1, next = 2, prev = 3, attrs = 4, size = 5;
}

constexpr int32_t dest_names_max = 20000;  // named destinations a run may have

struct destnameentry {
  strnumber name;  // the destination's name
  integer objnum;  // its object
};

// ---- changes during a run ----
extern objtabentry* objtab;          // objtabsize + 1 entries
extern integer objptr;               // the last object number allocated
extern integer headtab[objkind::count];  // first object of each kind's list
extern integer* pdfmem;              // pdfmemsize + 1 words
extern integer pdfmemptr;            // next free word of pdfmem
extern destnameentry destnames[dest_names_max + 1];
extern integer pdfdestnamesptr;      // entries of destnames in use

// Allocates objtab and pdfmem for the sizes in force and empties them.
void allocate_pdf_objects();
void initialize_pdf_objects();

// Named fields of an entry and of PDF memory.
inline integer& obj_info(integer n) { return objtab[n].info; }
inline integer& obj_link(integer n) { return objtab[n].link; }
inline int64_t& obj_offset(integer n) { return objtab[n].offset; }
inline integer& obj_aux(integer n) { return objtab[n].aux; }
inline integer& pdfmem_word(integer rec, integer field) { return pdfmem[rec + field]; }

// The next object number, entered in the list of kind t with identifier i.
void zpdfcreateobj(integer t, integer i);
integer pdfnewobjnum();
// Object header "N 0 obj" (records the offset; opens the file when needed).
void zpdfbeginobj(integer n);
void pdfendobj();
// Object header that also opens a dictionary; does not open the file.
void zpdfbegindict(integer n);
void pdfenddict();
void zpdfnewobj(integer t, integer i);
void zpdfnewdict(integer t, integer i);

// The object of kind t for identifier i, created when missing: by number,
// or by name (i a token list, whose text becomes the object's name).
integer zgetobj(integer t, integer i, bool byname);

// One-word pointer lists of main memory holding object or font numbers.
pointer zappendptr(pointer p, integer i);
pointer zpdflookuplist(pointer p, integer i);
// A PDF error unless n is on the list of kind t.
void zpdfcheckobj(integer t, integer n);
// s words of PDF memory; returns the first.
integer zpdfgetmem(integer s);
void zappenddestname(strnumber s, integer n);

// Invariant checker for tests and debug builds: every list holds objects
// of its own kind once, in its order, and the counters are in range.
bool pdf_objects_consistent();
