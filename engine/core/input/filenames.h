// File names, input files and the transcript: names scanned from the input
// (or typed at a prompt) are split into area, name and extension strings
// and packed into nameoffile for the file-opening routines; the input
// command opens files; the job name is fixed and the transcript opened
// with its heading.
//
// Owns: curarea, curname, curext, areadelimiter, extdelimiter, stopatspace,
// nameinprogress, jobname, vykdologname.
// Writes nameoffile and namelength (fileio.h) for every packed name,
// vykinputtype, logfile and logopened (print.h), openparens, the input
// stack and its files (inputstack.h), the pool (names are collected at its
// end), selector. Reads the date parameters, VYKformatdefault and the
// options, formatident.
// Names from documents are only ever passed to the file-opening routines;
// nothing here runs a program.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern strnumber curarea;      // area of the last name: up to and including its last separator
extern strnumber curname;      // name proper of the last name
extern strnumber curext;       // extension of the last name, with its dot
extern int32_t areadelimiter;  // length of the name being collected up to its last separator; 0 none
extern int32_t extdelimiter;   // length up to its last dot after that; 0 none
extern bool stopatspace;       // a blank ends a name being collected
extern bool nameinprogress;    // a name is being scanned: the input command is not expanded
extern strnumber jobname;      // the job name; 0 until it is fixed
extern strnumber vykdologname; // the transcript's file name, once it is open

void beginname();
// Appends c to the name being collected; false (nothing stored) for a blank
// that ends the name.
bool zmorename(int c);
void endname();
// nameoffile <- area a, name n, extension e.
void zpackfilename(strnumber n, strnumber a, strnumber e);
// nameoffile <- the first n characters of the default format name, buffer
// positions a..b, the format extension.
void zpackbufferedname(int32_t n, int32_t a, int32_t b);
// Whether nameoffile can be opened as it stands: false when it holds the
// byte 0, which the file routines would take as its end. Every caller of
// zpackfilename that opens a document-given name checks this first.
bool packed_name_usable();
// nameoffile as a new string; "?" when no string can be made now.
strnumber makenamestring();
strnumber zamakenamestring(FILE* f);
strnumber zbmakenamestring(FILE* f);
strnumber zwmakenamestring(FILE* f);
// A name from the input into curarea, curname, curext.
void scanfilename();
// curarea empty, curname the job name, curext s; packed.
void zpackjobname(strnumber s);
// Reports that the name just tried cannot be used and asks for another one
// of kind s (default extension e); fatal when nobody can answer.
void zpromptfilename(strnumber s, strnumber e);
// The line just read into the current text level (start .. limit) gets
// the end-of-line character at limit, or loses that position when the
// character is outside 0..255; first moves behind it, loc to its start.
void terminate_current_line();
// The input command: the named file becomes the current input.
void startinput();
// Opens the transcript and writes its heading; fixes the job name.
void openlogfile();
// The job name is fixed (jobname != 0).
bool job_name_known();

// Every run: blanks end names.
void initialize_filenames();
// The start of the job (before the first line): no job name, no name being scanned.
void reset_job_name();

