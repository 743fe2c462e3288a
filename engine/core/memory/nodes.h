// Nodes: the layout of every node kind in main memory (type codes, sizes,
// word offsets and one inline accessor per field), the constructors of the
// common nodes, reference counting of glue specifications, token lists and
// action nodes, and the release and copy of whole lists.
//
// Owns: tempptr (a scratch pointer that constructors and list writers leave
// results in).
// Reads and writes: main memory through the allocators of memory.h; reads
// the glue parameters of the table of equivalents (znewparamglue,
// znewskipparam).
//
// A node other than a character word starts with a word holding its type
// (type quarter), its variant (subtype quarter) and the next node (link
// half). Glue specifications, shared token lists and action nodes carry a
// reference count in which null stands for one reference. Release and copy
// walk sublists with an explicit work stack, so nesting depth is bounded
// only by main memory.
#pragma once

#include <cstdint>

#include "engine/core/diagnostics/check.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern pointer tempptr;  // scratch: znewskipparam leaves its private specification here

// ---------------------------------------------------------------------------
// Type codes (type quarter of word 0).
namespace nodetype {
constexpr quarterword hlist = 0, vlist = 1, rule = 2, ins = 3, mark = 4, adjust = 5;
constexpr quarterword ligature = 6, disc = 7, whatsit = 8, math = 9, glue = 10, kern = 11;
constexpr quarterword penalty = 12, unset = 13;
constexpr quarterword style = 14, edge = 14;  // style node in math lists, edge node in reversal
constexpr quarterword choice = 15;
// noads
constexpr quarterword ordinary = 16, largeop = 17, binop = 18, relation = 19, opening = 20;
constexpr quarterword closing = 21, punctuation = 22, inner = 23, radical = 24, fraction = 25;
constexpr quarterword underline = 26, overline = 27, accent = 28, center_on_axis = 29;
constexpr quarterword leftdelim = 30, rightdelim = 31;
constexpr quarterword last = 31;
}  // namespace nodetype

// Sizes in words.
namespace words {
constexpr integer box = 7, rule = 4, ins = 5, small = 2, unset = 7;
constexpr integer mark = small, adjust = small, ligature = small, disc = small, math = small;
constexpr integer glue = small, kern = small, penalty = small, ligitem = small;
constexpr integer gluespec = 4;
constexpr integer style = 3, edge = 3, choice = 3;
constexpr integer noad = 4, radical = 5, accent = 5, fraction = 6;
constexpr integer open = 3, refxform = 5, refximage = 5, annot = 7, startlink = 7;
constexpr integer dest = 7, thread = 7, action = 3;
constexpr integer active = 3, active_lastlinefit = 5, passive = 2, delta = 7;
constexpr integer saindex = 9, sawordleaf = 3, saptrleaf = 2, markclass = 4;
constexpr integer sawordsave = 3, saptrsave = 2;
constexpr integer pageins = 4;  // page-insertion record of the page builder
constexpr integer exprlevel = 4;  // a suspended level of the expression stack
}  // namespace words

// Word offsets of fields that several kinds share.
namespace off {
constexpr int32_t width = 1, depth = 2, height = 3, shift = 4, list = 5, glueset = 6;
constexpr int32_t body = 1;     // the word after the header of two-word nodes
constexpr int32_t insbody = 4;  // insertion: inserted list and split-top glue
constexpr int32_t pdfwidth = 1, pdfheight = 2, pdfdepth = 3;  // whatsits: note the order
constexpr int32_t rectbottom = 4;
constexpr int32_t pdfextra = 5, pdfextra2 = 6;  // words 5 and 6 of the seven-word whatsits
constexpr int32_t nucleus = 1, supscr = 2, subscr = 3, noadextra = 4, noadextra2 = 5;
constexpr int32_t specwidth = 1, specstretch = 2, specshrink = 3;
constexpr int32_t open2 = 2;
constexpr int32_t mlists1 = 1, mlists2 = 2;  // choice node: the four lists
constexpr int32_t action1 = 1, action2 = 2;
// line breaking: active node words (1: line number and break node, 2: total
// demerits, 3 and 4: last-line fit), passive node word 1 (the two breaks)
constexpr int32_t activeline = 1, activedemerits = 2, activeshort = 3, activeglue = 4;
constexpr int32_t passivebreaks = 1;
// sparse registers: index node children from word 1; a leaf's word 1
// (reference count and number or pointer) and word 2 (value); a mark
// class's three words of marks; a save record's word 1 (leaf, saved pointer)
constexpr int32_t sachildren = 1, saleaf = 1, savalue = 2;
constexpr int32_t samarks1 = 1, samarks2 = 2, samarks3 = 3;
constexpr int32_t sarecord = 1;
// a suspended level of the expression stack: the expression, term and
// numerator so far
constexpr int32_t exprexpr = 1, exprterm = 2, exprnumerator = 3;
}  // namespace off

