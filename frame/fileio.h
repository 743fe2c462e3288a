// File access: finding and opening input files through the path library,
// opening output files with the fallback directory, closing, the two end
// tests, the policy that decides which names a document may read or write,
// and the reading of one text line into the line buffer.
//
// Owns nameoffile, namelength, vykinputtype, tfmtemp. Writes buffer, last
// and maxbufstack (line buffer) and reads first; reads xord (character
// sets), argc/argv (options, clearing argc once the first line is built).
// Invariant: nameoffile is 1-based and NUL-terminated; position 0 is unused.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- change during a run ----
extern uint8_t* nameoffile;  // 1-based name of the file to open, NUL at namelength + 1
extern int32_t namelength;   // bytes of name in nameoffile
extern int32_t vykinputtype; // 1: the input file must exist (main file, input command); 0: read stream
extern int32_t tfmtemp;      // first byte of a TFM file, read when it is opened (font loader's look-ahead)

// Replaces nameoffile by a copy of the C string s (namelength set).
void set_nameoffile(const char* s);

bool open_input(FILE** f, int filefmt, const char* fopen_mode);
bool open_output(FILE** f, const char* fopen_mode);
void aclose(FILE* f);
bool eof(FILE* f);
bool eoln(FILE* f);

// Name policies for documents: reading ("openin_any", default "a") and
// writing ("openout_any", default "p").
bool openinnameok(const char* fname);
bool openoutnameok(const char* fname);
// The policy itself for a given value (null: default), for tests and both checks.
bool open_name_allowed(const char* fname, const char* policy_value, const char* dflt);

// Reads the next line of f into buffer from first on; false at end of file.
bool input_line(FILE* f);
// Puts the command-line words after the options into buffer as the first line.
void topenin();
