// Stream request tables read from builder files: source slots, the index map,
// resident and streamed sources, the writer, and files that must be refused.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxStream.h"
#include "tests/engine/sound/StreamFixture.h"

namespace {

using kxtest::StqrBuilder;
using kxtest::streamEntry;

// The tests here share one built sound file, written under two names, and each test describes its
// own table on top of it. A table is either written to disk and requested through the manager by
// load, or read straight from bytes in memory, which lets a failed read be inspected on the object
// itself.
class StreamRequestTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KxResourceFixture::SetUp();
    // The builder is kept beside its bytes because the table's source records are made from both,
    // and the expected loop end is read back from it.
    source = kxtest::loopingSource();
    file = source.build();
    ASSERT_TRUE(writeResource("bgm/song.aac", kxtest::text(file)));
    ASSERT_TRUE(writeResource("bgm/jingle.aac", kxtest::text(file)));
  }
  // Entries 2 and 9 share source 0 as streamed, and entry 4 holds source 1 as resident. The
  // numbers leave gaps, so a lookup of 3 falls between two entries and 10 falls past the last.
  StqrBuilder twoSources() {
    StqrBuilder t;
    t.sources = {kxtest::sourceFor(source, file, "bgm\\song"), kxtest::sourceFor(source, file, "bgm\\jingle")};
    kxtest::StqrEntry resident = streamEntry(4, 1);
    resident.sourceKind = rSoundStreamRequest::KIND_RESIDENT;
    t.entries = {streamEntry(2, 0), resident, streamEntry(9, 0)};
    return t;
  }
  rSoundStreamRequest* load(StqrBuilder& t, const char* name) {
    // Resource names use backslashes while the file is written with forward slashes, so the path
    // is converted but the request keeps the name as given. The caller must release the table it
    // gets.
    std::string file(name);
    for (char& ch : file)
      if (ch == '\\') ch = '/';
    if (!writeResource(file + ".stqr", kxtest::text(t.build()))) return nullptr;
    return static_cast<rSoundStreamRequest*>(
        mpManager->requestResource(&rSoundStreamRequest::DTI, name, sResource::REQUEST_NOW));
  }
  kxtest::CafBuilder source;
  std::vector<u8> file;
};

TEST_F(StreamRequestTest, SlotsTakeTheFirstEntrysKindAndOnlyResidentSourcesLoadWithTheTable) {
  StqrBuilder t = twoSources();
  t.entries.push_back(streamEntry(2, 1));  // a later duplicate number wins
  rSoundStreamRequest* r = load(t, "tables\\music");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->getSourceNum(), 2u);
  rSoundStreamRequest::SourceSlot* song = r->getSourceSlot(0);
  rSoundStreamRequest::SourceSlot* jingle = r->getSourceSlot(1);
  EXPECT_STREQ(song->path, "bgm\\song");
  EXPECT_EQ(song->kind, rSoundStreamRequest::KIND_STREAMED);
  // The streamed slot's flags differ from the resident slot's by 0x100 alone.
  EXPECT_EQ(song->requestFlags, 0x101u);
  // Source 1 is now named by entry 4 as resident and by the added entry 2 as streamed. The slot
  // keeps the kind of the earlier one, although the lookup of number 2 below goes to the later
  // one.
  EXPECT_EQ(jingle->kind, rSoundStreamRequest::KIND_RESIDENT);
  EXPECT_EQ(jingle->requestFlags, 1u);
  EXPECT_EQ(song->channels, 2u);
  EXPECT_EQ(song->loopEnd, *source.loopEnd);
  EXPECT_TRUE(song->isLoop());
  // A streamed source stays unloaded after the read; the getSource call further down brings it in,
  // and a second call returns the same object.
  EXPECT_EQ(song->getLoaded(), nullptr);
  ASSERT_NE(jingle->getLoaded(), nullptr);
  EXPECT_TRUE(jingle->getLoaded()->isInMemory()) << "brought into memory by the set-up";
  EXPECT_EQ(r->findEntry(2)->pSlot, jingle);
  EXPECT_EQ(r->findEntry(9)->pSlot, song);
  EXPECT_EQ(r->findEntry(3), nullptr);
  EXPECT_EQ(r->findEntry(10), nullptr);

  rSoundSource* s = r->getSource(song);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isStreamed());
  EXPECT_EQ(r->getSource(song), s);
  // Nothing plays: the streamed source goes, the resident one stays.
  r->releaseIdleSources();
  EXPECT_EQ(song->getLoaded(), nullptr);
  EXPECT_NE(jingle->getLoaded(), nullptr);
  r->release();
}

