#pragma once
// Everything one peer connection knows about its peer and its link: who the
// peer is, the connection state, the timers behind keep-alive and health
// reports, section numbers, rate meters, round-trip times with quartiles,
// receive loss over eight seconds, the loss the peer reports, and the
// bandwidth state that paces packets. Times are library clock milliseconds.
//
// Statistics belong to the network update. The queues the protocols keep for
// this route are touched by sends from other threads too: every operation on
// them holds the route's lock, on every thread.
#include "engine/core/NativeThread.h"
#include "engine/network/KxNetUniqueId.h"

namespace nNetwork {

// Errors a route carries (each with cause 0 and no native code).
enum : u32 {
  ROUTE_ERROR_NOT_ESTABLISHED = 0x80030000,
  ROUTE_ERROR_SEND = 0x80030001,  // a send or a delivery failed
  ROUTE_ERROR_UNRESPONSIVE = 0x80030033,
};

// Bytes and sections over the last 2,000 ms, in eight quarter seconds.
struct RateMeter {
  static constexpr u32 SLOT_COUNT = 8;
  static constexpr s32 SLOT_MS = 250;
  static constexpr u32 WINDOW_MS = SLOT_COUNT * SLOT_MS;

  struct Slot {
    u32 bytes = 0;
    u32 sections = 0;
  };
  Slot mSlot[SLOT_COUNT];
  u32 mByteSum = 0;
  u32 mSectionSum = 0;
  s32 mCountdown = 0;
  u32 mIndex = 0;
  u32 mRate = 0;      // bits per second
  u32 mInterval = 0;  // ms per section, 0 without sections

  void reset() { *this = RateMeter(); }
  void add(u32 bytes);
  void tick(u32 elapsed);
};

class Route : public KxObject {
  KX_DECLARE_DTI(Route)
 public:
  static constexpr u32 RTT_RING = 64;
  // Buckets of 32 ms; bucket 1 takes everything below 64 ms, bucket 64
  // everything from 2,048 ms.
  static constexpr u32 RTT_BUCKET_MAX = 64;
  static constexpr u32 RTT_START = 256;
  static constexpr u32 LOSS_SLOTS = 8;
  static constexpr u32 REPORTED_LOSS_SLOTS = 8;
  static constexpr u32 BANDWIDTH_RESET = 65536;
  static constexpr u32 PACKET_LIMIT = 512;
  static constexpr u32 CONNECT_HEAD_SIZE = 22;
  static constexpr u32 PEER_ID_SIZE = 37;

  struct Error {
    s32 mNo = 0;
    s32 mCause = 0;
    s32 mNative = 0;
  };
  // A peer's connection information as the connection manager got it.
  struct ConnectInfo {
    u8 mHead[CONNECT_HEAD_SIZE] = {};
    u64 mNativeRecord = 0;
    u64 mNativeId = 0;
    char mPeerId[PEER_ID_SIZE] = {};
  };

  Route();
  ~Route() override;
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;
  void registerProperties(KxPropertyList* list) override;

  void reset();
  void setup(u32 handle, const KxNetUniqueId* peer, const ConnectInfo* info);
  // Kept only when no error is set.
  void setError(const Error& error);
  void setError(u32 no) { setError(Error{s32(no), 0, s32(0x80000000u)}); }
  void onConnected(s32 peerId);
  void clearConnection();
  void setEstablished() { mEstablished = true; }

  void tick(u32 elapsed);
  void onSectionSent(u32 bytes);
  void onSectionReceived(u32 number, u32 bytes, u32 pathLength);
  void addRttSample(u32 ms);
  void addReportedLoss(f32 value);
  void reportQueueDelay(u32 ms) {
    if (ms > mQueueDelayFrame) mQueueDelayFrame = ms;
  }
  void updateSendInterval();
  void onPacketSent(u32 bytes);

  // The lock around this route's protocol queues.
  void lock() const { nativeMutexLock(&mLock); }
  void unlock() const { nativeMutexUnlock(&mLock); }
  class Lock {
   public:
    explicit Lock(const Route* route) : mp(route) {
      if (mp) mp->lock();
    }
    ~Lock() {
      if (mp) mp->unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    const Route* mp;
  };

