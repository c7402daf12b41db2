/*
 * Tracks the state and traffic statistics of one peer connection. Raw events come in through
 * onSectionSent(), onPacketSent(), onSectionReceived(), addRttSample() and addReportedLoss();
 * tick() ages the timers and, about once a second, turns the samples into quartiles, a loss window
 * and bandwidth use. Times are right only if tick() gets the milliseconds since its last call.
 * None of these methods takes the route's lock. A reused route needs reset() before setup(), which
 * fills in only the handle and the peer's identity.
 */
#include "engine/network/nNetworkRoute.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetNativeLayer.h"

KX_DEFINE_DTI_NAMED(nNetwork::Route, "nNetwork::Route", KxObject, 0);

namespace nNetwork {

namespace {

// Counts that would run past their type's range stop at its edge: a route
// left idle for long keeps counting down or up without wrapping.
constexpr s32 COUNTDOWN_FLOOR = -0x40000000;

// The s64 step keeps a large elapsed from overflowing. 10 less 16 gives -6, so tick() tests for
// below zero, not for zero.
s32 countDown(s32 value, u32 elapsed) {
  const s64 next = s64(value) - s64(elapsed);
  return next < COUNTDOWN_FLOOR ? COUNTDOWN_FLOOR : s32(next);
}

u32 countUp(u32 value, u32 elapsed) {
  const u64 next = u64(value) + elapsed;
  return next > 0xffffffffu ? 0xffffffffu : u32(next);
}

}  // namespace

// ---- RateMeter ----

void RateMeter::add(u32 bytes) {
  // The sums mirror the slots, so a step needs no loop over the window; both must change together.
  mSlot[mIndex].bytes += bytes;
  mSlot[mIndex].sections += 1;
  mByteSum += bytes;
  mSectionSum += 1;
}

// Moves the window on a quarter second each time the countdown falls below zero: from 0, 16 ms
// take one step and leave 234.
void RateMeter::tick(u32 elapsed) {
  s64 countdown = s64(mCountdown) - elapsed;
  u32 steps = 0;
  while (countdown < 0) {
    // Eight steps empty the slots; the ninth publishes the 0 rate and interval of that empty
    // window.
    if (steps < SLOT_COUNT + 1) {
      // The results are those of the full window before each step.
      mRate = u32(u64(mByteSum) * 8000 / WINDOW_MS);
      mInterval = mSectionSum ? WINDOW_MS / mSectionSum : 0;
      mIndex = (mIndex + 1) % SLOT_COUNT;
      // The place after the current one holds the oldest quarter second, which must leave the sums
      // before it is cleared.
      mByteSum -= mSlot[mIndex].bytes;
      mSectionSum -= mSlot[mIndex].sections;
      mSlot[mIndex] = Slot{};
      ++steps;
      countdown += SLOT_MS;
    } else {
      // Every slot is empty by now: the rest of the steps change nothing but
      // the slot index.
      const s64 left = (-countdown + SLOT_MS - 1) / SLOT_MS;
      // The division rounds up, so a countdown of -501 takes 3 steps and ends at 249.
      mIndex = u32((mIndex + u64(left)) % SLOT_COUNT);
      countdown += left * SLOT_MS;
    }
  }
  mCountdown = s32(countdown);
}

// ---- Route ----

Route::Route() {
  nativeMutexInit(&mLock);
  reset();
}

Route::~Route() { nativeMutexTerm(&mLock); }

void Route::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mHandle", this, &mHandle);
  list->addField<KX_PROP_S32>("mPeerId", this, &mPeerId);
  list->addField<KX_PROP_S32>("mMemberIndex", this, &mMemberIndex);
  list->addField<KX_PROP_U32>("mRouteKey", this, &mRouteKey);
  list->addField<KX_PROP_BOOL>("mEstablished", this, &mEstablished);
  list->addField<KX_PROP_S32>("mRelayIndex", this, &mRelayIndex);
  list->addField<KX_PROP_U32>("SendRate", this, &mSendMeter.mRate);
  list->addField<KX_PROP_U32>("RecvRate", this, &mRecvMeter.mRate);
  list->addField<KX_PROP_U32>("SendInterval", this, &mSendMeter.mInterval);
  list->addField<KX_PROP_U32>("RecvInterval", this, &mRecvMeter.mInterval);
  list->addField<KX_PROP_U32>("mSendElapse", this, &mSendElapse);
  list->addField<KX_PROP_U32>("mRecvElapse", this, &mRecvElapse);
  list->addField<KX_PROP_U32>("mSendSequence", this, &mSendSequence);
  list->addField<KX_PROP_U32>("mRecvSequence", this, &mRecvSequence);
  list->addField<KX_PROP_U32>("Rtt", this, &mRtt);
  list->addField<KX_PROP_U32>("RttQ3", this, &mRttQ3);
  list->addField<KX_PROP_U32>("Iqr", this, &mIqr);
  list->addField<KX_PROP_F32>("RecvLoss", this, &mRecvLoss);
  list->addField<KX_PROP_F32>("SendLoss", this, &mSendLoss);
  list->addField<KX_PROP_F32>("BaseLoss", this, &mBaseLoss);
  list->addField<KX_PROP_U32>("mQueueDelay", this, &mQueueDelay);
  list->addField<KX_PROP_U32>("mBandwidth", this, &mBandwidth);
}

