#pragma once
// The character under a class name of the tests' own, and a fixture that writes a
// character file with the engine's own writer: a model from the model
// builder, a motion list from the motion-list builder and timelines from the
// timeline builder, packed in archives that the resource manager reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacter.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace kxtest {

class uTestActor : public uCharacter {
  KX_DECLARE_DTI(uTestActor)
 public:
  static constexpr u32 LINE = 10;

  uTestActor() = default;
};

// One key of a timeline for the test actor: a controller property at a frame.
struct ActorKey {
  const char* controller;  // "mMotionCtrl" or "mActionCtrl"
  const char* property;
  u8 type;                 // rScheduler track type
  u32 frame;
  f32 value;               // as the track type stores it
  u32 element = 0;         // array element ("PartsDisp")
  u8 kind = rScheduler::KEY_CONSTANT;
};

// A timeline of `frames` frames whose first unit entry is the test actor on
// its line, with one track per distinct controller property of `keys`.
// `second`, when given, adds a second unit entry of that class.
std::string actorTimeline(u32 frames, const std::vector<ActorKey>& keys, const KxDTI* second = nullptr);

// The character file the engine's writer makes of a resource naming `model`,
// `motions` and one entry per timeline (null: an empty entry), each looping
// as `loops` says (none: all looping as `loopAll`).
std::string characterFile(rModel* model, rMotionList* motions, const std::vector<rScheduler*>& timelines,
                          const std::vector<bool>& loops = {}, bool loopAll = false);

class CharacterFixture : public KxResourceFixture {
 public:
  static constexpr u32 kPartsOfModel = 8;

  void SetUp() override;
  void TearDown() override;

  // Packs members into "pack\<name>" and loads the archive.
  struct Member {
    std::string path;
    const KxDTI* type;
    std::string bytes;
  };
  bool loadArchive(const std::string& name, const std::vector<Member>& members);
  // The model, the motion list (motions 0-2 of 10, 20 and 30 frames, 0 and 2
  // looping) and the given timelines ("sdl\\t<i>") in the archive "pack\\data".
  bool loadData(const std::vector<std::string>& timelines);
  template <class R>
  R* get(const char* path) {
    cResource* r = mpManager->requestResource(&R::DTI, path, sResource::REQUEST_NOW);
    if (r) mHeld.push_back(r);
    return kxCast<R>(r);
  }
  // The character file the engine's writer makes of a resource naming the
  // model, the list and one entry per timeline (null: an empty entry).
  std::string writeCharacter(const std::vector<const char*>& timelines, const std::vector<bool>& loops = {});
  // Loads the bytes as "chr\\<name>" out of an archive of their own.
  rCharacter* loadCharacter(const std::string& bytes, const char* name = "actor");
  // A test actor on its line with the resource set.
  uTestActor* addActor(rCharacter* resource);
  // One frame of the unit system's three passes.
  void frame();

  sUnit* mpUnits = nullptr;
  std::vector<cResource*> mHeld;
  std::vector<std::string> mMaterialNames;  // of the model loadData builds
};

// Replaces every occurrence of `from` by `to` (same length) in `bytes`.
std::string replaceBytes(std::string bytes, const std::string& from, const std::string& to);
std::string u32Bytes(u32 v);

}  // namespace kxtest
