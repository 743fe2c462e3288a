// Nodes: the constructors, reference counting of glue specifications,
// token lists and action nodes, and the release and copy of lists holding
// every node kind, checked against the memory checker and the usage
// counters; the depth-first order of both walks against plain recursive
// versions; a million nested boxes; and the internal-error stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/check.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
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

// The usage counters at a point, to compare with later.
struct usage {
  // The default initialisers read the live counters when an object is made, so `const usage
  // before;` is a snapshot of that moment and `usage()` in a comparison reads the current values.
  integer var = varused, dyn = dynused;
  bool operator==(const usage&) const = default;
};
// Lets a failed comparison print both counters, as in 20&15, with variable-size words first and
// one-word nodes second.
std::ostream& operator<<(std::ostream& o, const usage& u) { return o << u.var << "&" << u.dyn; }

// A shared token list with n tokens and a count of null (one reference).
pointer toklist(int n) {
  // Takes n + 1 one-word nodes: a head that holds only the reference count, then the tokens 300,
  // 301 and so on. With n = 0 the head stands alone.
  const pointer r = getavail();
  settokenrefcount(r, null);
  pointer t = r;
  for (int k = 0; k < n; ++k) {
    const pointer q = getavail();
    setinfo(q, 300 + k);
    setlink(t, q);
    t = q;
  }
  return r;
}

// znewspec gives the copy a count of null, which means one reference. The caller holds that
// reference and must store it in a node or delete it.
pointer freshspec(scaled w) {
  const pointer s = znewspec(staticmem::zeroglue);
  setspecwidth(s, w);
  return s;
}

pointer ch(int c) { return znewcharnode(1, static_cast<quarterword>(c)); }

// Joins nodes or whole lists in the order given; an empty argument list gives null. An entry must
// not be null itself, because the search for its end reads its link.
pointer chain(std::initializer_list<pointer> nodes) {
  pointer first = null, last = null;
  for (pointer p : nodes) {
    // An entry may already be a list, so last moves on to its final node before the next entry is
    // attached. Otherwise that setlink would cut off the rest of the entry.
    if (first == null) first = p; else setlink(last, p);
    last = p;
    while (link(last) != null) last = link(last);
  }
  return first;
}

// Fills the fields with values that differ from those of newnullbox, so that a copy that drops one
// shows up in render. The box takes over the list.
pointer box(quarterword t, pointer list) {
  const pointer b = newnullbox();
  settype(b, t);
  setwidth(b, 100);
  setdepth(b, 20);
  setheight(b, 30);
  setshiftamount(b, 4);
  setlistptr(b, list);
  setgluesign(b, gluesigns::stretching);
  setglueorder(b, glueorders::fill);
  // 0.25 has an exact binary form, so render turns it into 250 without a rounding error.
  setglueset(b, 0.25);
  return b;
}

// Makes a whatsit of the size the engine itself reports for the kind, so that a release with that
// size balances varused.
pointer whatsit(quarterword kind) {
  const integer size = whatsitsize(kind);
  const pointer p = zgetnode(size);
  // The first word is left out because zgetnode has set its link to null and the type and subtype
  // follow below. The others are cleared because render prints every one of them, including those
  // the caller doesn't set.
  for (integer k = 1; k < size; ++k) zmem[p + k] = memword{};
  settype(p, nodetype::whatsit);
  setsubtype(p, kind);
  return p;
}

// The action takes over the token lists passed in and starts with a count of null, that is one
// reference. When named is nonzero the id is a token list too; otherwise it is a plain number.
pointer action(quarterword kind, quarterword named, halfword id, pointer file, pointer tokens) {
  const pointer a = zgetnode(words::action);
  setactiontype(a, kind);
  setactionnamed(a, named);
  setactionid(a, id);
  setactionfile(a, file);
  setactionnewwindow(a, 0);
  setactiontokens(a, tokens);
  setactionrefcount(a, null);
  return a;
}

// What a list holds, in a canonical text: every field of every node, the
// sublists inline, shared objects by their pointer.
std::string render(pointer p) {
  // Sublists are rendered by content because a copy has its own nodes for them, while shared
  // objects appear as addresses. Equal texts therefore mean equal structure and the very same
  // shared objects.
  std::string out;
  auto num = [&](long v) { out += std::to_string(v) + ","; };
  for (; p != null; p = link(p)) {
    if (ischarnode(p)) {
      out += "c";
      num(font(p));
      num(character(p));
      continue;
    }
    out += "<" + std::to_string(type(p)) + "/" + std::to_string(subtype(p)) + ":";
    switch (type(p)) {
      case nodetype::hlist: case nodetype::vlist: case nodetype::unset:
        for (integer k = 1; k <= 4; ++k) num(wordint(p + k));
        num(glueorder(p));
        num(gluesign(p));
        // The ratio is scaled by 1000 and cut to an integer, so differences below a thousandth
        // don't show.
        num(static_cast<long>(glueset(p) * 1000));
        out += "[" + render(listptr(p)) + "]";
        break;
      case nodetype::rule: num(width(p)); num(depth(p)); num(height(p)); break;
      case nodetype::ins:
        num(floatcost(p)); num(depth(p)); num(height(p)); num(splittopptr(p));
        out += "[" + render(insptr(p)) + "]";
        break;
      // The token list is given by its address: a copy that duplicated the tokens instead of
      // sharing them would render differently.
      case nodetype::mark: num(markclass(p)); num(markptr(p)); break;
      case nodetype::adjust: out += "[" + render(adjustptr(p)) + "]"; break;
      case nodetype::ligature:
        num(font(ligchar(p))); num(character(ligchar(p)));
        out += "[" + render(ligptr(p)) + "]";
        break;
      case nodetype::disc:
        out += "[" + render(prebreak(p)) + "][" + render(postbreak(p)) + "]";
        break;
      case nodetype::math: case nodetype::kern: num(width(p)); break;
      case nodetype::penalty: num(penalty(p)); break;
      case nodetype::glue:
        num(glueptr(p));
        out += "[" + render(leaderptr(p)) + "]";
        break;
      case nodetype::whatsit:
        // The kinds lay out their words differently, so each word after the first is printed as
        // its two halves. This needs no case per kind, but it relies on whatsit() having cleared
        // the words.
        for (integer k = 1; k < whatsitsize(subtype(p)); ++k) {
          num(info(p + k));
          num(link(p + k));
        }
        break;
      default: out += "?"; break;
    }
    out += ">";
  }
  return out;
}

