/*
 * Carries out queued sound records on the sound-effect and stream voices. A play walks its table's
 * linked entries, and each entry either acts on a group of voices or weighs that group and sets up
 * a new voice. Parameter records take effect twice over: on running voices when dispatched, and on
 * a new voice during its set-up, where the whole batch is searched. Many actions only leave a
 * command on the voice, so later records of a batch must reckon with commands not yet carried out.
 * A stream play that has to wait for a stolen voice answers false and is continued by a later call
 * with `resumed` set.
 */
#include "engine/sound/cRequestProcessor.h"

#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cSeVoice.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/rSoundBank.h"

namespace {

// Parameter codes that act as a play's overrides.
enum : s32 { OVERRIDE_PRIORITY = 18, OVERRIDE_RULE = 19, OVERRIDE_LIMIT = 20, OVERRIDE_BANK_ENTRY = 21 };

// The limit block of code 20 as the record carries it.
struct LimitBlock {
  s16 key[3];
  u16 holdTime;
  u8 limitScope;
  u8 voiceLimit;
  s8 priority;
  u8 equalPriorityRule;
};
// Six bytes of keys, two of hold time and four single bytes leave no padding, so the copy in
// take() matches the record byte for byte and stays inside Params.
static_assert(sizeof(LimitBlock) == 12 && sizeof(LimitBlock) <= sizeof(sSound::Params));

// -1 survives as the value inGroup() reads as any key: -7 becomes -1 and 300 becomes 255.
s32 clampKey(s32 v) { return v < -1 ? -1 : v > 255 ? 255 : v; }

// A record field names any table, number or owner when it is a wildcard.
bool fieldsMatch(const cResource* table, s32 no, u64 owner, const cResource* t, s32 n, u64 o) {
  // Wildcards work on the record's side only; the second set of values is compared as it stands.
  return (!table || table == t) && (no == -1 || no == n) && (owner == sSound::ANY_OWNER || owner == o);
}

// An output chain of the file: 0-3, anything else dry.
s32 chainOf(s32 chain) { return chain < 0 || chain >= 4 ? -1 : chain; }

// Request entry categories 0-3 stand for the voice categories 0, 2, 3 and 4.
u32 categoryOf(s32 category) {
  static constexpr u32 kMap[4] = {0, 2, 3, 4};
  return category >= 0 && category < 4 ? kMap[category] : 0;
}

// A handle that would be in the way of a new sound: a stream's until its
// native voice has stopped; a sound effect's goes back with the stop.
bool handleFree(const sSound::cVoice& v) {
  return !v.mpHandle || !v.mpHandle->isStream() || v.mpHandle->isStopped();
}

// A negative delay would turn into a huge unsigned one.
u32 startDelayOf(s32 delay) { return delay > 0 ? u32(delay) : 0; }

}  // namespace

// Called for the matching records in batch order, so for each field the last record wins.
void sSound::cRequestProcessor::PlayOverride::take(s32 code, const Params& value, bool keep, bool soundEffect) {
  switch (code) {
    case OVERRIDE_PRIORITY:
      priority = u8(value.u);
      keepPriority = keep;
      break;
    case OVERRIDE_RULE:
      equalPriorityRule = u8(value.u);
      keepRule = keep;
      break;
    case OVERRIDE_LIMIT: {
      LimitBlock b;
      std::memcpy(&b, value.raw, sizeof b);
      // A marker keeps the entry's value; the rest is clamped.
      limitKey[0] = b.key[0] == KEEP_KEY1 ? KEEP_KEY1 : (b.key[0] < 0 ? 0 : b.key[0] > 255 ? 255 : b.key[0]);
      // Unlike the first key, whose floor is 0, these two may be -1 and so match any key.
      for (int i = 1; i < 3; ++i) limitKey[i] = b.key[i] == KEEP_KEY23 ? KEEP_KEY23 : clampKey(b.key[i]);
      holdTime = b.holdTime == KEEP_HOLD ? KEEP_HOLD : (b.holdTime > 0x3FFF ? 0x3FFF : b.holdTime);
      limitScope = b.limitScope == KEEP_BYTE ? KEEP_BYTE : (b.limitScope > 3 ? 3 : b.limitScope);
      voiceLimit = b.voiceLimit;
      priority = b.priority < 0 ? 127 : u8(b.priority);
      equalPriorityRule = b.equalPriorityRule != 0;
      limit = true;
      // A limit record also replaces priority and rule, so it overrules a priority record before
      // it in the batch and yields to one after it.
      keepLimit = keepPriority = keepRule = keep;
      break;
    }
    case OVERRIDE_BANK_ENTRY:
      if (!soundEffect) break;
      bankEntryId = value.s < -1 ? -1 : value.s;
      keepBankEntryId = keep;
      break;
    default: break;
  }
}

// Runs when a chain moves to its next entry. Fields put back to their defaults let that entry's
// own values through again, while those marked to follow the links stay.
void sSound::cRequestProcessor::PlayOverride::dropUnkept() {
  const PlayOverride none;
  if (!keepPriority) priority = none.priority;
  if (!keepRule) equalPriorityRule = none.equalPriorityRule;
  if (!keepLimit) {
    limit = false;
    limitScope = none.limitScope;
    voiceLimit = none.voiceLimit;
    for (int i = 0; i < 3; ++i) limitKey[i] = none.limitKey[i];
    holdTime = none.holdTime;
  }
  if (!keepBankEntryId) bankEntryId = -1;
}

// A play's group: who its voice limit, hold time and the group actions
// count, and the priority its new voice gets.
struct sSound::cRequestProcessor::GroupValues {
  u8 limitScope;
  s32 limitKey[3];
  u32 holdTime, voiceLimit, priority, rule;

