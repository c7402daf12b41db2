#pragma once
// What a peer of the tests between programs does in its session, the test
// program's host as much as a spawned peer: once three members are in, it
// sends every other member a run of numbered reliable messages and keeps
// sending voice bytes; it counts the runs it receives whole and in order,
// counts the match and terminate it hears, and says its view of the session
// (members and their entry, match and terminate bits included) as one line.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/network/KxNetCore.h"
#include "engine/network/nNetworkContext.h"
#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkMember.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "engine/network/sNetwork.h"

namespace kxpeer {

constexpr u32 DATA_CALLBACK = 6;
constexpr u8 RUN = 20;
constexpr u32 VOICE_EVERY = 8;  // frames

constexpr u32 BRIDGE_USER = 1;
constexpr s32 BRIDGE_SERVICE = 26;

// The network system's set-up of a peer: the peer-to-peer layer on.
inline const KxNetCore::Setup* bridgeSetup() {
  static const KxNetCore::Setup setup{1, 0, 1, 0, "loopback", "loopback"};
  return &setup;
}

// The peer-to-peer context of the session's user opens (it starts the
// bridge, which gives this program its own unique id); the session takes
// that id as its own. False when the context did not open or gave no id.
inline bool takeBridgeId(sNetwork& network, nNetwork::Session* session) {
  nNetwork::Context* context = network.getContext(BRIDGE_USER);
  context->setService(BRIDGE_SERVICE);
  context->bootup();
  for (int i = 0; i < 100 && context->getState() != nNetwork::Context::STATE_LEVEL_2; ++i) network.update();
  if (context->getState() != nNetwork::Context::STATE_LEVEL_2) return false;
  session->setUser(BRIDGE_USER, u32(BRIDGE_SERVICE));
  session->fetchOwnUniqueId();
  u8 id[KxNetUniqueId::DATA_SIZE] = {};
  session->getOwnUniqueId().copyTo(id, sizeof id);
  bool any = false;
  for (u8 b : id) any = any || b != 0;
  if (!any) return false;
  session->getDatabase()->setOwnId(id, sizeof id);
  return true;
}

class Talk : public KxObject, public nNetwork::SessionObserver {
 public:
  Talk(nNetwork::Session* session, nNetwork::VoiceChat* voice) : mpSession(session), mpVoice(voice) {
    session->getCallback()->setEntry(DATA_CALLBACK, &mReceiver, false, false);
    session->addObserver(this);
  }
  ~Talk() override { mpSession->removeObserver(this); }

  void onMatched() override { ++mMatched; }
  void onMatchTerminated() override { ++mTerminated; }

  void frame() {
    nNetwork::SessionDatabase* db = mpSession->getDatabase();
    if (!db->isJoined()) return;
    const s32 own = db->getOwnIndex();
    if (!mSent && memberMask() == 0b111) {
      for (u8 n = 0; n < RUN; ++n) {
        const u8 data[4] = {u8(own), n};
        mpSession->send(data, sizeof data, 128 | 64, 0x10, DATA_CALLBACK);
      }
      mSent = true;
    }
    if (++mFrames % VOICE_EVERY == 0) {
      const u8 speech[16] = {u8(own)};
      mpSession->send(speech, sizeof speech, 128 | 64, 0, nNetwork::VoiceChat::CALLBACK_INDEX);
    }
  }

  u32 memberMask() const {
    u32 mask = 0;
    for (s32 m = 0; m < 4; ++m)
      if (mpSession->getDatabase()->isMemberValid(m)) mask |= 1u << m;
    return mask;
  }
  u32 voiceMask() const {
    u32 mask = 0;
    for (s32 m = 0; m < 4; ++m)
      if (mpVoice && mpVoice->getVoiceMemberId(m) != 0 && mpSession->getDatabase()->getMember(m)->isVoice())
        mask |= 1u << m;
    return mask;
  }
  u32 inOrderMask() const {
    u32 mask = 0;
    for (s32 m = 0; m < 4; ++m)
      if (mNext[m] == RUN) mask |= 1u << m;
    return mask;
  }
  u32 getBad() const { return mBad; }
  // The members whose state has the bit (Member::STATE_ENTRY and so on).
  u32 bitMask(u16 bit) const {
    u32 mask = 0;
    for (s32 m = 0; m < 4; ++m)
      if (mpSession->getDatabase()->isMemberValid(m) && (mpSession->getDatabase()->getMember(m)->getState() & bit))
        mask |= 1u << m;
    return mask;
  }
  // 1 matched, 2 terminated.
  u32 matchState() const { return (mpSession->getDatabase()->getState() >> 3) & 3; }
  u32 getMatchedCount() const { return mMatched; }
  u32 getTerminatedCount() const { return mTerminated; }

  std::string line(const nNetwork::LoopbackDriver* driver) const {
    char b[256];
    std::snprintf(b, sizeof b,
                  "S own=%d host=%d members=%x voice=%x inorder=%x bad=%x entry=%x match=%x terminate=%x state=%x "
                  "matched=%x ended=%x",
                  mpSession->getDatabase()->isJoined() ? mpSession->getDatabase()->getOwnIndex() : -1,
                  driver ? driver->getHostIndex() : -1, memberMask(), voiceMask(), inOrderMask(), mBad,
                  bitMask(nNetwork::Member::STATE_ENTRY), bitMask(nNetwork::Member::STATE_MATCH),
                  bitMask(nNetwork::Member::STATE_TERMINATE), matchState(), mMatched, mTerminated);
    return b;
  }

 private:
  // The sender's index travels in the bytes: a message may arrive before
  // its route has a member here.
  void take(s32, const void* data, u32 size) {
    const u8* b = static_cast<const u8*>(data);
    if (size != 4 || b[0] >= 4) {
      ++mBad;
      return;
    }
    if (b[1] == mNext[b[0]])
      ++mNext[b[0]];
    else
      ++mBad;
  }

  nNetwork::Session* mpSession;
  nNetwork::VoiceChat* mpVoice;
  bool mSent = false;
  u32 mFrames = 0;
  u8 mNext[4] = {};
  u32 mBad = 0;
  u32 mMatched = 0;
  u32 mTerminated = 0;
  nNetwork::MemberCallback mReceiver{this, &Talk::take};
};

}  // namespace kxpeer
