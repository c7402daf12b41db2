/*
 * Exercises file access on a folder tree made through KxTestFileRoot: opening, reading, seeking,
 * copying, searching a folder by wildcard and splitting paths. Tests first write the files they
 * need, then act through KxFile, its FileInfo search record or its Path splitter, and compare
 * results with the bytes or names written. Two kinds of state carry over between calls: the
 * position in an open file, and the current directory, which is shared by the whole process, so
 * tests that change it set it again when done. A search record also has state, since it is started
 * with a pattern and continued with null.
 */
#include "engine/core/KxFile.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include <set>
#include <string>

#include "tests/support/KxTestFileRoot.h"

using namespace native::filesystem;

// The same flags give a different native mode depending on whether the file exists. READ | WRITE
// creates a missing file but updates an existing one, and WRITE alone truncates an existing one.
// The steps must keep this order, as each depends on the file the previous one left.
TEST(KxFile, FlagsChooseTheNativeMode) {
  KxTestFileRoot root;
  const std::string p = root.at("f.bin");
  KxFile f;
  EXPECT_FALSE(f.open(p.c_str(), KxFile::ASYNC));  // neither read nor write
  EXPECT_FALSE(f.open(p.c_str(), KxFile::READ));   // missing
  EXPECT_EQ(f.getError(), ERROR_MISSING);

  ASSERT_TRUE(f.open(p.c_str(), KxFile::READ | KxFile::WRITE));  // creates
  EXPECT_EQ(f.getNativeMode(), MODE_CREATE_UPDATE);
  EXPECT_EQ(f.write("0123456789", 10), 10u);
  f.close();
  // The access flags are dropped on close, so a closed object no longer claims to be readable.
  EXPECT_FALSE(f.isReadable());

  ASSERT_TRUE(f.open(p.c_str(), KxFile::READ | KxFile::WRITE));  // updates, keeps the bytes
  EXPECT_EQ(f.getNativeMode(), MODE_UPDATE);
  EXPECT_EQ(f.getSize(), 10u);
  EXPECT_TRUE(f.isReadable());
  EXPECT_TRUE(f.isWritable());
  EXPECT_FALSE(f.isAsync());

  // There is no close() before this call: an object that is still open can be opened again, and it
  // then reports the new mode.
  ASSERT_TRUE(f.open(p.c_str(), KxFile::WRITE));  // truncates
  EXPECT_EQ(f.getNativeMode(), MODE_WRITE);
  EXPECT_EQ(f.getSize(), 0u);
  EXPECT_STREQ(f.getPath(), p.c_str());
  f.close();

  // The folder "new" has not been made, so success here means that opening for writing also
  // creates the missing parent folder.
  KxFile missing(root.at("new/w.bin").c_str(), KxFile::WRITE);
  EXPECT_TRUE(missing.isOpen());
  EXPECT_EQ(missing.getNativeMode(), MODE_CREATE_WRITE);
}

TEST(KxFile, BackslashPathsOpenLikeSlashPaths) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("d/e.txt", "abc"));
  std::string back = root.at("d\\e.txt");
  KxFile f(back.c_str(), KxFile::READ);
  ASSERT_TRUE(f.isOpen());
  // The buffer has no room for a terminator, so the comparison passes the length explicitly.
  char b[3];
  EXPECT_EQ(f.read(b, 3), 3u);
  EXPECT_EQ(std::string(b, 3), "abc");
  EXPECT_TRUE(KxFile::isExist(back.c_str()));
}

// ORIGIN_END counts backwards from the end: in this 100-byte file offset 10 gives 100 - 10 = 90,
// and offset 200 stops at 0. The other origins do not clamp: 10 - 20 would be -10, so the position
// stays at 10.
TEST(KxFile, SeekOrigins) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("s.bin", std::string(100, 's')));
  KxFile f(root.at("s.bin").c_str(), KxFile::READ);
  ASSERT_TRUE(f.isOpen());
  struct Case {
    u64 from;
    s32 offset;
    u32 origin;
    u64 expected;
  } cases[] = {
      {0, 10, KxFile::ORIGIN_END, 90},  {0, 200, KxFile::ORIGIN_END, 0},  {20, -5, KxFile::ORIGIN_CURRENT, 15},
      {0, 42, KxFile::ORIGIN_BEGIN, 42}, {30, 7, 9, 30},                   // another origin stays
      {30, -1, KxFile::ORIGIN_BEGIN, 30},                                   // before the start: no move
      {10, -20, KxFile::ORIGIN_CURRENT, 10},
  };
  for (const Case& c : cases) {
    // Each case starts from a known position, so an earlier case cannot influence the "no move"
    // results.
    f.seek(s32(c.from), KxFile::ORIGIN_BEGIN);
    EXPECT_EQ(f.seek(c.offset, c.origin), c.expected) << c.offset << " origin " << c.origin;
    EXPECT_EQ(f.getPosition(), c.expected);
  }
}

