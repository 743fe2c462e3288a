// Errors and interaction: the error report and the dialogue at the error
// prompt, the fatal stops, and the terminal input routines.
//
// First version: every declared routine exists; the ones not written yet
// stop the run loudly through not_yet_built.
#include "engine/core/errors.h"

#include <cstdio>
#include <cstdlib>


int interaction = mode_interaction::error_stop;
int history = hist::fatal_error_stop;
int errorcount = 0;
strnumber helpline[6] = {0, 0, 0, 0, 0, 0};
int helpptr = 0;
bool useerrhelp = false;
bool deletionsallowed = true;
bool setboxallowed = true;
bool OKtointerrupt = true;
volatile int32_t interrupt = 0;
int32_t editnamestart = 0, editnamelength = 0, editline = 0;

void help0() { helpptr = 0; }
void help1(strnumber a) { helpptr = 1; helpline[0] = a; }
void help2(strnumber a, strnumber b) { helpptr = 2; helpline[1] = a; helpline[0] = b; }
void help3(strnumber a, strnumber b, strnumber c) {
  helpptr = 3; helpline[2] = a; helpline[1] = b; helpline[0] = c;
}
void help4(strnumber a, strnumber b, strnumber c, strnumber d) {
  helpptr = 4; helpline[3] = a; helpline[2] = b; helpline[1] = c; helpline[0] = d;
}
void help5(strnumber a, strnumber b, strnumber c, strnumber d, strnumber e) {
  helpptr = 5; helpline[4] = a; helpline[3] = b; helpline[2] = c; helpline[1] = d; helpline[0] = e;
}
void help6(strnumber a, strnumber b, strnumber c, strnumber d, strnumber e, strnumber f) {
  helpptr = 6; helpline[5] = a; helpline[4] = b; helpline[3] = c; helpline[2] = d; helpline[1] = e;
  helpline[0] = f;
}

void printerr(strnumber s) { not_yet_built("printerr"); }
void error() { not_yet_built("error"); }
void zinterror(integer n) { not_yet_built("zinterror"); }
void zfatalerror(strnumber s) { not_yet_built("zfatalerror"); }
void zoverflow(strnumber s, integer n) { not_yet_built("zoverflow"); }
void zconfusion(strnumber s) { not_yet_built("zconfusion"); }
void jumpout() {
  std::fflush(stdout);
  std::exit(history <= hist::warning_issued ? 0 : 1);
}
void normalizeselector() { not_yet_built("normalizeselector"); }
void pauseforinstructions() { not_yet_built("pauseforinstructions"); }
void terminput() { not_yet_built("terminput"); }
bool initterminal() { not_yet_built("initterminal"); }
void succumb() { not_yet_built("succumb"); }

// Written without the printing routines so that it works however early
// the run stops.
void not_yet_built(const char* what) {
  std::fflush(stdout);
  std::fprintf(stdout, "\n! This can't happen (not yet built: %s).\n", what);
  history = hist::fatal_error_stop;
  jumpout();
}
