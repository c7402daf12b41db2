#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace {

// A memory stream that records its reads, and can hand out short pieces.
class RecordingStream : public KxMemoryStream {
 public:
  RecordingStream(const std::string& bytes, u32 piece = 0xffffffffu)
      : KxMemoryStream(const_cast<char*>(bytes.data()), u32(bytes.size()), READABLE), mPiece(piece) {}
  u32 read(void* buffer, u32 size) override {
    reads.push_back(size);
    return KxMemoryStream::read(buffer, size < mPiece ? size : mPiece);
  }
  std::vector<u32> reads;

 private:
  u32 mPiece;
};

std::string bytesOf(KxMemoryStream& s) { return std::string(static_cast<char*>(s.getBuffer()), s.getPosition()); }

u64 u64At(const std::string& s, size_t at) {
  u64 v;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}

}  // namespace

TEST(KxStreamReader, ValuesAreLittleEndian) {
  std::string data = std::string("\x01\x02", 2) + std::string("\xfe\xff", 2) + std::string("\x78\x56\x34\x12", 4) +
                     std::string("\x00\x00\x80\x3f", 4) + std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8);
  const f32 floats[7] = {1.5f, -2.0f, 0.25f, 8.0f, 3.0f, 4.0f, 5.0f};
  data.append(reinterpret_cast<const char*>(floats), sizeof floats);
  KxMemoryStream m(data.data(), u32(data.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&m);
  EXPECT_EQ(r.readU16(), 0x0201u);
  EXPECT_EQ(r.readS16(), -2);
  EXPECT_EQ(r.readU32(), 0x12345678u);
  EXPECT_EQ(r.readF32(), 1.0f);
  EXPECT_EQ(r.readULong(), 0x0102030405060708ull);
  EXPECT_EQ(r.readFloat4(), KxVector4(1.5f, -2.0f, 0.25f, 8.0f));
  EXPECT_EQ(r.readFloat3(), KxVector3(3.0f, 4.0f, 5.0f));  // 12 bytes in the file, the pad 0
  EXPECT_EQ(r.getPosition(), u32(data.size()));
}

TEST(KxStreamReader, AValuePastTheEndIsZeroAndConsumesNothing) {
  struct Case {
    const char* what;
    u32 width;
  } cases[] = {{"u16", 2}, {"u32", 4}, {"u64", 8}, {"f64", 8}, {"float2", 8}, {"float3", 12}, {"float4", 16}};
  for (const Case& c : cases) {
    for (u32 have = 0; have < c.width; ++have) {
      std::vector<char> data(have, '\x7f');  // exactly this many bytes: any overread shows
      KxMemoryStream m(data.data(), have, KxMemoryStream::READABLE);
      KxStreamReader r(&m);
      bool zero = true;
      switch (c.width) {
        case 2: zero = r.readU16() == 0; break;
        case 4: zero = r.readU32() == 0; break;
        case 8:
          if (!std::strcmp(c.what, "u64")) zero = r.readU64() == 0;
          else if (!std::strcmp(c.what, "f64")) zero = r.readF64() == 0.0;
          else zero = r.readFloat2() == KxVector2::ZERO;
          break;
        case 12: zero = r.readFloat3() == KxVector3::ZERO; break;
        case 16: zero = r.readFloat4() == KxVector4::ZERO; break;
      }
      EXPECT_TRUE(zero) << c.what << " with " << have;
      EXPECT_EQ(r.getPosition(), 0u) << c.what << " with " << have;
      char rest[16];
      EXPECT_EQ(r.read(rest, 16), have);  // what is there is still there
    }
  }
}

TEST(KxStreamReader, TenByteStream) {
  const std::string data = "0123456789";
  KxMemoryStream m(const_cast<char*>(data.data()), 10, KxMemoryStream::READABLE);
  KxStreamReader r(&m);
  EXPECT_EQ(r.readU32(), 0x33323130u);
  EXPECT_EQ(r.readU32(), 0x37363534u);
  EXPECT_TRUE(r.fill());
  EXPECT_EQ(r.getBuffered(), 2u);
  EXPECT_EQ(r.getPosition(), 8u);
  EXPECT_EQ(r.readU32(), 0u);
  EXPECT_EQ(r.readU16(), 0x3938u);
  EXPECT_FALSE(r.fill());
}

