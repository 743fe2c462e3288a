// The dump of a Type 1 font (dump.h). Text is shown line by line with
// unprintable bytes as \xHH; a charstring (the bytes after "N RD " or
// "N -| ") is shown as "subr N: ..." or "glyph NAME: ..." in the builder's
// charstring text, decrypted with the font's lenIV.
#include "tools/vykt1/dump.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "libpdf/t1cipher.h"

namespace vykt1 {

namespace {

// Turns the three parts of a font into indented, printable lines. The private part is decrypted
// first and then scanned byte by byte, because its charstrings are binary and must be skipped by
// their stated length, not by line ends. For a PDF, the font streams are found by their /Length1
// key, inflated if needed, cut into the same three parts by their lengths and dumped in the same
// way. Output is appended as it is made, so the dumps of earlier fonts remain in *out when a later
// stream fails.
void put_line(std::string* out, const std::string& line) {
  *out += "  ";
  // The unsigned type makes a byte of 128 or more print as two digits such as \x80; as a negative
  // char it would be widened with its sign.
  for (unsigned char c : line) {
    if (c >= 32 && c < 127) {
      *out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      *out += hex;
    }
  }
  *out += '\n';
}

// Text lines: ends at LF, CR or CR LF.
void put_text(std::string* out, const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      put_line(out, line);
      line.clear();
      // Skipping the LF of a CR LF pair keeps it from adding an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
    } else {
      line += c;
    }
  }
  // A last line without a line end is still shown, while text that ends in one gets no extra empty
  // line.
  if (!line.empty()) put_line(out, line);
}

// A negative lenIV means the charstrings are not encrypted. Otherwise the whole string is
// decrypted before the lead bytes are dropped, since the key for each byte depends on the cipher
// bytes before it. A string no longer than len_iv gives empty text.
std::string charstring_text(const std::string& cipher, long len_iv) {
  if (len_iv < 0) return decode_charstring(cipher);
  std::string plain = decrypt(cipher, t1_charstring_key);
  return decode_charstring(plain.size() > static_cast<size_t>(len_iv) ? plain.substr(static_cast<size_t>(len_iv)) : "");
}

// The private part: text lines, and the charstring lines decoded.
void put_private(std::string* out, const std::string& plain) {
  // The pattern ends in the single blank that stands before the binary data. "dup 4 17 RD " gives
  // subr 4 with 17 bytes; "/A 9 -| " gives glyph A with 9 bytes.
  static const std::regex entry("(?:^|\\s)(?:dup ([0-9]+)|/(\\S+)) ([0-9]+) (RD|-\\|) $");
  static const std::regex len_iv_key("/lenIV\\s+(-?[0-9]+)");
  // 4 is the Type 1 default and holds until a line with /lenIV has ended, so that line has to come
  // before the charstrings it applies to.
  long len_iv = 4;
  std::string line;
  for (size_t i = 0; i < plain.size(); i++) {
    char c = plain[i];
    if (c == '\r' || c == '\n') {
      // The added line end makes put_text show empty lines too; it would drop an empty text.
      put_text(out, line + "\n");
      std::smatch m;
      if (std::regex_search(line, m, len_iv_key)) len_iv = std::strtol(m[1].str().c_str(), nullptr, 10);
      line.clear();
      if (c == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n') i++;
      continue;
    }
    line += c;
    std::smatch m;
    // The pattern can match only when a blank has just arrived, so the costly search is skipped
    // for other bytes.
    if (c != ' ' || line.size() < 5 || !std::regex_search(line, m, entry)) continue;
    size_t n = std::strtoul(m[3].str().c_str(), nullptr, 10);
    if (n > plain.size() - i - 1) continue;  // not a charstring after all
    std::string cs = plain.substr(i + 1, n);
    std::string head = m[1].matched ? "subr " + m[1].str() : "glyph " + m[2].str();
    put_line(out, head + ": " + charstring_text(cs, len_iv));
    // i now stands on the last charstring byte. The steps below stop on the last byte of the line
    // end, and the loop's own i++ then reaches the next line. With the blank at 7 and n = 9, the
    // data is bytes 8 to 16 and i becomes 16.
    i += n;
    // the rest of the line (NP, ND, |-) is left out
    while (i + 1 < plain.size() && plain[i + 1] != '\n' && plain[i + 1] != '\r') i++;
    line.clear();
    if (i + 1 < plain.size() && plain[i + 1] == '\r') i++;
    if (i + 1 < plain.size() && plain[i + 1] == '\n') i++;
  }
  if (!line.empty()) put_text(out, line);
}

size_t count_of(const std::string& s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c ? 1 : 0;
  return n;
}

// Inflates in pieces of up to 16384 bytes until zlib reports something other than Z_OK. Only
// Z_STREAM_END counts as success, so a stream cut short returns false, with what was inflated so
// far left in *out.
bool inflate_all(const std::string& in, std::string* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[16384];
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out->append(buf, sizeof buf - z.avail_out);
  } while (r == Z_OK);
  inflateEnd(&z);
  return r == Z_STREAM_END;
}