// Subtypes and field values.
namespace gluesub {
constexpr quarterword normal = 0;   // n + 1 = made from glue parameter n
constexpr quarterword conditional_math = 98, math_units = 99;
constexpr quarterword aligned_leaders = 100, centred_leaders = 101, expanded_leaders = 102;
}  // namespace gluesub
namespace kernsub {
constexpr quarterword normal = 0, explicit_ = 1, accent = 2, math_units = 99;
}
namespace mathsub {
constexpr quarterword before = 0, after = 1;  // start and end of a formula
// Direction markers of the extended mode: an even subtype begins, an odd
// one ends a segment; 4 * (s / 4) + 3 is the end that matches s.
constexpr quarterword begin_M = 2, end_M = 3, begin_L = 6, end_L = 7, begin_R = 10, end_R = 11;
}  // namespace mathsub
// The Lorrol state of a horizontal box (extended mode; otherwise 0).
namespace boxsub {
constexpr quarterword normal = 0, reversed = 1, display = 2;
}
// Insertion numbers run below `ins_sentinel`, the subtype of the page's
// insertion-ring head that stops every search of the ring.
namespace inssub {
constexpr quarterword ins_sentinel = 255;
}
namespace adjustsub {
constexpr quarterword after = 0, before = 1;  // material after or before the line
}
namespace gluesigns {
constexpr quarterword normal = 0, stretching = 1, shrinking = 2;
}
namespace glueorders {
constexpr quarterword normal = 0, fil = 1, fill = 2, filll = 3;
}
namespace ligsub {
constexpr quarterword left_boundary = 2, right_boundary = 1;  // bit values
}
namespace opsub {
constexpr quarterword normal = 0, limits = 1, nolimits = 2;
}
namespace mathfieldkind {
constexpr halfword empty = 0, mathchar = 1, subbox = 2, submlist = 3, mathtextchar = 4;
}
namespace mathstyle {
constexpr quarterword display = 0, text = 2, script = 4, scriptscript = 6, cramped = 1;
}
namespace whatsitkind {
constexpr quarterword open = 0, write = 1, close = 2, special = 3, language = 4;
constexpr quarterword literal = 6, refobj = 8, refxform = 10, refximage = 12, annot = 13;
constexpr quarterword startlink = 14, endlink = 15, dest = 17, thread = 18, startthread = 19;
constexpr quarterword endthread = 20, savepos = 21, snaprefpoint = 22, snapx = 23, snapy = 24;
constexpr quarterword last = 24;
}  // namespace whatsitkind
namespace actionkind {
constexpr quarterword page = 0, go_to = 1, thread = 2, user = 3;
}
// A dimension of this value is running (taken from the enclosing box).
constexpr scaled nullflag = -(1 << 30);
// A fraction noad with this thickness uses the default rule thickness.
constexpr scaled defaultcode = 1 << 30;

// Size of a whatsit node of kind s, 0 for a kind that never occurs as a node.
constexpr integer whatsitsize(quarterword s) {
  constexpr integer sizes[whatsitkind::last + 1] = {
      words::open, 2, 2, 2, 2, 0, 2, 0, 2, 0, words::refxform, 0, words::refximage,
      words::annot, words::startlink, 2, 0, words::dest, words::thread, words::thread, 2, 2, 2,
      2, 2};
  return s >= 0 && s <= whatsitkind::last ? sizes[s] : 0;
}
static_assert(whatsitsize(whatsitkind::open) == 3 && whatsitsize(whatsitkind::snapy) == 2);
static_assert(whatsitsize(5) == 0 && whatsitsize(16) == 0 && whatsitsize(25) == 0);

// ---------------------------------------------------------------------------
// Whole-word views of a word.
inline integer wordint(pointer p) { return zmem[p].intval(); }
inline void setwordint(pointer p, integer v) { zmem[p].setint(v); }

// Character words (and the character word of a ligature).
inline bool ischarnode(pointer p) { return p >= himemmin; }
inline quarterword font(pointer p) { return type(p); }
inline quarterword character(pointer p) { return subtype(p); }
inline void setfont(pointer p, quarterword f) { settype(p, f); }
inline void setcharacter(pointer p, quarterword c) { setsubtype(p, c); }

