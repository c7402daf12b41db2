#pragma once
// The process-wide memory root: the registered allocators, the table from
// allocation category to allocator, and the start-up memory set-up.
#include "engine/core/KxAllocator.h"

enum KxCategory : u32 {
  KX_CATEGORY_DEFAULT = 0,
  KX_CATEGORY_GLOBAL = 1,
  KX_CATEGORY_STRING = 2,
  KX_CATEGORY_ARRAY = 3,
  KX_CATEGORY_COLLISION = 4,
  KX_CATEGORY_TEMPORARY = 5,
  KX_CATEGORY_DEVELOP = 6,
  KX_CATEGORY_UI = 7,
  KX_CATEGORY_COLLADA = 8,
  KX_CATEGORY_SHADER = 9,
  KX_CATEGORY_UNDEFINED = 10,
  KX_CATEGORY_RESOURCE = 11,
  KX_CATEGORY_SYSTEM = 12,
  KX_CATEGORY_UNIT = 13,
  KX_CATEGORY_AREA = 14,
  KX_CATEGORY_SOUND = 15,
  KX_CATEGORY_PHYSICS = 16,
  KX_CATEGORY_NETWORK = 17,
  KX_CATEGORY_AI = 18,
  KX_CATEGORY_EFFECT = 19,
  KX_CATEGORY_GUI = 20,
  KX_CATEGORY_INSTANCING = 21,
  KX_CATEGORY_SOUND_BUF = 22,
  KX_CATEGORY_TEST_UNIT = 23,
  KX_CATEGORY_MESSAGE = 24,
};

constexpr u32 KX_CATEGORY_MAX = 64;
constexpr u32 KX_ALLOCATOR_MAX = 64;

class KxMemoryRoot {
 public:
  // Takes the lowest free entry from 1 up; false when all 64 are in use.
  bool addAllocator(KxAllocator* allocator);
  void removeAllocator(KxAllocator* allocator);

  KxAllocator* getCategoryAllocator(u32 category) const { return mCategory[category & 0x3f]; }
  void setCategoryAllocator(u32 category, KxAllocator* a) { mCategory[category & 0x3f] = a; }
  KxAllocator* getAllocator(u32 index) const { return index < KX_ALLOCATOR_MAX ? mAllocator[index] : nullptr; }
  u32 getAllocatorCount() const { return mAllocatorCount; }
  KxDefaultAllocator* getDefaultAllocator() { return &mDefault; }

  // Thin front operations over native memory.
  static u64 getTotalPhysicalMemory();
  static u64 getFreeMemory();
  static void* nativeAllocate(u64 size);
  static void nativeFree(void* p);

 private:
  friend void createMemoryRoot();
  friend void destroyMemoryRoot();
  KxMemoryRoot() = default;

  NativeMutex mMutex;
  u32 mAllocatorCount = 0;
  KxAllocator* mAllocator[KX_ALLOCATOR_MAX] = {};
  KxAllocator* mCategory[KX_CATEGORY_MAX] = {};
  KxDefaultAllocator mDefault;
};

extern KxMemoryRoot* gKxMemoryRoot;

inline KxAllocator* kxGetCategoryAllocator(u32 category) {
  return gKxMemoryRoot ? gKxMemoryRoot->getCategoryAllocator(category) : nullptr;
}

// The TEMPORARY category's allocator: scratch blocks that live for one call or one load.
inline KxAllocator* kxGetTemporaryAllocator() { return kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY); }

void createMemoryRoot();
void destroyMemoryRoot();

// Category names, for tools that list categories.
void setAllocatorCategoryName(u32 index, const char* name);
void setAllocatorCategoryCount(u32 count);
const char* getAllocatorCategoryName(u32 index);
u32 getAllocatorCategoryCount();
void setEngineCategoryNames();

// Start-up table of class and namespace names with their categories.
class KxClassCategoryTable {
 public:
  static constexpr u32 kNotFound = 0x7fffffff;
  explicit KxClassCategoryTable(u32 capacity = 256);
  virtual ~KxClassCategoryTable();
  // An entry with an empty name buffer of `length` characters for the caller to fill.
  virtual s32 addEmpty(u32 length, s32 category);
  virtual s32 add(const char* name, s32 category);
  virtual u32 find(const char* name) const;
  char* getNameBuffer(s32 index) { return index >= 0 && u32(index) < mCount ? mpEntry[index]->name : nullptr; }
  u32 getCount() const { return mCount; }

 private:
  struct Entry {
    char* name;
    u32 length;
    s32 category;
  };
  Entry** mpEntry;
  u32 mCount;
  u32 mCapacity;
};

// The engine's 98 rows.
void addEngineClassCategories(KxClassCategoryTable* table);
void assignAllocatorCategories(const KxClassCategoryTable& table);
void createHeaps();
void initMemory();

// The ten start-up heaps, in creation order.
struct KxHeapSpec {
  const char* name;
  u16 kind;
  u64 size;
  u32 granularityIndex;
  u32 categories[5];
  u32 categoryCount;
};
extern const KxHeapSpec kKxStartupHeaps[10];