  // ---- identity and state ----
  bool isInUse() const { return mHandle != 0; }
  bool hasError() const { return mError.mNo != 0; }
  const Error& getError() const { return mError; }
  u32 getErrorAge() const { return mErrorAge; }
  u32 getHandle() const { return mHandle; }
  u32 getRequestId() const { return mRequestId; }
  void setRequestId(u32 id) { mRequestId = id; }
  s32 getPeerId() const { return mPeerId; }
  s32 getMemberIndex() const { return mMemberIndex; }
  void setMemberIndex(s32 index) { mMemberIndex = index; }
  u32 getRouteKey() const { return mRouteKey; }
  void setRouteKey(u32 key) { mRouteKey = key; }
  bool isDirectLinkUp() const { return mDirectLink; }
  bool isEstablished() const { return mEstablished; }
  bool isRequestCancelled() const { return mRequestCancelled; }
  void setRequestCancelled(bool on) { mRequestCancelled = on; }
  s32 getRelayIndex() const { return mRelayIndex; }
  void setRelayIndex(s32 index) { mRelayIndex = index; }
  const KxNetUniqueId& getPeerUniqueId() const { return mPeerUniqueId; }
  const ConnectInfo& getConnectInfo() const { return mConnectInfo; }
  u8* getReceivedIdBytes() { return mReceivedId; }
  u32 getHopCount() const { return mHopCount; }
  u64 getDetourTimer() const { return mDetourTimer; }
  void setDetourTimer(u64 time) { mDetourTimer = time; }
  u64 getConnectDeadline() const { return mConnectDeadline; }
  void setConnectDeadline(u64 time) { mConnectDeadline = time; }
  bool isFrameInterval() const { return mFrameInterval; }
  void setFrameInterval(bool on) { mFrameInterval = on; }

  // ---- timers ----
  u32 getSinceSent() const { return mSinceSent; }
  u32 getSinceReceived() const { return mSinceReceived; }
  void clearSinceReceived() { mSinceReceived = 0; }
  u32 getSinceHeard() const { return mSinceHeard; }
  void clearSinceHeard() { mSinceHeard = 0; }
  // Datagrams from the peer that did not verify, while none ever did: a
  // peer of another packet key or version. A verified one ends the count.
  static constexpr u32 FOREIGN_LIMIT = 8;
  void onVerified() {
    mVerified = true;
    mForeign = 0;
  }
  // True once FOREIGN_LIMIT such datagrams came and none verified.
  bool onForeign() { return !mVerified && ++mForeign >= FOREIGN_LIMIT; }
  s32 getLinkStateCountdown() const { return mLinkStateCountdown; }
  void setLinkStateCountdown(s32 ms) { mLinkStateCountdown = ms; }
  s32 getHealthCountdown() const { return mHealthCountdown; }
  void setHealthCountdown(s32 ms) { mHealthCountdown = ms; }

  // ---- statistics ----
  const RateMeter& getSendMeter() const { return mSendMeter; }
  const RateMeter& getRecvMeter() const { return mRecvMeter; }
  u32 getSendRate() const { return mSendMeter.mRate; }
  u32 getRecvRate() const { return mRecvMeter.mRate; }
  u32 getSendInterval() const { return mSendMeter.mInterval; }
  u32 getRecvInterval() const { return mRecvMeter.mInterval; }
  u32 getSendElapse() const { return mSendElapse; }
  u32 getRecvElapse() const { return mRecvElapse; }
  // The next section number; the transport numbers sections with it.
  u32 getSendSequence() const { return mSendSequence; }
  u32 takeSendSequence() { return mSendSequence++; }
  u32 getRecvSequence() const { return mRecvSequence; }
  void setRecvSequence(u32 n) { mRecvSequence = n; }
  u32 getBroadcastRecvSequence() const { return mBroadcastRecvSequence; }
  void setBroadcastRecvSequence(u32 n) { mBroadcastRecvSequence = n; }
  u32 getSectionsLastSecond() const { return mSectionsLastSecond; }
  u32 getSectionsReceived() const { return mSectionsReceived; }

  u32 getRttQ1() const { return mRttQ1; }
  u32 getRttMedian() const { return mRttMedian; }
  u32 getRttQ3() const { return mRttQ3; }
  u32 getRtt() const { return mRtt; }
  u32 getIqr() const { return mIqr; }
  u32 getRttSampleCount() const { return mRttSampleCount; }
  u8 getRttBucketCount(u32 bucket) const { return bucket <= RTT_BUCKET_MAX ? mRttCount[bucket] : 0; }
  static u32 rttBucketOf(u32 ms);

  f32 getRecvLoss() const { return mRecvLoss; }
  f32 getSendLoss() const { return mSendLoss; }
  f32 getBaseLoss() const { return mBaseLoss; }

