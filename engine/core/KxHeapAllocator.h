#pragma once
// A first-fit heap over one native region. Every block owns the free space
// directly behind it; blocks with free space sit in one list divided into 17
// size classes by 18 list nodes, so a search starts at the request's class.
#include "engine/core/KxAllocator.h"

class KxHeapAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxHeapAllocator)
 public:
  static constexpr u32 kClassCount = 17;
  // Alignments above this do not fit the header's 16-bit slack.
  static constexpr u32 kMaxAlignment = 0x8000;

  // Just before every user pointer; the region starts with one too.
  struct Header {
    Header* physPrev;
    Header* physNext;
    Header* listPrev;  // null while not in the list
    Header* listNext;
    u64 size;      // span in 16-byte units: front gap, header, data and slack
    u64 free;      // units of free space directly behind the span
    u16 frontGap;  // bytes between the previous span's end and this header
    u16 slack;     // span bytes the data does not use
    u32 counter;
  };
  static_assert(sizeof(Header) == 56);

  KxHeapAllocator();
  ~KxHeapAllocator() override;
  void registerProperties(KxPropertyList* list) override;

  void setup(const char* name, u16 kind, u64 size, u16 attr) override;  // slot 6
  void* allocate(u64 size, u32 alignment) override;                    // slot 7
  void* allocateWithId(u64 size, u32 alignment, u32) override { return allocate(size, alignment); }
  void* allocateEx(u64 size, u32 alignment, u32, u32) override { return allocate(size, alignment); }
  void free(void* p) override;            // slot 10
  u64 getSize(const void* p) const override;  // slot 11

  bool hasRegion() const { return mpRegion != nullptr || mPassthrough; }
  bool isPassthrough() const { return mPassthrough; }
  u64 getRealSize() const { return mRealSize; }
  u32 getBreakNo() const { return mBreakNo; }
  u32 getCalledNo() const { return mpRegion ? reinterpret_cast<const Header*>(mpRegion)->counter : 0; }

  // For tests and tools.
  static const Header* headerOf(const void* p) { return reinterpret_cast<const Header*>(static_cast<const u8*>(p) - sizeof(Header)); }
  static u32 classOf(u64 freeUnits);
  const Header* getRegionHeader() const { return reinterpret_cast<const Header*>(mpRegion); }
  const Header* getListNode(u32 index) const { return &mNode[index]; }

 private:
  bool isNode(const Header* h) const { return h >= &mNode[0] && h <= &mNode[kClassCount]; }
  bool isLiveBlock(const Header* h) const;
  void listInsert(Header* h);
  static void listRemove(Header* h);
  static void listInsertBefore(Header* at, Header* h);

  u8* mpRegion = nullptr;
  u8* mpRegionEnd = nullptr;
  Header mNode[kClassCount + 1];
  u64 mRealSize = 0;
  u32 mBreakNo = 0;
  bool mPassthrough = false;
};
