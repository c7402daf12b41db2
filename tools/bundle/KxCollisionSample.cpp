/*
 * Turns one text list into skinned collision meshes and collision objects, then writes both sets.
 * kxParseCollisionSample remembers which kind of file was opened last and appends the lines that
 * follow to its last entry. Lines may refer only to earlier ones: vertices to slots, triangles to
 * vertices, groups to triangles, shapes to a part. The small readers above it work on the current
 * line's stream and return false on bad input.
 */
#include "tools/bundle/KxCollisionSample.h"

#include <cmath>
#include <sstream>

#include "engine/collision/rCollisionObj.h"
#include "engine/collision/rDynamicSbc.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

bool readFloats(std::istream& in, f32* out, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (!kxReadSourceFloat(in, &out[i])) return false;
  return true;
}

// Skips blanks first, so trailing spaces still count as the end.
bool atEnd(std::istream& in) { return (in >> std::ws).eof(); }

bool readPath(std::istream& in, std::string* path) { return (in >> *path) && !path->empty(); }

// After the position, with 1 as its fourth value, come one to four pairs of slot and weight. Slots
// stop at 254 because 255 marks a joint without a slot in jointMap. Unused weights stay 0.
bool readVertex(std::istream& in, kxtest::DscVertex* v) {
  if (!readFloats(in, v->pos.data(), 3)) return false;
  v->pos[3] = 1;
  v->weights = {0, 0, 0, 0};
  u32 n = 0;
  while (!atEnd(in)) {
    u32 slot = 0;
    if (n == 4 || !kxReadSourceNumber(in, 0, 254, &slot) || !kxReadSourceFloat(in, &v->weights[n])) return false;
    v->joints[n++] = u8(slot);
  }
  return n > 0;
}

// The shapes in their binary forms' value order (each point's lanes interleaved as
// the geometry classes read them).
bool readShape(const std::string& kind, std::istream& in, kxtest::ObcGeometry* g) {
  f32 v[9];
  if (!kxReadSourceNumber(in, 0, 0xffffffffu, &g->word)) return false;
  if (kind == "sphere") {
    g->type = nCollisionObj::SPHERE;
    if (!readFloats(in, v, 4)) return false;
    g->values = {v[0], v[1], v[2], v[3]};
  } else if (kind == "capsule") {
    g->type = nCollisionObj::CAPSULE;
    if (!readFloats(in, v, 7)) return false;
    // Pairs the two points lane by lane: input 1 to 7 becomes 1 4 2 5 3 6 0 0 7.
    g->values = {v[0], v[3], v[1], v[4], v[2], v[5], 0, 0, v[6]};
  } else if (kind == "box") {
    g->type = nCollisionObj::BOX;
    if (!readFloats(in, v, 6)) return false;
    g->values = {v[0], v[3], v[1], v[4], v[2], v[5], 0, 0};
  } else if (kind == "obox") {
    g->type = nCollisionObj::ORIENTED_BOX;
    if (!readFloats(in, v, 7)) return false;
    // The angle is in radians and turns about the second axis, whose row stays 0 1 0. The values
    // are three rows of four, each followed by one of v[3] to v[5], then v[0] to v[2] with 1, and
    // a closing 0: 20 in all.
    const f32 c = std::cos(v[6]), s = std::sin(v[6]);
    g->values = {c, 0, -s, 0, v[3], 0, 1, 0, 0, v[4], s, 0, c, 0, v[5], v[0], v[1], v[2], 1, 0};
  } else {
    // Takes any other word as a triangle, so the caller must filter the words first. Input 1 to 9
    // becomes 1 4 7 2 5 8 3 6 9 and three zeros.
    g->type = nCollisionObj::TRIANGLE;
    if (!readFloats(in, v, 9)) return false;
    g->values = {v[0], v[3], v[6], v[1], v[4], v[7], v[2], v[5], v[8], 0, 0, 0};
  }
  return atEnd(in);
}

}  // namespace

