/*
 * Saves small object graphs through KxSerializer and loads them back, checking both the exact
 * bytes and the rebuilt objects. The save() and load() helpers wrap memory streams, while Bytes,
 * body(), ref() and file() build images by hand, so the reader can be fed input that the writer
 * would not produce. Loading is tried in two ways: with a null root the serializer creates the
 * object and the test deletes it, and with a given root that object is filled in place. Refusal
 * tests also check that the given root kept its values and that KxSerialCounter::sLive is back
 * where it was, which catches objects left over from a half-read file.
 */
#include "engine/core/KxSerializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "tests/support/KxSerialTestObjects.h"

namespace {

// ---- small classes with hand-checked layouts ----

class DumpChild : public KxObject {
  KX_DECLARE_DTI(DumpChild)
 public:
  // The order of these calls is the order of the values in the file. Values are packed without
  // padding: a DumpChild body has mByte's count (4 bytes), the byte itself, then mValue's count at
  // an odd offset.
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_U8>("mByte", this, &mByte);
    l->addField<KX_PROP_U32>("mValue", this, &mValue);
  }
  u8 mByte = 0;
  u32 mValue = 0;
};

class DumpRoot : public KxObject {
  KX_DECLARE_DTI(DumpRoot)
 public:
  // The root owns its child, so a child must come from new and must not be deleted elsewhere. A
  // test that keeps ownership of the child has to set mpChild to null before the root dies.
  ~DumpRoot() override { delete mpChild; }
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_U32>("mValue", this, &mValue);
    l->addField<KX_PROP_CLASSREF>("mpChild", this, &mpChild);
  }
  u32 mValue = 0;
  KxObject* mpChild = nullptr;
};

// With no registerProperties override there are no entries to store, which gives the smallest
// file: one class record without descriptors and a body that is only its size field.
class Empty : public KxObject {
  KX_DECLARE_DTI(Empty)
};

// The same fields as a file of an older build has them...
class OldShape : public KxObject {
  KX_DECLARE_DTI(OldShape)
 public:
  // Entry names and order mirror NewShape except where the test wants a difference: a renamed
  // entry, a narrower type, a longer array. Changing one side without the other alters what the
  // matching test covers.
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_U32>("mKeep", this, &mKeep);
    l->addField<KX_PROP_U32>("mOldName", this, &mOldName);
    l->addField<KX_PROP_U16>("mWidened", this, &mWidened);
    l->addField<KX_PROP_U32>("mHidden", this, &mHidden);
    l->addField<KX_PROP_U32>("mNoFile", this, &mNoFile);
    l->addArray<KX_PROP_U32>("mArray", this, mArray, 6);
    l->addField<KX_PROP_CSTRING>("mpText", this, &mpText);
    l->addField<KX_PROP_U32>("mAfter", this, &mAfter);
  }
  // Each default is nonzero and differs from NewShape's, so a value that reaches the live object
  // is easy to tell from one that was skipped.
  u32 mKeep = 1, mOldName = 2;
  u16 mWidened = 3;
  u32 mHidden = 4, mNoFile = 6;
  u32 mArray[6] = {10, 11, 12, 13, 14, 15};
  const char* mpText = "from the file";
  u32 mAfter = 5;
};

// ...and as the running program has them now.
class NewShape : public KxObject {
  KX_DECLARE_DTI(NewShape)
 public:
  // The array takes 3 elements here against 6 in OldShape, and mAfter is registered last on
  // purpose: it reads correctly only if everything skipped before it used up exactly its own
  // bytes.
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_U32>("mKeep", this, &mKeep);
    l->addField<KX_PROP_U32>("mNewName", this, &mNewName);
    l->addField<KX_PROP_U32>("mWidened", this, &mWidened);
    l->addField<KX_PROP_U32>("mHidden", this, &mHidden, KX_PROP_NO_SAVE);
    l->addField<KX_PROP_U32>("mNoFile", this, &mNoFile, KX_PROP_NO_FILE);
    l->addArray<KX_PROP_U32>("mArray", this, mArray, 3);
    l->addField<KX_PROP_CSTRING>("mpText", this, &mpText);
    l->addField<KX_PROP_U32>("mAfter", this, &mAfter);
  }
  u32 mKeep = 0, mNewName = 0, mWidened = 0, mHidden = 0, mNoFile = 0;
  u32 mArray[3] = {};
  const char* mpText = "live";
  u32 mAfter = 0;
};

// An embedded object and a field after it.
class Holder : public KxObject {
  KX_DECLARE_DTI(Holder)
 public:
  // The embedded object lives inside the Holder and is not freed separately, while mpRef is a heap
  // object that the destructor deletes. mAfter stands behind the two entries whose values can be
  // skipped, to show that reading goes on at the right byte.
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_CLASS>("mEmbedded", this, &mEmbedded);
    l->addField<KX_PROP_PROPERTY>("mEntry", this, &mEntry);
    l->addField<KX_PROP_U32>("mAfter", this, &mAfter);
    l->addField<KX_PROP_CLASSREF>("mpRef", this, &mpRef);
  }
  ~Holder() override { delete mpRef; }
  SerialLeaf mEmbedded;
  KxProperty mEntry{};
  u32 mAfter = 0;
  KxObject* mpRef = nullptr;
};

// One u32 entry per flag combination that the modes test.
class Flagged : public KxObject {
  KX_DECLARE_DTI(Flagged)
 public:
  void registerProperties(KxPropertyList* l) override {
    // Entry i pairs kNames[i] with kFlags[i] and mValue[i], so the three arrays must keep the same
    // length and order. The mode table in the test uses the same five positions.
    for (u32 i = 0; i < 5; ++i) l->addField<KX_PROP_U32>(kNames[i], this, &mValue[i], kFlags[i]);
  }
  static constexpr const char* kNames[5] = {"plain", "config", "configAlso", "noFile", "noSave"};
  static constexpr u16 kFlags[5] = {0, KX_PROP_CONFIG, KX_PROP_CONFIG | KX_PROP_CONFIG_ALSO, KX_PROP_NO_FILE,
                                    KX_PROP_NO_SAVE};
  u32 mValue[5] = {};
};

