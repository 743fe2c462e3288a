// Sparse registers of the extended mode: registers 256..32767 of every kind
// (integer, dimension, glue, math glue, box, token list) and the mark
// classes above 0, held in one tree per kind in main memory. Each tree has
// four levels of index nodes, one per hexadecimal digit of the number, and
// leaves that are made on first use and freed again once they hold the
// default value and nothing refers to them.
//
// Owns: saroot, sachain, salevel, sanull, curptr.
// Reads and writes: main memory (nodes, glue and token references), the
// save stack (a restore_sa element per level that saved a leaf), curlevel;
// reads integer parameters 37 and 67 for the traces. The register number
// printer zprintsanum lives with the other printers (print.h).
// Invariant: a leaf's reference count counts the meanings and save records
// that name it; the assignment routines hold one extra reference while they
// work, so a leaf is freed only by zdeletesaref, when it is back at its
// default value and unreferenced.
#pragma once

#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"

// ---- set at start-up ----
extern memword sanull;  // null in both halves: the empty child pair, the empty marks

// ---- changes during a run ----
extern pointer saroot[layout::sparse::kinds];  // root index node of each kind, null when empty
extern pointer curptr;   // result of zfindsaelement and znewindex
extern pointer sachain;  // save records of the current sparse level, newest first
extern quarterword salevel;  // the group level sachain belongs to

// Leaf of kind t and number n into curptr (null when absent); created,
// with every missing index node, when w is true.
void zfindsaelement(int32_t t, integer n, bool w);
// A new index node with digit i and parent q into curptr.
void znewindex(quarterword i, pointer q);
// Adds a reference to leaf p.
void addsaref(pointer p);
// Drops a reference to leaf q; frees it and the index nodes it empties
// when it holds the default value and no reference is left.
void zdeletesaref(pointer q);
// Local and global assignment of pointer e (glue, box, token list) or
// word w (integer, dimension) to leaf p.
void zsadef(pointer p, pointer e);
void zgsadef(pointer p, pointer e);
void zsawdef(pointer p, integer w);
void zgsawdef(pointer p, integer w);
// Saves leaf p's value before a local change at a new level.
void zsasave(pointer p);
// Releases the glue, box or token list leaf (or save record) p points to.
void zsadestroy(pointer p);
// Puts back the values saved in sachain (the group is being left).
void sarestore();
// Trace of leaf p with the word s: {s \name=value}.
void zshowsa(pointer p, strnumber s);

// Mark classes: the actions of zdomarks.
namespace markaction {
constexpr int32_t split_block_init = 0;   // drop the split marks before a split
constexpr int32_t fire_up_init = 1;  // the last marks become the top marks
constexpr int32_t fire_up_done = 2;  // a top mark without a first mark becomes the first
constexpr int32_t destroy_marks = 3; // drop every mark
}  // namespace markaction
// Performs action a on every mark class below index node q at tree level l
// (0 for a root); true when q was freed (it holds no class any more).
bool zdomarks(int32_t a, int32_t l, pointer q);
// Destroys every mark class (before a dump); the class root becomes null.
void destroymarkclasses();

// Consistency of every tree: links back to parents, used counts, leaf
// kinds and digits. True when all hold.
bool check_sparse();

// The format section (fmtio.h): the roots of the register trees kept by a
// format of the extended mode.
class fmt_dumper;
class fmt_undumper;
bool sparse_format_section(fmt_dumper& io);
bool sparse_format_section(fmt_undumper& io);

// Every run: no saved records (sachain null, salevel 0), sanull null/null,
// no mark class.
void initialize_sparse();
// INI run: every register tree empty.
void initialize_sparse_ini();
// The leaf of kind k (0 integer, 1 dimension, 2 glue, 3 math glue, 4 box,
// 5 token list) for number n, created when create is true (null otherwise
// when absent); existing_leaf never creates one.
pointer find_leaf(int32_t kind, integer n, bool create);
pointer existing_leaf(int32_t kind, integer n);
// At a group end: restores the leaves saved at the level being left, then
// sets the sparse chain and level to chain and level.
void restore_level(pointer chain, quarterword level);