  template <class E>
  GroupValues(const PlayOverride& o, const E& e) {
    // Limit fields count only if a limit record was seen, and then only where they hold no keep
    // marker. With an override limit of 2 and an entry limit of 4 the play gets 2; with the marker
    // it gets 4.
    const bool block = o.limit;
    limitScope = block && o.limitScope != PlayOverride::KEEP_BYTE ? o.limitScope : e.limitScope;
    limitKey[0] = block && o.limitKey[0] != PlayOverride::KEEP_KEY1 ? o.limitKey[0] : e.limitKey1;
    limitKey[1] = block && o.limitKey[1] != PlayOverride::KEEP_KEY23 ? o.limitKey[1] : e.limitKey2;
    limitKey[2] = block && o.limitKey[2] != PlayOverride::KEEP_KEY23 ? o.limitKey[2] : e.limitKey3;
    holdTime = block && o.holdTime != PlayOverride::KEEP_HOLD ? o.holdTime : e.holdTime;
    voiceLimit = block && o.voiceLimit != PlayOverride::KEEP_BYTE ? o.voiceLimit : e.voiceLimit;
    priority = o.priority != PlayOverride::KEEP_BYTE ? o.priority : e.priority;
    // Reduced to 0 or 1 because the stealing tests compare the rule with exactly 1.
    rule = (o.equalPriorityRule != PlayOverride::KEEP_BYTE ? o.equalPriorityRule : e.equalPriority) != 0;
  }
  void fill(cVoice::GroupSetup& s) const {
    s.limitScope = limitScope;
    for (int i = 0; i < 3; ++i) s.limitKey[i] = limitKey[i];
    s.priority = priority;
    s.equalPriorityRule = rule;
    s.voiceLimit = voiceLimit;
    s.holdTime = holdTime;
  }
};

// Where a play's record puts its voice, and the voice's callback.
template <class S, class R>
void placeFromRecord(S& s, const R& r) {
  // Other kinds leave the set-up's position, unit and joint at their defaults.
  if (r.subKind == sSound::PLAY_POSITION || r.subKind == sSound::PLAY_JOINT) {
    s.position[0] = r.params.play.x;
    s.position[1] = r.params.play.y;
    s.position[2] = r.params.play.z;
  }
  if (r.subKind == sSound::PLAY_JOINT) {
    s.unit = r.params.play.unit;
    s.joint = r.params.play.joint;
  }
  s.callback = r.voiceCallback;
  s.callbackWord = r.voiceWord;
}

// `key` points into a GroupValues, which must outlive the group.
struct sSound::cRequestProcessor::Group {
  const cResource* table;
  u8 scope;
  const s32* key;
  u64 owner;
};

bool sSound::cRequestProcessor::inGroup(const cVoice& v, const Group& g) const {
  if (!mSys.isBusy(v)) return false;
  bool keys = true;
  // A -1 is a wildcard on the group's side only; a voice whose own key is -1 does not match a
  // group that asks for 5.
  for (int i = 0; i < 3; ++i) keys = keys && (g.key[i] == -1 || g.key[i] == v.mLimitKey[i]);
  const bool table = v.mpRequest.load(std::memory_order_acquire) == g.table;
  const bool owner = v.mOwner.load(std::memory_order_acquire) == g.owner;
  // A voice of scope 0 is always matched as under scope 0.
  if (v.mLimitScope == 0 || g.scope == 0) return table && keys && owner;
  // Scope 1 crosses tables and owners, 2 stays with one owner, and 3 stays within one table but
  // crosses owners. Scope 1 with keys 5, -1, -1 takes the busy voices of non-zero scope whose
  // first key is 5.
  switch (g.scope) {
    case 1: return keys;
    case 2: return keys && owner;
    case 3: return v.mLimitScope == 3 && table && keys;
    default: return false;
  }
}

// The lowest priority; then the farthest from its listener; then the oldest.
template <class V, class Pred>
V* sSound::cRequestProcessor::weakestOf(V* voices, u32 count, Pred&& ok) {
  // Null when no voice passes the test, so callers must check. On a complete tie the earlier slot
  // wins.
  V* best = nullptr;
  for (u32 i = 0; i < count; ++i) {
    V& v = voices[i];
    if (!ok(v)) continue;
    if (!best || v.mPriority < best->mPriority ||
        (v.mPriority == best->mPriority &&
         (v.mDistance > best->mDistance ||
          (v.mDistance == best->mDistance &&
           v.mStartNo.load(std::memory_order_relaxed) < best->mStartNo.load(std::memory_order_relaxed)))))
      best = &v;
  }
  return best;
}

// Searches the whole batch, so an override queued after the play still applies to it. The match is
// on the play's own number; whether linked entries feel it depends on followLinks.
template <class R>
void sSound::cRequestProcessor::gatherOverrides(Ring<R>& ring, const R& play, PlayOverride& o, bool soundEffect) {
  for (u32 i = 0; i < ring.getBatchCount(); ++i) {
    const R& q = ring.getBatchRecord(i);
    if (q.kind != KIND_PARAM || q.subKind < OVERRIDE_PRIORITY || q.subKind > OVERRIDE_BANK_ENTRY) continue;
    if (!fieldsMatch(q.table, q.requestNo, q.owner, play.table, play.requestNo, play.owner)) continue;
    o.take(q.subKind, q.params, q.followLinks != 0, soundEffect);
  }
}

