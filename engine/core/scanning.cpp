// Scanning numbers, dimensions, glue, keywords and internal quantities
// (first version: interfaces only; every routine stops loudly).
#include "engine/core/scanning.h"

#include "engine/core/errors.h"
#include "engine/core/memory.h"

// Defines the shared result variables of the scanning routines and the hook table for values held
// elsewhere. The routines themselves stop in not_yet_built and store nothing, so the variables
// change here only through initialize_scanning.
integer curval = 0;
uint8_t curvallevel = vallevel::int_val;
uint8_t radix = 0;
uint8_t curorder = 0;

// The function is defined further down; its declaration in the header is enough for this call.
scanning_hooks scanninghooks = default_scanning_hooks();

void scanleftbrace() { not_yet_built("scanleftbrace"); }
void scanoptionalequals() { not_yet_built("scanoptionalequals"); }
bool zscankeyword(strnumber) { not_yet_built("zscankeyword"); }
void muerror() { not_yet_built("muerror"); }
void scanint() { not_yet_built("scanint"); }
void scaneightbitint() { not_yet_built("scaneightbitint"); }
void scancharnum() { not_yet_built("scancharnum"); }
void scanfourbitint() { not_yet_built("scanfourbitint"); }
void scanfifteenbitint() { not_yet_built("scanfifteenbitint"); }
void scantwentysevenbitint() { not_yet_built("scantwentysevenbitint"); }
void scanregisternum() { not_yet_built("scanregisternum"); }
void zscandimen(bool, bool, bool) { not_yet_built("zscandimen"); }
void zscanglue(uint8_t) { not_yet_built("zscanglue"); }
void zscansomethinginternal(uint8_t, bool) { not_yet_built("zscansomethinginternal"); }
void scanfontident() { not_yet_built("scanfontident"); }
void zfindfontdimen(bool) { not_yet_built("zfindfontdimen"); }
pointer scanrulespec() { not_yet_built("scanrulespec"); }

scanning_hooks default_scanning_hooks() {
  // The braces value-initialise the table, so a hook left out below does not hold an indeterminate
  // value.
  scanning_hooks h{};
  // The result type must be spelled out: with no return statement in the body, the lambda would
  // otherwise be deduced to return void.
  h.sparseregister = [](int32_t, integer) -> pointer { not_yet_built("zfindsaelement"); };
  h.fontparam = [](integer, integer) -> scaled { not_yet_built("fontinfo"); };
  h.fontdimenindex = [](bool, integer, integer) -> integer { not_yet_built("zfindfontdimen"); };
  // Reports the same name as fontparam, so the message alone does not tell which of the two hooks
  // was reached.
  h.fontdimenvalue = [](integer) -> scaled { not_yet_built("fontinfo"); };
  h.fontinteger = [](integer, int32_t) -> integer { not_yet_built("hyphenchar"); };
  h.chardimension = [](integer, integer, int32_t) -> scaled { not_yet_built("charinfo"); };
  h.pagelast = [](int32_t) -> integer { not_yet_built("lastpenalty"); };
  h.pagedimen = [](int32_t) -> scaled { not_yet_built("pagesofar"); };
  h.pageinteger = [](int32_t) -> integer { not_yet_built("deadcycles"); };
  h.lastbadness = []() -> integer { not_yet_built("lastbadness"); };
  h.pdflastvalue = [](int32_t) -> integer { not_yet_built("pdflastobj"); };
  h.scanexpr = [](uint8_t) { not_yet_built("zscanexpr"); };
  // This hook and restoreenddir are the only defaults that come back: false here and no action
  // there let a caller carry on without either being installed.
  h.removeenddir = []() -> bool { return false; };
  h.restoreenddir = []() {};
  return h;
}

// Puts the four result variables back to their static starting values, so a repeated start does
// not see old results. It leaves scanninghooks alone, and hooks installed earlier stay in force.
void initialize_scanning() {
  curval = 0;
  curvallevel = vallevel::int_val;
  radix = 0;
  curorder = 0;
}