TEST_F(StreamRequestTest, ATableWrittenBackReadsTheSameEntriesAndPaths) {
  StqrBuilder t = twoSources();
  // These fields get values of their own so that a writer that dropped them would show; next names
  // entry 9, which exists.
  t.entries[0].fadeTime = 1500;
  t.entries[0].volume = -6.0f;
  t.entries[0].next = 9;
  rSoundStreamRequest* r = load(t, "tables\\music");
  ASSERT_NE(r, nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(r->save(&out));
  const u8* saved = static_cast<const u8*>(out.getBuffer());
  // The write position after save is the length of the table. The bytes are copied into a vector
  // that must outlive the stream reading them.
  std::vector<u8> bytes(saved, saved + out.getPosition());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  rSoundStreamRequest copy;
  ASSERT_TRUE(copy.load(&in));
  ASSERT_EQ(copy.getEntryNum(), r->getEntryNum());
  for (u32 i = 0; i < r->getEntryNum(); ++i) {
    const auto* a = r->getEntry(i);
    const auto* b = copy.getEntry(i);
    // The comparison stops at 104 bytes instead of taking in the whole entry, because pSlot points
    // to a slot of the table that owns the entry.
    EXPECT_EQ(std::memcmp(a, b, 104), 0) << i;
  }
  EXPECT_STREQ(copy.getSourceSlot(1)->path, "bgm\\jingle");
  EXPECT_EQ(copy.findEntry(2)->fadeTime, 1500u);
  r->release();
}

TEST_F(StreamRequestTest, BrokenTablesFailTheReadAndHoldNothing) {
  struct Case {
    const char* name;
    void (*breakIt)(StqrBuilder&);
  };
  // The offset rows follow from the layout: a 32-byte header, then two source records in 80 bytes,
  // then the entries from 112. So 8 lies in the header, 40 in the sources, and 32 + 80 + 8 = 120
  // is eight bytes into the first entry.
  const Case cases[] = {
      {"wrong magic", [](StqrBuilder& t) { t.magic = 0x52515253; }},
      {"version 1", [](StqrBuilder& t) { t.version = 1; }},
      {"the second source named by no entry", [](StqrBuilder& t) { t.entries[1].sourceIndex = 0; }},
      {"a path of 1,023 characters", [](StqrBuilder& t) { t.sources[0].path = std::string(1023, 'a'); }},
      {"a resident source that does not load",
       [](StqrBuilder& t) {
         // Slot 1 is the resident one, so its missing file fails the read itself; a streamed
         // source is not opened until it is asked for.
         t.sources[1].path = "bgm\\absent";
       }},
      {"a source index past the sources", [](StqrBuilder& t) { t.entries[2].sourceIndex = 2; }},
      {"more sources than the file holds", [](StqrBuilder& t) { t.sourceCountField = 40000; }},
      {"more entries than the file holds", [](StqrBuilder& t) { t.entryCountField = 300; }},
      {"the source table past the end", [](StqrBuilder& t) { t.sourceTableField = 1u << 20; }},
      {"the entries inside the header", [](StqrBuilder& t) { t.entryTableField = 8; }},
      {"the entries over the sources", [](StqrBuilder& t) { t.entryTableField = 40; }},
      {"a path offset past the end", [](StqrBuilder& t) { t.pathOffsetField[0] = 1u << 20; }},
      {"a path inside the entries", [](StqrBuilder& t) { t.pathOffsetField[0] = 32 + 80 + 8; }},
      {"the last path without its end", [](StqrBuilder& t) { t.unterminatedLastPath = true; }},
      {"a source class that is no source", [](StqrBuilder& t) { t.sources[0].classId = rSoundStreamRequest::DTI.getId(); }},
  };
  for (const Case& c : cases) {
    // A fresh table for each case keeps one case's damage out of the next.
    StqrBuilder t = twoSources();
    c.breakIt(t);
    // A source class that is no source fails when first played, not at the read.
    const bool readable = std::string(c.name).find("no source") != std::string::npos;
    std::vector<u8> bytes = t.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    rSoundStreamRequest r;
    if (readable) {
      ASSERT_TRUE(r.load(&in)) << c.name;
      EXPECT_EQ(r.getSource(r.getSourceSlot(0)), nullptr) << c.name;
      continue;
    }
    EXPECT_FALSE(r.load(&in)) << c.name;
    // A refused read must leave no half-built table: both counts are zero and a lookup finds
    // nothing, even for a number the file did contain.
    EXPECT_EQ(r.getEntryNum(), 0u) << c.name;
    EXPECT_EQ(r.getSourceNum(), 0u) << c.name;
    EXPECT_EQ(r.findEntry(2), nullptr) << c.name;
  }
  // Every cut of a good file.
  StqrBuilder t = twoSources();
  const std::vector<u8> whole = t.build();
  // The cuts start at 0, an empty stream, and stay below the full size, so the good table itself
  // is not among them.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    KxMemoryStream in(const_cast<u8*>(whole.data()), u32(cut), KxMemoryStream::READABLE);
    rSoundStreamRequest r;
    EXPECT_FALSE(r.load(&in)) << "cut at " << cut;
  }
}

}  // namespace
