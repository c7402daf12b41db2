/*
 * Writes small files into the fixture's resource root, requests them from sResource and follows
 * what comes back: the instance, its reference count, state and path. Counters in rTestBlob tell a
 * real load from a hit in the table and show when an instance is deleted. Requests that succeed
 * hand the caller a reference to release, so a resource count of zero at the end shows that
 * nothing was left behind. Later cases cover path checks, the patch folder, lookup by type,
 * restoring, the "resource" property and archive building.
 */
#include "engine/core/sResource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

using sResourceTest = KxResourceFixture;

TEST_F(sResourceTest, FoldersComeFromTheResourceRoot) {
  EXPECT_EQ(std::string(mpManager->getRootDirectory()), mRoot.path());
  EXPECT_EQ(std::string(mpManager->getResourcePath()), mRoot.path() + "\\resource");
  EXPECT_EQ(std::string(mpManager->getNativePath()), mRoot.path() + "\\nativeIOS");
  EXPECT_EQ(sResource::get(), mpManager);
  EXPECT_STREQ(mpManager->getPatchFolder(), "apps://patches");
  EXPECT_FALSE(mpManager->isPatchEnabled());
}

TEST_F(sResourceTest, SameClassAndPathLoadOnceAndShareTheResource) {
  ASSERT_TRUE(writeResource("chr/a.tbl", "alpha"));
  rTestBlob* a = request("chr\\a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->data(), "alpha");
  EXPECT_TRUE(a->isLoaded());
  // The size is the byte count of the file, five for "alpha".
  EXPECT_EQ(a->getSize(), 5u);
  EXPECT_EQ(a->getTag(), 1u);  // the first load after start-up
  rTestBlob* again = request("chr\\a");
  EXPECT_EQ(again, a);
  EXPECT_EQ(a->getRefCount(), 2);
  EXPECT_EQ(rTestBlob::sLoads.load(), 1u);
  // Takes the count from 2 to 1, so the instance stays; the second release deletes it and removes
  // its entry.
  a->release();
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 0u);
  again->release();
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 1u);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceTest, KeysIgnoreCaseAndSlashButNotParentSteps) {
  EXPECT_EQ(sResource::makeKey(&rTestBlob::DTI, "Chr/A"), sResource::makeKey(&rTestBlob::DTI, "chr\\a"));
  // The key is made from the path as given, apart from case and slashes. Parent steps are resolved
  // for the stored path only, so two spellings of one file can have two entries.
  EXPECT_NE(sResource::makeKey(&rTestBlob::DTI, "x\\..\\chr\\a"), sResource::makeKey(&rTestBlob::DTI, "chr\\a"));
  EXPECT_NE(sResource::makeKey(&rTestBlob::DTI, "chr\\a"), sResource::makeKey(&rTestNativeBlob::DTI, "chr\\a"));
  // The upper 32 bits of a key are the class id, which keeps equal paths of different classes
  // apart.
  EXPECT_EQ(sResource::makeKey(&rTestBlob::DTI, "a") >> 32, rTestBlob::DTI.getId());

  ASSERT_TRUE(writeResource("chr/a.tbl", "alpha"));
  rTestBlob* plain = request("chr\\a");
  rTestBlob* upper = request("CHR/A");
  rTestBlob* stepped = request("x\\..\\chr\\a");
  ASSERT_TRUE(plain && upper && stepped);
  EXPECT_EQ(upper, plain);
  EXPECT_NE(stepped, plain);  // a key of its own ...
  EXPECT_STREQ(stepped->getPath(), plain->getPath());  // ... for the same path
  EXPECT_STREQ(plain->getPath(), "chr\\a");
  plain->release();
  upper->release();
  stepped->release();
}

TEST_F(sResourceTest, FindOnlyNeverLoads) {
  ASSERT_TRUE(writeResource("a.tbl", "alpha"));
  // The file exists, so the null result comes from the flag and not from a missing file.
  EXPECT_EQ(request("a", sResource::REQUEST_FIND), nullptr);
  EXPECT_EQ(rTestBlob::sLoads.load(), 0u);
  rTestBlob* a = request("a");
  rTestBlob* found = request("a", sResource::REQUEST_FIND);
  EXPECT_EQ(found, a);
  EXPECT_EQ(mpManager->findResource(sResource::makeKey(&rTestBlob::DTI, "a")), a);
  // The load, the find request and findResource() each gave a reference, hence three releases.
  EXPECT_EQ(a->getRefCount(), 3);
  for (int i = 0; i < 3; ++i) a->release();
}

