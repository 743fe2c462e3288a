// The final clean-up after the main loop: the transcript exists, the input
// stack is unwound, groups and conditionals the document left open are
// reported, the user is pointed to the transcript after trouble, and an INI
// run ended by the format command writes its format file.
//
// Reads and writes: the input stack (every level is ended), openparens,
// the condition stack (popped), the selector, the current marks
// (released before a dump). Reads curchr (the ending command's modifier),
// curlevel, history, interaction, jobname, iniversion.
#pragma once

// Runs once, after maincontrol has returned.
void finalcleanup();

