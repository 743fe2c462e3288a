// Nodes: constructors, reference counts, and the release and copy of lists.
//
// Release and copy are driven by one description of each node kind (its
// size and the fields it owns: sublists, glue specifications, token lists,
// action nodes, in the order they are released), so that the two can never
// disagree about what a node owns. Both walk sublists with an explicit work
// stack of frames instead of recursion: the order of every allocation and
// release is the one a depth-first walk gives, while the nesting depth is
// limited only by main memory.
// Writes main memory through memory.h; reads the glue parameters (eqtb.h).
#include "engine/core/memory/nodes.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

pointer tempptr = null;

// ---------------------------------------------------------------------------
// Constructors.
pointer newnullbox() {
  const pointer p = zgetnode(words::box);
  settype(p, nodetype::hlist);
  setsubtype(p, 0);
  setwidth(p, 0);
  setdepth(p, 0);
  setheight(p, 0);
  setshiftamount(p, 0);
  setlistptr(p, null);
  setgluesign(p, gluesigns::normal);
  setglueorder(p, glueorders::normal);
  setglueset(p, 0.0);
  return p;
}

pointer newrule() {
  const pointer p = zgetnode(words::rule);
  settype(p, nodetype::rule);
  setsubtype(p, 0);
  setwidth(p, nullflag);
  setdepth(p, nullflag);
  setheight(p, nullflag);
  return p;
}

pointer znewligature(quarterword f, quarterword c, pointer q) {
  const pointer p = zgetnode(words::ligature);
  settype(p, nodetype::ligature);
  setfont(ligchar(p), f);
  setcharacter(ligchar(p), c);
  setligptr(p, q);
  setsubtype(p, 0);
  return p;
}

pointer znewligitem(quarterword c) {
  const pointer p = zgetnode(words::ligitem);
  setcharacter(p, c);
  setligptr(p, null);
  return p;
}

pointer newdisc() {
  const pointer p = zgetnode(words::disc);
  settype(p, nodetype::disc);
  setreplacecount(p, 0);
  setprebreak(p, null);
  setpostbreak(p, null);
  return p;
}

pointer znewmath(scaled w, quarterword s) {
  const pointer p = zgetnode(words::math);
  settype(p, nodetype::math);
  setsubtype(p, s);
  setwidth(p, w);
  return p;
}

pointer znewspec(pointer p) {
  const pointer q = zgetnode(words::gluespec);
  zmem[q] = zmem[p];
  setgluerefcount(q, null);
  setspecwidth(q, specwidth(p));
  setstretch(q, stretch(p));
  setshrink(q, shrink(p));
  return q;
}

namespace {
pointer glue_node(quarterword subtype_, pointer g) {
  const pointer p = zgetnode(words::glue);
  settype(p, nodetype::glue);
  setsubtype(p, subtype_);
  setleaderptr(p, null);
  setglueptr(p, g);
  return p;
}
}  // namespace

pointer znewparamglue(int32_t n) {
  const pointer q = glue_par(n);
  const pointer p = glue_node(static_cast<quarterword>(n + 1), q);
  addglueref(q);
  return p;
}

pointer znewglue(pointer q) {
  const pointer p = glue_node(gluesub::normal, q);
  addglueref(q);
  return p;
}

pointer znewskipparam(int32_t n) {
  tempptr = znewspec(glue_par(n));
  const pointer p = znewglue(tempptr);
  setgluerefcount(tempptr, null);
  setsubtype(p, static_cast<quarterword>(n + 1));
  return p;
}

pointer znewkern(scaled w) {
  const pointer p = zgetnode(words::kern);
  settype(p, nodetype::kern);
  setsubtype(p, kernsub::normal);
  setwidth(p, w);
  return p;
}

pointer znewpenalty(integer m) {
  const pointer p = zgetnode(words::penalty);
  settype(p, nodetype::penalty);
  setsubtype(p, 0);
  setpenalty(p, m);
  return p;
}

pointer znewcharnode(quarterword f, quarterword c) {
  const pointer p = getavail();
  setfont(p, f);
  setcharacter(p, c);
  return p;
}

// ---------------------------------------------------------------------------
// References.
void zdeletetokenref(pointer p) {
  if (tokenrefcount(p) == null) zflushlist(p);
  else settokenrefcount(p, tokenrefcount(p) - 1);
}

void zdeleteglueref(pointer p) {
  if (gluerefcount(p) == null) zfreenode(p, words::gluespec);
  else setgluerefcount(p, gluerefcount(p) - 1);
}

void zdeleteactionref(pointer p) {
  if (actionrefcount(p) != null) {
    setactionrefcount(p, actionrefcount(p) - 1);
    return;
  }
  if (actiontype(p) == actionkind::user) {
    if (actiontokens(p) != null) zdeletetokenref(actiontokens(p));
  } else {
    if (actionfile(p) != null) zdeletetokenref(actionfile(p));
    if (actiontype(p) == actionkind::page) {
      if (actiontokens(p) != null) zdeletetokenref(actiontokens(p));
    } else if (actionnamed(p) > 0) {
      zdeletetokenref(actionid(p));
    }
  }
  zfreenode(p, words::action);
}

