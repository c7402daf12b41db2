// Message files: texts by index and by label, the writer's layout read back,
// bad files refused with nothing kept, and the road through the resource
// manager.
#include "engine/gui/rGUIMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxGmdBuilder.h"

namespace {

using Field = KxGmdBuilder::Field;

// The bytes are taken by value because the stream wants a writable pointer. They are gone on
// return, so a resource that answers afterwards must hold its own copy of the texts.
bool loadBytes(rGUIMessage& m, std::string bytes) {
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return m.load(&stream);
}

// The empty resource a failed load leaves.
void expectEmpty(const rGUIMessage& m) {
  // Missing texts come back as an empty string, not null, so callers can print them unchecked. The
  // label asked for is one that threeLabels() contains, so anything left over from an earlier load
  // would show up here.
  EXPECT_EQ(m.getMessageNum(), 0u);
  EXPECT_EQ(m.getLabelNum(), 0u);
  EXPECT_STREQ(m.getMessage(0), "");
  EXPECT_EQ(m.getIndex("first"), -1);
  EXPECT_EQ(m.findLabel("first"), nullptr);
  EXPECT_EQ(m.getHeaderValue(), -1);
  EXPECT_STREQ(m.getName(), "");
}

// The message in the middle has no label, so label records and messages do not line up: record 1
// is "third" and names message 2.
KxGmdBuilder threeLabels() {
  KxGmdBuilder b;
  b.setName("sample").setHeaderValues(7, 0x1122334455667788ull);
  b.add("first", "The first text.").add("unlabelled").add("third", "<PAGE>The third text.");
  return b;
}

// Reads eight bytes at a byte offset. There is no bounds check, so the offset must come from the
// builder for this same file.
u64 read64(const std::string& file, u32 at) { return kxRead64(reinterpret_cast<const u8*>(file.data()) + at); }

}  // namespace

TEST(rGUIMessage, NewResourceIsEmptyWithItsDefaults) {
  rGUIMessage m;
  EXPECT_EQ(m.getVersion(), rGUIMessage::VERSION);
  EXPECT_STREQ(m.getExtension(), "gmd");
  EXPECT_EQ(m.getAttr(), u32(cResource::ATTR_NATIVE));
  expectEmpty(m);
  EXPECT_STREQ(m.getMessage(-1), "");
  EXPECT_EQ(m.getIndex(nullptr), -1);
}

TEST(rGUIMessage, MessagesAreFoundByIndexAndLabels) {
  rGUIMessage m;
  ASSERT_TRUE(loadBytes(m, threeLabels().build()));
  EXPECT_STREQ(m.getName(), "sample");
  EXPECT_EQ(m.getHeaderValue(), 7);
  EXPECT_EQ(m.getHeaderValue2(), 0x1122334455667788ull);
  ASSERT_EQ(m.getMessageNum(), 3u);
  EXPECT_STREQ(m.getMessage(0), "The first text.");
  EXPECT_STREQ(m.getMessage(1), "unlabelled");
  EXPECT_STREQ(m.getMessage(2), "<PAGE>The third text.");
  EXPECT_STREQ(m.getMessage(3), "");
  EXPECT_STREQ(m.getMessage(-1), "");
  // Three messages but two labels. getIndex() gives the number of the message, 2 for "third", not
  // the number of its label record, which is 1.
  EXPECT_EQ(m.getLabelNum(), 2u);
  EXPECT_EQ(m.getIndex("first"), 0);
  EXPECT_EQ(m.getIndex("third"), 2);
  const rGUIMessage::LABEL* third = m.findLabel("third");
  ASSERT_NE(third, nullptr);
  EXPECT_STREQ(third->name, "third");
  EXPECT_FALSE(third->isShared());
  EXPECT_EQ(m.getIndex("unlabelled"), -1);
  // Labels match by exact case, and neither an empty nor a null label finds the message without
  // one.
  EXPECT_EQ(m.getIndex("Third"), -1);
  EXPECT_EQ(m.getIndex(""), -1);
  EXPECT_EQ(m.getIndex(nullptr), -1);
}

