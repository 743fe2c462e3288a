// The item I/O of format files, shared by every table's own format section.
//
// A section is one template walk over its items, instantiated for the two
// directions: fmt_dumper writes each value and checks nothing;
// fmt_undumper reads it and checks its range, so the owner of a table
// keeps the checks that protect it beside the items that fill it. A
// failed check makes the walk return false (the format module prints the
// stymied line); a short read or an entry of a checked array out of range
// ends the program at once with status 1.
//
// Each owner declares its section as a pair of overloads (one per
// direction) in its own header, defined from one template walk in its
// own file; the format module (fmtfile.cpp) keeps the header items, the
// order of the sections and the trailer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/memory/memword.h"

struct halfpair;

namespace fmtio {
// n items of `size` bytes (1, 2, 4, 8 or 16), big-endian in the file; a
// failure ends the program (status 1) reporting `reported` items.
void write_items(const void* p, int size, int32_t n, FILE* f, int32_t reported);
void read_items(void* p, int size, int32_t n, FILE* f, int32_t reported);
// An entry of a checked array out of range: the fatal report.
[[noreturn]] void array_entry_fatal(int32_t i, int64_t v, const void* at, int64_t lo, int64_t hi,
                                    bool with_lower);
// Prints n, then the word and an "s" unless n is 1 (the dump's report).
void print_count(integer n, strnumber word);
}  // namespace fmtio

class fmt_dumper {
 public:
  static constexpr bool loading = false;
  explicit fmt_dumper(FILE* f) : f_(f) {}

  void item(int32_t v) { fmtio::write_items(&v, 4, 1, f_, 1); }
  void value(int32_t& v) { item(v); }
  bool expect(int32_t v, const char* = nullptr) {
    item(v);
    return true;
  }
  bool ranged(int32_t& v, int64_t, int64_t, const char* = nullptr) {
    item(v);
    return true;
  }
  bool pointer_or_null(int32_t& v, int64_t, int64_t) {
    item(v);
    return true;
  }
  bool sized(int32_t& v, int64_t, int64_t, const char*) {
    item(v);
    return true;
  }
  template <class T>
  void array(T* p, int32_t n) {
    fmtio::write_items(p, sizeof(T), n, f_, n);
  }
  template <class T>
  void checked_array(T* p, int32_t n, int64_t, int64_t, bool) {
    array(p, n);
  }
  void words(memword* p, int32_t n);
  void hash_entries(halfpair* p, int32_t n);

 private:
  FILE* f_;
};

class fmt_undumper {
 public:
  static constexpr bool loading = true;
  explicit fmt_undumper(FILE* f) : f_(f) {}

  int32_t read() {
    int32_t v = 0;
    fmtio::read_items(&v, 4, 1, f_, 1);
    return v;
  }
  void value(int32_t& v) { v = read(); }
  // The item must equal v; a label shows the value read under debug-format.
  bool expect(int32_t v, const char* label = nullptr) {
    const int32_t x = read();
    debug(label, x);
    return x == v;
  }
  bool ranged(int32_t& v, int64_t lo, int64_t hi, const char* label = nullptr) {
    const int32_t x = read();
    if (x < lo || x > hi) return false;
    v = x;
    debug(label, x);
    return true;
  }
  // A pointer item: null, or a location in lo..hi (null is a large
  // negative number, so a plain range from null would let -2 pass).
  bool pointer_or_null(int32_t& v, int64_t lo, int64_t hi) {
    const int32_t x = read();
    if (x != null && (x < lo || x > hi)) return false;
    v = x;
    return true;
  }
  // A size item: below lo the file is bad, above hi a capacity of this
  // program is too small for it.
  bool sized(int32_t& v, int64_t lo, int64_t hi, const char* name) {
    const int32_t x = read();
    if (x < lo) return false;
    if (x > hi) {
      std::printf("%s%s\n", "---! Must increase the ", name);
      return false;
    }
    v = x;
    debug(name, x);
    return true;
  }
  template <class T>
  void array(T* p, int32_t n) {
    fmtio::read_items(p, sizeof(T), n, f_, n);
  }
  // Every entry must lie in lo..hi, else the program ends; with_lower
  // false the message names only the upper bound (unsigned arrays).
  template <class T>
  void checked_array(T* p, int32_t n, int64_t lo, int64_t hi, bool with_lower) {
    array(p, n);
    for (int32_t i = 0; i < n; ++i) {
      const int64_t v = p[i];
      if (v < lo || v > hi) fmtio::array_entry_fatal(i, v, p, lo, hi, with_lower);
    }
  }
  void words(memword* p, int32_t n);
  void hash_entries(halfpair* p, int32_t n);

 private:
  static void debug(const char* label, int32_t v);
  FILE* f_;
};