  u32 getQueueDelay() const { return mQueueDelay; }
  u32 getBandwidth() const { return mBandwidth; }
  void setBandwidth(u32 bitsPerSecond) { mBandwidth = bitsPerSecond; }
  f32 getBandwidthUse() const { return mBandwidthUse; }
  u32 getRecentBytes() const { return mRecentBytes; }
  // The recently-sent bytes fall to 15/16 each time a packet is built.
  void decayRecentBytes() { mRecentBytes -= mRecentBytes / 16; }
  u32 getSmoothedSendInterval() const { return mSmoothedSendInterval; }
  u32 getPacketLimit() const { return mPacketLimit; }
  s32 getIncreaseHoldOff() const { return mIncreaseHoldOff; }
  void setIncreaseHoldOff(s32 ms) { mIncreaseHoldOff = ms; }
  s32 getDecreaseHoldOff() const { return mDecreaseHoldOff; }
  void setDecreaseHoldOff(s32 ms) { mDecreaseHoldOff = ms; }
  u32 getDecreaseState() const { return mDecreaseState; }
  void setDecreaseState(u32 state) { mDecreaseState = state; }
  s32 getSendCredit() const { return mSendCredit; }

 private:
  void updateRttQuartiles();
  void stepLossWindow();
  void restartLoss(u32 first);

  mutable NativeMutex mLock;

  Error mError;
  u32 mErrorAge = 0;
  KxNetUniqueId mPeerUniqueId;
  ConnectInfo mConnectInfo;
  u32 mHandle = 0;
  u32 mRequestId = 0;
  s32 mPeerId = -1;
  s32 mMemberIndex = -1;
  u32 mRouteKey = 0;
  u32 mSinceSent = 0;
  u32 mSinceReceived = 0;
  u32 mSinceHeard = 0;
  bool mVerified = false;
  u32 mForeign = 0;
  s32 mLinkStateCountdown = 0;
  s32 mHealthCountdown = 0;
  u64 mDetourTimer = 0;
  u64 mConnectDeadline = 0;
  bool mDirectLink = false;
  bool mEstablished = false;
  bool mFrameInterval = false;
  bool mRequestCancelled = false;
  u8 mReceivedId[KxNetUniqueId::DATA_SIZE] = {};
  s32 mRelayIndex = -1;
  u32 mHopCount = 0;

  RateMeter mSendMeter;
  RateMeter mRecvMeter;
  u32 mSendElapse = 0;
  u32 mRecvElapse = 0;
  u32 mSendSequence = 1;
  u32 mRecvSequence = 0;
  u32 mBroadcastRecvSequence = 0;
  u32 mSectionsLastSecond = 0;
  u32 mSendSequenceMark = 0;
  u32 mSectionsReceived = 0;

  u8 mRttRing[RTT_RING] = {};
  u8 mRttCount[RTT_BUCKET_MAX + 1] = {};
  u32 mRttQ1 = RTT_START;
  u32 mRttMedian = RTT_START;
  u32 mRttQ3 = RTT_START;
  u32 mRtt = RTT_START;
  u32 mIqr = 0;
  u32 mRttSampleCount = 0;

  struct LossSlot {
    u32 latest = 0;
    u32 sections = 0;
  };
  LossSlot mLossSlot[LOSS_SLOTS];
  u32 mLossWindowCount = 0;
  u32 mLossBase = 0;
  bool mLossBaseSet = false;
  u32 mLossLatest = 0;
  u32 mLossFirst = 0;
  u32 mLossIndex = 0;
  f32 mRecvLoss = 0.0f;

  f32 mReportedLoss[REPORTED_LOSS_SLOTS] = {};
  f32 mSendLoss = 0.0f;
  f32 mBaseLoss = 0.0f;
  u32 mReportedLossIndex = 0;

  u32 mQueueDelay = 0;
  u32 mQueueDelayFrame = 0;
  u32 mBandwidth = BANDWIDTH_RESET;
  f32 mBandwidthUse = 0.0f;
  u32 mRecentBytes = 0;
  u32 mSmoothedSendInterval = 0;
  u32 mPacketLimit = PACKET_LIMIT;
  s32 mIncreaseHoldOff = 0;
  s32 mDecreaseHoldOff = 0;
  u32 mDecreaseState = 0;
  s32 mSendCredit = 0;
  s32 mSecondCountdown = 0;
  u64 mSecondBytes = 0;  // bytes sent in this second x 8,192
};

}  // namespace nNetwork
