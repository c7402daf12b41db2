#include "tools/bundle/KxModelSample.h"

#include <cmath>
#include <sstream>

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

constexpr u32 kMaxFrames = 65536;

bool readFloat(std::istream& in, f32* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const f32 v = std::strtof(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::string bytesOf(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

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

std::string KxModelSample::buildModel() const {
  kxtest::ModBuilder b;
  std::vector<std::array<f32, 3>> world(joints.size());
  for (size_t i = 0; i < joints.size(); ++i) {
    const Joint& s = joints[i];
    kxtest::ModJoint j;
    j.number = u8(s.number);
    j.parent = s.parent < 0 ? 255 : u8(s.parent);
    j.symmetry = 255;
    for (size_t k = 0; k < joints.size(); ++k)
      if (s.mirror >= 0 && joints[k].number == u32(s.mirror)) j.symmetry = u8(k);
    j.radius = s.radius;
    j.offset = s.offset;
    for (u32 c = 0; c < 3; ++c) {
      world[i][c] = s.offset[c] + (s.parent < 0 ? 0.0f : world[s.parent][c]);
      j.local[12 + c] = s.offset[c];
      j.inverse[12 + c] = -world[i][c];  // the bind pose is unrotated
    }
    b.joints.push_back(j);
  }
  return bytesOf(b.build());
}

std::string KxModelSample::buildList() const {
  kxtest::LmtBuilder b;
  for (const Motion& m : motions) {
    kxtest::LmtMotion out;
    out.frameCount = m.frames;
    out.loopFrame = m.loop;
    for (const Track& t : m.tracks) {
      kxtest::LmtTrack track;
      const bool rotation = t.usage == 0 || t.usage == 3;
      track.format = rotation ? 6 : 3;  // 14-bit quaternions, float vectors
      track.usage = t.usage;
      track.jointNo = u8(t.joint);
      for (size_t k = 0; k < t.keys.size(); ++k) {
        kxtest::LmtKey key;
        const auto& v = t.keys[k].value;
        key.value = rotation ? kxSampleRotation(v) : std::array<f32, 4>{v[0], v[1], v[2], 0.0f};
        key.length = k + 1 < t.keys.size() ? t.keys[k + 1].frame - t.keys[k].frame : 0;
        track.keys.push_back(key);
      }
      out.tracks.push_back(track);
    }
    b.motions.push_back(out);
  }
  return bytesOf(b.build());
}

bool kxParseModelSample(const std::string& text, KxModelSample* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (u32 number = 1; std::getline(lines, line); ++number) {
    auto fail = [&](const char* why) { return kxSourceLineError(error, number, why); };
    std::istringstream in(line);
    std::string word, extra;
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "model" || word == "list") {
      std::string& path = word == "model" ? out->modelPath : out->listPath;
      if (!path.empty()) return fail("a second path line of its kind");
      if (!(in >> path) || (in >> extra)) return fail("a path line is \"model <path>\" or \"list <path>\"");
      continue;
    }
    if (word == "joint") {
      if (out->modelPath.empty()) return fail("a joint before the \"model\" line");
      if (out->joints.size() == 255) return fail("more than 255 joints");
      KxModelSample::Joint j;
      if (!kxReadSourceNumber(in, 0, 254, &j.number)) return fail("the joint number is 0-254");
      for (const auto& o : out->joints)
        if (o.number == j.number) return fail("the joint number is taken");
      std::string parent;
      if (!(in >> parent)) return fail("a joint names its parent or \"-\"");
      if (parent != "-") {
        std::istringstream p(parent);
        u32 no = 0;
        if (!kxReadSourceNumber(p, 0, 254, &no)) return fail("the parent is a joint number or \"-\"");
        for (size_t k = 0; k < out->joints.size(); ++k)
          if (out->joints[k].number == no) j.parent = s32(k);
        if (j.parent < 0) return fail("the parent is not an earlier joint");
      }
      for (f32& c : j.offset)
        if (!readFloat(in, &c)) return fail("the offset is three numbers");
      if (!readFloat(in, &j.radius) || j.radius < 0) return fail("the radius is a number of 0 or more");
      if (in >> word) {
        std::istringstream m(word);
        u32 no = 0;
        if (!kxReadSourceNumber(m, 0, 254, &no)) return fail("the mirror is a joint number");
        j.mirror = s32(no);
        if (in >> extra) return fail("more fields than a joint has");
      }
      out->joints.push_back(j);
      continue;
    }
    if (word == "motion") {
      if (out->listPath.empty()) return fail("a motion before the \"list\" line");
      if (out->motions.size() == 256) return fail("more than 256 motions");
      KxModelSample::Motion m;
      if (!kxReadSourceNumber(in, 1, kMaxFrames, &m.frames)) return fail("the frame count is 1-65536");
      std::string loop;
      if (!(in >> loop)) return fail("a motion names its loop frame or \"-\"");
      if (loop != "-") {
        std::istringstream l(loop);
        u32 f = 0;
        if (!kxReadSourceNumber(l, 0, m.frames - 1, &f)) return fail("the loop frame is inside the motion");
        m.loop = s32(f);
      }
      if (in >> extra) return fail("more fields than a motion has");
      out->motions.push_back(m);
      continue;
    }
    if (word == "track") {
      if (out->motions.empty()) return fail("a track before a motion");
      KxModelSample::Track t;
      std::string channel, joint;
      if (!(in >> channel >> joint) || (in >> extra)) return fail("a track line is \"track <channel> <joint|root>\"");
      const u8 usage = channel == "rotation" ? 0 : channel == "translation" ? 1 : channel == "scale" ? 2 : 255;
      if (usage == 255) return fail("the channel is rotation, translation or scale");
      if (joint == "root") {
        if (usage == 2) return fail("the root has no scale");
        t.usage = usage == 0 ? 3 : 4;
      } else {
        std::istringstream j(joint);
        if (!kxReadSourceNumber(j, 0, 254, &t.joint)) return fail("the joint is a joint number or \"root\"");
        bool known = false;
        for (const auto& o : out->joints) known |= o.number == t.joint;
        if (!known) return fail("the joint is not in the model");
        t.usage = usage;
      }
      out->motions.back().tracks.push_back(t);
      continue;
    }
    if (word == "key") {
      if (out->motions.empty() || out->motions.back().tracks.empty()) return fail("a key before a track");
      KxModelSample::Motion& m = out->motions.back();
      KxModelSample::Track& t = m.tracks.back();
      KxModelSample::Key k;
      if (!kxReadSourceNumber(in, 0, m.frames - 1, &k.frame)) return fail("the key frame is inside the motion");
      if (t.keys.empty() ? k.frame != 0 : k.frame <= t.keys.back().frame)
        return fail("keys start at frame 0 and rise");
      // 14-bit quaternion keys hold at most 255 frames to the next key.
      if (!t.keys.empty() && (t.usage == 0 || t.usage == 3) && k.frame - t.keys.back().frame > 255)
        return fail("rotation keys are at most 255 frames apart");
      for (f32& c : k.value)
        if (!readFloat(in, &c)) return fail("a key has three numbers");
      if (in >> extra) return fail("more fields than a key has");
      t.keys.push_back(k);
      continue;
    }
    return fail("unknown line");
  }
  if (out->modelPath.empty() || out->joints.empty()) {
    if (error) *error = "no \"model\" line with joints";
    return false;
  }
  if (out->listPath.empty() || out->motions.empty()) {
    if (error) *error = "no \"list\" line with motions";
    return false;
  }
  for (const auto& m : out->motions)
    for (const auto& t : m.tracks)
      if (t.keys.empty()) {
        if (error) *error = "a track without keys";
        return false;
      }
  return true;
}

bool writeSampleModel(KxBundle& bundle) {
  KxModelSample sample;
  if (!bundle.parseSource("models/figure.txt", [&](const std::string& text, std::string* error) {
        return kxParseModelSample(text, &sample, error);
      }))
    return false;
  return bundle.writeResource(&rModel::DTI, sample.modelPath.c_str(), sample.buildModel()) &&
         bundle.writeResource(&rMotionList::DTI, sample.listPath.c_str(), sample.buildList());
}
