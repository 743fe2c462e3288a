// The metric-file model of vykfont: a font as the description or the AFM
// import gives it (values as fix-words, characters, lig/kern programs,
// recipes), its assembly into the bytes of a metric file, and the reading
// and checking of such a file.
//
// A fix-word is a signed 32-bit number with 20 fraction bits, in units of
// the design size (for the design size itself: in points).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vykfont {

using fixword = int32_t;
constexpr int32_t fix_one = 1 << 20;

// Thousandths of the design size (or of a point) as a fix-word, rounded to nearest.
fixword fix_of_thousandths(double v);

// Ligature operations, by the operation byte they are written as.
struct lig_op {
  const char* name;  // "=:", "|=:|>", ...
  int code;
};
extern const std::vector<lig_op> lig_ops;

struct instruction {
  int next;          // the character that follows (0..255)
  bool kern;         // a kern, else a ligature
  int op;            // the ligature operation byte (0..11)
  int result;        // the ligature character
  fixword amount;    // the kern
};

struct recipe {
  int top = 0, mid = 0, bot = 0, rep = 0;
};

struct char_spec {
  fixword width = 0, height = 0, depth = 0, italic = 0;
  int next_larger = -1;            // the next character of a chain, or -1
  std::optional<recipe> ext;       // an extensible recipe
  std::vector<instruction> program;
};

// Raw edits of the assembled file, for making damaged files on purpose.
struct patch {
  std::string section;  // "word", "header", "char", "width", ..., "param"
  int index;            // within the section (a character code for "char")
  int byte;             // 0..3
  int value;            // 0..255
};

struct font_spec {
  fixword design_size = 10 * fix_one;
  uint32_t checksum = 0;
  int header_words = 2;                       // lh, at least 2
  std::vector<fixword> params;                // parameter k at index k - 1
  std::array<std::optional<char_spec>, 256> chars;
  int boundary_char = -1;                     // the right boundary character, or -1
  std::vector<instruction> boundary_program;  // the left boundary's program
  // Edits applied after assembly.
  std::vector<std::pair<std::string, int>> counts;  // count name, 16-bit value
  std::vector<patch> patches;
  int truncate = 0;                           // bytes cut off the end
  int extra = 0;                              // zero bytes added at the end
};

// The metric file of a font; an empty result and a message when the font
// cannot be written (too many distinct values, an instruction past the
// reach of the format, ...).
std::vector<uint8_t> assemble(const font_spec& font, std::string& error);

// The names of the twelve counts in the order of the file.
extern const std::array<const char*, 12> count_names;

// The first rule the file breaks, or the empty string for a good file.
std::string check_file(const std::vector<uint8_t>& bytes);

}  // namespace vykfont
