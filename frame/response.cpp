// Response files: an argument "@file" on the command line is replaced by
// the words of that file, split at white space (blanks, tabs, line ends).
// There is no quoting and no nesting: a word of the file that begins with
// "@" is kept as it stands, and so is an argument that is only "@". The
// program name (the first argument) is never expanded. Wildcards are not
// expanded either: the shell has done that, and a first line given on the
// command line may well begin with "*".
//
// Owns nothing; the new vector and its words live until exit.
#include "frame/response.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/lifecycle/buildinfo.h"
#include "frame/options.h"
#include "vykpath/vykpath.h"

namespace {

// Appends the words of the file to out; false (errno set) when it cannot be read.
bool append_words(const char* name, std::vector<char*>& out) {
  FILE* f = vykp_fopen(name, "rb");
  if (!f) return false;
  std::string word;
  int c;
  while ((c = std::getc(f)) != EOF) {
    if (std::isspace(c)) {
      if (!word.empty()) out.push_back(xstrdup(word.c_str()));
      word.clear();
    } else {
      word.push_back(static_cast<char>(c));
    }
  }
  const bool failed = std::ferror(f) != 0;
  const int saved = errno;
  std::fclose(f);
  if (failed) {
    errno = saved;
    return false;
  }
  if (!word.empty()) out.push_back(xstrdup(word.c_str()));
  return true;
}

const char* program_for_messages(int ac, char** av) {
  if (ac < 1 || !av[0] || !*av[0]) return buildinfo::program;
  const char* slash = std::strrchr(av[0], '/');
  return slash ? slash + 1 : av[0];
}

}  // namespace

char** expand_response_files(int* ac, char** av) {
  std::vector<char*> out;
  std::vector<char*> created;  // the words made here (freed if a file fails)
  for (int i = 0; i < *ac; ++i) {
    const char* arg = av[i];
    if (i == 0 || arg[0] != '@' || arg[1] == '\0') {
      out.push_back(av[i]);
      continue;
    }
    const size_t kept = out.size();
    const bool ok = append_words(arg + 1, out);
    const int err = errno;
    created.insert(created.end(), out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
    if (!ok) {
      for (char* w : created) std::free(w);
      std::fprintf(stderr, "%s: cannot read response file `%s': %s.\n", program_for_messages(*ac, av), arg + 1,
                   std::strerror(err));
      uexit(1);
    }
  }
  char** result = static_cast<char**>(xmalloc((out.size() + 1) * sizeof(char*)));
  for (size_t i = 0; i < out.size(); ++i) result[i] = out[i];
  result[out.size()] = nullptr;
  *ac = static_cast<int>(out.size());
  return result;
}
