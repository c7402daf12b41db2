/*
 * Parses the line-based text of a sample skeleton with its motions, materials and skinned boxes
 * into a KxModelSample, then turns that into model, motion list and material file bytes through
 * the kxtest builders. The build methods index arrays and narrow to bytes without checks of their
 * own, so they need a sample that kxParseModelSample accepted. Joint numbers of the source become
 * indices into the joint list for parents, boxes and the palette, while tracks and mirrors keep
 * the number. writeSampleModel runs the whole path once for each source.
 */
#include "tools/bundle/KxModelSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/rMaterial.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

constexpr u32 kMaxFrames = 65536;
// The most joints a skin group of the model file holds.
constexpr u32 kMaxSkinJoints = rModel::MAX_SKIN_JOINTS;

// The iterator range keeps zero bytes, where a C string constructor would stop at the first one.
std::string bytesOf(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

// Multiplies three single-axis quaternions, each made of the sine and cosine of half its angle, in
// f64 until the final narrowing. Dividing by 360 converts to radians and halves at once, so {90,
// 0, 0} gives about {0.7071, 0, 0, 0.7071}.
std::array<f32, 4> kxSampleRotation(const std::array<f32, 3>& degrees) {
  auto half = [](f32 d) { return f64(d) * 3.14159265358979 / 360; };
  const f64 x = half(degrees[0]), y = half(degrees[1]), z = half(degrees[2]);
  // qz qy qx: x applied first.
  const f64 ax = std::sin(x), wx = std::cos(x), ay = std::sin(y), wy = std::cos(y), az = std::sin(z), wz = std::cos(z);
  // qy qx
  const f64 yx[4] = {wy * ax, ay * wx, -ay * ax, wy * wx};
  // qz (qy qx)
  const f64 q[4] = {wz * yx[0] - az * yx[1], wz * yx[1] + az * yx[0], wz * yx[2] + az * yx[3], wz * yx[3] - az * yx[2]};
  return {f32(q[0]), f32(q[1]), f32(q[2]), f32(q[3])};
}

// The skin group has to be in place before addBoxes runs, which looks joints up in it. The
// sample's joint order is kept, since parents, boxes and skin group entries refer to joints by
// index.
std::string KxModelSample::buildModel() const {
  kxtest::ModBuilder b;
  // Rest positions in model space. A joint adds its offset to its parent's entry, so the parent
  // must stand earlier in the list, as the parser demands.
  std::vector<std::array<f32, 3>> world(joints.size());
  for (size_t i = 0; i < joints.size(); ++i) {
    const Joint& s = joints[i];
    kxtest::ModJoint j;
    j.number = u8(s.number);
    // 255 marks a root. Real indices stop at 254 because the parser takes at most 255 joints, so
    // the two can't clash.
    j.parent = s.parent < 0 ? 255 : u8(s.parent);
    // The mirror is held as a joint number and has to become an index. The search covers the whole
    // list because a mirror may come later than this joint; a number no joint has leaves 255, the
    // same as no mirror.
    j.symmetry = 255;
    for (size_t k = 0; k < joints.size(); ++k)
      if (s.mirror >= 0 && joints[k].number == u32(s.mirror)) j.symmetry = u8(k);
    j.radius = s.radius;
    j.offset = s.offset;
    for (u32 c = 0; c < 3; ++c) {
      // With a root at y 1 and a child offset of y 2, the child's world y is 3: its local matrix
      // gets 2 and its inverse bind matrix -3.
      world[i][c] = s.offset[c] + (s.parent < 0 ? 0.0f : world[s.parent][c]);
      j.local[12 + c] = s.offset[c];
      j.inverse[12 + c] = -world[i][c];  // the bind pose is unrotated
    }
    b.joints.push_back(j);
  }
  // With neither boxes nor a palette no group is added. A single box is enough to make the list
  // non-empty, which addBoxes relies on.
  if (const std::vector<u8> group = skinJoints(); !group.empty()) {
    kxtest::ModSkinGroup g;
    g.joints = group;
    b.skinGroups = {g};
  }
  addBoxes(b, world);
  return bytesOf(b.build());
}

// Gives indices into joints, and their order here sets the slots that vertices name. Boxes on
// joints 5, 2, 5 without a palette give {5, 2}; a palette keeps its own order, including joints no
// box uses.
std::vector<u8> KxModelSample::skinJoints() const {
  std::vector<u8> group;
  if (!palette.empty()) {
    for (u32 j : palette) group.push_back(u8(j));
    return group;
  }
  for (const Box& box : boxes)
    if (std::find(group.begin(), group.end(), u8(box.joint)) == group.end()) group.push_back(u8(box.joint));
  return group;
}

// Adds one primitive per box, with 24 vertices and 36 indices each. The offsets computed from the
// box number hold only while a box adds exactly that many.
void KxModelSample::addBoxes(kxtest::ModBuilder& b, const std::vector<std::array<f32, 3>>& world) const {
  if (boxes.empty()) return;
  for (const Material& m : materials) b.materials.push_back(m.name);
  const kxtest::ModSkinGroup& group = b.skinGroups[0];
  // The set drops repeats and sorts: boxes with parts 3, 1, 3 give part numbers 1, 3.
  std::set<u32> parts;
  for (const Box& box : boxes) parts.insert(box.part);
  b.partsNumbers.assign(parts.begin(), parts.end());
  std::array<f32, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& box = boxes[i];
    // The search finds the joint because the group either was gathered from these boxes or is a
    // palette the parser checked against them.
    const u8 slot = u8(std::find(group.joints.begin(), group.joints.end(), u8(box.joint)) - group.joints.begin());
    std::array<f32, 3> c;
    for (u32 k = 0; k < 3; ++k) {
      c[k] = world[box.joint][k] + box.centre[k];
      lo[k] = std::min(lo[k], c[k] - box.half[k]);
      hi[k] = std::max(hi[k], c[k] + box.half[k]);
    }
    // Six faces of four corners each, every corner wholly on the joint.
    for (u32 axis = 0; axis < 3; ++axis)
      for (s32 side = -1; side <= 1; side += 2) {
        const u32 u = (axis + 1) % 3, v = (axis + 2) % 3;
        // The face's first corner, counted from the box's first vertex.
        const u16 base = u16(b.vertexData.size() / SKIN_VERTEX_BYTES - 24 * i);
        // Bit 0 of the corner picks the end along u and bit 1 the end along v, for position and
        // texture coordinates alike. Corner 2 is at -u, +v with coordinates (0, 1).
        for (u32 corner = 0; corner < 4; ++corner) {
          f32 f[8] = {};
          f[axis] = c[axis] + f32(side) * box.half[axis];
          f[u] = c[u] + ((corner & 1) ? box.half[u] : -box.half[u]);
          f[v] = c[v] + ((corner & 2) ? box.half[v] : -box.half[v]);
          f[3 + axis] = f32(side);
          f[6] = (corner & 1) ? 1.0f : 0.0f;
          f[7] = (corner & 2) ? 1.0f : 0.0f;
          // Zeroed so that the index and weight bytes not set below stay 0, leaving one joint to
          // carry the vertex.
          u8 vertex[SKIN_VERTEX_BYTES] = {};
          std::memcpy(vertex, f, sizeof f);
          vertex[32] = slot;   // joint indices into the group
          vertex[36] = 255;    // its weight
          b.vertexData.insert(b.vertexData.end(), vertex, vertex + sizeof vertex);
        }
        // The two triangles share the edge between corners 1 and 2. Indices run 0-23 within a box
        // and the primitive's base vertex supplies the rest, so 16 bits suffice however many boxes
        // there are.
        for (u16 k : {0, 1, 2, 2, 1, 3}) b.indices.push_back(u16(base + k));
      }
    kxtest::ModPrimitive p;
    p.topology = 3;  // a triangle list
    p.vertexFormat = kxtest::ModBuilder::layoutHandle("IAMaterialSkin");
    p.partsNo = box.part;
    p.material = box.material;
    p.weights = 1;
    // Six faces of six indices: box 2 starts at index 72 and, below, at vertex 48.
    p.firstIndex = u32(36 * i);
    p.indexCount = 36;
    p.baseVertex = u32(24 * i);
    kxtest::ModBox bound;
    bound.joint = box.joint;
    bound.centre = c;
    bound.radius = std::sqrt(box.half[0] * box.half[0] + box.half[1] * box.half[1] + box.half[2] * box.half[2]);
    p.boxes = {bound};
    b.primitives.push_back(p);
  }
  b.vertexCount = u32(24 * boxes.size());
  b.polygonCount = u32(12 * boxes.size());
  b.boxMin = lo;
  b.boxMax = hi;
  // The sphere sits at the middle of the overall box and reaches its corners. Extents 0, 0, 0 to
  // 2, 4, 4 give centre 1, 2, 2 and radius 3.
  f32 radius = 0;
  std::array<f32, 3> mid;
  for (u32 k = 0; k < 3; ++k) mid[k] = (lo[k] + hi[k]) / 2;
  for (u32 k = 0; k < 3; ++k) radius += (hi[k] - mid[k]) * (hi[k] - mid[k]);
  b.sphere = {mid[0], mid[1], mid[2], std::sqrt(radius)};
}

