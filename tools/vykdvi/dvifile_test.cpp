// vykdvi on files put together byte by byte: a good file passes the check
// and dumps with the positions worked out by hand; each broken variant is
// refused for its own rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/vykdvi/dvifile.h"

namespace {

// Builds a file by appending; the methods return the object so that fields can be chained in file
// order.
struct bytes {
  std::vector<uint8_t> b;
  bytes& u(int64_t v, int n) {
    // Writes the highest byte first, as reader expects. Negative values come out in two's
    // complement: -5 in one byte is 0xFB, or 251.
    for (int k = n - 1; k >= 0; --k) b.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
    return *this;
  }
  bytes& op(int o) { return u(o, 1); }
  bytes& str(const std::string& s) {
    for (char c : s) b.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  size_t size() const { return b.size(); }
};

// 1 opcode + 1 identification + 3 * 4 for the numbers + 1 length + 2 for the comment = 17.
constexpr size_t first_page_offset() { return 17; }  // after the preamble below

// op also writes one-byte fields: the first 2 is the identification, the second the length of the
// comment.
void preamble(bytes& f) { f.op(247).op(2).u(25400000, 4).u(473628672, 4).u(1000, 4).op(2).str("hi"); }
// The empty area has length 0 and the name length 4, so the command takes 20 bytes. The checksum
// 0x01020304 shows up in the dump as 16909060.
void fontdef(bytes& f) { f.op(243).op(0).u(0x01020304, 4).u(655360, 4).u(655360, 4).op(0).op(4).str("grid"); }
// Eleven parameters in all: 1, nine zeros and the back pointer, 45 bytes with the opcode.
void bop(bytes& f, int64_t prev) {
  f.op(139).u(1, 4);
  for (int k = 0; k < 9; ++k) f.u(0, 4);
  f.u(prev, 4);
}
// post, the font definition again, post_post and padding to a multiple of 4.
void postamble(bytes& f, int64_t lastbop, int pages, int depth) {
  // Taken before post is appended, because post_post has to point at its opcode.
  const int64_t p = static_cast<int64_t>(f.size());
  f.op(248).u(lastbop, 4).u(25400000, 4).u(473628672, 4).u(1000, 4).u(100, 4).u(200, 4).u(depth, 2)
      .u(pages, 2);
  fontdef(f);
  f.op(249).u(p, 4).op(2);
  // Four bytes plus what alignment needs. In good_file post_post ends at 212, already a multiple
  // of 4, so exactly four are added.
  for (int k = 4 + static_cast<int>((8 - f.size() % 4) % 4); k > 0; --k) f.op(223);
  while (f.size() % 4 != 0) f.op(223);
}

// Two pages: characters, a rule, movements with w and y reused, a push.
bytes good_file() {
  bytes f;
  preamble(f);
  // Offsets are noted before each bop is written: 17 here and 111 for the second page, the values
  // that the next bop and post must carry.
  const int64_t first = static_cast<int64_t>(f.size());
  bop(f, -1);
  fontdef(f);
  f.op(171);                     // fnt_num_0
  f.op(157 + 1).u(1000, 2);      // down2 1000
  f.op(65).op(66);               // two characters
  f.op(141);                     // push
  f.op(148).u(-5, 1);            // w1 -5
  f.op(147);                     // w0
  f.op(132).u(3, 4).u(7, 4);     // set_rule
  f.op(142);                     // pop
  f.op(162).u(20, 1).op(161);    // y1 20, y0
  f.op(239).op(3).str("a\"b");   // xxx1
  f.op(140);
  const int64_t second = static_cast<int64_t>(f.size());
  bop(f, first);
  f.op(140);
  postamble(f, second, 2, 1);
  return f;
}

// Makes positions easy to follow: code 65 moves h by 650 and code 66 by 660, which gives 1310.
std::optional<int32_t> ten_sp_per_code(const vykdvi::font_def&, int c) { return c * 10; }

// Folds both stages into one string, either the first error or the page count, so a test need not
// know whether parse or check refused the file.
std::string check_of(const bytes& f) {
  std::vector<vykdvi::command> cmds;
  std::string error;
  if (!vykdvi::parse(f.b, &cmds, &error)) return error;
  int64_t pages = 0;
  if (!vykdvi::check(f.b, cmds, &error, &pages)) return error;
  return "ok " + std::to_string(pages);
}

TEST(VykDvi, AGoodFilePassesAndDumpsAbsolutePositions) {
  const bytes f = good_file();
  EXPECT_EQ(check_of(f), "ok 2");
  std::vector<vykdvi::command> cmds;
  std::string error, out;
  ASSERT_TRUE(vykdvi::parse(f.b, &cmds, &error)) << error;
  ASSERT_TRUE(vykdvi::dump(cmds, ten_sp_per_code, &out, &error)) << error;
  // The rule moves h from 1300 to 1307, and pop brings back the 1310 saved by push. The last line
  // takes its pointer from the third command from the end, which is post.
  EXPECT_EQ(out,
            "0 0 pre 2 25400000 473628672 1000 \"hi\"\n"
            "0 0 bop 1 0 0 0 0 0 0 0 0 0 -1\n"
            "0 0 fnt_def1 0 16909060 655360 655360 \"\" \"grid\"\n"
            "0 0 fnt_num 0\n"
            "0 0 down2 1000\n"
            "0 1000 set_char 65\n"
            "650 1000 set_char 66\n"
            "1310 1000 push\n"
            "1310 1000 w1 -5\n"
            "1305 1000 w0\n"
            "1300 1000 set_rule 3 7\n"
            "1307 1000 pop\n"
            "1310 1000 y1 20\n"
            "1310 1020 y0\n"
            "1310 1040 xxx1 \"a\\\"b\"\n"
            "1310 1040 eop\n"
            "0 0 bop 1 0 0 0 0 0 0 0 0 0 17\n"
            "0 0 eop\n"
            "0 0 post 111 25400000 473628672 1000 100 200 1 2\n"
            "0 0 fnt_def1 0 16909060 655360 655360 \"\" \"grid\"\n"
            "0 0 post_post " + std::to_string(cmds[cmds.size() - 3].offset) + " 2\n");
}

TEST(VykDvi, EachBrokenRuleIsNamed) {
  struct broken {
    const char* what;
    std::function<bytes()> make;
  };
  // A case has to break its rule before any other can fire, since only the first error is
  // reported. Several pages define no font although postamble does; that goes unnoticed because
  // the page fails earlier.
  const std::vector<broken> cases{
      {"does not start with the preamble", [] { bytes f; f.op(140); return f; }},
      {"undefined opcode 250", [] { bytes f = good_file(); f.b[first_page_offset()] = 250; return f; }},
      {"bop points back to 7", [] {
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, 7); f.op(140);
         postamble(f, b, 1, 0); return f; }},
      {"pop without push", [] {
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, -1); f.op(142);
         f.op(140); postamble(f, b, 1, 0); return f; }},
      {"pushes not popped", [] {
         // The depth of 1 passed to postamble plays no part, as eop is refused first.
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, -1); f.op(141);
         f.op(140); postamble(f, b, 1, 1); return f; }},
      {"used before it is defined", [] {
         // Opcode 172 is fnt_num 1, and no font has been defined by then.
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, -1); f.op(172);
         f.op(140); postamble(f, b, 1, 0); return f; }},
      {"before any font is selected", [] {
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, -1); f.op(65);
         f.op(140); postamble(f, b, 1, 0); return f; }},
      {"post counts 3 pages", [] {
         // The back pointer and the depth are right, so the check gets as far as the count: 3
         // stated, 1 found.
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, -1); fontdef(f);
         f.op(140); postamble(f, b, 3, 0); return f; }},
      {"stack depth 0 is below the 1", [] {
         // The push is popped, so eop passes and the depth of 1 is first compared when post states
         // 0.
         bytes f; preamble(f); const int64_t b = static_cast<int64_t>(f.size()); bop(f, -1); fontdef(f);
         f.op(141).op(142).op(140); postamble(f, b, 1, 0); return f; }},
      {"post does not point to the last bop", [] {
         // The only bop is at 17, while post is given 0.
         bytes f; preamble(f); bop(f, -1); fontdef(f); f.op(140); postamble(f, 0, 1, 0); return f; }},
      {"padding must be 223", [] { bytes f = good_file(); f.b.back() = 0; return f; }},
      {"no postamble", [] { bytes f; preamble(f); bop(f, -1); f.op(140); return f; }},
      {"ends inside bop", [] { bytes f; preamble(f); f.op(139).u(0, 4); return f; }},
  };
  for (const broken& c : cases) {
    const std::string r = check_of(c.make());
    // A substring is enough, because most messages begin with an offset that the cases do not
    // spell out.
    EXPECT_NE(r.find(c.what), std::string::npos) << c.what << ": " << r;
  }
}

TEST(VykDvi, ADumpNeedsTheWidthOfEveryCharacter) {
  const bytes f = good_file();
  std::vector<vykdvi::command> cmds;
  std::string error, out;
  ASSERT_TRUE(vykdvi::parse(f.b, &cmds, &error));
  // Parsing needs no widths, so the failure has to come from dump, at the first character it
  // meets.
  const vykdvi::width_lookup none = [](const vykdvi::font_def&, int) { return std::nullopt; };
  EXPECT_FALSE(vykdvi::dump(cmds, none, &out, &error));
  EXPECT_NE(error.find("no width for character 65 of font grid"), std::string::npos) << error;
}

}  // namespace
