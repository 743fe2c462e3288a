// Errors and interaction: the error report with its help lines and the
// dialogue at the error prompt, the fatal, overflow and internal-error
// stops, the interrupt pause and the end of the run through jumpout.
//
// Owns: interaction, history, errorcount, helpline, helpptr, useerrhelp,
// deletionsallowed, setboxallowed, OKtointerrupt, interrupt, the edit request.
// Writes: selector (normalizeselector, the Q answer), first/last/buffer (the
// answers are read into the line buffer).
// Seams: what the error routine asks other modules (context display, token
// reader, input stack, transcript opening, end of the run) goes through
// `errhooks`, so that tests can watch what it asks of them; start-up
// connects them (engine/core/lifecycle/seams.h). The terminal routines are in terminal.h.
// history only grows during a run; every ending report leaves it at
// fatal_error_stop, and the exit status is 0 only up to warning_issued.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/memory/memword.h"
#include "engine/core/text/help_block.h"
#include "engine/core/text/terminal.h"

// Interaction levels.
namespace mode_interaction {
constexpr int batch = 0, nonstop = 1, scroll = 2, error_stop = 3;
}  // namespace mode_interaction

// history values.
namespace hist {
constexpr int spotless = 0, warning_issued = 1, error_message_issued = 2, fatal_error_stop = 3;
}  // namespace hist

// ---- changes during a run ----
extern int interaction;            // the interaction level (mode_interaction)
extern int history;                // worst outcome so far (hist); fatal until start-up is done
extern int errorcount;             // errors since the last paragraph end; 100 stops the run
extern strnumber helpline[max_help_lines];  // pending help; helpline[helpptr-1] is shown first
extern int helpptr;                // number of pending help lines, 0..max_help_lines
extern bool useerrhelp;            // the next help is the document's error-help list
extern bool deletionsallowed;      // a digit answer may delete tokens
extern bool setboxallowed;         // a box may be assigned now (false inside a write)
extern bool OKtointerrupt;         // an interrupt may be serviced now
extern volatile int32_t interrupt; // set by the interrupt signal handler
extern int32_t editnamestart;      // pool position of the file to edit; 0 = no edit request
extern int32_t editnamelength;     // length of that name
extern int32_t editline;           // line to start the editor at

// The scanner state the digit answer saves around the tokens it deletes.
struct scanner_token_state {
  integer tok;         // curtok
  integer cmd;         // curcmd
  integer chr;         // curchr
  integer alignstate;  // alignstate
};

// The error seams (engine/core/lifecycle/seams.h). Each member has a
// working default (see default_error_hooks) for tests of the error routine
// alone; start-up connects each to the module that owns the real thing.
struct error_hooks {
  // showcontext: the input context lines; leaves baseptr at the level it
  // stopped at. Default: prints nothing.
  void (*showcontext)();
  // clearforerrorprompt: drops used-up inserted terminal levels and ends
  // the print line. Default: println.
  void (*clearforerrorprompt)();
  // gettoken: reads one token (the digit answer discards it). Default: nothing.
  void (*gettoken)();
  // get/set_token_state: curtok, curcmd, curchr and alignstate, saved
  // before deleting tokens and put back after. Defaults: a private copy.
  scanner_token_state (*get_token_state)();
  void (*set_token_state)(const scanner_token_state& s);
  // beginfilereading: pushes a text level over buffer[first..] whose name
  // is 0 (the terminal), for the I answer. Default: nothing.
  void (*beginfilereading)();
  // setloc/setlimit: the current level's loc and limit. Default: nothing.
  void (*setloc)(int32_t loc);
  void (*setlimit)(int32_t limit);
  // editablefile: true when the level the context display stopped at
  // (baseptr > 0) reads an input file; then *name is that file's name
  // string and *line the current line number. Default: false.
  bool (*editablefile)(strnumber* name, integer* line);
  // giveerrhelp: shows the document's error-help token list. Default: nothing.
  void (*giveerrhelp)();
  // jobnameknown/openlogfile: whether the job name is fixed, and opening
  // the transcript (which fixes it). Defaults: true, nothing.
  bool (*jobnameknown)();
  void (*openlogfile)();
  // endofrun: closes the files, finishes the output and clears
  // readyalready (closefilesandterminate); jumpout exits after it.
  // Default: flushes the terminal and the transcript.
  void (*endofrun)();
};

extern error_hooks errhooks;  // the hooks in force
error_hooks default_error_hooks();

// Initial values of the globals above (interaction from the option).
void initialize_errors();

// Sets the help of the next error: help(a, b) shows a's lines, then b's.
// Each part is a help block of the table of texts or one line (a string
// number); together at most max_help_lines. help() leaves no help.
void set_help(std::initializer_list<help_block> parts);
inline help_block help_part(help_block b) { return b; }
inline help_block help_part(strnumber line) { return {line, 1}; }
template <class... Parts>
void help(Parts... parts) {
  set_help({help_part(parts)...});
}

// Starts an error message: the error mark and the text s on a new line.
void printerr(strnumber s);

void error();
void zinterror(integer n);
[[noreturn]] void zfatalerror(strnumber s);
[[noreturn]] void zoverflow(strnumber s, integer n);
// The same report for a capacity that is not a setting: the help h says
// what the user can do instead.
[[noreturn]] void zoverflowhelp(strnumber s, integer n, help_block h);
[[noreturn]] void zconfusion(strnumber s);
[[noreturn]] void jumpout();
void normalizeselector();
void pauseforinstructions();
[[noreturn]] void succumb();

// Stop for a routine of the engine that is not built yet: an internal-error
// report naming what is missing, then the end of the run. Never silent.
[[noreturn]] void not_yet_built(const char* what);
