// Placeholder until the start-up sequence lands.
#include "engine/core/startup.h"

#include <cstdio>
#include <cstdlib>

void mainbody() {
  std::fputs("! This can't happen (the start-up sequence is not built yet).\n", stdout);
  std::exit(1);
}
