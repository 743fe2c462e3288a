// The claims of a loaded format's structures (loadcheck.h). One byte per
// memory word says what the word has been found to be; a word may be
// claimed once, so lists cannot loop, merge, overlap each other or run
// into free storage, and every walk ends.
#include "engine/core/memory/loadcheck.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/fonts.h"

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
  node_head,    // a node of a list inside a stored box
  action_head,  // a shared action node of a link
  char_word,    // a character word of a list
};

std::vector<uint8_t> what;                   // memmin .. memmax
std::unordered_map<pointer, int64_t> refs;   // references found per counted structure
const char* reason = "";

uint8_t& at(pointer p) { return what[static_cast<size_t>(static_cast<int64_t>(p) - memmin)]; }

bool in_variable_region(pointer p, integer words) {
  return p >= memmin && static_cast<int64_t>(p) + words - 1 < lomemmax;
}
bool in_one_word_region(pointer p) { return p >= himemmin && p <= memend; }

// A quarter of a word read as a kind or an index: quarters are signed, so
// a damaged one may be negative.
bool up_to(quarterword v, quarterword last) { return v >= 0 && v <= last; }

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
    case action_head: return static_cast<int64_t>(actionrefcount(p)) - null + 1;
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
  if (!up_to(stretchorder(p), glueorders::filll) || !up_to(shrinkorder(p), glueorders::filll))
    return refuse("a glue specification of no order");
  add_reference(p);
  return true;
}

bool shape(pointer p, bool penalties) {
  if (!in_variable_region(p, 2)) return refuse("a shape outside the variable-size region");
  const int64_t n = info(p);
  if (n < 1 || n > maxhalfword / 2) return refuse("a shape of no lines");
  if (penalties) {
    const integer entries = penaltyarraylength(p);
    if (entries < 1 || entries / 2 + 1 != n) return refuse("a penalty array of the wrong size");
  }
  return claim_node(p, static_cast<integer>(2 * n + 1), shape_head);
}

