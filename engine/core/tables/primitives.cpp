// Primitive registration. The rows are generated from the vocabulary
// (primitive_rows.inc); each is entered into the hash and the table of
// equivalents at level 1. A multi-letter name is copied into the line
// buffer behind `first` and looked up with creation allowed; the string
// that the lookup made for it is released again and the hash entry takes
// the row's own pool string as its text, so the string count stays as the
// pool file left it. The frozen copies (locations the scanner and the
// group ends insert by themselves) are made as their originals are
// registered.
//
// Owns: the row table, parloc, partoken, writeloc, quilbenabledp.
// Writes: zeqtb and hash (eqtb), nonewcontrolsequence, buffer and first
// (line buffer), the string pool (through the lookup).
#include "engine/core/tables/primitives.h"

#include <algorithm>
#include <vector>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "frame/options.h"
#include "pool_strings.h"

using namespace layout;
using tok::cs_token_flag;

const primitive_row primitive_rows[] = {
#include "primitive_rows.inc"
};
const size_t primitive_row_count = sizeof(primitive_rows) / sizeof(primitive_rows[0]);

pointer parloc = 0;
halfword partoken = 0;
pointer writeloc = 0;
bool quilbenabledp = false;

namespace {

// Location of the entry registered last. The scanning module will keep it
// in curval as well; until that module exists it lives only here.
pointer registered = 0;

// sorvan has a single shape, whose modifier is 0 rather than its location.
halfword registered_modifier(const primitive_row& r) {
  if (!extended && r.cmd == cmd::set_shape) return 0;
  return r.mod;
}

// A frozen location becomes a copy of the entry just registered, with the
// same name, so that it survives a redefinition of the original.
void freeze(pointer frozen, strnumber name) {
  zeqtb[frozen] = zeqtb[registered];
  sethashtext(frozen, name);
}

// The frozen copies and recorded locations that follow a registration.
void after_registration(const primitive_row& r) {
  const int32_t c = r.cmd, o = r.mod;
  if (c == cmd::car_ret && o == 257) freeze(frozen_cr, r.name);
  else if (c == cmd::end_semi_group) freeze(frozen_end_group, r.name);
  else if (c == cmd::left_right && o == 31) freeze(frozen_right, r.name);
  else if (c == cmd::fi_or_else && o == 2) freeze(frozen_fi, r.name);
  else if (c == cmd::do_nothing && o == 256) freeze(frozen_relax, r.name);
  else if (c == cmd::set_font && o == 0) freeze(frozen_null_font, r.name);
  else if (c == cmd::par_end && o == 256) {
    parloc = registered;
    partoken = cs_token_flag + parloc;
  } else if (c == cmd::extension && o == 1) {
    writeloc = registered;
  }
}

// The two end-of-template entries: one name, both holding the empty list.
void make_template_ends() {
  const pointer empty_list = emptylist();
  sethashtext(frozen_end_template, txt::init_frozen_templateend);
  seteqtype(frozen_end_template, cmd::end_template);
  setequiv(frozen_end_template, empty_list);
  seteqlevel(frozen_end_template, 1);
  zeqtb[frozen_endv] = zeqtb[frozen_end_template];
  seteqtype(frozen_endv, cmd::endv);
  sethashtext(frozen_endv, txt::init_frozen_templateend);
}

void register_row(const primitive_row& r) {
  zprimitive(r.name, r.cmd, registered_modifier(r));
  after_registration(r);
}

}  // namespace

bool is_registered_meaning(int32_t c, int32_t o) {
  // The rows sorted by (command, modifier), made on first use.
  static const std::vector<int64_t> meanings = [] {
    std::vector<int64_t> v;
    for (const primitive_row& r : primitive_rows)
      v.push_back(static_cast<int64_t>(r.cmd) << 32 | static_cast<uint32_t>(registered_modifier(r)));
    std::sort(v.begin(), v.end());
    return v;
  }();
  const int64_t key = static_cast<int64_t>(c) << 32 | static_cast<uint32_t>(o);
  return std::binary_search(meanings.begin(), meanings.end(), key);
}

size_t extended_row_count() {
  if (!extended) return 0;
  size_t n = 0;
  for (const primitive_row& r : primitive_rows)
    if (r.avail == prim_avail::extended) ++n;
  return n;
}

void zprimitive(strnumber s, quarterword c, halfword o) {
  if (s < 256) {
    registered = single_base + s;
  } else {
    const int32_t k = strstart[s];
    const int32_t l = strstart[s + 1] - k;
    // halvune copies behind `first` (the first line may already be in the
    // buffer when the extended mode registers its names); sorvan registers
    // only before any line is read and uses the buffer's start.
    const int32_t at = extended ? first : 0;
    if (extended && static_cast<int64_t>(first) + l > static_cast<int64_t>(bufsize) + 1)
      zoverflow(txt::buffer_size, bufsize);
    for (int32_t j = 0; j < l; ++j) buffer[at + j] = strpool[k + j];
    const int32_t strings_before = strptr;
    registered = zidlookup(at, l);
    if (strptr > strings_before) zflushstr(strptr - 1);
    sethashtext(registered, s);
  }
  seteqlevel(registered, 1);
  seteqtype(registered, c);
  setequiv(registered, o);
  // pending: curval = registered (the scanning module owns curval)
}

void initprim() {
  nonewcontrolsequence = false;
  first = 0;
  if (quilbp) quilbenabledp = true;
  for (const primitive_row& r : primitive_rows)
    if (r.avail == prim_avail::base || (r.avail == prim_avail::substitution && quilbp)) register_row(r);
  make_template_ends();
  nonewcontrolsequence = true;
}

void register_extended_primitives() {
  if (!extended) return;
  for (const primitive_row& r : primitive_rows)
    if (r.avail == prim_avail::extended) register_row(r);
}

void initialize_primitives() { quilbenabledp = false; }
