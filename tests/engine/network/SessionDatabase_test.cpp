// Members and the session database: the member's times and bits, joins and
// leaves with the counts kept in the back end's session record, the host,
// and the route key a route keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/network/nNetworkSessionDatabase.h"
#include "tests/engine/network/NetworkTransportFixture.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::TransportEnd;

// Used as a temporary in the join calls, where info lives only until the end of the full
// statement.
struct Info {
  Info(u8 idSeed, bool host, bool isPrivate, const char* name) { fill(info, idSeed, host, isPrivate, name); }
  static void fill(KxNetMemberInfo& info, u8 idSeed, bool host, bool isPrivate, const char* name);
  KxNetMemberInfo info;
};

// The seed decides the unique id, so two infos with the same seed stand for the same peer. Joins
// look for a route with that id. The first extra byte marks the host, the second a private place.
void Info::fill(KxNetMemberInfo& info, u8 idSeed, bool host, bool isPrivate, const char* name) {
  info.mFlag = 1;
  const std::vector<u8> id = kxnettest::uniqueIdBytes(idSeed);
  info.mId.copyFrom(id.data(), u32(id.size()));
  info.mExtra[0] = host ? 1 : 0;
  info.mExtra[1] = isPrivate ? 1 : 0;
  std::strncpy(info.mName, name, sizeof info.mName - 1);
}

// Copies the word out because the record is a plain byte array with no promise of alignment. The
// offset must leave four bytes before the record's end.
u32 recordWord(const nNetwork::SessionDatabase* db, u32 offset) {
  u32 v;
  std::memcpy(&v, db->getSessionRecord() + offset, sizeof v);
  return v;
}

TEST(SessionDatabaseMember, TalkingLastsTwoHundredFiftyMilliseconds) {
  ManualNetClock clock;
  nNetwork::Member m;
  m.setTalking(true);
  struct Case {
    u64 after;
    bool talking;
  } cases[] = {{0, true}, {249, true}, {1, false}};
  for (const Case& c : cases) {
    clock.advance(c.after);
    EXPECT_EQ(m.isTalking(), c.talking) << c.after;
  }
  m.setTalking(true);
  // Clearing works at once, with no help from the clock.
  m.setTalking(false);
  EXPECT_FALSE(m.isTalking());
}

TEST(SessionDatabaseMember, NewbieOnlyInTheFrameOfTheJoinAndResetClearsAll) {
  ManualNetClock clock;
  nNetwork::Member m;
  m.getInfo().mFlag = 1;
  m.setNewbie(true);
  EXPECT_TRUE(m.isNewbie());
  // One step of the clock is enough to end the newbie state, since it holds only for the time at
  // which it was set.
  clock.advance(16);
  EXPECT_FALSE(m.isNewbie());
  m.setNewbie(true);
  // The clock has not moved since setNewbie, so validity is the only thing that can turn the
  // answer.
  m.getInfo().mFlag = 0;
  EXPECT_FALSE(m.isNewbie()) << "an invalid member is no newbie";

  m.getInfo().mFlag = 1;
  m.setId(7);
  m.setTag(9);
  m.setRouteIndex(2);
  m.setEntry(true);
  m.setMute(true);
  m.setGroup(0x0102);
  // Written straight into the member's bytes, to show that reset clears the id as well as the
  // fields that have setters.
  m.getUniqueIdBytes()[3] = 1;
  m.reset();
  EXPECT_FALSE(m.isValid());
  EXPECT_EQ(m.getId(), 0u);
  EXPECT_EQ(m.getTag(), 0u);
  // The empty value is -1 for the route index and the newbie time, because 0 is a real route
  // index.
  EXPECT_EQ(m.getRouteIndex(), -1);
  EXPECT_EQ(m.getState(), 0);
  EXPECT_EQ(m.getGroup(), 0);
  EXPECT_EQ(m.getUniqueIdBytes()[3], 0);
  EXPECT_EQ(m.getNewbieTime(), -1);
}

