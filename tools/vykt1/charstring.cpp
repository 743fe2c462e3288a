// Charstrings to text and back (t1file.h): the Type 1 charstring number
// forms and the command names.
#include <cstdlib>
#include <sstream>

#include "tools/vykt1/t1file.h"

namespace vykt1 {

namespace {

// Translates between the plain bytes of a Type 1 charstring and a line of words separated by
// blanks. Encoding tries a word as a number, then as a prefixed form, then as a command name;
// decoding picks the form from the range of the first byte. Both directions share one table of
// names, so an entry added there is both written and understood. Neither direction deals with
// encryption or the lenIV lead bytes.
constexpr int escape = 12;     // the first byte of a two-byte command
constexpr int escaped = 32;    // two-byte commands are named at 32 + their second byte
constexpr int long_form = 255; // a number in the next four bytes

struct command_name {
  // Adding 32 to the second byte keeps the two kinds of command apart in one number: "dotsection"
  // (12 0) is 32, just past the last one-byte code, and "div" (12 12) is 44.
  int code;  // 0-31, or escaped + the second byte
  const char* name;
};
const command_name command_names[] = {
    {1, "hstem"},      {3, "vstem"},     {4, "vmoveto"},   {5, "rlineto"},     {6, "hlineto"},
    {7, "vlineto"},    {8, "rrcurveto"}, {9, "closepath"}, {10, "callsubr"},   {11, "return"},
    {13, "hsbw"},      {14, "endchar"},  {21, "rmoveto"},  {22, "hmoveto"},    {30, "vhcurveto"},
    {31, "hvcurveto"}, {escaped + 0, "dotsection"},        {escaped + 1, "vstem3"},
    {escaped + 2, "hstem3"},              {escaped + 6, "seac"}, {escaped + 7, "sbw"},
    {escaped + 12, "div"},                {escaped + 16, "callothersubr"},
    {escaped + 17, "pop"},                {escaped + 33, "setcurrentpoint"},
};

const char* name_of(int code) {
  for (const command_name& c : command_names)
    if (c.code == code) return c.name;
  return nullptr;
}

// Takes the shortest form that holds v, unless five_bytes forces the long one. For 1131 the rest
// after 108 is 1023, so the bytes are 247 + 3 = 250 and 255; -1131 gives 254 and 255.
void put_number(std::string* out, long v, bool five_bytes) {
  if (!five_bytes && v >= -107 && v <= 107) {
    *out += static_cast<char>(v + 139);
  } else if (!five_bytes && v >= 108 && v <= 1131) {
    *out += static_cast<char>(247 + (v - 108) / 256);
    *out += static_cast<char>((v - 108) % 256);
  } else if (!five_bytes && v >= -1131 && v <= -108) {
    *out += static_cast<char>(251 + (-v - 108) / 256);
    *out += static_cast<char>((-v - 108) % 256);
  } else {
    *out += static_cast<char>(long_form);
    uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
    for (int s = 24; s >= 0; s -= 8) *out += static_cast<char>((u >> s) & 0xff);
  }
}

// A whole decimal number in [lo, hi].
bool parse_int(const std::string& s, long lo, long hi, long* v) {
  // strtol on an empty string gives 0 and stops at the terminator, so without this test "int:"
  // would pass as the number 0.
  if (s.empty()) return false;
  char* end;
  *v = std::strtol(s.c_str(), &end, 10);
  return *end == 0 && *v >= lo && *v <= hi;
}

}  // namespace

bool encode_charstring(const std::string& text, std::string* bytes, std::string* error) {
  std::istringstream in(text);
  std::string word;
  long v;
  while (in >> word) {
    size_t colon = word.find(':');
    std::string kind = colon == std::string::npos ? "" : word.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : word.substr(colon + 1);
    if (parse_int(word, INT32_MIN, INT32_MAX, &v)) {
      put_number(bytes, v, false);
    } else if (kind == "int" && parse_int(arg, INT32_MIN, INT32_MAX, &v)) {
      put_number(bytes, v, true);
    } else if ((kind == "cmd" && parse_int(arg, 0, 31, &v)) || (kind == "byte" && parse_int(arg, 0, 255, &v))) {
      *bytes += static_cast<char>(v);
    } else if (kind == "esc" && parse_int(arg, 0, 255, &v)) {
      *bytes += static_cast<char>(escape);
      *bytes += static_cast<char>(v);
    } else {
      bool found = false;
      for (const command_name& c : command_names) {
        if (word != c.name) continue;
        if (c.code >= escaped) *bytes += static_cast<char>(escape);
        *bytes += static_cast<char>(c.code >= escaped ? c.code - escaped : c.code);
        found = true;
        break;
      }
      // The bytes of the words before the unknown one stay in *bytes.
      if (!found) {
        *error = "unknown charstring word `" + word + "'";
        return false;
      }
    }
  }
  return true;
}

// Each pass takes at least one byte and adds one word, so damaged input still gives text. After a
// form cut off by the end, the remaining bytes are read afresh: ff 00 00 becomes "byte:255 cmd:0
// cmd:0".
std::string decode_charstring(const std::string& bytes) {
  std::string out;
  auto word = [&](const std::string& w) {
    if (!out.empty()) out += ' ';
    out += w;
  };
  size_t i = 0, n = bytes.size();
  auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  while (i < n) {
    int b = at(i++);
    if (b >= 32 && b <= 246) {
      word(std::to_string(b - 139));
    } else if (b >= 247 && b <= 254 && i < n) {
      int w = at(i++);
      word(std::to_string(b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108));
    } else if (b == long_form && i + 4 <= n) {
      uint32_t u = 0;
      for (int k = 0; k < 4; k++) u = (u << 8) | at(i++);
      int32_t v = static_cast<int32_t>(u);
      // A value that would fit a shorter form gets the prefix, so that encoding the text again
      // restores the five bytes.
      word((v >= -1131 && v <= 1131 ? "int:" : "") + std::to_string(v));
    } else if (b == escape && i < n) {
      int x = at(i++);
      const char* name = name_of(escaped + x);
      word(name != nullptr ? name : "esc:" + std::to_string(x));
    } else if (b < 32 && b != escape) {
      const char* name = name_of(b);
      word(name != nullptr ? name : "cmd:" + std::to_string(b));
    } else {
      word("byte:" + std::to_string(b));  // a number or command cut off by the end
    }
  }
  return out;
}

}  // namespace vykt1
