/*
 * Packs and unpacks the bodies of the session layer's system messages, and marks their classes as
 * messages while the program loads. A write and its read go through the same fields in the same
 * order and widths; no field names travel, so a change to one side must be made to the other. Both
 * return the stream's error state at the end, so the steps between run unchecked except where a
 * count decides how much follows. After a false read the fields may be partly overwritten and are
 * not to be used.
 */
#include "engine/network/nNetworkSystemMessage.h"

#include "engine/network/nNetworkBitStream.h"

KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_TryConnect, "nNetwork::RpcNetSystem_TryConnect", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_ReqDetour, "nNetwork::RpcNetSystem_ReqDetour", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_AnsDetour, "nNetwork::RpcNetSystem_AnsDetour", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_RouteKey, "nNetwork::RpcNetSystem_RouteKey", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_RouteKeyAck, "nNetwork::RpcNetSystem_RouteKeyAck", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_LinkState, "nNetwork::RpcNetSystem_LinkState", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_Core, "nNetwork::RpcNetSystem_Core", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_HealthCheck, "nNetwork::RpcNetSystem_HealthCheck", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_Leave, "nNetwork::RpcNetSystem_Leave", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_Entry, "nNetwork::RpcNetSystem_Entry", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_Match, "nNetwork::RpcNetSystem_Match", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(nNetwork::RpcNetSystem_Terminate, "nNetwork::RpcNetSystem_Terminate", cRemoteCall, 0);