TEST(KxFile, AsynchronousFlag) {
  KxTestFileRoot root;
  std::string data(9000, '\0');
  // The pattern repeats every 251 bytes, which does not line up with power-of-two block sizes.
  // Byte 5000 is 5000 % 251 = 231, so a second read that wrongly restarted at the beginning would
  // deliver 0 there and fail the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
  ASSERT_TRUE(root.write("a.bin", data));
  KxFile f(root.at("a.bin").c_str(), KxFile::READ | KxFile::ASYNC);
  ASSERT_TRUE(f.isAsync());
  std::string got(9000, '\0');
  EXPECT_EQ(f.readAsync(got.data(), 5000), 5000u);
  // It asks for 5000 bytes but 9000 - 5000 = 4000 are left, so the short count is the end of the
  // file and not an error. Only after this call may the buffer be compared, because the first part
  // may still be arriving before it.
  EXPECT_EQ(f.read(got.data() + 5000, 5000), 4000u);  // waits for the first part
  EXPECT_EQ(got, data);

  KxFile plain(root.at("a.bin").c_str(), KxFile::READ);
  EXPECT_EQ(plain.readAsync(got.data(), 10), 10u);  // without the flag: a plain read
  // With nothing pending, wait() must simply return.
  plain.wait();
}

TEST(KxFile, StaticHelpers) {
  KxTestFileRoot root;
  // Creates p and p/q but not the last component, which is taken as a file name.
  EXPECT_TRUE(KxFile::createParentDirectory(root.at("p\\q\\r.txt").c_str()));
  EXPECT_TRUE(isDirectory(root.at("p/q").c_str()));
  EXPECT_FALSE(isDirectory(root.at("p/q/r.txt").c_str()));
  EXPECT_TRUE(KxFile::createDirectory(root.at("p/q/s").c_str()));
  // createDirectory() makes one level only: p/q existed for the call above, but x does not exist
  // here.
  EXPECT_FALSE(KxFile::createDirectory(root.at("x/y").c_str()));
  ASSERT_TRUE(root.write("src", "source"));
  ASSERT_TRUE(root.write("dst", "old destination"));
  // The old content is longer than the new one, so a copy that overwrote without truncating would
  // leave a tail and fail the comparison.
  EXPECT_TRUE(KxFile::copyFile(root.at("src").c_str(), root.at("dst").c_str()));
  EXPECT_EQ(root.read("dst"), "source");
  EXPECT_TRUE(KxFile::copyFile(root.at("src").c_str(), root.at("fresh").c_str()));
  EXPECT_FALSE(KxFile::copyFile(root.at("p").c_str(), root.at("dst").c_str()));
  EXPECT_TRUE(KxFile::deleteFile(root.at("dst").c_str()));
  EXPECT_FALSE(KxFile::isExist(root.at("dst").c_str()));
  EXPECT_TRUE(KxFile::setAttributes(root.at("src").c_str(), 1));
  KxFile::setCurrentDirectory("a\\b");
  EXPECT_STREQ(KxFile::getCurrentDirectory(), "a/b");
  // The current directory would otherwise stay at a/b for whatever test runs next in this process.
  KxFile::setCurrentDirectory("");
}

// A pattern must cover the whole name, and case counts. "*ab" against "aab" is the case that needs
// a retry: the star first takes nothing, 'a' matches, 'b' meets the second 'a', and the star has
// to take one character before the rest fits.
TEST(KxFileInfo, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},       {"*.arc", "a.arc", true},     {"*.arc", "a.arc.bak", false},
      {"?.txt", "a.txt", true},      {"?.txt", "ab.txt", false},   {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},    {"*a", "", false},            {"", "", true},
      {"A.txt", "a.txt", false},     {"**x", "x", true},           {"*x*", "abc", false},
      {"*ab", "aab", true},          {"a?c", "abc", true},
  };
  for (const Case& c : cases) EXPECT_EQ(KxFile::FileInfo::match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // Many stars over a long name stay linear.
  EXPECT_FALSE(KxFile::FileInfo::match("*a*a*a*a*a*a*a*a*b", std::string(5000, 'a').c_str()));
}

