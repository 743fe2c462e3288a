// Movement nodes of the DVI writer: one node per movement written on the
// current page level, newest first, in two chains (down and right). Word 0
// holds the node's state (info) and the next node (link); word 1 the
// amount; word 2 the file offset of the movement's command byte.
#pragma once

#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"

namespace movement {
constexpr integer node_size = 3;
constexpr int32_t amount_word = 1, location_word = 2;
// States: how the movement was written and what it may still become.
constexpr halfword y_here = 1;     // written as y (or w)
constexpr halfword z_here = 2;     // written as z (or x)
constexpr halfword yz_ok = 3;      // written plainly; may become y or z
constexpr halfword y_ok = 4;       // may become y only
constexpr halfword z_ok = 5;       // may become z only
constexpr halfword d_fixed = 6;    // stays as written
// Scan states of the search: what was seen between the new node and the
// candidate; added to a candidate's state to classify it.
constexpr halfword none_seen = 0, y_seen = 6, z_seen = 12;
}  // namespace movement

inline scaled movamount(pointer p) { return wordint(p + movement::amount_word); }
inline integer movlocation(pointer p) { return wordint(p + movement::location_word); }
inline halfword movstate(pointer p) { return info(p); }
inline void setmovamount(pointer p, scaled w) { setwordint(p + movement::amount_word, w); }
inline void setmovlocation(pointer p, integer l) { setwordint(p + movement::location_word, l); }
inline void setmovstate(pointer p, halfword s) { setinfo(p, s); }
