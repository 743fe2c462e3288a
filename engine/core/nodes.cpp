// Nodes: constructors, references, release and copy of lists (first version).
#include "engine/core/nodes.h"

#include "engine/core/errors.h"

// Defines the shared tempptr, which starts at null, and gives each constructor, reference release
// and list routine a body that only passes its own name to not_yet_built. No argument is read, so
// nothing here allocates, copies or frees a node.
pointer tempptr = null;

pointer newnullbox() { not_yet_built("newnullbox"); }
pointer newrule() { not_yet_built("newrule"); }
// The parameters stay unnamed because the body uses none of them. The routines with a result have
// no return statement, so they rely on not_yet_built never coming back.
pointer znewligature(quarterword, quarterword, pointer) { not_yet_built("znewligature"); }
pointer znewligitem(quarterword) { not_yet_built("znewligitem"); }
pointer newdisc() { not_yet_built("newdisc"); }
pointer znewmath(scaled, quarterword) { not_yet_built("znewmath"); }
pointer znewspec(pointer) { not_yet_built("znewspec"); }
pointer znewparamglue(int32_t) { not_yet_built("znewparamglue"); }
pointer znewglue(pointer) { not_yet_built("znewglue"); }
pointer znewskipparam(int32_t) { not_yet_built("znewskipparam"); }
pointer znewkern(scaled) { not_yet_built("znewkern"); }
pointer znewpenalty(integer) { not_yet_built("znewpenalty"); }
pointer znewcharacter(quarterword, quarterword) { not_yet_built("znewcharacter"); }
pointer znewcharnode(quarterword, quarterword) { not_yet_built("znewcharnode"); }
void zdeletetokenref(pointer) { not_yet_built("zdeletetokenref"); }
void zdeleteglueref(pointer) { not_yet_built("zdeleteglueref"); }
void zdeleteactionref(pointer) { not_yet_built("zdeleteactionref"); }
void zflushnodelist(pointer) { not_yet_built("zflushnodelist"); }
pointer zcopynodelist(pointer) { not_yet_built("zcopynodelist"); }