// Each class that uses KX_DECLARE_DTI needs its definition here. The tests use the resulting DTI
// objects both to take class ids for hand-made files and to pass a root class to the serializer.
KX_DEFINE_DTI(DumpChild, KxObject, 0);
KX_DEFINE_DTI(DumpRoot, KxObject, 0);
KX_DEFINE_DTI(Empty, KxObject, 0);
KX_DEFINE_DTI(OldShape, KxObject, 0);
KX_DEFINE_DTI(NewShape, KxObject, 0);
KX_DEFINE_DTI(Holder, KxObject, 0);
KX_DEFINE_DTI(Flagged, KxObject, 0);

// ---- helpers ----

std::string save(KxObject* root, u16 version = 1, u32 mode = 0, const KxDTI* rootClass = nullptr,
                 bool* ok = nullptr) {
  // An empty string stands for a failed save. It cannot be mistaken for a result, because even the
  // smallest file has a 24-byte header. Pass ok when the test needs the return value itself.
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer s;
  const bool saved = s.saveXfs(&out, version, root, mode, rootClass);
  if (ok) *ok = saved;
  // The stream's position after the save is the length of the file, since writing began at 0. The
  // buffer is copied into the string before the stream goes out of scope.
  return saved ? std::string(static_cast<char*>(out.getBuffer()), out.getPosition()) : std::string();
}

// The const_cast is there only to fit the stream's parameter, as the stream is opened for reading.
// With a null root a successful load returns a new object that the caller must delete; with a root
// it returns that same pointer. Null means the file was refused.
KxObject* load(const std::string& bytes, u16 version, KxObject* root, const KxDTI* base = nullptr) {
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  KxSerializer s;
  return s.loadXfs(&in, version, root, base);
}

// Little-endian bytes, written out by hand.
struct Bytes {
  // The number methods copy the value's own memory, so the bytes come out little-endian only on a
  // little-endian machine. Each method returns the object itself, so that a whole body can be
  // written as one chain.
  std::string s;
  Bytes& u8_(u8 v) { return raw(&v, 1); }
  Bytes& u16_(u16 v) { return raw(&v, 2); }
  Bytes& u32_(u32 v) { return raw(&v, 4); }
  Bytes& u64_(u64 v) { return raw(&v, 8); }
  // The terminating zero is written too, as the format expects. A test that wants a text without
  // its end uses raw() with the shorter length.
  Bytes& text(const char* t) { return raw(t, std::strlen(t) + 1); }
  Bytes& zeros(size_t n) {
    s.append(n, '\0');
    return *this;
  }
  Bytes& raw(const void* p, size_t n) {
    s.append(static_cast<const char*>(p), n);
    return *this;
  }
  Bytes& add(const std::string& more) {
    s += more;
    return *this;
  }
};

// A body: its size (with the size field) and its content.
std::string body(const std::string& content) { return Bytes().u64_(8 + content.size()).add(content).s; }
// Bit 0 says that a body follows, bits 1 to 15 hold the class index and the upper half the object
// index. ref(1, 1, true) is 0x10000 | 2 | 1 = 0x00010003. A null reference is written as 0xfffe,
// which has bit 0 clear and so has no body after it.
u32 ref(u32 object, u32 classIndex, bool withBody) { return (object << 16) | (classIndex << 1) | (withBody ? 1 : 0); }

// A whole file from classes (id and descriptors) and the objects' bytes.
struct Descriptor {
  std::string name;
  u8 type;
  // The size as the file states it, which need not be the size of the type. Tests set it wrong on
  // purpose, such as 8 for a u32.
  u16 size;
  u8 flags = 0;
};
struct ClassEntry {
  u32 id;
  std::vector<Descriptor> properties;
};
// Builds header, class offsets, class records, name pool and objects, in that order. objectCount
// and the objects' bytes are taken as given and not checked against each other. Unlike the
// serializer, it gives a name used by two classes two pool entries, so its output can differ from
// a saved file with the same content.
std::string file(u16 version, u32 objectCount, const std::vector<ClassEntry>& classes, const std::string& objects) {
  std::string pool;
  std::vector<std::vector<u32>> names;
  // First the offset array, then 16 bytes per class plus 80 per descriptor. One class with two
  // descriptors gives 8 + 16 + 160 = 184, which is also where the name pool starts.
  u32 table = u32(classes.size()) * 8;
  for (const ClassEntry& c : classes) table += 16 + 80 * u32(c.properties.size());
  for (const ClassEntry& c : classes) {
    names.emplace_back();
    for (const Descriptor& d : c.properties) {
      names.back().push_back(u32(pool.size()));
      pool += d.name;
      pool += '\0';
    }
  }
  while (pool.size() % 4) pool += '\0';
  Bytes b;
  // The length 4 takes in the literal's terminating zero. The header adds up to 24 bytes, and its
  // last field is the size of everything between the header and the first object, pool padding
  // included.
  b.raw("XFS", 4).u16_(15).u16_(version).u32_(objectCount).u32_(0).u32_(u32(classes.size())).u32_(table + u32(pool.size()));
  // Offsets count from the end of the header, not from the start of the file, so the first class
  // lies right behind the offset array.
  u32 offset = u32(classes.size()) * 8;
  for (const ClassEntry& c : classes) {
    b.u64_(offset);
    offset += 16 + 80 * u32(c.properties.size());
  }
  for (size_t i = 0; i < classes.size(); ++i) {
    b.u64_(classes[i].id).u32_(u32(classes[i].properties.size())).u32_(0);
    for (size_t k = 0; k < classes[i].properties.size(); ++k) {
      const Descriptor& d = classes[i].properties[k];
      // The name offset is the pool's start plus the name's place in it. The next word packs type,
      // flags and size from the low byte up: type 6 with size 4 gives 0x00040006. With the zeros a
      // descriptor fills 80 bytes, the number that the offsets above rely on.
      b.u64_(table + names[i][k]).u32_(d.type | (u32(d.flags) << 8) | (u32(d.size) << 16)).u32_(0).zeros(64);
    }
  }
  return b.add(pool).add(objects).s;
}

