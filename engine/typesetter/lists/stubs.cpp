/*
 * Gives each list-building command a body that only passes a routine's name to not_yet_built. No
 * list, box or mode state is touched here, and the arguments of newparagraph and scanbox are
 * ignored.
 */
#include "engine/typesetter/lists/stubs.h"

#include "engine/core/diagnostics/errors.h"

// The text names the routine as lists.h declares it, so newparagraph is reported as znewgraf and
// scanbox as zscanbox.
void newparagraph([[maybe_unused]] bool indented) { not_yet_built("znewgraf"); }
void charloop() { not_yet_built("character loop"); }
void headforvmode() { not_yet_built("headforvmode"); }
void beginbox() { not_yet_built("zbeginbox"); }
void scanbox([[maybe_unused]] integer boxcontext) { not_yet_built("zscanbox"); }
void unpackage() { not_yet_built("unpackage"); }
void deletelast() { not_yet_built("deletelast"); }
void appendglue() { not_yet_built("appendglue"); }
void appendkern() { not_yet_built("appendkern"); }
void appendpenalty() { not_yet_built("appendpenalty"); }
void indentinhmode() { not_yet_built("indentinhmode"); }
void appenditaliccorrection() { not_yet_built("appenditaliccorrection"); }
void makeaccent() { not_yet_built("makeaccent"); }
void appenddiscretionary() { not_yet_built("appenddiscretionary"); }
void begininsertoradjust() { not_yet_built("begininsertoradjust"); }
void endgraf() { not_yet_built("endgraf"); }