// ---------------------------------------------------------------------------
// What each node kind owns.
namespace {

using nodedesc::field;
using nodedesc::get;
using nodedesc::owned;
using nodedesc::shape;

constexpr bool INFO = true, LINK = false;

void put(pointer p, const field& x, pointer v) {
  if (x.infohalf) setinfo(p + x.word, v); else setlink(p + x.word, v);
}

// A math field owns a list when it holds a box or a sub-list.
bool field_holds_list(pointer f) {
  return mathtype(f) == mathfieldkind::subbox || mathtype(f) == mathfieldkind::submlist;
}

bool whatsit_shape(pointer p, shape& s) {
  const quarterword k = subtype(p);
  s.size = whatsitsize(k);
  if (s.size == 0) return false;
  s.copyable = true;
  switch (k) {
    case whatsitkind::write: case whatsitkind::special: case whatsitkind::literal:
      s.add(off::body, LINK, owned::tokens);
      break;
    case whatsitkind::annot:
      s.add(off::pdfextra, INFO, owned::tokens);
      break;
    case whatsitkind::startlink:
      if (linkattr(p) != null) s.add(off::pdfextra, INFO, owned::tokens);
      s.add(off::pdfextra, LINK, owned::action);
      break;
    case whatsitkind::dest:
      if (destnamed(p) > 0) s.add(off::pdfextra, LINK, owned::tokens);
      break;
    case whatsitkind::thread: case whatsitkind::startthread:
      if (threadnamed(p) > 0) s.add(off::pdfextra2, LINK, owned::tokens);
      if (threadattr(p) != null) s.add(off::pdfextra, LINK, owned::tokens);
      break;
    case whatsitkind::snapx: case whatsitkind::snapy:
      s.add(off::body, INFO, owned::glue);
      break;
    default:
      break;
  }
  return true;
}

bool noad_shape(pointer p, shape& s) {
  const quarterword t = type(p);
  switch (t) {
    case nodetype::fraction:
      s.size = words::fraction;
      s.add(off::supscr, INFO, owned::list);  // numerator
      s.add(off::subscr, INFO, owned::list);  // denominator
      return true;
    case nodetype::leftdelim: case nodetype::rightdelim:
      s.size = words::noad;
      return true;
    default:
      if (t < nodetype::ordinary || t > nodetype::last) return false;
      s.size = t == nodetype::radical ? words::radical : t == nodetype::accent ? words::accent : words::noad;
      for (pointer f : {nucleus(p), supscr(p), subscr(p)})
        if (field_holds_list(f)) s.add(static_cast<int32_t>(f - p), INFO, owned::list);
      return true;
  }
}

}  // namespace

bool nodedesc::describe(pointer p, shape& s) {
  s = shape{};
  s.copyable = true;
  switch (type(p)) {
    case nodetype::hlist: case nodetype::vlist: case nodetype::unset:
      s.size = words::box;
      s.add(off::list, LINK, owned::list);
      return true;
    case nodetype::rule:
      s.size = words::rule;
      return true;
    case nodetype::ins:
      s.size = words::ins;
      s.add(off::insbody, INFO, owned::list);
      s.add(off::insbody, LINK, owned::glue);
      return true;
    case nodetype::mark:
      s.size = words::mark;
      s.add(off::body, LINK, owned::tokens);
      return true;
    case nodetype::adjust: case nodetype::ligature:
      s.size = words::small;
      s.add(off::body, LINK, owned::list);
      return true;
    case nodetype::disc:
      s.size = words::disc;
      s.add(off::body, INFO, owned::list);
      s.add(off::body, LINK, owned::list);
      return true;
    case nodetype::math: case nodetype::kern: case nodetype::penalty:
      s.size = words::small;
      return true;
    case nodetype::glue:
      s.size = words::glue;
      s.add(off::body, INFO, owned::glue);
      s.add(off::body, LINK, owned::list);
      return true;
    case nodetype::whatsit:
      return whatsit_shape(p, s);
    default:
      break;
  }
  s.copyable = false;
  switch (type(p)) {
    case nodetype::style:
      s.size = words::style;
      return true;
    case nodetype::choice:
      s.size = words::choice;
      s.add(off::mlists1, INFO, owned::list);
      s.add(off::mlists1, LINK, owned::list);
      s.add(off::mlists2, INFO, owned::list);
      s.add(off::mlists2, LINK, owned::list);
      return true;
    default:
      return noad_shape(p, s);
  }
}

