// Errors and interaction: the error report with its help lines and the
// dialogue at the error prompt, the fatal, overflow and internal-error
// stops, and the terminal input routines.
//
// Owns: interaction, history, errorcount, helpline, helpptr, useerrhelp,
// deletionsallowed, setboxallowed, OKtointerrupt, interrupt, the edit request.
// Hooks: pieces that later modules provide (context display, token reader,
// transcript opening, ...) are reached through error_hooks so that the
// error routine can run before they exist.
#pragma once

#include <cstdint>

#include "engine/core/memword.h"

// Interaction levels.
namespace mode_interaction {
constexpr int batch = 0, nonstop = 1, scroll = 2, error_stop = 3;
}  // namespace mode_interaction

// history values.
namespace hist {
constexpr int spotless = 0, warning_issued = 1, error_message_issued = 2, fatal_error_stop = 3;
}  // namespace hist

extern int interaction;
extern int history;
extern int errorcount;
extern strnumber helpline[6];
extern int helpptr;
extern bool useerrhelp;
extern bool deletionsallowed;
extern bool setboxallowed;
extern bool OKtointerrupt;
extern volatile int32_t interrupt;
extern int32_t editnamestart, editnamelength, editline;

// Sets the help text: help(a, b) shows a then b.
void help0();
void help1(strnumber a);
void help2(strnumber a, strnumber b);
void help3(strnumber a, strnumber b, strnumber c);
void help4(strnumber a, strnumber b, strnumber c, strnumber d);
void help5(strnumber a, strnumber b, strnumber c, strnumber d, strnumber e);
void help6(strnumber a, strnumber b, strnumber c, strnumber d, strnumber e, strnumber f);

// Starts an error message: the error mark and the text s on a new line.
void printerr(strnumber s);

void error();
void zinterror(integer n);
[[noreturn]] void zfatalerror(strnumber s);
[[noreturn]] void zoverflow(strnumber s, integer n);
[[noreturn]] void zconfusion(strnumber s);
[[noreturn]] void jumpout();
void normalizeselector();
void pauseforinstructions();
void terminput();
bool initterminal();
[[noreturn]] void succumb();

// Stop for a piece of the engine that is not built yet: an internal-error
// report naming what is missing, then the end of the run. Never silent.
[[noreturn]] void not_yet_built(const char* what);
