// Runs fuzz inputs through the targets without the fuzzer, in a plain
// build: the committed corpus as a test, a finding again, or the sweep of
// a small format's items.
//
//   fuzz_replay_PROGRAM document|format|metric|type1 FILE...
//                                                 each file through the target (the format
//                                                 target first runs this build's small format:
//                                                 committed formats go stale with every build)
//   fuzz_replay_PROGRAM seed-format FILE          writes the small format to FILE
//   fuzz_replay_PROGRAM sweep [STEP]              every STEP-th 4-byte item of the small
//                                                 format after its string pool, set to a
//                                                 large value and to -2, through the target
//
// A crash ends the process (that is the finding); otherwise the counts of
// the runs' exit statuses are printed and the status is 0, or 1 when an
// input ended with a status other than 0, 1 or -1 (a fatal library error).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

std::string file_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz replay: cannot read %s\n", name);
    std::exit(2);
  }
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

uint32_t be32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return v;
}

void put_be32(std::string& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Where the items after the string pool start: the pool's length and the
// string count follow the eleven (ten in sorvan) leading items.
size_t after_string_pool(const std::string& f, bool extended) {
  const size_t pool_ptr = extended ? 44 : 40;
  const uint32_t pool = be32(f, pool_ptr), strings = be32(f, pool_ptr + 4);
  return pool_ptr + 8 + 4 * (static_cast<size_t>(strings) + 1) + pool;
}

// The replay's own lines; the runs' messages (on the terminal streams) are
// thrown away unless VYK_FUZZ_VERBOSE is set.
FILE* out = stderr;

void silence_runs() {
  if (std::getenv("VYK_FUZZ_VERBOSE") != nullptr) return;
  out = fdopen(dup(2), "w");
  if (out == nullptr) out = stderr;
  else (void)std::freopen("/dev/null", "w", stderr);
}

// Small tables for the sweep's runs: its format fits them, and each run
// allocates them afresh.
void small_sizes() {
  for (const char* v : {"main_memory=20000", "font_mem_size=20000", "trie_size=20000",
                        "obj_tab_size=1000", "pdf_mem_size=10000"}) {
    const std::string s = v;
    const size_t eq = s.find('=');
    setenv(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), 0);
  }
}

int report(const std::map<int, long>& statuses) {
  int worst = 0;
  for (const auto& [status, n] : statuses) {
    std::fprintf(out, "status %d: %ld run%s\n", status, n, n == 1 ? "" : "s");
    if (status != 0 && status != 1 && status != -1) worst = 1;  // -1: a fatal library error
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s document|format|metric|type1 FILE... | seed-format FILE | sweep [STEP]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  std::map<int, long> statuses;
  silence_runs();
  // The runs work in the scratch folder: names are taken from here first.
  std::vector<std::string> files;
  for (int k = 2; k < argc; ++k) files.push_back(std::filesystem::absolute(argv[k]).string());
  if (mode == "document" || mode == "format" || mode == "metric" || mode == "type1") {
    if (mode == "format") {
      small_sizes();
      const std::string f = fuzz::small_format();
      ++statuses[fuzz::format(bytes_of(f), f.size())];
    }
    for (const std::string& name : files) {
      const std::string b = file_bytes(name.c_str());
      const auto run = mode == "document" ? fuzz::document
                       : mode == "format" ? fuzz::format
                       : mode == "metric" ? fuzz::metric
                                          : fuzz::type1;
      ++statuses[run(bytes_of(b), b.size())];
    }
    return report(statuses);
  }
  if (mode == "seed-format" && argc == 3) {
    std::string f = fuzz::small_format();
    std::FILE* out = std::fopen(files[0].c_str(), "wb");
    if (out == nullptr || f.empty() || std::fwrite(f.data(), 1, f.size(), out) != f.size()) return 2;
    std::fclose(out);
    return 0;
  }
  if (mode == "sweep") {
    const size_t step = argc > 2 ? std::max(1ul, std::strtoul(argv[2], nullptr, 10)) : 1;
    small_sizes();
    const std::string good = fuzz::small_format();
    if (good.size() < 64) return 2;
    const bool extended = std::strcmp(VYK_PROGRAM, "halvune") == 0;
    const size_t first = after_string_pool(good, extended);
    long items = 0;
    for (size_t at = first; at + 4 <= good.size(); at += 4 * step) {
      for (uint32_t value : {0x0FFFFFFFu, 0xFFFFFFFEu}) {
        std::string b = good;
        put_be32(b, at, value);
        ++statuses[fuzz::format(bytes_of(b), b.size())];
      }
      ++items;
    }
    std::fprintf(out, "%ld items of %zu bytes swept\n", items, good.size());
    return report(statuses);
  }
  std::fprintf(stderr, "%s: unknown mode %s\n", argv[0], mode.c_str());
  return 2;
}
