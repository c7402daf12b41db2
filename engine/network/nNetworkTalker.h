#pragma once
// The small per-user talk state of the voice chat: the destination of its
// sends, a 100 ms send tick, and the loopback switch. "Final" (and
// destruction) takes the talking bit off the own member of the first session.
#include "engine/core/KxObject.h"

namespace nNetwork {

class Talker : public KxObject {
  KX_DECLARE_DTI(Talker)
 public:
  static constexpr u64 TICK_MS = 100;

  Talker() = default;
  ~Talker() override;
  Talker(const Talker&) = delete;
  Talker& operator=(const Talker&) = delete;
  void registerProperties(KxPropertyList* list) override;

  void init() {}
  void final();
  // True once the 100 ms tick came round in this update.
  bool update();
  bool isLoopback() const { return mLoopback; }
  // Taken only while the talker is set up.
  void setLoopback(bool on) {
    if (mInit) mLoopback = on;
  }
  void setInit(bool on) { mInit = on; }
  bool isInit() const { return mInit; }
  s32 getDestination() const { return mDst; }
  void setDestination(s32 destination) { mDst = destination; }
  u64 getSendTime() const { return mSendTime; }
  s32 getUserIndex() const { return mUserIndex; }
  void setUserIndex(s32 index) { mUserIndex = index; }

 private:
  bool mInit = false;
  s32 mUserIndex = -1;
  s32 mDst = 192;
  u64 mSendTime = 0;
  bool mLoopback = false;
};

}  // namespace nNetwork
