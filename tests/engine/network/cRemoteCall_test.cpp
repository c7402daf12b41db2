// Messages: the three body forms, and what a peer's bytes may not do.
#include "engine/network/cRemoteCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/network/KxNetUniqueId.h"
#include "engine/network/cRemoteProcedure.h"
#include "engine/network/sRemoteProcedure.h"
#include "tests/engine/network/RemoteCallMessages.h"

namespace {

using namespace kxnettest;

// A message that cannot be encoded gives an empty vector; ok lets a caller see the refusal itself.
// The length is taken from the stream's position, which counts only what was written.
std::vector<u8> encoded(cRemoteCall* message, bool* ok = nullptr) {
  KxMemoryStream out;
  const bool written = cRemoteCall::encode(&out, message);
  if (ok) *ok = written;
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return written ? std::vector<u8>(b, b + out.getPosition()) : std::vector<u8>{};
}

// The stream reads from this function's own copy of the bytes, which is gone on return, so a
// decoded message has to hold its values itself. Null means the bytes were refused.
std::unique_ptr<cRemoteCall> decoded(std::vector<u8> bytes) {
  // The single zero byte is still shorter than the four of a class id, so empty input stays a
  // refused message.
  if (bytes.empty()) bytes.push_back(0);  // a stream needs a buffer to be readable
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return std::unique_ptr<cRemoteCall>(cRemoteCall::decode(&in));
}

// The class id goes in front with its high byte first: 0x7fff1234 becomes 7f ff 12 34.
std::vector<u8> idBytes(u32 id) { return {u8(id >> 24), u8(id >> 16), u8(id >> 8), u8(id)}; }

class RemoteCallTest : public ::testing::Test {
 protected:
  // Decoding makes only marked classes, so without this step the round trips below would all give
  // null.
  void SetUp() override { markTestMessages(); }
};

}  // namespace

TEST_F(RemoteCallTest, ARawMessageAtItsDefaultsTravelsAsZeros) {
  RawCall call;
  const std::vector<u8> bytes = encoded(&call);
  // A raw body is as long as the whole object, with the object header included.
  ASSERT_EQ(bytes.size(), 4 + RawCall::DTI.getSize());
  EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 4), idBytes(RawCall::DTI.getId()));
  // The body is written relative to a default object: mA is 5 at both ends, so it travels as 0 and
  // comes back as 5.
  for (size_t i = 4; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
  auto back = decoded(bytes);
  auto* raw = kxCast<RawCall>(back.get());
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->mA, 5);
  EXPECT_EQ(raw->mB, 1.5f);
  EXPECT_EQ(raw->mC[7], 8);
}

TEST_F(RemoteCallTest, EachFormRoundTrips) {
  RawCall raw;
  raw.mA = -7;
  raw.mC[0] = 200;
  SerializedCall serialized;
  serialized.mValue = 123456;
  serialized.mText = "across the court";
  OwnCall own;
  own.mFirst = 0xdeadbeef;
  own.mSecond = 3;

  auto r = decoded(encoded(&raw));
  ASSERT_NE(kxCast<RawCall>(r.get()), nullptr);
  EXPECT_EQ(kxCast<RawCall>(r.get())->mA, -7);
  EXPECT_EQ(kxCast<RawCall>(r.get())->mC[0], 200);
  // Left alone on the sending side, so its 1.5 comes from the defaults of the object built by the
  // receiver.
  EXPECT_EQ(kxCast<RawCall>(r.get())->mB, 1.5f);

  auto s = decoded(encoded(&serialized));
  ASSERT_NE(kxCast<SerializedCall>(s.get()), nullptr);
  EXPECT_EQ(kxCast<SerializedCall>(s.get())->mValue, 123456);
  EXPECT_STREQ(kxCast<SerializedCall>(s.get())->mText.c_str(), "across the court");

  auto o = decoded(encoded(&own));
  ASSERT_NE(kxCast<OwnCall>(o.get()), nullptr);
  EXPECT_EQ(kxCast<OwnCall>(o.get())->mFirst, 0xdeadbeefu);
  EXPECT_EQ(kxCast<OwnCall>(o.get())->mSecond, 3u);
}