TEST(SessionDatabaseJoin, JoinsAndLeavesKeepTheThreeCountsOfTheSessionRecord) {
  NetworkScope scope;
  ManualNetClock clock;
  TransportEnd e(0xA0, 1, -1);
  nNetwork::SessionDatabase* db = e.db();
  // Filled with 0xEE so that the counts have to be written by the database: a word left as it came
  // in would read 0xEEEEEEEE and not 0.
  std::vector<u8> record(nNetwork::SessionDatabase::SESSION_RECORD_SIZE, 0xEE);
  db->setSessionInfo(record.data());
  EXPECT_EQ(db->getMemberCount(), 0u);
  EXPECT_EQ(db->getSessionRecord()[0], 0xEE);

  db->joinSelf(0, Info(1, false, false, "self").info);
  e.openRoute(1, 0xB0, 2, 7, -1);
  // This byte turns up in the member's id after the join, so joinRemote takes the id bytes from
  // the route's received ones.
  e.route(1)->getReceivedIdBytes()[5] = 0x55;
  db->joinRemote(2, Info(2, true, true, "host").info);

  const nNetwork::Member* self = db->getMember(0);
  const nNetwork::Member* host = db->getMember(2);
  EXPECT_TRUE(self->isSelf());
  EXPECT_EQ(self->getTag(), 1u);
  EXPECT_EQ(db->getOwnIndex(), 0);
  EXPECT_STREQ(self->getName(), "self");
  EXPECT_FALSE(host->isSelf());
  EXPECT_EQ(host->getRouteIndex(), 1);
  EXPECT_EQ(host->getId(), 0xB0u);
  EXPECT_EQ(host->getUniqueIdBytes()[5], 0x55);
  EXPECT_TRUE(host->isNewbie());
  EXPECT_EQ(e.route(1)->getMemberIndex(), 2);
  EXPECT_EQ(db->getHostIndex(), 2);
  // The word at 340 counts both members. The one at 348 is 1 for the private "host" and the one at
  // 356 is 1 for "self", so 2 = 1 + 1. After "host" leaves it is 1 = 0 + 1.
  EXPECT_EQ(recordWord(db, 340), 2u);
  EXPECT_EQ(recordWord(db, 348), 1u);
  EXPECT_EQ(recordWord(db, 356), 1u);

  // The route belongs to a member now, a slot in use stays, and an id on no
  // route joins nothing.
  db->joinRemote(3, Info(2, false, false, "again").info);
  db->joinRemote(2, Info(3, false, false, "taken").info);
  db->joinRemote(1, Info(9, false, false, "nobody").info);
  EXPECT_FALSE(db->isMemberValid(3));
  EXPECT_FALSE(db->isMemberValid(1));
  EXPECT_STREQ(host->getName(), "host");
  EXPECT_EQ(db->getMemberCount(), 2u);

  // Naming a new host must also take the mark from the old one, which is still a valid member
  // here.
  db->setHost(0);
  EXPECT_FALSE(host->isHost());
  EXPECT_TRUE(self->isHost());
  EXPECT_EQ(db->getHostIndex(), 0);

  db->leave(2, nullptr);
  // The second leave finds an empty slot and must not count down again, or the word at 340 would
  // fall to 0 while "self" is still in.
  db->leave(2, nullptr);
  EXPECT_FALSE(db->isMemberValid(2));
  EXPECT_EQ(recordWord(db, 340), 1u);
  EXPECT_EQ(recordWord(db, 348), 0u);
  EXPECT_EQ(recordWord(db, 356), 1u);

  // Set so that the reset has a state bit to clear. The reset also zeroes the record, whose first
  // byte was 0xEE until now.
  db->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
  db->resetSession();
  EXPECT_FALSE(db->isMemberValid(0));
  EXPECT_EQ(db->getState(), 0u);
  EXPECT_EQ(db->getOwnIndex(), -1);
  EXPECT_EQ(db->getHostIndex(), -1);
  EXPECT_EQ(db->getSessionRecord()[0], 0);
}

TEST(SessionDatabaseJoin, SearchResultsAttachmentsAndPointers) {
  nNetwork::SessionDatabase db;
  auto results = std::make_unique<nNetwork::SearchResultList>();
  // A count of 40 is more than the 32 places, so the database stores 32, while the last place, 31,
  // is still copied.
  results->mNum = 40;
  results->mResult[31].mRtt = 77;
  db.setSearchResults(*results);
  EXPECT_EQ(db.getSearchResults().mNum, 32);
  EXPECT_EQ(db.getSearchResults().mResult[31].mRtt, 77u);
  std::vector<u8> attachment(nNetwork::SessionDatabase::ATTACHMENT_SIZE, 3);
  db.setResultAttachment(4, attachment.data());
  // Index 32 is one past the end: the call is ignored, and reading that index gives null.
  db.setResultAttachment(32, attachment.data());
  EXPECT_EQ(db.getResultAttachment(4)[259], 3);
  // Null is a valid argument here and means clearing: the bytes of slot 4 turn from 3 to 0.
  db.setResultAttachment(4, nullptr);
  EXPECT_EQ(db.getResultAttachment(4)[259], 0);
  EXPECT_EQ(db.getResultAttachment(32), nullptr);
  int target = 0;
  db.setResultPointer(5, &target);
  EXPECT_EQ(db.getResultPointer(5), &target);
  EXPECT_EQ(db.getResultPointer(40), nullptr);
}

TEST(SessionDatabaseRouteKey, ARouteKeepsItsFirstKey) {
  NetworkScope scope;
  TransportEnd e(0xA0, 1, 0);
  e.openRoute(0, 0, 2, 100, -1, false);
  e.openRoute(1, 0, 3, 200, -1, false);
  const std::vector<u8> id = kxnettest::uniqueIdBytes(2);
  ASSERT_TRUE(e.db()->takeRouteKey(0, 0x1111, id.data()));
  // The peer on route 0 tries to take over the key the peer on route 1 will
  // send, and then route 1's own key arrives.
  EXPECT_FALSE(e.db()->takeRouteKey(0, 0x2222, id.data()));
  EXPECT_EQ(e.route(0)->getRouteKey(), 0x1111u);
  // The refusal shows only in the return value. The route keeps its first key and gets no error,
  // so a stray key cannot bring it down.
  EXPECT_EQ(e.route(0)->getError().mNo, 0);
  EXPECT_TRUE(e.db()->takeRouteKey(1, 0x2222, id.data()));
  // Had the refused call left a trace of 0x2222 on route 0, the search could answer 0 here instead
  // of 1.
  EXPECT_EQ(e.db()->findRouteByKey(0x2222), 1);
}

}  // namespace