// Copying with memcpy avoids an unaligned read, as fields after a one-byte value can start at any
// address. The caller must make sure that four bytes exist at that offset.
u32 u32At(const std::string& s, size_t at) {
  u32 v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void put32(std::string* s, size_t at, u32 v) { std::memcpy(s->data() + at, &v, 4); }
void put64(std::string* s, size_t at, u64 v) { std::memcpy(s->data() + at, &v, 8); }

// A root with a child, whose file is written out by hand below.
std::string dumpFile(DumpRoot* root) {
  root->mValue = 7;
  auto* child = new DumpChild;
  child->mByte = 3;
  child->mValue = 5;
  // Freeing the earlier child makes a second call on the same root possible without a leak. The
  // file is saved with data version 2, so it has to be loaded with 2 as well.
  delete root->mpChild;
  root->mpChild = child;
  return save(root, 2);
}

}  // namespace

// ---- the form of the file ----

TEST(KxSerializerXfs, ASmallGraphIsWrittenByteForByteAsLaidOut) {
  DumpRoot root;
  const std::string got = dumpFile(&root);

  // Pool: "mValue" (shared by both classes), "mpChild", "mByte": 21 bytes, padded to 24.
  Bytes want;
  // The block holds two 8-byte class offsets, two class records of 16 + 2 * 80 = 176 bytes and the
  // 24-byte pool, 392 in all.
  want.raw("XFS", 4).u16_(15).u16_(2).u32_(2).u32_(0).u32_(2).u32_(16 + 176 + 176 + 24);
  want.u64_(16).u64_(16 + 176);
  // 368 is 16 + 176 + 176, the pool's start inside the block. Callers pass only the offset within
  // the pool: "mpChild" is at 7, behind the six letters and the zero of "mValue".
  auto descriptor = [&](u64 name, u32 word) { want.u64_(368 + name).u32_(word).u32_(0).zeros(64); };
  want.u64_(DumpRoot::DTI.getId()).u32_(2).u32_(0);
  descriptor(0, 0x00040006);   // mValue: u32, size 4
  descriptor(7, 0x00080002);   // mpChild: classref, size 8
  want.u64_(DumpChild::DTI.getId()).u32_(2).u32_(0);
  descriptor(15, 0x00010004);  // mByte: u8, size 1
  descriptor(0, 0x00040006);   // mValue again, the same pool entry
  want.raw("mValue\0mpChild\0mByte\0\0\0\0", 24);
  want.u32_(0x00000001);       // object 0, class 0, with a body
  // 45 counts the size field (8), count and value of mValue (4 + 4), count and reference of
  // mpChild (4 + 4) and the child's whole body (21). The child's reference is the next word
  // written.
  want.u64_(45).u32_(1).u32_(7).u32_(1);
  want.u32_(0x00010003);       // object 1, class 1, with a body
  // 21 is the size field (8), a count and one byte (5) and a count and a u32 (8).
  want.u64_(21).u32_(1).u8_(3).u32_(1).u32_(5);
  EXPECT_EQ(got, want.s);

  // A null reference: count 1 and 0xfffe, and one object in the header.
  DumpRoot alone;
  const std::string none = save(&alone, 2);
  EXPECT_EQ(u32At(none, 8), 1u);
  // The file ends with the root's last entry, so its final 8 bytes are the count and the reference
  // of mpChild.
  EXPECT_EQ(none.substr(none.size() - 8), Bytes().u32_(1).u32_(0xfffe).s);
}

TEST(KxSerializerXfs, ARootWithoutPropertiesIsHeaderOneEntryAndAnEmptyBody) {
  Empty root;
  const std::string got = save(&root, 0);
  Bytes want;
  // The block is 24 bytes here: one 8-byte offset and a 16-byte class record with no descriptors
  // or names.
  want.raw("XFS", 4).u16_(15).u16_(0).u32_(1).u32_(0).u32_(1).u32_(24);
  want.u64_(8).u64_(Empty::DTI.getId()).u32_(0).u32_(0);
  want.u32_(1).u64_(8);
  EXPECT_EQ(got, want.s);
  Empty back;
  EXPECT_EQ(load(got, 0, &back), &back);
}

TEST(KxSerializerXfs, ModesChooseEntriesByTheirFlags) {
  // Which of plain, config, configAlso, noFile, noSave each mode writes.
  const struct {
    u32 mode;
    bool written[5];
  } cases[] = {
      {0, {true, false, true, false, false}},
      {1, {false, true, true, false, false}},
      {3, {true, true, true, false, false}},
  };
  for (const auto& c : cases) {
    Flagged source;
    // The values differ from the 0 that the target starts with, so finding 100 + i in the loaded
    // object proves that the entry was written, and anything else that it was not.
    for (u32 i = 0; i < 5; ++i) source.mValue[i] = 100 + i;
    Flagged back;
    ASSERT_EQ(load(save(&source, 1, c.mode), 1, &back), &back);
    for (u32 i = 0; i < 5; ++i)
      EXPECT_EQ(back.mValue[i] == 100 + i, c.written[i]) << "mode " << c.mode << " " << Flagged::kNames[i];
  }
}

TEST(KxSerializerXfs, TheSelecterStoresItsClassByNameAlone) {
  KxDtiSelecter selecter;
  selecter.select(&SerialChain::DTI);
  const std::string bytes = save(&selecter);
  // Behind the 24-byte header come one class offset (8) and the class id (8), so the descriptor
  // count of the first class is at 40.
  EXPECT_EQ(u32At(bytes, 24 + 8 + 8), 1u);  // one descriptor: "EditDtiName"
  KxDtiSelecter back;
  ASSERT_EQ(load(bytes, 1, &back), &back);
  EXPECT_EQ(back.getSelected(), &SerialChain::DTI);
}

// ---- round trips ----

