// Under asan the heaps that carve one region poison what no caller owns, so
// an overrun inside the region or a use after free is caught as with malloc.
#include "engine/core/KxPoison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/KxAdaptiveAllocator.h"
#include "engine/core/KxBlockAllocator.h"
#include "engine/core/KxDebugAllocator.h"
#include "engine/core/KxExHeapAllocator.h"
#include "engine/core/KxHeapAllocator.h"
#include "tests/support/KxAllocatorTestSupport.h"

namespace {

using Make = std::function<std::unique_ptr<KxAllocator>()>;

struct Heap {
  const char* name;
  Make make;
};

// Each heap with its own code, whatever the build's default route.
const std::vector<Heap>& heaps() {
  static const std::vector<Heap> all = {
      {"heap",
       [] {
         auto h = std::make_unique<KxHeapAllocator>();
         h->setup("Heap", 0, 1 << 20, KX_ALLOC_LOCK);
         return std::unique_ptr<KxAllocator>(std::move(h));
       }},
      {"block",
       [] {
         auto h = std::make_unique<KxBlockAllocator>();
         h->create("Block", 0, 65536, 1024);
         return std::unique_ptr<KxAllocator>(std::move(h));
       }},
      {"debug",
       [] {
         auto h = std::make_unique<KxDebugAllocator>();
         h->setup("Debug", 0, 1 << 20, KX_ALLOC_LOCK);
         return std::unique_ptr<KxAllocator>(std::move(h));
       }},
      {"adaptive",
       [] {
         auto h = std::make_unique<KxAdaptiveAllocator>();
         h->setup("Adaptive", 0, 1 << 20, 0);
         return std::unique_ptr<KxAllocator>(std::move(h));
       }},
      {"ex heap",
       [] {
         auto h = std::make_unique<KxExHeapAllocator>();
         h->setup("ExHeap", 0, 0, KX_ALLOC_LOCK);
         h->createMainPool(1 << 20);
         return std::unique_ptr<KxAllocator>(std::move(h));
       }},
  };
  return all;
}

[[maybe_unused]] const Heap& heap(const char* name) {
  for (const Heap& h : heaps())
    if (std::strcmp(h.name, name) == 0) return h;
  return heaps().front();
}

TEST(KxPoisonDeathTest, RegionHeapsShowOverrunsAndUseAfterFreeToAddressSanitizer) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs the address sanitizer";
#else
  constexpr s64 kAtBlockEnd = -1;  // the first byte past what getSize reports
  struct Case {
    const char* heap;
    const char* what;
    s64 at;  // byte written, from the user pointer
    bool freeFirst;
  };
  for (const Case& c : {Case{"heap", "one past the end", kAtBlockEnd, false},
                        Case{"heap", "after free", 0, true},
                        Case{"block", "into the free block in front", -1024, false},
                        Case{"block", "after free", 0, true},
                        Case{"debug", "past the guard into free space", 4096, false},
                        Case{"debug", "after free", 0, true},
                        Case{"adaptive", "into the free block behind", kAtBlockEnd, false},
                        Case{"adaptive", "after free", 0, true},
                        Case{"ex heap", "into the free range behind", 4096, false},
                        Case{"ex heap", "after free", 0, true}}) {
    SCOPED_TRACE(std::string(c.heap) + ": " + c.what);
    EXPECT_DEATH(
        {
          KxHeapRoute route(false);
          std::unique_ptr<KxAllocator> h = heap(c.heap).make();
          auto* p = static_cast<volatile u8*>(h->allocate(100, 16));
          const s64 at = c.at == kAtBlockEnd ? s64(h->getSize(const_cast<u8*>(p))) : c.at;
          if (c.freeFirst) {
            void* keep = h->allocate(100, 16);  // an emptied page may go back to the system
            (void)keep;
            h->free(const_cast<u8*>(p));
          }
          p[at] = 1;
        },
        "use-after-poison");
  }
#endif
}

// Every byte getSize reports stays usable through splits, merges and reuse,
// and a heap's memory goes back to its owner unpoisoned.
TEST(KxPoison, RegionHeapsLeaveTheCallersBytesUsable) {
  KxHeapRoute route(false);
  for (const Heap& hp : heaps()) {
    SCOPED_TRACE(hp.name);
    std::unique_ptr<KxAllocator> h = hp.make();
    std::vector<u8*> blocks;
    for (u64 n : {1u, 17u, 100u, 1000u, 33u}) blocks.push_back(static_cast<u8*>(h->allocate(n, 16)));
    for (u8* p : blocks) {
      ASSERT_NE(p, nullptr);
      std::memset(p, 0x5a, h->getSize(p));
    }
    h->free(blocks[1]);
    h->free(blocks[3]);
    for (u64 n : {1000u, 16u, 40u}) {
      auto* p = static_cast<u8*>(h->allocate(n, 16));
      ASSERT_NE(p, nullptr);
      std::memset(p, 0xa5, h->getSize(p));
      h->free(p);
    }
    for (u8* p : {blocks[0], blocks[2], blocks[4]}) h->free(p);
    EXPECT_EQ(h->getUsedSize(), 0u);
  }
}

}  // namespace