// The set-parameter records of the batch reach a voice at its set-up: those
// for its own number, and those for the play's number that follow links.
template <class R, class V>
void sSound::cRequestProcessor::applyQueued(Ring<R>& ring, const R& play, s32 no, V& voice, bool throughRules) {
  for (u32 i = 0; i < ring.getBatchCount(); ++i) {
    const R& q = ring.getBatchRecord(i);
    if (q.kind != KIND_PARAM) continue;
    // If play 10 links to entry 11, a record for 10 reaches the voices of both when it follows
    // links, and only that of entry 10 when it does not.
    const bool number =
        fieldsMatch(q.table, q.requestNo, q.owner, play.table, no, play.owner) ||
        (q.followLinks && q.requestNo == play.requestNo && fieldsMatch(q.table, -1, q.owner, play.table, -1, play.owner));
    if (!number) continue;
    // The delay is written straight over the one the set-up put in, replacing it instead of adding
    // to it. With throughRules it takes the same path as the other parameters.
    if (q.subKind == 15 && !throughRules)
      voice.mStartDelay = q.params.u;
    else
      voice.setParameter(q.subKind, q.params);
  }
}

// Every busy voice the record names, for its number and, when it follows
// links, the numbers chained after it.
template <class R, class F>
void sSound::cRequestProcessor::forMatching(const R& r, u32 linkMax, bool stream, F&& each) {
  // Handles a single number of the chain; stopChain() supplies the numbers. It visits the whole
  // pool, since several voices can share one number.
  auto matching = [&](cResource* table, s32 no, u64 owner) {
    const u32 count = stream ? mSys.getStreamVoiceNum() : mSys.getSeVoiceNum();
    for (u32 i = 0; i < count; ++i) {
      cVoice& v = stream ? static_cast<cVoice&>(mSys.mpStreamVoices[i]) : static_cast<cVoice&>(mSys.mpSeVoices[i]);
      if (mSys.isBusy(v) && matches(v, table, no, owner)) each(v);
    }
  };
  stopChain(r.table, r.requestNo, r.owner, r.followLinks != 0, linkMax, matching);
}

namespace {

void pauseVoice(sSound::cVoice& v, u32 ms, bool stream) {
  (void)stream;
  if (ms == 0) {
    // A voice not in state 1 has no output to pause yet, so it only gets the reason.
    if (v.mState.load(std::memory_order_acquire) == 1) v.mCommand = sSound::cVoice::CMD_PAUSE;
    v.mPauseReasons |= sSound::PAUSE_BY_REQUEST;
    v.mPauseFadeLevel = 0.0f;
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_NONE;
  } else {
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_OUT;
    // Steps from the present level: 1.0 over 200 ms is 0.005 per millisecond, 0.5 is 0.0025, so
    // the fade takes the same time from either. This branch sets neither the command nor the pause
    // reason.
    v.mPauseFadeStep = v.mPauseFadeLevel / f32(ms);
  }
  v.mFlags |= sSound::cVoice::FLAG_DIRTY;
}

void resumeVoice(sSound::cVoice& v, u32 ms, bool stream) {
  const s32 state = v.mState.load(std::memory_order_acquire);
  // A pause queued before it in the same batch is not carried out yet: the
  // resume cancels it rather than leave the voice paused with no reason.
  if (v.mCommand == sSound::cVoice::CMD_PAUSE) v.mCommand = sSound::cVoice::CMD_NONE;
  if (state == 2 || (stream && state == 3)) v.mCommand = sSound::cVoice::CMD_RESUME;
  // The stream was to be prepared and held. As its prepare has not been carried out, it becomes a
  // plain start.
  if (stream && v.mCommand == sSound::cVoice::CMD_PREPARE) v.mCommand = sSound::cVoice::CMD_START;
  // Clears the request's bit alone; a pause for another reason remains in force.
  v.mPauseReasons &= ~u32(sSound::PAUSE_BY_REQUEST);
  if (ms == 0) {
    v.mPauseFadeLevel = 1.0f;
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_NONE;
  } else {
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_IN;
    v.mPauseFadeStep = (1.0f - v.mPauseFadeLevel) / f32(ms);
  }
  v.mFlags |= sSound::cVoice::FLAG_DIRTY;
}

// A release asked by a record or a group action: a voice with a release to
// enter enters it once its output has started; any other gets a pending stop.
void releaseOrStop(sSound::cSeVoice& v) {
  if (v.hasReleaseTime() && v.isOutputStarted())
    v.mReleaseRequested = true;
  else
    v.mCommand = sSound::cVoice::CMD_STOP;
}

// What a play's result callback is told.
template <class R>
void report(const R& r, s32 status) {
  // The callback runs at once, on the thread that processes the record, and gets a pointer to a
  // local, so it must copy what it wants to keep.
  if (!r.resultCallback) return;
  const sSound::PlayResult result{status, r.requestNo, r.resultWord, r.owner, r.table};
  r.resultCallback(&result);
}

}  // namespace

void sSound::cRequestProcessor::dispatchSe(Request& r) {
  const u32 linkMax = mSys.getSeLinkMax();
  switch (r.kind) {
    case KIND_PLAY: playSe(r); break;
    case KIND_NOTE: noteSe(r); break;
    case KIND_STOP: stopSeRecord(r); break;
    case KIND_PAUSE:
      forMatching(r, linkMax, false, [&](cVoice& v) { pauseVoice(v, r.params.ms, false); });
      break;
    case KIND_RESUME:
      forMatching(r, linkMax, false, [&](cVoice& v) { resumeVoice(v, r.params.ms, false); });
      break;
    case KIND_PARAM:
      // Voices still waiting to start took the record at their set-up.
      forMatching(r, linkMax, false, [&](cVoice& v) {
        if (v.mState.load(std::memory_order_acquire) != 0) v.setParameter(r.subKind, r.params);
      });
      break;
    case KIND_FADE:
      forMatching(r, linkMax, false, [&](cVoice& v) {
        static_cast<cSeVoice&>(v).volumeFade(r.subKind, r.params.fade.ms, r.params.fade.volume, r.params.fade.send);
      });
      break;
    default: break;
  }
}