TEST(KxSerializerXfs, EveryTypeArraysObjectsAndLinksComeBack) {
  // Taken before any object of this test exists. The inner scope ends before the counter is read
  // again, so the objects on the stack are gone by then too.
  const s32 live = KxSerialCounter::sLive;
  {
    SerialAll source;
    source.fill(3);
    const std::string bytes = save(&source);
    ASSERT_FALSE(bytes.empty());
    // Root, embedded leaf, child, shared leaf, list, three leaves, selecter.
    EXPECT_EQ(u32At(bytes, 8), 9u);

    SerialAll back;
    ASSERT_EQ(load(bytes, 1, &back), &back);
    EXPECT_EQ(save(&back), bytes);  // every value the file holds, nested objects too
    EXPECT_EQ(back.mpShared, back.mpSharedAgain);
    EXPECT_EQ(back.mpBack, &back);
    auto* child = kxCast<SerialDerivedLeaf>(back.mpChild);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->mExtra, -3);
    ASSERT_EQ(back.mpList->length(), 3u);
    EXPECT_TRUE(back.mpList->get(1)->getDTI() == &SerialLeaf::DTI);
    EXPECT_EQ(back.mSelecter.getSelected(), &SerialLeaf::DTI);
    EXPECT_EQ(back.mEntry.getOwner(), &back);
    EXPECT_STREQ(back.mEntry.getName(), "mU32");
    EXPECT_EQ(back.mPair, source.mPair);
    EXPECT_STREQ(back.mpText, "fixed");
    EXPECT_EQ(back.mNotSaved, 0u);
    EXPECT_EQ(back.mNotInFile, 0u);
    EXPECT_EQ(back.mConfig, 0u);
    EXPECT_EQ(back.mConfigAlso, 14u);

    // Created from the file: the same graph again.
    KxObject* made = load(bytes, 1, nullptr);
    // A null root makes the serializer pick the class from the file's own record. The new object
    // must save to the same bytes and belongs to the test.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), &SerialAll::DTI);
    EXPECT_EQ(save(made), bytes);
    delete made;
  }
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

TEST(KxSerializerXfs, AccessorEntriesComeBackThroughTheirSetters) {
  SerialAccessors source;
  source.fill(5);
  const std::string bytes = save(&source);
  SerialAccessors back;
  ASSERT_EQ(load(bytes, 1, &back), &back);
  EXPECT_EQ(save(&back), bytes);
  EXPECT_EQ(back.mCount, 3u);
  EXPECT_EQ(back.mValues[2], 6.0f);
  EXPECT_EQ(back.mMatrix33.row[2].x, 5.0f);
  EXPECT_EQ(back.mMatrix33.row[2].z, 1.0f);
  ASSERT_NE(kxCast<SerialLeaf>(back.mpChild), nullptr);
  EXPECT_STREQ(static_cast<SerialLeaf*>(back.mpChild)->mName.c_str(), "accessor child");
  // The update routine follows the wave read.
  KxOscillator expected = source.mOscillator;
  back.mOscillator.update(1.0f);
  expected.update(1.0f);
  EXPECT_EQ(back.mOscillator.mValue, expected.mValue);
}

TEST(KxSerializerXfs, AnOwningArrayIsRefilledAndItsOldElementsDeleted) {
  SerialAll source;
  source.fill(1);
  const std::string bytes = save(&source);
  SerialAll target;
  // The target starts with other values and three elements of its own. Saving it at the end must
  // give the source's bytes, so nothing stored may survive from this first filling.
  target.fill(2);
  ASSERT_EQ(load(bytes, 1, &target), &target);
  // The three old leaves went with the resize; three new ones came from the file.
  EXPECT_EQ(target.mpList->length(), 3u);
  EXPECT_EQ(static_cast<SerialLeaf*>(target.mpList->get(2))->mByte, 2);
  EXPECT_EQ(save(&target), bytes);
}

