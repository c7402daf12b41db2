// The sound commands: the BGM and stream SE channels, the script volumes,
// sound effects with their waits, the SE kinds' resources and the sound
// behaviour of single characters.
//
// Script arguments pick table entries unchecked by the script, so every level
// and fade index is compared unsigned: a level outside 0-10 counts as 10
// (silent), a fade index outside 0-7 as no fade.
#include <algorithm>

#include "engine/framework/sMain.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

// Carries out the script's sound commands as calls on sAppSound, sScenario and uCharacter.
// Commands that finish at once sit in the kPlain table; a waiting one pairs a handler, which calls
// setExtendRoutine, with a routine that runs again until it calls endExtendRoutine. Routines keep
// their progress in mRoutineNo and read their arguments from mParam again on later runs, so mParam
// must not change during a wait. Table rows become numbers through streamNo or seNo, and the small
// wrappers drop a missing number or sound system before the call.
constexpr u32 kChangeFadeMs = 200;
constexpr u32 kMaxLevel = 10;

sAppSound* snd() { return sAppSound::get(); }
s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }
u32 fade(const Player* p, u32 i) { return getFadeTime(arg(p, i)); }
f32 volume(const Player* p, u32 i) { return getVolumeStep(arg(p, i)); }
// A higher level is quieter: 0 gives 100, 3 gives 70 and 10 gives 0. An argument of -1 is
// 4294967295 as u32, so the clamp makes it level 10.
s32 percent(const Player* p, u32 i) {
  const u32 level = std::min(p->mParam.arg[i], kMaxLevel);
  return s32(kMaxLevel - level) * 10;
}
bool isChannel(s32 ch) { return ch == 0 || ch == 1; }
// Turns a script row into a request number. A missing sound system or a channel other than 0 and 1
// gives -1, which callers may pass on to the wrappers untested.
s32 streamNo(s32 ch, s32 row) {
  const sAppSound* s = snd();
  return s && isChannel(ch) ? s->getStreamNo(ch, row) : -1;
}
s32 seNo(const Player* p) {
  const sAppSound* s = snd();
  return s ? s->getSeNo(arg(p, 0), arg(p, 1)) : -1;
}
bool isKind(s32 kind) { return u32(kind) < u32(sAppSound::SE_KIND_NUM); }
// The SE of the command's kind and row, when the tables have one.
sAppSound* seOf(const Player* p) { return isKind(arg(p, 0)) && seNo(p) != -1 ? snd() : nullptr; }
// A number of -1 names no request: it must not reach the calls where -1
// stands for every request of the channel.
bool playing(s32 ch, s32 no) { return no >= 0 && snd() && snd()->isStreamPlaying(ch, no); }
bool fading(s32 ch, s32 no) { return no >= 0 && snd() && snd()->isStreamFading(ch, no); }
// The channel's script-volume fade runs; other channels have none.
bool scriptFading(s32 ch) {
  const sAppSound* s = snd();
  if (!s) return false;
  if (ch == 0) return s->getBgmScriptVolumeStep() != 0.0f;
  if (ch == 1) return s->getSeScriptVolumeStep() != 0.0f;
  return false;
}

void play(s32 ch, s32 no, bool force = false) {
  if (no >= 0 && isChannel(ch))
    if (sAppSound* s = snd()) s->playStream(ch, no, sAppSound::NO_OWNER, sAppSound::MARKER_NONE, force);
}
void playByParam(s32 ch, s32 no, u32 ms) {
  if (no >= 0 && isChannel(ch))
    if (sAppSound* s = snd()) s->playStreamByParam(ch, no, ms);
}
void stopFade(s32 ch, s32 no, u32 ms) {
  if (no >= 0 && isChannel(ch))
    if (sAppSound* s = snd()) s->stopStreamFade(ch, no, ms);
}
// Here -1 is meant to reach the whole channel, so this cannot share a wrapper with stopFade, whose
// test on no would drop it.
void stopChannel(s32 ch) {
  if (isChannel(ch))
    if (sAppSound* s = snd()) s->stopStream(ch, -1);
}
void stopChannelFade(s32 ch, u32 ms) {
  if (isChannel(ch))
    if (sAppSound* s = snd()) s->stopStreamFade(ch, -1, ms);
}
void setVolume(s32 ch, s32 no, u32 ms, s32 pct) {
  if (no >= 0 && isChannel(ch))
    if (sAppSound* s = snd()) s->setStreamVolume(ch, no, ms, pct);
}
void releaseIdle() {
  if (sAppSound* s = snd()) s->releaseIdleStream();
}

