// The claims of a loaded format's structures (loadcheck.h). One byte per
// memory word says what the word has been found to be; a word may be
// claimed once, so lists cannot loop, merge, overlap each other or run
// into free storage, and every walk ends.
#include "engine/core/memory/loadcheck.h"

#include <unordered_map>
#include <vector>

#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"

using namespace layout;

namespace loadcheck {
namespace {

// What a word is.
enum : uint8_t {
  unclaimed = 0,
  free_word,    // on a free list, or the sentinel, or a fixed word of the high area
  body,         // a later word of a claimed node
  macro_head,   // the reference count node of a macro
  text_head,    // the reference count node of a text
  token_word,   // a token, or a number of a number list
  glue_head,
  shape_head,
  box_head,
  tree_head,    // an index node of a register tree
  leaf_head,    // a leaf of a register tree
};

std::vector<uint8_t> what;                   // memmin .. memmax
std::unordered_map<pointer, int64_t> refs;   // references found per counted structure
const char* reason = "";

uint8_t& at(pointer p) { return what[static_cast<size_t>(static_cast<int64_t>(p) - memmin)]; }

bool in_variable_region(pointer p, integer words) {
  return p >= memmin && static_cast<int64_t>(p) + words - 1 < lomemmax;
}
bool in_one_word_region(pointer p) { return p >= himemmin && p <= memend; }

// The words p .. p + words - 1 become one node with the given head.
bool claim_node(pointer p, integer words, uint8_t head) {
  if (!in_variable_region(p, words)) return refuse("a node outside the variable-size region");
  for (integer k = 0; k < words; ++k)
    if (at(p + k) != unclaimed) return refuse("a node on free or claimed words");
  at(p) = head;
  for (integer k = 1; k < words; ++k) at(p + k) = body;
  return true;
}

bool control_sequence(int32_t cs) {
  return (cs >= active_base && cs <= undefined_control_sequence) || (cs > eqtb_size && cs <= eqtbtop);
}

// The tokens after the reference count node p.
bool tokens(pointer p, list_kind kind) {
  const bool macro = kind == list_kind::macro;
  bool in_body = !macro, first = true;
  int32_t params = 0;
  for (pointer q = link(p); q != null; q = link(q)) {
    if (!in_one_word_region(q)) return refuse("a token list leaves the one-word region");
    if (at(q) != unclaimed) return refuse("a token list runs into free or claimed words");
    at(q) = token_word;
    const halfword t = info(q);
    if (t >= tok::cs_token_flag) {
      if (!control_sequence(t - tok::cs_token_flag)) return refuse("a token names no control sequence");
    } else if (t < 0) {
      return refuse("a negative token");
    } else {
      const int32_t c = t / 256, chr = t % 256;
      switch (c) {
        case cmd::begin_group: case cmd::end_group: case cmd::math_shift: case cmd::tab_mark:
        case cmd::mac_param: case cmd::sup_mark: case cmd::sub_mark: case cmd::spacer:
        case cmd::letter: case cmd::other_char:
          break;
        case cmd::car_ret:  // a parameter of the body
          if (!in_body || !macro || chr < 1 || chr > params) return refuse("a misplaced parameter token");
          break;
        case cmd::match:
          if (in_body || ++params > 9) return refuse("a misplaced parameter of a macro");
          break;
        case cmd::end_match:
          if (extended && macro && first && t == tok::protected_token) break;
          if (in_body || chr != 0) return refuse("a misplaced end of the parameters");
          in_body = true;
          break;
        default:
          return refuse("a token of no category");
      }
    }
    first = false;
  }
  if (!in_body) return refuse("a macro without the end of its parameters");
  return true;
}

// One more reference to the counted structure at p, claimed already.
void add_reference(pointer p) { ++refs[p]; }

// The references a structure's count allows (null counts as one for
// token lists and glue, as none for register leaves).
int64_t allowed(pointer p) {
  switch (at(p)) {
    case macro_head: case text_head: return static_cast<int64_t>(tokenrefcount(p)) - null + 1;
    case glue_head: return static_cast<int64_t>(gluerefcount(p)) - null + 1;
    case leaf_head: return static_cast<int64_t>(sarefcount(p)) - null;
    default: return 0;
  }
}

}  // namespace

bool refuse(const char* why) {
  reason = why;
  return false;
}

const char* why() { return reason; }

void begin() {
  what.assign(static_cast<size_t>(static_cast<int64_t>(memmax) - memmin + 1), unclaimed);
  refs.clear();
  reason = "";
  for (pointer p = avail; p != null; p = link(p)) at(p) = free_word;
  pointer q = rover;
  do {
    for (pointer p = q; p < q + blocksize(q); ++p) at(p) = free_word;
    q = ringnext(q);
  } while (q != rover);
  at(lomemmax) = free_word;
  // The fixed words of the high area are no one's list.
  for (pointer p = memtop - highmem::lowest; p <= memtop; ++p) at(p) = free_word;
  // Above memend nothing is in use.
  for (pointer p = memend + 1; p <= memmax; ++p) at(p) = free_word;
}

void abandon() {
  what = {};
  refs.clear();
}

bool end() {
  bool ok = true;
  for (const auto& [p, n] : refs)
    if (n > allowed(p)) ok = refuse("a reference count below the references found");
  abandon();
  return ok;
}

bool token_list(pointer p, list_kind kind) {
  if (!in_one_word_region(p)) return refuse("a token list outside the one-word region");
  const uint8_t head = kind == list_kind::macro ? macro_head : text_head;
  if (at(p) == head) {
    add_reference(p);
    return true;
  }
  if (at(p) != unclaimed) return refuse("a token list on free or claimed words");
  at(p) = head;
  add_reference(p);
  return tokens(p, kind);
}

bool glue_spec(pointer p) {
  if (in_variable_region(p, 1) && at(p) == glue_head) {
    add_reference(p);
    return true;
  }
  if (!claim_node(p, words::gluespec, glue_head)) return false;
  if (stretchorder(p) > glueorders::filll || shrinkorder(p) > glueorders::filll)
    return refuse("a glue specification of no order");
  add_reference(p);
  return true;
}

bool shape(pointer p, bool penalties) {
  if (!in_variable_region(p, 2)) return refuse("a shape outside the variable-size region");
  const int64_t n = info(p);
  if (n < 1 || n > maxhalfword / 2) return refuse("a shape of no lines");
  if (penalties) {
    const integer entries = wordint(p + 1);
    if (entries < 1 || entries / 2 + 1 != n) return refuse("a penalty array of the wrong size");
  }
  return claim_node(p, static_cast<integer>(2 * n + 1), shape_head);
}

bool box(pointer p) {
  if (!claim_node(p, words::box, box_head)) return false;
  if (type(p) != nodetype::hlist && type(p) != nodetype::vlist) return refuse("a box that is not a box");
  // pending (lists): the list module walks the lists inside boxes; until
  // it does, a stored box must be empty.
  if (listptr(p) != null) return refuse("a stored box with contents");
  return true;
}

bool number_list(pointer p) {
  for (pointer q = p; q != null; q = link(q)) {
    if (!in_one_word_region(q)) return refuse("a list leaves the one-word region");
    if (at(q) != unclaimed) return refuse("a list runs into free or claimed words");
    at(q) = token_word;
  }
  return true;
}

bool tree_node(pointer p, integer words, bool leaf) {
  if (!claim_node(p, words, leaf ? leaf_head : tree_head)) return false;
  if (leaf) refs[p] = 0;
  return true;
}

bool sparse_leaf_ref(pointer p) {
  if (p < memmin || p > memmax || at(p) != leaf_head) return refuse("a register meaning names no register");
  add_reference(p);
  return true;
}

}  // namespace loadcheck