TEST_F(sResourceTest, FailedLoadsLeaveNothing) {
  // The first two contents make the blob fail by their words, an empty file fails as well, and
  // "missing" has no file at all.
  ASSERT_TRUE(writeResource("bad.tbl", "FAIL here"));
  ASSERT_TRUE(writeResource("badsetup.tbl", "POSTFAIL"));
  ASSERT_TRUE(writeResource("empty.tbl", ""));
  for (const char* path : {"missing", "bad", "badsetup", "empty"}) {
    EXPECT_EQ(request(path), nullptr) << path;
    EXPECT_EQ(mpManager->getResourceCount(), 0u) << path;
  }
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 4u);  // each instance deleted at once
  // Neither 0x1 nor 0x2 nor 0x200: nothing is made.
  ASSERT_TRUE(writeResource("a.tbl", "alpha"));
  EXPECT_EQ(request("a", 0), nullptr);
}

TEST_F(sResourceTest, QualityComesFromTheHighestQualityFlag) {
  ASSERT_TRUE(writeResource("q.tbl", "q"));
  // The highest quality bit decides and lower ones are ignored: 0x8000 | 0x1000 gives 4, not 0.
  // With none of the bits set the quality is 2.
  const struct {
    u32 flags;
    u32 quality;
  } cases[] = {{0, 2}, {0x1000, 0}, {0x2000, 1}, {0x1000 | 0x2000, 1}, {0x4000, 3}, {0x8000, 4}, {0x8000 | 0x1000, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(sResource::qualityOf(c.flags), c.quality) << std::hex << c.flags;
    rTestBlob* r = request("q", sResource::REQUEST_NOW | c.flags);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getQuality(), c.quality) << std::hex << c.flags;
    // Released in each round so that the next request makes a new instance and does not meet one
    // made with other flags.
    r->release();
  }
}

TEST_F(sResourceTest, PlaceholderIsAnEntryWithoutData) {
  rTestBlob* p = request("later", sResource::REQUEST_PLACEHOLDER);
  ASSERT_NE(p, nullptr);
  // State 0 is neither loaded nor failed, the same as an entry that still waits in the queue.
  EXPECT_EQ(p->getState(), 0u);
  EXPECT_EQ(p->getQuality(), 2u);
  EXPECT_EQ(p->getSize(), 0u);
  EXPECT_TRUE(p->getAttr() & cResource::ATTR_NO_FILE);
  EXPECT_EQ(rTestBlob::sLoads.load(), 0u);
  EXPECT_EQ(request("later", sResource::REQUEST_FIND), p);
  // Two references are out: one from the placeholder request and one from the find request.
  p->release();
  p->release();
}

// Creation needs both the flag and a class that allows it; the first two requests each lack one of
// them.
TEST_F(sResourceTest, MissingFileIsMadeOnlyByACreatableClassWhenAsked) {
  EXPECT_EQ(request("made", sResource::REQUEST_NOW | sResource::REQUEST_CREATE), nullptr);  // not creatable
  EXPECT_EQ(request("made", sResource::REQUEST_NOW, &rTestMadeBlob::DTI), nullptr);     // not asked
  rTestBlob* made = request("made", sResource::REQUEST_NOW | sResource::REQUEST_CREATE, &rTestMadeBlob::DTI);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isLoaded());
  EXPECT_EQ(made->data(), "made");
  made->release();
  // A class that cannot make its contents after all gives none.
  EXPECT_EQ(request("refused", sResource::REQUEST_NOW | sResource::REQUEST_CREATE, &rTestMadeBlob::DTI), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceTest, MarkFlagSetsTheAttribute) {
  ASSERT_TRUE(writeResource("m.tbl", "m"));
  rTestBlob* r = request("m", sResource::REQUEST_NOW | sResource::REQUEST_MARK);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->getAttr() & cResource::ATTR_FLAG_100);
  r->release();
}

