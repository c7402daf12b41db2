#pragma once
// The special modes' command tests' road: the court command road with the
// sound layer's calls recorded. Without the game's archive lists (the real
// main system's road has them) the modes' archives count as loaded at once.
#include <string>

#include "tests/game/script/CourtScriptFixture.h"
#include "tests/support/KxSoundCalls.h"

namespace kxtest {

class ModeCommandFixture : public CourtScriptFixture {
 protected:
  void SetUp() override {
    CourtScriptFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    soundCalls(sound);
  }
  // The sound operations `op` of kind `kind` (and number `no`) asked for so far.
  u32 countSound(const char* op, s32 kind, s32 no = -1) {
    u32 n = 0;
    for (const SoundCall& c : soundCalls(sound).calls())
      if (std::string(c.op) == op && c.args[0] == kind && (no < 0 || c.args[1] == no)) ++n;
    return n;
  }
};

}  // namespace kxtest