TEST(rGUIMessage, EmptyMessagesSitBetweenTheirNuls) {
  rGUIMessage m;
  // The expected text needs its explicit length of 7, since a plain C string would end at the
  // first NUL.
  const std::string file = KxGmdBuilder().add("A").add("B").add("").add("C").build();
  // 'A', NUL, 'B', NUL, NUL, 'C', NUL.
  EXPECT_EQ(file.substr(KxGmdBuilder::messageTextOffset(file)), std::string("A\0B\0\0C\0", 7));
  ASSERT_TRUE(loadBytes(m, file));
  ASSERT_EQ(m.getMessageNum(), 4u);
  EXPECT_STREQ(m.getMessage(0), "A");
  EXPECT_STREQ(m.getMessage(1), "B");
  EXPECT_STREQ(m.getMessage(2), "");
  EXPECT_STREQ(m.getMessage(3), "C");
  // Past the end the answer looks just like the empty message at index 2. Callers who must tell
  // them apart have to compare with getMessageNum().
  EXPECT_STREQ(m.getMessage(4), "");
}

TEST(rGUIMessage, WithoutLabelsTheFileHasNoRecordsOrBuckets) {
  // The 2 bytes are "n" and its NUL, the 5 are "x", NUL, "yz", NUL. With no label there is nothing
  // between the two blocks.
  const std::string file = KxGmdBuilder().setName("n").add("x").add("yz").build();
  // Header, "n" and its NUL, then straight to the message text.
  EXPECT_EQ(file.size(), rGUIMessage::HEADER_SIZE + 2 + 5);
  EXPECT_EQ(KxGmdBuilder::messageTextOffset(file), rGUIMessage::HEADER_SIZE + 2);
  rGUIMessage m;
  ASSERT_TRUE(loadBytes(m, file));
  EXPECT_STREQ(m.getMessage(1), "yz");
  EXPECT_EQ(m.getIndex("x"), -1);
}

TEST(rGUIMessage, TheWriterLinksRecordZeroAsMinusOneAndChainsABucket) {
  // Two labels in one bucket: the bucket names record 0 (-1), record 0 links record 1.
  std::string second;
  // Tries L0, L1, L2 and so on until one falls into the bucket of "a". The empty string serves as
  // the sign that none was found yet.
  for (u32 i = 0; second.empty(); ++i)
    if (KxGmdBuilder::bucketOf("L" + std::to_string(i)) == KxGmdBuilder::bucketOf("a")) second = "L" + std::to_string(i);
  const std::string file = KxGmdBuilder().add("a", "one").add(second, "two").build();
  // In buckets and links 0 means no record, so record 0 has to be spelled as -1. Other records
  // stand as their plain number, as the link to record 1 shows, and the 0 in record 1 ends the
  // chain.
  EXPECT_EQ(read64(file, KxGmdBuilder::fieldOffset(file, Field::Bucket, KxGmdBuilder::bucketOf("a"))), ~u64(0));
  EXPECT_EQ(read64(file, KxGmdBuilder::fieldOffset(file, Field::LabelNext, 0)), 1u);
  EXPECT_EQ(read64(file, KxGmdBuilder::fieldOffset(file, Field::LabelNext, 1)), 0u);
  // "a" and its NUL take bytes 0 and 1 of the label text, so the second name starts at 2.
  EXPECT_EQ(read64(file, KxGmdBuilder::fieldOffset(file, Field::LabelNameOffset, 1)), 2u);
  rGUIMessage m;
  ASSERT_TRUE(loadBytes(m, file));
  EXPECT_EQ(m.getIndex("a"), 0);
  EXPECT_EQ(m.getIndex(second.c_str()), 1);
}