TEST_F(sResourceTest, NowAndBackgroundTogetherGiveOneReference) {
  ASSERT_TRUE(writeResource("both.tbl", "both"));
  // The entry is loaded on return, as for a plain load-now request. The second flag must not add a
  // reference, or the single release below would not delete the instance.
  rTestBlob* r = request("both", sResource::REQUEST_NOW | sResource::REQUEST_BACKGROUND);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->isLoaded());
  EXPECT_EQ(r->getRefCount(), 1);
  r->release();
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 1u);
}

TEST_F(sResourceTest, ARecordThatIsNotAResourceClassMakesNothing) {
  ASSERT_TRUE(writeResource("a.tbl", "alpha"));
  // The class is passed as a type record at run time, so the compiler cannot refuse a wrong one;
  // the manager has to. KxFile has such a record but is not a resource class.
  EXPECT_EQ(mpManager->requestResource(&KxFile::DTI, "a", sResource::REQUEST_NOW), nullptr);
  EXPECT_EQ(mpManager->requestResource(nullptr, "a", sResource::REQUEST_NOW), nullptr);
  EXPECT_EQ(mpManager->createPlaceholder(&KxFile::DTI, "a", 0, 2), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

// Paths from data stay inside the resource root. The one check refuses them
// at every entry point before anything is made.
TEST_F(sResourceTest, PathsThatLeaveTheRootAreRefusedEverywhere) {
  // This file really exists one level above the resource folder, so the null results below come
  // from the path check and not from a missing file.
  ASSERT_TRUE(mRoot.write("outside.tbl", "outside"));
  ASSERT_TRUE(mRoot.write("resource/b.tbl", "bee"));
  // Parent steps count against the folders before them: "a\..\..\outside" goes down one and up
  // two, which ends above the root. A leading slash and a "://" anywhere in the path are refused
  // too.
  const char* refused[] = {
      "..\\outside", "../outside", "a\\..\\..\\outside", "a/../../outside", "\\outside", "/outside",
      "\\\\server\\outside", "doc://outside", "apps://patches/outside", "a\\cache://x",
      "0123456789012345678901234567890123456789012345678901234567890123",  // 64 characters
  };
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    char out[cResource::PATH_SIZE];
    EXPECT_FALSE(sResource::normalizePath(out, path));
    EXPECT_EQ(request(path), nullptr);
    EXPECT_EQ(request(path, sResource::REQUEST_BACKGROUND), nullptr);
    EXPECT_EQ(request(path, sResource::REQUEST_PLACEHOLDER), nullptr);
    // The creating class needs no file, so the path check is all that can stop this request.
    EXPECT_EQ(request(path, sResource::REQUEST_NOW | sResource::REQUEST_CREATE, &rTestMadeBlob::DTI), nullptr);
    EXPECT_EQ(mpManager->createPlaceholder(&rTestBlob::DTI, path, 0, 2), nullptr);
    // The bytes come from memory here and no file is opened, yet the path is still checked,
    // because the entry would be stored under it.
    KxMemoryStream stream((void*)"bytes", 5, KxMemoryStream::READABLE);
    EXPECT_EQ(mpManager->loadFromStream(&stream, &rTestBlob::DTI, path, 2), nullptr);
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  EXPECT_EQ(rTestBlob::sLoads.load(), 0u);

  // Steps that stay inside still work, and the stored path is the resolved one.
  const struct {
    const char* path;
    const char* normalized;
  } kept[] = {
      {"a\\..\\b", "b"}, {"a/../b", "b"}, {"x//y\\\\z", "x\\y\\z"}, {"x\\y\\..\\..\\b", "b"},
      {"a\\..", ""},     {"chr\\.\\a", "chr\\.\\a"},
      {"0123456789\\..\\0123456789012345678901234567890123456789012345678901234567890", nullptr},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.path);
    char out[cResource::PATH_SIZE];
    EXPECT_TRUE(sResource::normalizePath(out, k.path));
    if (k.normalized) {
      EXPECT_STREQ(out, k.normalized);
    }
  }
  rTestBlob* b = request("a\\..\\b");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->getPath(), "b");
  EXPECT_EQ(b->data(), "bee");
  b->release();
}

