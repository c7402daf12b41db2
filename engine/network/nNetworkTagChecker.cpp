/*
 * Keeps a ring of departed members and trades questions and answers about them with the remaining
 * peers. When a member goes, sync records its id and tag, asks the others, and answers those who
 * asked about it earlier. onSyncReq answers from the ring, or holds the question in mAskMask while
 * the member is still here, and onSyncAns gathers the replies in the record. setOwner has to come
 * first, as the ring, the member database and the sending are all reached through the session.
 */
#include "engine/network/nNetworkTagChecker.h"

#include <cstring>

#include "engine/network/nNetworkBitStream.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"

KX_DEFINE_DTI_NAMED(nNetwork::TagChecker, "nNetwork::TagChecker", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::TagChecker::RpcSyncReq, "nNetwork::TagChecker::RpcSyncReq", cRemoteCall, 0);
// The answer inherits the request's fields and its write and read, so both have the same body of
// three 32-bit values.
KX_DEFINE_DTI_NAMED(nNetwork::TagChecker::RpcSyncAns, "nNetwork::TagChecker::RpcSyncAns",
                    nNetwork::TagChecker::RpcSyncReq, 0);

namespace nNetwork {

namespace {
const bool kMarked = (cRemoteCall::isMessage(&TagChecker::RpcSyncReq::DTI) ||
                          cRemoteCall::markMessage(&TagChecker::RpcSyncReq::DTI, false),
                      cRemoteCall::isMessage(&TagChecker::RpcSyncAns::DTI) ||
                          cRemoteCall::markMessage(&TagChecker::RpcSyncAns::DTI, false),
                      true);
// Six 4-byte fields make a 24-byte record, and 1024 / 24 gives 42. A changed Record fails here at
// compile time.
static_assert(TagChecker::RING_RECORDS == 42);
}  // namespace

bool TagChecker::RpcSyncReq::write(KxStream* stream) {
  BitWriter w(stream);
  // The signed index travels as its bit pattern: -1 goes out as 0xffffffff and returns as -1, to
  // be refused by the range test in the handlers.
  w.writeU32(u32(mIndex));
  w.writeU32(mId);
  w.writeU32(mTag);
  return !w.isOverflow();
}

bool TagChecker::RpcSyncReq::read(KxStream* stream) {
  BitReader r(stream);
  mIndex = s32(r.readU32());
  mId = r.readU32();
  mTag = r.readU32();
  return !r.isError();
}

// Giving the block back goes through the owner, so a session must outlive a checker that still
// holds its ring.
TagChecker::~TagChecker() { release(); }

void TagChecker::setOwner(Session* session) {
  // The old ring is returned while mpOwner still names the session whose pool it came from.
  // Setting the same session again keeps the ring and its records.
  if (mpOwner != session) release();
  mpOwner = session;
  BlockPool* pool = session ? session->getBlockPool() : nullptr;
  if (!pool || mpRing) return;
  if (u8* block = pool->takeBlock()) {
    // getRecord can return slots not yet filled, so they must read as zeros.
    std::memset(block, 0, BlockPool::BLOCK_SIZE);
    mpRing = reinterpret_cast<Record*>(block);
    mCapacity = RING_RECORDS;
    mRingAllocated = true;
    mWriteIndex = 0;
    mFilled = 0;
  }
}

void TagChecker::release() {
  if (mRingAllocated && mpRing) {
    BlockPool* pool = mpOwner ? mpOwner->getBlockPool() : nullptr;
    if (pool) pool->giveBack(mpRing);
  }
  mpRing = nullptr;
  mCapacity = 0;
  mRingAllocated = false;
  mWriteIndex = 0;
  mFilled = 0;
}

void TagChecker::receive(s32 sender, cRemoteCall* message) {
  if (!message) return;
  const KxDTI* dti = message->getDTI();
  // The match is on the exact class, not on descent, so an answer is never taken for the request
  // it derives from. Other messages are ignored.
  if (dti == &RpcSyncAns::DTI) {
    auto* m = static_cast<RpcSyncAns*>(message);
    onSyncAns(sender, m->mIndex, m->mId, m->mTag);
  } else if (dti == &RpcSyncReq::DTI) {
    auto* m = static_cast<RpcSyncReq*>(message);
    onSyncReq(sender, m->mIndex, m->mId, m->mTag);
  }
}

TagChecker::Record* TagChecker::findRecordMutable(u32 id) const {
  if (!mpRing || mCapacity == 0) return nullptr;
  // Newest first: the slot before the write index backwards.
  for (u32 k = 1; k <= mFilled; ++k) {
    // Adding the capacity keeps the unsigned subtraction from going below zero: with write index 1
    // and 42 slots, k = 1 gives slot 0 and k = 2 gives slot 41.
    Record& r = mpRing[(mWriteIndex + mCapacity - k) % mCapacity];
    if (r.id == id) return &r;
  }
  return nullptr;
}

const TagChecker::Record* TagChecker::findRecord(u32 id) const { return findRecordMutable(id); }

void TagChecker::send(s32 member, RpcSyncReq& message) {
  if (mpOwner) mpOwner->sendSystemMessage(member, &message);
}

void TagChecker::sync(s32 a) {
  SessionDatabase* db = mpOwner ? mpOwner->getDatabase() : nullptr;
  if (!db || a < 0 || u32(a) >= MEMBER_MAX) return;
  const s32 own = db->getOwnIndex();
  if (a == own) return;
  const u32 bit = 1u << a;
  for (u32 k = 0; k < mCapacity; ++k) {
    // The leaving member is taken out of all earlier records and, below, out of the held
    // questions, since it neither owes nor awaits an answer now.
    mpRing[k].asked &= ~bit;
    mpRing[k].answered &= ~bit;
  }
  for (u32& m : mAskMask) m &= ~bit;
  if (mCapacity == 0) return;
  Record& r = mpRing[mWriteIndex];
  // Once the ring is full, the next departure overwrites the oldest record.
  mWriteIndex = (mWriteIndex + 1) % mCapacity;
  if (mFilled < mCapacity) ++mFilled;
  const Member* member = db->getMember(a);
  r = Record{a, member->getId(), member->getTag(), 0, 0, 0};
  RpcSyncReq req;
  RpcSyncAns ans;
  req.mIndex = ans.mIndex = a;
  req.mId = ans.mId = r.id;
  req.mTag = ans.mTag = r.tag;
  for (s32 i = 0; i < s32(MEMBER_MAX); ++i) {
    if (i == a || i == own) continue;
    // The filter limits only the questions; a held question is answered whatever it says. With a =
    // 2, own index 0 and members 1 and 3 admitted, asked becomes binary 1010.
    if (mpOwner->isDestination(i, mSendFilter)) {
      r.asked |= 1u << i;
      send(i, req);
    }
    if (mAskMask[a] & (1u << i)) send(i, ans);
  }
  mAskMask[a] = 0;
}

void TagChecker::onSyncReq(s32 sender, s32 index, u32 id, u32 tag) {
  (void)tag;
  // Both come from a peer: they name bits and masks only when in range.
  if (sender < 0 || u32(sender) >= MEMBER_MAX || index < 0 || u32(index) >= MEMBER_MAX) return;
  SessionDatabase* db = mpOwner ? mpOwner->getDatabase() : nullptr;
  if (!db) return;
  // The same id at that index means the member has not left here yet, so the answer waits for
  // sync, which knows its last tag. Asking twice just sets the same bit.
  if (db->isMemberValid(index) && db->getMember(index)->getId() == id) {
    mAskMask[index] |= 1u << sender;
    return;
  }
  RpcSyncAns ans;
  ans.mIndex = index;
  ans.mId = id;
  const Record* r = findRecord(id);
  // The index must agree as well as the id; otherwise the asker is told the tag is unknown and the
  // id is noted as unconfirmed.
  if (r && r->index == index) {
    ans.mTag = r->tag;
  } else {
    ans.mTag = UNKNOWN_TAG;
    db->addUnconfirmedId(id);
  }
  send(sender, ans);
}

void TagChecker::onSyncAns(s32 sender, s32 index, u32 id, u32 tag) {
  if (sender < 0 || u32(sender) >= MEMBER_MAX || index < 0 || u32(index) >= MEMBER_MAX) return;
  SessionDatabase* db = mpOwner ? mpOwner->getDatabase() : nullptr;
  Record* r = findRecordMutable(id);
  if (r && r->index == index) {
    r->answered |= 1u << sender;
    // UNKNOWN_TAG is -1 when signed, so it marks the sender as having answered without raising the
    // maximum, which starts at 0: tags 7, unknown and 5 leave 7.
    if (s32(tag) > r->highestTag) r->highestTag = s32(tag);
    return;
  }
  if (db) db->addUnconfirmedId(id);
}

}  // namespace nNetwork