// Boxes, rules and unset nodes: dimensions.
inline scaled width(pointer p) { return wordint(p + off::width); }
inline scaled depth(pointer p) { return wordint(p + off::depth); }
inline scaled height(pointer p) { return wordint(p + off::height); }
inline void setwidth(pointer p, scaled v) { setwordint(p + off::width, v); }
inline void setdepth(pointer p, scaled v) { setwordint(p + off::depth, v); }
inline void setheight(pointer p, scaled v) { setwordint(p + off::height, v); }
// Boxes.
inline scaled shiftamount(pointer p) { return wordint(p + off::shift); }
inline pointer listptr(pointer p) { return link(p + off::list); }
inline quarterword glueorder(pointer p) { return subtype(p + off::list); }
inline quarterword gluesign(pointer p) { return type(p + off::list); }
inline glueratio glueset(pointer p) { return zmem[p + off::glueset].gr(); }
inline quarterword lorrolstate(pointer p) { return subtype(p); }  // extended mode
inline void setshiftamount(pointer p, scaled v) { setwordint(p + off::shift, v); }
inline void setlistptr(pointer p, pointer q) { setlink(p + off::list, q); }
inline void setglueorder(pointer p, quarterword o) { setsubtype(p + off::list, o); }
inline void setgluesign(pointer p, quarterword s) { settype(p + off::list, s); }
inline void setglueset(pointer p, glueratio g) { zmem[p + off::glueset].setgr(g); }
inline void setlorrolstate(pointer p, quarterword s) { setsubtype(p, s); }
// The word of box p that holds its list: its link half acts as the link of
// a node before the first one (so material can be linked to an empty box).
inline pointer listword(pointer p) { return p + off::list; }
// Unset nodes: the box fields reused.
inline quarterword spancount(pointer p) { return subtype(p); }
inline scaled glueshrink(pointer p) { return wordint(p + off::shift); }
inline scaled gluestretch(pointer p) { return wordint(p + off::glueset); }
inline quarterword unsetstretchorder(pointer p) { return subtype(p + off::list); }
inline quarterword unsetshrinkorder(pointer p) { return type(p + off::list); }
inline void setspancount(pointer p, quarterword n) { setsubtype(p, n); }
inline void setglueshrink(pointer p, scaled v) { setwordint(p + off::shift, v); }
inline void setgluestretch(pointer p, scaled v) { setwordint(p + off::glueset, v); }
inline void setunsetstretchorder(pointer p, quarterword o) { setsubtype(p + off::list, o); }
inline void setunsetshrinkorder(pointer p, quarterword o) { settype(p + off::list, o); }

// Insertions (subtype = the insertion number).
inline integer floatcost(pointer p) { return wordint(p + off::width); }
inline pointer insptr(pointer p) { VYK_ASSERT(type(p) == nodetype::ins); return info(p + off::insbody); }
inline pointer splittopptr(pointer p) { return link(p + off::insbody); }
inline void setfloatcost(pointer p, integer v) { setwordint(p + off::width, v); }
inline void setinsptr(pointer p, pointer q) { VYK_ASSERT(type(p) == nodetype::ins); setinfo(p + off::insbody, q); }
inline void setsplittopptr(pointer p, pointer q) { setlink(p + off::insbody, q); }

// Page-insertion records of the page builder (type = pageinskind,
// subtype = the insertion class): word 1 the break inside the insertion
// being split and that insertion node, word 2 the last insertion node placed
// so far and the last one of the best break, word 3 the height so far.
namespace pageinskind {
constexpr quarterword inserting = 0, split_up = 1;
}
inline pointer splitbreak(pointer r) { return link(r + 1); }
inline pointer splitnode(pointer r) { return info(r + 1); }
inline pointer lastplaced(pointer r) { return link(r + 2); }
inline pointer bestplaced(pointer r) { return info(r + 2); }
inline scaled insheight(pointer r) { return wordint(r + 3); }
inline void setsplitbreak(pointer r, pointer q) { setlink(r + 1, q); }
inline void setsplitnode(pointer r, pointer q) { setinfo(r + 1, q); }
inline void setlastplaced(pointer r, pointer q) { setlink(r + 2, q); }
inline void setbestplaced(pointer r, pointer q) { setinfo(r + 2, q); }
inline void setinsheight(pointer r, scaled v) { setwordint(r + 3, v); }

// Marks.
inline halfword markclass(pointer p) { return info(p + off::body); }
inline pointer markptr(pointer p) { VYK_ASSERT(type(p) == nodetype::mark); return link(p + off::body); }
inline void setmarkclass(pointer p, halfword c) { setinfo(p + off::body, c); }
inline void setmarkptr(pointer p, pointer q) { VYK_ASSERT(type(p) == nodetype::mark); setlink(p + off::body, q); }

// Adjustments (subtype non-zero: material that precedes the line).
inline pointer adjustptr(pointer p) { VYK_ASSERT(type(p) == nodetype::adjust); return link(p + off::body); }
inline void setadjustptr(pointer p, pointer q) { VYK_ASSERT(type(p) == nodetype::adjust); setlink(p + off::body, q); }