std::string KxModelSample::buildMaterials() const {
  if (materials.empty()) return {};
  kxtest::MrlBuilder f;
  for (const Material& m : materials) {
    kxtest::MrlMaterial out = kxtest::MrlBuilder::flatColour(m.name, MATERIAL_FLOATS, m.colour.data());
    out.className = "nDraw::MaterialSkin";
    out.entries[0].data[14] = out.entries[0].data[15] = 1.0f;  // the base UV scale
    out.animated = m.clips != 0;
    // Clip names join the material's name and a number: red with 2 clips gets red0 and red1. A
    // count of 0 leaves the material not animated.
    for (u32 i = 0; i < m.clips; ++i) {
      kxtest::MrlClip clip;
      clip.name = m.name + std::to_string(i);
      clip.length = 1;
      clip.loop = true;
      out.clips.push_back(clip);
    }
    f.addMaterial(out);
  }
  return bytesOf(f.build());
}

std::string KxModelSample::buildList() const {
  kxtest::LmtBuilder b;
  for (const Motion& m : motions) {
    kxtest::LmtMotion out;
    out.frameCount = m.frames;
    out.loopFrame = m.loop;
    for (const Track& t : m.tracks) {
      kxtest::LmtTrack track;
      // Usages 0 and 3 are the joint and root rotations the parser assigns. They decide both the
      // key format and how a key's three numbers are converted below.
      const bool rotation = t.usage == 0 || t.usage == 3;
      track.format = rotation ? 6 : 3;  // 14-bit quaternions, float vectors
      track.usage = t.usage;
      track.jointNo = u8(t.joint);
      for (size_t k = 0; k < t.keys.size(); ++k) {
        kxtest::LmtKey key;
        const auto& v = t.keys[k].value;
        key.value = rotation ? kxSampleRotation(v) : std::array<f32, 4>{v[0], v[1], v[2], 0.0f};
        // A key stores the distance to the next one: keys at 0, 10 and 30 get lengths 10, 20 and
        // 0. The rising order the parser enforces keeps the unsigned subtraction from wrapping.
        key.length = k + 1 < t.keys.size() ? t.keys[k + 1].frame - t.keys[k].frame : 0;
        track.keys.push_back(key);
      }
      out.tracks.push_back(track);
    }
    for (u32 g = 0; g < m.events.size(); ++g) {
      for (const auto& e : m.events[g]) out.eventGroups[g].push_back(kxtest::LmtEvent{e[0], s32(e[1])});
      out.eventParams[g] = m.sequences[g];
      out.events |= !m.events[g].empty() || m.sequences[g] != std::array<u16, 6>{};
    }
    b.motions.push_back(out);
  }
  return bytesOf(b.build());
}