TEST(KxSerializerXfs, DeepChainsUpToTheWritersNestingLimit) {
  // Builds a linked list of the given length with mValue counting up from 1 after the head. Each
  // link is written inside the body of the one before, so the length is also the nesting depth.
  auto chain = [](u32 length) {
    auto* head = new SerialChain;
    SerialChain* at = head;
    for (u32 i = 1; i < length; ++i) {
      auto* next = new SerialChain;
      next->mValue = i;
      at->mpNext = next;
      at = next;
    }
    return head;
  };
  SerialChain* ok = chain(KxSerializer::BODY_DEPTH_MAX);
  bool saved = false;
  const std::string bytes = save(ok, 1, 0, nullptr, &saved);
  EXPECT_TRUE(saved);
  KxObject* back = load(bytes, 1, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(save(back), bytes);
  delete back;
  delete ok;

  SerialChain* deep = chain(KxSerializer::BODY_DEPTH_MAX + 1);
  // saved still holds true from the longest allowed chain, so the check below passes only if this
  // call reports the failure itself.
  save(deep, 1, 0, nullptr, &saved);
  EXPECT_FALSE(saved);
  delete deep;
}

TEST(KxSerializerXfs, AShortWriteFailsTheSave) {
  SerialAll source;
  source.fill(1);
  const std::string bytes = save(&source);
  // The sizes stop the writer before the first byte, just past the 24-byte header, in the middle
  // of the file and one byte before its end.
  for (size_t room : {size_t(0), size_t(30), bytes.size() / 2, bytes.size() - 1}) {
    // The spare byte gives the stream a real buffer even when room is 0. The stream is told only
    // about room bytes.
    std::string buffer(room + 1, '\0');
    KxMemoryStream out(buffer.data(), u32(room), KxMemoryStream::WRITABLE);
    KxSerializer s;
    EXPECT_FALSE(s.saveXfs(&out, 1, &source, 0, nullptr)) << room;
  }
  KxMemoryStream readOnly(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  KxSerializer s;
  EXPECT_FALSE(s.saveXfs(&readOnly, 1, &source, 0, nullptr));
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(s.saveXfs(&out, 1, nullptr, 0, nullptr));  // no root, no file
}

TEST(KxSerializerXfs, AnImageInsideALargerFileUsesTheCallersWriterAndReader) {
  DumpRoot root;
  dumpFile(&root);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    // Four foreign bytes before the image make it start at 4 instead of 0. The value written after
    // it shows whether the reader stopped exactly at the image's end.
    w.writeU32(0xabcdef01);
    KxSerializer s;
    ASSERT_TRUE(s.writeXfs(&w, 2, &root, 0, nullptr));
    w.writeU32(0x12345678);
  }
  KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  EXPECT_EQ(r.readU32(), 0xabcdef01u);
  DumpRoot back;
  KxSerializer s;
  ASSERT_EQ(s.readXfs(&r, 2, &back), &back);
  EXPECT_EQ(static_cast<DumpChild*>(back.mpChild)->mValue, 5u);
  EXPECT_EQ(r.readU32(), 0x12345678u);  // the load stops at the root's end
}

// ---- matching the running program's classes ----

TEST(KxSerializerXfs, PropertiesTheLiveClassLacksOrChangedAreSkipped) {
  // An old build's object, filed under the new class's id.
  OldShape old;
  // The last argument files the object under NewShape's id while the descriptors still come from
  // OldShape::registerProperties. Without it the file would name a class that does not fit the
  // live root.
  const std::string bytes = save(&old, 1, 0, &NewShape::DTI);
  NewShape live;
  // Values that occur nowhere in OldShape, so an entry that should be skipped but is read shows up
  // at once.
  live.mNewName = 20;
  live.mWidened = 30;
  live.mHidden = 40;
  live.mNoFile = 60;
  const char* text = live.mpText;
  ASSERT_EQ(load(bytes, 1, &live), &live);
  EXPECT_EQ(live.mKeep, 1u);
  EXPECT_EQ(live.mNewName, 20u);  // another name: skipped
  EXPECT_EQ(live.mWidened, 30u);  // u16 in the file, u32 now: skipped as two bytes
  EXPECT_EQ(live.mHidden, 40u);   // not stored by the live class: never bound
  EXPECT_EQ(live.mNoFile, 60u);   // nor kept out of files
  EXPECT_EQ(live.mArray[0], 10u);
  EXPECT_EQ(live.mArray[2], 12u);  // three of six, the rest skipped
  EXPECT_EQ(live.mpText, text);    // a pointer field never takes text
  EXPECT_EQ(live.mAfter, 5u);
}

TEST(KxSerializerXfs, AValueWhoseSizeDiffersFromTheLiveTypeIsSkipped) {
  const std::string objects =
      Bytes().u32_(1).add(body(Bytes().u32_(1).u64_(0x1111111122222222ull).u32_(1).u32_(9).s)).s;
  // The file claims 8 bytes for mKeep although the type is u32, and the body really holds 8 bytes
  // there. Reading only 4 would take the rest of mKeep for mAfter's count.
  const std::string bytes =
      file(1, 1, {{NewShape::DTI.getId(), {{"mKeep", KX_PROP_U32, 8}, {"mAfter", KX_PROP_U32, 4}}}}, objects);
  NewShape live;
  ASSERT_EQ(load(bytes, 1, &live), &live);
  EXPECT_EQ(live.mKeep, 0u);
  EXPECT_EQ(live.mAfter, 9u);
}

TEST(KxSerializerXfs, ABodyThatWouldNotMatchItsClassEntryFailsTheSave) {
  // The record names the root SerialLeaf; a real SerialLeaf below it would
  // be written against the root's descriptors.
  DumpRoot root;
  auto* leaf = new SerialLeaf;
  root.mpChild = leaf;
  bool saved = true;
  save(&root, 1, 0, &SerialLeaf::DTI, &saved);
  EXPECT_FALSE(saved);
  // Taking the leaf away shows that the rest of the object can be saved under the foreign record,
  // so the leaf's class was the cause of the failure. It also keeps the root's destructor from
  // deleting the leaf, which the test frees itself.
  root.mpChild = nullptr;
  EXPECT_FALSE(save(&root, 1, 0, &SerialLeaf::DTI).empty());
  delete leaf;
}

TEST(KxSerializerXfs, ABoolFieldTakesOnlyZeroOrOne) {
  const std::string bytes = file(1, 1, {{SerialAll::DTI.getId(), {{"mBool", KX_PROP_BOOL, 1}}}},
                                 Bytes().u32_(1).add(body(Bytes().u32_(1).u8_(0x5a).s)).s);
  SerialAll target;
  ASSERT_EQ(load(bytes, 1, &target), &target);
  u8 stored;
  // The raw byte is compared, because reading a bool that holds a byte other than 0 or 1 is
  // undefined. The file's 0x5a must have become 1.
  std::memcpy(&stored, &target.mBool, 1);
  EXPECT_EQ(stored, 1);
}

TEST(KxSerializerXfs, ClassesMustFitTheRootTheCallerGivesOrExpects) {
  SerialLeaf leaf;
  leaf.mByte = 8;
  leaf.mName = "leaf";
  const std::string bytes = save(&leaf);
  SerialDerivedLeaf derived;
  SerialChain other;
  // Counted after the three local objects are built, so only what the loads create and leave
  // behind can change it.
  const s32 live = KxSerialCounter::sLive;

  // The file's class is a base of the given root's: filled.
  derived.mExtra = 4;
  ASSERT_EQ(load(bytes, 1, &derived), &derived);
  EXPECT_EQ(derived.mByte, 8);
  EXPECT_EQ(derived.mExtra, 4);

  other.mValue = 6;  // unrelated: refused and left as it was
  EXPECT_EQ(load(bytes, 1, &other), nullptr);
  EXPECT_EQ(other.mValue, 6u);

  EXPECT_EQ(load(bytes, 1, nullptr, &SerialDerivedLeaf::DTI), nullptr);  // not of the expected base
  KxObject* made = load(bytes, 1, nullptr, &SerialLeaf::DTI);
  ASSERT_NE(made, nullptr);
  delete made;
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

TEST(KxSerializerXfs, AnEmbeddedObjectOfAnotherClassIsSkippedWhole) {
  // mEmbedded is a SerialLeaf; the file gives a SerialChain's body there.
  const u32 leaf = 1, chain = 2;
  // Object 0 is the Holder. Object 1 is a chain with its own body (77 and a null link), given
  // where a leaf is embedded. Next come the entry's null owner, a type byte and the name "x", then
  // 123, and last a reference to object 2 without a body.
  const std::string objects =
      Bytes().u32_(ref(0, 0, true))
          .add(body(Bytes()
                        .u32_(1).u32_(ref(1, chain, true)).add(body(Bytes().u32_(1).u32_(77).u32_(1).u32_(0xfffe).s))
                        .u32_(1).u32_(0xfffe).u8_(0).text("x")
                        .u32_(1).u32_(123)
                        .u32_(1).u32_(ref(2, leaf, false))
                        .s))
          .s;
  const std::string bytes = file(1, 3,
                                 {{Holder::DTI.getId(),
                                   {{"mEmbedded", KX_PROP_CLASS, 8},
                                    {"mEntry", KX_PROP_PROPERTY, 112},
                                    {"mAfter", KX_PROP_U32, 4},
                                    {"mpRef", KX_PROP_CLASSREF, 8}}},
                                  {SerialLeaf::DTI.getId(), {}},
                                  {SerialChain::DTI.getId(), {{"mValue", KX_PROP_U32, 4}, {"mpNext", KX_PROP_CLASSREF, 8}}}},
                                 objects);
  Holder h;
  h.mEmbedded.mByte = 5;
  const s32 live = KxSerialCounter::sLive;
  ASSERT_EQ(load(bytes, 1, &h), &h);
  EXPECT_EQ(h.mEmbedded.mByte, 5);
  // A property value without an owner still used up its type byte and name.
  EXPECT_EQ(h.mAfter, 123u);
  // A reference the file never gives a body: a new object of its class.
  ASSERT_NE(h.mpRef, nullptr);
  EXPECT_EQ(h.mpRef->getDTI(), &SerialLeaf::DTI);
  // Only the leaf behind mpRef was added. The skipped chain left no object, and the embedded leaf
  // was already counted when live was taken.
  EXPECT_EQ(KxSerialCounter::sLive, live + 1);
}

TEST(KxSerializerXfs, AnObjectFieldTakesOnlyItsClassOrADerivedOne) {
  // Written under SerialTyped's record, so the file says a SerialTyped holds them.
  const struct {
    const char* what;
    std::function<void(SerialUntyped*)> fill;
    bool loads;
  } cases[] = {
      {"its own class",
       [](SerialUntyped* u) {
         u->mpLeaf = new SerialLeaf;
         u->mpLeaves[1] = new SerialLeaf;
       },
       true},
      {"a derived class",
       [](SerialUntyped* u) {
         u->mpLeaf = new SerialDerivedLeaf;
         u->mpLeaves[0] = new SerialDerivedLeaf;
       },
       true},
      {"a foreign class in a single field", [](SerialUntyped* u) { u->mpLeaf = new SerialChain; }, false},
      {"a foreign class in an array", [](SerialUntyped* u) { u->mpLeaves[1] = new SerialChain; }, false},
      {"a foreign object the file gave before", [](SerialUntyped* u) { u->mpAny = u->mpLeaf = new SerialChain; },
       false},
  };
  auto classOf = [](const KxObject* o) { return o ? o->getDTI() : nullptr; };
  for (const auto& c : cases) {
    SerialUntyped source;
    source.mValue = 7;
    c.fill(&source);
    // SerialUntyped's fields are saved under SerialTyped's id, which makes a file whose mpLeaf or
    // mpLeaves can hold a class that a real SerialTyped does not take.
    const std::string bytes = save(&source, 1, 0, &SerialTyped::DTI);
    ASSERT_FALSE(bytes.empty()) << c.what;
    // Taken while the source and its objects are alive. They are still alive at the check after
    // the inner scope, so they cancel out.
    const s32 live = KxSerialCounter::sLive;
    {
      KxObject* made = load(bytes, 1, nullptr);
      EXPECT_EQ(made != nullptr, c.loads) << c.what;
      if (auto* typed = kxCast<SerialTyped>(made)) {
        EXPECT_EQ(classOf(typed->mpLeaf), classOf(source.mpLeaf)) << c.what;
        EXPECT_EQ(classOf(typed->mpLeaves[0]), classOf(source.mpLeaves[0])) << c.what;
        EXPECT_EQ(classOf(typed->mpLeaves[1]), classOf(source.mpLeaves[1])) << c.what;
      }
      delete made;
      // The same file is now read into an existing object. A refusal must leave all of it alone,
      // including mValue and mpAny, which are not what the file is refused for.
      SerialTyped target;
      target.mValue = 99;
      EXPECT_EQ(load(bytes, 1, &target) == &target, c.loads) << c.what;
      if (!c.loads) {
        EXPECT_EQ(target.mValue, 99u) << c.what;
        EXPECT_EQ(target.mpAny, nullptr) << c.what;
        EXPECT_EQ(target.mpLeaf, nullptr) << c.what;
        EXPECT_EQ(target.mpLeaves[1], nullptr) << c.what;
      }
    }
    EXPECT_EQ(KxSerialCounter::sLive, live) << c.what;
  }

  // Inside an object that reading creates: mpAny holds a SerialTyped whose
  // mpLeaf is a SerialChain.
  const u32 chain = 1;
  // Object 1 sits in mpAny and has a null mpAny and a chain in its own mpLeaf. The wrong class is
  // thus found one level down, when the outer object has nothing wrong in itself.
  const std::string objects =
      Bytes().u32_(ref(0, 0, true))
          .add(body(Bytes()
                        .u32_(1).u32_(ref(1, 0, true))
                        .add(body(Bytes().u32_(1).u32_(0xfffe).u32_(1).u32_(ref(2, chain, true)).add(body("")).s))
                        .u32_(1).u32_(0xfffe)
                        .s))
          .s;
  const std::string nested = file(1, 3,
                                  {{SerialTyped::DTI.getId(), {{"mpAny", KX_PROP_CLASSREF, 8}, {"mpLeaf", KX_PROP_CLASSREF, 8}}},
                                   {SerialChain::DTI.getId(), {}}},
                                  objects);
  const s32 live = KxSerialCounter::sLive;
  {
    EXPECT_EQ(load(nested, 1, nullptr), nullptr);
    SerialTyped target;
    EXPECT_EQ(load(nested, 1, &target), nullptr);
    EXPECT_EQ(target.mpAny, nullptr);
  }
  EXPECT_EQ(KxSerialCounter::sLive, live);
}

// An embedded object whose class the owner demands, and a field after it;
// the file holds no references.
class Demanding : public KxObject {
  KX_DECLARE_DTI(Demanding)
 public:
  void registerProperties(KxPropertyList* l) override {
    KxProperty* p = l->addField<KX_PROP_CLASS>("mEmbedded", this, &mEmbedded);
    // Naming an element class turns a mismatch from something to skip into a reason to refuse the
    // whole file. The flag lets the test read the same bytes both ways.
    if (mDemand && p) p->setElementClass(&SerialLeaf::DTI);
    l->addField<KX_PROP_U32>("mAfter", this, &mAfter);
  }
  SerialLeaf mEmbedded;
  u32 mAfter = 0;
  bool mDemand = true;
};
KX_DEFINE_DTI(Demanding, KxObject, 0);

// The same entries with an object of another class embedded.
class DemandingForeign : public Demanding {
 public:
  // The names and types match Demanding's, but mEmbedded is bound to a DumpChild. No element class
  // is set here, so the save goes through and the conflict appears only on loading.
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_CLASS>("mEmbedded", this, &mOther);
    l->addField<KX_PROP_U32>("mAfter", this, &mAfter);
  }
  DumpChild mOther;
};

TEST(KxSerializerXfs, ADemandedEmbeddedClassRefusesAnotherAlsoWithoutReferences) {
  DemandingForeign source;
  source.mAfter = 5;
  const std::string bytes = save(&source, 1, 0, &Demanding::DTI);
  ASSERT_FALSE(bytes.empty());
  Demanding demanding;
  demanding.mAfter = 99;
  EXPECT_EQ(load(bytes, 1, &demanding), nullptr);
  EXPECT_EQ(demanding.mAfter, 99u) << "a refused file changes nothing";
  // Without the demand the object is skipped and the rest is read.
  Demanding open;
  open.mDemand = false;
  EXPECT_EQ(load(bytes, 1, &open), &open);
  EXPECT_EQ(open.mAfter, 5u);
}

TEST(KxSerializerXfs, CustomValuesOfAnyRegisteredHandlerComeBackNamed) {
  SerialAll source;
  source.fill(4);
  SerialAll back;
  ASSERT_EQ(load(save(&source), 1, &back), &back);
  EXPECT_EQ(back.mPair, (KxSerialPair{4, 28}));
}

// ---- bad files ----

TEST(KxSerializerXfs, EveryCutOfAFileIsRefusedAndBuildsNothing) {
  SerialAll source;
  source.fill(2);
  const std::string bytes = save(&source);
  SerialAll target;
  // Saving the untouched target gives a byte image to compare with after all the refused loads,
  // which covers every stored field at once.
  const std::string before = save(&target);
  const s32 live = KxSerialCounter::sLive;
  // Runs from the empty file up to the one that lacks only its last byte. Both ways of loading
  // must refuse each length.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::string cut = bytes.substr(0, n);
    ASSERT_EQ(load(cut, 1, nullptr), nullptr) << n;
    ASSERT_EQ(load(cut, 1, &target), nullptr) << n;
  }
  EXPECT_EQ(KxSerialCounter::sLive, live);
  EXPECT_EQ(save(&target), before);
}

