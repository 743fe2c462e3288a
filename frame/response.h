// Response files: an argument "@file" stands for the words of that file.
// The shell has already expanded wildcards, so no pattern expansion is done.
#pragma once

// Expands every "@file" argument of the vector into the whitespace-separated
// words of the file (not recursively). A file that cannot be read ends the
// program with a message naming it, status 1. The result is a new vector
// (NULL-terminated) and *ac its count; the input vector is left alone.
char** expand_response_files(int* ac, char** av);