// Ligatures and ligature items: word 1 is a character word whose link is
// the list of the characters the ligature stands for.
inline pointer ligchar(pointer p) { return p + off::body; }
inline pointer ligptr(pointer p) { return link(p + off::body); }
inline void setligptr(pointer p, pointer q) { setlink(p + off::body, q); }

// Discretionaries (subtype = replace count).
inline quarterword replacecount(pointer p) { VYK_ASSERT(type(p) == nodetype::disc); return subtype(p); }
inline pointer prebreak(pointer p) { VYK_ASSERT(type(p) == nodetype::disc); return info(p + off::body); }
inline pointer postbreak(pointer p) { return link(p + off::body); }
inline void setreplacecount(pointer p, quarterword n) { VYK_ASSERT(type(p) == nodetype::disc); setsubtype(p, n); }
inline void setprebreak(pointer p, pointer q) { VYK_ASSERT(type(p) == nodetype::disc); setinfo(p + off::body, q); }
inline void setpostbreak(pointer p, pointer q) { setlink(p + off::body, q); }

// Glue nodes.
inline pointer glueptr(pointer p) { VYK_ASSERT(type(p) == nodetype::glue); return info(p + off::body); }
inline pointer leaderptr(pointer p) { VYK_ASSERT(type(p) == nodetype::glue); return link(p + off::body); }
inline void setglueptr(pointer p, pointer q) { VYK_ASSERT(type(p) == nodetype::glue); setinfo(p + off::body, q); }
inline void setleaderptr(pointer p, pointer q) { VYK_ASSERT(type(p) == nodetype::glue); setlink(p + off::body, q); }

// Penalties (math and kern nodes use width()).
// Penalty arrays (extended mode): after the header word, entry 0 holds the
// count n and entries 1..n the penalties.
inline integer penaltyarrayword(pointer q, integer k) { return wordint(q + off::body + k); }
inline void setpenaltyarrayword(pointer q, integer k, integer v) { setwordint(q + off::body + k, v); }
inline integer penalty(pointer p) { VYK_ASSERT(type(p) == nodetype::penalty); return wordint(p + off::body); }
inline void setpenalty(pointer p, integer v) { VYK_ASSERT(type(p) == nodetype::penalty); setwordint(p + off::body, v); }

// Glue specifications.
inline halfword gluerefcount(pointer p) { return link(p); }
inline quarterword stretchorder(pointer p) { return type(p); }
inline quarterword shrinkorder(pointer p) { return subtype(p); }
inline scaled specwidth(pointer p) { return wordint(p + off::specwidth); }
inline scaled stretch(pointer p) { return wordint(p + off::specstretch); }
inline scaled shrink(pointer p) { return wordint(p + off::specshrink); }
inline void setgluerefcount(pointer p, halfword n) { setlink(p, n); }
inline void setstretchorder(pointer p, quarterword o) { settype(p, o); }
inline void setshrinkorder(pointer p, quarterword o) { setsubtype(p, o); }
inline void setspecwidth(pointer p, scaled v) { setwordint(p + off::specwidth, v); }
inline void setstretch(pointer p, scaled v) { setwordint(p + off::specstretch, v); }
inline void setshrink(pointer p, scaled v) { setwordint(p + off::specshrink, v); }

// Reference-count node of a shared token list: info = count, link = first token.
inline halfword tokenrefcount(pointer p) { return info(p); }
inline void settokenrefcount(pointer p, halfword n) { setinfo(p, n); }

// Adding references (null counts as one, so a count of null + k means k + 1).
inline void addglueref(pointer p) { setgluerefcount(p, gluerefcount(p) + 1); }
inline void addtokenref(pointer p) { settokenrefcount(p, tokenrefcount(p) + 1); }

