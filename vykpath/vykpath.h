// vykpath: the path-searching library of halvune and sorvan.
// (Being written: the memory helpers below are its first part.)
#pragma once

#include <cstddef>

// Allocation that ends the program when memory is exhausted.
void* xmalloc(size_t n);
void* xcalloc(size_t n, size_t size);
void* xrealloc(void* p, size_t n);
char* xstrdup(const char* s);