namespace nNetwork {

namespace {

// The division drops the remainder and decode adds a whole unit, so a time never comes back
// shorter than it was sent: 100 ms travels as 6 and returns as 112, and 0 returns as 16.
void writeTime(BitWriter& w, u32 ms) { w.writeVarint(SystemTime::encode(ms)); }
// The unit count comes from a peer and may be huge; decode works in 64 bits and stops at
// 0xffffffff instead of wrapping to a short time.
u32 readTime(BitReader& r) { return SystemTime::decode(r.readVarint()); }

// The flag and the four member bits, in one byte.
bool writeFlagMask(KxStream* stream, bool flag, u64 mask) {
  BitWriter w(stream);
  w.writeBits(flag ? 1 : 0, 1);
  w.writeBits64(mask, 4);
  // Five bits leave the byte unfinished, so it is flushed before the overflow test, which then
  // covers it too.
  w.flush();
  return !w.isOverflow();
}

bool readFlagMask(KxStream* stream, bool& flag, u64& mask) {
  BitReader r(stream);
  flag = r.readBits(1) != 0;
  mask = r.readBits64(4);
  return !r.isError();
}

}  // namespace

bool RpcNetSystem_ReqDetour::write(KxStream* stream) {
  BitWriter w(stream);
  w.writeBytes(mId, sizeof mId);
  return !w.isOverflow();
}

bool RpcNetSystem_ReqDetour::read(KxStream* stream) {
  BitReader r(stream);
  r.readBytes(mId, sizeof mId);
  return !r.isError();
}

bool RpcNetSystem_AnsDetour::write(KxStream* stream) {
  // Tested before the writer exists, so a refused message puts nothing in the stream and mHops is
  // never read past its end.
  if (mHopCount > HOP_MAX) return false;
  BitWriter w(stream);
  w.writeBytes(mId, sizeof mId);
  // The count goes ahead of the hops because the reader needs it to know how many bytes to take;
  // with 3 hops only 3 bytes follow the time.
  w.writeU8(mHopCount);
  writeTime(w, mTime);
  w.writeBytes(mHops, mHopCount);
  return !w.isOverflow();
}

bool RpcNetSystem_AnsDetour::read(KxStream* stream) {
  BitReader r(stream);
  r.readBytes(mId, sizeof mId);
  const u8 count = r.readU8();
  // The message has room for four hops; a longer path is refused.
  if (count > HOP_MAX) return false;
  // Stored only once it is known to fit, since it is the length of the copy into mHops below.
  mHopCount = count;
  mTime = readTime(r);
  r.readBytes(mHops, mHopCount);
  return !r.isError();
}

bool RpcNetSystem_RouteKey::write(KxStream* stream) {
  BitWriter w(stream);
  w.writeU32(mKey);
  w.writeBytes(mId, sizeof mId);
  return !w.isOverflow();
}

bool RpcNetSystem_RouteKey::read(KxStream* stream) {
  BitReader r(stream);
  mKey = r.readU32();
  r.readBytes(mId, sizeof mId);
  return !r.isError();
}

bool RpcNetSystem_LinkState::write(KxStream* stream) {
  if (mForwardCount > FORWARD_MAX) return false;
  BitWriter w(stream);
  // All four links travel, used or not, so no count precedes them. The order on the wire is
  // interval, rttQ3, good, which is not the order of the struct's fields.
  for (const Link& l : mLink) {
    writeTime(w, l.sendInterval);
    writeTime(w, l.rttQ3);
    w.writeU8(l.good);
  }
  w.writeU8(mForwardCount);
  for (u32 i = 0; i < mForwardCount; ++i) {
    w.writeU32(mForward[i].key);
    writeTime(w, mForward[i].interval);
  }
  return !w.isOverflow();
}

bool RpcNetSystem_LinkState::read(KxStream* stream) {
  BitReader r(stream);
  for (Link& l : mLink) {
    l.sendInterval = readTime(r);
    l.rttQ3 = readTime(r);
    l.good = r.readU8();
  }
  const u8 count = r.readU8();
  // This bound keeps the loop below inside mForward. Entries from the count upwards are not
  // touched and keep what they held, so readers of the message must stop at mForwardCount.
  if (count > FORWARD_MAX) return false;
  mForwardCount = count;
  for (u32 i = 0; i < mForwardCount; ++i) {
    mForward[i].key = r.readU32();
    mForward[i].interval = readTime(r);
  }
  return !r.isError();
}

bool RpcNetSystem_Core::write(KxStream* stream) {
  if (mLength > DATA_MAX) return false;
  BitWriter w(stream);
  w.writeU32(mLength);
  w.writeBytes(mData, mLength);
  return !w.isOverflow();
}

bool RpcNetSystem_Core::read(KxStream* stream) {
  BitReader r(stream);
  const u32 length = r.readU32();
  // The error is tested here as well as at the end, so a length from a stream that ended early is
  // never stored or used for the copy. A length of exactly DATA_MAX is accepted.
  if (r.isError() || length > DATA_MAX) return false;
  mLength = length;
  r.readBytes(mData, mLength);
  return !r.isError();
}

bool RpcNetSystem_HealthCheck::write(KxStream* stream) {
  // Limits the loss to 0..1 so that the cast to u8 stays in range. A NaN fails the first
  // comparison and is sent as 0.
  const f32 loss = mLoss >= 0.0f ? (mLoss <= 1.0f ? mLoss : 1.0f) : 0.0f;
  BitWriter w(stream);
  // The cast truncates: 0.5 becomes 127 and is read back as about 0.498, while 1.0 becomes 255 and
  // returns exactly. A loss below 1/255 arrives as 0.
  w.writeU8(u8(loss * 255.0f));
  return !w.isOverflow();
}

bool RpcNetSystem_HealthCheck::read(KxStream* stream) {
  BitReader r(stream);
  mLoss = f32(r.readU8()) / 255.0f;
  return !r.isError();
}

bool RpcNetSystem_Entry::write(KxStream* stream) {
  BitWriter w(stream);
  w.writeBits(mEntry ? 1 : 0, 1);
  w.flush();
  return !w.isOverflow();
}

bool RpcNetSystem_Entry::read(KxStream* stream) {
  BitReader r(stream);
  mEntry = r.readBits(1) != 0;
  return !r.isError();
}

// Match and terminate share one body layout, so only the message's class tells them apart.
bool RpcNetSystem_Match::write(KxStream* stream) { return writeFlagMask(stream, mFlag, mMask); }
bool RpcNetSystem_Match::read(KxStream* stream) { return readFlagMask(stream, mFlag, mMask); }
bool RpcNetSystem_Terminate::write(KxStream* stream) { return writeFlagMask(stream, mFlag, mMask); }
bool RpcNetSystem_Terminate::read(KxStream* stream) { return readFlagMask(stream, mFlag, mMask); }

// A new system message needs an entry in this table besides its DTI definition. Classes already
// marked are skipped, which makes a repeated call harmless.
void markSystemMessages() {
  const KxDTI* records[] = {
      &RpcNetSystem_TryConnect::DTI, &RpcNetSystem_ReqDetour::DTI,   &RpcNetSystem_AnsDetour::DTI,
      &RpcNetSystem_RouteKey::DTI,   &RpcNetSystem_RouteKeyAck::DTI, &RpcNetSystem_LinkState::DTI,
      &RpcNetSystem_Core::DTI,       &RpcNetSystem_HealthCheck::DTI, &RpcNetSystem_Leave::DTI,
      &RpcNetSystem_Entry::DTI,      &RpcNetSystem_Match::DTI,       &RpcNetSystem_Terminate::DTI,
  };
  for (const KxDTI* r : records)
    if (!cRemoteCall::isMessage(r)) cRemoteCall::markMessage(r, false);
}

namespace {
// Initialising this constant runs the marking at load time; the comma expression discards the call
// and yields true. It stands below the DTI definitions because initialisation within a source file
// follows their order.
[[maybe_unused]] const bool kMarked = (markSystemMessages(), true);
}  // namespace

}  // namespace nNetwork
