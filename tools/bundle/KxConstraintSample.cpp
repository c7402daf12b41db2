/*
 * Reads a line-based constraint list into spring-chain and collision-shape builders, then writes
 * each as a resource. The parser keeps one current file kind: a chain or shapes line opens a file
 * at the back of its vector, and the solver, group, node and shape lines after it fill that last
 * file. The small readers take the fields and report only success, while the parser adds the
 * message with the expected form. Nothing is written until the whole list has parsed.
 */
#include "tools/bundle/KxConstraintSample.h"

#include <sstream>

#include "engine/constraint/rChainCol.h"
#include "engine/constraint/rCnsTinyChain.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

bool readFloats(std::istream& in, f32* out, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (!kxReadSourceFloat(in, &out[i])) return false;
  return true;
}

// Skipping blanks first lets a line with spaces after its last field count as finished. It takes
// nothing but blanks, so a reader may ask it before optional fields and then go on reading.
bool atEnd(std::istream& in) { return (in >> std::ws).eof(); }

bool readPath(std::istream& in, std::string* path) { return (in >> *path) && !path->empty(); }

// The range check comes before the narrowing to a byte, so 256 is refused instead of becoming 0.
bool readJoint(std::istream& in, u8* joint) {
  u32 n = 0;
  if (!kxReadSourceNumber(in, 0, 255, &n)) return false;
  *joint = u8(n);
  return true;
}

bool readSolver(std::istream& in, kxtest::CtcBuilder* b) {
  f32 v[6];
  u32 str = 0, ang = 0;
  if (!readFloats(in, v, 6) || !kxReadSourceNumber(in, 0, 255, &str) || !kxReadSourceNumber(in, 0, 255, &ang) ||
      !atEnd(in))
    return false;
  // The builder changes only after the whole line has been read, so a bad solver line leaves it as
  // it was.
  b->stepTime = v[0], b->gravityScaling = v[1], b->globalDamping = v[2], b->globalTransForceCoef = v[3];
  b->springScaling = v[4], b->windScaling = v[5];
  b->solveStrNum = u8(str), b->solveAngNum = u8(ang);
  return true;
}

bool readGroup(std::istream& in, kxtest::CtcGroup* g) {
  f32 v[5];
  if (!readFloats(in, v, 5)) return false;
  g->damping = v[0], g->springCoef = v[1];
  g->gravity = {v[2], v[3], v[4]};
  if (atEnd(in)) return true;
  // Optional: the transfer-force coefficient and the force bits.
  u32 force = 0;
  // The two optional fields come as a pair, and the bits are stored above the low byte: 0x3 gives
  // attr 0x300. The assignment sits inside the condition chain so that the end check still decides
  // the result.
  return kxReadSourceFloat(in, &g->transForceCoef) && kxReadSourceNumber(in, 0, 0xffff, &force) &&
         (g->attr = force << 8, atEnd(in));
}

// A node line has three, six or eight fields. It may stop only where the end is tested, and the
// members of an absent set keep the values the node started with.
bool readNode(std::istream& in, kxtest::CtcNode* n) {
  if (!readJoint(in, &n->jointNo) || !kxReadSourceFloat(in, &n->r) || !kxReadSourceFloat(in, &n->mass)) return false;
  if (atEnd(in)) return true;
  // Optional: how the node moves, its link's stiffness and its cone in degrees.
  u32 attach = 0;
  f32 degrees = 0;
  if (!kxReadSourceNumber(in, 0, 3, &attach) || !kxReadSourceFloat(in, &n->elasticCoef) ||
      !kxReadSourceFloat(in, &degrees))
    return false;
  n->attach = u8(attach);
  // A cone of 0 degrees or less leaves the angle mode off; 90 turns it on with a limit of about
  // 1.5708 radians.
  n->angleMode = degrees > 0 ? 1 : 0;
  n->angleLimit = degrees * 0.017453294f;
  if (atEnd(in)) return true;
  // Optional further: its collision shapes, 0 none, 1 sphere, 2 capsule to the next node.
  u32 object = 0, scroll = 0;
  if (!kxReadSourceNumber(in, 0, 2, &object) || !kxReadSourceNumber(in, 0, 2, &scroll) || !atEnd(in)) return false;
  n->shapeObject = u8(object), n->shapeScroll = u8(scroll);
  return true;
}

