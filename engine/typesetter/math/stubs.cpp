/*
 * Gives each math command a body that only passes a routine's name to not_yet_built, leaving
 * curcmd and curchr unread.
 */
#include "engine/typesetter/math/stubs.h"

#include "engine/core/diagnostics/errors.h"

void initmath() { not_yet_built("initmath"); }
// Reports the same name as newnoad below, so the text alone does not tell which was called.
void mathgroup() { not_yet_built("newnoad"); }
void subsup() { not_yet_built("subsup"); }
void mathcharacter() { not_yet_built("zsetmathchar"); }
void mathac() { not_yet_built("mathac"); }
void mathleftright() { not_yet_built("mathleftright"); }
void mathlimitswitch() { not_yet_built("mathlimitswitch"); }
void mathfraction() { not_yet_built("mathfraction"); }
void appendmathstyle() { not_yet_built("znewstyle"); }
void appendchoices() { not_yet_built("appendchoices"); }
void centeronaxis() { not_yet_built("zscanspec"); }
void mathradical() { not_yet_built("mathradical"); }
void aftermath() { not_yet_built("aftermath"); }
void starteqno() { not_yet_built("starteqno"); }
// Has no return statement, so it depends on not_yet_built not returning.
pointer newnoad() { not_yet_built("newnoad"); }
