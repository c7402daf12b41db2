#pragma once
// The list that a class's registerProperties (slot 4) fills with one entry per
// field. Lists are built on demand and thrown away after use; their entries
// come from one pool shared by all threads under its mutex.
#include "engine/core/KxProperty.h"

class KxPropertyList : public KxObject {
  KX_DECLARE_DTI(KxPropertyList)
 public:
  KxPropertyList() = default;
  ~KxPropertyList() override { clear(); }
  KxPropertyList(const KxPropertyList&) = delete;
  KxPropertyList& operator=(const KxPropertyList&) = delete;

  // The first-registered entry; walk on through getNewer.
  KxProperty* getFirst() const;
  KxProperty* getNewest() const { return mpNewest; }
  // The entry at a position in registration order, null past the end.
  KxProperty* getProperty(u32 index) const;
  u32 getCount() const;
  // The newest entry of that name (and type).
  KxProperty* findProperty(const char* name) const;
  KxProperty* findProperty(u16 type, const char* name) const;

  // A cleared pool entry linked as the newest; null when the pool cannot grow.
  KxProperty* newProperty();
  // A copy of `entry` linked right after `anchor`, or before all entries
  // without one; null when the pool cannot grow.
  KxProperty* copyProperty(const KxProperty* entry, KxProperty* anchor);
  // Copies every entry of `other` in its order, after `anchor` or first.
  void copyProperties(const KxPropertyList* other, KxProperty* anchor);
  // Gives every entry back to the pool.
  void clear();

  // ---- registration ----

  // A plain field of a built-in type; the field's type must match the code's.
  // A "class" field is an embedded object, a "classref" field a pointer to a
  // class under KxObject: the entry records that class (getFieldClass).
  template <u16 Code, class F>
  KxProperty* addField(const char* name, KxObject* owner, F* field, u16 flags = 0) {
    checkField<Code, F>();
    return withClass(addRaw(name, Code, owner, fieldAddress<Code>(field), 0, flags), classOf<Code, F>());
  }
  // A plain array of `count` elements starting at `first` (flag 0x20 added).
  template <u16 Code, class F>
  KxProperty* addArray(const char* name, KxObject* owner, F* first, u32 count, u16 flags = 0) {
    checkField<Code, F>();
    return withClass(addRaw(name, Code, owner, fieldAddress<Code>(first), count, flags | KX_PROP_IS_ARRAY),
                     classOf<Code, F>());
  }
  // Any field by its code, unchecked (statistics kept in atomics, custom types).
  KxProperty* addRaw(const char* name, u16 type, KxObject* owner, void* field, u32 count, u16 flags);

  // Getter R (C::*)() [const] and setter void (C::*)(R) or null (flag 0x80 added).
  template <u16 Code, class C, class G, class S>
  KxProperty* addAccessor(const char* name, C* owner, G getter, S setter, u16 flags = 0) {
    using V = typename kxprop::Traits<Code>::Value;
    checkMethod<G, V>();
    checkMethod<S, void, SetArg<Code>>();
    KxProperty* p = addRaw(name, Code, owner, nullptr, 0, flags | KX_PROP_ACCESSOR);
    if (p) {
      p->template setMethod<KxProperty::kConstGetter>(&p->mGetter, getter);
      p->template setMethod<0>(&p->mSetter, setter);
    }
    return p;
  }
  // Getter R (C::*)(u32 index), count u32 (C::*)(), setter void (C::*)(R, u32
  // index), resize void (C::*)(u32); any but the getter may be null (0xa0 added).
  template <u16 Code, class C, class G, class N, class S, class R>
  KxProperty* addArrayAccessor(const char* name, C* owner, G getter, N count, S setter, R resize,
                               u16 flags = 0) {
    using V = typename kxprop::Traits<Code>::Value;
    checkMethod<G, V, u32>();
    checkMethod<N, u32>();
    checkMethod<S, void, SetArg<Code>, u32>();
    checkMethod<R, void, u32>();
    KxProperty* p = addRaw(name, Code, owner, nullptr, 0, flags | KX_PROP_ACCESSOR | KX_PROP_IS_ARRAY);
    if (p) {
      p->template setMethod<KxProperty::kConstGetter>(&p->mGetter, getter);
      p->template setMethod<KxProperty::kConstCount>(&p->mCountGetter, count);
      p->template setMethod<0>(&p->mSetter, setter);
      p->template setMethod<0>(&p->mResize, resize);
    }
    return p;
  }