TEST(KxStreamReader, Strings) {
  const std::string data("abcdef\0gh\0\0tail", 15);
  KxMemoryStream m(const_cast<char*>(data.data()), u32(data.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&m);
  char four[4];
  EXPECT_EQ(r.readString(four, 4), 3u);
  EXPECT_STREQ(four, "abc");
  EXPECT_EQ(r.getPosition(), 7u);  // the rest was consumed
  char big[32];
  EXPECT_EQ(r.readString(big, sizeof big), 2u);
  EXPECT_STREQ(big, "gh");
  EXPECT_EQ(r.readString(big, sizeof big), 0u);
  EXPECT_STREQ(big, "");
  EXPECT_EQ(r.readString(big, sizeof big), 4u);  // the end of the stream ends it
  EXPECT_STREQ(big, "tail");
  EXPECT_EQ(r.readString(big, sizeof big), 0u);
  EXPECT_EQ(r.readString(nullptr, 10), 0u);
}

TEST(KxStreamReader, BlockReadsAndTheStreamPositionAfterwards) {
  std::string data(20000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 253);
  {
    RecordingStream s(data);
    KxStreamReader r(&s);
    std::string got(10000, '\0');
    EXPECT_EQ(r.read(got.data(), 10000), 10000u);
    EXPECT_EQ(got, data.substr(0, 10000));
    EXPECT_EQ(s.reads, (std::vector<u32>{10000, 4096}));
    EXPECT_EQ(r.getPosition(), 10000u);
    char small[10];
    EXPECT_EQ(r.read(small, 10), 10u);  // from the buffer
    EXPECT_EQ(s.reads.size(), 2u);
  }
  RecordingStream s(data);
  {
    KxStreamReader r(&s);
    r.skip(10);
    EXPECT_EQ(s.getPosition(), 4096u);
  }
  EXPECT_EQ(s.getPosition(), 10u);  // the reader gave back what it did not consume
}

TEST(KxStreamReader, SkipAndSeek) {
  std::string data(9000, 'x');
  data[5000] = 'A';
  data[8999] = 'Z';
  KxMemoryStream m(data.data(), u32(data.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&m);
  r.skip(5000);
  EXPECT_EQ(r.getPosition(), 5000u);
  char c;
  EXPECT_EQ(r.read(&c, 1), 1u);
  EXPECT_EQ(c, 'A');
  r.skip(100000);  // stops at the end
  EXPECT_EQ(r.getPosition(), 9000u);
  EXPECT_EQ(r.seek(-1, KxStream::ORIGIN_CURRENT), 8999u);
  EXPECT_EQ(r.read(&c, 1), 1u);
  EXPECT_EQ(c, 'Z');
  EXPECT_EQ(r.seek(5000, KxStream::ORIGIN_BEGIN), 5000u);
  EXPECT_EQ(r.read(&c, 1), 1u);
  EXPECT_EQ(c, 'A');
}

TEST(KxStreamReader, ShortReadsDoNotShrinkTheWindow) {
  std::string data;
  for (u32 i = 0; i < 100; ++i) data.append(reinterpret_cast<const char*>(&i), 4);
  RecordingStream s(data, 3);  // never more than 3 bytes at a time
  KxStreamReader r(&s);
  for (u32 i = 0; i < 100; ++i) ASSERT_EQ(r.readU32(), i);
  EXPECT_EQ(r.readU32(), 0u);
}

TEST(KxStreamReader, HasBytesToppingUpFromAStingyStreamWithoutConsuming) {
  const std::string data("\x01\x02\x03\x04\x05", 5);
  RecordingStream s(data, 1);  // one byte at a time
  KxStreamReader r(&s);
  EXPECT_TRUE(r.hasBytes(4));
  EXPECT_TRUE(r.hasBytes(5));
  EXPECT_FALSE(r.hasBytes(6));
  EXPECT_EQ(r.getPosition(), 0u);
  EXPECT_EQ(r.readU32(), 0x04030201u);
  EXPECT_TRUE(r.hasBytes(1));
  EXPECT_FALSE(r.hasBytes(4));
}

TEST(KxStreamReader, ClassIdsComeBackAsRecordsAndTheBaseFormKeepsToCreatableKinds) {
  const struct {
    const KxDTI* written;
    const KxDTI* any;
    const KxDTI* stream;  // read with KxStream as the base
  } rows[] = {
      {&KxFileStream::DTI, &KxFileStream::DTI, &KxFileStream::DTI},
      {&KxStream::DTI, &KxStream::DTI, &KxStream::DTI},  // the base itself
      {&KxPropertyList::DTI, &KxPropertyList::DTI, nullptr},  // not a stream
      {nullptr, nullptr, nullptr},
  };
  for (const auto& r : rows) {
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    {
      KxStreamWriter w(&out);
      EXPECT_TRUE(w.writeDTI(r.written));
      EXPECT_TRUE(w.writeDTI(r.written));
      w.writeU32(0x7ffffffeu);  // no class has it
    }
    EXPECT_EQ(out.getPosition(), 12u);
    KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
    KxStreamReader reader(&in);
    EXPECT_EQ(reader.readDTI(), r.any);
    EXPECT_EQ(reader.readDTI(KxStream::DTI), r.stream);
    EXPECT_EQ(reader.readDTI(), nullptr);
  }
}

TEST(KxStreamWriter, ValuesBlocksAndStrings) {
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&m, 16);
    w.writeU16(0x0201);
    w.writeS32(-1);
    w.writeF64(1.0);
    w.writeULong(0x0102030405060708ull);  // does not fit: flushes first
    EXPECT_EQ(w.getPosition(), 22u);
    EXPECT_EQ(w.writeString("hi"), 3u);
    const std::string big(40, 'B');
    EXPECT_EQ(w.write(big.data(), 40), 40u);  // larger than the buffer: straight through
    EXPECT_FALSE(w.isFailed());
  }
  const std::string out = bytesOf(m);
  ASSERT_EQ(out.size(), 65u);
  EXPECT_EQ(out.substr(0, 6), std::string("\x01\x02\xff\xff\xff\xff", 6));
  EXPECT_EQ(u64At(out, 14), 0x0102030405060708ull);
  EXPECT_EQ(out.substr(22, 3), std::string("hi\0", 3));
  EXPECT_EQ(out.substr(25), std::string(40, 'B'));
}

