// Main memory: the INI layout, the first-fit allocator with its merging and
// growth, the one-word allocator with its three sources, sorting of the
// free ring, the overflow stops, and the memory checker on clean and on
// damaged states.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "fixtures/memory_fixture.h"
#include "fixtures/pool_fixture.h"

namespace {

using memory_fixture::fresh_memory;
using memory_fixture::prepare_for_stop;
using memory_fixture::problem;
using memory_fixture::terminal_to_stderr;

// The free ring from rover: (block, size) pairs.
std::vector<std::pair<pointer, integer>> ring() {
  std::vector<std::pair<pointer, integer>> out;
  pointer p = rover;
  do {
    out.emplace_back(p, blocksize(p));
    p = ringnext(p);
  } while (p != rover && out.size() < 10000);
  return out;
}

using blocks = std::vector<std::pair<pointer, integer>>;


}  // namespace

TEST(MainMemory, IniLayoutHasTheStaticAreaTheFirstBlockAndTheFixedWords) {
  fresh_memory(3000);
  EXPECT_EQ(problem(), "clean");
  EXPECT_EQ(rover, 20);
  EXPECT_EQ(blocksize(rover), 1000);
  EXPECT_EQ(ringnext(rover), rover);
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(himemmin, 2986);
  EXPECT_EQ(memend, 3000);
  EXPECT_EQ(avail, null);
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(dynused, 15);

  struct spec_case {
    pointer p;
    quarterword stretch_order, shrink_order;
    scaled stretch, shrink;
  };
  const spec_case specs[] = {{staticmem::zeroglue, 0, 0, 0, 0},
                             {staticmem::filglue, 1, 0, 65536, 0},
                             {staticmem::fillglue, 2, 0, 65536, 0},
                             {staticmem::stretchshrinkglue, 1, 1, 65536, 65536},
                             {staticmem::negfilglue, 1, 0, -65536, 0}};
  for (const auto& c : specs) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(gluerefcount(c.p), null + 1);
    EXPECT_EQ(stretchorder(c.p), c.stretch_order);
    EXPECT_EQ(shrinkorder(c.p), c.shrink_order);
    EXPECT_EQ(specwidth(c.p), 0);
    EXPECT_EQ(stretch(c.p), c.stretch);
    EXPECT_EQ(shrink(c.p), c.shrink);
  }

  EXPECT_EQ(info(omittemplate()), 4095 + 10519);
  EXPECT_EQ(link(endspan()), 256);
  EXPECT_EQ(info(endspan()), null);
  EXPECT_EQ(type(activehead()), 1);
  EXPECT_EQ(linenumber(activehead()), 268435455);
  EXPECT_EQ(subtype(pageinshead()), 255);
  EXPECT_EQ(type(pageinshead()), 1);
  EXPECT_EQ(link(pageinshead()), pageinshead());
  EXPECT_EQ(type(pagehead()), 10);
  for (pointer p : {contribhead(), temphead(), holdhead(), adjusthead(), alignhead(), emptylist(),
                    scratchword(), backuphead(), preadjusthead()}) {
    EXPECT_EQ(link(p), null) << p;
    EXPECT_EQ(info(p), null) << p;
  }
  EXPECT_EQ(preadjusthead(), himemmin);
}