// ---------------------------------------------------------------------------
// Whatsit nodes (type 8, subtype = kind).
// open: word 1 stream and name, word 2 area and extension (string numbers)
inline halfword whatstream(pointer p) { return info(p + off::body); }  // open, write, close
inline strnumber openname(pointer p) { return link(p + off::body); }
inline strnumber openarea(pointer p) { return info(p + off::open2); }
inline strnumber openext(pointer p) { return link(p + off::open2); }
inline void setwhatstream(pointer p, halfword s) { setinfo(p + off::body, s); }
inline void setopenname(pointer p, strnumber s) { setlink(p + off::body, s); }
inline void setopenarea(pointer p, strnumber s) { setinfo(p + off::open2, s); }
inline void setopenext(pointer p, strnumber s) { setlink(p + off::open2, s); }
// write, special: the token list (with its reference count)
inline pointer writetokens(pointer p) { return link(p + off::body); }
inline void setwritetokens(pointer p, pointer q) { setlink(p + off::body, q); }
// language
inline halfword whatlang(pointer p) { return link(p + off::body); }
inline quarterword whatlhm(pointer p) { return type(p + off::body); }
inline quarterword whatrhm(pointer p) { return subtype(p + off::body); }
inline void setwhatlang(pointer p, halfword l) { setlink(p + off::body, l); }
inline void setwhatlhm(pointer p, quarterword v) { settype(p + off::body, v); }
inline void setwhatrhm(pointer p, quarterword v) { setsubtype(p + off::body, v); }
// literal: direct flag and token list
inline halfword literalmode(pointer p) { return info(p + off::body); }
inline pointer literaldata(pointer p) { return link(p + off::body); }
inline void setliteralmode(pointer p, halfword m) { setinfo(p + off::body, m); }
inline void setliteraldata(pointer p, pointer q) { setlink(p + off::body, q); }
// reference to a raw object
inline integer refobjnum(pointer p) { return info(p + off::body); }
inline void setrefobjnum(pointer p, integer n) { setinfo(p + off::body, n); }
// dimensions of the form, image, annotation, link, destination and thread
// kinds (word 1 width, 2 height, 3 depth), overwritten at ship-out by the
// rectangle left, top, right, bottom
inline scaled pdfwidth(pointer p) { return wordint(p + off::pdfwidth); }
inline scaled pdfheight(pointer p) { return wordint(p + off::pdfheight); }
inline scaled pdfdepth(pointer p) { return wordint(p + off::pdfdepth); }
inline void setpdfwidth(pointer p, scaled v) { setwordint(p + off::pdfwidth, v); }
inline void setpdfheight(pointer p, scaled v) { setwordint(p + off::pdfheight, v); }
inline void setpdfdepth(pointer p, scaled v) { setwordint(p + off::pdfdepth, v); }
inline scaled rectleft(pointer p) { return wordint(p + off::pdfwidth); }
inline scaled recttop(pointer p) { return wordint(p + off::pdfheight); }
inline scaled rectright(pointer p) { return wordint(p + off::pdfdepth); }
inline scaled rectbottom(pointer p) { return wordint(p + off::rectbottom); }
inline void setrectleft(pointer p, scaled v) { setwordint(p + off::pdfwidth, v); }
inline void setrecttop(pointer p, scaled v) { setwordint(p + off::pdfheight, v); }
inline void setrectright(pointer p, scaled v) { setwordint(p + off::pdfdepth, v); }
inline void setrectbottom(pointer p, scaled v) { setwordint(p + off::rectbottom, v); }
// form and image references: the object number
inline integer whatobjnum(pointer p) { return info(p + off::rectbottom); }
inline void setwhatobjnum(pointer p, integer n) { setinfo(p + off::rectbottom, n); }
// annotation: text and object number
inline pointer annottokens(pointer p) { return info(p + off::pdfextra); }
inline integer annotobjnum(pointer p) { return wordint(p + off::pdfextra2); }
inline void setannottokens(pointer p, pointer q) { setinfo(p + off::pdfextra, q); }
inline void setannotobjnum(pointer p, integer n) { setwordint(p + off::pdfextra2, n); }
// link start: attributes (or null) and the shared action node
inline pointer linkattr(pointer p) { return info(p + off::pdfextra); }
inline pointer linkaction(pointer p) { return link(p + off::pdfextra); }
inline void setlinkattr(pointer p, pointer q) { setinfo(p + off::pdfextra, q); }
inline void setlinkaction(pointer p, pointer q) { setlink(p + off::pdfextra, q); }
// destination: view kind, named flag, identifier (number or token list), zoom
inline quarterword destview(pointer p) { return type(p + off::pdfextra); }
inline quarterword destnamed(pointer p) { return subtype(p + off::pdfextra); }
inline halfword destid(pointer p) { return link(p + off::pdfextra); }
inline halfword destzoom(pointer p) { return info(p + off::pdfextra2); }
inline void setdestview(pointer p, quarterword v) { settype(p + off::pdfextra, v); }
inline void setdestnamed(pointer p, quarterword v) { setsubtype(p + off::pdfextra, v); }
inline void setdestid(pointer p, halfword v) { setlink(p + off::pdfextra, v); }
inline void setdestzoom(pointer p, halfword v) { setinfo(p + off::pdfextra2, v); }
// thread and thread start: named flag, attributes (or null), identifier
inline quarterword threadnamed(pointer p) { return subtype(p + off::pdfextra); }
inline pointer threadattr(pointer p) { return link(p + off::pdfextra); }
inline integer threadid(pointer p) { return wordint(p + off::pdfextra2); }
inline void setthreadnamed(pointer p, quarterword v) { setsubtype(p + off::pdfextra, v); }
inline void setthreadattr(pointer p, pointer q) { setlink(p + off::pdfextra, q); }
inline void setthreadid(pointer p, integer v) { setwordint(p + off::pdfextra2, v); }
// snap: the glue specification (one counted reference)
inline pointer snapglueptr(pointer p) { return info(p + off::body); }
inline void setsnapglueptr(pointer p, pointer q) { setinfo(p + off::body, q); }

