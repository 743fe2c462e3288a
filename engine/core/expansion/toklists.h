// Building token lists: macro definitions (parameter text and body),
// balanced texts with or without expansion, lines of read streams, the
// token forms of values (value insertion) and of conversions, and plain
// character lists made from text printed into the string pool.
//
// Owns: readfile (the files of the read streams; their states are
// readopen in conditionals.h).
// Reads and writes: defref, scannerstatus, warningindex and alignstate
// (inputstack.h); the scanner's current token; the scanning results
// (curval, curvallevel); the temporary head (memory top - 3), whose link
// receives the lists of zstrtoks, thetoks and scangeneraltext; the pool
// (text printed under selector new_string is turned into tokens and
// withdrawn again).
// Lists built here belong to the caller, who takes them from defref, curval
// or the temporary head before the next list is built.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern FILE* readfile[16];  // the open file of read streams 0..15 (readopen says which)

// The pool characters b .. poolptr-1 as other-character tokens (blanks as
// space tokens) behind the temporary head; poolptr goes back to b. Returns
// the last node (the temporary head when there were none).
pointer zstrtoks(int32_t b);
// The tokens of the value-insertion command with modifier curchr, behind
// the temporary head; returns the last node.
pointer thetoks();
// thetoks, then the list is read next as inserted tokens.
void insthetoks();
// The conversion with code curchr: its text is read next as inserted tokens.
void convtoks();
// A definition (macrodef: parameter text and body) or a balanced text
// (after its left brace) at defref, expanding the body when xpand. Returns
// the last node.
pointer zscantoks(bool macrodef, bool xpand);
// One read from stream n (0..15; other values read the terminal) for the
// control sequence r: curval and defref get the list, with an empty
// parameter text. j = 1 (extended mode): every character of the line as a
// plain character token.
void zreadtoks(integer n, pointer r, halfword j);
// Extended mode: a balanced text, unexpanded, behind the temporary head;
// curval is its last node (the temporary head when empty). defref,
// scannerstatus and warningindex are kept.
void scangeneraltext();

// Every run: no read-stream file.
void initialize_toklists();
