/*
 * Checks a reference-counted string whose empty value is a null buffer: sharing on copy,
 * separation on change, and the return of a buffer to the allocator that made it. The allocator is
 * shared by all strings, so the counting cases swap it in a fixture and put it back afterwards.
 * Formatting, joining, ordering and searching are checked at their limits, and the last case
 * copies one string from several threads.
 */
#include "engine/core/KxString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "tests/support/KxTestAllocator.h"

namespace {

// Swaps the string allocator for the duration of a test.
class KxStringAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSaved = KxString::getAllocator();
    ASSERT_TRUE(KxString::setAllocator(&mCounting));
  }
  void TearDown() override { KxString::setAllocator(mSaved); }
  // Strings made while this is installed must die before the fixture does, because their buffers
  // come back here even after the switch back.
  KxTestAllocator mCounting;
  KxAllocator* mSaved = nullptr;
};

}  // namespace

TEST(KxString, EmptyTextIsTheNullString) {
  KxString s("");
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.getBuffer(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.length(), 0u);
  s = "abc";
  EXPECT_EQ(s.length(), 3u);
  s = nullptr;
  EXPECT_TRUE(s.empty());
}

TEST(KxString, BuffersComeFromTheStringHeapAfterSetUp) {
  EXPECT_EQ(KxString::getAllocator(), kxGetCategoryAllocator(KX_CATEGORY_STRING));
  EXPECT_NE(KxString::getAllocator(), gKxMemoryRoot->getDefaultAllocator());
  KxString s("heap");
  EXPECT_EQ(s.getBuffer()->count.load(), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s.getBuffer()) % 16, 0u);
  EXPECT_GE(KxString::getAllocator()->getSize(s.getBuffer()), 4u + 12u);
}

TEST_F(KxStringAllocatorTest, CopiesShareAndTheLastReleaseFrees) {
  {
    KxString a("shared");
    EXPECT_EQ(mCounting.allocations, 1);
    KxString b = a;
    KxString c;
    c = b;
    EXPECT_EQ(a.getBuffer(), c.getBuffer());
    EXPECT_EQ(a.getBuffer()->count.load(), 3u);
    EXPECT_EQ(mCounting.allocations, 1);
    // The count falls from 3 to 2 here and to 1 when c is emptied. Nothing is freed, since a still
    // holds the first buffer and b the second.
    b = "other";  // changing one holder leaves the others' text alone
    EXPECT_STREQ(a.c_str(), "shared");
    EXPECT_STREQ(b.c_str(), "other");
    EXPECT_EQ(a.getBuffer()->count.load(), 2u);
    c = KxString();
    EXPECT_EQ(mCounting.frees, 0);
    EXPECT_EQ(a.getBuffer()->count.load(), 1u);
  }
  EXPECT_EQ(mCounting.frees, mCounting.allocations);
}

TEST_F(KxStringAllocatorTest, BufferGoesBackToTheAllocatorThatMadeIt) {
  KxString early("made before the switch");
  KxString::setAllocator(mSaved);
  const int before = mCounting.frees;
  // Emptying the string releases its buffer while mSaved is installed, so the buffer itself must
  // lead back to mCounting.
  early = KxString();
  EXPECT_EQ(mCounting.frees, before + 1);
}

TEST(KxString, FormatKeepsAtMost1023Characters) {
  KxString s;
  const std::string exact(1023, 'x');
  s.format("%s", exact.c_str());
  EXPECT_EQ(s.length(), 1023u);
  const std::string longer(1500, 'y');
  // The full result would be 1501 characters. It is cut to the first 1023, so the '!' is lost.
  s.format("%s!", longer.c_str());
  EXPECT_EQ(s.length(), 1023u);
  EXPECT_EQ(std::string(s.c_str()), longer.substr(0, 1023));
  s.format("%d-%s", 42, "ok");
  EXPECT_STREQ(s.c_str(), "42-ok");
  // The old buffer has to stay alive until formatting is done, as both arguments point into it.
  s.format("%s+%s", s.c_str(), s.c_str());  // its own text as an argument
  EXPECT_STREQ(s.c_str(), "42-ok+42-ok");
  s.format("%s", "");
  EXPECT_TRUE(s.empty());
}

