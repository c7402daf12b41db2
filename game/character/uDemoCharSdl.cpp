#include "game/character/uDemoCharSdl.h"

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/CharacterId.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uDemoCharSdl, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uDemoCharSdl);

namespace {

struct Target {
  s32 characterId;
  const char* prefix;
};
// The line the character timelines move on.
constexpr u32 TIMELINE_LINE = 3;
// Frames stay below this, where every whole number is still a float.
constexpr f32 FRAME_LIMIT = 16777216.0f;
constexpr Target TARGETS[uDemoCharSdl::TARGET_NUM] = {{1, "chr000_"}, {2, "chr001_"}, {4, "chr003_"}};

}  // namespace

void uDemoCharSdl::registerProperties(KxPropertyList* list) {
  uAppUnit::registerProperties(list);
  list->addField<KX_PROP_STRING>("mSdlDirPath", this, &mSdlDirPath);
  list->addField<KX_PROP_S32>("mTargetChar", this, &mTargetChar);
  list->addField<KX_PROP_F32>("mFrame", this, &mFrame);
}

void uDemoCharSdl::setup() {
  // The target comes from a timeline: one outside the table loads nothing.
  if (mTargetChar < 0 || u32(mTargetChar) >= TARGET_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uDemoCharSdl: no playable character %d\n", mTargetChar);
    return;
  }
  const Target& target = TARGETS[mTargetChar];
  std::snprintf(mFileName, sizeof mFileName, "%s%u", target.prefix, u32(getCostumeNo(target.characterId)));
  mRoutine.set(this, &uDemoCharSdl::routineLoad, 0);
}

void uDemoCharSdl::routineLoad() {
  const char* folder = mSdlDirPath.c_str() ? mSdlDirPath.c_str() : "";
  // The folder, "\" and the name, cut at PATH_LENGTH_MAX characters.
  char path[PATH_LENGTH_MAX + 1] = {};
  u32 n = 0;
  auto append = [&](const char* text) {
    for (; *text && n < PATH_LENGTH_MAX; ++text) path[n++] = *text;
  };
  append(folder);
  append("\\");
  append(mFileName);
  if (uScheduler* scheduler = startDemoTimeline(path, TIMELINE_LINE)) {
    scheduler->mSpeed = 0.0f;  // it never advances by itself
    mpScheduler = scheduler;
  }
  mRoutine.set(this, &uDemoCharSdl::routineFollow, 1);
}

void uDemoCharSdl::routineFollow() {
  uScheduler* scheduler = mpScheduler.get();
  if (!scheduler || !scheduler->getData()) return;
  // mFrame comes from outside: below 0 (or not a number) shows frame 0.
  const f32 frame = mFrame > 0.0f ? (mFrame < FRAME_LIMIT ? mFrame : FRAME_LIMIT) : 0.0f;
  scheduler->setFrame(u32(frame));
}

void uDemoCharSdl::kill() {
  if (uScheduler* scheduler = mpScheduler.get()) scheduler->kill();
  mpScheduler = nullptr;
  uAppUnit::kill();
}
