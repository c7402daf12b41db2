// The tag checker: departures asked about and answered, the record ring, the
// ring of unconfirmed ids, and member indices from peers kept in range.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/network/nNetworkTagChecker.h"
#include "tests/engine/network/NetworkProtocolFixture.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using nNetwork::TagChecker;

// The values are copied out of the message, so a record stays usable whatever the sender does with
// the message afterwards.
struct Sent {
  s32 destination;
  // Tells a request from an answer, as both are recorded through the same fields.
  const KxDTI* dti;
  s32 index;
  u32 id;
  u32 tag;
};

// Takes the place of the real sending, so nothing leaves the session and a test reads what would
// have gone out, in order.
class SendingSession : public nNetwork::Session {
 public:
  void sendSystemMessage(s32 destination, cRemoteCall* message) override {
    auto* m = static_cast<TagChecker::RpcSyncReq*>(message);
    sent.push_back({destination, message->getDTI(), m->mIndex, m->mId, m->mTag});
  }
  std::vector<Sent> sent;
};

struct TagCheckerFixture : ::testing::Test {
  TagCheckerFixture() {
    session.setup();
    db = session.getDatabase();
    db->setOwnIndex(0);
    for (s32 m = 0; m < 3; ++m) {
      db->setMemberValid(m, true);
      // Member m gets id 100 + m and tag 10 * m, so member 2 is known by 102 and 20, the values
      // the tests pass in and expect back.
      db->getMember(m)->setId(u32(100 + m));
      db->getMember(m)->setTag(u32(10 * m));
    }
    tc = session.getTagChecker();
  }
  // The clock and the network scope stand before the session because members are built in this
  // order and destroyed in reverse: the session needs both for its whole life.
  ManualNetClock clock;
  NetworkScope scope;
  SendingSession session;
  nNetwork::SessionDatabase* db = nullptr;
  TagChecker* tc = nullptr;
};

TEST_F(TagCheckerFixture, SyncAsksTheOthersAndAnswersThoseWhoAsked) {
  ASSERT_EQ(tc->getCapacity(), 42u);
  // Member 1 asked about member 2 before we saw it go.
  tc->onSyncReq(1, 2, 102, 20);
  // The mask belongs to the member asked about, and its bits are the members who asked: bit 1 is
  // sender 1.
  EXPECT_EQ(tc->getAskMask(2), 1u << 1);
  // Member 2 is still present, so the question is held back and not answered yet.
  ASSERT_TRUE(session.sent.empty());
  tc->sync(2);
  // Of the three members, 0 is this peer and 2 is the one leaving, so only member 1 is asked; the
  // second message answers the question it had waiting.
  ASSERT_EQ(session.sent.size(), 2u);
  EXPECT_EQ(session.sent[0].dti, &TagChecker::RpcSyncReq::DTI);
  EXPECT_EQ(session.sent[1].dti, &TagChecker::RpcSyncAns::DTI);
  for (const Sent& s : session.sent) {
    EXPECT_EQ(s.destination, 1);
    EXPECT_EQ(s.index, 2);
    EXPECT_EQ(s.id, 102u);
    EXPECT_EQ(s.tag, 20u);
  }
  // The held question is used up by its answer.
  EXPECT_EQ(tc->getAskMask(2), 0u);
  const TagChecker::Record* r = tc->findRecord(102);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->asked, 1u << 1);
  tc->onSyncAns(1, 2, 102, 25);
  EXPECT_EQ(r->answered, 1u << 1);
  // The record keeps the larger of the tags: 25 from the answer against the 20 known here.
  EXPECT_EQ(r->highestTag, 25);
  // Our own departure is nobody's to confirm here.
  tc->sync(0);
  EXPECT_EQ(session.sent.size(), 2u);
}

