/*
 * Builds the data that character tests run on and drives it frame by frame. Timelines, a model and
 * a motion list are made as bytes, packed into an archive under the test's file root and read back
 * through the resource manager. A character file is then written from those loaded resources,
 * packed into an archive of its own and loaded in turn, so loadData comes before writeCharacter
 * and loadCharacter. The resulting resource goes to an actor in the unit system, which frame()
 * advances.
 */
#include "tests/game/character/CharacterTestSupport.h"

#include <cstring>
#include <map>

#include "engine/core/rArchive.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

KX_DEFINE_DTI_NAMED(kxtest::uTestActor, "uTestActor", uCharacter, 0);

namespace kxtest {

// Tracks are created when a key first needs them and are reused afterwards. The element is part of
// the lookup name, so keys for PartsDisp element 1 at frames 0, 10 and 30 share one track, while
// element 0 would get another. Keys enter a track in the order given.
std::string actorTimeline(u32 frames, const std::vector<ActorKey>& keys, const KxDTI* second) {
  SdlBuilder b;
  b.setFrameCount(frames);
  b.addTrack(rScheduler::TRACK_UNIT, "actor", uTestActor::LINE, uTestActor::DTI.getId());
  std::map<std::string, u32> controllers, tracks;
  for (const ActorKey& k : keys) {
    auto c = controllers.find(k.controller);
    if (c == controllers.end())
      c = controllers.emplace(k.controller, b.addTrack(rScheduler::TRACK_SUB_OBJECT, k.controller, 0)).first;
    const std::string id = std::string(k.controller) + "." + k.property + "." + std::to_string(k.element);
    auto t = tracks.find(id);
    if (t == tracks.end()) t = tracks.emplace(id, b.addTrack(k.type, k.property, c->second, k.element)).first;
    // The value arrives as one numeric type and is stored at the width its track type needs: a
    // bool becomes one byte of 0 or 1, and types not named here are written as s32.
    switch (k.type) {
      case rScheduler::TRACK_F32: b.addValueKey<f32>(t->second, k.frame, k.kind, k.value); break;
      case rScheduler::TRACK_BOOL: b.addValueKey<u8>(t->second, k.frame, k.kind, u8(k.value != 0)); break;
      default: b.addValueKey<s32>(t->second, k.frame, k.kind, s32(k.value)); break;
    }
  }
  // The second unit track carries no keys or sub-objects, only the given class id.
  if (second) b.addTrack(rScheduler::TRACK_UNIT, "other", uTestActor::LINE, second->getId());
  return b.build();
}

void CharacterFixture::SetUp() {
  KxResourceFixture::SetUp();
  mpUnits = new sUnit;
}

void CharacterFixture::TearDown() {
  delete mpUnits;  // the units first: they hold the resources
  mpUnits = nullptr;
  for (cResource* r : mHeld) r->release();
  mHeld.clear();
  KxResourceFixture::TearDown();
}

bool CharacterFixture::loadArchive(const std::string& name, const std::vector<Member>& members) {
  KxArchiveBuilder arc;
  for (const Member& m : members) arc.add(m.path, m.type->getId(), m.bytes);
  if (!writeNative("pack/" + name + ".arc", arc.build())) return false;
  return get<rArchive>(("pack\\" + name).c_str()) != nullptr;
}

bool CharacterFixture::loadData(const std::vector<std::string>& timelines) {
  ModBuilder mod = jointChain();
  for (u32 i = 0; i < kPartsOfModel; ++i) mod.partsNumbers.push_back(i);
  mod.partsNumbers.push_back(200);  // a parts set wider than the controller's 128
  mod.materials = mMaterialNames;
  LmtBuilder lmt;
  // The motions get 10, 20 and 30 frames, and only motion 1 has loop frame -1.
  for (u32 i = 0; i < 3; ++i) {
    LmtMotion m;
    m.frameCount = 10 * (i + 1);
    m.loopFrame = i == 1 ? -1 : 0;
    lmt.motions.push_back(m);
  }
  const std::vector<u8> modBytes = mod.build(), lmtBytes = lmt.build();
  std::vector<Member> members = {{"model\\actor", &rModel::DTI, std::string(modBytes.begin(), modBytes.end())},
                                 {"motion\\actor", &rMotionList::DTI, std::string(lmtBytes.begin(), lmtBytes.end())}};
  for (size_t i = 0; i < timelines.size(); ++i)
    members.push_back({"sdl\\t" + std::to_string(i), &rScheduler::DTI, timelines[i]});
  return loadArchive("data", members);
}

std::string characterFile(rModel* model, rMotionList* motions, const std::vector<rScheduler*>& timelines,
                          const std::vector<bool>& loops, bool loopAll) {
  rCharacter c;
  c.setModel(model);
  c.setMotionList(motions);
  for (size_t i = 0; i < timelines.size(); ++i) {
    auto* m = new rCharacter::Motion;
    // A null timeline still adds its entry, so later entries keep their action numbers.
    if (timelines[i]) m->setScheduler(timelines[i]);
    // An empty loops list gives every entry loopAll. Otherwise loopAll is ignored and entries past
    // the list's end do not loop: {true} with three timelines gives true, false, false.
    m->loop = loops.empty() ? loopAll : i < loops.size() && loops[i];
    c.addMotion(m);
  }
  KxMemoryStream out;
  if (!c.save(&out)) return {};
  // The stream position after saving is the byte count; passing it keeps zero bytes inside the
  // file.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

std::string CharacterFixture::writeCharacter(const std::vector<const char*>& timelines, const std::vector<bool>& loops) {
  std::vector<rScheduler*> entries;
  for (const char* t : timelines) entries.push_back(t ? get<rScheduler>(t) : nullptr);
  return characterFile(get<rModel>("model\\actor"), get<rMotionList>("motion\\actor"), entries, loops);
}

rCharacter* CharacterFixture::loadCharacter(const std::string& bytes, const char* name) {
  const std::string path = std::string("chr\\") + name;
  if (!loadArchive(std::string("c_") + name, {{path, &rCharacter::DTI, bytes}})) return nullptr;
  return get<rCharacter>(path.c_str());
}

uTestActor* CharacterFixture::addActor(rCharacter* resource) {
  auto* actor = new uTestActor;
  actor->setResource(resource);
  if (!mpUnits->addUnit(uTestActor::LINE, actor, 0)) {
    // A refused unit still belongs to this function.
    delete actor;
    return nullptr;
  }
  return actor;
}

void CharacterFixture::frame() {
  mpUnits->update();
  mpUnits->updateSecond();
  mpUnits->updateThird();
}

std::string replaceBytes(std::string bytes, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern ends:
  // "a" to "aa" turns "aba" into "aabaa".
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
    bytes.replace(at, from.size(), to);
  return bytes;
}

std::string u32Bytes(u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

}  // namespace kxtest