// Both classes have a bundled file and a patched one with different contents, so the data tells
// which of the two was read.
TEST_F(sResourceTest, PatchFolderIsTriedFirstForNativeResourcesOnly) {
  ASSERT_TRUE(writeNative("n.tnb", "bundle"));
  ASSERT_TRUE(writeResource("p.tbl", "bundle"));
  ASSERT_TRUE(mRoot.write("Library/Application Support/" + std::string(nativeGetBundleIdentifier()) +
                              "/patches/n.tnb",
                          "patched"));
  ASSERT_TRUE(mRoot.write("Library/Application Support/" + std::string(nativeGetBundleIdentifier()) +
                              "/patches/p.tbl",
                          "patched"));
  ASSERT_TRUE(KxFile::isExist("apps://patches/n.tnb"));
  mpManager->setPatchFolder(true, nullptr);
  rTestBlob* n = request("n", sResource::REQUEST_NOW, &rTestNativeBlob::DTI);
  rTestBlob* p = request("p");
  ASSERT_TRUE(n && p);
  EXPECT_EQ(n->data(), "patched");
  EXPECT_EQ(p->data(), "bundle");
  char path[NATIVE_PATH_MAX];
  ASSERT_TRUE(mpManager->makePath(path, sizeof path, n));
  EXPECT_STREQ(path, "apps://patches\\n.tnb");
  // n has to go before the patch folder is switched off. An entry still held would be shared with
  // the next request, and the bundled file would not be read.
  n->release();
  p->release();

  mpManager->setPatchFolder(false, nullptr);
  n = request("n", sResource::REQUEST_NOW, &rTestNativeBlob::DTI);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->data(), "bundle");
  n->release();
}

TEST_F(sResourceTest, FilePathJoinsFolderPathAndExtension) {
  // A placeholder is enough, since the path is built from the folder, the stored path and the
  // class's extension, without a file on disk.
  rTestBlob* p = request("chr/x", sResource::REQUEST_PLACEHOLDER);
  ASSERT_NE(p, nullptr);
  char path[NATIVE_PATH_MAX];
  ASSERT_TRUE(mpManager->makePath(path, sizeof path, p));
  std::string expected = mRoot.path() + "\\resource\\chr\\x.tbl";
  // makePath gives backslashes throughout, also in the root part, so the expected text is
  // converted as a whole.
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(path), expected);
  EXPECT_FALSE(mpManager->makePath(path, sizeof path, nullptr));
  // The buffer still held the path from the call before; a failed call empties it, so a caller
  // that ignores the result does not go on with an old path.
  EXPECT_STREQ(path, "");
  p->release();
}

TEST_F(sResourceTest, TypeTableListsTheResourceClasses) {
  // The extension is matched without regard to case. The second argument is the native bit, and a
  // null third argument leaves the class open.
  const sResource::TypeInfo* blob = mpManager->findType("TBL", false, nullptr);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->mpType, &rTestBlob::DTI);
  EXPECT_STREQ(blob->getName(), "rTestBlob");
  EXPECT_STREQ(blob->getSuper(), "cResource");
  const sResource::TypeInfo* native = mpManager->findType("tnb", true, nullptr);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->mpType, &rTestNativeBlob::DTI);
  EXPECT_EQ(mpManager->findType("tnb", false, nullptr), nullptr);  // the native bit must agree
  EXPECT_EQ(mpManager->findType("tbl", false, &rTestNativeBlob::DTI), nullptr);
  EXPECT_NE(mpManager->findType("arc", true, nullptr), nullptr);
  // An abstract class cannot be instantiated, so a listed one could never be made from a file.
  for (u32 i = 0; i < mpManager->getTypeCount(); ++i)
    EXPECT_FALSE(mpManager->getTypeInfo(i)->mpType->isAbstract()) << mpManager->getTypeInfo(i)->getName();
}

