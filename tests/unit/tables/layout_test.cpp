// The memory word's views and the layout's program-dependent locations.
#include <gtest/gtest.h>

#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"

// Checks that the views of a memory word overlap as intended and survive a round trip, and that
// the token parameter locations fit between their neighbours. The type fills the upper 16 bits of
// the info half and the subtype the lower: -2 becomes FFFE without disturbing 1234.
TEST(MemWord, QuartersShareTheInfoHalf) {
  memword w;
  w.settype(0x1234);
  w.setsubtype(-2);
  EXPECT_EQ(w.type(), 0x1234);
  EXPECT_EQ(w.subtype(), -2);
  EXPECT_EQ(w.info(), static_cast<int32_t>(0x1234FFFEu));
  w.setlink(-268435455);
  EXPECT_EQ(w.link(), -268435455);
}

TEST(MemWord, ByteQuartersStartAtTheMostSignificantByte) {
  memword w;
  w.setint(0x01020304);
  EXPECT_EQ(w.b(0), 1);
  EXPECT_EQ(w.b(3), 4);
  w.setb(1, 0xFF);
  EXPECT_EQ(w.intval(), 0x01FF0304);
}

TEST(MemWord, GlueRatioAndFormatBitsRoundTrip) {
  memword w;
  // -1.5 is exact in binary, so comparing for equality is sound.
  w.setgr(-1.5);
  EXPECT_EQ(w.gr(), -1.5);
  const memword v = memword::from_format_bits(w.to_format_bits());
  EXPECT_EQ(v.infohalf, w.infohalf);
  EXPECT_EQ(v.linkhalf, w.linkhalf);
}

TEST(Layout, TokenParametersOfBothPrograms) {
  EXPECT_EQ(layout::toks_par_loc(0), layout::toks_par_base);
  EXPECT_EQ(layout::toks_par_loc(12) + 1, layout::toks_base);
  if (layout::extended) {
    EXPECT_EQ(layout::toks_par_loc(8), 13069);
  } else {
    EXPECT_EQ(layout::toks_par_loc(7), 13064);
    EXPECT_EQ(layout::toks_par_loc(9), 13065);  // no parameter 8: no collision
  }
}