TEST_F(RemoteCallTest, OnlyMarkedMessageClassesAreMade) {
  struct Case {
    const char* what;
    u32 id;
  };
  const Case cases[] = {
      {"an unknown id", 0x7fff1234},
      {"a class outside the message family", KxNetUniqueId::DTI.getId()},
      {"a message class not marked", UnmarkedCall::DTI.getId()},
      {"the kept copy, which owns a pointer", sRemoteProcedure::cTemporaryRemoteCall::DTI.getId()},
      {"the abstract procedure", cRemoteProcedure::DTI.getId()},
  };
  for (const Case& c : cases) {
    std::vector<u8> bytes = idBytes(c.id);
    // The 2048 zeros after the id make sure a refusal is about the class and not about a body that
    // is too short.
    bytes.resize(bytes.size() + 2048, 0);
    EXPECT_EQ(decoded(bytes), nullptr) << c.what;
  }
  // The counterpart to the refusals: an id and a zero body built in the same way, this time of a
  // class that may be made.
  std::vector<u8> answer = idBytes(cRemoteProcedureAsync::MsgQXRV_Async::DTI.getId());
  answer.resize(4 + cRemoteProcedureAsync::MsgQXRV_Async::DTI.getSize(), 0);
  EXPECT_NE(kxCast<cRemoteProcedureAsync::MsgQXRV_Async>(decoded(answer).get()), nullptr);
}

TEST_F(RemoteCallTest, TheRawFormIsRefusedWhereItWouldCorruptTheObject) {
  // A body that would change the object header (its class identity).
  RawCall call;
  // The header lies at the start of the object and so right after the four id bytes. Its bytes are
  // 0 when unchanged; flipping one bit in each in turn shows that no part of it may differ.
  for (u32 at = 0; at < sizeof(KxObject); ++at) {
    std::vector<u8> bytes = encoded(&call);
    bytes[4 + at] ^= 0x40;
    EXPECT_EQ(decoded(bytes), nullptr) << at;
  }
  // Larger than the raw buffer, or without plain values: refused both ways.
  BigRawCall big;
  PointerRawCall pointer;
  for (cRemoteCall* m : {static_cast<cRemoteCall*>(&big), static_cast<cRemoteCall*>(&pointer)}) {
    // Starts as true, so the check below fails unless encode has really reported the refusal.
    bool ok = true;
    encoded(m, &ok);
    EXPECT_FALSE(ok) << m->getDTI()->getName();
    std::vector<u8> bytes = idBytes(m->getDTI()->getId());
    // Encoding gives no bytes for these classes, so the receiving side is tried with a body made
    // by hand.
    bytes.resize(4 + 2048, 0);
    EXPECT_EQ(decoded(bytes), nullptr) << m->getDTI()->getName();
  }
}

TEST_F(RemoteCallTest, ASerializedBodyMayHoldPlainValuesOfItsOwnClassOnly) {
  KxNetUniqueId other;
  ReferenceCall withReference;
  withReference.mValue = 4;
  withReference.mpOther = &other;
  // Null covers both ends here: if encode refuses, the bytes are empty, and decode refuses those
  // as well.
  EXPECT_EQ(decoded(encoded(&withReference)), nullptr);
  withReference.mpOther = nullptr;  // the entry is still a class reference
  EXPECT_EQ(decoded(encoded(&withReference)), nullptr);

  // The body of another class under this message's id.
  SerializedCall serialized;
  serialized.mValue = 9;
  std::vector<u8> bytes = encoded(&serialized);
  const std::vector<u8> id = idBytes(ReferenceCall::DTI.getId());
  // Only the four id bytes are replaced; the body behind them is still a complete one of
  // SerializedCall, so the mismatch of classes is the sole reason left to refuse it.
  std::copy(id.begin(), id.end(), bytes.begin());
  EXPECT_EQ(decoded(bytes), nullptr);
}

TEST_F(RemoteCallTest, EveryCutBodyIsRefused) {
  RawCall raw;
  SerializedCall serialized;
  serialized.mText = "text";
  OwnCall own;
  for (cRemoteCall* m : {static_cast<cRemoteCall*>(&raw), static_cast<cRemoteCall*>(&serialized),
                         static_cast<cRemoteCall*>(&own)}) {
    const std::vector<u8> whole = encoded(m);
    // An empty encoding would let the loop below run zero times and pass without checking
    // anything.
    ASSERT_FALSE(whole.empty());
    // Tries each length short of the whole: below 4 the cut falls inside the class id, and from
    // there on inside the body, down to a single missing byte.
    for (size_t n = 0; n < whole.size(); ++n)
      EXPECT_EQ(decoded(std::vector<u8>(whole.begin(), whole.begin() + n)), nullptr)
          << m->getDTI()->getName() << " cut at " << n;
  }
}
