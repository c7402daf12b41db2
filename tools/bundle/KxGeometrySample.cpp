/*
 * Turns a readable list of shapes into collision resource files. The parser keeps raw pointers to
 * the place being filled: a file line creates a resource and clears them, an array or group line
 * opens a container in it, and shape lines go to the open container. The parsed list owns the
 * resources. Each is then saved to memory and its bytes handed to the bundle, so nothing is
 * written unless the whole source parses.
 */
#include "tools/bundle/KxGeometrySample.h"

#include <sstream>

#include "engine/collision/rGeometry2.h"
#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/rGeometry3.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

using nCollision::cGeometryJoint;
using nCollision::cGeometryJointGroup;

// Eats blanks first, so trailing spaces still count as the end of the line.
bool atEnd(std::istream& in) { return (in >> std::ws).eof(); }

bool readFloats(std::istream& in, f32* out, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (!kxReadSourceFloat(in, &out[i])) return false;
  return true;
}

// One shape line: the shape, its attach mode and its joint numbers.
struct Shape {
  KxGeometry* geometry = nullptr;
  u32 mode = 0, joint0 = 255, joint1 = 255;
};

// Reads what follows the shape word: mode, joint, then values by kind. On true the caller owns
// s->geometry; on false it may be null or already set, so the caller deletes it either way. For
// example, "capsule 2 3 4 0 0 0 0 10 0 1.5" gives mode 2, joints 3 and 4, ends (0,0,0) and
// (0,10,0) and radius 1.5.
bool readShape(const std::string& kind, std::istream& in, Shape* s) {
  f32 v[7];
  if (!kxReadSourceNumber(in, 0, 255, &s->mode) || !kxReadSourceNumber(in, 0, 254, &s->joint0)) return false;
  // One-joint shapes name the same joint twice; only a capsule reads a second number over this.
  s->joint1 = s->joint0;
  if (kind == "sphere") {
    if (!readFloats(in, v, 4)) return false;
    auto* g = new KxGeomSphere;
    g->mSphere = {v[0], v[1], v[2], v[3]};
    s->geometry = g;
  } else if (kind == "capsule") {
    if (!kxReadSourceNumber(in, 0, 254, &s->joint1) || !readFloats(in, v, 7)) return false;
    auto* g = new KxGeomCapsule;
    g->mCapsule = {KxVector3(v[0], v[1], v[2]), KxVector3(v[3], v[4], v[5]), v[6]};
    s->geometry = g;
  } else if (kind == "obox") {
    if (!readFloats(in, v, 6)) return false;
    auto* g = new KxGeomOBB;
    // The box gets no rotation: only the translation row of the identity matrix is filled.
    g->mOBB.coord = KxMatrix::IDENTITY;
    g->mOBB.coord.m[3][0] = v[0];
    g->mOBB.coord.m[3][1] = v[1];
    g->mOBB.coord.m[3][2] = v[2];
    g->mOBB.extent = KxVector3(v[3], v[4], v[5]);
    s->geometry = g;
  } else {
    // Only "swept" gets here, since the caller tests the words. Both ends are the same point.
    if (!readFloats(in, v, 4)) return false;
    auto* g = new KxGeomLineSweptSphere;
    const KxVector3 p(v[0], v[1], v[2]);
    g->mCapsule = {p, p, v[3]};
    s->geometry = g;
  }
  return atEnd(in);
}

}  // namespace

