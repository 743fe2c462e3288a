// Storage and built-in defaults of the size variables; start-up reads the
// configured values over them and clamps them.
#include "engine/core/lifecycle/sizes.h"

#include <iterator>

#include "pool_strings.h"

int32_t mainmemory, extramemtop, extramembot, poolsize, stringvacancies, poolfree;
int32_t maxstrings, stringsfree, fontmemsize, fontmax, triesize, hyphsize, bufsize;
int32_t nestsize, maxinopen, paramsize, savesize, stacksize, dvibufsize, errorline;
int32_t halferrorline, maxprintline, hashextra, objtabsize, pdfmemsize;

namespace {
constexpr int32_t default_string_vacancies = 75000;
// The built-in pool holds the table of texts with the default vacancies
// beside it, so that an INI run without vykdo.cnf can start; rounded up to
// a multiple of 50000, so that the default moves only when the texts grow
// by that much.
constexpr int32_t pool_size_step = 50000;
constexpr int32_t default_pool_size =
    (txt::pool_characters + default_string_vacancies + pool_size_step - 1) / pool_size_step * pool_size_step;
}  // namespace

const size_variable size_variables[] = {
    {"main_memory", &mainmemory, 250000},     {"extra_mem_top", &extramemtop, 0},
    {"extra_mem_bot", &extramembot, 0},       {"pool_size", &poolsize, default_pool_size},
    {"string_vacancies", &stringvacancies, default_string_vacancies}, {"pool_free", &poolfree, 5000},
    {"max_strings", &maxstrings, 15000},      {"strings_free", &stringsfree, 100},
    {"font_mem_size", &fontmemsize, 100000},  {"font_max", &fontmax, 500},
    {"trie_size", &triesize, 20000},          {"hyph_size", &hyphsize, 659},
    {"buf_size", &bufsize, 3000},             {"nest_size", &nestsize, 50},
    {"max_in_open", &maxinopen, 15},          {"param_size", &paramsize, 60},
    {"save_size", &savesize, 4000},           {"stack_size", &stacksize, 300},
    {"dvi_buf_size", &dvibufsize, 16384},     {"error_line", &errorline, 79},
    {"half_error_line", &halferrorline, 50},  {"max_print_line", &maxprintline, 79},
    {"hash_extra", &hashextra, 0},            {"obj_tab_size", &objtabsize, 65536},
    {"pdf_mem_size", &pdfmemsize, 65536},
};
static_assert(std::size(size_variables) == size_variable_count);

void reset_size_variables() {
  for (const size_variable& v : size_variables) *v.var = v.dflt;
}

namespace {
// The defaults hold from the moment the program is loaded, so that code
// run before start-up (and unit tests) sees sensible sizes.
const bool defaults_set = (reset_size_variables(), true);
}  // namespace