TEST(KxStreamWriter, PackFollowsItsFormat) {
  struct Case {
    const char* format;
    u32 count;
    std::vector<u8> data;
    std::vector<u8> expected;
  } cases[] = {
      {"WD", 2, {1, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 0}, {1, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 0}},
      {"Bq", 1, {9, 1, 2, 3, 4, 5, 6, 7, 8}, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"{skip me}B", 1, {5, 0, 0, 0, 7}, {5, 0, 0, 0, 7}},
      {"x?B", 2, {1, 2}, {1, 2}},
      {"{open", 1, {6, 0, 0, 0}, {6, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
    {
      KxStreamWriter w(&m);
      w.pack(c.data.data(), c.format, c.count);
    }
    const std::string out = bytesOf(m);
    EXPECT_EQ(std::vector<u8>(out.begin(), out.end()), c.expected) << c.format;
  }
  // 'L' writes a link to the pointer held in the data.
  int object = 0;
  const void* pointer = &object;
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&m);
    w.writeU64(0);
    EXPECT_TRUE(w.defineLink(&object));
    w.pack(&pointer, "L", 1);
  }
  EXPECT_EQ(u64At(bytesOf(m), 8), 8u);
}

TEST(KxStreamWriter, LinksArePatchedWhenTheObjectIsDefined) {
  int a = 0, b = 0;
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&m);
    w.writeLink(&a);  // at 0, not yet known
    w.write(std::string(92, '.').data(), 92);
    EXPECT_TRUE(w.defineLink(&a));  // at 100
    EXPECT_FALSE(w.defineLink(&a));
    w.writeLink(&a);  // known now
    w.writeLink(nullptr);
    EXPECT_FALSE(w.defineLink(nullptr));
    EXPECT_TRUE(w.defineLink(&b));
    EXPECT_FALSE(w.isFailed());
  }
  const std::string out = bytesOf(m);
  EXPECT_EQ(u64At(out, 0), 100u);
  EXPECT_EQ(u64At(out, 100), 100u);
  EXPECT_EQ(u64At(out, 108), 0u);
}

