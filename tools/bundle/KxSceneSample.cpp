/*
 * Turns the scene source texts into resource files and packs those into archives. The parser fills
 * one KxSceneSample per source; the sample's build methods turn it into the bytes of the camera
 * info, the timeline and the optional parameters. writeSampleScenes writes these to the bundle
 * first, then reads them back from their files into the layout's archive, so a resource must be
 * written before it can be packed. Each character of a scene gets an archive of its own, from
 * resources that are in the bundle by then. The first failure ends the whole run.
 */
#include "tools/bundle/KxSceneSample.h"

#include <cstdio>
#include <sstream>

#include "engine/collision/rCollision.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxStream.h"
#include "engine/core/rArchive.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rCameraList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/rMaterial.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/rCharacter.h"
#include "game/character/rLayoutParameter.h"
#include "game/character/uAppLayout.h"
#include "game/framework/sAppUnit.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/SbcBuilder.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxCharacterSample.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

constexpr u32 kLayoutFrames = 10;

// True only when exactly one word is left on the line, so a path cannot hold spaces. With "a b"
// the result is false although out already holds "a".
bool onePath(std::istream& in, std::string* out) {
  std::string extra;
  return (in >> *out) && !(in >> extra);
}

}  // namespace

// Builds a tree of tracks: addTrack returns the index that later tracks take as their parent, so
// the unit comes first and its fields after it. Each key is set at 0, so the values hold from the
// start.
std::string KxSceneSample::buildLayout() const {
  using R = rScheduler;
  kxtest::SdlBuilder b;
  b.setFrameCount(kLayoutFrames);
  const u32 unit = b.addTrack(R::TRACK_UNIT, "Layout", sAppUnit::LINE_LAYOUT, uAppLayout::DTI.getId());
  b.addValueKey<s32>(b.addTrack(R::TRACK_S32, "mType", unit), 0, R::KEY_CONSTANT, type);
  auto resource = [&](const char* name, u32 parent, const KxDTI& cls, const std::string& path) {
    // The key stores the class id beside the path, so cls has to be the class that the file at
    // that path was written with.
    b.addResourceKey(b.addTrack(R::TRACK_RESOURCE, name, parent), 0, cls.getId(), path.c_str());
  };
  resource("mpCameraIndexInfo", unit, rCameraListInfo::DTI, info);
  // Without a path the track is left out altogether, rather than keyed with an empty path.
  if (!collision.empty()) resource("mpCollision", unit, rCollision::DTI, collision);
  if (!param.empty()) resource("mpLayoutParameter", unit, rLayoutParameter::DTI, param);
  // The layout's own units start still and hidden: the timeline turns them on.
  auto switchedOn = [&](const char* field) {
    // Returns the sub-object's track so that the caller can hang the resource track under the same
    // object. As an argument it runs before resource() does, so under mpCamera the order is Draw,
    // Move, mpCameraList.
    const u32 sub = b.addTrack(R::TRACK_SUB_OBJECT, field, unit, 0);
    for (const char* flag : {"Draw", "Move"}) b.addValueKey<u8>(b.addTrack(R::TRACK_BOOL, flag, sub), 0, R::KEY_CONSTANT, 1);
    return sub;
  };
  resource("mpCameraList", switchedOn("mpCamera"), rCameraList::DTI, cameraList);
  resource("mpModel", switchedOn("mpBg"), rModel::DTI, bg);
  return b.build();
}

// A shot's camera index is not stored: it is the shot's position in the list, so shots must be
// added in order. One refused addInfo empties the whole result.
std::string KxSceneSample::buildInfo() const {
  rCameraListInfo file;
  for (const Shot& s : shots)
    if (!file.addInfo(s.cut, s.playType)) return {};
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!file.save(&out)) return {};
  // The position after saving is the number of bytes written. Passing it as the length keeps zero
  // bytes inside the data, and the copy outlives the stream's buffer.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Adds one hit group per entry of hitsOff, in order, and clears the flags listed for it: "hit 3 5"