// Every node of a list and its sublists (not the shared objects).
void collect(pointer p, std::set<pointer>& nodes) {
  // Recursion goes one level deeper for each nested sublist, so this suits shallow lists only.
  // Shared specifications, token lists and actions are left out because a list and its copy are
  // meant to have them in common.
  for (; p != null; p = link(p)) {
    nodes.insert(p);
    if (ischarnode(p)) continue;
    switch (type(p)) {
      case nodetype::hlist: case nodetype::vlist: case nodetype::unset:
        collect(listptr(p), nodes); break;
      case nodetype::ins: collect(insptr(p), nodes); break;
      case nodetype::adjust: case nodetype::ligature: collect(link(ligchar(p)), nodes); break;
      case nodetype::disc: collect(prebreak(p), nodes); collect(postbreak(p), nodes); break;
      case nodetype::glue: collect(leaderptr(p), nodes); break;
      default: break;
    }
  }
}

// The shared objects that a zoo's nodes own, one reference each.
struct owned_refs {
  // These vectors only note addresses and add no reference, so the counts that expect_counts reads
  // are those of the owning nodes alone.
  std::vector<pointer> glue, tokens, actions;
};

// A list with a node of every kind that can be copied, each owning its own
// glue specifications, token lists and action nodes (one reference each).
pointer build_zoo(owned_refs& refs) {
  // The three helpers record an object and pass it on with its single reference. A node that
  // stores the result directly becomes the owner, with no count to raise.
  auto t = [&](int n) { const pointer r = toklist(n); refs.tokens.push_back(r); return r; };
  auto g = [&](scaled w) { const pointer s = freshspec(w); refs.glue.push_back(s); return s; };
  auto a = [&](pointer x) { refs.actions.push_back(x); return x; };

  // Insertions, marks and adjustments are built by hand from zgetnode, which sets the link to
  // null; the fields that the walks and render read are filled in here.
  const pointer ins = zgetnode(words::ins);
  settype(ins, nodetype::ins);
  setsubtype(ins, 7);
  setfloatcost(ins, 77);
  setdepth(ins, 5);
  setheight(ins, 6);
  setinsptr(ins, chain({znewpenalty(-50), box(nodetype::vlist, null)}));
  // The pointer is stored without raising the count, so the insertion takes over the one reference
  // that g() created.
  setsplittopptr(ins, g(11));

  const pointer mark = zgetnode(words::mark);
  settype(mark, nodetype::mark);
  setsubtype(mark, 0);
  setmarkclass(mark, 3);
  setmarkptr(mark, t(2));

  const pointer adjust = zgetnode(words::adjust);
  settype(adjust, nodetype::adjust);
  setsubtype(adjust, 1);
  setadjustptr(adjust, chain({newrule(), znewkern(3)}));

  const pointer disc = newdisc();
  setreplacecount(disc, 2);
  setprebreak(disc, chain({ch('-')}));
  setpostbreak(disc, chain({ch('x'), znewkern(-2)}));

  const pointer leaders = znewglue(g(12));
  setsubtype(leaders, gluesub::aligned_leaders);
  setleaderptr(leaders, box(nodetype::hlist, chain({ch('.')})));
  zdeleteglueref(glueptr(leaders));  // znewglue added one; the node owns the first

  // The glue inside refers to a static specification that other code may share, so it isn't
  // recorded in refs. Its count rises with znewglue and falls again when the list is released.
  const pointer unset = box(nodetype::unset, chain({znewglue(staticmem::filglue)}));
  setspancount(unset, 2);

  std::vector<pointer> w;
  const pointer open = whatsit(whatsitkind::open);
  // The three name parts are plain numbers, not token lists: a copy has to repeat them and a
  // release must leave them alone.
  setwhatstream(open, 3); setopenname(open, 500); setopenarea(open, 501); setopenext(open, 502);
  w.push_back(open);
  // These three kinds keep their token list in the same field, so one setter serves them all, and
  // each gets a list of its own.
  for (quarterword k : {whatsitkind::write, whatsitkind::special, whatsitkind::literal}) {
    const pointer p = whatsit(k);
    if (k == whatsitkind::literal) setliteralmode(p, 1);
    if (k == whatsitkind::write) setwhatstream(p, 4);
    setwritetokens(p, t(3));
    w.push_back(p);
  }
  // These kinds are given no shared object. The distinct numbers in some of them only serve to
  // reveal a field lost in copying.
  for (quarterword k : {whatsitkind::close, whatsitkind::language, whatsitkind::refobj,
                        whatsitkind::endlink, whatsitkind::endthread, whatsitkind::savepos,
                        whatsitkind::snaprefpoint}) {
    const pointer p = whatsit(k);
    if (k == whatsitkind::close) setwhatstream(p, 9);
    if (k == whatsitkind::refobj) setrefobjnum(p, 9);
    if (k == whatsitkind::language) {
      setwhatlang(p, 2);
      setwhatlhm(p, 2);
      setwhatrhm(p, 3);
    }
    w.push_back(p);
  }
  for (quarterword k : {whatsitkind::refxform, whatsitkind::refximage}) {
    const pointer p = whatsit(k);
    setpdfwidth(p, 10); setpdfheight(p, 20); setpdfdepth(p, 30); setwhatobjnum(p, 44);
    w.push_back(p);
  }
  const pointer annot = whatsit(whatsitkind::annot);
  setpdfwidth(annot, nullflag);
  setannottokens(annot, t(4));
  setannotobjnum(annot, 12);
  w.push_back(annot);
  // The lists of an action belong to the action, whose count is the shared one.
  const std::vector<std::pair<pointer, pointer>> links = {
      {t(1), a(action(actionkind::user, 0, 0, null, toklist(2)))},
      {null, a(action(actionkind::page, 0, 5, toklist(1), toklist(3)))},
      {null, a(action(actionkind::go_to, 1, toklist(2), null, null))},
      {t(2), a(action(actionkind::go_to, 0, 8, toklist(1), null))},
      {null, a(action(actionkind::thread, 0, 9, null, null))}};
  // Two of the five links have attributes and three have null there, so both walks must cope with
  // a missing list as well as with a present one.
  for (auto [attr, act] : links) {
    const pointer p = whatsit(whatsitkind::startlink);
    setpdfwidth(p, 1); setpdfheight(p, 2); setpdfdepth(p, 3);
    setlinkattr(p, attr);
    setlinkaction(p, act);
    w.push_back(p);
  }
  for (bool named : {true, false}) {
    const pointer p = whatsit(whatsitkind::dest);
    setdestview(p, 3);
    setdestnamed(p, named ? 1 : 0);
    // The same field holds a token list or a number, depending on destnamed. The number 17 must
    // not be taken for a pointer whose count is to be raised or lowered.
    setdestid(p, named ? t(2) : 17);
    setdestzoom(p, null);
    w.push_back(p);
  }
  for (quarterword k : {whatsitkind::thread, whatsitkind::startthread}) {
    // Bit 0 of v selects a name and bit 1 attributes: v = 1 is named without attributes, v = 2 is
    // number 33 with attributes, v = 3 has both and v = 0 neither.
    for (int v = 0; v < 4; ++v) {  // named or numbered, with or without attributes
      const pointer p = whatsit(k);
      setthreadnamed(p, v & 1);
      setthreadid(p, (v & 1) ? t(1) : 33);
      setthreadattr(p, (v & 2) ? t(2) : null);
      w.push_back(p);
    }
  }
  // A snap node owns a glue specification, which takes part in the counting just like that of a
  // glue node.
  for (quarterword k : {whatsitkind::snapx, whatsitkind::snapy}) {
    const pointer p = whatsit(k);
    setsnapglueptr(p, g(13));
    w.push_back(p);
  }

  // The first fourteen nodes cover the characters, boxes, and other ordinary kinds; the whatsits
  // gathered in w follow them.
  pointer list = chain({ch('a'), box(nodetype::hlist, chain({ch('b'), znewkern(5)})),
                        box(nodetype::vlist, chain({newrule()})), newrule(), ins, mark, adjust,
                        znewligature(2, 'f', chain({ch('f'), ch('i')})), disc,
                        znewmath(9, mathsub::after), leaders, znewkern(7), znewpenalty(123),
                        unset});
  // Each call walks the list from its start to find the end, which is cheap enough for the 31
  // whatsits added here.
  for (pointer p : w) list = chain({list, p});
  return list;
}