void sSound::cRequestProcessor::stopSeRecord(const Request& r) {
  forMatching(r, mSys.getSeLinkMax(), false, [&](cVoice& base) {
    auto& v = static_cast<cSeVoice&>(base);
    switch (r.subKind) {
      case STOP_NOW: v.mCommand = cVoice::CMD_STOP; break;
      case STOP_RELEASE: releaseOrStop(v); break;
      case STOP_RELEASE_TIME:
        // A release of no length is a stop.
        if (r.params.ms == 0) {
          v.mCommand = cVoice::CMD_STOP;
          break;
        }
        // The time goes in first because releaseOrStop() asks the voice whether it has a release.
        v.setReleaseTime(r.params.ms);
        releaseOrStop(v);
        break;
      default: break;
    }
  });
}

// A play's chain from the record's number through the entries' links. Each
// entry is acted on with its group; the walk ends at a missing or repeated
// entry, an action that answers END, an entry naming itself or the link
// maximum. Overrides not kept for the links go after the first entry. An
// action that answers HOLD leaves `at` on its entry and the walk answers
// false; a later walk from that `at` goes on there.
template <class Table, class R, class F>
bool sSound::cRequestProcessor::walkPlayChain(const R& r, PlayOverride& o, u32 linkMax, ChainAt& at, F&& act) {
  // A table of another type counts as a finished walk: nothing is played and nothing is reported.
  const auto* table = kxCast<Table>(r.table);
  if (!table) return true;
  cChainSeen seen;
  // The entries walked before a hold are seen again, as the first walk saw them.
  for (s32 no = r.requestNo; no != at.no && no >= 0;) {
    const typename Table::Entry* entry = table->findEntry(u32(no));
    if (!entry || !seen.add(no)) break;
    no = entry->next;
  }
  for (;;) {
    const s32 no = at.no;
    const typename Table::Entry* entry = no >= 0 ? table->findEntry(u32(no)) : nullptr;
    // Refusing a number already seen ends loops: with 5 linking to 7 and 7 back to 5, the walk
    // stops at the second 5.
    if (!entry || !seen.add(no)) return true;
    const GroupValues g(o, *entry);
    const Group group{r.table, g.limitScope, g.limitKey, r.owner};
    const Step step = act(no, *entry, group);
    // Leaves before `at` moves on, so the resumed walk comes back to this same entry.
    if (step == Step::HOLD) return false;
    if (step == Step::END) return true;
    const s32 next = entry->next;
    if (next == -1 || next == no) return true;
    o.dropUnkept();
    at.no = next;
    // linkMax counts links, not entries: with 2, the walk acts on at most three entries. The count
    // lives in `at`, so a hold does not start it afresh.
    if (++at.links > linkMax) return true;
  }
}

void sSound::cRequestProcessor::playSe(const Request& r) {
  PlayOverride o;
  gatherOverrides(mSys.mSeRing, r, o, true);
  ChainAt at{r.requestNo, 0};
  walkPlayChain<rSoundRequest>(r, o, mSys.getSeLinkMax(), at, [&](s32 no, const rSoundRequest::Entry& entry,
                                                              const Group& group) {
    // Action 1 plays, 2 releases the group and 3 stops it; only the first reports to the result
    // callback. A play that is refused does not end the walk, so linked entries still get their
    // turn.
    switch (entry.action) {
      case 1: playSeEntry(r, no, entry, o); break;
      case 2:
        for (u32 i = 0; i < mSys.getSeVoiceNum(); ++i)
          if (inGroup(mSys.mpSeVoices[i], group)) releaseOrStop(mSys.mpSeVoices[i]);
        break;
      case 3:
        for (u32 i = 0; i < mSys.getSeVoiceNum(); ++i)
          if (inGroup(mSys.mpSeVoices[i], group)) mSys.mpSeVoices[i].mCommand = cVoice::CMD_STOP;
        break;
      default: return Step::END;
    }
    return Step::NEXT;
  });
}

// Carries one entry's context through the plain function pointer selectRegions() takes. It lives
// on playSeEntry()'s stack and owns nothing it points to.
struct sSound::cRequestProcessor::RegionPlay {
  cRequestProcessor* system;
  const Request* record;
  s32 no;
  const rSoundRequest::Entry* entry;
  rSoundBank* bank;
  const rSoundBank::Entry* bankEntry;
  const GroupValues* group;
};

bool sSound::cRequestProcessor::regionStepThunk(const rSoundBank::Region* region, void* context, u32 count) {
  auto* play = static_cast<RegionPlay*>(context);
  return play->system->regionStep(*play, *region, count);
}

void sSound::cRequestProcessor::playSeEntry(const Request& r, s32 no, const rSoundRequest::Entry& entry, const PlayOverride& o) {
  const u32 entryId = o.bankEntryId != -1 ? u32(o.bankEntryId) : entry.bankEntryId;
  rSoundBank* bank = entry.pBank;
  if (!bank) return report(r, PLAY_NO_BANK);
  const rSoundBank::Entry* bankEntry = bank->findEntry(entryId);
  // The id is compared again so that an entry found under a different id is not played in its
  // place.
  if (!bankEntry || bankEntry->getId() != entryId) return report(r, PLAY_NO_BANK_ENTRY);
  const GroupValues g(o, entry);
  RegionPlay play{this, &r, no, &entry, bank, bankEntry, &g};
  bank->selectRegions(&regionStepThunk, &play, entryId, entry.key, entry.velocity > 127 ? 127 : entry.velocity,
                      mSys.mpRegionMemory);
}

