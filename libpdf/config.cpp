// The PDF configuration file "sorvan.cfg": read once at start-up outside
// INI mode; its values are asked for by parameter number afterwards.
//
// Owns cfg_tab, mapfiles and true_dimen. Reads the file found through the
// engine's search (nameoffile, open_input with the input-file kind);
// reports through the library's messages, which name cur_file_name.
// Lines are read by the library's one line discipline: tabs count as
// blanks, blanks collapse and never lead, a trailing blank is dropped, and
// lines starting with "*", "#", ";" or "%" are comments. A key matches a
// line that begins with its letters; the first key in table order wins.
// Values are computed in 32-bit arithmetic that wraps, as the file format
// has always been read; the overflow warnings say when that happened.
#include "libpdf/config.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/arith/arith.h"
#include "engine/core/layout.h"
#include "frame/fileio.h"
#include "libpdf/utils.h"
#include "vykpath/vykpath.h"

namespace dimenpar = layout::dimenpar;
namespace intpar = layout::intpar;

namespace {
constexpr int cfg_code_map = 0;
constexpr int cfg_code_pdf12_compliant = 28;  // not a parameter: the PDF version switch
}  // namespace

cfg_record cfg_tab[] = {
    {cfg_code_map, "map", 0, 0},
    {intpar::pdf_output, "output_format", 0, 0},
    {intpar::pdf_adjust_spacing, "adjust_spacing", 0, 0},
    {intpar::pdf_compress_level, "compress_level", 0, 0},
    {intpar::pdf_decimal_digits, "decimal_digits", 0, 0},
    {intpar::pdf_move_chars, "move_chars", 0, 0},
    {intpar::pdf_image_resolution, "image_resolution", 0, 0},
    {intpar::pdf_pk_resolution, "pk_resolution", 0, 0},
    {intpar::pdf_unique_resname, "unique_resname", 0, 0},
    {intpar::pdf_protrude_chars, "protrude_chars", 0, 0},
    {dimenpar::pdf_h_origin, "horigin", 0, 0},
    {dimenpar::pdf_v_origin, "vorigin", 0, 0},
    {dimenpar::pdf_page_height, "page_height", 0, 0},
    {dimenpar::pdf_page_width, "page_width", 0, 0},
    {dimenpar::pdf_link_margin, "link_margin", 0, 0},
    {dimenpar::pdf_dest_margin, "dest_margin", 0, 0},
    {dimenpar::pdf_thread_margin, "thread_margin", 0, 0},
    {cfg_code_pdf12_compliant, "pdf12_compliant", 0, 0},
    {0, nullptr, 0, 0},
};
static_assert(sizeof(cfg_tab) / sizeof(cfg_tab[0]) == 19);

char* mapfiles = nullptr;
integer true_dimen = 0;

