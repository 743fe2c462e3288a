// Reading DVI files for vykdvi: the file is split into its commands, each
// with its offset, name and arguments; the dump places every command at the
// reader's absolute position (h, v) before it; the check tests the file's
// own invariants (preamble, page chain, stack depth, fonts defined before
// use, postamble and its counts, padding).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vykdvi {

struct command {
  int64_t offset = 0;
  int op = 0;                 // the opcode
  std::string name;           // e.g. "set_char", "right3", "fnt_def1"
  std::vector<int64_t> args;  // numeric arguments, in file order
  std::string text;           // the bytes of a special, comment or font name
};

struct font_def {
  int64_t number = 0;
  uint32_t checksum = 0;
  int32_t size = 0, dsize = 0;
  std::string area, name;
};

// Splits bytes into commands. Returns false and sets *error (with the
// offset) when a command runs past the end or an opcode is undefined.
bool parse(const std::vector<uint8_t>& bytes, std::vector<command>* out, std::string* error);

// Width of character c of a font, in DVI units; nullopt when unknown.
using width_lookup = std::function<std::optional<int32_t>(const font_def&, int c)>;

// One line per command: "h v name args"; characters and set rules move h.
// Fails (error set) when a character's width cannot be found.
bool dump(const std::vector<command>& cmds, const width_lookup& widths, std::string* out,
          std::string* error);

// The invariants; on failure *error names the rule and the offset.
bool check(const std::vector<uint8_t>& bytes, const std::vector<command>& cmds, std::string* error,
           int64_t* pages);

// Widths from TFM files found in the given folders (name + ".tfm").
width_lookup tfm_widths(const std::vector<std::string>& folders);

}  // namespace vykdvi