// Handles one selected region, and several can sound for a single entry. The source, hold and
// retrigger checks change nothing and so come first; the voice limit and the search for a voice
// may let others go. The answer is true for a region that was started or is disabled, false after
// a refusal.
bool sSound::cRequestProcessor::regionStep(RegionPlay& play, const rSoundBank::Region& region, u32 count) {
  const Request& r = *play.record;
  const rSoundRequest::Entry& entry = *play.entry;
  const GroupValues& g = *play.group;
  if (region.flags2 & rSoundBank::REGION2_DISABLED) {
    report(r, PLAY_REGION_DISABLED);
    return true;
  }
  if (!region.pSource) {
    // A region may lack a source when the low four bits of its tone are not zero; otherwise there
    // is nothing to play.
    if ((region.tone & 0xF) == 0) {
      report(r, PLAY_NO_SOURCE);
      return false;
    }
  } else if (!region.pSource->isLoaded()) {
    report(r, PLAY_NOT_LOADED);
    return false;
  }

  const Group group{r.table, g.limitScope, g.limitKey, r.owner};
  const u32 voices = mSys.getSeVoiceNum();
  const s64 now = mSys.getSoundTime();
  u32 active = 0;
  for (u32 i = 0; i < voices; ++i) {
    cSeVoice& v = mSys.mpSeVoices[i];
    if (!inGroup(v, group)) continue;
    const bool notStarted = v.mState.load(std::memory_order_acquire) == 0;
    // The hold runs from the end of the start delay. A voice started at 1,000 with a delay of 50
    // and a hold of 200 blocks its group up to 1,249, and a play at 1,250 passes. A voice still
    // waiting to start blocks regardless of time.
    if (v.mHoldTime != 0 && (notStarted || now - s64(v.mStartTime) < s64(v.mStartDelay) + s64(v.mHoldTime))) {
      // The voice an earlier region of this same play set up is no rival.
      const bool samePlay = notStarted && count > 0 && v.mpRequest.load(std::memory_order_acquire) == r.table &&
                            v.mRequestNo.load(std::memory_order_acquire) == play.no;
      if (!samePlay) {
        report(r, PLAY_HOLD);
        return false;
      }
    }
    // Voices already dying away take no place under the limit.
    if (!v.isInRelease()) ++active;
  }

  if (region.flags & rSoundBank::REGION_FIXED_KEY) {
    // The low 12 bits give an interval of 0 to 4,095. It applies to this very region in all
    // voices, whatever their group or owner.
    const s64 interval = region.retrigger & 0xFFF;
    for (u32 i = 0; i < voices; ++i) {
      const cSeVoice& v = mSys.mpSeVoices[i];
      if (v.getBank() != play.bank || v.getRegion() != &region) continue;
      const bool pending = v.mCommand == cVoice::CMD_START && v.mRetrigger != 0;
      const bool recent = v.isOutputStarted() && now - s64(v.mStartTime) < s64(v.mStartDelay) + interval;
      if (pending || recent) {
        report(r, PLAY_RETRIGGER);
        return false;
      }
    }
  }

  const u32 priority = g.priority, rule = g.rule;
  // Zero means no limit. With a limit of 3 and three active voices, one is let go so the new one
  // is again the third. Letting a voice go has to take it out of the search below, or the next
  // round would pick it again.
  if (g.voiceLimit)
    while (active >= g.voiceLimit) {
      cSeVoice* weakest =
          weakestOf(mSys.mpSeVoices, voices, [&](const cSeVoice& v) { return inGroup(v, group) && !v.isInRelease(); });
      if (!weakest) break;
      if (weakest->mPriority >= priority && !(rule == 1 && weakest->mPriority == priority)) {
        report(r, PLAY_LIMIT);
        return false;
      }
      // A voice not yet heard can simply be cancelled, one with an amplitude envelope fades
      // through its release, and any other is stopped on the spot.
      if (!weakest->isOutputStarted())
        weakest->mCommand = cVoice::CMD_STOP;
      else if (weakest->mFlags & cVoice::FLAG_AMP_ENVELOPE)
        weakest->mReleaseRequested = true;
      else
        mSys.stopVoice(*weakest);
      --active;
    }

  cSeVoice* v = takeSeVoice(priority, rule);
  if (!v) {
    report(r, PLAY_NO_VOICE);
    return false;
  }
  // Reported before the set-up, so while the callback runs the voice does not yet carry this
  // play's values.
  report(r, PLAY_STARTED);
  cSeVoice::Setup s;
  s.table = r.table;
  s.bank = play.bank;
  s.entry = play.bankEntry;
  s.region = &region;
  s.key = entry.key;
  s.velocity = entry.velocity > 127 ? 127 : entry.velocity;
  s.requestNo = play.no;
  s.owner = r.owner;
  s.userValue = r.userValue;
  s.pan = entry.pan;
  s.pitch = entry.pitch;
  g.fill(s);
  s.volumeCurve = entry.volumeCurve;
  s.sendCurve = entry.sendCurve;
  s.directional = entry.directional;
  s.volume = decibelToLinear(entry.volume);
  s.send = decibelToLinear(entry.send);
  // The two delays add up: an entry's 20 and a region's 30 start the sound after 50.
  s.startDelay = startDelayOf(entry.delay) + region.delay;
  s.chain2 = chainOf(entry.chain2);
  s.chain4 = chainOf(entry.chain4);
  s.listener = mSys.getCurrentListener();
  s.category = categoryOf(entry.category);
  // Sub-kinds past 2 are placed with no position.
  s.mode = r.subKind >= PLAY_PLAIN && r.subKind <= PLAY_JOINT ? r.subKind : -1;
  placeFromRecord(s, r);
  v->setupFields(s);
  // Sits between the two halves of the set-up so that queued parameters replace the entry's values
  // before finishSetup() runs.
  applyQueued(mSys.mSeRing, r, play.no, *v, false);
  v->finishSetup(s);
  return true;
}

