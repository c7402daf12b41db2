// The system messages as they travel: each body's bytes, the 16 ms time
// form, the loss byte, the one-byte flag fields, round trips through the
// message encoding, and bodies that are short or announce more than the
// message holds.
#include "engine/network/nNetworkSystemMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/KxStream.h"

namespace {

using namespace nNetwork;

// An empty result means encode refused the message. The position after writing is the byte count,
// so only the bytes written are copied out.
std::vector<u8> encoded(cRemoteCall* message) {
  KxMemoryStream out;
  if (!cRemoteCall::encode(&out, message)) return {};
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(b, b + out.getPosition());
}

// The body alone, after the 4-byte class id.
std::vector<u8> body(cRemoteCall* message) {
  // The class id is still checked here: a refused message gives no bytes, fails the size check,
  // and comes back as it is instead of stepping past its end.
  std::vector<u8> all = encoded(message);
  EXPECT_GE(all.size(), 4u);
  return all.size() >= 4 ? std::vector<u8>(all.begin() + 4, all.end()) : all;
}

// Null means either that decode refused the bytes or that they held another class. The caller owns
// the result.
template <class T>
std::unique_ptr<T> decoded(std::vector<u8> bytes) {
  bytes.push_back(0);  // a readable stream needs a buffer; the byte is not part of it
  KxMemoryStream in(bytes.data(), u32(bytes.size() - 1), KxMemoryStream::READABLE);
  cRemoteCall* m = cRemoteCall::decode(&in);
  T* t = kxCast<T>(m);
  // On a class mismatch the decoded message has no other owner, so it is deleted here. On a match
  // the same object passes to the unique_ptr.
  if (!t) delete m;
  return std::unique_ptr<T>(t);
}

// Puts the class id, high byte first, before a hand-written body, so that decode can be given
// bodies encode would not produce.
template <class T>
std::vector<u8> withId(const std::vector<u8>& b) {
  const u32 id = T::DTI.getId();
  std::vector<u8> v = {u8(id >> 24), u8(id >> 16), u8(id >> 8), u8(id)};
  v.insert(v.end(), b.begin(), b.end());
  return v;
}

TEST(SystemMessage, EveryClassIsAMessageAPeerMaySend) {
  const KxDTI* records[] = {
      &RpcNetSystem_TryConnect::DTI, &RpcNetSystem_ReqDetour::DTI,   &RpcNetSystem_AnsDetour::DTI,
      &RpcNetSystem_RouteKey::DTI,   &RpcNetSystem_RouteKeyAck::DTI, &RpcNetSystem_LinkState::DTI,
      &RpcNetSystem_Core::DTI,       &RpcNetSystem_HealthCheck::DTI, &RpcNetSystem_Leave::DTI,
      &RpcNetSystem_Entry::DTI,      &RpcNetSystem_Match::DTI,       &RpcNetSystem_Terminate::DTI,
  };
  for (const KxDTI* r : records) {
    EXPECT_TRUE(cRemoteCall::isMessage(r)) << r->getName();
    EXPECT_FALSE(cRemoteCall::isPlainValue(r)) << r->getName();
  }
  RpcNetSystem_Leave leave;
  EXPECT_EQ(leave.getAttribute(), 0u);
  // Leave has no fields: the four id bytes are the whole message and must still decode to an
  // object.
  EXPECT_TRUE(body(&leave).empty());
  EXPECT_TRUE(decoded<RpcNetSystem_Leave>(encoded(&leave)));
}

TEST(SystemMessage, TimesTravelIn16MsUnits) {
  // The sender divides by 16 and drops the rest; the receiver adds one unit before multiplying
  // back. 100 ms travels as 6 and returns as 7 * 16 = 112, so a time comes back larger than it was
  // sent, and 0 comes back as 16.
  struct Case {
    u32 ms, wire, back;
  } cases[] = {{100, 6, 112}, {0, 0, 16}, {15, 0, 16}, {16, 1, 32}, {2048, 128, 2064}};
  for (const Case& c : cases) {
    RpcNetSystem_AnsDetour m;
    m.mTime = c.ms;
    m.mHopCount = 1;
    m.mHops[0] = 2;
    const std::vector<u8> b = body(&m);
    // 64 id bytes, the hop count, the time, then one hop. The time takes seven bits a byte, low
    // bits first, with 0x80 set when more follow: 128 units need two bytes, the first being 0x80.
    ASSERT_EQ(b.size(), 64u + 1 + (c.wire < 128 ? 1 : 2) + 1) << c.ms;
    EXPECT_EQ(b[65], c.wire < 128 ? c.wire : (c.wire & 0x7f) | 0x80) << c.ms;
    auto back = decoded<RpcNetSystem_AnsDetour>(encoded(&m));
    ASSERT_TRUE(back) << c.ms;
    EXPECT_EQ(back->mTime, c.back) << c.ms;
    EXPECT_EQ(back->mHops[0], 2);
  }
  // The largest unit count does not wrap.
  EXPECT_EQ(SystemTime::decode(0xffffffffu), 0xffffffffu);
}

TEST(SystemMessage, HealthCheckLossAsAByte) {
  // Loss is bounded to 0-1, scaled by 255 and cut to a whole number: 0.5 gives 127.5, sent as 127,
  // and returns as 127/255, slightly under the original.
  struct Case {
    f32 loss;
    u8 wire;
  } cases[] = {{0.5f, 127}, {0.0f, 0}, {1.0f, 255}, {2.0f, 255}, {-1.0f, 0}};
  for (const Case& c : cases) {
    RpcNetSystem_HealthCheck m;
    m.mLoss = c.loss;
    EXPECT_EQ(body(&m), std::vector<u8>{c.wire}) << c.loss;
    auto back = decoded<RpcNetSystem_HealthCheck>(encoded(&m));
    ASSERT_TRUE(back);
    EXPECT_FLOAT_EQ(back->mLoss, f32(c.wire) / 255.0f);
  }
}

TEST(SystemMessage, FlagsAndMembersInOneByte) {
  RpcNetSystem_Match match;
  match.mFlag = true;
  match.mMask = 0b0101;
  // The flag is bit 0 and the members start at bit 1: 0b0101 shifted up is 0x0A, plus the flag
  // 0x0B.
  EXPECT_EQ(body(&match), std::vector<u8>{0x0B});
  RpcNetSystem_Terminate terminate;
  terminate.mMask = 0xff;  // only four members travel
  EXPECT_EQ(body(&terminate), std::vector<u8>{0x1E});
  auto t = decoded<RpcNetSystem_Terminate>(encoded(&terminate));
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->mFlag);
  EXPECT_EQ(t->mMask, 0x0fu);
  RpcNetSystem_Entry entry;
  entry.mEntry = true;
  EXPECT_EQ(body(&entry), std::vector<u8>{0x01});
}

