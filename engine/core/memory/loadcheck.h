// What the tables of a loaded format point to in main memory.
//
// The format loader reads main memory word for word, so a damaged file
// can make any equivalent, register or font entry point anywhere. Once
// the words are in and the allocator's own lists check out
// (check_memory), every owner of a table that holds memory pointers
// claims here the structures its entries point to, before any of them is
// used: the claim checks that the structure lies inside its region, is
// not free, does not overlap another structure and has the contents its
// users rely on. A structure named again (a shared token list, glue
// specification or register leaf) counts one more reference; at the end
// every reference count must cover the references found, so that no
// later release frees a structure that is still named.
//
// Owns: the claim map of the check in progress (released by end()).
// Reads: main memory and its bounds, the table sizes (eqtbtop), the
// static glue specifications, the number of strings and of fonts.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

namespace loadcheck {

// What a token list is: its tokens are checked by its kind.
enum class list_kind {
  macro,  // match tokens, the end of the parameters, then the body with its parameter tokens
  text,   // a token list of a parameter or register: none of those
};

// Starts a check: marks the free words. Needs check_memory to hold.
void begin();
// The claims are done: true when every reference count covers the
// references found. Releases the map.
bool end();
// Releases the map without a verdict (a failed load).
void abandon();

// A token list with its reference count node at p (one reference).
bool token_list(pointer p, list_kind kind);
// A glue specification at p (one reference); the static ones count too.
bool glue_spec(pointer p);
// A shape of the paragraph (penalties false) or a penalty array at p.
bool shape(pointer p, bool penalties);
// A box node at p (null allowed by the caller) and everything inside it:
// every node claimed once with its kind's size, characters of loaded
// fonts, glue specifications, token lists and action nodes counted.
bool box(pointer p);
// A list of one-word nodes whose info halves are numbers (no reference count).
bool number_list(pointer p);
// A node of a register tree: `words` words at p in the variable-size
// region, claimed once. A leaf is claimed with leaf true, so that
// sparse_leaf_ref can find it.
bool tree_node(pointer p, integer words, bool leaf);
// One more reference to the register leaf at p (claimed by tree_node).
bool sparse_leaf_ref(pointer p);

// A refusal of the caller's own: records why and returns false.
bool refuse(const char* why);
// Why the last claim failed, for the debug listing of the loader.
const char* why();

}  // namespace loadcheck