// Action nodes (3 words, shared by reference count in word 2's link half).
inline quarterword actiontype(pointer p) { return type(p); }
inline quarterword actionnamed(pointer p) { return subtype(p); }
inline halfword actionid(pointer p) { return link(p); }
inline pointer actionfile(pointer p) { return info(p + off::action1); }
inline halfword actionnewwindow(pointer p) { return link(p + off::action1); }
inline pointer actiontokens(pointer p) { return info(p + off::action2); }
inline halfword actionrefcount(pointer p) { return link(p + off::action2); }
inline void setactiontype(pointer p, quarterword t) { settype(p, t); }
inline void setactionnamed(pointer p, quarterword v) { setsubtype(p, v); }
inline void setactionid(pointer p, halfword v) { setlink(p, v); }
inline void setactionfile(pointer p, pointer q) { setinfo(p + off::action1, q); }
inline void setactionnewwindow(pointer p, halfword v) { setlink(p + off::action1, v); }
inline void setactiontokens(pointer p, pointer q) { setinfo(p + off::action2, q); }
inline void setactionrefcount(pointer p, halfword n) { setlink(p + off::action2, n); }
inline void addactionref(pointer p) { setactionrefcount(p, actionrefcount(p) + 1); }

// ---------------------------------------------------------------------------
// Math lists: noads, fields, style and choice nodes.
// A field word: link half = kind (mathfieldkind), info half = family and
// character (kinds 1 and 4) or a pointer (kinds 2 and 3).
inline pointer nucleus(pointer p) { return p + off::nucleus; }
inline pointer supscr(pointer p) { return p + off::supscr; }
inline pointer subscr(pointer p) { return p + off::subscr; }
inline halfword mathtype(pointer f) { return link(f); }
inline quarterword fam(pointer f) { return type(f); }
inline void setmathtype(pointer f, halfword k) { setlink(f, k); }
inline void setfam(pointer f, quarterword v) { settype(f, v); }
// The converted noad's horizontal list (word 1 as a whole).
inline integer newhlist(pointer p) { return wordint(p + off::nucleus); }
inline void setnewhlist(pointer p, integer q) { setwordint(p + off::nucleus, q); }
// Radical: its sign; accent: its character; fraction: rule, parts, delimiters.
inline pointer radicaldelimiter(pointer p) { return p + off::noadextra; }
inline pointer accentchr(pointer p) { return p + off::noadextra; }
inline scaled thickness(pointer p) { return wordint(p + off::nucleus); }
inline void setthickness(pointer p, scaled v) { setwordint(p + off::nucleus, v); }
inline pointer numerator(pointer p) { return p + off::supscr; }
inline pointer denominator(pointer p) { return p + off::subscr; }
inline pointer leftdelimiter(pointer p) { return p + off::noadextra; }
inline pointer rightdelimiter(pointer p) { return p + off::noadextra2; }
// Left and right delimiter noads: the delimiter field.
inline pointer delimiter(pointer p) { return p + off::nucleus; }
// A delimiter field: four bytes of its link half.
inline int smallfam(pointer q) { return zmem[q].b(0); }
inline int smallchar(pointer q) { return zmem[q].b(1); }
inline int largefam(pointer q) { return zmem[q].b(2); }
inline int largechar(pointer q) { return zmem[q].b(3); }
inline void setsmallfam(pointer q, int v) { zmem[q].setb(0, v); }
inline void setsmallchar(pointer q, int v) { zmem[q].setb(1, v); }
inline void setlargefam(pointer q, int v) { zmem[q].setb(2, v); }
inline void setlargechar(pointer q, int v) { zmem[q].setb(3, v); }
// Style nodes (subtype = style; words 1 and 2 zero) and choice nodes.
inline pointer displaymlist(pointer p) { return info(p + off::mlists1); }
inline pointer textmlist(pointer p) { return link(p + off::mlists1); }
inline pointer scriptmlist(pointer p) { return info(p + off::mlists2); }
inline pointer scriptscriptmlist(pointer p) { return link(p + off::mlists2); }
inline void setdisplaymlist(pointer p, pointer q) { setinfo(p + off::mlists1, q); }
inline void settextmlist(pointer p, pointer q) { setlink(p + off::mlists1, q); }
inline void setscriptmlist(pointer p, pointer q) { setinfo(p + off::mlists2, q); }
inline void setscriptscriptmlist(pointer p, pointer q) { setlink(p + off::mlists2, q); }
// Edge nodes of the reversal (subtype = direction; width() = segment width).
inline quarterword edgedir(pointer p) { return subtype(p); }
inline scaled edgedist(pointer p) { return wordint(p + off::depth); }
inline void setedgedir(pointer p, quarterword d) { setsubtype(p, d); }
inline void setedgedist(pointer p, scaled v) { setwordint(p + off::depth, v); }