// Requests against a fresh memory whose only free block is 20..1019.
TEST(MainMemory, FirstFitCutsFromTheTopMergesAndGrows) {
  struct fit_case {
    const char* name;
    pointer top;
    integer request;
    pointer node;
    pointer lomemmax_after;
    blocks ring_after;
  };
  const fit_case cases[] = {
      {"small request cut from the top of the block", 100000, 10, 1010, 1020, {{20, 990}}},
      {"remainder of two words is kept", 100000, 998, 22, 1020, {{20, 2}}},
      // The only block is never handed out whole: the region grows by 1000
      // words, and the new block (the old sentinel) fits exactly.
      {"exact fit of the only block grows the region", 100000, 1000, 1020, 2020, {{20, 1000}}},
      // A one-word remainder has no room for the ring links; after the
      // growth the first block absorbs the new one and is cut from the top.
      {"one-word remainder is never split off", 100000, 999, 1021, 2020, {{20, 1001}}},
      // Close to the one-word region the growth is half the gap plus one:
      // 2986 - 1020 = 1966 < 1998, so lomemmax = 1020 + 1 + 983.
      {"growth near the one-word region is half the gap", 3000, 1000, 1004, 2004, {{20, 984}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_memory(c.top);
    const pointer p = zgetnode(c.request);
    EXPECT_EQ(p, c.node);
    EXPECT_EQ(link(p), null);
    EXPECT_EQ(lomemmax, c.lomemmax_after);
    EXPECT_EQ(ring(), c.ring_after);
    EXPECT_EQ(varused, 20 + c.request);
    EXPECT_EQ(problem(), "clean");
  }
}

TEST(MainMemory, FreeingLinksBeforeRoverAndLaterSearchesMerge) {
  fresh_memory(100000);
  const pointer a = zgetnode(100);
  const pointer b = zgetnode(100);
  const pointer c = zgetnode(790);
  EXPECT_EQ(a, 920);
  EXPECT_EQ(b, 820);
  EXPECT_EQ(c, 30);  // leaves 20..29
  zfreenode(b, 100);
  zfreenode(a, 100);
  // No merging on free: three blocks, each new one just before rover.
  EXPECT_EQ(ring(), (blocks{{20, 10}, {820, 100}, {920, 100}}));
  EXPECT_EQ(varused, 810);
  EXPECT_EQ(problem(), "clean");
  // The walk from rover passes 20 (too small), reaches 820, which absorbs
  // its free neighbour 920, and is cut from the top; rover stays there.
  const pointer d = zgetnode(150);
  EXPECT_EQ(d, 870);
  EXPECT_EQ(rover, 820);
  EXPECT_EQ(ring(), (blocks{{820, 50}, {20, 10}}));
  EXPECT_EQ(lomemmax, 1020);
  EXPECT_EQ(problem(), "clean");
  zfreenode(c, 790);
  zfreenode(d, 150);
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(problem(), "clean");
}

TEST(MainMemory, MergeOnlyRequestReturnsTheEmptyFlagWithNeighboursMerged) {
  fresh_memory(100000);
  std::vector<pointer> nodes;
  for (int k = 0; k < 10; ++k) nodes.push_back(zgetnode(50));
  const pointer keep = nodes[4];
  for (pointer p : nodes)
    if (p != keep) zfreenode(p, 50);
  const pointer lo = lomemmax;
  EXPECT_EQ(zgetnode(merge_only_request), 268435455);
  EXPECT_EQ(lomemmax, lo);  // nothing grows
  // Two free runs remain around the node still in use: below it 20..keep-1,
  // above it keep+50..1019.
  auto r = ring();
  std::sort(r.begin(), r.end());
  EXPECT_EQ(r, (blocks{{20, keep - 20}, {keep + 50, 1020 - keep - 50}}));
  EXPECT_EQ(varused, 70);
  EXPECT_EQ(problem(), "clean");
}

TEST(MainMemory, SortavailOrdersTheRingByAddressFromRover) {
  fresh_memory(100000);
  std::vector<pointer> nodes;
  for (int k = 0; k < 12; ++k) nodes.push_back(zgetnode(30 + k));
  // Free every other node in a scrambled order, so that no two are adjacent.
  for (int k : {7, 1, 9, 5, 3}) zfreenode(nodes[k], 30 + k);
  sortavail();
  const auto r = ring();
  ASSERT_EQ(r.size(), 6u);
  for (size_t k = 1; k < r.size(); ++k) EXPECT_LT(r[k - 1].first, r[k].first);
  EXPECT_EQ(rover, r.front().first);
  EXPECT_EQ(problem(), "clean");  // both links agree all the way round

  // Adjacent free blocks are merged before sorting: 10 absorbs 9 and 1 absorbs 0.
  zfreenode(nodes[10], 40);
  zfreenode(nodes[0], 30);
  sortavail();
  const auto merged = ring();
  ASSERT_EQ(merged.size(), 6u);
  for (size_t k = 1; k < merged.size(); ++k) EXPECT_LT(merged[k - 1].first, merged[k].first);
  EXPECT_EQ(problem(), "clean");
}

TEST(MainMemory, OneWordNodesComeFromAvailThenAboveMemendThenBelowHimemmin) {
  fresh_memory(3000, 2);
  EXPECT_EQ(memend, 3000);
  const pointer a = getavail();
  const pointer b = getavail();
  EXPECT_EQ(a, 3001);  // extra top memory first
  EXPECT_EQ(b, 3002);
  EXPECT_EQ(memend, 3002);
  const pointer c = getavail();
  EXPECT_EQ(c, 2985);  // then himemmin moves down
  EXPECT_EQ(himemmin, 2985);
  EXPECT_EQ(link(c), null);
  EXPECT_EQ(dynused, 18);
  setlink(a, b);
  setlink(b, c);
  zflushlist(a);
  EXPECT_EQ(avail, a);
  EXPECT_EQ(dynused, 15);
  EXPECT_EQ(problem(), "clean");
  setinfo(a, 1234);
  EXPECT_EQ(getavail(), a);  // the free list comes first
  EXPECT_EQ(info(a), 1234);  // info is left as it was
  EXPECT_EQ(avail, b);
  zflushlist(null);
  EXPECT_EQ(avail, b);
  EXPECT_EQ(dynused, 16);
}

TEST(MainMemory, InlineOneWordTrafficKeepsTheCounts) {
  fresh_memory(3000);
  const pointer p = getavail();
  freeavail(p);
  EXPECT_EQ(avail, p);
  EXPECT_EQ(fastgetavail(), p);
  EXPECT_EQ(link(p), null);
  EXPECT_EQ(dynused, 16);
  EXPECT_EQ(problem(), "clean");
}

TEST(MainMemory, ExtraBottomMemoryBecomesOneMoreFreeBlock) {
  memmin = -100;
  memtop = memmax = 3000;
  allocate_main_memory();
  initialize_memory_ini();
  link_extra_bottom_memory();
  EXPECT_EQ(info(memmin), null);
  EXPECT_EQ(link(memmin), null);
  EXPECT_EQ(problem(), "clean");
  auto r = ring();
  std::sort(r.begin(), r.end());
  EXPECT_EQ(r, (blocks{{-99, 99}, {20, 1000}}));
  // The low block serves requests like any other.
  EXPECT_EQ(zgetnode(1000), 20);  // not the only block: an exact fit takes it whole
  EXPECT_EQ(rover, -99);
  const pointer low = zgetnode(90);
  EXPECT_EQ(low, -90);
  zfreenode(low, 90);
  EXPECT_EQ(problem(), "clean");
}

TEST(MainMemory, CheckerStaysCleanThroughRandomAllocationAndRelease) {
  fresh_memory(30000);
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::vector<std::pair<pointer, integer>> live;
  std::vector<pointer> words;
  for (int step = 0; step < 4000; ++step) {
    const uint32_t what = next(10);
    if (what < 4) {
      const integer s = 2 + static_cast<integer>(next(40));
      live.emplace_back(zgetnode(s), s);
    } else if (what < 7 && !live.empty()) {
      const size_t k = next(static_cast<uint32_t>(live.size()));
      zfreenode(live[k].first, live[k].second);
      live.erase(live.begin() + static_cast<long>(k));
    } else if (what < 9) {
      words.push_back(getavail());
    } else if (!words.empty()) {
      freeavail(words.back());
      words.pop_back();
    }
    if (step % 500 == 0) {
      ASSERT_EQ(problem(), "clean") << "step " << step;
    }
  }
  ASSERT_EQ(problem(), "clean");
  for (auto [p, s] : live) zfreenode(p, s);
  for (pointer p : words) freeavail(p);
  EXPECT_EQ(varused, 20);
  EXPECT_EQ(dynused, 15);
  EXPECT_EQ(problem(), "clean");
  sortavail();
  EXPECT_EQ(problem(), "clean");
}

TEST(MainMemory, CheckerCatchesDamage) {
  struct damage_case {
    const char* name;
    void (*plant)();
    const char* expected;  // start of the description
  };
  static pointer p;
  const damage_case cases[] = {
      {"variable-size node freed twice",
       [] {
         p = zgetnode(10);
         zfreenode(p, 10);
         zfreenode(p, 10);
       },
       "ring links disagree"},
      {"block freed over a free neighbour (overlap)",
       [] {
         const pointer a = zgetnode(10);
         const pointer b = zgetnode(10);  // just below a
         zfreenode(a, 10);
         zfreenode(b, 12);  // two words too many: reaches into a
       },
       "word free twice"},
      {"one-word node freed twice",
       [] {
         p = getavail();
         freeavail(p);
         freeavail(p);
       },
       "one-word node freed twice"},
      {"node with a free flag outside the ring", [] { setlink(zgetnode(10), emptyflag); },
       "free block missing from the ring"},
      {"one-word node lost without the count", [] { p = getavail(); --dynused; }, "one-word usage"},
      {"sentinel overwritten", [] { setlink(lomemmax, 5); }, "sentinel"},
      {"ring link broken", [] { setringprev(ringnext(rover), ringnext(rover) + 1); }, "ring links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_memory(3000);
    zgetnode(5);  // something in use besides the static area
    c.plant();
    EXPECT_EQ(problem().rfind(c.expected, 0), 0u) << problem();
  }
}

TEST(MainMemoryDeathTest, VariableSizeOverflowStopsWithTheTotalSize) {
  prepare_for_stop();
  fresh_memory(3000);
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        for (;;) zgetnode(500);
      },
      testing::ExitedWithCode(1), "Engine table full \\[main memory size=3001\\]");
}

TEST(MainMemoryDeathTest, OneWordOverflowShowsTheRunawayTextFirst) {
  prepare_for_stop();
  fresh_memory(3000, 5);
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        scannerstatus = scanstatus::defining;  // a definition is being absorbed
        defref = getavail();
        for (;;) getavail();
      },
      testing::ExitedWithCode(1), "Unfinished definition\\?[^!]*! Engine table full \\[main memory size=3006\\]");
}