namespace {

// A null reference field owns nothing.
void drop_reference(owned kind, pointer v) {
  if (v == null) return;
  switch (kind) {
    case owned::glue: zdeleteglueref(v); break;
    case owned::tokens: zdeletetokenref(v); break;
    case owned::action: zdeleteactionref(v); break;
    case owned::list: break;
  }
}

void add_reference(owned kind, pointer v) {
  if (v == null) return;
  switch (kind) {
    case owned::glue: addglueref(v); break;
    case owned::tokens: addtokenref(v); break;
    case owned::action: addactionref(v); break;
    case owned::list: break;
  }
}

// A stack of work frames: the first frames live in the object itself, deeper
// nesting spills into memory from the path library's checked allocator
// (which ends the run cleanly when the machine's memory is exhausted).
template <class T>
class workstack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  workstack() = default;
  workstack(const workstack&) = delete;
  workstack& operator=(const workstack&) = delete;
  ~workstack() { std::free(heap_); }

  void push(const T& v) {
    if (n_ == cap_) grow();
    data()[n_++] = v;
  }
  T& top() { return data()[n_ - 1]; }
  void pop() { --n_; }
  bool empty() const { return n_ == 0; }

 private:
  static constexpr size_t local_frames = 32;
  T* data() { return heap_ != nullptr ? heap_ : local_; }
  void grow() {
    const size_t cap = cap_ * 2;
    if (heap_ == nullptr) {
      heap_ = static_cast<T*>(xmalloc(cap * sizeof(T)));
      std::memcpy(heap_, local_, n_ * sizeof(T));
    } else {
      heap_ = static_cast<T*>(xrealloc(heap_, cap * sizeof(T)));
    }
    cap_ = cap;
  }
  T local_[local_frames];
  T* heap_ = nullptr;
  size_t n_ = 0, cap_ = local_frames;
};

}  // namespace

// ---------------------------------------------------------------------------
// Release: each frame is a list being released and how many of the current
// node's owned fields have been dealt with. A sublist is released completely
// before the node that owns it goes on, and the node is freed last.
void zflushnodelist(pointer p) {
  struct frame {
    pointer cur;
    int step;
  };
  if (p == null) return;
  workstack<frame> stack;
  stack.push({p, 0});
  while (!stack.empty()) {
    frame& f = stack.top();
    const pointer q = f.cur;
    if (q == null) {
      stack.pop();
      continue;
    }
    if (ischarnode(q)) {
      f.cur = link(q);
      freeavail(q);
      continue;
    }
    shape s;
    if (!nodedesc::describe(q, s)) zconfusion(txt::mem_release);
    bool descended = false;
    while (f.step < s.n) {
      const field& x = s.f[f.step++];
      const pointer v = get(q, x);
      if (x.kind != owned::list) {
        drop_reference(x.kind, v);
      } else if (v != null) {
        stack.push({v, 0});  // f is not used again before this frame resumes
        descended = true;
        break;
      }
    }
    if (descended) continue;
    f.cur = link(q);
    f.step = 0;
    zfreenode(q, s.size);
  }
}

// Copy: each frame is a list being copied behind its own one-word head, with
// the copy of the current node (null between nodes) and how many of its
// owned fields are done. A finished sublist's copy goes into the field of
// the parent's copy that asked for it.
pointer zcopynodelist(pointer p) {
  struct frame {
    pointer src;   // the node being copied, or the rest of the list
    pointer head;  // temporary head of the copy
    pointer tail;  // last node of the copy so far
    pointer r;     // copy of src while its fields are being done, else null
    int step;
  };
  workstack<frame> stack;
  auto open = [&](pointer list) {
    const pointer h = getavail();
    stack.push({list, h, h, null, 0});
  };
  open(p);
  for (;;) {
    frame& f = stack.top();
    if (f.r == null) {
      if (f.src == null) {  // this list is done
        setlink(f.tail, null);
        const pointer first = link(f.head);
        freeavail(f.head);
        stack.pop();
        if (stack.empty()) return first;
        frame& parent = stack.top();
        shape s;
        nodedesc::describe(parent.src, s);
        put(parent.r, s.f[parent.step - 1], first);
        continue;
      }
      if (ischarnode(f.src)) {
        const pointer r = getavail();
        zmem[r] = zmem[f.src];
        setlink(f.tail, r);
        f.tail = r;
        f.src = link(f.src);
        continue;
      }
      shape s;
      if (!nodedesc::describe(f.src, s) || !s.copyable) zconfusion(txt::mem_copy);
      f.r = zgetnode(s.size);
      copywords(f.r, f.src, s.size);
      f.step = 0;
    }
    shape s;
    nodedesc::describe(f.src, s);
    bool descended = false;
    while (f.step < s.n) {
      const field& x = s.f[f.step++];
      if (x.kind != owned::list) {
        add_reference(x.kind, get(f.src, x));
      } else {
        open(get(f.src, x));  // f is not used again before this frame resumes
        descended = true;
        break;
      }
    }
    if (descended) continue;
    setlink(f.tail, f.r);
    f.tail = f.r;
    f.src = link(f.src);
    f.r = null;
  }
}