namespace {

constexpr int config_buf_size = 1024;
constexpr int cfg_code_dimen_first = dimenpar::pdf_h_origin, cfg_code_dimen_last = dimenpar::pdf_thread_margin;
constexpr integer max_dimension = 1073741824;  // 2^30: larger values draw the overflow warning
constexpr int pk_resolution_code = intpar::pdf_pk_resolution;
constexpr unsigned default_pk_resolution = 600;
constexpr const char* config_name = "sorvan.cfg";

// Units of a dimension, in the order they are tried, and their size in scaled points.
constexpr const char units[] = "cmptpcmmspbpddccin";
constexpr integer unit_factor[] = {1864680, 65536, 786432, 186468, 1, 65782, 70124, 841489, 4736286};
static_assert(sizeof(unit_factor) / sizeof(unit_factor[0]) * 2 == sizeof(units) - 1);
constexpr int inch_unit = 8;

char line_buf[config_buf_size];
std::string found_name;  // the path of the file being read, named in messages

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_comment_start(char c) { return c == '*' || c == '#' || c == ';' || c == '%'; }

// 32-bit arithmetic that wraps instead of overflowing.
integer wrap(int64_t v) { return static_cast<integer>(static_cast<uint32_t>(v)); }
integer wrap_mul(integer a, integer b) {
  return static_cast<integer>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
integer wrap_add(integer a, integer b) {
  return static_cast<integer>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// One line into line_buf, ending with its line feed (the end of the file
// counts as one), then a zero byte.
void read_config_line(FILE* f) {
  int n = 0;
  for (;;) {
    int c = xgetc(f);
    if (c == '\t') c = ' ';
    if (c == '\r' || c == EOF) c = '\n';
    if (c == ' ' && (n == 0 || line_buf[n - 1] == ' ')) continue;
    if (n >= config_buf_size - 2) sorvan_fail("buffer overflow [%i bytes]", config_buf_size);
    line_buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n > 2 && line_buf[n - 2] == ' ') {
    line_buf[n - 2] = '\n';
    --n;
  }
  line_buf[n] = '\0';
}

void remove_line_feed() {
  if (char* p = std::strchr(line_buf, '\n')) *p = '\0';
}

cfg_record* matching_key() {
  for (cfg_record* r = cfg_tab; r->name != nullptr; ++r) {
    if (std::strncmp(line_buf, r->name, std::strlen(r->name)) == 0) return r;
  }
  return nullptr;
}

void skip_char(char** p, char c) {
  if (**p == c) ++*p;
}

// A map line's value: "+name" adds to the list, "name" replaces it.
void read_map_value(char** p) {
  if (**p == '+') {
    ++*p;
  } else {
    std::free(mapfiles);
    mapfiles = nullptr;
  }
  const char* start = *p;
  while (**p != ' ' && **p != '\n' && **p != '\0') ++*p;
  const std::string name(start, static_cast<std::size_t>(*p - start));
  const std::size_t old = mapfiles ? std::strlen(mapfiles) : 0;
  mapfiles = static_cast<char*>(mapfiles ? xrealloc(mapfiles, old + name.size() + 2)
                                         : xmalloc(name.size() + 2));
  std::memcpy(mapfiles + old, name.data(), name.size());
  mapfiles[old + name.size()] = '\n';
  mapfiles[old + name.size() + 1] = '\0';
}

void read_integer_value(char** p, cfg_record* r) {
  bool negative = false;
  if (**p == '-') {
    negative = true;
    ++*p;
  }
  const integer v = myatol(p);
  if (v == -1) {
    remove_line_feed();
    sorvan_warn("invalid parameter value in config filecode: `%s'", line_buf);
    r->value = 0;
  } else {
    r->value = negative ? wrap(-static_cast<int64_t>(v)) : v;
  }
}

void treat_config_line() {
  if (line_buf[0] == '\n' || is_comment_start(line_buf[0])) return;
  cfg_record* r = matching_key();
  if (r == nullptr) {
    remove_line_feed();
    sorvan_warn("invalid parameter name in config file: `%s'", line_buf);
    return;
  }
  char* p = line_buf + std::strlen(r->name);
  skip_char(&p, ' ');
  skip_char(&p, '=');
  skip_char(&p, ' ');
  if (r->code == cfg_code_map) {
    read_map_value(&p);
  } else if (r->code >= cfg_code_dimen_first && r->code <= cfg_code_dimen_last) {
    r->value = myatodim(&p);
    r->true_flag = true_dimen;
  } else {
    read_integer_value(&p, r);
  }
  skip_char(&p, ' ');
  if (*p != '\n' && !is_comment_start(*p)) {
    remove_line_feed();
    sorvan_warn("invalid line in config file: `%s'", line_buf);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
integer myatol(char** cursor) {
  char* p = *cursor;
  integer value = 0;
  for (; is_digit(*p); ++p) {
    if (value > 100000000) sorvan_warn("arithmetic overflow in parameter");
    value = wrap_add(wrap_mul(value, 10), *p - '0');
  }
  if (p == *cursor) {
    sorvan_warn("expected number in %s returning 10", *cursor);
    return 10;
  }
  *cursor = p;
  return value;
}

integer myatodim(char** cursor) {
  char* const start = *cursor;
  char* p = start;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  integer whole = myatol(&p);
  if (whole < 0) {
    sorvan_warn("number too large; 1000 used");
    whole = 1000;
  }
  integer frac = 0, den = 1;
  if (*p == '.') {
    ++p;
    for (; is_digit(*p); ++p) {
      if (den <= 1000) {
        den *= 10;
        frac = frac * 10 + (*p - '0');
      } else if (den == 10000) {
        den = 20000;
        frac = frac * 2 + (*p - '0') / 5;  // the fifth digit rounds
      }
    }
  }
  skip_char(&p, ' ');
  true_dimen = 0;
  if (std::strncmp(p, "true", 4) == 0) {
    true_dimen = 1;
    p += 4;
    skip_char(&p, ' ');
  }
  int unit = 0;
  while (unit <= inch_unit && std::strncmp(p, units + 2 * unit, 2) != 0) ++unit;
  if (unit > inch_unit) {
    sorvan_warn("expected units in %s, assuming inches.", start);
    unit = inch_unit;
  } else {
    p += 2;
  }
  const integer factor = unit_factor[unit];
  integer v = wrap_add(wrap_mul(whole, factor), wrap_mul(frac, factor / den));
  if (v / factor != whole || v < 0 || v > max_dimension) sorvan_warn("arithmetic overflow in parameter");
  v = wrap_add(v, (den + 2 * frac * (factor % den)) / (2 * den));
  *cursor = p;
  return negative ? wrap(-static_cast<int64_t>(v)) : v;
}

void readconfigfile() {
  cur_file_name = config_name;
  set_nameoffile(config_name);
  FILE* f = nullptr;
  if (!open_input(&f, vykp_vyk_format, "rb")) sorvan_fail("cannot open config file");
  found_name = reinterpret_cast<const char*>(nameoffile + 1);
  cur_file_name = found_name.c_str();
  vyk_printf("{%s", cur_file_name);
  std::free(mapfiles);
  mapfiles = nullptr;
  while (!std::feof(f)) {
    read_config_line(f);
    treat_config_line();
  }
  xfclose(f, cur_file_name);
  vyk_printf("}");
  cur_file_name = nullptr;
  const integer pk = cfgpar(pk_resolution_code);
  vykp_init_prog("Sorvan", pk != 0 ? static_cast<unsigned>(pk) : default_pk_resolution, nullptr, nullptr);
  if (mapfiles == nullptr) mapfiles = xstrdup("psfonts.map\n");
}

integer cfgpar(integer code) {
  for (const cfg_record* r = cfg_tab; r->name != nullptr; ++r) {
    if (r->code == code) return r->value;
  }
  return 0;
}

void magnifycfgdimens(integer mag) {
  for (cfg_record* r = cfg_tab; r->name != nullptr; ++r) {
    if (r->true_flag) r->value = zxnoverd(r->value, 1000, mag);
  }
}

void initialize_config() {
  for (cfg_record* r = cfg_tab; r->name != nullptr; ++r) {
    r->value = 0;
    r->true_flag = 0;
  }
  std::free(mapfiles);
  mapfiles = nullptr;
  true_dimen = 0;
}