bool kxParseGeometrySample(const std::string& text, KxGeometrySample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  rGeometry2* geo2 = nullptr;          // the file or group member an array goes to
  rGeometry2Group* group = nullptr;    // the "geog" file being filled
  rGeometry3* geo3 = nullptr;          // the "geo3" file being filled
  rGeometry2::cGeometryArray* array = nullptr;
  cGeometryJointGroup* joints = nullptr;
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "geo2" || word == "geog" || word == "geo3") {
      KxGeometrySample::File f;
      if (!(in >> f.path) || f.path.empty() || !atEnd(in)) return src.fail(word + " <path>");
      // A new file closes the old one's containers, so a shape before the next array or group line
      // is refused instead of landing in the previous file.
      geo2 = nullptr;
      group = nullptr;
      geo3 = nullptr;
      array = nullptr;
      joints = nullptr;
      if (word == "geo2") f.resource.reset(geo2 = new rGeometry2);
      else if (word == "geog") f.resource.reset(group = new rGeometry2Group);
      else f.resource.reset(geo3 = new rGeometry3);
      out->files.push_back(std::move(f));
    } else if (word == "array" && (geo2 || group)) {
      if (geo2 && geo2->getGeometryArray()) return src.fail("a geo2 file holds one array");
      auto* a = new rGeometry2::cGeometryArray;
      // The three numbers come together or not at all; a bare array line leaves the sequence
      // fields as constructed.
      if (!atEnd(in)) {
        u32 layer = 0, page = 0, bit = 0;
        if (!kxReadSourceNumber(in, 0, 7, &layer) || !kxReadSourceNumber(in, 0, 3, &page) ||
            !kxReadSourceNumber(in, 0, 31, &bit) || !atEnd(in)) {
          delete a;
          return src.fail("array [<motion layer 0-7> <event group 0-3> <bit 0-31>]");
        }
        a->mFlgEnableSequence = true;
        a->mMotionListIndex = u8(layer);
        a->mSequenceIndex = u8(page);
        a->mTargetSequenceBitIndex = u8(bit);
      }
      if (group) {
        auto* member = new rGeometry2;
        member->setGeometryArray(a);
        if (!group->addGeometryResource(member)) {
          delete member;
          return src.fail("the group is full");
        }
      } else {
        geo2->setGeometryArray(a);
      }
      array = a;
    } else if (word == "group" && geo3) {
      if (!atEnd(in)) return src.fail("group");
      joints = new cGeometryJointGroup;
      if (!geo3->addGroup(joints)) {
        delete joints;
        joints = nullptr;
        return src.fail("the file is full");
      }
    } else if (word == "ids" && geo3) {
      std::vector<u32> ids;
      while (!atEnd(in)) {
        u32 v = 0;
        if (!kxReadSourceNumber(in, 0, 0xffffffffu, &v)) return src.fail("ids <group index> ...");
        ids.push_back(v);
      }
      geo3->resizeUniqueIDTable(u32(ids.size()));
      // The value comes first and the index second: "ids 7 9" sizes the table to 2 and stores 7 at
      // 0 and 9 at 1.
      for (u32 i = 0; i < ids.size(); ++i) geo3->setUniqueIDTable(ids[i], i);
    } else if ((word == "sphere" || word == "capsule" || word == "obox" || word == "swept") && (array || joints)) {
      Shape s;
      const bool ok = readShape(word, in, &s);
      if (!ok) {
        delete s.geometry;
        return src.fail("bad " + word + " line; the file's head gives its form");
      }
      nCollision::cCollisionNode* node = array ? static_cast<nCollision::cCollisionNode*>(array) : joints;
      // SET_COPY leaves the node with its own copy, which is why the shape is deleted here
      // whatever the result.
      const s32 at = node->addGeometry(s.geometry, nCollision::cGeometry::SET_COPY);
      delete s.geometry;
      // Tested before the index becomes unsigned, as a negative one would turn into a huge index.
      if (at < 0) return src.fail("the shape could not be added");
      if (array) {
        rGeometry2::cGeometry* e = array->getGeometryElement(u32(at));
        e->mAttachMode = u8(s.mode);
        e->mJointNo0 = u8(s.joint0);
        e->mJointNo1 = u8(s.joint1);
      } else {
        cGeometryJoint* e = joints->getJointElement(u32(at));
        e->mAttachMode = u8(s.mode);
        e->mJointNo[0] = s.joint0;
        e->mJointNo[1] = s.joint1;
      }
    } else {
      return src.fail("a line starts with geo2, geog or geo3, or with a line that file takes");
    }
  }
  // An array line may come anywhere after its geo2 line, so a missing one shows only after the
  // loop.
  for (const KxGeometrySample::File& f : out->files) {
    auto* g = kxCast<rGeometry2>(f.resource.get());
    if (g && !g->getGeometryArray()) return kxSourceError(error, "the geo2 file " + f.path + " has no array");
  }
  return true;
}

std::string kxGeometrySampleBytes(cResource* resource) {
  KxMemoryStream out;
  if (!resource || !resource->save(&out)) return {};
  // The stream's position after saving is the length; passing it keeps zero bytes in the binary
  // data.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool writeSampleGeometries(KxBundle& bundle) {
  KxGeometrySample sample;
  if (!bundle.parseSource("models/figure_geometry.txt", [&](const std::string& text, std::string* error) {
        return kxParseGeometrySample(text, &sample, error);
      }))
    return false;
  for (KxGeometrySample::File& f : sample.files) {
    const std::string bytes = kxGeometrySampleBytes(f.resource.get());
    if (bytes.empty() || !bundle.writeResource(f.resource->getDTI(), f.path.c_str(), bytes)) return false;
  }
  return true;
}