// Tries an idle voice, then one already told to stop, then the weakest busy one. The voice
// returned has been stopped where that was needed; null means the play must be refused.
sSound::cSeVoice* sSound::cRequestProcessor::takeSeVoice(u32 priority, u32 rule) {
  const u32 count = mSys.getSeVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cSeVoice& v = mSys.mpSeVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == cVoice::CMD_NONE && handleFree(v)) return &v;
  }
  for (u32 i = 0; i < count; ++i) {
    cSeVoice& v = mSys.mpSeVoices[i];
    // This voice is lost anyway, so its priority does not matter.
    if (v.mCommand == cVoice::CMD_STOP && handleFree(v)) {
      mSys.stopVoice(v);
      return &v;
    }
  }
  cSeVoice* weakest = weakestOf(mSys.mpSeVoices, count, [this](const cSeVoice& v) { return mSys.isBusy(v); });
  if (!weakest || !handleFree(*weakest)) return nullptr;
  // Only the weakest voice is considered, since the others rank at least as high. A play of
  // priority 64 takes a voice of 64 under rule 1 and is refused under rule 0.
  if (weakest->mPriority < priority || (weakest->mPriority == priority && rule == 1)) {
    weakest->mCommand = cVoice::CMD_STOP;
    mSys.stopVoice(*weakest);
    return weakest;
  }
  return nullptr;
}

// Plays a bank region directly, without a request table. Hold time, voice limit and retrigger
// interval are not weighed, and a refusal is silent because nothing here calls report().
void sSound::cRequestProcessor::noteSe(const Request& r) {
  auto* bank = kxCast<rSoundBank>(r.bankRef);
  if (!bank) return;
  const rSoundBank::Entry* bankEntry = bank->findEntry(r.params.note.entryId);
  const rSoundBank::Region* region = bank->getRegion(r.params.note.region);
  if (!bankEntry || bankEntry->getId() != r.params.note.entryId || !region) return;
  if (region->flags2 & rSoundBank::REGION2_DISABLED) return;
  if (!region->pSource ? (region->tone & 0xF) == 0 : !region->pSource->isLoaded()) return;
  const u32 priority = u32(r.priority & 0xFF);
  // Rule 1 lets a note take over a voice of its own priority.
  cSeVoice* v = takeSeVoice(priority, 1);
  if (!v) return;
  // Packs velocity in the low 16 bits, pan in the next 8 and category in the 4 above: 0x02400064
  // is velocity 100, pan 64, category 2.
  const u32 word = r.params.note.word;
  const u32 velocity = word & 0xFFFF;
  cSeVoice::Setup s;
  s.bank = bank;
  s.entry = bankEntry;
  s.region = region;
  // The sign is tested before the cast, so a negative number becomes ANY_KEY instead of a huge
  // key.
  s.key = r.requestNo >= 0 && r.requestNo < s32(rSoundBank::ANY_KEY) ? u32(r.requestNo) : rSoundBank::ANY_KEY;
  s.velocity = velocity > 127 ? 127 : velocity;
  s.requestNo = r.requestNo;
  s.owner = r.owner;
  s.userValue = r.userValue;
  s.pan = s32((word >> 16) & 0xFF);
  s.volume = decibelToLinear(r.params.note.volume);
  s.pitch = s32(r.params.note.pitch);
  s.priority = priority;
  s.equalPriorityRule = 1;
  s.startDelay = region->delay;
  s.category = (word >> 24) & 0xF;
  s.listener = mSys.getCurrentListener();
  // Set up in a single call, as queued parameter records are not applied to notes.
  v->setup(s);
}

// False comes only from a play that waits for its voice; that same record must be handed in again
// with `resumed` set. Other records are finished in one call.
bool sSound::cRequestProcessor::dispatchStream(StreamRequest& r, bool resumed) {
  const u32 linkMax = mSys.getStreamLinkMax();
  switch (r.kind) {
    case KIND_PLAY: return playStream(r, resumed);
    case KIND_STOP:
      // Release stops mean nothing to a stream; stop kinds other than STOP_NOW are ignored.
      if (r.subKind == STOP_NOW) forMatching(r, linkMax, true, [](cVoice& v) { v.mCommand = cVoice::CMD_STOP; });
      break;
    case KIND_PAUSE:
      forMatching(r, linkMax, true, [&](cVoice& v) {
        // Command, reasons and fade fields belong together, so they change under the voice's lock.
        NativeScopedLock hold(static_cast<cStreamVoice&>(v).getLock());
        pauseVoice(v, r.params.ms, true);
      });
      break;
    case KIND_RESUME:
      forMatching(r, linkMax, true, [&](cVoice& v) {
        NativeScopedLock hold(static_cast<cStreamVoice&>(v).getLock());
        resumeVoice(v, r.params.ms, true);
      });
      break;
    case KIND_PARAM:
      forMatching(r, linkMax, true, [&](cVoice& v) {
        if (v.mState.load(std::memory_order_acquire) != 0) v.setParameter(r.subKind, r.params);
      });
      break;
    case KIND_FADE: {
      // Stream sub-kinds 0-4: fade in, to absolute, relative, percent, fade out and stop.
      static constexpr s32 kKinds[5] = {cStreamVoice::FADE_IN, cStreamVoice::FADE_ABSOLUTE,
                                        cStreamVoice::FADE_RELATIVE, cStreamVoice::FADE_PERCENT,
                                        cStreamVoice::FADE_OUT_STOP};
      // Checked first because the sub-kind indexes the table above.
      if (r.subKind < 0 || r.subKind > 4) break;
      forMatching(r, linkMax, true, [&](cVoice& v) {
        static_cast<cStreamVoice&>(v).streamFade(kKinds[r.subKind], r.params.fade.ms, r.params.fade.volume,
                                                 r.params.fade.send);
      });
      break;
    }
    default: break;
  }
  return true;
}