// ---------------------------------------------------------------------------
// Line breaking: active, passive and delta nodes.
// active: type = break kind (0 unhyphenated, 1 hyphenated), subtype = fitness
inline quarterword breaktype(pointer p) { return type(p); }
inline quarterword fitness(pointer p) { return subtype(p); }
inline halfword linenumber(pointer p) { return info(p + off::activeline); }
inline pointer breaknode(pointer p) { return link(p + off::activeline); }
inline integer totaldemerits(pointer p) { return wordint(p + off::activedemerits); }
inline scaled activeshort(pointer p) { return wordint(p + off::activeshort); }
inline scaled activeglue(pointer p) { return wordint(p + off::activeglue); }
inline void setbreaktype(pointer p, quarterword t) { settype(p, t); }
inline void setfitness(pointer p, quarterword f) { setsubtype(p, f); }
inline void setlinenumber(pointer p, halfword n) { setinfo(p + off::activeline, n); }
inline void setbreaknode(pointer p, pointer q) { setlink(p + off::activeline, q); }
inline void settotaldemerits(pointer p, integer d) { setwordint(p + off::activedemerits, d); }
inline void setactiveshort(pointer p, scaled v) { setwordint(p + off::activeshort, v); }
inline void setactiveglue(pointer p, scaled v) { setwordint(p + off::activeglue, v); }
// passive: info of word 0 = serial, link = next passive; word 1 info =
// previous break, link = the break node in the paragraph
inline halfword serial(pointer p) { return info(p); }
inline pointer prevbreak(pointer p) { return info(p + off::passivebreaks); }
inline pointer curbreak(pointer p) { return link(p + off::passivebreaks); }
inline void setserial(pointer p, halfword n) { setinfo(p, n); }
inline void setprevbreak(pointer p, pointer q) { setinfo(p + off::passivebreaks, q); }
inline void setcurbreak(pointer p, pointer q) { setlink(p + off::passivebreaks, q); }
// delta: words 1..6, the width differences (entries 1..6 of a width vector)
constexpr quarterword deltanodetype = 2;
inline scaled deltaentry(pointer p, int k) { return wordint(p + k); }
inline void setdeltaentry(pointer p, int k, scaled v) { setwordint(p + k, v); }

// Paragraph shapes: info of word 0 = the number of lines n; line k (1..n)
// has its indentation in word 2k - 1 and its length in word 2k.
inline halfword shapelines(pointer p) { return info(p); }
inline scaled shapeindent(pointer p, halfword k) { return wordint(p + 2 * k - 1); }
inline scaled shapewidth(pointer p, halfword k) { return wordint(p + 2 * k); }
inline void setshapelines(pointer p, halfword n) { setinfo(p, n); }
inline void setshapeindent(pointer p, halfword k, scaled v) { setwordint(p + 2 * k - 1, v); }
inline void setshapewidth(pointer p, halfword k, scaled v) { setwordint(p + 2 * k, v); }
// Penalty arrays (extended mode): the shape of n / 2 + 1 lines (so that the
// group end releases it like a shape) holding in word 1 the number of
// entries n and entry k (1..n) in word 1 + k; when n is even the last word
// (entry n + 1) is unused and kept zero.
inline integer penaltyarraylength(pointer p) { return wordint(p + 1); }
inline integer penaltyarrayentry(pointer p, integer k) { return wordint(p + 1 + k); }
inline void setpenaltyarraylength(pointer p, integer n) { setwordint(p + 1, n); }
inline void setpenaltyarrayentry(pointer p, integer k, integer v) { setwordint(p + 1 + k, v); }

// A suspended level of the expression stack (extended mode): type = the
// level's value type, subtype = 4 * the pending multiplicative operation +
// the pending additive one, link = the level below; words 1..3 the
// expression, term and numerator so far.
inline integer exprsavedexpr(pointer p) { return wordint(p + off::exprexpr); }
inline integer exprsavedterm(pointer p) { return wordint(p + off::exprterm); }
inline integer exprsavednumerator(pointer p) { return wordint(p + off::exprnumerator); }
inline void setexprsaved(pointer p, integer expr, integer term, integer numerator) {
  setwordint(p + off::exprexpr, expr);
  setwordint(p + off::exprterm, term);
  setwordint(p + off::exprnumerator, numerator);
}