TEST_F(sResourceTest, CreateFromFileFindsTheTypeByExtension) {
  ASSERT_TRUE(writeResource("chr/a.tbl", "inside"));
  ASSERT_TRUE(writeNative("n.tnb", "native"));
  ASSERT_TRUE(mRoot.write("drop/c.tbl", "dropped"));

  rTestBlob* a = static_cast<rTestBlob*>(
      mpManager->createFromFile((mRoot.path() + "/resource/chr/a.tbl").c_str(), nullptr, sResource::REQUEST_NOW));
  ASSERT_NE(a, nullptr);
  // The part below the resource folder, without its extension, becomes the path:
  // "resource/chr/a.tbl" gives "chr\a".
  EXPECT_STREQ(a->getPath(), "chr\\a");
  EXPECT_EQ(a->data(), "inside");

  rTestBlob* n = static_cast<rTestBlob*>(
      mpManager->createFromFile((mRoot.path() + "/nativeIOS/n.tnb").c_str(), nullptr, sResource::REQUEST_NOW));
  ASSERT_NE(n, nullptr);
  // No class was passed in; the native folder and the extension "tnb" together lead to it.
  EXPECT_EQ(n->getDTI(), &rTestNativeBlob::DTI);

  // A file outside both folders is copied into "temp" and requested from there.
  rTestBlob* c = static_cast<rTestBlob*>(
      mpManager->createFromFile((mRoot.path() + "/drop/c.tbl").c_str(), nullptr, sResource::REQUEST_NOW));
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->getPath(), "temp\\c");
  EXPECT_EQ(mRoot.read("resource/temp/c.tbl"), "dropped");

  // A name without an extension, or with one that no listed type has, leads to no class, and the
  // result is null.
  EXPECT_EQ(mpManager->createFromFile((mRoot.path() + "/resource/noext").c_str(), nullptr, 1), nullptr);
  EXPECT_EQ(mpManager->createFromFile((mRoot.path() + "/resource/a.unknown").c_str(), nullptr, 1), nullptr);
  a->release();
  n->release();
  c->release();
}

TEST_F(sResourceTest, RestoreBringsBackUnloadedContents) {
  ASSERT_TRUE(writeNative("n.tnb", "native"));
  ASSERT_TRUE(writeNative("gone.tnb", "soon gone"));
  rTestBlob* n = request("n", sResource::REQUEST_NOW, &rTestNativeBlob::DTI);
  rTestBlob* gone = request("gone", sResource::REQUEST_NOW, &rTestNativeBlob::DTI);
  ASSERT_TRUE(n && gone);
  ASSERT_TRUE(n->unload());
  ASSERT_TRUE(gone->unload());
  // Unloading empties the contents but keeps the instance, so n and gone stay valid pointers and
  // can be filled again in place.
  EXPECT_EQ(n->data(), "");
  // Deleted between unloading and restoring, so that one of the two resources has nothing to come
  // back from.
  ASSERT_TRUE(KxFile::deleteFile((mRoot.path() + "/nativeIOS/gone.tnb").c_str()));

  mpManager->restoreUnloaded();
  EXPECT_EQ(n->data(), "native");
  EXPECT_FALSE(n->getState() & cResource::STATE_UNLOADED);
  // Only n is counted, since gone has no file to restore from.
  EXPECT_EQ(rTestBlob::sRestores.load(), 1u);
  // The file went away meanwhile: the resource fails, and a new request reads afresh.
  EXPECT_TRUE(gone->isFailed());
  EXPECT_EQ(request("gone", sResource::REQUEST_NOW, &rTestNativeBlob::DTI), nullptr);
  n->release();
  gone->release();
}

// An object with a resource field read and written as the custom type "resource".
class ResourceHolder : public KxObject {
 public:
  // The handler works through the address of this field and keeps one reference in it: a write
  // puts the new resource in with a count of 1 and lets the old one go.
  cResource* mpField = nullptr;
};

