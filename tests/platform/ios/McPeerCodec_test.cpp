// The peer messages' codec: what it writes it reads back, and anything cut,
// lengthened, mislabelled, repeated or nested too deep is refused whole.
#include "platform/ios/McPeerCodec.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a member list of two peers with fixed identities 7 and 9, so that a test can compare the
// decoded identity as well as the name. Its nested dictionary and peer records also give the
// cutting test many different places to stop in.
std::vector<u8> sampleList() {
  return McPeerCodec::makeMemberListMessage({{"id-a", std::make_shared<const MCPeerID>(7, "Phoenix")},
                                             {"id-b", std::make_shared<const MCPeerID>(9, "Maya")}});
}

TEST(McPeerCodec, TheBridgesMessagesReadBack) {
  // The zero at the front and the 255 at the end show that the data is carried by length: treated
  // as a C string it would be empty.
  const u8 raw[] = {0, 1, 2, 255};
  McPeerValue v;
  ASSERT_TRUE(McPeerCodec::decode(McPeerCodec::makeDataMessage(raw, 4).data(),
                                  McPeerCodec::makeDataMessage(raw, 4).size(), &v));
  EXPECT_EQ(v.find("header", McPeerValue::TEXT)->data, "0");
  EXPECT_EQ(v.find("data", McPeerValue::BYTES)->data, std::string("\0\1\2\xff", 4));
  EXPECT_EQ(v.find("data", McPeerValue::TEXT), nullptr);  // asked for another kind

  const auto peer = std::make_shared<const MCPeerID>("Edgeworth");
  const std::vector<u8> member = McPeerCodec::makeMemberMessage(peer, "uid-1");
  // The same value is decoded into again; its header changes from 0 to 1, so the earlier message
  // does not linger.
  ASSERT_TRUE(McPeerCodec::decode(member.data(), member.size(), &v));
  EXPECT_EQ(v.find("header", McPeerValue::TEXT)->data, "1");
  EXPECT_TRUE(v.find("pid", McPeerValue::PEER)->peer->isEqual(*peer));
  EXPECT_EQ(v.find("pid", McPeerValue::PEER)->peer->getDisplayName(), "Edgeworth");
  EXPECT_EQ(v.find("uid", McPeerValue::TEXT)->data, "uid-1");

  const std::vector<u8> list = sampleList();
  ASSERT_TRUE(McPeerCodec::decode(list.data(), list.size(), &v));
  const McPeerValue* members = v.find("data", McPeerValue::DICTIONARY);
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->entries.size(), 2u);
  // The entries keep the order in which they were written, so index 1 is the second member.
  EXPECT_EQ(members->entries[1].first, "id-b");
  EXPECT_EQ(members->entries[1].second.peer->getIdentity(), 9u);
  EXPECT_EQ(members->entries[1].second.peer->getDisplayName(), "Maya");
}

TEST(McPeerCodec, EveryCutOrLengthenedMessageIsRefused) {
  const std::vector<u8> list = sampleList();
  McPeerValue v;
  // Tries every proper prefix, the empty one included; the lengths inside the message must notice
  // a cut at whatever byte it falls.
  for (size_t n = 0; n < list.size(); ++n) EXPECT_FALSE(McPeerCodec::decode(list.data(), n, &v)) << n;
  std::vector<u8> longer = list;
  longer.push_back(0);
  EXPECT_FALSE(McPeerCodec::decode(longer.data(), longer.size(), &v));
  // A null pointer with length 0 is refused as well and not taken for an empty message.
  EXPECT_FALSE(McPeerCodec::decode(nullptr, 0, &v));
}

TEST(McPeerCodec, BadLengthsKindsKeysAndDepthsAreRefused) {
  // Writes a value by hand: the tag, a length of four bytes with the lowest first, then the
  // payload. The text "x" becomes 'T', 1, 0, 0, 0, 'x'. Only two length bytes are filled, so
  // payloads must stay below 65536 bytes.
  auto value = [](u8 tag, const std::vector<u8>& payload) {
    std::vector<u8> out{tag, u8(payload.size()), u8(payload.size() >> 8), 0, 0};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  };
  // Writes a dictionary entry: a key length of two bytes, the key, then a finished value. Key "k"
  // with the text above takes 2 + 1 + 6 = 9 bytes.
  auto entry = [](const std::string& key, const std::vector<u8>& v) {
    std::vector<u8> out;
    out.push_back(u8(key.size()));
    out.push_back(0);
    for (char c : key) out.push_back(u8(c));
    for (u8 b : v) out.push_back(b);
    return out;
  };
  auto join = [](std::vector<u8> a, const std::vector<u8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<u8> text = value('T', {'x'});
  std::vector<u8> deep = text;
  // Each turn wraps the previous value in one more dictionary, so deep ends up with exactly
  // MAX_DEPTH dictionaries around the text, and deepest has one more.
  for (u32 i = 0; i < McPeerCodec::MAX_DEPTH; ++i) deep = value('D', entry("k", deep));
  std::vector<u8> deepest = value('D', entry("k", deep));
  std::vector<u8> hugeLength = value('D', entry("k", text));
  // Byte 4 is the highest byte of the outer length, which turns 9 into 2147483657; read as a
  // signed number it would be negative.
  hugeLength[4] = 0x80;  // a length past the end
  // The key claims 5 bytes, but only one follows.
  std::vector<u8> keyPastEnd = value('D', {5, 0, 'a'});

  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool ok;
  };
  const Case cases[] = {
      {"one text", text, true},
      {"empty dictionary", value('D', {}), true},
      {"nested to the limit", deep, true},
      {"nested past the limit", deepest, false},
      {"unknown tag", value('Q', {}), false},
      {"short peer record", value('D', entry("p", value('P', {1, 2, 3}))), false},
      {"repeated key", value('D', join(entry("k", text), entry("k", text))), false},
      {"length past the end", hugeLength, false},
      {"key past the end", keyPastEnd, false},
      {"entry cut inside its value", value('D', {1, 0, 'k', 'T', 9, 0, 0, 0}), false},
  };
  for (const Case& c : cases) {
    // A fresh value for each case, so that none starts with what another decoded.
    McPeerValue v;
    EXPECT_EQ(McPeerCodec::decode(c.bytes.data(), c.bytes.size(), &v), c.ok) << c.name;
  }
}

}  // namespace