TEST(KxSerializerXfs, CorruptFilesAreRefusedWholeAndLeaveTheRootAsItWas) {
  DumpRoot good;
  // The offsets below hold only for this graph and layout. The child's class record starts at 24 +
  // 192 = 216 with its count 8 bytes later, the pool at 24 + 368 = 392, the root's reference at 24
  // + 392 = 416. The file is 416 + 4 + 45 = 465 bytes long.
  const std::string bytes = dumpFile(&good);
  // Offsets in the hand-written dump above.
  constexpr size_t kObjectCount = 8, kClassCount = 16, kBlockSize = 20, kClassOffset1 = 32, kRootId = 40,
                   kChildCount = 224, kNameOffset = 56, kPool = 392, kRootRef = 416, kRootSize = 420,
                   kFirstCount = 428, kChildRef = 440, kChildSize = 444, kChildString = 465;
  // Many entries miss a limit by as little as possible. 15 is one byte short of two class offsets,
  // 390 leaves 2 bytes for a 16-byte class record, 392 is the first name offset behind the block,
  // and 22 exceeds by one the 21 bytes left for the child.
  const struct {
    const char* what;
    std::function<void(std::string*)> corrupt;
  } cases[] = {
      {"magic", [](std::string* s) { (*s)[0] = 'Y'; }},
      {"format version", [](std::string* s) { (*s)[4] = 14; }},
      {"no objects", [](std::string* s) { put32(s, kObjectCount, 0); }},
      {"too many objects", [](std::string* s) { put32(s, kObjectCount, 65537); }},
      {"no classes", [](std::string* s) { put32(s, kClassCount, 0); }},
      {"too many classes", [](std::string* s) { put32(s, kClassCount, 4097); }},
      {"block past the end", [](std::string* s) { put32(s, kBlockSize, 0xfffffff0u); }},
      {"block too small for its offsets", [](std::string* s) { put32(s, kBlockSize, 15); }},
      {"class offset past the block", [](std::string* s) { put64(s, kClassOffset1, 390); }},
      {"descriptors past the block", [](std::string* s) { put32(s, kChildCount, 3); }},
      {"name offset past the block", [](std::string* s) { put64(s, kNameOffset, 392); }},
      {"name without its end", [](std::string* s) { std::memset(s->data() + kPool + 15, 'x', 9); }},
      {"unknown class id", [](std::string* s) { put64(s, kRootId, 0x7654321); }},
      {"class id above 31 bits", [](std::string* s) { put64(s, kRootId, u64(DumpRoot::DTI.getId()) | (1ull << 32)); }},
      {"null root", [](std::string* s) { put32(s, kRootRef, 0xfffe); }},
      {"root class index out of range", [](std::string* s) { put32(s, kRootRef, ref(0, 2, true)); }},
      {"root object index out of range", [](std::string* s) { put32(s, kRootRef, ref(2, 0, true)); }},
      {"root body past the end", [](std::string* s) { put64(s, kRootSize, 46); }},
      {"root body shorter than its values", [](std::string* s) { put64(s, kRootSize, 44); }},
      {"root body size below its own field", [](std::string* s) { put64(s, kRootSize, 7); }},
      {"count past the end", [](std::string* s) { put32(s, kFirstCount, 0xffffffffu); }},
      {"child class index out of range", [](std::string* s) { put32(s, kChildRef, ref(1, 5, true)); }},
      {"child object index out of range", [](std::string* s) { put32(s, kChildRef, ref(9, 1, true)); }},
      {"child body past its parent", [](std::string* s) { put64(s, kChildSize, 22); }},
      {"a body inside its own", [](std::string* s) { put32(s, kChildRef, ref(0, 1, true)); }},
      {"extra bytes in the root body", [](std::string* s) {
         // The file grows with the body, so the size itself is in range. What must be noticed is
         // the byte left over after the last value.
         s->push_back('\0');
         put64(s, kRootSize, 46);
       }},
  };
  (void)kChildString;
  for (const auto& c : cases) {
    std::string bad = bytes;
    c.corrupt(&bad);
    const s32 live = KxSerialCounter::sLive;
    DumpRoot target;
    target.mValue = 99;
    EXPECT_EQ(load(bad, 2, nullptr), nullptr) << c.what;
    EXPECT_EQ(load(bad, 2, &target), nullptr) << c.what;
    EXPECT_EQ(target.mValue, 99u) << c.what;
    EXPECT_EQ(target.mpChild, nullptr) << c.what;
    EXPECT_EQ(KxSerialCounter::sLive, live) << c.what;
  }
  // The data version must be the one the caller expects.
  DumpRoot target;
  // The bytes are the good ones, saved with data version 2. Only the expected version differs.
  EXPECT_EQ(load(bytes, 3, &target), nullptr);
  EXPECT_EQ(target.mpChild, nullptr);
}