bool kxParseCollisionSample(const std::string& text, KxCollisionSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  // Decides what a word means: triangle is three vertex numbers under dsc but a shape with
  // coordinates under obc.
  enum { NONE, MESH, OBJECT } current = NONE;
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "dsc") {
      KxCollisionSample::Mesh m;
      if (!readPath(in, &m.path) || !atEnd(in)) return src.fail("dsc <path>");
      out->meshes.push_back(std::move(m));
      current = MESH;
    } else if (word == "obc") {
      KxCollisionSample::Object o;
      if (!readPath(in, &o.path) || !atEnd(in)) return src.fail("obc <path>");
      out->objects.push_back(std::move(o));
      current = OBJECT;
    } else if (current == MESH && (word == "slot" || word == "vertex" || word == "triangle" || word == "group")) {
      kxtest::DscBuilder& b = out->meshes.back().file;
      if (word == "slot") {
        u32 joint = 0;
        kxtest::DscJoint j;
        // The limit of 255 keeps slot indexes at 0 to 254, leaving 255 as the free mark in
        // jointMap. The joint is range-checked before it indexes the map. If the first slot line
        // names joint 12, jointMap[12] becomes 0.
        if (b.joints.size() >= 255 || !kxReadSourceNumber(in, 0, 255, &joint) || !readFloats(in, &j.matrix[12], 3) ||
            !atEnd(in) || b.jointMap[joint] != 255)
          return src.fail("slot <model joint> <x> <y> <z>: at most 255 slots, one per joint");
        b.jointMap[joint] = u8(b.joints.size());
        b.joints.push_back(j);
      } else if (word == "vertex") {
        kxtest::DscVertex v;
        if (b.vertices.size() >= 0xffff || !readVertex(in, &v))
          return src.fail("vertex <x> <y> <z> <slot> <weight> [<slot> <weight> ...] (at most four)");
        // Stops at the first zero weight, so the entries readVertex left unused are not compared.
        for (u32 k = 0; k < 4 && v.weights[k] != 0; ++k)
          if (v.joints[k] >= b.joints.size()) return src.fail("a vertex names a slot of an earlier slot line");
        b.vertices.push_back(v);
      } else if (word == "triangle") {
        kxtest::DscTriangle t;
        // Read wide and checked against the vertex count before narrowing to u16; the cap of 65535
        // vertices keeps the indexes within that type.
        for (u16& n : t.vertex) {
          u32 x = 0;
          if (!kxReadSourceNumber(in, 0, 0xffff, &x)) return src.fail("triangle <vertex> <vertex> <vertex>");
          if (x >= b.vertices.size()) return src.fail("a triangle names an earlier vertex");
          n = u16(x);
        }
        if (!atEnd(in)) return src.fail("triangle <vertex> <vertex> <vertex>");
        b.triangles.push_back(t);
      } else {
        kxtest::DscGroup g;
        if (!kxReadSourceNumber(in, 0, 0xffffffffu, &g.word)) return src.fail("group <word> <triangle> ...");
        while (!atEnd(in)) {
          u32 t = 0;
          if (!kxReadSourceNumber(in, 0, 0xffffffffu, &t) || t >= b.triangles.size())
            return src.fail("a group names earlier triangles");
          g.triangles.push_back(t);
        }
        b.groups.push_back(std::move(g));
      }
    } else if (current == OBJECT && word == "part") {
      kxtest::ObcPart p;
      f32 v[6];
      if (!kxReadSourceNumber(in, 0, 0xffffffffu, &p.partWord) || !readFloats(in, v, 6) || !atEnd(in))
        return src.fail("part <word> <min x y z> <max x y z>");
      p.box = {v[0], v[1], v[2], 0, v[3], v[4], v[5], 0};
      out->objects.back().file.parts.push_back(std::move(p));
    } else if (current == OBJECT &&
               (word == "sphere" || word == "capsule" || word == "box" || word == "obox" || word == "triangle")) {
      kxtest::ObcBuilder& b = out->objects.back().file;
      if (b.parts.empty()) return src.fail("a " + word + " line follows a part line");
      kxtest::ObcGeometry g;
      if (!readShape(word, in, &g)) return src.fail("bad " + word + " line; the file's head gives its form");
      b.parts.back().geometries.push_back(std::move(g));
    } else {
      return src.fail("a line starts with dsc or obc, or with a line of the file above it");
    }
  }
  return true;
}

bool writeSampleCollisions(KxBundle& bundle) {
  KxCollisionSample sample;
  if (!bundle.parseSource("models/figure_collision.txt", [&](const std::string& text, std::string* error) {
        return kxParseCollisionSample(text, &sample, error);
      }))
    return false;
  return bundle.writeEach(&rDynamicSbc::DTI, sample.meshes) && bundle.writeEach(&rCollisionObj::DTI, sample.objects);
}