// Lines add to out as they are read, so the caller passes an empty sample, and after a failure it
// holds what was read so far. A parent, track joint, box joint, box material or palette joint has
// to be defined on an earlier line, whereas a mirror may name a later one.
bool kxParseModelSample(const std::string& text, KxModelSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    std::string word = src.word(), extra;
    std::istringstream& in = src.in();
    if (word == "model" || word == "list") {
      // The path is read straight into the sample, so a non-empty one means its line was already
      // seen.
      std::string& path = word == "model" ? out->modelPath : out->listPath;
      if (!path.empty()) return src.fail("a second path line of its kind");
      if (!(in >> path) || (in >> extra)) return src.fail("a path line is \"model <path>\" or \"list <path>\"");
      continue;
    }
    if (word == "joint") {
      if (out->modelPath.empty()) return src.fail("a joint before the \"model\" line");
      if (out->joints.size() == 255) return src.fail("more than 255 joints");
      KxModelSample::Joint j;
      if (!kxReadSourceNumber(in, 0, 254, &j.number)) return src.fail("the joint number is 0-254");
      for (const auto& o : out->joints)
        if (o.number == j.number) return src.fail("the joint number is taken");
      std::string parent;
      if (!(in >> parent)) return src.fail("a joint names its parent or \"-\"");
      if (parent != "-") {
        std::istringstream p(parent);
        u32 no = 0;
        if (!kxReadSourceNumber(p, 0, 254, &no)) return src.fail("the parent is a joint number or \"-\"");
        // The new joint isn't in the list yet, so it can't be its own parent. A parent still at -1
        // after the loop means not found.
        for (size_t k = 0; k < out->joints.size(); ++k)
          if (out->joints[k].number == no) j.parent = s32(k);
        if (j.parent < 0) return src.fail("the parent is not an earlier joint");
      }
      for (f32& c : j.offset)
        if (!kxReadSourceFloat(in, &c)) return src.fail("the offset is three numbers");
      if (!kxReadSourceFloat(in, &j.radius) || j.radius < 0) return src.fail("the radius is a number of 0 or more");
      if (in >> word) {
        std::istringstream m(word);
        u32 no = 0;
        if (!kxReadSourceNumber(m, 0, 254, &no)) return src.fail("the mirror is a joint number");
        j.mirror = s32(no);
        if (in >> extra) return src.fail("more fields than a joint has");
      }
      out->joints.push_back(j);
      continue;
    }
    if (word == "motion") {
      if (out->listPath.empty()) return src.fail("a motion before the \"list\" line");
      if (out->motions.size() == 256) return src.fail("more than 256 motions");
      KxModelSample::Motion m;
      if (!kxReadSourceNumber(in, 1, kMaxFrames, &m.frames)) return src.fail("the frame count is 1-65536");
      std::string loop;
      if (!(in >> loop)) return src.fail("a motion names its loop frame or \"-\"");
      if (loop != "-") {
        // The field was read as text to allow "-", so the number gets a stream of its own. frames
        // is at least 1 here, which keeps frames - 1 from wrapping.
        std::istringstream l(loop);
        u32 f = 0;
        if (!kxReadSourceNumber(l, 0, m.frames - 1, &f)) return src.fail("the loop frame is inside the motion");
        m.loop = s32(f);
      }
      if (in >> extra) return src.fail("more fields than a motion has");
      out->motions.push_back(m);
      continue;
    }
    if (word == "track") {
      if (out->motions.empty()) return src.fail("a track before a motion");
      KxModelSample::Track t;
      std::string channel, joint;
      if (!(in >> channel >> joint) || (in >> extra))
        return src.fail("a track line is \"track <channel> <joint|root>\"");
      // 255 stands for a channel that isn't known. Root tracks get usages of their own below:
      // rotation becomes 3 and translation 4.
      const u8 usage = channel == "rotation" ? 0 : channel == "translation" ? 1 : channel == "scale" ? 2 : 255;
      if (usage == 255) return src.fail("the channel is rotation, translation or scale");
      if (joint == "root") {
        if (usage == 2) return src.fail("the root has no scale");
        t.usage = usage == 0 ? 3 : 4;
      } else {
        std::istringstream j(joint);
        if (!kxReadSourceNumber(j, 0, 254, &t.joint)) return src.fail("the joint is a joint number or \"root\"");
        bool known = false;
        for (const auto& o : out->joints) known |= o.number == t.joint;
        if (!known) return src.fail("the joint is not in the model");
        t.usage = usage;
      }
      out->motions.back().tracks.push_back(t);
      continue;
    }
    if (word == "key") {
      if (out->motions.empty() || out->motions.back().tracks.empty()) return src.fail("a key before a track");
      KxModelSample::Motion& m = out->motions.back();
      KxModelSample::Track& t = m.tracks.back();
      KxModelSample::Key k;
      if (!kxReadSourceNumber(in, 0, m.frames - 1, &k.frame)) return src.fail("the key frame is inside the motion");
      // An equal frame is refused too, since buildList would turn it into a length of 0 before the
      // last key.
      if (t.keys.empty() ? k.frame != 0 : k.frame <= t.keys.back().frame)
        return src.fail("keys start at frame 0 and rise");
      // 14-bit quaternion keys hold at most 255 frames to the next key.
      if (!t.keys.empty() && (t.usage == 0 || t.usage == 3) && k.frame - t.keys.back().frame > 255)
        return src.fail("rotation keys are at most 255 frames apart");
      for (f32& c : k.value)
        if (!kxReadSourceFloat(in, &c)) return src.fail("a key has three numbers");
      if (in >> extra) return src.fail("more fields than a key has");
      t.keys.push_back(k);
      continue;
    }
    if (word == "event") {
      if (out->motions.empty()) return src.fail("an event before a motion");
      KxModelSample::Motion& m = out->motions.back();
      u32 group = 0, bits = 0, frames = 0;
      if (!kxReadSourceNumber(in, 0, 3, &group)) return src.fail("the event group is 0-3");
      if (!kxReadSourceNumber(in, 0, 0xFFFFFFFFu, &bits)) return src.fail("the event bits are a number");
      if (!kxReadSourceNumber(in, 1, m.frames, &frames)) return src.fail("an event lasts 1 frame to the motion's length");
      if (in >> extra) return src.fail("more fields than an event has");
      m.events[group].push_back({bits, frames});
      continue;
    }
    if (word == "sequence") {
      if (out->motions.empty()) return src.fail("a sequence before a motion");
      u32 group = 0;
      if (!kxReadSourceNumber(in, 0, 3, &group)) return src.fail("the sequence's group is 0-3");
      for (u16& e : out->motions.back().sequences[group]) {
        u32 v = 0;
        if (!kxReadSourceNumber(in, 0, 0xffff, &v)) return src.fail("a sequence has six numbers 0-65535");
        e = u16(v);
      }
      if (in >> extra) return src.fail("more fields than a sequence has");
      continue;
    }
    if (word == "material") {
      if (out->modelPath.empty()) return src.fail("a material before the \"model\" line");
      KxModelSample::Material m;
      if (!(in >> m.name)) return src.fail("a material line is \"material <name> <r> <g> <b>\"");
      for (const auto& o : out->materials)
        if (o.name == m.name) return src.fail("the material name is taken");
      for (u8& c : m.colour) {
        u32 v = 0;
        if (!kxReadSourceNumber(in, 0, 255, &v)) return src.fail("the colour is three numbers 0-255");
        c = u8(v);
      }
      // Without this field the count stays 0. Reading it as text first tells a missing field from
      // a bad one.
      if (std::string clips; in >> clips) {
        std::istringstream number(clips);
        if (!kxReadSourceNumber(number, 1, 16, &m.clips)) return src.fail("a material's clips are a number 1-16");
      }
      if (in >> extra) return src.fail("more fields than a material has");
      out->materials.push_back(m);
      continue;
    }
    if (word == "box") {
      KxModelSample::Box b;
      u32 joint = 0;
      if (!kxReadSourceNumber(in, 0, 254, &joint)) return src.fail("the box's joint is a joint number");
      bool known = false;
      for (size_t k = 0; k < out->joints.size(); ++k)
        if (out->joints[k].number == joint) known = true, b.joint = u32(k);
      if (!known) return src.fail("the box's joint is not in the model");
      if (!kxReadSourceNumber(in, 0, 127, &b.part)) return src.fail("the part number is 0-127");
      std::string material;
      if (!(in >> material)) return src.fail("a box names its material");
      b.material = u32(out->materials.size());
      for (size_t k = 0; k < out->materials.size(); ++k)
        if (out->materials[k].name == material) b.material = u32(k);
      if (b.material == out->materials.size()) return src.fail("the box's material is not listed before it");
      for (f32& c : b.centre)
        if (!kxReadSourceFloat(in, &c)) return src.fail("the centre is three numbers");
      for (f32& c : b.half)
        if (!kxReadSourceFloat(in, &c) || c <= 0) return src.fail("the half sizes are three numbers above 0");
      if (in >> extra) return src.fail("more fields than a box has");
      // Counts the distinct joints with this box included, before it is stored. A 33rd box on a
      // joint already in use passes; one on a 33rd joint doesn't.
      std::set<u32> used{b.joint};
      for (const auto& o : out->boxes) used.insert(o.joint);
      if (used.size() > kMaxSkinJoints) return src.fail("the boxes follow more than 32 joints");
      out->boxes.push_back(b);
      continue;
    }
    if (word == "palette") {
      if (out->modelPath.empty()) return src.fail("a palette before the \"model\" line");
      if (!out->palette.empty()) return src.fail("a second palette line");
      std::string field;
      // Each field is taken as text and parsed apart, so a word that isn't a number is an error
      // instead of the quiet end of the list.
      while (in >> field) {
        std::istringstream f(field);
        u32 joint = 0;
        if (!kxReadSourceNumber(f, 0, 254, &joint)) return src.fail("a palette joint is a joint number");
        u32 index = u32(out->joints.size());
        for (size_t k = 0; k < out->joints.size(); ++k)
          if (out->joints[k].number == joint) index = u32(k);
        if (index == out->joints.size()) return src.fail("a palette joint is not an earlier joint");
        if (std::find(out->palette.begin(), out->palette.end(), index) != out->palette.end())
          return src.fail("a palette joint is listed twice");
        if (out->palette.size() == kMaxSkinJoints) return src.fail("the palette holds at most 32 joints");
        out->palette.push_back(index);
      }
      // An empty palette would read as none given and fall back to the boxes' joints.
      if (out->palette.empty()) return src.fail("a palette line is \"palette <joint number>...\"");
      continue;
    }
    return src.fail("unknown line");
  }
  if (out->modelPath.empty() || out->joints.empty()) return kxSourceError(error, "no \"model\" line with joints");
  if (out->listPath.empty() || out->motions.empty()) return kxSourceError(error, "no \"list\" line with motions");
  // Checked after the last line because the palette may come before or after the boxes. A joint
  // missing from it would give addBoxes a slot past the group's end.
  if (!out->palette.empty())
    for (const auto& b : out->boxes)
      if (std::find(out->palette.begin(), out->palette.end(), b.joint) == out->palette.end())
        return kxSourceError(error, "a box's joint is not in the palette");
  for (const auto& m : out->motions)
    for (const auto& t : m.tracks)
      if (t.keys.empty()) return kxSourceError(error, "a track without keys");
  return true;
}

bool writeSampleModel(KxBundle& bundle) {
  for (const char* source : {"models/figure.txt", "models/actor.txt", "models/defence.txt",
                             "models/defence_c1.txt", "models/witness.txt", "models/courtroom.txt",
                             "models/puzzlebox.txt", "models/chain.txt", "models/lock.txt",
                             "models/finale.txt", "models/evidence_case.txt"}) {
    // Declared inside the loop because the parser appends to it and refuses a second path of a
    // kind.
    KxModelSample sample;
    if (!bundle.parseSource(source, [&](const std::string& text, std::string* error) {
          return kxParseModelSample(text, &sample, error);
        }))
      return false;
    if (!bundle.writeResource(&rModel::DTI, sample.modelPath.c_str(), sample.buildModel()) ||
        !bundle.writeResource(&rMotionList::DTI, sample.listPath.c_str(), sample.buildList()))
      return false;
    if (!sample.materials.empty() &&
        !bundle.writeResource(&rMaterial::DTI, sample.modelPath.c_str(), sample.buildMaterials()))
      return false;
  }
  return true;
}