TEST(KxSerializerXfs, HandMadeFaultsAreRefused) {
  const u32 leafId = SerialLeaf::DTI.getId(), chainId = SerialChain::DTI.getId();
  const ClassEntry leaf{leafId, {{"mByte", KX_PROP_U8, 1}, {"mName", KX_PROP_STRING, 8}}};
  const ClassEntry chain{chainId, {{"mValue", KX_PROP_U32, 4}, {"mpNext", KX_PROP_CLASSREF, 8}}};
  // The type number of mPair comes from a call because its handler is registered at run time, so
  // it cannot be written as a constant like the others.
  const ClassEntry custom{SerialAll::DTI.getId(), {{"mPair", u8(kxSerialPairType()), 8}}};
  // A chain of n bodies, each inside the one before.
  std::function<std::string(u32, u32)> nested = [&](u32 index, u32 n) -> std::string {
    // Link index holds its own number as mValue and the next link's whole body in mpNext; the last
    // one ends with a null reference. Each body's size includes all the bodies inside it, so the
    // string is built from the inside out.
    Bytes content;
    content.u32_(1).u32_(index);
    content.u32_(1);
    if (index + 1 < n) content.u32_(ref(index + 1, 0, true)).add(nested(index + 1, n));
    else content.u32_(0xfffe);
    return body(content.s);
  };
  auto chainFile = [&](u32 n) { return file(1, n, {chain}, Bytes().u32_(ref(0, 0, true)).add(nested(0, n)).s); };
  // The faulty files mostly stand beside an accepted neighbour, so a test fails if a limit moves
  // in either direction. The array case asks for 1 << 30 references of 4 bytes: that is 2^32
  // bytes, which would wrap to 0 in 32 bits, while the body has only one reference left.
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"a text without its end", file(1, 1, {leaf}, Bytes().u32_(1).add(body(Bytes().u32_(1).u8_(1).u32_(1).raw("abc", 3).s)).s),
       false},
      {"a text with its end", file(1, 1, {leaf}, Bytes().u32_(1).add(body(Bytes().u32_(1).u8_(1).u32_(1).text("abc").s)).s),
       true},
      {"five custom texts", file(1, 1, {custom}, Bytes().u32_(1).add(body(Bytes().u32_(1).u8_(5).text("1").text("2").text("3").text("4").text("5").s)).s),
       false},
      {"four custom texts", file(1, 1, {custom}, Bytes().u32_(1).add(body(Bytes().u32_(1).u8_(4).text("1").text("2").text("3").text("4").s)).s),
       true},
      {"a body given twice", file(1, 2, {chain}, Bytes().u32_(1).add(body(Bytes().u32_(1).u32_(0).u32_(2).u32_(ref(1, 0, true)).add(nested(1, 2)).u32_(ref(1, 0, true)).add(nested(1, 2)).s)).s),
       false},
      {"bodies nested 63 deep", chainFile(63), true},
      {"bodies nested 64 deep", chainFile(64), false},
      {"an array count the body cannot hold", file(1, 1, {chain}, Bytes().u32_(1).add(body(Bytes().u32_(1).u32_(0).u32_(1 << 30).u32_(0xfffe).s)).s),
       false},
  };
  for (const auto& c : cases) {
    const s32 live = KxSerialCounter::sLive;
    KxObject* got = load(c.bytes, 1, nullptr);
    EXPECT_EQ(got != nullptr, c.loads) << c.what;
    // The object has to go before the counter is read, or each accepted file would look like a
    // leak. For a refused file this deletes null, which does nothing.
    delete got;
    EXPECT_EQ(KxSerialCounter::sLive, live) << c.what;
  }
}
