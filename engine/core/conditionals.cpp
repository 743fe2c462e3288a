// Conditionals (first version: interfaces only).
#include "engine/core/conditionals.h"

#include "engine/core/errors.h"

pointer condptr = null;
uint8_t iflimit = 0;
uint8_t curif = 0;
integer ifline = 0;
uint8_t readopen[17] = {};

void passtext() { not_yet_built("passtext"); }
void zchangeiflimit(uint8_t, pointer) { not_yet_built("zchangeiflimit"); }
void conditional() { not_yet_built("conditional"); }
void fiorelse() { not_yet_built("fiorelse"); }
void popcondition() { not_yet_built("popcondition"); }
// Sets each variable again instead of relying on its static initialiser, so a second call also
// gives a fresh start. The readopen entries are written as readstate::closed, whatever number that
// constant has.
void initialize_conditionals() {
  condptr = null;
  iflimit = 0;
  curif = 0;
  ifline = 0;
  for (uint8_t& r : readopen) r = readstate::closed;
}
void connect_conditionals_hooks() {}