bool sSound::cRequestProcessor::playStream(const StreamRequest& r, bool resumed) {
  // A held play goes on at the entry it waited on, with the overrides it had.
  PlayOverride o;
  ChainAt at{r.requestNo, 0};
  if (resumed) {
    // The batch is not searched again: that would bring back overrides already dropped after the
    // first entry.
    o = mStreamHold.overrides;
    at = mStreamHold.at;
  } else {
    gatherOverrides(mSys.mStreamRing, r, o, false);
  }
  const u32 voices = mSys.getStreamVoiceNum();
  bool waiting = resumed;
  const bool done = walkPlayChain<rSoundStreamRequest>(r, o, mSys.getStreamLinkMax(), at, [&](s32 no,
                                                      const rSoundStreamRequest::Entry& entry, const Group& group) {
    const bool resumeHere = waiting;
    // Only the first entry of a resumed walk is the one that waited; later ones are weighed as
    // new.
    waiting = false;
    auto eachOfGroup = [&](auto&& act) {
      for (u32 i = 0; i < voices; ++i) {
        cStreamVoice& v = mSys.mpStreamVoices[i];
        NativeScopedLock hold(v.getLock());
        if (inGroup(v, group)) act(v);
      }
    };
    const u32 action = entry.action;
    switch (action) {
      case 1:
      case 5:
      case 10:
        // Only a stolen voice still winding down gives a hold. Refusals are reported inside and
        // the chain goes on.
        if (!playStreamEntry(r, no, entry, o, resumeHere)) return Step::HOLD;
        break;
      case 2:
        eachOfGroup([&](cStreamVoice& v) {
          if (entry.fadeTime)
            v.streamFade(cStreamVoice::FADE_OUT_STOP, entry.fadeTime, 0.0f, 0.0f);
          else
            v.mCommand = cVoice::CMD_STOP;
        });
        break;
      case 3:
        eachOfGroup([&](cStreamVoice& v) {
          // A voice in another state is passed over, without even recording the pause reason.
          if (v.mState.load(std::memory_order_acquire) != 1) return;
          v.mCommand = cVoice::CMD_PAUSE;
          v.mPauseReasons |= PAUSE_BY_REQUEST;
        });
        break;
      case 6:
      case 7:
      case 8:
      case 9: {
        // Levels in dB, or for kind 9 percentages of the voice's own entry.
        const bool percent = action == 9;
        const f32 a = percent ? entry.volume : decibelToLinear(entry.volume);
        const f32 b = percent ? entry.send : decibelToLinear(entry.send);
        eachOfGroup([&](cStreamVoice& v) { v.streamFade(s32(action), entry.fadeTime, a, b); });
        break;
      }
      case 11:
        eachOfGroup([&](cStreamVoice& v) {
          const s32 state = v.mState.load(std::memory_order_acquire);
          // Read before the command changes below, so they cannot affect the answer.
          const bool prepared = v.isNotStarted();
          if (state == 2 || state == 3) v.mCommand = cVoice::CMD_RESUME;
          if (v.mCommand == cVoice::CMD_PREPARE) v.mCommand = cVoice::CMD_START;
          v.mPauseReasons &= ~u32(PAUSE_BY_REQUEST);
          const rSoundStreamRequest::Entry* own = v.getEntry();
          // A prepared stream gets its fade-in now that it really starts, with the time from its
          // own entry and not from the one that releases it.
          if (prepared && own && own->fadeTime && !v.isFadingOutToStop())
            v.streamFade(cStreamVoice::FADE_IN, own->fadeTime, v.mVolume, v.mSend);
        });
        break;
      default: return Step::END;
    }
    return Step::NEXT;
  });
  if (!done) {
    // There is one slot for this, so one stream play can wait at a time. The voice and the
    // starting time were stored by playStreamEntry().
    mStreamHold.overrides = o;
    mStreamHold.at = at;
  }
  return done;
}