// Gives the fields the values of a fresh route and leaves the lock alone. Handle 0 makes isInUse()
// false.
void Route::reset() {
  mError = Error{};
  mErrorAge = 0;
  mPeerUniqueId.clear();
  // Must come before the assignment below, which overwrites the only handle to the record.
  if (mConnectInfo.mNativeRecord) native::network::releaseRecord(mConnectInfo.mNativeRecord);
  mConnectInfo = ConnectInfo{};
  mHandle = 0;
  mRequestId = 0;
  mPeerId = -1;
  mMemberIndex = -1;
  mRouteKey = 0;
  mSinceSent = mSinceReceived = mSinceHeard = 0;
  mVerified = false;
  mForeign = 0;
  mLinkStateCountdown = mHealthCountdown = 0;
  mDetourTimer = mConnectDeadline = 0;
  mDirectLink = mEstablished = mFrameInterval = mRequestCancelled = false;
  std::memset(mReceivedId, 0, sizeof mReceivedId);
  mRelayIndex = -1;
  mHopCount = 0;

  mSendMeter.reset();
  mRecvMeter.reset();
  mSendElapse = mRecvElapse = 0;
  mSendSequence = 1;
  mRecvSequence = 0;
  mBroadcastRecvSequence = 0;
  mSectionsLastSecond = mSendSequenceMark = mSectionsReceived = 0;

  std::memset(mRttRing, 0, sizeof mRttRing);
  std::memset(mRttCount, 0, sizeof mRttCount);
  mRttQ1 = mRttMedian = mRttQ3 = mRtt = RTT_START;
  mIqr = 0;
  mRttSampleCount = 0;

  restartLoss(0);
  mRecvLoss = 0.0f;
  std::memset(mReportedLoss, 0, sizeof mReportedLoss);
  mSendLoss = mBaseLoss = 0.0f;
  mReportedLossIndex = 0;

  mQueueDelay = mQueueDelayFrame = 0;
  mBandwidth = BANDWIDTH_RESET;
  mBandwidthUse = 0.0f;
  mRecentBytes = 0;
  mSmoothedSendInterval = 0;
  mPacketLimit = PACKET_LIMIT;
  mIncreaseHoldOff = mDecreaseHoldOff = 0;
  mDecreaseState = 0;
  mSendCredit = 0;
  // At zero, the first tick() with time elapsed runs the once-a-second step.
  mSecondCountdown = 0;
  mSecondBytes = 0;
}

void Route::setup(u32 handle, const KxNetUniqueId* peer, const ConnectInfo* info) {
  mHandle = handle;
  if (peer) mPeerUniqueId.assign(*peer);
  if (info) {
    std::memcpy(mConnectInfo.mHead, info->mHead, sizeof mConnectInfo.mHead);
    if (mConnectInfo.mNativeRecord) native::network::releaseRecord(mConnectInfo.mNativeRecord);
    mConnectInfo.mNativeRecord = info->mNativeRecord ? native::network::copyRecord(info->mNativeRecord) : 0;
    mConnectInfo.mNativeId = info->mNativeId ? native::network::copyNativeId(info->mNativeId) : 0;
    // A text of 36 characters; the copy always ends in a terminator.
    std::memcpy(mConnectInfo.mPeerId, info->mPeerId, PEER_ID_SIZE - 1);
    mConnectInfo.mPeerId[PEER_ID_SIZE - 1] = 0;
  }
}

