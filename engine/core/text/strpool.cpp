// The string pool: one byte array holding the text of every string, and the
// table of string starts. String s is strpool[strstart[s] .. strstart[s+1]-1];
// the characters from strstart[strptr] up to poolptr are the string being
// built. Strings are never moved; only the most recent one can be taken back.
//
// Owns: strpool, strstart, poolptr, strptr, initpoolptr, initstrptr.
// Reads: buffer (zstreqbuf), the size variables poolsize and maxstrings.
// Reports its capacity overflows through zoverflow (errors), which ends the
// run; the check always happens before anything is changed.
//
// Invariants: strstart[0] = 0; strstart is non-decreasing up to
// strstart[strptr] <= poolptr <= poolsize; strptr <= maxstrings.
#include "engine/core/text/strpool.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/lifecycle/sizes.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

uint8_t* strpool = nullptr;
int32_t* strstart = nullptr;
int32_t poolptr = 0;
int32_t strptr = 0;
int32_t initpoolptr = 0;
int32_t initstrptr = 0;

// A second call (a test, or a run that replaces its tables) releases the
// tables of the first.
void allocate_string_pool() {
  std::free(strpool);
  std::free(strstart);
  strpool = static_cast<uint8_t*>(xcalloc(static_cast<size_t>(poolsize) + 1, 1));
  strstart = static_cast<int32_t*>(xcalloc(static_cast<size_t>(maxstrings) + 1, sizeof(int32_t)));
  poolptr = 0;
  strptr = 0;
  initpoolptr = 0;
  initstrptr = 0;
}

void strroom(int32_t n) {
  if (static_cast<int64_t>(poolptr) + n > poolsize) zoverflow(txt::pool_size, poolsize - initpoolptr);
}

strnumber makestring() {
  if (strptr >= maxstrings) zoverflow(txt::number_of_strings, maxstrings - initstrptr);
  ++strptr;
  strstart[strptr] = poolptr;
  return strptr - 1;
}

bool zstreqbuf(strnumber s, int32_t k) {
  const int32_t n = length(s);
  return n == 0 || std::memcmp(strpool + strstart[s], buffer + k, static_cast<size_t>(n)) == 0;
}

bool zstreqstr(strnumber s, strnumber t) {
  const int32_t n = length(s);
  if (n != length(t)) return false;
  return n == 0 || std::memcmp(strpool + strstart[s], strpool + strstart[t], static_cast<size_t>(n)) == 0;
}

// The one-character strings 0..255 are never candidates: a name that happens
// to be one character long still gets a string of its own.
strnumber zsearchstring(strnumber s) {
  if (length(s) == 0) return empty_string;
  for (strnumber t = s - 1; t > 255; --t)
    if (zstreqstr(s, t)) return t;
  return 0;
}

strnumber slowmakestring() {
  const strnumber s = makestring();
  const strnumber t = zsearchstring(s);
  if (t > 0) {
    --strptr;
    poolptr = strstart[strptr];
    return t;
  }
  return s;
}

void zflushstr(strnumber s) {
  if (s == strptr - 1) {
    --strptr;
    poolptr = strstart[strptr];
  }
}