void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

uCharacter* character(s32 id) {
  sScenario* s = sScenario::get();
  uScene* scene = s ? s->getScene() : nullptr;
  return scene ? scene->getCharacter(id, 0) : nullptr;
}

// ---- 600: BGM suspend and resume ----
void cmdSuspendBgm(Player* p, const cScriptCommand*) {
  sAppSound* s = snd();
  if (!s) return;
  // Argument 0 picks the direction: 0 stops the playing piece, another value starts the one
  // popPlayingBgmNo returns. Both ways, argument 1 chooses between an immediate change (0) and a
  // fade with the index in argument 2.
  if (arg(p, 0) == 0) {
    s->checkPlayingBgm();
    if (!s->isStreamPlaying(0)) return;
    const s32 no = s->findPlayingStreamNo(0);
    if (no < 0) return;
    if (arg(p, 1) != 0)
      s->stopStreamFade(0, no, fade(p, 2));
    else
      s->stopStream(0, no);
  } else {
    const s32 no = s->popPlayingBgmNo();
    if (no < 0) return;
    if (arg(p, 1) != 0)
      s->playStreamByParam(0, no, fade(p, 2));
    else
      s->playStream(0, no);
  }
}

// ---- 601, 617: the channel settles ----
void routineSettle(Player* p, s32 ch) {
  // The first run decides once what to wait for: the script-volume fade if one runs, otherwise the
  // stream's own fade. After a script fade the stream is not looked at and idle streams are not
  // released.
  switch (p->mRoutineNo) {
    case 0:
      p->mRoutineNo = scriptFading(ch) ? 1 : 2;
      break;
    case 1:
      if (!scriptFading(ch)) p->endExtendRoutine();
      break;
    default: {
      const sAppSound* s = snd();
      // Holds while the channel both plays and fades, so a piece that plays on at a steady volume
      // ends the wait. A channel other than 0 and 1 ends it too.
      if (s && isChannel(ch) && s->isStreamPlaying(ch) && s->isStreamFading(ch)) break;
      releaseIdle();
      p->endExtendRoutine();
      break;
    }
  }
}
void routineSettleBgm(Player* p) { routineSettle(p, 0); }
void routineSettleChannel(Player* p) { routineSettle(p, arg(p, 0)); }

// ---- 602: change the BGM ----
void cmdChangeBgm(Player* p, const cScriptCommand*) {
  const s32 no = streamNo(0, arg(p, 0));
  // A row without a request changes nothing; the playing piece stays.
  if (no < 0 || playing(0, no)) return;
  p->setExtendRoutine(0);
}
void routineChangeBgm(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      if (sAppSound* s = snd()) {
        // Taken before the fade-out starts, so that the next step can follow this one piece. A
        // result of -1 survives the casts to u32 and back, and playing() then answers false.
        p->mWork[0] = u32(s->findPlayingStreamNo(0));
        s->stopStreamFade(0, -1, kChangeFadeMs);
      }
      p->mRoutineNo = 1;
      break;
    case 1:
      if (playing(0, s32(p->mWork[0]))) break;
      p->mWork[0] = 0;
      // The short pause counts from the old piece's end.
      p->mRoutineNo = 2;
      p->mRoutineTimer = 0.0f;
      break;
    default: {
      const sMain* main = sMain::get();
      // The pause follows the frame rate: 30 gives 30 / 60 * 4 = 2, and 60 gives 4. Without sMain
      // a rate of 30 is assumed.
      const f32 pause = (main ? main->getFps() : 30.0f) / 60.0f * 4.0f;
      if (p->mRoutineTimer <= pause) break;
      play(0, streamNo(0, arg(p, 0)));
      p->endExtendRoutine();
      break;
    }
  }
}

