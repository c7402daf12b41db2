#pragma once
// A heap for finding overruns: every block sits between guard bytes behind
// a record of its size, call number and allocation time. Blocks are placed
// first fit in address order over one native region.
#include "engine/core/KxAllocator.h"

class KxDebugAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxDebugAllocator)
 public:
  static constexpr u8 kGuardByte = 0xFD;
  static constexpr u32 kGuardSize = 32;

  // At the start of every block; the front guard lies between it and the user pointer.
  struct Record {
    u8* user;
    Record* prev;  // address order
    Record* next;
    u64 size;      // requested
    u32 callNo;
    u32 time;      // low 32 bits of the calendar time
    u64 span;      // bytes from the record to the end of the rear guard
    u32 checksum;  // CRC-32 of the data; 0 = none
  };
  static_assert(sizeof(Record) == 56);

  ~KxDebugAllocator() override;
  void registerProperties(KxPropertyList* list) override;

  void setup(const char* name, u16 kind, u64 size, u16 attr) override;  // slot 6
  void* allocate(u64 size, u32 alignment) override;                    // slot 7
  void* allocateWithId(u64 size, u32 alignment, u32) override { return allocate(size, alignment); }
  void* allocateEx(u64 size, u32 alignment, u32, u32) override { return allocate(size, alignment); }
  void free(void* p) override;                // slot 10
  u64 getSize(const void* p) const override;  // slot 11
  virtual u32 getCallNo() const { return mCallNo; }  // slot 12

  // True when a guard byte of a live block was overwritten or its data no
  // longer matches a checksum set on it.
  bool check() const;
  Record* findRecord(const void* p) const;
  const Record* getFirstRecord() const { return mpHead; }
  const u8* getRegion() const { return mpRegion; }
  bool isPassthrough() const { return mPassthrough; }
  bool getBreakAlloc() const { return mBreakAlloc; }
  u32 getBreakNo() const { return mBreakNo; }

 private:
  static bool isDamaged(const Record* r);
  void fill(Record* r, Record* prev, Record* next, u8* user, u64 size, u64 span);

  u32 mGuardSize = kGuardSize;
  u32 mCallNo = 0;
  u32 mBreakNo = 0;
  bool mBreakAlloc = false;
  u8* mpRegion = nullptr;
  u8* mpRegionEnd = nullptr;
  Record* mpHead = nullptr;
  bool mPassthrough = false;
};
