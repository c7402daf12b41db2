#pragma once
// The special modes' command tests' road: the court command road with the
// game's archive lists and the modes' archives as files. Archives load on
// the loader thread, so a label that waits for them runs frames, then the
// clock (up to 20 s).
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "game/framework/sAppResource.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/KxTestResource.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace kxtest {

class ModeArchiveFixture : public CourtScriptFixture {
 protected:
  // The archives' names as the current language (English) spells them.
  virtual std::vector<std::string> archiveNames() const = 0;

  void writeFiles() override {
    for (const std::string& name : archiveNames())
      ASSERT_TRUE(writeNative("archive/" + name + ".arc",
                              KxArchiveBuilder().add(name, rTestBlob::DTI.getId(), name).build()));
    CourtScriptFixture::writeFiles();
  }
  void SetUp() override {
    CourtScriptFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    resource = new sAppResource;
    soundCalls(sound);
  }
  void releaseOwn() override {
    delete resource;
    resource = nullptr;
  }

  // runLabel for a label that waits on the loader thread.
  s32 runLoading(u32 label, const std::function<void()>& each = {}) {
    scenario->mReg[3] = 0;
    if (!player->setScript(0, 0, label, false)) return -100;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (u32 i = 0; i < 600 || std::chrono::steady_clock::now() < giveUp; ++i)
      if (const s32 r = runOn(label, 1, each); r != 0) return r;
    return 0;
  }
  // The sound operations `op` of kind `kind` asked for so far.
  u32 countSound(const char* op, s32 kind, s32 no = -1) {
    u32 n = 0;
    for (const SoundCall& c : soundCalls(sound).calls())
      if (std::string(c.op) == op && c.args[0] == kind && (no < 0 || c.args[1] == no)) ++n;
    return n;
  }

  sAppResource* resource = nullptr;
};

}  // namespace kxtest