TEST(KxStreamWriter, ALinkAlreadyFlushedIsPatchedInTheStream) {
  int a = 0;
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&m, 16);
    w.writeU32(7);
    w.writeLink(&a);  // at 4
    w.write(std::string(100, '.').data(), 100);
    EXPECT_GT(m.getPosition(), 12u);
    EXPECT_TRUE(w.defineLink(&a));  // at 112
    w.writeU32(9);
    EXPECT_FALSE(w.isFailed());
  }
  const std::string out = bytesOf(m);
  ASSERT_EQ(out.size(), 116u);
  EXPECT_EQ(u64At(out, 4), 112u);
  EXPECT_EQ(out.substr(112), std::string("\x09\0\0\0", 4));
}

TEST(KxStreamWriter, ScopesCountFromTheirBase) {
  int a = 0, outer = 0;
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&m);
    EXPECT_TRUE(w.defineLink(&outer));
    w.writeU64(0);
    ASSERT_TRUE(w.pushScope());  // base 8
    w.writeLink(&a);
    w.writeLink(&outer);  // the scope sees only its own links: a placeholder
    EXPECT_TRUE(w.defineLink(&a));  // at 24, so 16 in the scope
    w.popScope();
    w.writeLink(&outer);  // the root's link is still there
    EXPECT_TRUE(w.defineLink(&a));  // the scope's link is forgotten: new in the root
  }
  const std::string out = bytesOf(m);
  EXPECT_EQ(u64At(out, 8), 16u);
  EXPECT_EQ(u64At(out, 16), 0u);
  EXPECT_EQ(u64At(out, 24), 0u);
}

TEST(KxStreamWriter, WhatCannotBeWrittenRightFailsTheSave) {
  {  // scopes deeper than 63
    KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
    KxStreamWriter w(&m);
    for (u32 i = 0; i < 63; ++i) ASSERT_TRUE(w.pushScope()) << i;
    EXPECT_FALSE(w.isFailed());
    EXPECT_FALSE(w.pushScope());
    EXPECT_TRUE(w.isFailed());
    EXPECT_EQ(w.getDepth(), 63u);
  }
  {  // a full link table on define
    int o[3];
    KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
    KxStreamWriter w(&m, 4096, 2);
    EXPECT_TRUE(w.defineLink(&o[0]));
    EXPECT_TRUE(w.defineLink(&o[1]));
    EXPECT_FALSE(w.isFailed());
    EXPECT_FALSE(w.defineLink(&o[2]));
    EXPECT_TRUE(w.isFailed());
  }
  {  // a full link table on a forward reference
    int o[2];
    KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
    KxStreamWriter w(&m, 4096, 1);
    w.writeLink(&o[0]);
    EXPECT_FALSE(w.isFailed());
    w.writeLink(&o[1]);
    EXPECT_TRUE(w.isFailed());
  }
  {  // a stream that takes fewer bytes
    char buffer[10];
    KxMemoryStream m(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
    KxStreamWriter w(&m);
    w.write("0123456789abcdef", 16);
    EXPECT_FALSE(w.isFailed());
    w.flush();
    EXPECT_TRUE(w.isFailed());
  }
  {  // a patch outside the buffered bytes
    KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
    KxStreamWriter w(&m);
    w.writeU32(1);
    w.patchU32(0, 5);
    EXPECT_FALSE(w.isFailed());
    w.patchU64(0, 5);
    EXPECT_TRUE(w.isFailed());
  }
  {  // no stream
    KxStreamWriter w(nullptr);
    EXPECT_TRUE(w.isFailed());
    w.writeU32(1);
    EXPECT_EQ(w.write("x", 1), 0u);
  }
}

TEST(KxStreamReader, ReadAllTakesAStreamThatGivesLittleACall) {
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
  RecordingStream s(data, 700);
  KxStreamReader r(&s);
  std::string head(5000, '\0');
  EXPECT_EQ(r.read(head.data(), 5000), 700u);  // a plain block read stops at the stream's piece
  RecordingStream t(data, 700);
  KxStreamReader all(&t);
  std::string got(9000, '\0');
  ASSERT_TRUE(all.readAll(got.data(), 9000));
  EXPECT_EQ(got, data.substr(0, 9000));
  EXPECT_FALSE(all.readAll(got.data(), 1001));  // only 1,000 are left
  EXPECT_TRUE(all.readAll(nullptr, 0));
}