TEST_F(sResourceTest, ResourcePropertyReadsAndWritesClassAndPath) {
  ASSERT_TRUE(writeResource("held.tbl", "held"));
  KxCustomPropertyHandler* handler = KxProperty::findCustomHandler("resource");
  ASSERT_NE(handler, nullptr);
  ResourceHolder holder;
  KxPropertyList list;
  KxProperty* p = list.newProperty();
  ASSERT_NE(p, nullptr);
  p->initCustom("mpField", &holder, &holder.mpField, "resource", 0, 0);

  KxPropertyTextPair pairs[2];
  // A null field reads as the class name "null" with an empty path, so both pairs are filled even
  // when there is no resource.
  ASSERT_EQ(handler->read(p, pairs, 2), 2u);
  EXPECT_STREQ(pairs[0].value, "null");
  EXPECT_STREQ(pairs[1].value, "");

  const KxPropertyTextPair in[] = {{"rtype", "rTestBlob"}, {"path", "held"}};
  // Writing the two texts makes the handler request the resource, so the file "held.tbl" has to
  // exist by now.
  handler->write(p, in, 2);
  ASSERT_NE(holder.mpField, nullptr);
  EXPECT_EQ(holder.mpField->getRefCount(), 1);
  ASSERT_EQ(handler->read(p, pairs, 2), 2u);
  EXPECT_STREQ(pairs[0].name, "rtype");
  EXPECT_STREQ(pairs[0].value, "rTestBlob");
  EXPECT_STREQ(pairs[1].value, "held");

  // A class that is not a resource gives null and lets the old one go.
  const KxPropertyTextPair other[] = {{"rtype", "KxFile"}, {"path", "held"}};
  handler->write(p, other, 2);
  EXPECT_EQ(holder.mpField, nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceTest, RegistersItsProperties) {
  KxPropertyList list;
  mpManager->registerProperties(&list);
  const char* names[] = {"mOptimizeEnable", "mForceHDDCache", "mForceBackGround", "Build Archive",
                         "mBuildComplete",  "mRootDirectory", "mResourceFolder",  "mNativeFolder",
                         "mResourcePath",   "mNativePath",    "mTypeInfo"};
  ASSERT_EQ(list.getCount(), std::size(names));
  // Names are compared by position, so the order of registration is checked as well as the set;
  // the count above keeps the index in range.
  for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  KxProperty* types = list.findProperty("mTypeInfo");
  EXPECT_EQ(types->getFlags(), 0x23);
  // The type table is one array property with an element for each listed type.
  EXPECT_EQ(types->getArrayCount(), mpManager->getTypeCount());
  EXPECT_STREQ(list.findProperty("mResourceFolder")->getString(), "resource");
}

TEST_F(sResourceTest, BuildArchivesRequestsEveryListedArchive) {
  // The list only marks an archive for building. What is requested is the archive at the same
  // place in the native folder: "stage/s01.arc.xml" leads to "stage/s01.arc".
  ASSERT_TRUE(writeResource("stage/s01.arc.xml", "<list/>"));
  ASSERT_TRUE(writeResource("stage/deep/s02.ARC.XML", "<list/>"));
  ASSERT_TRUE(writeResource("stage/s03.xml", "<list/>"));  // not an archive list
  // This list has the right extension, but it lies in a folder whose name begins with a dot, and
  // such a folder is passed over.
  ASSERT_TRUE(writeResource(".hidden/s04.arc.xml", "<list/>"));
  // Each of the four archives holds one member, so the number of blob loads tells how many were
  // requested: s01 and s02 make 2, while s03 and s04 would raise it.
  ASSERT_TRUE(writeNative("stage/s01.arc", KxArchiveBuilder().add("one", rTestBlob::DTI.getId(), "1").build()));
  ASSERT_TRUE(writeNative("stage/deep/s02.arc", KxArchiveBuilder().add("two", rTestBlob::DTI.getId(), "2").build()));
  ASSERT_TRUE(writeNative("stage/s03.arc", KxArchiveBuilder().add("three", rTestBlob::DTI.getId(), "3").build()));
  ASSERT_TRUE(writeNative(".hidden/s04.arc", KxArchiveBuilder().add("four", rTestBlob::DTI.getId(), "4").build()));
  mpManager->buildArchives();
  EXPECT_TRUE(mpManager->isBuildComplete());
  EXPECT_EQ(rTestBlob::sLoads.load(), 2u);  // each listed archive loaded its member ...
  EXPECT_EQ(mpManager->getResourceCount(), 0u);  // ... and was released at once
}

}  // namespace