TEST(rGUIMessage, SharedCrcValuesAreToldApartOnlyByTheNameWhenMarked) {
  // Record 0 ("X") is given the second and third values of "Y" and heads Y's
  // bucket in front of record 1 ("Y").
  u32 c1, c2, c3;
  // The low eight bits of the first value choose the bucket. The second and third are stored in
  // the record and compared during the lookup.
  rGUIMessage::calcLabelCrc("Y", &c1, &c2, &c3);
  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "bit 31 set" : "bit 31 clear");
    KxGmdBuilder b;
    b.add("X", "x text").add("Y", "y text");
    b.breakField(Field::LabelCrc2, c2, 0).breakField(Field::LabelCrc3, c3, 0);
    // This word carries both the message index and the mark in bit 31. Record 0 names message 0,
    // so the mark alone, or a plain 0, is the whole word.
    b.breakField(Field::LabelIndexWord, marked ? rGUIMessage::SHARED_CRC : 0, 0);
    // The bucket gives record 0 as -1 and record 0 links to record 1, so a search for "Y" meets
    // the false match before the real one. With the mark the name is compared, "X" fails and the
    // search goes on. Without it the search stops at record 0.
    b.breakField(Field::LabelNext, 1, 0).breakField(Field::Bucket, ~u64(0), c1 & 0xff);
    rGUIMessage m;
    ASSERT_TRUE(loadBytes(m, b.build()));
    // Unmarked, record 0 matches any name with its three values.
    EXPECT_EQ(m.getIndex("Y"), marked ? 1 : 0);
    EXPECT_STREQ(m.getMessage(m.getIndex("Y")), marked ? "y text" : "x text");
  }
}