bool readShape(const std::string& kind, std::istream& in, kxtest::CclShape* s) {
  if (kind == "sphere") {
    s->type = 0;
    return readJoint(in, &s->joint) && readFloats(in, s->point.data(), 3) && kxReadSourceFloat(in, &s->radius) &&
           atEnd(in);
  }
  if (kind == "capsule") {
    s->type = 1;
    return readJoint(in, &s->joint) && readJoint(in, &s->joint2) && readFloats(in, s->point.data(), 3) &&
           readFloats(in, s->point2.data(), 3) && kxReadSourceFloat(in, &s->radius) && atEnd(in);
  }
  // Every kind other than sphere and capsule is read as a box, so the caller must let only the
  // three known words in. A box has no radius; its second point holds the half sizes.
  s->type = 3;
  return readJoint(in, &s->joint) && readFloats(in, s->point.data(), 3) && readFloats(in, s->point2.data(), 3) &&
         readFloats(in, s->angles.data(), 3) && atEnd(in);
}

}  // namespace

// Files are added to `out` as lines are read, so after a failure it still holds what came before
// the bad line.
bool kxParseConstraintSample(const std::string& text, KxConstraintSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  // Which file the lines after a chain or shapes line belong to.
  enum { NONE, CHAIN, SHAPES } current = NONE;
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "chain") {
      KxConstraintSample::Chain c;
      if (!readPath(in, &c.path) || !kxReadSourceNumber(in, 0, 0xffffffffu, &c.file.id) ||
          !kxReadSourceNumber(in, 0, 0xffffffffu, &c.file.pri) || !atEnd(in))
        return src.fail("chain <path> <id> <priority>");
      out->chains.push_back(std::move(c));
      current = CHAIN;
    } else if (word == "shapes") {
      KxConstraintSample::Shapes s;
      if (!readPath(in, &s.path) || !atEnd(in)) return src.fail("shapes <path>");
      out->shapes.push_back(std::move(s));
      current = SHAPES;
    } else if (word == "solver" || word == "group" || word == "node") {
      if (current != CHAIN) return src.fail("a " + word + " line follows a chain line");
      // Fetched anew for each line, since a later chain may move the vector's elements.
      kxtest::CtcBuilder& b = out->chains.back().file;
      if (word == "solver") {
        if (!readSolver(in, &b))
          return src.fail("solver <step time> <gravity scale> <damping> <transfer> <spring scale> <wind scale> "
                          "<stretch iterations> <angle iterations>");
      } else if (word == "group") {
        if (b.groups.size() >= nConstraintFile::CTC_GROUP_MAX) return src.fail("a chain has at most 255 groups");
        kxtest::CtcGroup g;
        if (!readGroup(in, &g))
          return src.fail("group <damping> <spring> <gravity x> <gravity y> <gravity z> [<transfer> <force bits>]");
        b.groups.push_back(std::move(g));
      } else {
        // Nodes join the newest group of the current chain, so there has to be one for back() to
        // return.
        if (b.groups.empty()) return src.fail("a node line follows a group line");
        kxtest::CtcNode n;
        if (!readNode(in, &n))
          return src.fail("node <joint number> <radius> <mass> [<attach> <elasticity> <angle limit> "
                          "[<object shape> <scroll shape>]]");
        b.groups.back().nodes.push_back(n);
      }
    } else if (word == "sphere" || word == "capsule" || word == "box") {
      if (current != SHAPES) return src.fail("a " + word + " line follows a shapes line");
      kxtest::CclShape s;
      if (!readShape(word, in, &s)) {
        if (word == "sphere") return src.fail("sphere <joint number> <x> <y> <z> <radius>");
        if (word == "capsule")
          return src.fail("capsule <joint number> <joint number> <x> <y> <z> <x> <y> <z> <radius>");
        return src.fail("box <joint number> <x> <y> <z> <half x> <half y> <half z> <angle x> <angle y> <angle z>");
      }
      out->shapes.back().file.shapes.push_back(s);
    } else {
      return src.fail("a line starts with chain, solver, group, node, shapes, sphere, capsule or box");
    }
  }
  return true;
}

bool writeSampleConstraints(KxBundle& bundle) {
  KxConstraintSample sample;
  if (!bundle.parseSource("constraints/figure.txt", [&](const std::string& text, std::string* error) {
        return kxParseConstraintSample(text, &sample, error);
      }))
    return false;
  return bundle.writeEach(&rCnsTinyChain::DTI, sample.chains) && bundle.writeEach(&rChainCol::DTI, sample.shapes);
}
