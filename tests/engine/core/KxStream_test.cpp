/*
 * Pins down how the stream classes count, clamp and publish bytes, by checking return values and
 * then looking at the result by another route: the raw buffer, the file on disk or the clipboard
 * text. A stub that cannot seek drives the read-based skip, while memory streams cover fixed and
 * growing storage. The file cases work on a file object or a path under a test root, and the
 * cached stream is compared with the disk as its position leaves a block. The clipboard case needs
 * init to run before any text is set.
 */
#include "engine/core/KxStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NativeClipboard.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

// A readable stream that cannot seek, recording the size of every read.
class CountingStream : public KxStream {
 public:
  explicit CountingStream(u32 size) : mLeft(size) {}
  bool isReadable() const override { return true; }
  // The target buffer is left untouched, which is enough for skip since it drops what it reads. A
  // read at the end is recorded too, as a 0.
  u32 read(void*, u32 size) override {
    const u32 n = size < mLeft ? size : mLeft;
    mLeft -= n;
    reads.push_back(n);
    return n;
  }
  std::vector<u32> reads;

 private:
  // Bytes still to hand out. read() never takes more than this, so the unsigned value stops at 0
  // instead of wrapping.
  u32 mLeft;
};

std::string clipboard() {
  char text[256];
  native::clipboard::getText(text, sizeof text);
  return text;
}

}  // namespace

TEST(KxStream, SkipReadsAndDropsWhenNotSeekable) {
  CountingStream s(10000);
  s.skip(3000);
  // Skipping goes in reads of at most 1024 bytes: 1024 + 1024 + 952 = 3000.
  EXPECT_EQ(s.reads, (std::vector<u32>{1024, 1024, 952}));
  CountingStream short_(100);
  short_.skip(3000);  // the end comes first: no endless loop
  EXPECT_EQ(short_.reads, (std::vector<u32>{100, 0}));
  CountingStream none(10);
  none.skip(0);
  // A negative count must not turn into a huge unsigned one, which would drain the 10 bytes.
  none.skip(-5);
  EXPECT_TRUE(none.reads.empty());

  u8 data[100] = {};
  KxMemoryStream m(data, sizeof data, KxMemoryStream::READABLE);
  m.skip(30);  // seekable: a seek
  EXPECT_EQ(m.getPosition(), 30u);
}

TEST(KxMemoryStream, GrowsByDoublingAndFromNothing) {
  KxMemoryStream m(4096, KxMemoryStream::OWNED, nullptr);
  std::string data(5000, 'g');
  EXPECT_EQ(m.write(data.data(), 5000), 5000u);
  EXPECT_EQ(m.getPosition(), 5000u);
  // getSize() is the capacity, not the count written: one doubling of 4096 gives 8192, enough for
  // 5000.
  EXPECT_EQ(m.getSize(), 8192u);
  EXPECT_EQ(std::string(static_cast<char*>(m.getBuffer()), 5000), data);

  // Doubling 0 stays at 0, so growth from an empty buffer needs a first size of its own. The
  // second write checks that "abc" survives whatever growth follows.
  KxMemoryStream empty(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(empty.isWritable());
  EXPECT_EQ(empty.write("abc", 3), 3u);
  EXPECT_EQ(empty.write("defgh", 5), 5u);
  EXPECT_GT(empty.getSize(), 8u);
  EXPECT_EQ(std::string(static_cast<char*>(empty.getBuffer()), 8), "abcdefgh");

  KxObject* o = KxMemoryStream::DTI.newInstance();
  auto* r = kxCast<KxMemoryStream>(o);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getSize(), 4096u);
  EXPECT_EQ(r->getFlags(), 6u);
  EXPECT_FALSE(r->isReadable());
  EXPECT_TRUE(r->isWritable());
  delete o;
}