// ---- 610, 616: wait for one request ----
void routineWaitRequest(Player* p, s32 ch, s32 no) {
  // Step 0 lets one run pass, 1 picks what to wait for, 2 waits on the script volume, 3 and 4 on
  // the request's fade, and 5 on its end. With no at -1 and no script fade, step 1 ends the wait.
  switch (p->mRoutineNo) {
    case 0:
      p->mRoutineNo = 1;
      break;
    case 1:
      // The order of the tests matters: a fading piece may also be playing, and testing that first
      // would hold the script until the piece ends instead of until its fade does.
      if (isChannel(ch) && scriptFading(ch))
        p->mRoutineNo = 2;
      else if (fading(ch, no))
        p->mRoutineNo = 3;
      else if (playing(ch, no))
        p->mRoutineNo = 5;
      else
        p->endExtendRoutine();
      break;
    case 2:
      if (!scriptFading(ch)) p->endExtendRoutine();
      break;
    case 3:
      // The fade must be seen on a second run before step 4 takes over; if it has gone by then,
      // the wait ends without releasing idle streams.
      if (fading(ch, no))
        p->mRoutineNo = 4;
      else
        p->endExtendRoutine();
      break;
    case 4:
      if (playing(ch, no) && fading(ch, no)) break;
      releaseIdle();
      p->endExtendRoutine();
      break;
    default:
      if (playing(ch, no)) break;
      releaseIdle();
      p->endExtendRoutine();
      break;
  }
}
void routineWaitBgm(Player* p) { routineWaitRequest(p, 0, streamNo(0, arg(p, 0))); }
void routineWaitStream(Player* p) { routineWaitRequest(p, arg(p, 0), streamNo(arg(p, 0), arg(p, 1))); }

// ---- 633, 646: SE waits ----
void routineWaitSe(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mRoutineNo = 1;
    return;
  }
  const sAppSound* s = snd();
  const s32 kind = arg(p, 0), no = seNo(p);
  // A looping SE ends the wait even while it plays, since waiting for its end could hold the
  // script for ever.
  if (!s || s->isLoopSe(kind, no) || !s->isSePlaying(kind, no)) p->endExtendRoutine();
}
void routineWaitSeStopped(Player* p) {
  const sAppSound* s = snd();
  const s32 no = arg(p, 1);
  if (!s || (no != -1 && s->isSeStopped(arg(p, 0), no))) p->endExtendRoutine();
}