TEST(rGUIMessage, SaveWritesBackWhatWasLoaded) {
  const std::string file = threeLabels().build();
  rGUIMessage m;
  ASSERT_TRUE(loadBytes(m, file));
  // This stream owns its buffer and grows from nothing as it is written. The position after save()
  // is therefore the length of the file.
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(m.save(&out));
  EXPECT_EQ(std::string(static_cast<const char*>(out.getBuffer()), out.getPosition()), file);
  // An empty resource writes an empty file that loads.
  rGUIMessage empty;
  KxMemoryStream emptyOut(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(empty.save(&emptyOut));
  rGUIMessage again;
  EXPECT_TRUE(loadBytes(again, std::string(static_cast<const char*>(emptyOut.getBuffer()), emptyOut.getPosition())));
  EXPECT_EQ(again.getMessageNum(), 0u);
}

TEST(rGUIMessage, SaveAnswersWhatTheStreamTook) {
  rGUIMessage m;
  ASSERT_TRUE(loadBytes(m, threeLabels().build()));
  // The strings alone need 68 bytes with their NULs: 7 for the name, 12 for the labels and 49 for
  // the messages. So 64 cannot hold the file, whatever the header takes.
  char small[64];
  KxMemoryStream tooSmall(small, sizeof small, KxMemoryStream::WRITABLE);
  EXPECT_FALSE(m.save(&tooSmall));
  std::string bytes = "read only";
  KxMemoryStream readOnly(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(m.save(&readOnly));
  EXPECT_FALSE(m.save(nullptr));
}

TEST(rGUIMessage, BadFilesFailAndKeepNothing) {
  const std::string good = threeLabels().build();
  const u32 labelText = KxGmdBuilder::labelTextOffset(good) ;
  // The message text follows straight on the label text, so the distance between them is the size
  // of the label text. As a name offset this number is the first one out of range.
  const u32 labelTextSize = KxGmdBuilder::messageTextOffset(good) - labelText;
  struct Case {
    const char* what;
    KxGmdBuilder builder;
  };
  // Starts from a fresh builder each time, so a row differs from the good file by the field it
  // names. The index picks the record or bucket where a field occurs more than once.
  auto broken = [](Field f, u64 v, u32 index = 0) { return threeLabels().breakField(f, v, index); };
  // The good file has records 0 and 1 and three messages. A name length of 3 puts the expected NUL
  // on the "p" of "sample", and link 2 is one past the last record. Link 0x100000000 would turn
  // into 0, the end of a chain, if cut to 32 bits. Record 0 linking to -1 names itself, and a
  // lookup that followed it would never end.
  const Case cases[] = {
      {"magic", broken(Field::Magic, 0x00444d48)},
      {"version", broken(Field::Version, 0x10303)},
      {"name length 0xFFFFFFFF", broken(Field::NameLength, 0xFFFFFFFF)},
      {"name longer than the file", broken(Field::NameLength, 5000)},
      {"name not ended by its NUL", broken(Field::NameLength, 3)},
      {"label count beyond the file", broken(Field::LabelCount, 0x10000000)},
      {"label count 0xFFFFFFFF", broken(Field::LabelCount, 0xFFFFFFFF)},
      {"message text size 0xFFFFFFFF", broken(Field::MessageTextSize, 0xFFFFFFFF)},
      {"label text size beyond the file", broken(Field::LabelTextSize, 0x7FFFFFFF)},
      {"fewer NULs than messages", broken(Field::MessageCount, 4)},
      {"more messages than text bytes", broken(Field::MessageCount, 0xFFFFFFFF)},
      {"messages in an empty text", KxGmdBuilder().breakField(Field::MessageCount, 1)},
      {"label name offset past the label text", broken(Field::LabelNameOffset, labelTextSize, 1)},
      {"label name offset far out", broken(Field::LabelNameOffset, ~u64(0) - 1, 0)},
      {"label name not ended inside the label text", broken(Field::LabelTextSize, labelTextSize - 1)},
      {"link naming no record", broken(Field::LabelNext, 2, 0)},
      {"link far out", broken(Field::LabelNext, 0x100000000ull, 1)},
      {"bucket naming no record", broken(Field::Bucket, 2, KxGmdBuilder::bucketOf("first"))},
      {"bucket chain with a cycle", broken(Field::LabelNext, ~u64(0), 0)},
      {"two records linking each other", broken(Field::LabelNext, 1, 0).breakField(Field::LabelNext, ~u64(0), 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rGUIMessage m;
    ASSERT_TRUE(loadBytes(m, good));  // a failed load also drops what was there
    EXPECT_FALSE(loadBytes(m, c.builder.build()));
    expectEmpty(m);
  }
}

TEST(rGUIMessage, EveryCutOfAGoodFileFails) {
  const std::string good = threeLabels().build();
  // Starts at the empty file and stops one byte short of the full one. The last byte is the NUL of
  // the last message, so even that single byte is needed.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    rGUIMessage m;
    ASSERT_FALSE(loadBytes(m, good.substr(0, cut))) << "cut at " << cut;
    expectEmpty(m);
  }
}

// ---- through the resource manager ----

class rGUIMessageResource : public KxResourceFixture {};

TEST_F(rGUIMessageResource, LoadsFromItsNativeFileAndFailsCleanly) {
  // The file is written with a forward slash and its extension. The request uses a backslash and
  // leaves the extension to the class.
  ASSERT_TRUE(writeNative("ui/msg_eng.gmd", threeLabels().build()));
  cResource* r = mpManager->requestResource(&rGUIMessage::DTI, "ui\\msg_eng", sResource::REQUEST_NOW);
  ASSERT_NE(r, nullptr);
  rGUIMessage* m = kxCast<rGUIMessage>(r);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->getMessage(m->getIndex("third")), "<PAGE>The third text.");
  // Must come before the count at the end of the test, which expects 0 and would otherwise still
  // see this resource.
  r->release();
  // A bad file is reported to the manager: no resource, nothing kept.
  ASSERT_TRUE(writeNative("ui/bad.gmd", threeLabels().breakField(Field::MessageCount, 9).build()));
  EXPECT_EQ(mpManager->requestResource(&rGUIMessage::DTI, "ui\\bad", sResource::REQUEST_NOW), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}