TEST(KxMemoryStream, AFixedBufferTakesWhatFits) {
  char buffer[10] = {};
  // The OWNED bit is dropped when the caller brings the memory. This array is on the stack, so the
  // stream must neither free nor regrow it.
  KxMemoryStream m(buffer, sizeof buffer, KxMemoryStream::WRITABLE | KxMemoryStream::OWNED);  // never frees ours
  EXPECT_EQ(m.getFlags(), u32(KxMemoryStream::WRITABLE));
  EXPECT_EQ(m.write("0123456789ABCDE", 15), 10u);
  EXPECT_EQ(m.write("x", 1), 0u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(m.read(buffer, 1), 0u);  // not readable
  m.setSize(100);                    // not owned: no change
  EXPECT_EQ(m.getSize(), 10u);
  m.close();
  EXPECT_FALSE(m.isWritable());
}

TEST(KxMemoryStream, ReadsStopAtTheEnd) {
  const char text[] = "0123456789";
  // The cast is harmless because the stream is opened without WRITABLE. The size of 10 leaves out
  // the terminating NUL.
  KxMemoryStream m(const_cast<char*>(text), 10, KxMemoryStream::READABLE);
  char out[20];
  EXPECT_EQ(m.read(out, 4), 4u);
  EXPECT_EQ(m.read(out, 20), 6u);
  EXPECT_EQ(std::string(out, 6), "456789");
  EXPECT_EQ(m.read(out, 20), 0u);
  // A null buffer makes the stream unreadable whatever size is given, so read returns before
  // touching it.
  KxMemoryStream nothing(nullptr, 10, KxMemoryStream::READABLE);
  EXPECT_FALSE(nothing.isReadable());
  EXPECT_EQ(nothing.read(out, 1), 0u);
}

TEST(KxMemoryStream, SeekStaysInsideTheBuffer) {
  u8 data[100];
  KxMemoryStream m(data, sizeof data, KxMemoryStream::READABLE);
  // The return value and the final position agree except for the unknown origin 7, which returns 0
  // and leaves the position at 30. ORIGIN_END counts backwards, so 10 gives 90 and 200 clamps to
  // 0. A negative offset from the beginning ends at 100, as a large unsigned one would.
  struct Case {
    u32 from;
    s32 offset;
    u32 origin;
    u32 expected, position;
  } cases[] = {
      {0, -1, KxStream::ORIGIN_BEGIN, 100, 100}, {0, 200, KxStream::ORIGIN_END, 0, 0},
      {0, 10, KxStream::ORIGIN_END, 90, 90},     {0, -5, KxStream::ORIGIN_END, 100, 100},
      {95, 10, KxStream::ORIGIN_CURRENT, 100, 100}, {50, -10, KxStream::ORIGIN_CURRENT, 40, 40},
      {30, 5, 7, 0, 30},
  };
  for (const Case& c : cases) {
    // The stream is shared by the rows, so the start position is set anew for each.
    m.seek(s32(c.from), KxStream::ORIGIN_BEGIN);
    EXPECT_EQ(m.seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
    EXPECT_EQ(m.getPosition(), c.position);
    u8 b;
    m.read(&b, 1);  // never past the buffer
  }
}

TEST(KxMemoryStream, SetSizeGrowsAnOwnedBufferKeepingTheWrittenBytes) {
  KxMemoryStream m(16, KxMemoryStream::OWNED, nullptr);
  m.write("keep", 4);
  m.setSize(64);
  EXPECT_EQ(m.getSize(), 64u);
  EXPECT_EQ(std::string(static_cast<char*>(m.getBuffer()), 4), "keep");
  m.setSize(8);  // never shrinks
  EXPECT_EQ(m.getSize(), 64u);
  // With the position back at 0, a regrow that copied only the bytes before the position would
  // lose "keep".
  m.seek(0, KxStream::ORIGIN_BEGIN);
  m.setSize(128);  // what was written after the position stays too
  EXPECT_EQ(std::string(static_cast<char*>(m.getBuffer()), 4), "keep");
}

TEST(KxFileStream, WrapsAFileThatTheCallerOwns) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("f", "0123456789"));
  KxFile file(root.at("f").c_str(), KxFile::READ);
  // The stream takes its abilities from the mode the file was opened with. Closing the stream also
  // closes the file and clears the pointer, while the KxFile object stays with the caller.
  KxFileStream s(&file);
  EXPECT_TRUE(s.isReadable());
  EXPECT_FALSE(s.isWritable());
  EXPECT_TRUE(s.isSeekable());
  EXPECT_FALSE(s.isAsync());
  EXPECT_EQ(s.getSize(), 10u);
  EXPECT_EQ(s.seek(3, KxStream::ORIGIN_BEGIN), 3u);
  // The end origin counts backwards: 10 - 2 = 8, and then 8 - 4 = 4.
  EXPECT_EQ(s.seek(2, KxStream::ORIGIN_END), 8u);
  EXPECT_EQ(s.seek(-4, KxStream::ORIGIN_CURRENT), 4u);
  EXPECT_EQ(s.seek(1, 3), 0u);  // no such origin
  EXPECT_EQ(s.getPosition(), 4u);
  char b[10];
  EXPECT_EQ(s.read(b, 10), 6u);
  EXPECT_EQ(s.write("x", 1), 0u);
  s.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(s.getFile(), nullptr);
  EXPECT_EQ(s.read(b, 1), 0u);

  KxFile async(root.at("f").c_str(), KxFile::READ | KxFile::ASYNC);
  s.setFile(&async);
  EXPECT_TRUE(s.isAsync());
  EXPECT_EQ(s.readAsync(b, 10), 10u);
  // readAsync gives its count before the bytes need be there, so the buffer may be looked at only
  // after wait.
  s.wait();
  EXPECT_EQ(std::string(b, 10), "0123456789");
}