// The first error wins and stays until reset(), so its age counts from the first failure. Number 0
// means no error and is ignored.
void Route::setError(const Error& error) {
  if (hasError() || error.mNo == 0) return;
  mError = error;
  mErrorAge = 0;
}

void Route::onConnected(s32 peerId) {
  mPeerId = peerId;
  mRequestId = 0;
  mDirectLink = true;
  mRequestCancelled = false;
  mSinceReceived = 0;
}

// Undoes the link only: the established flag, error, peer identity and statistics stay.
void Route::clearConnection() {
  mRequestId = 0;
  mPeerId = -1;
  mDirectLink = false;
  mRequestCancelled = false;
}

void Route::tick(u32 elapsed) {
  mSendMeter.tick(elapsed);
  mRecvMeter.tick(elapsed);

  mSecondCountdown = countDown(mSecondCountdown, elapsed);
  if (mSecondCountdown < 0) {
    mSectionsLastSecond = mSendSequence - mSendSequenceMark;
    mSendSequenceMark = mSendSequence;
    updateRttQuartiles();
    stepLossWindow();
    f32 base = 1.0f;
    for (f32 v : mReportedLoss) base = v < base ? v : base;
    mBaseLoss = base;
    // The sum holds bytes x 8,192: 8,000 bytes make 65,536,000, over 1,000 that is 65,536, a use
    // of 1.0 at the reset bandwidth.
    mBandwidthUse = mBandwidth ? f32(f64(mSecondBytes / 1000) / f64(mBandwidth)) : 0.0f;
    // Set, not added, so the overshoot is dropped: with 16 ms frames the step comes every 1,008
    // ms, and one long frame gives one step.
    mSecondCountdown = 1000;
    mSecondBytes = 0;
  }

  // Publishes the largest delay reported since the last tick and starts a new maximum.
  mQueueDelay = mQueueDelayFrame;
  mQueueDelayFrame = 0;
  mIncreaseHoldOff = countDown(mIncreaseHoldOff, elapsed);
  mDecreaseHoldOff = countDown(mDecreaseHoldOff, elapsed);
  const s64 credit = s64(mSendCredit) - s64(mBandwidth) * elapsed;
  mSendCredit = credit < COUNTDOWN_FLOOR ? COUNTDOWN_FLOOR : s32(credit);
  mHealthCountdown = countDown(mHealthCountdown, elapsed);
  mLinkStateCountdown = countDown(mLinkStateCountdown, elapsed);
  mSendElapse = countUp(mSendElapse, elapsed);
  mRecvElapse = countUp(mRecvElapse, elapsed);
  mSinceSent = countUp(mSinceSent, elapsed);
  mSinceReceived = countUp(mSinceReceived, elapsed);
  mSinceHeard = countUp(mSinceHeard, elapsed);
  if (hasError()) mErrorAge = countUp(mErrorAge, elapsed);
}

void Route::onSectionSent(u32 bytes) {
  mSendMeter.add(bytes);
  mSendElapse = 0;
  mRecentBytes = countUp(mRecentBytes, bytes);
  mFrameInterval = false;
}

void Route::restartLoss(u32 first) {
  for (LossSlot& s : mLossSlot) s = LossSlot{};
  mLossWindowCount = 0;
  mLossBase = 0;
  mLossBaseSet = false;
  mLossLatest = 0;
  mLossFirst = first;
  mLossIndex = 0;
}

// Loss is the share of numbers after the base that did not arrive. If a path starts at number 1
// and 20 sections have come by number 25, the loss is 1 - 20/25 = 0.2. Under 20 sections it reads
// 0, as too few to judge.
void Route::onSectionReceived(u32 number, u32 bytes, u32 pathLength) {
  if (pathLength != mHopCount) {
    // Another path numbers its own run: the estimate starts over.
    restartLoss(number);
    mHopCount = pathLength;
  }
  mRecvMeter.add(bytes);
  mLossSlot[mLossIndex].latest = number;
  mLossSlot[mLossIndex].sections += 1;
  mLossLatest = number;
  mLossWindowCount += 1;
  const u32 base = mLossBaseSet ? mLossBase : mLossFirst - 1;
  // A number at or below the base would divide by zero or wrap the unsigned difference.
  if (mLossWindowCount >= 20 && base < number) {
    const f32 loss = 1.0f - f32(mLossWindowCount) / f32(number - base);
    mRecvLoss = loss > 0.0f ? loss : 0.0f;
  } else {
    mRecvLoss = 0.0f;
  }
  mRecvElapse = 0;
  mSectionsReceived += 1;
}

