#pragma once
// The framework object: created first by the application procedure, it owns
// the memory root's lifetime, holds the main system and keeps the table of
// application settings. A setting is bound to one property of its owner,
// belongs to one or more sections and is checked against its kind before any
// value reaches the owner.
#include <atomic>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cSystem.h"

class sMain;

class sApp : public cSystem {
  KX_DECLARE_DTI(sApp)
 public:
  static constexpr u32 ITEM_MAX = 256;
  static constexpr u32 VALUE_TEXT_SIZE = 256;

  enum Section : u16 {
    SECTION_GAME = 0x1,
    SECTION_GRAPHICS = 0x2,
    SECTION_SOUNDS = 0x4,
    SECTION_DISPLAY = 0x8,
    SECTION_ETC = 0x10,
    SECTION_DEVELOP = 0x20,
    SECTION_CPU = 0x40,
    SECTION_JOYPAD = 0x80,
  };
  static constexpr u32 SECTION_COUNT = 8;
  // Listing order, with the names the registry gets.
  static const u16 kSectionOrder[SECTION_COUNT];
  static const char* const kSectionName[SECTION_COUNT];

  enum Kind : u8 {
    KIND_ENUM = 1,   // one of named values
    KIND_FLAGS = 2,  // bit flags with names
    KIND_FLOAT = 3,  // float range
    KIND_INT = 4,    // integer range
    KIND_BOOL = 5,   // on/off
  };

  // One row of a names table; a table ends with a null name.
  struct Name {
    const char* name;
    s32 value;
  };

  // Member functions of a setting's owner, reduced to the root class.
  using MaskFunc = u32 (KxObject::*)();            // values allowed now
  using IntCheck = bool (KxObject::*)(s32 value);  // a new value may be set
  using FloatCheck = bool (KxObject::*)(f32 value);
  template <class C>
  static MaskFunc toMask(u32 (C::*f)()) {
    return static_cast<MaskFunc>(f);
  }
  template <class C>
  static IntCheck toCheck(bool (C::*f)(s32)) {
    return static_cast<IntCheck>(f);
  }
  template <class C>
  static FloatCheck toCheck(bool (C::*f)(f32)) {
    return static_cast<FloatCheck>(f);
  }

  class Item : public KxObject {
    KX_DECLARE_DTI(Item)
   public:
    // Lists the value property: s32 for kinds 1, 2 and 4, f32 for 3, bool for 5.
    void registerProperties(KxPropertyList* list) override;  // slot 4
    virtual void addDebugMenu(KxPropertyList* list);          // slot 6

    bool isValid(s32 value) const;
    bool isValidFloat(f32 value) const;

    // The listed value's accessors: read the owner's value through the copied
    // entry; writes reach the owner only when valid.
    s32 getInt() const { return s32(mProperty.getInteger()); }
    void setInt(s32 value);
    f32 getFloat() const { return mProperty.getFloat(); }
    void setFloat(f32 value);
    bool getBool() const { return mProperty.getInteger() != 0; }
    void setBool(bool value);
    // The name of the current value, or "Unknown".
    const char* getEnumName() const;
    void setEnumName(const char*) {}
    // A debug-menu row's event: its value, when valid.
    void selectValue(u32 value) { setInt(s32(value)); }

    // The value as the registry gets it; at most 255 characters.
    void formatValue(char (&out)[VALUE_TEXT_SIZE]) const;

    const char* getName() const { return mProperty.getName(); }
    KxObject* getOwner() const { return mProperty.getOwner(); }
    u16 mSections = 0;
    u8 mKind = 0;
    u8 mOption = 0;
    KxProperty mProperty{};
    MaskFunc mpMask = nullptr;
    IntCheck mpIntCheck = nullptr;
    FloatCheck mpFloatCheck = nullptr;
    union {
      s32 mMinInt = 0;
      f32 mMinFloat;
    };
    union {
      s32 mMaxInt = 0;
      f32 mMaxFloat;
    };
    const Name* mpNames = nullptr;

   private:
    u32 allowedMask() const;
  };

  // Everything a registration gives; the kind decides which fields count.
  struct Setup {
    u16 sections = 0;
    u8 kind = 0;
    u8 option = 0;
    const KxProperty* property = nullptr;
    const Name* names = nullptr;
    MaskFunc mask = nullptr;
    IntCheck intCheck = nullptr;
    FloatCheck floatCheck = nullptr;
    s32 minInt = 0, maxInt = 0;
    f32 minFloat = 0.0f, maxFloat = 0.0f;
  };

  sApp();
  ~sApp() override;

  static sApp* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void addDebugMenu(KxPropertyList* list) override;        // slot 8

  // A kind-1 setting. False at 256 settings or without a property.
  bool addItemEnum(u16 sections, const KxProperty* property, const Name* names, MaskFunc mask, IntCheck check,
                   u8 option);
  // A kind-4 setting.
  bool addItemInt(u16 sections, const KxProperty* property, s32 minimum, s32 maximum, IntCheck check);
  // Any kind; both registrations above come here.
  bool addItem(const Setup& setup);
  // Forgets every setting of an owner that is going away.
  void removeItems(const KxObject* owner);

  u32 getItemCount() const { return mItemCount; }
  Item* getItem(u32 index) const { return index < mItemCount ? mpItem[index] : nullptr; }
  Item* findItem(const char* name) const;

  sMain* getMainSystem() const { return mpMain; }
  void setMainSystem(sMain* main) { mpMain = main; }

  // The framework's report handler: it does nothing, so a report only ends the process.
  static void reportHandler(const char* message, void* userData);

  s32 mLanguage = 0;

 private:
  Item* mpItem[ITEM_MAX] = {};
  u32 mItemCount = 0;
  sMain* mpMain = nullptr;
  bool mOwnsMemoryRoot = false;  // the root was made by this object, not before it
  static std::atomic<sApp*> spInstance;
};
