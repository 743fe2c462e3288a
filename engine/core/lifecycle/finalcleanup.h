// The final clean-up after the main loop: the transcript exists, the input
// stack is unwound, groups and conditionals the document left open are
// reported, the user is pointed to the transcript after trouble, and an INI
// run ended by the format command writes its format file.
//
// Owns: finalcleanuphooks.
// Reads and writes: the input stack (every level is ended), openparens,
// the condition stack (popped), the selector, the current marks
// (released before a dump). Reads curchr (the ending command's modifier),
// curlevel, history, interaction, jobname, iniversion.
#pragma once

// Runs once, after maincontrol has returned.
void finalcleanup();

// ---------------------------------------------------------------------------
// The pieces of the dump that belong to modules built later
// (default_finalcleanup_hooks).
struct finalcleanup_hooks {
  // Extended mode: destroys the mark classes (the class root becomes null).
  // Default: nothing (no mark class can exist before the sparse registers).
  void (*destroymarkclasses)();
  // Releases the page and split discards. Default: nothing (none exist
  // before the page builder).
  void (*flushdiscards)();
  // Writes the format file. Default: stops loudly.
  void (*storefmtfile)();
};
extern finalcleanup_hooks finalcleanuphooks;
finalcleanup_hooks default_finalcleanup_hooks();
