// Whole-file writes that replace a file only once the new bytes are on disk.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using namespace native::filesystem;

// A folder that cannot be opened gives an empty list. Entries that begin with a dot are skipped,
// which drops "." and "..", and the sort is needed because readdir promises no order.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NativeWriteReplacing, WritesNewFilesWithTheirFoldersAndReplacesOldOnes) {
  KxTestFileRoot root;
  // Larger than one 4096-byte write, so the file is put together from several.
  const std::string text(10000, 'x');
  EXPECT_TRUE(writeReplacing("doc://a/b/new.dat", text.data(), text.size()));
  EXPECT_EQ(root.read("Documents/kw2/a/b/new.dat"), text);
  EXPECT_TRUE(writeReplacing("doc://a/b/new.dat", "short", 5));
  EXPECT_EQ(root.read("Documents/kw2/a/b/new.dat"), "short");
  // A null pointer is accepted with size 0 and leaves an empty file; the next test shows it
  // refused with size 4.
  EXPECT_TRUE(writeReplacing("doc://a/b/new.dat", nullptr, 0));
  EXPECT_EQ(root.read("Documents/kw2/a/b/new.dat"), "");

  // The old file's permissions stay.
  const std::string path = root.at("Documents/kw2/a/b/new.dat");
  // A mode set by hand here can be told apart from the one a newly created file would usually get.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_TRUE(writeReplacing("doc://a/b/new.dat", "again", 5));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(namesIn(root.at("Documents/kw2/a/b")), std::vector<std::string>{"new.dat"});
}

TEST(NativeWriteReplacing, AFailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
  KxTestFileRoot root;
  ASSERT_TRUE(root.write("Documents/kw2/s/old.dat", "old bytes"));
  const std::string data(3 * 4096 + 10, 'n');  // four writes
  // The data is 12298 bytes, so n from 1 to 4 makes each write fail in turn, the fourth holding
  // just 10 bytes.
  for (u32 n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    setWriteFailureForTest(n);
    EXPECT_FALSE(writeReplacing("doc://s/old.dat", data.data(), data.size()));
    EXPECT_EQ(root.read("Documents/kw2/s/old.dat"), "old bytes");
    EXPECT_EQ(namesIn(root.at("Documents/kw2/s")), std::vector<std::string>{"old.dat"});
  }
  // Zero switches the forced failure off. The setting outlives the loop, so left on it could be
  // the cause of the refusals below.
  setWriteFailureForTest(0);

  // A folder in the way, no data, a path that leaves its scheme folder.
  ASSERT_TRUE(root.makeFolder("Documents/kw2/s/folder.dat"));
  EXPECT_FALSE(writeReplacing("doc://s/folder.dat", "x", 1));
  EXPECT_FALSE(writeReplacing("doc://s/old.dat", nullptr, 4));
  EXPECT_FALSE(writeReplacing("doc://../../escape.dat", "x", 1));
  EXPECT_EQ(root.read("Documents/kw2/s/old.dat"), "old bytes");
  EXPECT_EQ(namesIn(root.at("Documents/kw2/s")), (std::vector<std::string>{"folder.dat", "old.dat"}));
}

}  // namespace