// clears flags 3 and 5 and leaves the others as addHit made them. An empty entry still adds its
// group, which keeps the later groups' numbers right.
std::string KxSceneSample::buildParameter() const {
  rLayoutParameter file;
  for (const std::vector<u32>& off : hitsOff) {
    rLayoutParameter::cHitInfo* group = file.addHit();
    if (!group) return {};
    // There is no range check here: each state must be below HIT_STATE_NUM, which the parser
    // ensures for the lines it reads.
    for (u32 state : off) group->mFlag[state] = false;
  }
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!file.save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Expects a fresh sample, since a field that is already filled counts as a repeated line. On
// failure out keeps what was read up to then.
bool kxParseSceneSample(const std::string& text, KxSceneSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    std::string extra;
    if (word == "layout") {
      if (!out->layout.empty()) return src.fail("a second \"layout\" line");
      u32 type = 0;
      // The last read must fail: a word left after the type makes the line an error.
      if (!(in >> out->layout) || !kxReadSourceNumber(in, 0, 2, &type) || (in >> extra))
        return src.fail("a layout line is \"layout <timeline path> <type 0-2>\"");
      out->type = s32(type);
      continue;
    }
    if (word == "camera" || word == "info" || word == "bg" || word == "archive" || word == "param") {
      // The five single-path lines share their checks and differ only in the field they fill, so
      // the last choice stands for "archive".
      std::string& path = word == "camera" ? out->cameraList : word == "info" ? out->info
                          : word == "bg"   ? out->bg : word == "param" ? out->param : out->archive;
      if (!path.empty()) return src.fail("a second \"" + word + "\" line");
      if (!onePath(in, &path)) return src.fail("a path line is \"" + word + " <path>\"");
      continue;
    }
    if (word == "shot") {
      u32 index = 0, cut = 0, play = 0;
      if (!kxReadSourceNumber(in, 0, 255, &index) || !kxReadSourceNumber(in, 0, 149, &cut) ||
          !kxReadSourceNumber(in, 0, 5, &play) || (in >> extra))
        return src.fail("a shot line is \"shot <camera index> <cut 0-149> <play type 0-5>\"");
      // The index only guards the order and is then dropped. After two shots the list's size is 2,
      // so the next line must say 2; a gap or a repeat is refused.
      if (index != out->shots.size()) return src.fail("camera indices are numbered 0, 1, 2 ... in order");
      out->shots.push_back({cut, s32(play)});
      continue;
    }
    if (word == "collision") {
      if (!out->collision.empty()) return src.fail("a second \"collision\" line");
      if (!(in >> out->collision) || !(in >> out->collisionSource) || (in >> extra))
        return src.fail("a collision line is \"collision <mesh path> <mesh source>\"");
      continue;
    }
    if (word == "hit") {
      std::vector<u32> off;
      // Each word gets its own stream, so the loop ends only when the line runs out, and a word
      // that is not a number in range is an error instead of a quiet end.
      for (std::string state; in >> state;) {
        std::istringstream one(state);
        u32 v = 0;
        if (!kxReadSourceNumber(one, 0, rLayoutParameter::HIT_STATE_NUM - 1, &v))
          return src.fail("a hit line is \"hit [<hit state 0-31>...]\"");
        off.push_back(v);
      }
      // A bare "hit" line pushes an empty list too, because the group number is the position in
      // hitsOff.
      out->hitsOff.push_back(off);
      continue;
    }
    if (word == "character") {
      KxSceneSample::CharacterArchive c;
      if (!(in >> c.archive) || !(in >> c.source) || (in >> extra))
        return src.fail("a character line is \"character <archive path> <character source>\"");
      for (const auto& o : out->characters)
        if (o.archive == c.archive) return src.fail("the archive path is taken");
      if (c.archive == out->archive) return src.fail("the archive path is the layout's");
      out->characters.push_back(c);
      continue;
    }
    return src.fail("unknown line");
  }
  // Checked after the loop because the lines may come in any order. Only the first missing one is
  // named; collision, param, hit and character lines may be absent.
  const char* missing = out->layout.empty()       ? "layout"
                        : out->cameraList.empty() ? "camera"
                        : out->info.empty()       ? "info"
                        : out->shots.empty()      ? "shot"
                        : out->bg.empty()         ? "bg"
                        : out->archive.empty()    ? "archive"
                                                  : nullptr;
  if (missing) return kxSourceError(error, std::string("a scene needs its \"") + missing + "\" line");
  // Both or neither: with one hit line and no param line the test is true != false, and the
  // message is chosen by which side is absent.
  if (out->param.empty() != out->hitsOff.empty())
    return kxSourceError(error, out->param.empty() ? "hit lines need a \"param\" line" : "a \"param\" line needs hit lines");
  return true;
}