TEST(KxFileInfo, FindsMatchingEntriesWithTheirProperties) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("data/one.arc", "1"));
  ASSERT_TRUE(root.write("data/two.arc", "22"));
  ASSERT_TRUE(root.write("data/three.tex", "333"));
  ASSERT_TRUE(root.write("data/a.b.c", ""));
  ASSERT_TRUE(root.write("data/.hidden", ""));
  ASSERT_TRUE(root.makeFolder("data/sub.arc"));

  // A set is used because a folder listing has no promised order.
  std::set<std::string> found;
  KxFile::FileInfo info;
  const std::string pattern = root.at("data\\*.arc");
  // The first call passes the pattern and starts the search; calls with null step to the next
  // match until none is left.
  for (bool more = info.find(pattern.c_str()); more; more = info.find(nullptr)) {
    found.insert(info.getName());
    if (std::string(info.getName()) == "two.arc") {
      EXPECT_EQ(info.getSize(), 2u);
      EXPECT_EQ(info.getAttr(), 0u);
      EXPECT_STREQ(info.getFileType(), "arc");
      EXPECT_GT(info.getLastWrite().get(), 0);
    }
    if (std::string(info.getName()) == "sub.arc") {
      EXPECT_EQ(info.getAttr(), 1u);
      // A folder reports "Folder" even though its name ends in .arc, so callers cannot read its
      // extension here.
      EXPECT_STREQ(info.getFileType(), "Folder");
    }
  }
  EXPECT_EQ(found, (std::set<std::string>{"one.arc", "two.arc", "sub.arc"}));
  EXPECT_FALSE(info.find(pattern.c_str()));  // a record serves one search

  struct TypeCase {
    const char* name;
    // The type begins after the first dot, not the last, so "a.b.c" gives "b.c". A name that
    // starts with its only dot has no type.
    const char* type;
  } types[] = {{"a.b.c", "b.c"}, {".hidden", ""}, {"three.tex", "tex"}};
  for (const TypeCase& t : types) {
    // A fresh record for each name, since a used one refuses a second search.
    KxFile::FileInfo one;
    ASSERT_TRUE(one.find(root.at(std::string("data/") + t.name).c_str())) << t.name;
    EXPECT_STREQ(one.getFileType(), t.type) << t.name;
  }

  KxFile::FileInfo q;
  ASSERT_TRUE(root.write("q/a.txt", ""));
  ASSERT_TRUE(root.write("q/ab.txt", ""));
  ASSERT_TRUE(q.find(root.at("q/?.txt").c_str()));
  EXPECT_STREQ(q.getName(), "a.txt");
  // The question mark stands for exactly one character, so ab.txt does not match and the search
  // ends after a.txt.
  EXPECT_FALSE(q.find(nullptr));
  q.setName("renamed");
  EXPECT_STREQ(q.getName(), "renamed");

  KxFile::FileInfo none;
  EXPECT_FALSE(none.find(root.at("data/*.zip").c_str()));
  // Continuing after a search that found nothing is refused as well.
  EXPECT_FALSE(none.find(nullptr));
  KxFile::FileInfo tooLong;
  EXPECT_FALSE(tooLong.find(std::string(1100, 'z').c_str()));
}

TEST(KxFileInfo, ListsItsEntryAsProperties) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("p/entry.dat", "12345"));
  KxFile::FileInfo info;
  // The folder holds a single file, so the first match must be entry.dat; the test relies on "."
  // and ".." not being returned.
  ASSERT_TRUE(info.find(root.at("p/*").c_str()));
  KxPropertyList list;
  info.registerProperties(&list);
  struct Expected {
    const char* name;
    u16 type;
  } expected[] = {{"Name", KX_PROP_CSTRING}, {"mSize", KX_PROP_U64},         {"mAttr", KX_PROP_U32},
                  {"Type", KX_PROP_CSTRING}, {"mCreation", KX_PROP_TIME},    {"mLastAccess", KX_PROP_TIME},
                  {"mLastWrite", KX_PROP_TIME}};
  ASSERT_EQ(list.getCount(), 7u);
  // The order of the entries is checked too, not just their presence.
  for (u32 i = 0; i < 7; ++i) {
    const KxProperty* p = list.getProperty(i);
    EXPECT_STREQ(p->getName(), expected[i].name);
    EXPECT_EQ(p->getType(), expected[i].type);
    EXPECT_EQ(p->getFlags(), 0x81);
  }
  EXPECT_STREQ(list.findProperty("Name")->getString(), "entry.dat");
  EXPECT_STREQ(list.findProperty("Type")->getString(), "dat");
  EXPECT_EQ(list.findProperty("mSize")->getU64(), 5u);
  EXPECT_EQ(list.findProperty("mAttr")->getU32(), 0u);
  EXPECT_GT(list.findProperty("mLastWrite")->getTime().get(), 0);
  list.findProperty("mSize")->setU64(99);  // no effect
  EXPECT_EQ(info.getSize(), 5u);
  // Unlike the size, the name can be written, and the write reaches the record itself, not a copy
  // held by the list.
  list.findProperty("Name")->setString("other");
  EXPECT_STREQ(info.getName(), "other");
}