// The extra argument is the number of references beyond the first. After building it is 0, so a
// count must equal null; while one copy exists it is 1, so a count must equal null + 1.
void expect_counts(const owned_refs& refs, halfword extra) {
  for (pointer s : refs.glue) EXPECT_EQ(gluerefcount(s), null + extra) << "glue " << s;
  for (pointer r : refs.tokens) EXPECT_EQ(tokenrefcount(r), null + extra) << "tokens " << r;
  for (pointer a : refs.actions) EXPECT_EQ(actionrefcount(a), null + extra) << "action " << a;
}


}  // namespace

// ---------------------------------------------------------------------------
TEST(Nodes, ConstructorsGiveTheirNodesTheirSizesAndStartValues) {
  fresh_memory(200000);
  struct ctor_case {
    const char* name;
    std::function<pointer()> make;
    integer words;
    // The expected type and subtype, checked separately from the kind's own fields, which the
    // function below examines.
    quarterword type, subtype;
    std::function<void(pointer)> fields;
  };
  const ctor_case cases[] = {
      {"null box", newnullbox, 7, nodetype::hlist, 0,
       [](pointer p) {
         for (integer k = 1; k <= 4; ++k) EXPECT_EQ(wordint(p + k), 0);
         EXPECT_EQ(listptr(p), null);
         EXPECT_EQ(glueorder(p), 0);
         EXPECT_EQ(gluesign(p), 0);
         EXPECT_EQ(glueset(p), 0.0);
       }},
      {"rule", newrule, 4, nodetype::rule, 0,
       [](pointer p) {
         EXPECT_EQ(width(p), -1073741824);
         EXPECT_EQ(depth(p), -1073741824);
         EXPECT_EQ(height(p), -1073741824);
       }},
      {"ligature", [] { return znewligature(3, 'f', ch('g')); }, 2, nodetype::ligature, 0,
       [](pointer p) {
         EXPECT_EQ(font(ligchar(p)), 3);
         EXPECT_EQ(character(ligchar(p)), 'f');
         EXPECT_EQ(character(ligptr(p)), 'g');  // its components, released with it
       }},
      {"discretionary", newdisc, 2, nodetype::disc, 0,
       [](pointer p) {
         EXPECT_EQ(prebreak(p), null);
         EXPECT_EQ(postbreak(p), null);
       }},
      {"math", [] { return znewmath(-7, mathsub::after); }, 2, nodetype::math, 1,
       [](pointer p) { EXPECT_EQ(width(p), -7); }},
      {"kern", [] { return znewkern(65536); }, 2, nodetype::kern, kernsub::normal,
       [](pointer p) { EXPECT_EQ(width(p), 65536); }},
      {"penalty", [] { return znewpenalty(-10000); }, 2, nodetype::penalty, 0,
       [](pointer p) { EXPECT_EQ(penalty(p), -10000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the constructor runs, so the differences below belong to this one node and what
    // it owns.
    const usage before;
    const pointer p = c.make();
    EXPECT_EQ(varused - before.var, c.words);
    // Only the ligature brings a one-word node, the character 'g' passed as its component; the
    // other cases leave the difference at 0. Hence a limit and not an exact value.
    EXPECT_LE(dynused - before.dyn, 1);
    EXPECT_EQ(type(p), c.type);
    EXPECT_EQ(subtype(p), c.subtype);
    EXPECT_EQ(link(p), null);
    c.fields(p);
    zflushnodelist(p);  // released with exactly the size it was made with
    // The release finds the size from the node's type, so a size that disagrees with the
    // constructor's would leave varused off balance.
    EXPECT_EQ(usage(), before);
    EXPECT_EQ(problem(), "clean");
  }

  // A ligature item is returned with its size stated, not through the list release used for the
  // other nodes.
  const pointer item = znewligitem('q');
  EXPECT_EQ(character(item), 'q');
  EXPECT_EQ(ligptr(item), null);
  zfreenode(item, words::ligitem);

  // A character takes a single one-word node with font and character in it, and ischarnode tells
  // it apart from the variable-size nodes.
  const pointer c = znewcharnode(5, 'A');
  EXPECT_TRUE(ischarnode(c));
  EXPECT_EQ(font(c), 5);
  EXPECT_EQ(character(c), 'A');
  zflushnodelist(c);
  EXPECT_EQ(problem(), "clean");
}

TEST(Nodes, GlueNodesCountTheirReferencesToSpecifications) {
  fresh_memory(200000);
  // The parameter glue is looked up in the table of equivalents, which must therefore exist before
  // znewparamglue and znewskipparam are called.
  allocate_eqtb_ini();
  const pointer param = freshspec(65536 * 3);
  setstretch(param, 99);
  setshrinkorder(param, glueorders::fil);
  // Stored without raising the count: the single reference from freshspec now stands for the
  // table's own use of the specification.
  zeqtb[layout::glue_par_loc(layout::gluepar::par_skip)].setlink(param);
  // Taken while param is already allocated. At the end varused must come back to this value when
  // copy is gone, and fall 4 words below it when param goes too.
  const usage before;

  // The new specification takes over the dimensions and orders but not the count, which starts
  // again at null whatever the source has.
  const pointer copy = znewspec(param);
  EXPECT_EQ(gluerefcount(copy), null);
  EXPECT_EQ(specwidth(copy), 65536 * 3);
  EXPECT_EQ(stretch(copy), 99);
  EXPECT_EQ(shrinkorder(copy), glueorders::fil);

  // znewglue adds a reference of its own, so copy now has two: the one it was made with and that
  // of g1.
  const pointer g1 = znewglue(copy);
  EXPECT_EQ(subtype(g1), gluesub::normal);
  EXPECT_EQ(glueptr(g1), copy);
  EXPECT_EQ(leaderptr(g1), null);
  EXPECT_EQ(gluerefcount(copy), null + 1);

  // Here the node shares the parameter's specification, so its count rises. The subtype records
  // the parameter number plus one.
  const pointer g2 = znewparamglue(layout::gluepar::par_skip);
  EXPECT_EQ(subtype(g2), layout::gluepar::par_skip + 1);
  EXPECT_EQ(glueptr(g2), param);
  EXPECT_EQ(gluerefcount(param), null + 1);

  // Unlike znewparamglue, this duplicates the specification and leaves the duplicate in tempptr.
  // It can be changed through tempptr without altering the parameter, whose count stays as it was.
  const pointer g3 = znewskipparam(layout::gluepar::par_skip);
  EXPECT_EQ(subtype(g3), layout::gluepar::par_skip + 1);
  EXPECT_EQ(glueptr(g3), tempptr);
  EXPECT_NE(tempptr, param);
  EXPECT_EQ(gluerefcount(tempptr), null);  // private to the node
  EXPECT_EQ(specwidth(tempptr), 65536 * 3);
  EXPECT_EQ(gluerefcount(param), null + 1);

  // Copying shares the specification; each release gives one reference back.
  const pointer g4 = zcopynodelist(g1);
  EXPECT_EQ(glueptr(g4), copy);
  EXPECT_EQ(gluerefcount(copy), null + 2);
  zflushnodelist(g4);
  EXPECT_EQ(gluerefcount(copy), null + 1);
  // Releasing g1 and g2 lowers two counts, while the specification of g3 has no other owner and is
  // freed with its node. Without that last step varused couldn't return to its starting value.
  zflushnodelist(chain({g1, g2, g3}));
  EXPECT_EQ(gluerefcount(copy), null);  // still there: the copy's own reference
  EXPECT_EQ(gluerefcount(param), null);
  zdeleteglueref(copy);  // count null: one release frees the 4 words
  EXPECT_EQ(varused, before.var);
  zdeleteglueref(param);
  EXPECT_EQ(varused, before.var - 4);
  EXPECT_EQ(problem(), "clean");
}

TEST(Nodes, TokenListReferencesNullCountsAsOne) {
  fresh_memory(200000);
  const usage before;
  const pointer t = toklist(5);
  // Five tokens and the head with the count make six one-word nodes.
  EXPECT_EQ(dynused, before.dyn + 6);
  // Two additions take the count from null to null + 2, that is three references, so three
  // deletions are needed: to null + 1, to null, and the last one frees the list.
  addtokenref(t);
  addtokenref(t);
  zdeletetokenref(t);
  EXPECT_EQ(tokenrefcount(t), null + 1);
  EXPECT_EQ(dynused, before.dyn + 6);
  zdeletetokenref(t);
  EXPECT_EQ(tokenrefcount(t), null);
  zdeletetokenref(t);  // the last reference: count node and tokens released
  EXPECT_EQ(usage(), before);
  EXPECT_EQ(problem(), "clean");
}

TEST(Nodes, ActionNodesReleaseTheirListsAtTheLastReference) {
  fresh_memory(200000);
  struct action_case {
    const char* name;
    // The flags below tell which of the action's fields hold a token list; a field without one
    // gets null, or the number 4 in the case of the id.
    quarterword kind, named;
    bool file, id_list, tokens;
  };
  const action_case cases[] = {
      {"user action with its text", actionkind::user, 0, false, false, true},
      {"page action with file and page view", actionkind::page, 0, true, false, true},
      {"page action without a page view", actionkind::page, 0, false, false, false},
      {"named go-to", actionkind::go_to, 1, false, true, false},
      {"numbered go-to to a file", actionkind::go_to, 0, true, false, false},
      {"named thread to a file", actionkind::thread, 1, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const usage before;
    const pointer a = action(c.kind, c.named, c.id_list ? toklist(2) : 4, c.file ? toklist(3) : null,
                             c.tokens ? toklist(1) : null);
    // With a second reference in place, the first deletion may only lower the count. The second
    // one has to free the node and the lists it owns, skipping those that are null.
    addactionref(a);
    zdeleteactionref(a);
    EXPECT_EQ(actionrefcount(a), null);
    zdeleteactionref(a);
    // Both counters matter: the action itself is a variable-size node, but its lists consist of
    // one-word nodes. A forgotten list would show in dynused alone.
    EXPECT_EQ(usage(), before);
    EXPECT_EQ(problem(), "clean");
  }
}

TEST(Nodes, EveryKindIsCopiedAndReleasedWithoutLeakOrDoubleFree) {
  fresh_memory(200000);
  // Two snapshots are used: this one from before the list and its shared objects exist, and built
  // from after, to which the counters must return once the copy is gone.
  const usage start;
  owned_refs refs;
  const pointer list = build_zoo(refs);
  const std::string before = render(list);
  const usage built;
  ASSERT_EQ(problem(), "clean");
  // Confirms the starting point: build_zoo must leave exactly one reference on each recorded
  // object, or the later counts would prove nothing.
  expect_counts(refs, 0);

  const pointer copy = zcopynodelist(list);
  EXPECT_EQ(render(copy), before);
  std::set<pointer> a, b;
  // Equal text can't show whether a sublist was really duplicated, since it is rendered by
  // content. The two address sets must therefore have no node in common.
  collect(list, a);
  collect(copy, b);
  for (pointer p : b) EXPECT_EQ(a.count(p), 0u) << "node shared by the copy: " << p;
  expect_counts(refs, 1);  // one more reference to everything shared
  EXPECT_EQ(problem(), "clean");

  zflushnodelist(copy);
  EXPECT_EQ(usage(), built);
  expect_counts(refs, 0);
  EXPECT_EQ(render(list), before);  // the original is untouched
  EXPECT_EQ(problem(), "clean");

  zflushnodelist(list);
  // The zoo held the only references to its shared objects, so its release has to free them as
  // well, and not merely lower their counts.
  EXPECT_EQ(usage(), start);
  EXPECT_EQ(problem(), "clean");
}

TEST(Nodes, CopyOfNullIsNullAndLeavesTheCounts) {
  fresh_memory(200000);
  // A copy may borrow a one-word head while it works; comparing the counters shows that nothing is
  // kept for an empty list.
  const usage before;
  EXPECT_EQ(zcopynodelist(null), null);
  EXPECT_EQ(usage(), before);
  zflushnodelist(null);
  EXPECT_EQ(usage(), before);
}

TEST(Nodes, CopiedLinkStartSharesItsActionNode) {
  fresh_memory(200000);
  const usage start;
  // The action's single reference passes to the node p below, so no deletion by hand is needed at
  // the end.
  const pointer act = action(actionkind::user, 0, 0, null, toklist(3));
  const pointer p = whatsit(whatsitkind::startlink);
  setlinkattr(p, null);
  setlinkaction(p, act);
  const pointer q = zcopynodelist(p);
  EXPECT_EQ(linkaction(q), act);
  EXPECT_EQ(actionrefcount(act), null + 1);
  zflushnodelist(q);  // only lowers the action's count
  EXPECT_EQ(actionrefcount(act), null);
  // The token list belongs to the action and not to the links. Copying the link therefore leaves
  // this count at one reference.
  EXPECT_EQ(tokenrefcount(actiontokens(act)), null);
  // Now the last reference goes, which frees the action node together with its token list.
  zflushnodelist(p);
  EXPECT_EQ(usage(), start);
  EXPECT_EQ(problem(), "clean");
}

TEST(Nodes, MathListsAreReleasedWithEveryFieldTheyOwn) {
  fresh_memory(200000);
  const usage start;
  auto noad = [](quarterword t, integer size) {
    const pointer p = zgetnode(size);
    // Cleared words give the nucleus, superscript and subscript the field kind 0, which marks an
    // empty field. The release then follows just the fields set by the test.
    for (integer k = 1; k < size; ++k) zmem[p + k] = memword{};
    settype(p, t);
    setsubtype(p, 0);
    return p;
  };
  // A small noad used as sub-list material. Its nucleus is a math character, so it owns nothing
  // beyond its own words.
  auto ord_with_char = [&] {
    const pointer p = noad(nodetype::ordinary, words::noad);
    setmathtype(nucleus(p), mathfieldkind::mathchar);
    setfam(nucleus(p), 1);
    setcharacter(nucleus(p), 'x');
    return p;
  };
  // An ordinary noad with a box nucleus, a sub-list superscript and a
  // math-character subscript (which owns nothing).
  const pointer ord = noad(nodetype::ordinary, words::noad);
  setmathtype(nucleus(ord), mathfieldkind::subbox);
  setinfo(nucleus(ord), box(nodetype::hlist, chain({ch('y')})));
  setmathtype(supscr(ord), mathfieldkind::submlist);
  setinfo(supscr(ord), ord_with_char());
  setmathtype(subscr(ord), mathfieldkind::mathtextchar);
  // This is a character code stored where other field kinds keep a pointer. Following it during
  // the release would walk into unrelated memory.
  setinfo(subscr(ord), 0x0102);

  const pointer frac = noad(nodetype::fraction, words::fraction);
  setthickness(frac, defaultcode);
  setmathtype(numerator(frac), mathfieldkind::submlist);
  setinfo(numerator(frac), ord_with_char());
  setmathtype(denominator(frac), mathfieldkind::submlist);
  // A sub-list of two noads, so that a release stopping after the first one would leave words in
  // use.
  setinfo(denominator(frac), chain({ord_with_char(), ord_with_char()}));

  const pointer rad = noad(nodetype::radical, words::radical);
  setmathtype(nucleus(rad), mathfieldkind::submlist);
  setinfo(nucleus(rad), ord_with_char());
  setsmallfam(radicaldelimiter(rad), 3);

  const pointer acc = noad(nodetype::accent, words::accent);
  setmathtype(nucleus(acc), mathfieldkind::subbox);
  setinfo(nucleus(acc), newnullbox());

  const pointer style = noad(nodetype::style, words::style);
  const pointer choice = noad(nodetype::choice, words::choice);
  // All four lists are set explicitly, since the release looks at each of them; one is null and
  // one has two nodes, to cover both ends.
  setdisplaymlist(choice, ord_with_char());
  settextmlist(choice, null);
  setscriptmlist(choice, chain({ord_with_char(), noad(nodetype::style, words::style)}));
  setscriptscriptmlist(choice, ord_with_char());

  pointer list = chain({noad(nodetype::leftdelim, words::noad), ord, frac, rad, acc, style, choice,
                        noad(nodetype::center_on_axis, words::noad), noad(nodetype::rightdelim, words::noad),
                        znewkern(4)});
  // Runs through the consecutive type numbers so that the remaining noads of ordinary size take
  // part too. Radicals and fractions are skipped because they need larger nodes, and both are
  // already in the list.
  for (quarterword t = nodetype::largeop; t <= nodetype::overline; ++t)
    if (t != nodetype::radical && t != nodetype::fraction) list = chain({list, noad(t, words::noad)});
  zflushnodelist(list);
  EXPECT_EQ(usage(), start);
  EXPECT_EQ(problem(), "clean");
}

// Plain recursive versions of both walks, for the kinds of the order test.
namespace {
// The order of the calls is the point here: each freed block goes just before rover, so the final
// ring records the sequence in which nodes were released.
void reference_flush(pointer p) {
  while (p != null) {
    // The link is read first because freeing p overwrites its words.
    const pointer q = link(p);
    if (ischarnode(p)) {
      freeavail(p);
    } else {
      switch (type(p)) {
        case nodetype::hlist: case nodetype::vlist:
          reference_flush(listptr(p)); zfreenode(p, words::box); break;
        case nodetype::ins:
          // The sublist goes before the specification here, but for glue nodes the specification
          // goes first. Swapping either pair would change the ring if the specification is freed
          // at that point.
          reference_flush(insptr(p)); zdeleteglueref(splittopptr(p)); zfreenode(p, words::ins); break;
        case nodetype::disc:
          reference_flush(prebreak(p)); reference_flush(postbreak(p)); zfreenode(p, words::disc); break;
        case nodetype::glue:
          zdeleteglueref(glueptr(p)); reference_flush(leaderptr(p)); zfreenode(p, words::glue); break;
        default: zfreenode(p, words::small); break;  // kerns
      }
    }
    p = q;
  }
}

pointer reference_copy(pointer p) {
  // A temporary head lets the first node be attached like the others. For an empty list its link
  // ends up null, and that is what gets returned.
  const pointer h = getavail();
  pointer q = h;
  for (; p != null; p = link(p)) {
    pointer r;
    if (ischarnode(p)) {
      r = getavail();
      // The whole word is copied, old link included. That link is replaced when the next node is
      // attached, or by the final setlink for the last one.
      zmem[r] = zmem[p];
    } else {
      switch (type(p)) {
        case nodetype::hlist: case nodetype::vlist:
          r = zgetnode(words::box); copywords(r, p, words::box);
          // The node is allocated before its sublist is copied, and addresses depend on this
          // order. The copied pointer still names the source's sublist until it is replaced here.
          setlistptr(r, reference_copy(listptr(p))); break;
        case nodetype::ins:
          r = zgetnode(words::ins); copywords(r, p, words::ins);
          addglueref(splittopptr(p)); setinsptr(r, reference_copy(insptr(p))); break;
        case nodetype::disc:
          r = zgetnode(words::disc); copywords(r, p, words::disc);
          setprebreak(r, reference_copy(prebreak(p))); setpostbreak(r, reference_copy(postbreak(p)));
          break;
        case nodetype::glue:
          r = zgetnode(words::glue); copywords(r, p, words::glue);
          addglueref(glueptr(p)); setleaderptr(r, reference_copy(leaderptr(p))); break;
        default: r = zgetnode(words::small); copywords(r, p, words::small); break;
      }
    }
    setlink(q, r);
    q = r;
  }
  // Needed because the last node may still carry a link copied along with its words, and because
  // the head must have a null link if nothing was copied.
  setlink(q, null);
  q = link(h);
  freeavail(h);
  return q;
}

// A nested list of boxes, insertions, discretionaries, leaders and characters.
pointer nested(int depth) {
  // Each level contains five lists of the level below plus seven nodes of its own. Starting from 2
  // nodes, depth 1 has 17, depth 2 has 92 and depth 3 has 467.
  if (depth == 0) return chain({ch('a'), znewkern(1)});
  const pointer ins = zgetnode(words::ins);
  settype(ins, nodetype::ins);
  setinsptr(ins, nested(depth - 1));
  setsplittopptr(ins, freshspec(depth));
  const pointer d = newdisc();
  setprebreak(d, nested(depth - 1));
  setpostbreak(d, chain({ch('b'), nested(depth - 1)}));
  const pointer g = znewglue(staticmem::filglue);
  setleaderptr(g, box(nodetype::vlist, nested(depth - 1)));
  // A braced list is evaluated from left to right, so the allocations happen in a fixed order and
  // both passes of the order test start from identical memory.
  return chain({box(nodetype::hlist, nested(depth - 1)), ch('c'), ins, d, g});
}

// Addresses of a list's nodes, sorted.
void addresses(pointer p, std::vector<pointer>& out) {
  // The set removes the traversal order, so what is compared later is which addresses were used.
  std::set<pointer> s;
  collect(p, s);
  out.assign(s.begin(), s.end());
}
}  // namespace

TEST(Nodes, ReleaseAndCopyFollowTheDepthFirstOrder) {
  // The same structure in the same fresh memory, walked by the engine and by
  // the plain recursive walks, must leave the same free ring and the same
  // addresses: the explicit stack changes nothing about the order.
  std::vector<pointer> engine_copy, plain_copy;
  std::vector<pointer> engine_ring, plain_ring;
  // Pass 0 uses the engine's walks and pass 1 the recursive ones. Fresh memory each time makes
  // addresses comparable between the passes.
  for (int pass = 0; pass < 2; ++pass) {
    fresh_memory(200000);
    const pointer list = nested(3);
    const pointer copy = pass == 0 ? zcopynodelist(list) : reference_copy(list);
    addresses(copy, pass == 0 ? engine_copy : plain_copy);
    if (pass == 0) zflushnodelist(copy); else reference_flush(copy);
    auto& ringv = pass == 0 ? engine_ring : plain_ring;
    // The ring is recorded from rover in link order and not sorted, since its sequence is what
    // reveals the order of the releases.
    pointer p = rover;
    do {
      ringv.push_back(p);
      p = ringnext(p);
    } while (p != rover);
    EXPECT_EQ(problem(), "clean");
  }
  EXPECT_EQ(engine_copy, plain_copy);
  EXPECT_EQ(engine_ring, plain_ring);
  // Guards against an empty proof: with just a few free blocks, two different release orders could
  // easily give equal rings.
  EXPECT_GT(engine_ring.size(), 100u);
}

TEST(Nodes, MillionNestedBoxesAreCopiedAndReleasedWithoutRecursion) {
  constexpr int depth = 1000000;
  // A box takes 7 words, so the original and its copy need 14 million; the head words add about
  // one million more while copying, which leaves some room to spare.
  fresh_memory(16500000);  // two million boxes, and a head word per level while copying
  const usage start;
  pointer p = chain({ch('z')});
  // Each step wraps the list so far in one more box, alternating between the two kinds, so the
  // last box made is the outermost.
  for (int k = 0; k < depth; ++k) p = box(k % 2 ? nodetype::vlist : nodetype::hlist, p);
  const usage built;
  const pointer copy = zcopynodelist(p);
  // The levels are counted in a loop because render and collect recurse and could exhaust the call
  // stack at this depth.
  int levels = 0;
  pointer q = copy;
  for (; !ischarnode(q); q = listptr(q)) ++levels;
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(character(q), 'z');
  zflushnodelist(copy);
  EXPECT_EQ(usage(), built);
  zflushnodelist(p);
  EXPECT_EQ(usage(), start);
  EXPECT_EQ(problem(), "clean");
  // Gives the unusually large array back, so that it isn't held after this test.
  release_main_memory();
}

TEST(NodesDeathTest, UnknownKindsStopWithAnInternalError) {
  struct stop_case {
    const char* name;
    bool copy;
    std::function<pointer()> make;
    const char* operation;
  };
  const stop_case cases[] = {
      {"copy of a noad", true,
       [] {
         // The field kinds are set to 0 so that the noad is well formed, and its type alone is the
         // reason for the stop.
         const pointer p = zgetnode(words::noad);
         settype(p, nodetype::ordinary);
         setmathtype(nucleus(p), 0);
         setmathtype(supscr(p), 0);
         setmathtype(subscr(p), 0);
         return p;
       },
       "copying a node"},
      {"copy of a style node", true,
       [] {
         const pointer p = zgetnode(words::style);
         settype(p, nodetype::style);
         return p;
       },
       "copying a node"},
      {"copy of a whatsit kind that is never made", true,
       [] {
         const pointer p = zgetnode(2);
         settype(p, nodetype::whatsit);
         setsubtype(p, 5);
         return p;
       },
       "copying a node"},
      {"release of a whatsit kind that is never made", false,
       [] {
         const pointer p = zgetnode(2);
         settype(p, nodetype::whatsit);
         setsubtype(p, 16);
         return p;
       },
       "releasing a node"},
      {"release of a type above the noads", false,
       [] {
         const pointer p = zgetnode(2);
         settype(p, 32);
         return p;
       },
       "releasing a node"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stop is run in a child process by EXPECT_EXIT, so this process goes on to the next case,
    // which begins with fresh memory again.
    prepare_for_stop();
    fresh_memory(200000);
    const pointer p = c.make();
    // The expected text is matched against the child's standard error, so the terminal output must
    // be sent there before the failing call.
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          if (c.copy) zcopynodelist(p); else zflushnodelist(p);
        },
        testing::ExitedWithCode(1), std::string("Internal error \\(") + c.operation + "\\)");
  }
}

// In a checking build an accessor used on a node of another kind stops at
// once with an internal-error report naming the broken check.
TEST(NodesDeathTest, AnAccessorOnANodeOfAnotherKindStopsInCheckingBuilds) {
  // Without the checks an accessor would simply read or write the kern's words and the child
  // wouldn't exit with code 1, so the test is skipped.
  if constexpr (!checks::enabled) GTEST_SKIP() << "node-kind checks are compiled into checking builds only";
  struct misuse_case {
    const char* what;
    void (*use)(pointer kern);
    // The right-hand side of the broken comparison as it appears in the report, which shows that
    // the accessor checked for its own node kind.
    const char* expected;
  };
  const misuse_case cases[] = {
      {"glue pointer", [](pointer k) { (void)glueptr(k); }, "nodetype::glue"},
      {"penalty", [](pointer k) { setpenalty(k, 5); }, "nodetype::penalty"},
      {"mark", [](pointer k) { (void)markptr(k); }, "nodetype::mark"},
      {"pre-break list", [](pointer k) { (void)prebreak(k); }, "nodetype::disc"},
  };
  for (const misuse_case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare_for_stop();
    fresh_memory(2000);
    // A kern is none of the four kinds that the accessors expect, so each use must fail its check.
    const pointer kern = znewkern(65536);
    // The print line is widened to 200 characters before the misuse, so that the long report isn't
    // broken in the middle of the text that the pattern looks for.
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          maxprintline = 200;
          c.use(kern);
        },
        ::testing::ExitedWithCode(1), std::string("Internal error \\(broken invariant: type\\(p\\) == ") + c.expected);
  }
}
