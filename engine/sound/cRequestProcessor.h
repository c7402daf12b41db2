#pragma once
// Request processing: what each record of the two rings does when the update
// thread carries it out under the sound lock: a play follows its table's
// chain, takes the overrides queued beside it, finds a voice for each sound
// (group limits, hold time, retrigger refusal, priority and stealing) and
// tells its result callback; stop, pause, resume, parameter and fade records
// reach the voices they name. Only the sound system and this file pair
// include it, so a change here rebuilds those two files alone.
#include "engine/sound/cVoice.h"
#include "engine/sound/sSound.h"

class sSound::cRequestProcessor {
 public:
  explicit cRequestProcessor(sSound& system) : mSys(system) {}

  void dispatchSe(Request& r);
  // False when the record (a stream play stealing a busy voice) must wait
  // for that voice to stop: the ring holds it and hands it back later with
  // `resumed` set.
  bool dispatchStream(StreamRequest& r, bool resumed);

  // A voice is one the record names: every field that is not a wildcard
  // (null table, number -1, owner -1) agrees.
  static bool matches(const cVoice& v, const cResource* table, s32 no, u64 owner) {
    if (table && v.mpRequest.load(std::memory_order_acquire) != table) return false;
    if (no != -1 && v.mRequestNo.load(std::memory_order_acquire) != no) return false;
    if (owner != ANY_OWNER && v.mOwner.load(std::memory_order_acquire) != owner) return false;
    return true;
  }
  // stopMatching(table, number, owner) for the number and, when links are
  // followed, at most linkMax numbers chained after it, each once.
  template <class Match>
  static void stopChain(cResource* table, s32 no, u64 owner, bool links, u32 linkMax, Match&& stopMatching);

  // The values a play takes from set-parameter records queued beside it
  // (codes 18-21), each kind with its keep flag for the plays chained after
  // it. The markers keep the entry's own value.
  struct PlayOverride {
    static constexpr u8 KEEP_BYTE = 255;
    static constexpr s32 KEEP_KEY1 = -1, KEEP_KEY23 = -2;
    static constexpr u16 KEEP_HOLD = 0xFFFF;
    u8 priority = KEEP_BYTE, equalPriorityRule = KEEP_BYTE;
    bool keepPriority = false, keepRule = false;
    bool limit = false, keepLimit = false;  // a limit block was given
    u8 limitScope = KEEP_BYTE, voiceLimit = KEEP_BYTE;
    s32 limitKey[3] = {KEEP_KEY1, KEEP_KEY23, KEEP_KEY23};
    u16 holdTime = KEEP_HOLD;
    s32 bankEntryId = -1;
    bool keepBankEntryId = false;
    // Takes one record's code and value; other codes are not overrides.
    void take(s32 code, const Params& value, bool keep, bool soundEffect);
    // What a chained play keeps: the overrides with their keep flag.
    void dropUnkept();
  };

 private:
  // The next request number of a chain, -1 at its end: an entry naming
  // itself ends it too.
  static s32 nextInChain(cResource* table, s32 no) {
    if (no < 0) return -1;
    s32 next = -1;
    if (const auto* requests = kxCast<rSoundRequest>(table)) {
      if (const rSoundRequest::Entry* e = requests->findEntry(u32(no))) next = e->next;
    } else if (const auto* streams = kxCast<rSoundStreamRequest>(table)) {
      if (const rSoundStreamRequest::Entry* e = streams->findEntry(u32(no))) next = e->next;
    }
    return next == no ? -1 : next;
  }
  // The request numbers one chain has handled: a chain that comes back to
  // one of them ends there, so a loop is followed once and never to the
  // link maximum.
  class cChainSeen {
   public:
    bool add(s32 no) {
      for (u32 i = 0; i < mCount; ++i)
        if (mNumbers[i] == no) return false;
      if (mCount < sizeof mNumbers / sizeof mNumbers[0]) mNumbers[mCount++] = no;
      return true;
    }

   private:
    s32 mNumbers[LINK_MAX + 1];
    u32 mCount = 0;
  };
  struct ChainAt {
    s32 no;
    u32 links;
  };
  enum class Step { NEXT, END, HOLD };
  struct GroupValues;
  struct Group;
  struct RegionPlay;

  void playSe(const Request& r);
  void playSeEntry(const Request& r, s32 no, const rSoundRequest::Entry& entry, const PlayOverride& o);
  bool regionStep(RegionPlay& play, const rSoundBank::Region& region, u32 count);
  static bool regionStepThunk(const rSoundBank::Region* region, void* context, u32 count);
  void noteSe(const Request& r);
  void stopSeRecord(const Request& r);
  bool playStream(const StreamRequest& r, bool resumed);
  bool playStreamEntry(const StreamRequest& r, s32 no, const rSoundStreamRequest::Entry& entry, const PlayOverride& o,
                       bool resumed);
  cSeVoice* takeSeVoice(u32 priority, u32 rule);
  cStreamVoice* takeStreamVoice(u32 priority, u32 rule, cStreamVoice** stopping);
  bool beginStreamStop(cStreamVoice& v);
  bool weighGroup(const StreamRequest& r, const GroupValues& g);
  template <class V, class Pred>
  static V* weakestOf(V* voices, u32 count, Pred&& ok);
  bool inGroup(const cVoice& v, const Group& g) const;
  template <class R>
  void gatherOverrides(Ring<R>& ring, const R& play, PlayOverride& o, bool soundEffect);
  template <class R, class V>
  void applyQueued(Ring<R>& ring, const R& play, s32 no, V& voice, bool throughRules);
  template <class R, class F>
  void forMatching(const R& r, u32 linkMax, bool stream, F&& each);
  template <class Table, class R, class F>
  bool walkPlayChain(const R& r, PlayOverride& o, u32 linkMax, ChainAt& at, F&& act);

  sSound& mSys;
  // A stream play that had to stop a busy voice holds the stream ring until
  // that voice is idle; no pass waits for it. Valid while the ring is held.
  struct StreamHold {
    ChainAt at{-1, 0};
    PlayOverride overrides;
    u32 voice = 0;  // the voice being stopped for it
    u32 since = 0;  // sound time when it began to wait
  };
  StreamHold mStreamHold;
};

template <class Match>
void sSound::cRequestProcessor::stopChain(cResource* table, s32 no, u64 owner, bool links, u32 linkMax,
                                          Match&& stopMatching) {
  stopMatching(table, no, owner);
  if (!table || !links) return;
  if (linkMax > LINK_MAX) linkMax = LINK_MAX;
  cChainSeen seen;
  seen.add(no);
  s32 current = no;
  for (u32 step = 0; step < linkMax; ++step) {
    const s32 next = nextInChain(table, current);
    if (next < 0 || !seen.add(next)) break;
    current = next;
    stopMatching(table, current, owner);
  }
}
