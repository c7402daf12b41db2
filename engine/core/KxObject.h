#pragma once
// The object model: every engine class derives from KxObject and is described
// by one static KxDTI record in the run-time type registry.
#include "engine/core/KxTypes.h"

#include <new>
#include <type_traits>

class KxAllocator;
class KxDTI;
class KxPropertyList;
struct KxVector4;

// CRC-32 (reflected 0xEDB88320) over a NUL-terminated text, returned without
// the final inversion. Class ids, resource keys and shader handles use it.
u32 calcCrc32(const char* text, u32 start);
// The same over a byte block.
u32 calcCrc32(const void* data, size_t size, u32 start);

// Class flags given at registration (bits 29-31 of the flags word).
enum : u32 {
  KX_DTI_ABSTRACT = 1,
  KX_DTI_HIDDEN = 2,
};

class KxObject {
 public:
  virtual ~KxObject() {}                                        // slots 0, 1
  virtual KxObject* getSubObject() { return nullptr; }          // slot 2
  virtual bool isAlive() const { return true; }                 // slot 3
  virtual void registerProperties(KxPropertyList*) {}           // slot 4
  virtual const KxDTI* getDTI() const;                          // slot 5

  // Named properties through a temporary list: the entry of that exact type
  // and name at `index`; nothing happens (or zero is read) when it is absent.
  void setPropertyBool(const char* name, bool value, u32 index = 0);
  void setPropertyU8(const char* name, u8 value, u32 index = 0);
  void setPropertyU32(const char* name, u32 value, u32 index = 0);
  void setPropertyF32(const char* name, f32 value, u32 index = 0);
  KxVector4 getPropertyVector4(const char* name, u32 index = 0);

  // Plain subclasses without a record of their own allocate from GLOBAL.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

  static KxDTI DTI;
};

// One registry record. Records are static and live in zero-initialised memory;
// start-up initialisers run in no fixed order, so construction never clears
// the child links a child may already have written into its parent.
class KxDTI {
 public:
  using CreateFunc = KxObject* (*)(const KxDTI* record);

  // The root record: the unnamed parent of KxObject.
  static KxDTI ROOT;

  KxDTI(const char* name, KxDTI* parent, u32 size, u32 id, u32 flags, u32 category,
        CreateFunc create = nullptr);
  // Only for the root record.
  struct RootTag {};
  explicit KxDTI(RootTag);

  KxObject* newInstance() const { return mCreate ? mCreate(this) : nullptr; }
  void setCreateFunc(CreateFunc create) { mCreate = create; }
  bool canCreate() const { return mCreate != nullptr; }

  const char* getName() const { return mName; }
  KxDTI* getParent() const { return mpParent; }
  KxDTI* getChild() const { return mpChild; }
  KxDTI* getNext() const { return mpNext; }
  KxDTI* getBucketNext() const { return mpBucketNext; }
  u32 getSize() const { return (mFlags & 0x7fffff) * 4; }
  u32 getCategory() const { return (mFlags >> 23) & 0x3f; }
  u32 getClassFlags() const { return mFlags >> 29; }
  u32 getFlagsWord() const { return mFlags; }
  u32 getId() const { return mId; }
  bool isAbstract() const { return (mFlags >> 29) & KX_DTI_ABSTRACT; }
  bool isHidden() const { return (mFlags >> 29) & KX_DTI_HIDDEN; }
  // A class that data may name where an object of `base` is made: concrete and
  // derived from it.
  bool isCreatableAs(const KxDTI& base) const { return !isAbstract() && isKindOf(&base); }

  void setCategory(u32 category) { mFlags = (mFlags & ~(0x3fu << 23)) | ((category & 0x3f) << 23); }
  // Copies this record's category into every descendant.
  void setCategoryToChildren();

  // True when this record is `base` or one of its descendants.
  bool isKindOf(const KxDTI* base) const;
  // The allocator serving this record's category.
  KxAllocator* getAllocator() const;

  static const KxDTI* findByName(const char* name, const KxDTI* from = &ROOT);
  static const KxDTI* findById(u32 id);
  // Sorts the children of a record by name, through its whole subtree.
  static void sortChildren(KxDTI* record);
  static void sortAll() { sortChildren(&ROOT); }

 private:
  // Deliberately no member initialisers: see the class comment.
  const char* mName;
  KxDTI* mpNext;
  KxDTI* mpChild;
  KxDTI* mpParent;
  KxDTI* mpBucketNext;
  u32 mFlags;
  u32 mId;
  CreateFunc mCreate;
};

// Allocation through a class's record: size with alignment 16 and the class id.
void* kxClassAlloc(const KxDTI& record, size_t size) noexcept;
void kxClassFree(const KxDTI& record, void* p) noexcept;
// A plain data block from a class's allocator, 16-byte aligned and tagged with the class:
// null for size 0 or when the category has no allocator; freeing null does nothing.
void* kxClassBlockAlloc(const KxDTI& record, u64 size, bool zeroed = false) noexcept;
void kxClassBlockFree(const KxDTI& record, const void* p) noexcept;

template <class T>
KxObject* kxCreateInstance(const KxDTI*) {
  return new T();  // class operator new is noexcept: null skips the constructor
}

template <class T>
constexpr KxDTI::CreateFunc kxCreateFuncOf() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    return &kxCreateInstance<T>;
  else
    return nullptr;
}

// In a registered class's body: its record, getDTI and class allocation.
#define KX_DECLARE_DTI(Class)                                                         \
 public:                                                                              \
  static KxDTI DTI;                                                                   \
  const KxDTI* getDTI() const override { return &DTI; }                               \
  static void* operator new(size_t size) noexcept { return kxClassAlloc(DTI, size); } \
  static void operator delete(void* p) noexcept { kxClassFree(DTI, p); }              \
  static void* operator new(size_t, void* where) noexcept { return where; }           \
  static void operator delete(void*, void*) noexcept {}                               \
                                                                                      \
 private:

// In one source file: the record of a class. Name is the registered text.
#define KX_DEFINE_DTI_NAMED(Class, Name, Parent, Flags) \
  KxDTI Class::DTI(Name, &Parent::DTI, sizeof(Class), 0, Flags, 0, kxCreateFuncOf<Class>())
#define KX_DEFINE_DTI(Class, Parent, Flags) KX_DEFINE_DTI_NAMED(Class, #Class, Parent, Flags)

// Checked down-cast through the registry (the engine uses no RTTI).
template <class T>
T* kxCast(KxObject* object) {
  return object && object->getDTI()->isKindOf(&T::DTI) ? static_cast<T*>(object) : nullptr;
}