// ---------------------------------------------------------------------------
// Sparse registers (extended mode): index nodes, leaves, mark classes and
// save records.
// index node: type = digit (root: kind), subtype = used children, link = parent
inline pointer sachild(pointer q, int d) {
  return (d & 1) ? link(q + off::sachildren + d / 2) : info(q + off::sachildren + d / 2);
}
inline void setsachild(pointer q, int d, pointer c) {
  if (d & 1) setlink(q + off::sachildren + d / 2, c); else setinfo(q + off::sachildren + d / 2, c);
}
inline quarterword saindex(pointer q) { return type(q); }  // digit, or 16 * kind + digit in a leaf
inline quarterword saused(pointer q) { return subtype(q); }
inline void setsaindex(pointer q, quarterword v) { settype(q, v); }
inline void setsaused(pointer q, quarterword v) { setsubtype(q, v); }
// leaf: subtype = level of the current value, link = parent index node
inline quarterword salev(pointer q) { return subtype(q); }
inline void setsalev(pointer q, quarterword l) { setsubtype(q, l); }
inline halfword sarefcount(pointer q) { return info(q + off::saleaf); }
inline halfword sanum(pointer q) { return link(q + off::saleaf); }      // integer and dimension leaves
inline integer saint(pointer q) { return wordint(q + off::savalue); }     // their value
inline pointer saptr(pointer q) { return link(q + off::saleaf); }       // glue, box, token leaves
inline void setsarefcount(pointer q, halfword n) { setinfo(q + off::saleaf, n); }
inline void setsanum(pointer q, halfword n) { setlink(q + off::saleaf, n); }
inline void setsaint(pointer q, integer v) { setwordint(q + off::savalue, v); }
inline void setsaptr(pointer q, pointer v) { setlink(q + off::saleaf, v); }
// mark class leaf: the five current marks of the class
inline pointer satopmark(pointer q) { return info(q + off::samarks1); }
inline pointer safirstmark(pointer q) { return link(q + off::samarks1); }
inline pointer sabotmark(pointer q) { return info(q + off::samarks2); }
inline pointer sasplitfirstmark(pointer q) { return link(q + off::samarks2); }
inline pointer sasplitbotmark(pointer q) { return info(q + off::samarks3); }
inline void setsatopmark(pointer q, pointer m) { setinfo(q + off::samarks1, m); }
inline void setsafirstmark(pointer q, pointer m) { setlink(q + off::samarks1, m); }
inline void setsabotmark(pointer q, pointer m) { setinfo(q + off::samarks2, m); }
inline void setsasplitfirstmark(pointer q, pointer m) { setlink(q + off::samarks2, m); }
inline void setsasplitbotmark(pointer q, pointer m) { setinfo(q + off::samarks3, m); }
// save record: type = leaf type (96: a zero word value), subtype = saved
// level, link = next record; word 1 info = leaf, link = saved pointer;
// word 2 = saved value (three-word records)
inline pointer saloc(pointer q) { return info(q + off::sarecord); }
inline void setsaloc(pointer q, pointer p) { setinfo(q + off::sarecord, p); }

// ---------------------------------------------------------------------------
// Constructors (word 0's link is null in every new node).
pointer newnullbox();
pointer newrule();
pointer znewligature(quarterword f, quarterword c, pointer q);
pointer znewligitem(quarterword c);
pointer newdisc();
pointer znewmath(scaled w, quarterword s);
pointer znewspec(pointer p);
pointer znewparamglue(int32_t n);
pointer znewglue(pointer q);
pointer znewskipparam(int32_t n);
pointer znewkern(scaled w);
pointer znewpenalty(integer m);
// A character node of font f and code c without any check (the font
// module's znewcharacter checks the metrics first).
pointer znewcharnode(quarterword f, quarterword c);

// References.
void zdeletetokenref(pointer p);
void zdeleteglueref(pointer p);
void zdeleteactionref(pointer p);

// Lists.
void zflushnodelist(pointer p);
pointer zcopynodelist(pointer p);

// What a node kind owns: its size and the fields that hold sublists, glue
// specifications, token lists and action nodes, in the order release
// deals with them. Release and copy are driven by this description, and so
// is anything else that walks whole lists (the check of a loaded format).
namespace nodedesc {
enum class owned : uint8_t { list, glue, tokens, action };
struct field {
  int8_t word;    // word offset within the node
  bool infohalf;  // the info half, else the link half
  owned kind;
};
struct shape {
  integer size = 0;
  bool copyable = false;  // lists of math and reversal nodes are never copied
  int n = 0;
  field f[4];
  void add(int32_t word, bool infohalf, owned kind) {
    f[n++] = field{static_cast<int8_t>(word), infohalf, kind};
  }
};
// Fills s for the node at p (not a character word); false for a kind that
// release and copy do not know.
bool describe(pointer p, shape& s);
inline pointer get(pointer p, const field& x) { return x.infohalf ? info(p + x.word) : link(p + x.word); }
}  // namespace nodedesc