TEST(KxMemoryCachedStream, WritesBlocksBackOnlyBelowTheDataEnd) {
  KxTestFileRoot root;
  const std::string p = root.at("cached.bin");
  // With blocks of 16, the 40 bytes fill blocks 0 and 1 and put 8 bytes in block 2. A block
  // reaches the disk when the position leaves it.
  KxMemoryCachedStream s(p.c_str(), 16);
  EXPECT_EQ(s.getPath(), p.c_str());
  char out[64];
  EXPECT_EQ(s.read(out, 1), 0u);  // nothing cached yet
  std::string data;
  for (int i = 0; i < 40; ++i) data += char('a' + i % 26);
  EXPECT_EQ(s.write(data.data(), 40), 40u);  // crosses two block ends
  EXPECT_EQ(s.getSize(), 40u);
  EXPECT_EQ(root.read("cached.bin").size(), 32u);  // blocks 0 and 1 went back
  EXPECT_EQ(s.seek(0, KxStream::ORIGIN_BEGIN), 0u);  // block 2 goes back: 8 bytes, not 16
  EXPECT_EQ(root.read("cached.bin"), data);
  EXPECT_EQ(s.read(out, 64), 40u);
  EXPECT_EQ(std::string(out, 40), data);
  EXPECT_EQ(s.seek(50, KxStream::ORIGIN_BEGIN), 40u);  // beyond the data: stays
  // 40 - 8 = 32 is the first byte of block 2, so "XY" replaces bytes 32 and 33, and the seek to 0
  // writes that block back.
  EXPECT_EQ(s.seek(8, KxStream::ORIGIN_END), 32u);
  EXPECT_EQ(s.write("XY", 2), 2u);
  EXPECT_EQ(s.seek(0, KxStream::ORIGIN_BEGIN), 0u);
  const std::string changed = data.substr(0, 32) + "XY" + data.substr(34, 6);
  EXPECT_EQ(root.read("cached.bin"), changed);
  s.setSize(20);  // shorter: the position follows
  EXPECT_EQ(s.getSize(), 20u);
  s.seek(0, KxStream::ORIGIN_END);
  EXPECT_EQ(s.getPosition(), 20u);
  EXPECT_EQ(s.read(out, 10), 0u);
  s.close();
  // Shortening the stream to 20 limits what it reads but does not cut the file, which keeps its 40
  // bytes.
  EXPECT_EQ(root.read("cached.bin"), changed);

  KxMemoryCachedStream none;
  EXPECT_EQ(none.write("a", 1), 0u);  // no file, no block size
  KxMemoryCachedStream noBlocks(p.c_str(), 0);
  EXPECT_FALSE(noBlocks.isWritable());
}

TEST(KxClipboardStream, PublishesOnFlush) {
  native::clipboard::init();  // the native start-up takes the pasteboard
  native::clipboard::setText("before");
  {
    // The scope ends before the check, so the destructor is covered as well as flush: neither may
    // publish an empty text.
    KxClipboardStream empty(KxClipboardStream::MODE_WRITE);
    empty.flush();
  }
  EXPECT_EQ(clipboard(), "before");  // nothing written: nothing published
  KxClipboardStream s(KxClipboardStream::MODE_WRITE);  // capacity 0 grows as needed
  EXPECT_EQ(s.write("abc", 3), 3u);
  EXPECT_EQ(clipboard(), "before");
  s.flush();
  EXPECT_EQ(clipboard(), "abc");
  EXPECT_EQ(s.getPosition(), 4u);  // with its NUL
  // The first flush moved the position from 3 to 4 by adding the NUL. A repeated flush must still
  // leave the same text.
  s.flush();
  EXPECT_EQ(clipboard(), "abc");
  std::string longer(5000, 'z');
  KxClipboardStream big(KxClipboardStream::MODE_WRITE, 16);
  EXPECT_EQ(big.write(longer.data(), 5000), 5000u);
  // Closing publishes without an explicit flush, after the buffer has grown from 16 to hold 5000
  // characters.
  big.close();
  char text[6000];
  EXPECT_EQ(native::clipboard::getText(text, sizeof text), 5000u);
  EXPECT_EQ(std::string(text), longer);

  // In read mode the capacity is a limit: the clipboard holds 5000 characters, yet the reader ends
  // after 8.
  KxClipboardStream reader(KxClipboardStream::MODE_READ, 8);
  EXPECT_FALSE(reader.isWritable());
  EXPECT_EQ(reader.write("x", 1), 0u);
  EXPECT_EQ(reader.read(text, 100), 8u);
  EXPECT_EQ(reader.read(text, 100), 0u);
}

TEST(KxStream, RecordsInTheRegistry) {
  for (const char* name : {"KxStream", "KxFileStream", "KxClipboardStream", "KxMemoryStream", "KxMemoryCachedStream",
                           "KxCipherStream"}) {
    const KxDTI* r = KxDTI::findByName(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_TRUE(r->isKindOf(&KxStream::DTI)) << name;
    // Even the base class must be creatable from its record. The instance belongs to the test,
    // which deletes it.
    KxObject* o = r->newInstance();
    ASSERT_NE(o, nullptr) << name;
    EXPECT_NE(kxCast<KxStream>(o), nullptr);
    delete o;
  }
}