namespace {

// The character word p of a list: one word of the one-word region, of a
// loaded font.
bool character_word(pointer p) {
  if (!in_one_word_region(p)) return refuse("a list leaves the one-word region");
  if (at(p) != unclaimed) return refuse("a list runs into free or claimed words");
  at(p) = char_word;
  if (!up_to(font(p), fontptr)) return refuse("a character of a font that is not loaded");
  return true;
}

// A string number the node holds.
bool string_number(strnumber s) { return s >= 0 && s < strptr; }

// A shared action node (one reference) and the token lists it owns.
bool action(pointer p) {
  if (in_variable_region(p, 1) && at(p) == action_head) {
    add_reference(p);
    return true;
  }
  if (!claim_node(p, words::action, action_head)) return false;
  add_reference(p);
  if (!up_to(actiontype(p), actionkind::user)) return refuse("an action of no kind");
  auto optional = [](pointer t) { return t == null || token_list(t, list_kind::text); };
  if (actiontype(p) == actionkind::user) return optional(actiontokens(p));
  if (!optional(actionfile(p))) return false;
  if (actiontype(p) == actionkind::page) return optional(actiontokens(p));
  return actionnamed(p) == 0 || token_list(actionid(p), list_kind::text);
}

// A math node's subtype: a formula's start or end and, in the extended
// mode, the direction markers.
bool math_subtype(quarterword s) {
  if (up_to(s, mathsub::end_M)) return s <= mathsub::after || extended;
  return extended && up_to(s, mathsub::end_R) && s % 4 >= mathsub::begin_M;
}

// What a node's kind allows beyond its owned fields.
bool node_fields(pointer p) {
  switch (type(p)) {
    case nodetype::hlist: case nodetype::vlist:
      if (!up_to(gluesign(p), gluesigns::shrinking) || !up_to(glueorder(p), glueorders::filll) ||
          !std::isfinite(static_cast<double>(glueset(p))))
        return refuse("a box of no glue setting");
      if (subtype(p) != boxsub::normal &&
          (!extended || type(p) != nodetype::hlist || !up_to(subtype(p), boxsub::display)))
        return refuse("a box of no kind");
      return true;
    case nodetype::ins:
      if (!up_to(subtype(p), inssub::ins_sentinel - 1)) return refuse("an insertion of no class");
      return true;
    case nodetype::adjust:
      if (!up_to(subtype(p), adjustsub::before)) return refuse("an attachment of no kind");
      return true;
    case nodetype::math:
      if (!math_subtype(subtype(p))) return refuse("a math node of no kind");
      return true;
    case nodetype::mark:
      if (markclass(p) < 0 || markclass(p) > (extended ? max_reg_num_extended : 0))
        return refuse("a marker of no class");
      return true;
    case nodetype::unset:
      if (!up_to(unsetshrinkorder(p), glueorders::filll) || !up_to(unsetstretchorder(p), glueorders::filll))
        return refuse("a box of no glue setting");
      return true;
    case nodetype::glue: {
      if (!up_to(subtype(p), gluesub::expanded_leaders)) return refuse("a glue node of no kind");
      const pointer l = leaderptr(p);
      if ((l != null) != (subtype(p) >= gluesub::aligned_leaders)) return refuse("leaders without their box");
      if (l != null && (!in_variable_region(l, 1) || link(l) != null ||
                        (type(l) != nodetype::hlist && type(l) != nodetype::vlist && type(l) != nodetype::rule)))
        return refuse("leaders of no box or rule");
      return true;
    }
    case nodetype::kern:
      if (!up_to(subtype(p), kernsub::accent) && subtype(p) != kernsub::math_units)
        return refuse("a kern of no kind");
      return true;
    case nodetype::ligature:
      if (!up_to(subtype(p), ligsub::left_boundary | ligsub::right_boundary))
        return refuse("a ligature of no kind");
      if (!up_to(font(ligchar(p)), fontptr)) return refuse("a character of a font that is not loaded");
      return true;
    case nodetype::whatsit:
      if (subtype(p) == whatsitkind::open &&
          (!string_number(openname(p)) || !string_number(openarea(p)) || !string_number(openext(p))))
        return refuse("a file name that is no string");
      return true;
    default:
      return true;
  }
}

// The fields whose reference may not be null.
bool needs_reference(pointer p, nodedesc::owned kind) {
  if (kind == nodedesc::owned::glue) return type(p) == nodetype::glue || type(p) == nodetype::ins;
  if (kind != nodedesc::owned::tokens) return false;
  if (type(p) == nodetype::mark) return true;
  return type(p) == nodetype::whatsit && (subtype(p) == whatsitkind::write || subtype(p) == whatsitkind::special ||
                                          subtype(p) == whatsitkind::literal);
}

// Which way a list runs: characters belong to horizontal lists only (a
// vertical list's packer and writer stop at one); an unset node's list
// may be either.
enum class direction : uint8_t { horizontal, vertical, either };

// The direction of a list inside node p, whose own list runs d.
direction sublist_direction(pointer p, direction d) {
  switch (type(p)) {
    case nodetype::hlist: return direction::horizontal;
    case nodetype::vlist:
    case nodetype::ins:
    case nodetype::adjust: return direction::vertical;
    case nodetype::unset: return direction::either;
    case nodetype::glue: return d;          // the leader box or rule stands in its list
    default: return direction::horizontal;  // a ligature's characters, a break choice's texts
  }
}

// Every node of the list at first and of the lists inside it, each
// claimed once with the size and the owned fields its kind has (the
// description release and copy go by). Sublists wait on a work stack, so
// deep nesting needs no deep recursion.
bool node_list(pointer first, direction dir) {
  struct pending {
    pointer p;
    direction d;
  };
  std::vector<pending> todo{{first, dir}};
  while (!todo.empty()) {
    pointer q = todo.back().p;
    const direction d = todo.back().d;
    todo.pop_back();
    for (; q != null; q = link(q)) {
      if (q >= himemmin) {
        if (d == direction::vertical) return refuse("a character in a vertical list");
        if (!character_word(q)) return false;
        continue;
      }
      if (!in_variable_region(q, 1)) return refuse("a node outside the variable-size region");
      nodedesc::shape s;
      if (!nodedesc::describe(q, s) || !s.copyable) return refuse("a node of no kind in a box");
      if (!claim_node(q, s.size, node_head) || !node_fields(q)) return false;
      for (int k = 0; k < s.n; ++k) {
        const pointer v = nodedesc::get(q, s.f[k]);
        if (v == null) {
          if (needs_reference(q, s.f[k].kind)) return refuse("a node without its contents");
          continue;
        }
        bool ok = true;
        switch (s.f[k].kind) {
          case nodedesc::owned::list: todo.push_back({v, sublist_direction(q, d)}); break;
          case nodedesc::owned::glue: ok = glue_spec(v); break;
          case nodedesc::owned::tokens: ok = token_list(v, list_kind::text); break;
          case nodedesc::owned::action: ok = action(v); break;
        }
        if (!ok) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool box(pointer p) {
  if (!claim_node(p, words::box, box_head)) return false;
  if (type(p) != nodetype::hlist && type(p) != nodetype::vlist) return refuse("a box that is not a box");
  const direction d = type(p) == nodetype::hlist ? direction::horizontal : direction::vertical;
  return node_fields(p) && node_list(listptr(p), d);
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