  // Actions of the owner: "event", and "event32" / "event64" with an argument.
  template <class C>
  KxProperty* addEvent(const char* name, C* owner, void (C::*action)(), u16 flags = 0) {
    return addAction(name, KX_PROP_EVENT, owner, action, 0, flags);
  }
  template <class C>
  KxProperty* addEvent32(const char* name, C* owner, void (C::*action)(u32), u32 argument, u16 flags = 0) {
    return addAction(name, KX_PROP_EVENT32, owner, action, argument, flags);
  }
  template <class C>
  KxProperty* addEvent64(const char* name, C* owner, void (C::*action)(u64), u64 argument, u16 flags = 0) {
    return addAction(name, KX_PROP_EVENT64, owner, action, argument, flags);
  }
  // Layout marks for property tables (group, pagebegin, pageend, groupend).
  KxProperty* addMark(const char* name, u16 type, KxObject* owner, u16 flags = 0) {
    return addRaw(name, type, owner, nullptr, 0, flags);
  }

  // ---- the pool ----

  // Returns the extra pool blocks to the allocator; refused (false) while any
  // entry is still held by a list.
  static bool freePoolBlocks();
  static u32 getPoolLiveCount();
  static u32 getPoolCapacity();
  static u32 getPoolBlockCount();

  static constexpr u32 kStaticPoolEntries = 8192;
  static constexpr u32 kPoolBlockEntries = 1024;

 private:
  template <u16 Code>
  using SetArg = kxprop::ArgT<std::conditional_t<Code == KX_PROP_STRING, KxString,
                                                 typename kxprop::Traits<Code>::Value>>;

  template <u16 Code, class F>
  static constexpr void checkField() {
    if constexpr (Code == KX_PROP_CLASS)
      static_assert(std::is_base_of_v<KxObject, F>, "a class field is an embedded object");
    else if constexpr (Code == KX_PROP_CLASSREF)
      // The entry reads and writes the pointer as a KxObject*: every class
      // under KxObject starts with its KxObject part.
      static_assert(std::is_pointer_v<F> && !std::is_const_v<std::remove_pointer_t<F>> &&
                        std::is_base_of_v<KxObject, std::remove_pointer_t<F>>,
                    "a classref field points at a class under KxObject");
    else
      static_assert(std::is_same_v<std::remove_cv_t<F>, typename kxprop::Traits<Code>::Field>,
                    "the field's type does not match the type code");
  }
  // The record of the class a class or classref field holds.
  template <u16 Code, class F>
  static const KxDTI* classOf() {
    if constexpr (Code == KX_PROP_CLASS) return &F::DTI;
    else if constexpr (Code == KX_PROP_CLASSREF) return &std::remove_pointer_t<F>::DTI;
    else return nullptr;
  }
  static KxProperty* withClass(KxProperty* p, const KxDTI* record) {
    if (p) p->mpClass = record;
    return p;
  }
  template <u16 Code, class F>
  static void* fieldAddress(F* field) {
    if constexpr (Code == KX_PROP_CLASS) return static_cast<KxObject*>(field);
    else return const_cast<void*>(static_cast<const void*>(field));
  }
  // Null, or a member function of a class under KxObject with this signature.
  template <class M, class R, class... A>
  static constexpr void checkMethod() {
    if constexpr (!std::is_null_pointer_v<M>) {
      using Info = kxprop::Method<M>;
      static_assert(std::is_base_of_v<KxObject, typename Info::Class>, "accessors belong to a KxObject");
      static_assert(std::is_same_v<typename Info::Root, R (KxObject::*)(A...)> ||
                        std::is_same_v<typename Info::Root, R (KxObject::*)(A...) const>,
                    "the accessor's signature does not match the type code");
    }
  }
  template <class C, class M>
  KxProperty* addAction(const char* name, u16 type, C* owner, M action, u64 argument, u16 flags) {
    KxProperty* p = addRaw(name, type, owner, nullptr, 0, flags);
    if (p) {
      p->template setMethod<0>(&p->mGetter, action);
      p->mArgument = argument;
    }
    return p;
  }

  KxProperty* take();
  void link(KxProperty* entry, KxProperty* anchor);

  KxProperty* mpNewest = nullptr;
};

static_assert(sizeof(KxPropertyList) == 16);