// Drops the oldest slot; its last number becomes the base, so count and number range shrink
// together. An empty slot leaves the base alone. mRecvLoss changes only with the next section.
void Route::stepLossWindow() {
  mLossIndex = (mLossIndex + 1) % LOSS_SLOTS;
  LossSlot& slot = mLossSlot[mLossIndex];
  if (slot.sections) {
    mLossBase = slot.latest;
    mLossBaseSet = true;
    mLossWindowCount -= slot.sections < mLossWindowCount ? slot.sections : mLossWindowCount;
  }
  slot = LossSlot{};
}

// Never returns 0, which marks an unused place in the sample ring.
u32 Route::rttBucketOf(u32 ms) {
  const u32 b = ms / 32 < RTT_BUCKET_MAX ? ms / 32 : RTT_BUCKET_MAX;
  return b ? b : 1;
}

void Route::addRttSample(u32 ms) {
  mRtt = u32((u64(mRtt) * 15 + ms) / 16);
  const u8 bucket = u8(rttBucketOf(ms));
  u8& slot = mRttRing[mRttSampleCount % RTT_RING];
  // The bucket of the sample being replaced gives up its count, so the counts always describe the
  // ring's 64 samples at most.
  if (slot && mRttCount[slot]) --mRttCount[slot];
  slot = bucket;
  ++mRttCount[bucket];
  // On wrap the count resumes at 64, which is again ring place 0 and still counts as a full ring.
  if (++mRttSampleCount == 0) mRttSampleCount = RTT_RING;
}

// Walks the buckets upward until the running sum passes each quarter. With 40 of 64 samples in
// bucket 3 and 24 in bucket 5, the edges 16 and 32 fall in bucket 3 and 48 in bucket 5: Q1 and
// median 128, Q3 192, Iqr 64.
void Route::updateRttQuartiles() {
  if (mRttSampleCount <= 15) {
    mRttQ1 = mRttMedian = mRttQ3 = mRtt;
    mIqr = 0;
    return;
  }
  const u32 n = mRttSampleCount < RTT_RING ? mRttSampleCount : RTT_RING;
  const u32 edges[3] = {n / 4, n / 2, n / 4 + n / 2};
  u32* results[3] = {&mRttQ1, &mRttMedian, &mRttQ3};
  u32 next = 0, sum = 0;
  for (u32 b = 1; b <= RTT_BUCKET_MAX && next < 3; ++b) {
    sum += mRttCount[b];
    // Bucket b ends at 32 (b + 1) ms.
    while (next < 3 && sum > edges[next]) *results[next++] = 32 * (b + 1);
  }
  // Past 1,024 ms the spread is taken from 1,024, not from Q1: Q1 1,088 and Q3 1,152 give 128.
  mIqr = mRttQ1 > 1024 ? (mRttQ3 > 1024 ? mRttQ3 - 1024 : 0) : mRttQ3 - mRttQ1;
}

// The negated test also turns NaN into 0. tick() takes the lowest of the last eight reports as
// base loss, so one report without loss brings it to 0.
void Route::addReportedLoss(f32 value) {
  // What the peer reports is a share: anything else counts as its nearest edge.
  if (!(value >= 0.0f)) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  mReportedLoss[mReportedLossIndex] = value;
  mReportedLossIndex = (mReportedLossIndex + 1) % REPORTED_LOSS_SLOTS;
  mSendLoss = value;
}

// Reads the gap since the last section, so it must run before onSectionSent() clears it. A
// smoothed 100 and a gap of 20 give 95; 0 means no average yet.
void Route::updateSendInterval() {
  mSmoothedSendInterval =
      mSmoothedSendInterval ? u32((u64(mSmoothedSendInterval) * 15 + mSendElapse) / 16) : mSendElapse;
}

// Sets the credit that tick() pays off at bandwidth x elapsed: 512 bytes give 4,194,304, gone
// after 64 ms at 65,536. What was left of the old credit is replaced, not added to.
void Route::onPacketSent(u32 bytes) {
  const u64 scaled = u64(bytes) * 8192;
  mSendCredit = scaled > 0x7fffffff ? 0x7fffffff : s32(scaled);
  mSecondBytes += scaled;
  mSinceSent = 0;
}

}  // namespace nNetwork