// ---- the commands that do not wait ----
struct Plain {
  s32 id;
  void (*run)(Player* p);
};
// The argument order differs between rows: 603 takes the fade first and the table row second, 606
// the other way round. 611 takes a request number directly, while 619 looks its number up from a
// channel and a row.
const Plain kPlain[] = {
    {603, [](Player* p) { stopFade(0, streamNo(0, arg(p, 1)), fade(p, 0)); }},
    {604, [](Player* p) { play(0, streamNo(0, arg(p, 0))); }},
    {605, [](Player*) { stopChannel(0); }},
    {606, [](Player* p) { playByParam(0, streamNo(0, arg(p, 0)), fade(p, 1)); }},
    {607, [](Player* p) { stopChannelFade(0, fade(p, 0)); }},
    {608,
     [](Player* p) {
       if (sAppSound* s = snd()) s->setBgmScriptVolume(volume(p, 0), fade(p, 1));
     }},
    {609,
     [](Player* p) {
       play(0, streamNo(0, arg(p, 0)));
       if (sAppSound* s = snd()) s->setBgmScriptVolume(volume(p, 1), 0);
     }},
    {611, [](Player* p) { setVolume(0, arg(p, 0), fade(p, 2), percent(p, 1)); }},
    {612, [](Player* p) { play(arg(p, 0), streamNo(arg(p, 0), arg(p, 1))); }},
    {613, [](Player* p) { stopChannel(arg(p, 0)); }},
    {614, [](Player* p) { playByParam(arg(p, 0), streamNo(arg(p, 0), arg(p, 1)), fade(p, 2)); }},
    {615, [](Player* p) { stopChannelFade(arg(p, 0), fade(p, 1)); }},
    {618, [](Player* p) { play(0, streamNo(0, arg(p, 0)), true); }},
    {619, [](Player* p) { setVolume(arg(p, 0), streamNo(arg(p, 0), arg(p, 1)), fade(p, 3), percent(p, 2)); }},
    {620, [](Player* p) { play(arg(p, 0), streamNo(arg(p, 0), arg(p, 1)), true); }},
    {621, [](Player* p) { stopFade(arg(p, 0), streamNo(arg(p, 0), arg(p, 1)), fade(p, 2)); }},
    {630,
     [](Player* p) {
       if (sAppSound* s = seOf(p)) s->playSe(arg(p, 0), seNo(p));
     }},
    {631,
     [](Player*) {
       if (sAppSound* s = snd()) s->stopAllSe();
     }},
    {632,
     [](Player* p) {
       if (sAppSound* s = snd()) s->setSeScriptVolume(volume(p, 0), 0);
     }},
    {634,
     [](Player* p) {
       if (sAppSound* s = seOf(p)) s->playSeFadeIn(arg(p, 0), seNo(p), fade(p, 2));
     }},
    {635,
     [](Player* p) {
       if (sAppSound* s = seOf(p)) s->stopSeFade(arg(p, 0), seNo(p), fade(p, 2));
     }},
    {636,
     [](Player* p) {
       // Loading concerns the whole kind, so the kind alone is checked; seOf would also demand a
       // valid row in argument 1.
       if (sAppSound* s = isKind(arg(p, 0)) ? snd() : nullptr) s->loadSe(arg(p, 0));
     }},
    {637,
     [](Player* p) {
       if (sAppSound* s = isKind(arg(p, 0)) ? snd() : nullptr) s->releaseSe(arg(p, 0));
     }},
    {638,
     [](Player* p) {
       if (sScenario* s = sScenario::get()) s->mTalkSeVariant = arg(p, 0);
     }},
    {639,
     [](Player* p) {
       if (sAppSound* s = isKind(arg(p, 0)) ? snd() : nullptr) s->setSeOf(arg(p, 0), arg(p, 1), 0, volume(p, 2));
     }},
    {640,
     [](Player*) {
       if (sAppSound* s = snd()) s->clearSeOf();
     }},
    {641,
     [](Player* p) {
       // A percentage becomes a rate with a cap: 50 gives 0.5, while 250 gives 2.5 and is cut to
       // 1.0.
       if (uCharacter* c = character(arg(p, 0))) c->mMinSeVolRate = std::min(f32(arg(p, 1)) / 100.0f, 1.0f);
     }},
    {642,
     [](Player* p) {
       if (uCharacter* c = character(arg(p, 0))) {
         c->mIsSeForceFadeOut = true;
         // The argument counts ten-thousandths: 250 gives 0.025.
         c->mSeForceFadeOutSpd = f32(arg(p, 1)) / 10000.0f;
       }
     }},
    {643, [](Player*) {}},
};

}  // namespace

void uScriptPlayer::installSoundCommands() {
  for (const Plain& c : kPlain) {
    // The lambda captures nothing, so it finds its row by mParam.id when it runs. A new plain
    // command needs just a table row; the search does not stop at a match, so an id listed twice
    // would run both rows.
    setHandler(c.id, [](uScriptPlayer* p, const cScriptCommand*) {
      for (const Plain& row : kPlain)
        if (row.id == p->mParam.id) row.run(p);
    });
  }
  setHandler(600, cmdSuspendBgm);
  // A waiting id needs both entries: enterWait does nothing but start the wait, and the routine
  // has to end it.
  setHandler(601, enterWait);
  setRoutine(601, routineSettleBgm);
  setHandler(602, cmdChangeBgm);
  setRoutine(602, routineChangeBgm);
  setHandler(610, enterWait);
  setRoutine(610, routineWaitBgm);
  setHandler(616, enterWait);
  setRoutine(616, routineWaitStream);
  setHandler(617, enterWait);
  setRoutine(617, routineSettleChannel);
  setHandler(633, enterWait);
  setRoutine(633, routineWaitSe);
  setHandler(646, enterWait);
  setRoutine(646, routineWaitSeStopped);
}