// The integer value of key in a dictionary's text, following "N G R" to
// the object; -1 when missing.
long dict_value(const std::string& pdf, const std::string& dict, const char* key) {
  std::smatch m;
  // The blank required after the key keeps "Length" from matching "/Length1 732". For "/Length 7 0
  // R" the groups are 7 and 0, and the number is then looked up after "7 0 obj".
  std::regex direct(std::string("/") + key + "\\s+([0-9]+)(\\s+([0-9]+)\\s+R)?");
  if (!std::regex_search(dict, m, direct)) return -1;
  if (!m[2].matched) return std::strtol(m[1].str().c_str(), nullptr, 10);
  // The start or blank before the number keeps object 7 from being found inside "17 0 obj".
  std::regex object("(^|\\s)" + m[1].str() + "\\s+" + m[3].str() + "\\s+obj\\s+([0-9]+)");
  std::smatch o;
  if (!std::regex_search(pdf, o, object)) return -1;
  return std::strtol(o[2].str().c_str(), nullptr, 10);
}

}  // namespace

std::string dump_font(const font_parts& f) {
  std::string out = "clear text (" + std::to_string(f.clear.size()) + " bytes):\n";
  put_text(&out, f.clear);
  std::string plain = decrypt(f.cipher, t1_eexec_key);
  out += "private part (" + std::to_string(f.cipher.size()) + " bytes):\n";
  // the four leading bytes are arbitrary
  put_line(&out, plain.substr(0, 4));
  put_private(&out, plain.size() > 4 ? plain.substr(4) : "");
  size_t zeros = count_of(f.trailer, '0');
  out += "trailer (" + std::to_string(f.trailer.size()) + " bytes, " + std::to_string(zeros) + " zeros):\n";
  // the lines of zeros are left out
  std::string rest;
  // Zeros go, and a line end is kept only after some other text, so rows of zeros leave no empty
  // lines: "000\n000\ncleartomark\n" becomes "cleartomark\n". CR is turned into LF.
  for (char c : f.trailer)
    if (c != '0' && !((c == '\n' || c == '\r') && (rest.empty() || rest.back() == '\n'))) rest += c == '\r' ? '\n' : c;
  put_text(&out, rest);
  return out;
}

bool dump_pdf(const std::string& pdf, std::string* out, std::string* error) {
  int fonts = 0;
  for (size_t at = pdf.find("/Length1"); at != std::string::npos; at = pdf.find("/Length1", at + 1)) {
    // Going back to "obj" takes in the keys that stand before /Length1, such as /Length or
    // /Filter.
    size_t open = pdf.rfind("obj", at), stream = pdf.find("stream", at);
    if (open == std::string::npos || stream == std::string::npos) continue;
    std::string dict = pdf.substr(open, stream - open);
    long length = dict_value(pdf, dict, "Length"), l1 = dict_value(pdf, dict, "Length1"),
         l2 = dict_value(pdf, dict, "Length2"), l3 = dict_value(pdf, dict, "Length3");
    // The data starts after the six letters of "stream" and its line end, which /Length does not
    // count.
    size_t data = stream + 6;
    if (data < pdf.size() && pdf[data] == '\r') data++;
    if (data < pdf.size() && pdf[data] == '\n') data++;
    if (length < 0 || l1 < 0 || l2 < 0 || static_cast<size_t>(length) > pdf.size() - data) {
      *error = "font stream with unreadable lengths";
      return false;
    }
    std::string bytes = pdf.substr(data, static_cast<size_t>(length));
    // /Length counts the packed bytes, but the other three lengths count the inflated ones, so
    // inflating has to come before the sum is compared.
    if (dict.find("/FlateDecode") != std::string::npos) {
      std::string inflated;
      if (!inflate_all(bytes, &inflated)) {
        *error = "font stream that does not inflate";
        return false;
      }
      bytes = inflated;
    }
    // A missing Length3 is taken as an empty trailer; the other lengths are required.
    if (l3 < 0) l3 = 0;
    if (static_cast<size_t>(l1 + l2 + l3) != bytes.size()) {
      *error = "font stream of " + std::to_string(bytes.size()) + " bytes, not Length1 + Length2 + Length3";
      return false;
    }
    font_parts f{bytes.substr(0, static_cast<size_t>(l1)), bytes.substr(static_cast<size_t>(l1), static_cast<size_t>(l2)),
                 bytes.substr(static_cast<size_t>(l1 + l2))};
    char crc[16];
    // The sum is taken after inflating, so a packed and an unpacked copy of one font show the same
    // CRC-32.
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    *out += "font file " + std::to_string(++fonts) + ": Length1 " + std::to_string(l1) + " Length2 " +
            std::to_string(l2) + " Length3 " + std::to_string(l3) + " CRC-32 " + crc + "\n";
    *out += dump_font(f);
  }
  if (fonts == 0) {
    *error = "no embedded Type 1 font file";
    return false;
  }
  return true;
}

}  // namespace vykt1
