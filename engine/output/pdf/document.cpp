// The finish of the PDF document: dangling pages and destinations, the page
// tree, the name tree, catalog, information, cross-reference table, trailer.
#include "engine/output/pdf/document.h"
#include "libpdf/writefont.h"

#include <cassert>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/core/expansion/scanning.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pagezip.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/pdfship.h"
#include "engine/output/pdf/stream.h"
#include "engine/output/pdf/toktext.h"
#include "engine/output/shipout.h"
#include "libpdf/output.h"
#include "pool_strings.h"

using namespace layout;

namespace {
// Writes what has to wait until the last page is out. pdf_finish_document first puts the page
// lists in order, then writes missing destinations, fonts, the page tree, the name tree, the
// catalog, the information dictionary and the cross-reference table. The steps pass results on
// through pdflastpages, which ends as the root of the page tree, and objptr, the number of the
// newest object. The table comes after all objects, because an entry whose offset is still 0 by
// then is listed as free.
bool finishing = false;
constexpr integer kids_max = 6;          // kids of a page-tree node
constexpr integer name_leaf_max = 32768; // names of a name-tree leaf, kids of a node

integer reverse_list(integer k) {
  integer r = 0;
  while (k != 0) {
    const integer next = obj_link(k);
    obj_link(k) = r;
    r = k;
    k = next;
  }
  return r;
}

// Relies on the descending page order, which puts unshipped pages beyond the last shipped one at
// the head, and stops at the first page whose aux is set. A dropped object keeps offset 0 and so
// joins the free list in write_xref_and_trailer.
void drop_dangling_pages() {
  while (headtab[objkind::page] != 0 && obj_aux(headtab[objkind::page]) == 0) {
    const integer k = headtab[objkind::page];
    zpdfwarning(txt::pdf_dangling_title, txt::pdf_dangling_page, false);
    zprintint(obj_info(k));
    zprint(txt::pdf_dangling_page_tail);
    println();
    println();
    headtab[objkind::page] = obj_link(k);
  }
}

void kids_close() {
  removelastspace();
  pdfout(']');
  pdfout('\n');
}

// Works bottom up, one level per pass of the outer loop. Objects numbered below a existed before
// and are followed by link; nodes from a on are made here with consecutive numbers. With 20 pages
// the first pass writes four nodes of 6, 6, 6 and 2 pages and creates node a, whose count grows to
// 20; the second pass writes a as the root.
void write_page_tree() {
  const integer a = objptr + 1;
  integer k = headtab[objkind::page];
  integer l = headtab[objkind::pages];
  bool root = obj_link(l) == 0;
  bool first_level_unused = true;  // the first-level nodes are still to be kids
  integer c = a;
  for (;;) {
    const integer b = objptr + 1;
    integer i = 0;
    for (;;) {
      if (!root) {
        // Six nodes in a row share a parent. Its number is taken now, because the kids name it
        // before it is written, and its count is summed from theirs.
        if (i % kids_max == 0) {
          pdflastpages = pdfnewobjnum();
          obj_info(pdflastpages) = obj_info(l);
        } else {
          obj_info(pdflastpages) += obj_info(l);
        }
      }
      zpdfbegindict(l);
      pdfprintln(txt::pdf_type_pages);
      zpdfintentryln(txt::pdf_key_count, obj_info(l));
      if (!root) zpdfindirectln(txt::pdf_key_parent, pdflastpages);
      zpdfprint(txt::pdf_kids_open);
      integer j = 0;
      // A first-level node stops at its own page count, any node at six kids; k == 0 ends a linked
      // list, and k == c ends a level of consecutive numbers.
      do {
        pdf_print_ref(k);
        k = k < a ? obj_link(k) : k + 1;
        ++j;
      } while (!((l < a && obj_info(l) == j) || k == 0 || k == c || j == kids_max));
      kids_close();
      if (k == 0) {
        // The links run out twice: first after the last page, when the first-level nodes become
        // the kids, then after those nodes, when the kids go on from a.
        if (first_level_unused) {
          k = headtab[objkind::pages];
          first_level_unused = false;
        } else {
          k = a;
        }
      }
      if (root) {
        if (toks_par(tokpar::pdf_pages_attr) != null) pdf_print_toks_ln(toks_par(tokpar::pdf_pages_attr));
        pdfenddict();
        pdflastpages = l;
        return;
      }
      pdfenddict();
      ++i;
      l = l < a ? obj_link(l) : l + 1;
      if (l == 0) {
        l = a;
        break;
      }
      if (l == b) break;
    }
    if (objptr == b) root = true;
    c = b;
  }
}

// Returns the root of the name tree of the named destinations.
integer write_name_tree() {
  const integer n = pdfdestnamesptr;
  zsortdestnames(0, n - 1);
  // The inner loop creates one object and writes it at once, so l stays equal to objptr and a
  // level is a run of consecutive numbers. Three names give leaf a and then root a + 1 with a as
  // its only kid: even a single leaf gets a root above it, and the root is written without limits.
  const integer a = objptr + 1;
  integer l = a, k = 0;
  bool leaves = true;
  for (;;) {
    const integer b = objptr + 1;
    for (;;) {
      zpdfcreateobj(objkind::plain, 0);
      zpdfbegindict(l);
      integer j = 0;
      const bool leaf = leaves;
      if (leaf) {
        obj_info(l) = destnames[k].name;
        zpdfprint(txt::pdf_names_open);
        do {
          zpdfprintstr(destnames[k].name);
          pdfout(' ');
          pdf_print_ref(destnames[k].objnum);
          ++j;
          ++k;
        } while (j != name_leaf_max && k != n);
        kids_close();
        obj_link(l) = destnames[k - 1].name;
        // During the leaf level b equals a, so setting k to a both picks the first kid of the next
        // level and ends this one at the check below.
        if (k == n) {
          leaves = false;
          k = a;
        }
      } else {
        obj_info(l) = obj_info(k);
        zpdfprint(txt::pdf_kids_open);
        do {
          pdf_print_ref(k);
          ++j;
          ++k;
        } while (j != name_leaf_max && k != b);
        kids_close();
        obj_link(l) = obj_link(k - 1);
        if (l == b && k == b) {  // took every node of the level below: the root
          pdfenddict();
          return l;
        }
      }
      zpdfprint(txt::pdf_limits_open);
      zpdfprintstr(obj_info(l));
      pdfout(' ');
      zpdfprintstr(obj_link(l));
      pdfout(']');
      pdfout('\n');
      pdfenddict();
      ++l;
      if (k == b) break;
    }
  }
}

void write_catalog(integer names) {
  zpdfnewdict(objkind::plain, 0);
  pdfprintln(txt::pdf_type_catalog);
  zpdfindirectln(txt::pdf_key_pages, pdflastpages);
  if (names != 0) zpdfindirectln(txt::pdf_key_names, names);
  pdfenddict();
}

void write_info() {
  zpdfnewdict(objkind::plain, 0);
  zpdfprint(txt::pdf_producer);
  zpdfprintint(pdf_engine_version_number / 100);
  pdfout('.');
  zpdfprintint(pdf_engine_version_number % 100);
  zpdfprint(txt::tl_pdf_revision);
  pdfout(')');
  pdfout('\n');
  zpdfstrentryln(txt::pdf_key_creator, txt::pdf_creator);
  zpdfprint(txt::pdf_date_open);
  zpdfprintint(int_par(intpar::year));
  zpdfprinttwo(int_par(intpar::month));
  zpdfprinttwo(int_par(intpar::day));
  // The time counts minutes from midnight: 815 gives 13 and 35.
  zpdfprinttwo(int_par(intpar::time) / 60);
  zpdfprinttwo(int_par(intpar::time) % 60);
  pdfout(')');
  pdfout('\n');
  pdfenddict();
}

// The information dictionary must be the newest object, since the trailer refers to it as objptr;
// creating an object after write_info would break that reference.
void write_xref_and_trailer(integer catalog) {
  // The free list runs through the link fields, from entry 0.
  integer last = 0;
  // If 2 and 4 of five objects are unwritten, entry 0 links to 2, 2 to 4 and 4 back to 0; if none
  // is, entry 0 links to itself.
  for (integer k = 1; k <= objptr; ++k) {
    if (obj_offset(k) == 0) {
      obj_link(last) = k;
      last = k;
    }
  }
  obj_link(last) = 0;
  const int64_t xref = pdfoffset();
  pdfprintln(txt::pdf_xref);
  zpdfprintint(0);
  pdfout(' ');
  zpdfprintint(objptr + 1);
  pdfout('\n');
  zpdfprintfwint(obj_link(0), 10);
  pdfprintln(txt::pdf_xref_first);
  for (integer k = 1; k <= objptr; ++k) {
    if (obj_offset(k) == 0) {
      zpdfprintfwint(obj_link(k), 10);
      pdfprintln(txt::pdf_xref_free);
    } else {
      zpdfprintfwint(obj_offset(k), 10);
      pdfprintln(txt::pdf_xref_used);
    }
  }
  pdfprintln(txt::pdf_trailer);
  pdfprintln(txt::pdf_dict_open);
  zpdfintentryln(txt::pdf_key_size, objptr + 1);
  zpdfindirectln(txt::pdf_key_root, catalog);
  zpdfindirectln(txt::pdf_key_info, objptr);
  pdfprintln(txt::pdf_dict_close);
  pdfprintln(txt::pdf_startxref);
  zpdfprintint(xref);
  pdfout('\n');
  pdfprintln(txt::pdf_eof);
  pdfflush();
}

// A byte count may pass the 32-bit range of zprintint.
void print_int64(int64_t n) {
  char d[20];
  int k = 0;
  do {
    d[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) zprintchar(d[--k]);
}

void print_summary() {
  zprintnl(txt::out_written_on);
  zprint(pdffilename);
  zprint(txt::out_summary_open);
  zprintint(totalpages);
  zprint(txt::out_summary_page);
  if (totalpages != 1) zprintchar('s');
  zprint(txt::out_summary_sep);
  print_int64(pdfoffset());
  zprint(txt::out_summary_bytes);
}
}  // namespace

bool pdf_finishing() { return finishing; }

void pdf_finish_document() {
  pagezip_flush();  // the last page's content object
  // Has to run before the lists are reversed, since it expects pages in descending order.
  assert(pdf_objects_consistent());  // debug builds: the lists hold together
  finishing = true;
  pdfflush();
  // With 20 pages the last node gets 2; a multiple of six leaves its count as it is.
  // write_page_tree needs the count both to end the node's kids and to sum its parent.
  if (totalpages % kids_max != 0) obj_info(pdflastpages) = totalpages % kids_max;
  drop_dangling_pages();
  // From here on the head is the first page, which zpdffixdest takes as its target. The early stop
  // in lookup_object no longer fits this order.
  headtab[objkind::page] = reverse_list(headtab[objkind::page]);
  headtab[objkind::pages] = reverse_list(headtab[objkind::pages]);
  for (integer k = headtab[objkind::dest]; k != 0; k = obj_link(k)) zpdffixdest(k);
  pdf_write_fonts();
  write_page_tree();
  integer names = 0;
  if (pdfdestnamesptr > 0) {
    const integer root = write_name_tree();
    zpdfnewdict(objkind::plain, 0);
    names = objptr;
    zpdfindirectln(txt::pdf_key_dests, root);
    pdfenddict();
  }
  const integer catalog = objptr + 1;
  write_catalog(names);
  write_info();
  write_xref_and_trailer(catalog);
  print_summary();
  libpdffinish();
  std::fclose(pdffile);
  pdffile = nullptr;
  finishing = false;
}

bool zstrlessstr(strnumber s1, strnumber s2) {
  const int32_t l1 = length(s1), l2 = length(s2);
  const int32_t l = l1 < l2 ? l1 : l2;
  const int32_t b1 = strstart[s1], b2 = strstart[s2];
  for (int32_t k = 0; k < l; ++k) {
    if (strpool[b1 + k] != strpool[b2 + k]) return strpool[b1 + k] < strpool[b2 + k];
  }
  // zsortdestnames relies on equal strings giving false: its scans then stop at a name equal to
  // the pivot instead of running out of the range.
  return l1 < l2;
}

void zsortdestnames(integer l, integer r) {
  while (l < r) {
    const strnumber pivot = destnames[(l + r) / 2].name;
    integer i = l, j = r;
    do {
      while (zstrlessstr(destnames[i].name, pivot)) ++i;
      while (zstrlessstr(pivot, destnames[j].name)) --j;
      // Equality counts too: with i == j the entry is swapped with itself, and both indices move
      // past each other, which ends the loop.
      if (i <= j) {
        const destnameentry t = destnames[i];
        destnames[i] = destnames[j];
        destnames[j] = t;
        ++i;
        --j;
      }
    } while (i <= j);
    // The smaller side recursively, the larger in the loop: bounded depth.
    if (j - l < r - i) {
      zsortdestnames(l, j);
      l = i;
    } else {
      zsortdestnames(i, r);
      r = j;
    }
  }
}

// The object is written under the number it already has, so references to it elsewhere in the file
// stay valid.
void zpdffixdest(integer k) {
  if (obj_aux(k) != null) return;
  zpdfwarning(txt::pdf_dangling_title, txt::empty, false);
  if (obj_info(k) < 0) {
    zprint(txt::pdf_dest_name_mark);
    zprint(-obj_info(k));
    zprintchar('}');
  } else {
    zprint(txt::pdf_dest_num_mark);
    zprintint(obj_info(k));
  }
  zprint(txt::pdf_dest_missing);
  println();
  println();
  zpdfbeginobj(k);
  pdfout('[');
  pdf_print_ref(headtab[objkind::page]);
  pdfprintln(txt::pdf_fit_page_tail);
  pdfendobj();
}