namespace {

// An archive of resources the bundle has written already, read back from
// their files.
class ArchiveOfWritten {
 public:
  explicit ArchiveOfWritten(const KxBundle& bundle) : mBundle(bundle) {}
  bool add(const KxDTI* type, const std::string& path) {
    // The manager's file names are the native layer's: read them through it.
    std::string bytes;
    KxFile in;
    // An empty file is refused, as is one whose size does not fit the u32 length that read takes.
    if (in.open(mBundle.getResourceFile(type, path.c_str()).c_str(), KxFile::READ) && in.getSize() > 0 &&
        in.getSize() < 0xffffffffu) {
      bytes.resize(size_t(in.getSize()));
      // A short read drops the bytes, so it ends in the same error as a file that could not be
      // opened.
      if (in.read(bytes.data(), u32(bytes.size())) != bytes.size()) bytes.clear();
    }
    if (bytes.empty()) {
      std::fprintf(stderr, "kx_bundle: %s is not written, so no archive can hold it\n", path.c_str());
      return false;
    }
    mArchive.add(path, type->getId(), bytes);
    return true;
  }
  bool write(KxBundle& bundle, const std::string& path) {
    return bundle.writeResource(&rArchive::DTI, path.c_str(), mArchive.build());
  }

 private:
  // Held by reference, so the bundle must outlive this object.
  const KxBundle& mBundle;
  KxArchiveBuilder mArchive;
};

}  // namespace

bool writeSampleScenes(KxBundle& bundle) {
  for (const char* source : {"scenes/court.txt", "scenes/room0.txt", "scenes/room1.txt", "scenes/examine.txt"}) {
    // Made anew for each source, so that one scene's lines never count as repeats in the next.
    KxSceneSample scene;
    if (!bundle.parseSource(source, [&](const std::string& text, std::string* error) {
          return kxParseSceneSample(text, &scene, error);
        }))
      return false;
    const std::string info = scene.buildInfo();
    if (info.empty() || !bundle.writeResource(&rCameraListInfo::DTI, scene.info.c_str(), info) ||
        !bundle.writeResource(&rScheduler::DTI, scene.layout.c_str(), scene.buildLayout()))
      return false;
    ArchiveOfWritten layout(bundle);
    // The material and the model share the background's path and are told apart by their type.
    // They and the camera list are not written here, so they must be in the bundle before this
    // function runs.
    if (!layout.add(&rCameraListInfo::DTI, scene.info) || !layout.add(&rCameraList::DTI, scene.cameraList) ||
        !layout.add(&rMaterial::DTI, scene.bg) || !layout.add(&rModel::DTI, scene.bg))
      return false;
    if (!scene.collision.empty()) {
      kxtest::SbcBuilder mesh;
      if (!bundle.parseSource(scene.collisionSource, [&](const std::string& text, std::string* error) {
            return mesh.readSource(text, error);
          }))
        return false;
      const std::vector<u8> bytes = mesh.build();
      if (!bundle.writeResource(&rCollision::DTI, scene.collision.c_str(), bytes.data(), bytes.size()) ||
          !layout.add(&rCollision::DTI, scene.collision))
        return false;
    }
    if (!scene.param.empty()) {
      const std::string parameter = scene.buildParameter();
      if (parameter.empty() || !bundle.writeResource(&rLayoutParameter::DTI, scene.param.c_str(), parameter) ||
          !layout.add(&rLayoutParameter::DTI, scene.param))
        return false;
    }
    // The timeline last, after the resources its keys name.
    if (!layout.add(&rScheduler::DTI, scene.layout) || !layout.write(bundle, scene.archive)) return false;
    for (const KxSceneSample::CharacterArchive& c : scene.characters) {
      KxCharacterSample character;
      if (!bundle.parseSource(c.source, [&](const std::string& text, std::string* error) {
            return kxParseCharacterSample(text, &character, error);
          }))
        return false;
      // The character file last: loading it takes the resources it names,
      // which the archive has loaded by then.
      ArchiveOfWritten held(bundle);
      bool ok = held.add(&rMaterial::DTI, character.modelPath) && held.add(&rModel::DTI, character.modelPath) &&
                held.add(&rMotionList::DTI, character.listPath);
      // Once ok is false the remaining timelines are skipped, and the archive is not written.
      for (const KxCharacterSample::Action& a : character.actions) ok = ok && held.add(&rScheduler::DTI, a.timeline);
      if (!ok || !held.add(&rCharacter::DTI, character.path) || !held.write(bundle, c.archive)) return false;
    }
  }
  return true;
}
