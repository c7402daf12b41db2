// The records of the driver between processes: what one side writes the
// other reads whole, in any cut of the TCP stream; a record that breaks a
// limit faults the stream for good.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/network/nNetworkLoopbackRecord.h"

namespace {

using nNetwork::LoopbackEntry;
using nNetwork::LoopbackRecord;
using nNetwork::LoopbackRecordStream;

LoopbackEntry entry(u8 index, u8 idLength) {
  LoopbackEntry e;
  e.index = index;
  e.idLength = idLength;
  for (u32 i = 0; i < idLength; ++i) e.id[i] = u8('a' + (index + i) % 26);
  for (u32 i = 0; i < LoopbackEntry::INFO_SIZE; ++i) e.info[i] = u8(index * 40 + i);
  return e;
}

LoopbackRecord table(u8 yourIndex, u32 count) {
  LoopbackRecord r;
  r.kind = LoopbackRecord::TABLE;
  r.yourIndex = yourIndex;
  r.count = count;
  for (u32 i = 0; i < count; ++i) r.entry[i] = entry(u8(i), u8(8 + i));
  return r;
}

std::vector<u8> bytesOf(const LoopbackRecord& r) {
  std::vector<u8> out;
  EXPECT_TRUE(r.write(out));
  return out;
}

bool sameEntry(const LoopbackEntry& a, const LoopbackEntry& b) {
  return a.index == b.index && a.idLength == b.idLength && std::memcmp(a.id, b.id, a.idLength) == 0 &&
         std::memcmp(a.info, b.info, LoopbackEntry::INFO_SIZE) == 0;
}

TEST(ProcessSessionRecord, RecordsCrossWholeHoweverTheStreamIsCut) {
  LoopbackRecord hello;
  hello.kind = LoopbackRecord::HELLO;
  hello.count = 1;
  hello.entry[0] = entry(0, LoopbackEntry::ID_MAX);
  LoopbackRecord end;
  end.kind = LoopbackRecord::END;
  const LoopbackRecord sent[] = {hello, table(2, 4), end};
  std::vector<u8> stream;
  for (const LoopbackRecord& r : sent) {
    const std::vector<u8> b = bytesOf(r);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  for (u32 cut : {1u, 2u, 3u, 7u, 1000u}) {
    LoopbackRecordStream s;
    std::vector<LoopbackRecord> got;
    for (size_t at = 0; at < stream.size(); at += cut) {
      s.feed(stream.data() + at, u32(std::min<size_t>(cut, stream.size() - at)));
      LoopbackRecord r;
      LoopbackRecordStream::Result res;
      while ((res = s.next(r)) == LoopbackRecordStream::RECORD) got.push_back(r);
      ASSERT_EQ(res, LoopbackRecordStream::NONE) << cut;
    }
    ASSERT_EQ(got.size(), 3u) << cut;
    EXPECT_EQ(got[0].kind, LoopbackRecord::HELLO);
    EXPECT_TRUE(sameEntry(got[0].entry[0], hello.entry[0]));
    EXPECT_EQ(got[1].kind, LoopbackRecord::TABLE);
    EXPECT_EQ(got[1].yourIndex, 2);
    ASSERT_EQ(got[1].count, 4u);
    for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(sameEntry(got[1].entry[i], sent[1].entry[i])) << i;
    EXPECT_EQ(got[2].kind, LoopbackRecord::END);
  }
}

// A peer's bytes that break a limit: each faults the stream, and the stream
// gives nothing more, not even a good record after it.
TEST(ProcessSessionRecord, ABrokenLimitFaultsTheStream) {
  const std::vector<u8> good = bytesOf(table(1, 2));
  // Offsets in a table's body: kind 0, your index 1, count 2, then the first
  // entry: index 3, id length 4, id 5-12, info length 13.
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  } cases[] = {
      {"a length over 1,024", {0x04, 0x01}},
      {"a length of 0", {0x00, 0x00}},
      {"an unknown kind", {0x00, 0x01, 0x09}},
      {"an END running on", {0x00, 0x02, 0x04, 0x00}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  auto edited = [&](const char* name, size_t bodyOffset, u8 value) {
    std::vector<u8> b = good;
    b[2 + bodyOffset] = value;
    all.push_back({name, b});
  };
  edited("more than 4 members", 2, 5);
  edited("no members", 2, 0);
  edited("an index of 4", 3, 4);
  edited("the receiver's index of 4", 1, 4);
  edited("the receiver not in the table", 1, 3);
  edited("an id over 64 bytes", 4, 65);
  edited("connection information of 21 bytes", 13, 21);
  edited("connection information of 23 bytes", 13, 23);
  {
    // The second entry takes the first one's index.
    std::vector<u8> b = good;
    const size_t second = 2 + 3 + 1 + 1 + 8 + 1 + LoopbackEntry::INFO_SIZE;
    b[second] = b[2 + 3];
    all.push_back({"an index twice", b});
  }
  {
    std::vector<u8> b = good;
    b[1] = u8(b[1] - 1);  // the body shorter than its entries
    all.push_back({"a body cut short", b});
  }
  {
    // Whole records, but more waiting than the largest record: the reader
    // did not take them as they came.
    std::vector<u8> b;
    while (b.size() <= LoopbackRecordStream::PENDING_MAX) b.insert(b.end(), good.begin(), good.end());
    all.push_back({"more waiting than the largest record", b});
  }
  for (const Case& c : all) {
    LoopbackRecordStream s;
    s.feed(c.bytes.data(), u32(c.bytes.size()));
    s.feed(good.data(), u32(good.size()));
    LoopbackRecord r;
    EXPECT_EQ(s.next(r), LoopbackRecordStream::FAULT) << c.name;
    EXPECT_EQ(s.next(r), LoopbackRecordStream::FAULT) << c.name;
    EXPECT_TRUE(s.isFaulted()) << c.name;
  }
}

TEST(ProcessSessionRecord, TheWriterRefusesWhatTheReaderWouldFault) {
  LoopbackRecord r = table(0, 2);
  std::vector<u8> out;
  r.entry[1].index = 0;
  EXPECT_FALSE(r.write(out));
  r = table(0, 2);
  r.entry[1].idLength = 65;
  EXPECT_FALSE(r.write(out));
  r = table(3, 2);
  EXPECT_FALSE(r.write(out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
