// Storage and built-in defaults of the size variables; start-up reads the
// configured values over them and clamps them.
#include "engine/core/lifecycle/sizes.h"

int32_t mainmemory, extramemtop, extramembot, poolsize, stringvacancies, poolfree;
int32_t maxstrings, stringsfree, fontmemsize, fontmax, triesize, hyphsize, bufsize;
int32_t nestsize, maxinopen, paramsize, savesize, stacksize, dvibufsize, errorline;
int32_t halferrorline, maxprintline, hashextra, objtabsize, pdfmemsize;

void reset_size_variables() {
  mainmemory = 250000;
  extramemtop = 0;
  extramembot = 0;
  poolsize = 100000;
  stringvacancies = 75000;
  poolfree = 5000;
  maxstrings = 15000;
  stringsfree = 100;
  fontmemsize = 100000;
  fontmax = 500;
  triesize = 20000;
  hyphsize = 659;
  bufsize = 3000;
  nestsize = 50;
  maxinopen = 15;
  paramsize = 60;
  savesize = 4000;
  stacksize = 300;
  dvibufsize = 16384;
  errorline = 79;
  halferrorline = 50;
  maxprintline = 79;
  hashextra = 0;
  objtabsize = 65536;
  pdfmemsize = 65536;
}

namespace {
// The defaults hold from the moment the program is loaded, so that code
// run before start-up (and unit tests) sees sensible sizes.
const bool defaults_set = (reset_size_variables(), true);
}  // namespace