TEST_F(TagCheckerFixture, UnknownMembersAreAnsweredWithMinusOneAndRemembered) {
  db->setMemberValid(2, false);
  // Slot 2 is empty and no record has id 555, so there is nothing to wait for and the answer goes
  // out at once.
  tc->onSyncReq(1, 2, 555, 3);
  ASSERT_EQ(session.sent.size(), 1u);
  EXPECT_EQ(session.sent[0].dti, &TagChecker::RpcSyncAns::DTI);
  // This is -1 carried in an unsigned field, the mark for a tag that is not known.
  EXPECT_EQ(session.sent[0].tag, 0xffffffffu);
  EXPECT_EQ(db->getUnconfirmedId(0), 555u);
  // An answer about a departure we have no record of.
  tc->onSyncAns(1, 2, 0xffffffffu, u32(-1));
  EXPECT_EQ(db->getUnconfirmedId(1), 0xffffffffu);
  // The ring holds 128: the 129th overwrites the first.
  for (u32 i = 2; i < 129; ++i) tc->onSyncAns(1, 2, 1000 + i, 0);
  EXPECT_EQ(db->getUnconfirmedId(0), 1128u);
  EXPECT_EQ(db->getUnconfirmedId(1), 0xffffffffu);
}

TEST_F(TagCheckerFixture, MemberIndicesFromPeersOutOfRangeAreIgnored) {
  struct Case {
    s32 sender, index;
  };
  // With four members the valid range is 0 to 3. The cases step just outside it on both sides and
  // also try 31, 32 and the lowest s32, which matter where an index becomes a shift in a 32-bit
  // mask.
  const Case cases[] = {{4, 1}, {-1, 1}, {1, 4}, {1, -1}, {31, 2}, {1, 32}, {1, s32(0x80000000)}};
  for (const Case& c : cases) {
    tc->onSyncReq(c.sender, c.index, 101, 0);
    tc->onSyncAns(c.sender, c.index, 101, 0);
  }
  for (u32 m = 0; m < 4; ++m) EXPECT_EQ(tc->getAskMask(m), 0u) << m;
  EXPECT_TRUE(session.sent.empty());
  // The calls are dropped before anything is stored: an id that was merely unknown would have
  // moved this index on.
  EXPECT_EQ(db->getUnconfirmedIndex(), 0u);
}

TEST_F(TagCheckerFixture, ReceiveDecodedMessagesAndReleaseTheRing) {
  TagChecker::RpcSyncReq req;
  req.mIndex = 1;
  req.mId = 101;
  req.mTag = 10;
  KxMemoryStream out;
  ASSERT_TRUE(cRemoteCall::encode(&out, &req));
  // Class id, then the three values as big-endian words.
  ASSERT_EQ(out.getPosition(), 16u);
  std::vector<u8> bytes(static_cast<const u8*>(out.getBuffer()), static_cast<const u8*>(out.getBuffer()) + 16);
  EXPECT_EQ(bytes[4 + 3], 1);
  EXPECT_EQ(bytes[8 + 3], 101);
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  std::unique_ptr<cRemoteCall> message(cRemoteCall::decode(&in));
  ASSERT_NE(message, nullptr);
  // The decoded request ends up as onSyncReq would leave it: sender 2 asks about member 1, who is
  // still present, so the question waits as bit 2.
  tc->receive(2, message.get());
  EXPECT_EQ(tc->getAskMask(1), 1u << 2);
  // A short body is refused.
  KxMemoryStream shortIn(bytes.data(), 12, KxMemoryStream::READABLE);
  // Twelve bytes end after the id word, so the tag is missing.
  EXPECT_EQ(cRemoteCall::decode(&shortIn), nullptr);

  nNetwork::BlockPool* pool = session.getBlockPool();
  const u32 free = pool->getFreeCount();
  tc->release();
  EXPECT_EQ(tc->getCapacity(), 0u);
  // The record ring occupies one block of the session's pool, and releasing it gives that block
  // back.
  EXPECT_EQ(pool->getFreeCount(), free + 1);
  // Without a ring the departure is not asked about.
  tc->sync(2);
  EXPECT_TRUE(session.sent.empty());
}

}  // namespace