// A relative path is put behind the current directory, slashes become backslashes, and ".."
// removes the component before it: with "x", a\b\..\c.tex becomes x\a\c.tex. Repeated separators
// collapse, except for a leading pair. The base name ends at the first dot, so f.tar.gz splits
// into "f" and "tar.gz". In the last case a Shift-JIS lead byte with nothing after it is kept as
// an ordinary character.
TEST(KxFilePath, SplitsAFullPath) {
  struct Case {
    const char* current;
    std::string path, full, folder, name, base, extension;
  } cases[] = {
      {"x", "a\\b\\..\\c.tex", "x\\a\\c.tex", "x\\a", "c.tex", "c", "tex"},
      {"x", "/abs/dir/f.tar.gz", "\\abs\\dir\\f.tar.gz", "\\abs\\dir", "f.tar.gz", "f", "tar.gz"},
      {"x", "a//b///c", "x\\a\\b\\c", "x\\a\\b", "c", "c", ""},
      {"x", "\\\\server\\f", "\\\\server\\f", "\\\\server", "f", "f", ""},
      // ".." never backs up past the start.
      {"", "..\\..\\a.b", "\\a.b", "", "a.b", "a", "b"},
      {"", "\\..\\..\\a", "\\a", "", "a", "a", ""},
      {"x", "..\\..\\..\\y", "y", "", "y", "y", ""},
      // A Shift-JIS pair whose second byte is '\' is one character.
      {"x", "\x95\x5C\\f.\x95\x5C", "x\\\x95\x5C\\f.\x95\x5C", "x\\\x95\x5C", "f.\x95\x5C", "f", "\x95\x5C"},
      {"x", "d\\\x95", "x\\d\\\x95", "x\\d", "\x95", "\x95", ""},
  };
  for (const Case& c : cases) {
    // Must come before set(), which reads the current directory for relative paths.
    nativeSetCurrentDirectory(c.current);
    KxFile::Path p;
    ASSERT_TRUE(p.set(c.path.c_str())) << c.path;
    EXPECT_EQ(std::string(p.full), c.full) << c.path;
    EXPECT_EQ(std::string(p.folder), c.folder) << c.path;
    EXPECT_EQ(std::string(p.drive), "") << c.path;
    EXPECT_EQ(std::string(p.fileName), c.name) << c.path;
    EXPECT_EQ(std::string(p.baseName), c.base) << c.path;
    EXPECT_EQ(std::string(p.extension), c.extension) << c.path;
  }
  nativeSetCurrentDirectory("cwd");
  KxFile::Path p;
  // "cwd", a separator and 1020 characters make 1024. The path is refused as a whole and full is
  // left empty, so no shortened path can be used by mistake.
  EXPECT_FALSE(p.set(std::string(1020, 'n').c_str()));  // would be cut
  EXPECT_STREQ(p.full, "");
  EXPECT_FALSE(p.set(nullptr));
  nativeSetCurrentDirectory("");
}

TEST(KxFile, RegisteredWithTheRegistry) {
  KxObject* o = KxFile::DTI.newInstance();
  ASSERT_NE(o, nullptr);
  EXPECT_NE(kxCast<KxFile>(o), nullptr);
  // Deleting through the KxObject pointer works only while the base class has a virtual
  // destructor.
  delete o;
  // A nested class is registered under its qualified name.
  KxObject* i = KxDTI::findByName("KxFile::FileInfo")->newInstance();
  ASSERT_NE(i, nullptr);
  EXPECT_NE(kxCast<KxFile::FileInfo>(i), nullptr);
  delete i;
}
