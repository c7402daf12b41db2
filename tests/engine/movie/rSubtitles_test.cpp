// The subtitle timing: the search and the off test as the movie unit walks
// them, and the file through its own writer and reader, bad files included.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"

namespace {

using Entries = std::vector<std::pair<s32, s32>>;

// Entries beyond the list keep the 0 they were constructed with, and an on frame of 0 marks the
// end of the table. The list must not be longer than the table, as nothing here checks it.
void fill(rSubtitles& s, const Entries& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    s.mSubtitles[i].mOnFrame = entries[i].first;
    s.mSubtitles[i].mOffFrame = entries[i].second;
  }
}

// Fills the whole table with on frames 10, 20 and so on up to 1280, leaving no end mark. The off
// frame 0 means the entry has no end of its own.
Entries allEntries() {
  Entries e;
  for (s32 i = 0; i < s32(rSubtitles::SUBTITLE_NUM); ++i) e.emplace_back(10 * i + 10, 0);
  return e;
}

// The stream position after saving is the number of bytes written. The length is passed on because
// the data may contain zero bytes, and the copy outlives the stream.
std::string saved(rSubtitles& s) {
  KxMemoryStream out;
  EXPECT_TRUE(s.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The bytes are taken by value, so the stream reads a private copy that lives until the load has
// returned.
bool loads(rSubtitles& s, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return s.load(&in);
}

// A file with one entry more than the resource holds, written as an rSubtitles.
class WideSubtitles : public rSubtitles {
  KX_DECLARE_DTI(WideSubtitles)
 public:
  // The wide array is registered under the name of the base's own array, and the base version is
  // not called, so the writer stores these 129 entries in place of the usual 128.
  void registerProperties(KxPropertyList* list) override {
    list->addArray<KX_PROP_CLASS>("mSubtitles", this, mWide, SUBTITLE_NUM + 1);
  }
  cSubtitles mWide[SUBTITLE_NUM + 1];
};

}  // namespace

KX_DEFINE_DTI(WideSubtitles, rSubtitles, 0);

TEST(rSubtitles, FindSubtitleFollowsTheEntriesUpToTheFrame) {
  const struct {
    const char* what;
    Entries list;
    s32 start, frame, want;
  } cases[] = {
      // Entry 0 is not tested for the end mark: an empty list shows message 0 at once.
      {"empty list from 0", {}, 0, 0, 0},
      {"empty list later", {}, 0, 500, 0},
      {"empty list from 1", {}, 1, 500, -1},
      {"before the first", {{10, 20}, {30, 40}, {50, 0}}, 0, 9, -1},
      {"at the first", {{10, 20}, {30, 40}, {50, 0}}, 0, 10, 0},
      {"between", {{10, 20}, {30, 40}, {50, 0}}, 0, 35, 1},
      {"past the last", {{10, 20}, {30, 40}, {50, 0}}, 0, 900, 2},
      {"next not yet on", {{10, 20}, {30, 40}, {50, 0}}, 1, 29, -1},
      {"next on", {{10, 20}, {30, 40}, {50, 0}}, 1, 30, 1},
      {"at the end mark", {{10, 20}, {30, 40}, {50, 0}}, 3, 900, -1},
      {"first entry 0", {{0, 5}, {8, 0}}, 0, 0, 0},
      {"first entry 0 passed", {{0, 5}, {8, 0}}, 0, 8, 1},
      {"all 128 from 0", allEntries(), 0, 100000, 127},
      {"all 128 from the last", allEntries(), 127, 100000, 127},
      {"past the table", allEntries(), 128, 100000, -1},
      {"negative start", allEntries(), -1, 100000, -1},
  };
  // The answer is the last entry from the start on whose on frame has been reached, or -1. At
  // frame 35 the on frames 10 and 30 are reached and 50 is not, giving 1. From entry 1 at frame 29
  // the first one looked at is not yet on, giving -1. A start outside 0 to 127 gives -1 too.
  for (const auto& c : cases) {
    rSubtitles s;
    fill(s, c.list);
    EXPECT_EQ(s.findSubtitle(c.start, c.frame), c.want) << c.what;
  }
}

TEST(rSubtitles, IsPastOffFrameLooksAtTheEntryBeforeTheIndex) {
  rSubtitles s;
  Entries list = allEntries();
  list[0] = {10, 20};
  list[1] = {30, 0};  // hidden only when the next entry replaces it
  // Gives the last entry an off frame, so that index 128, one past the table, has something to
  // test: it is valid here because it means entry 127.
  list[127] = {2000, 2010};
  fill(s, list);
  const struct {
    s32 index, frame;
    bool want;
  } cases[] = {{0, 100000, false}, {1, 19, false}, {1, 20, true},    {2, 100000, false},
               {128, 2009, false}, {128, 2010, true}, {129, 100000, false}, {-1, 100000, false}};
  // The off frame itself already counts as past: entry 0 ends at 20, so index 1 gives false at 19
  // and true at 20. Indices with no entry before them, and those beyond 128, give false.
  for (const auto& c : cases) EXPECT_EQ(s.isPastOffFrame(c.index, c.frame), c.want) << c.index << " " << c.frame;
}

TEST(rSubtitles, TheWriterAndTheReaderKeepEveryEntry) {
  rSubtitles s;
  fill(s, allEntries());
  // A negative value shows that the sign survives the file as well.
  s.mSubtitles[5].mOffFrame = -7;
  const std::string file = saved(s);
  rSubtitles back;
  ASSERT_TRUE(loads(back, file));
  for (u32 i = 0; i < rSubtitles::SUBTITLE_NUM; ++i) {
    EXPECT_EQ(back.mSubtitles[i].mOnFrame, s.mSubtitles[i].mOnFrame) << i;
    EXPECT_EQ(back.mSubtitles[i].mOffFrame, s.mSubtitles[i].mOffFrame) << i;
  }
  EXPECT_STREQ(back.getExtension(), "sbt");
}

// A refused file leaves every entry as it was.
TEST(rSubtitles, BadFilesAreRefusedWithNothingHalfSet) {
  rSubtitles good;
  fill(good, {{10, 20}, {30, 40}});
  const std::string file = saved(good);
  WideSubtitles wide;
  // The on frames run from 1 to 129, so none of them is an end mark and the extra entry is a real
  // one.
  for (u32 i = 0; i <= rSubtitles::SUBTITLE_NUM; ++i) wide.mWide[i].mOnFrame = s32(i) + 1;
  KxMemoryStream wideOut;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // The object is written under the type of rSubtitles, so the class in the file matches and the
  // entry count is what the reader has to refuse.
  ASSERT_TRUE(serializer.saveXfs(&wideOut, rSubtitles::FILE_VERSION, &wide, KxSerializer::MODE_NORMAL,
                                 &rSubtitles::DTI));
  const std::string wideFile(static_cast<const char*>(wideOut.getBuffer()), wideOut.getPosition());
  std::string padded = file;
  // A good file followed by zeros, one byte over the limit, so its size is the only ground for
  // refusing it.
  padded.resize(rSubtitles::WORK_BUFFER_SIZE + 1, '\0');
  std::string exact = file;
  // Exactly at the limit the file must load, which also shows that zeros after the object do no
  // harm.
  exact.resize(rSubtitles::WORK_BUFFER_SIZE, '\0');
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"empty", "", false},
      {"cut short", file.substr(0, file.size() / 2), false},
      {"not an object file", std::string(64, 'x'), false},
      {"129 entries", wideFile, false},
      {"larger than the work buffer", padded, false},
      {"filling the work buffer", exact, true},
  };
  for (const auto& c : cases) {
    rSubtitles s;
    // Known values from before the load; a refused file must leave them standing.
    fill(s, {{1, 2}});
    EXPECT_EQ(loads(s, c.bytes), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(s.mSubtitles[0].mOnFrame, 1) << c.what;
      // The good file would put 30 here. The wide file starts with 1 just like the preset, so for
      // it this second entry is the telling one: 2 would mean it was partly loaded.
      EXPECT_EQ(s.mSubtitles[1].mOnFrame, 0) << c.what;
    }
  }
}