TEST(SystemMessage, RoundTripsKeepEveryField) {
  RpcNetSystem_RouteKey key;
  key.mKey = 0xdeadbeef;
  for (u32 i = 0; i < 64; ++i) key.mId[i] = u8(i + 1);
  const std::vector<u8> kb = body(&key);
  // The 4-byte key goes first, high byte first, then the 64 id bytes.
  ASSERT_EQ(kb.size(), 68u);
  EXPECT_EQ(kb[0], 0xde);
  auto k = decoded<RpcNetSystem_RouteKey>(encoded(&key));
  ASSERT_TRUE(k);
  EXPECT_EQ(k->mKey, 0xdeadbeefu);
  EXPECT_EQ(k->mId[63], 64);

  RpcNetSystem_LinkState link;
  link.mLink[1] = {1, 320, 48};
  link.mForwardCount = 2;
  link.mForward[0] = {0x01020304, 160};
  link.mForward[1] = {7, 0};
  auto l = decoded<RpcNetSystem_LinkState>(encoded(&link));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->mLink[1].good, 1);
  // Times inside the link entries follow the same 16 ms form: 320 is 20 units and returns as 21 *
  // 16 = 336. Comparing with the value that was set would fail.
  EXPECT_EQ(l->mLink[1].rttQ3, 336u);
  EXPECT_EQ(l->mLink[1].sendInterval, 64u);
  EXPECT_EQ(l->mLink[0].rttQ3, 16u);
  EXPECT_EQ(l->mForwardCount, 2);
  EXPECT_EQ(l->mForward[0].key, 0x01020304u);
  EXPECT_EQ(l->mForward[1].interval, 16u);

  RpcNetSystem_Core core;
  // 1,024 bytes is the most a core message carries; 1,025 is refused further down.
  core.mLength = 1024;
  for (u32 i = 0; i < 1024; ++i) core.mData[i] = u8(i);
  auto c = decoded<RpcNetSystem_Core>(encoded(&core));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mLength, 1024u);
  EXPECT_EQ(c->mData[1023], u8(1023));
}

TEST(SystemMessage, BodiesThatAreShortOrTooLongAreRefused) {
  std::vector<u8> id(64, 1);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  } cases[] = {
      {"five hops", [&] {
         std::vector<u8> b = id;
         b.insert(b.end(), {5, 1, 0, 1, 2, 3, 0});
         return withId<RpcNetSystem_AnsDetour>(b);
       }()},
      {"hops cut", [&] {
         std::vector<u8> b = id;
         b.insert(b.end(), {3, 1, 0});
         return withId<RpcNetSystem_AnsDetour>(b);
       }()},
      {"five streams", withId<RpcNetSystem_LinkState>(std::vector<u8>(12, 0)) },
      {"core of 1,025", withId<RpcNetSystem_Core>({0, 0, 4, 1})},
      {"core cut", withId<RpcNetSystem_Core>({0, 0, 0, 9, 1, 2})},
      {"key cut", withId<RpcNetSystem_RouteKey>({1, 2, 3, 4, 5})},
      {"no loss byte", withId<RpcNetSystem_HealthCheck>({})},
      {"no match byte", withId<RpcNetSystem_Match>({})},
      {"detour id cut", withId<RpcNetSystem_ReqDetour>(std::vector<u8>(63, 0))},
  };
  // The index is tied to the table order: a row added above "five streams" would send this byte to
  // the wrong case.
  cases[2].bytes.push_back(5);  // the forward count after the twelve link bytes
  for (Case& c : cases) {
    c.bytes.push_back(0);
    KxMemoryStream in(c.bytes.data(), u32(c.bytes.size() - 1), KxMemoryStream::READABLE);
    // decode is called directly, because the helper's null could also mean a message of another
    // class.
    std::unique_ptr<cRemoteCall> m(cRemoteCall::decode(&in));
    EXPECT_EQ(m, nullptr) << c.name;
  }
  // A message that holds too much is not written either.
  RpcNetSystem_AnsDetour detour;
  detour.mHopCount = 5;
  EXPECT_TRUE(encoded(&detour).empty());
  RpcNetSystem_Core core;
  core.mLength = 1025;
  EXPECT_TRUE(encoded(&core).empty());
}

}  // namespace