TEST(KxString, AppendAndConcat) {
  KxString s;
  s.append("ab");
  ASSERT_NE(s.getBuffer(), nullptr);
  EXPECT_EQ(s.getBuffer()->count.load(), 1u);
  const KxString::Buffer* before = s.getBuffer();
  s.append("");
  s.append(nullptr);
  EXPECT_EQ(s.getBuffer(), before);
  // The copy shares the buffer, so the next append must give s a new one instead of writing into
  // the shared text.
  KxString copy = s;
  s.append("cd");
  EXPECT_STREQ(s.c_str(), "abcd");
  EXPECT_EQ(s.length(), 4u);
  EXPECT_STREQ(copy.c_str(), "ab");

  KxString x("12"), y("345");
  KxString::Buffer* joined = KxString::concat(x.getBuffer(), y.getBuffer());
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined->text(), "12345");
  EXPECT_EQ(joined->length, 5u);
  EXPECT_EQ(joined->count.load(), 1u);
  // concat returns a raw buffer with a count of 1 that no KxString holds, so the caller has to
  // free it.
  KxString::getAllocator()->free(joined);
}

TEST(KxString, OrderIsLengthFirstThenBytes) {
  const KxString b("b"), aa("aa"), ab("ab"), nul;
  EXPECT_TRUE(b < aa);
  EXPECT_FALSE(aa < b);
  EXPECT_TRUE(aa < ab);
  EXPECT_FALSE(ab < aa);
  EXPECT_FALSE(aa < aa);
  EXPECT_TRUE(nul < b);
  EXPECT_FALSE(b < nul);
  EXPECT_FALSE(nul < KxString());
  const KxString high("\xe0"), low("a");
  // 0xe0 is 224 unsigned and above 'a' (97). As a signed char it would be -32 and sort below.
  EXPECT_GT(KxString::compare(high.getBuffer(), low.getBuffer()), 0);  // unsigned bytes
  // compare runs over the length of the first text: "ab" finds no difference within two bytes,
  // while "abc" meets the NUL of "ab" and gives 'c' - 0. A result of 0 therefore does not prove
  // equality unless the lengths match.
  EXPECT_EQ(KxString::compare(KxString("ab").getBuffer(), KxString("abc").getBuffer()), 0);
  EXPECT_EQ(KxString::compare(KxString("abc").getBuffer(), KxString("ab").getBuffer()), 'c');
  EXPECT_TRUE(KxString("same") == KxString("same"));
  EXPECT_FALSE(KxString("same") == KxString("sama"));
}

TEST(KxString, FindNoCase) {
  const char* text = "ui_TEXTURE_01";
  EXPECT_EQ(KxString::findNoCase(text, "Texture"), text + 3);
  // An empty search text finds nothing, unlike strstr, which would return the start.
  EXPECT_EQ(KxString::findNoCase(text, ""), nullptr);
  EXPECT_EQ(KxString::findNoCase("", "a"), nullptr);
  EXPECT_EQ(KxString::findNoCase(text, "texture_02"), nullptr);
  const char retry[] = "aaab";  // a partial match restarts one character later
  EXPECT_EQ(KxString::findNoCase(retry, "AAB"), retry + 1);
  // 0xe0 and 0xc0 differ only in bit 0x20, the ASCII case bit, so careless folding would match at
  // the first byte.
  const char high[] = "\xe0\xc0";  // bytes above 0x7f are not folded
  EXPECT_EQ(KxString::findNoCase(high, "\xc0"), high + 1);
  EXPECT_EQ(KxString::findNoCase(high, "\xe0\xe0"), nullptr);
}

TEST(KxString, CopiesAcrossThreads) {
  KxString shared("across threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        // The threads make 4 x 20000 x 2 = 160000 copies and releases. An update lost from the
        // count would free the buffer early or leave the count off 1.
        KxString copy = shared;
        KxString again(copy);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.getBuffer()->count.load(), 1u);
}