bool sSound::cRequestProcessor::playStreamEntry(const StreamRequest& r, s32 no, const rSoundStreamRequest::Entry& entry,
                             const PlayOverride& o, bool resumed) {
  if (!entry.pSlot) {
    report(r, PLAY_NO_SOURCE);
    return true;
  }
  const GroupValues g(o, entry);
  const u32 priority = g.priority, rule = g.rule;
  cStreamVoice* v = nullptr;
  cStreamVoice* stopping = nullptr;
  if (resumed && mStreamHold.voice < mSys.getStreamVoiceNum()) {
    // The group was weighed when the play began; only the voice it stops is
    // waited on.
    cStreamVoice& held = mSys.mpStreamVoices[mStreamHold.voice];
    if (held.mState.load(std::memory_order_acquire) != 0) {
      // Asked again on each pass until the voice is idle or the wait has run out.
      if (mSys.getSoundTime() - mStreamHold.since < STREAM_STOP_WAIT_MS) return false;
      // A loader that never finishes the stop must not hold the ring for ever.
      mSys.mForcedStops.fetch_add(1, std::memory_order_acq_rel);
      nativeDebugPrintf(1, "sSound: stream voice %u did not stop within %u ms; forced idle\n", mStreamHold.voice,
                        STREAM_STOP_WAIT_MS);
      held.forceIdle();
    }
    // Clears the stop that freed the voice, or it would hit the new sound.
    held.mCommand = cVoice::CMD_NONE;
    v = &held;
  } else {
    // A refused group has already been reported; true lets the chain go on to its next entry.
    if (!resumed && !weighGroup(r, g)) return true;
    v = takeStreamVoice(priority, rule, &stopping);
  }
  if (stopping) {
    // The stolen voice winds down through the loader; the play goes on once
    // it is idle, on a later pass, with no lock held meanwhile.
    mStreamHold.voice = stopping->mIndex;
    mStreamHold.since = mSys.getSoundTime();
    return false;
  }
  if (!v) {
    report(r, PLAY_NO_VOICE);
    return true;
  }
  report(r, PLAY_STARTED);
  const bool prepare = entry.action == 10;
  cStreamVoice::Setup s;
  s.table = const_cast<rSoundStreamRequest*>(static_cast<const rSoundStreamRequest*>(kxCast<rSoundStreamRequest>(r.table)));
  s.entry = &entry;
  s.owner = r.owner;
  s.userValue = r.userValue;
  s.prepare = prepare;
  // An unknown sub-kind falls back to a positioned sound here, where sound effects use -1; its
  // coordinates stay at the set-up's defaults.
  s.mode = r.subKind >= PLAY_PLAIN && r.subKind <= PLAY_JOINT ? r.subKind : PLAY_POSITION;
  placeFromRecord(s, r);
  s.group = true;
  g.fill(s);
  // Held to the end of the function, so whoever takes this lock sees the voice either before the
  // set-up or complete.
  NativeScopedLock hold(v->getLock());
  v->setupFields(s);
  // Keeps a prepared stream waiting until a resume record or an entry with action 11 clears the
  // reason.
  if (prepare) v->mPauseReasons |= PAUSE_BY_REQUEST;
  applyQueued(mSys.mStreamRing, r, no, *v, prepare);
  // Comes after the queued parameters, so the fade rises to the volume and send they left.
  if ((entry.action == 1 || entry.action == 5) && entry.fadeTime)
    v->streamFade(cStreamVoice::FADE_IN, entry.fadeTime, v->mVolume, v->mSend);
  v->finishSetup(s);
  return true;
}

// The hold time and the voice limit of a stream play's group: false when
// the play is refused (reported); voices over the limit are let go.
bool sSound::cRequestProcessor::weighGroup(const StreamRequest& r, const GroupValues& g) {
  const Group group{r.table, g.limitScope, g.limitKey, r.owner};
  const u32 voices = mSys.getStreamVoiceNum();
  const s64 now = mSys.getSoundTime();
  u32 active = 0;
  for (u32 i = 0; i < voices; ++i) {
    cStreamVoice& v = mSys.mpStreamVoices[i];
    if (!inGroup(v, group)) continue;
    // A prepared stream that has not begun counts as not started, so with a hold time it blocks
    // its group however long it waits.
    const bool notStarted = v.mState.load(std::memory_order_acquire) == 0 || v.isNotStarted();
    if (v.mHoldTime != 0 && (notStarted || now - s64(v.mStartTime) < s64(v.mStartDelay) + s64(v.mHoldTime))) {
      report(r, PLAY_HOLD);
      return false;
    }
    if (!v.isFadingOutToStop()) ++active;
  }
  const u32 priority = g.priority, rule = g.rule;
  if (g.voiceLimit)
    while (active >= g.voiceLimit) {
      cStreamVoice* weakest = weakestOf(mSys.mpStreamVoices, voices, [&](const cStreamVoice& v) {
        return inGroup(v, group) && !v.isFadingOutToStop();
      });
      if (!weakest) break;
      if (weakest->mPriority >= priority && !(rule == 1 && weakest->mPriority == priority)) {
        report(r, PLAY_LIMIT);
        return false;
      }
      // The voice let go fades by its own entry's stop time, not by that of the new play.
      const rSoundStreamRequest::Entry* own = weakest->getEntry();
      if (own && own->stopFadeTime)
        weakest->fadeOutToStop(own->stopFadeTime);
      else
        weakest->mCommand = cVoice::CMD_STOP;
      --active;
    }
  return true;
}

// Begins a stream voice's stop; true when it is idle already.
bool sSound::cRequestProcessor::beginStreamStop(cStreamVoice& v) {
  if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == cVoice::CMD_NONE) return true;
  v.mCommand = cVoice::CMD_STOP;
  v.stop();
  // The stop is still winding down; the command stays pending until playStreamEntry() clears it.
  if (v.mState.load(std::memory_order_acquire) != 0) return false;
  // The stop is complete, and a command left behind would end the next sound.
  v.mCommand = cVoice::CMD_NONE;
  return true;
}

// An idle voice, or one that a stop has made idle at once; a voice whose
// stop must wind down through the loader is named in `stopping` instead.
sSound::cStreamVoice* sSound::cRequestProcessor::takeStreamVoice(u32 priority, u32 rule, cStreamVoice** stopping) {
  const u32 count = mSys.getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cStreamVoice& v = mSys.mpStreamVoices[i];
    // An idle voice with a start or prepare command is already promised to another play.
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand != cVoice::CMD_START &&
        v.mCommand != cVoice::CMD_PREPARE)
      return &v;
  }
  cStreamVoice* chosen = nullptr;
  // A voice on its way out is preferred to stealing a playing one, whatever its priority.
  for (u32 i = 0; i < count && !chosen; ++i)
    if (mSys.mpStreamVoices[i].mCommand == cVoice::CMD_STOP) chosen = &mSys.mpStreamVoices[i];
  if (!chosen) {
    cStreamVoice* weakest = weakestOf(mSys.mpStreamVoices, count, [this](const cStreamVoice& v) { return mSys.isBusy(v); });
    if (!weakest || !(weakest->mPriority < priority || (weakest->mPriority == priority && rule == 1))) return nullptr;
    chosen = weakest;
  }
  // With null returned, `stopping` tells the two cases apart: set means wait for that voice,
  // untouched means the play is refused.
  if (beginStreamStop(*chosen)) return chosen;
  *stopping = chosen;
  return nullptr;
}

