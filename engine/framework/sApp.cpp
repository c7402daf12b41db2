/*
 * Keeps a table of settings, each bound to one property of an owner object, and writes their
 * values as text to the registry when the framework object is destroyed. addItem() turns a
 * registration into an Item, and the property lists and the debug menu then work through it. Its
 * setters ask isValid() or isValidFloat() first and drop a refused value silently. An owner must
 * call removeItems() before it goes away, because an Item reaches into it for values and checks.
 */
#include "engine/framework/sApp.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxRegistry.h"
#include "engine/framework/sMain.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sApp, cSystem, 0);
KX_DEFINE_DTI_NAMED(sApp::Item, "sApp::Item", KxObject, 0);

std::atomic<sApp*> sApp::spInstance{nullptr};

// Index s pairs this table with kSectionName, so both must keep the same order: entry 2 is
// SECTION_DISPLAY here and "DISPLAY" there.
const u16 sApp::kSectionOrder[SECTION_COUNT] = {SECTION_GAME,    SECTION_GRAPHICS, SECTION_DISPLAY, SECTION_ETC,
                                                SECTION_DEVELOP, SECTION_SOUNDS,   SECTION_CPU,     SECTION_JOYPAD};
const char* const sApp::kSectionName[SECTION_COUNT] = {"GAME",    "GRAPHICS", "DISPLAY", "ETC",
                                                       "DEVELOP", "SOUNDS",   "CPU",     "JOYPAD"};

void sApp::reportHandler(const char*, void*) {}

// ---- one setting ----

u32 sApp::Item::allowedMask() const {
  KxObject* owner = getOwner();
  return owner && mpMask ? (owner->*mpMask)() : ~0u;
}

bool sApp::Item::isValid(s32 value) const {
  KxObject* owner = getOwner();
  if (mpIntCheck && owner && !(owner->*mpIntCheck)(value)) return false;
  switch (mKind) {
    case KIND_ENUM: {
      if (!mpNames) return false;
      // The mask holds one bit per value, taken modulo 32: value 3 needs bit 3 (0x8), and value 33
      // shares bit 1 with value 1.
      for (const Name* n = mpNames; n->name; ++n)
        if (n->value == value) return !mpMask || ((allowedMask() >> (u32(value) % 32)) & 1);
      return false;
    }
    case KIND_FLAGS: {
      if (!mpNames) return false;
      // Here the value itself is compared with the mask, and one shared bit is enough: 0x6 passes
      // a mask of 0x2. The !mpMask test matters for a named value of 0, which would fail even
      // against the full mask ~0.
      for (const Name* n = mpNames; n->name; ++n)
        if (n->value == value) return !mpMask || (allowedMask() & u32(value)) != 0;
      return false;
    }
    case KIND_FLOAT: return isValidFloat(f32(value));
    case KIND_INT: return value >= mMinInt && value <= mMaxInt;
    case KIND_BOOL: return true;
    default: return false;
  }
}

bool sApp::Item::isValidFloat(f32 value) const {
  // The two checks hand over to each other by kind; a float setting stays here, so they cannot
  // recurse without end. The fraction is lost on the way: 2.9 is checked as 2.
  if (mKind != KIND_FLOAT) return isValid(s32(value));
  KxObject* owner = getOwner();
  if (mpFloatCheck && owner && !(owner->*mpFloatCheck)(value)) return false;
  return mProperty.getType() == KX_PROP_F32 && value >= mMinFloat && value <= mMaxFloat;
}

void sApp::Item::setInt(s32 value) {
  if (isValid(value)) mProperty.setInteger(value);
}

void sApp::Item::setFloat(f32 value) {
  if (isValidFloat(value)) mProperty.setFloat(value);
}

void sApp::Item::setBool(bool value) {
  if (isValid(value ? 1 : 0)) mProperty.setInteger(value ? 1 : 0);
}

const char* sApp::Item::getEnumName() const {
  if (mpNames) {
    const s32 value = getInt();
    for (const Name* n = mpNames; n->name; ++n)
      if (n->value == value) return n->name;
  }
  return "Unknown";
}

void sApp::Item::registerProperties(KxPropertyList* list) {
  const char* name = getName();
  switch (mKind) {
    case KIND_ENUM:
    case KIND_FLAGS:
    case KIND_INT: list->addAccessor<KX_PROP_S32>(name, this, &Item::getInt, &Item::setInt, KX_PROP_NO_SAVE); break;
    case KIND_FLOAT:
      list->addAccessor<KX_PROP_F32>(name, this, &Item::getFloat, &Item::setFloat, KX_PROP_NO_SAVE);
      break;
    case KIND_BOOL: list->addAccessor<KX_PROP_BOOL>(name, this, &Item::getBool, &Item::setBool, KX_PROP_NO_SAVE); break;
    default: break;
  }
}

void sApp::Item::addDebugMenu(KxPropertyList* list) {
  if (mKind != KIND_ENUM) {
    registerProperties(list);
    return;
  }
  list->addAccessor<KX_PROP_CSTRING>(getName(), this, &Item::getEnumName, &Item::setEnumName,
                                     KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  // Each name becomes an event that sends its value through setInt(), so the value is checked
  // again when it is chosen. The text row above only shows the current name, since its setter does
  // nothing.
  if (mpNames)
    for (const Name* n = mpNames; n->name; ++n) list->addEvent32(n->name, this, &Item::selectValue, u32(n->value));
}

void sApp::Item::formatValue(char (&out)[VALUE_TEXT_SIZE]) const {
  out[0] = '\0';
  switch (mKind) {
    case KIND_ENUM: std::snprintf(out, sizeof out, "%s", getEnumName()); break;
    case KIND_FLAGS: {
      // Names that would not fit whole are left out, so the text never ends
      // in the middle of a name.
      const u32 value = u32(getInt());
      size_t length = 0;
      if (!mpNames) break;
      for (const Name* n = mpNames; n->name; ++n) {
        // A row of value 0 would match every value, so it is skipped. With rows A=1, B=2 and C=4,
        // a value of 5 gives "A | C".
        if (!n->value || (u32(n->value) & value) != u32(n->value)) continue;
        const char* separator = length ? " | " : "";
        const size_t separatorLength = std::strlen(separator), nameLength = std::strlen(n->name);
        // Equality stops too, which leaves a byte for the terminator: 250 + 3 + 2 = 255 fits, 250
        // + 3 + 3 = 256 does not.
        if (length + separatorLength + nameLength >= sizeof out) break;
        std::memcpy(out + length, separator, separatorLength);
        std::memcpy(out + length + separatorLength, n->name, nameLength);
        length += separatorLength + nameLength;
        out[length] = '\0';
      }
      break;
    }
    case KIND_FLOAT: std::snprintf(out, sizeof out, "%f", double(getFloat())); break;
    case KIND_INT: std::snprintf(out, sizeof out, "%d", int(getInt())); break;
    case KIND_BOOL: std::snprintf(out, sizeof out, "%s", getBool() ? "ON" : "OFF"); break;
    default: break;
  }
}

// ---- the table ----

sApp::sApp() {
  nativeRegisterAppThread();
  // Must be read before createMemoryRoot(), after which the pointer no longer tells who made the
  // root.
  mOwnsMemoryRoot = gKxMemoryRoot == nullptr;
  createMemoryRoot();
  setDebugReportHandler(&gKxDebugChannel, &sApp::reportHandler, nullptr);
  spInstance.store(this, std::memory_order_release);
}

sApp::~sApp() {
  char text[VALUE_TEXT_SIZE];
  // Done before the main system is deleted, since formatting reads each value from its owner. A
  // setting with sections 0x9 is written twice, under GAME and under DISPLAY.
  for (u32 s = 0; s < SECTION_COUNT; ++s)
    for (u32 i = 0; i < mItemCount; ++i)
      if (mpItem[i]->mSections & kSectionOrder[s]) {
        mpItem[i]->formatValue(text);
        KxRegistry::get().writeItem(kSectionName[s], mpItem[i]->getName(), text);
      }
  for (u32 i = 0; i < mItemCount; ++i) {
    delete mpItem[i];
    mpItem[i] = nullptr;
  }
  // With the count at 0, a removeItems() call made while the main system is being deleted finds
  // nothing to do.
  mItemCount = 0;
  delete mpMain;
  mpMain = nullptr;
  // Only the root it made: one that was there before belongs to its maker.
  if (mOwnsMemoryRoot) destroyMemoryRoot();
  nativeUnregisterAppThread();
  kxReleaseInstance(spInstance, this);
}

bool sApp::addItem(const Setup& setup) {
  if (!setup.property) return false;
  // Held from the test for room to the increment, so two registrations cannot take the same slot.
  nativeMutexLock(&mMutex);
  Item* item = mItemCount < ITEM_MAX ? kxCast<Item>(Item::DTI.newInstance()) : nullptr;
  if (item) {
    item->mSections = setup.sections;
    item->mKind = setup.kind;
    item->mOption = setup.option;
    item->mProperty = *setup.property;
    item->mpMask = setup.mask;
    item->mpIntCheck = setup.intCheck;
    item->mpFloatCheck = setup.floatCheck;
    if (setup.kind == KIND_FLOAT) {
      item->mMinFloat = setup.minFloat;
      item->mMaxFloat = setup.maxFloat;
    } else {
      item->mMinInt = setup.minInt;
      item->mMaxInt = setup.maxInt;
    }
    // Only the pointer is kept, so the names table must outlive the item.
    item->mpNames = setup.names;
    mpItem[mItemCount++] = item;
  }
  nativeMutexUnlock(&mMutex);
  return item != nullptr;
}

bool sApp::addItemEnum(u16 sections, const KxProperty* property, const Name* names, MaskFunc mask, IntCheck check,
                       u8 option) {
  Setup s;
  s.sections = sections;
  s.kind = KIND_ENUM;
  s.option = option;
  s.property = property;
  s.names = names;
  s.mask = mask;
  s.intCheck = check;
  return addItem(s);
}

bool sApp::addItemInt(u16 sections, const KxProperty* property, s32 minimum, s32 maximum, IntCheck check) {
  Setup s;
  s.sections = sections;
  s.kind = KIND_INT;
  s.property = property;
  s.minInt = minimum;
  s.maxInt = maximum;
  s.intCheck = check;
  return addItem(s);
}

void sApp::removeItems(const KxObject* owner) {
  nativeMutexLock(&mMutex);
  u32 kept = 0;
  // Kept items move down in order: removing the A items from A B A C leaves B C, and the next loop
  // clears slots 2 and 3.
  for (u32 i = 0; i < mItemCount; ++i) {
    if (mpItem[i]->getOwner() == owner)
      delete mpItem[i];
    else
      mpItem[kept++] = mpItem[i];
  }
  for (u32 i = kept; i < mItemCount; ++i) mpItem[i] = nullptr;
  mItemCount = kept;
  nativeMutexUnlock(&mMutex);
}

sApp::Item* sApp::findItem(const char* name) const {
  if (!name) return nullptr;
  for (u32 i = 0; i < mItemCount; ++i)
    if (!std::strcmp(mpItem[i]->getName(), name)) return mpItem[i];
  return nullptr;
}

void sApp::registerProperties(KxPropertyList* list) {
  for (u32 s = 0; s < SECTION_COUNT; ++s)
    for (u32 i = 0; i < mItemCount; ++i)
      if (mpItem[i]->mSections & kSectionOrder[s]) mpItem[i]->registerProperties(list);
  list->addField<KX_PROP_S32>("mLanguage", this, &mLanguage, KX_PROP_NO_SAVE);
}

void sApp::addDebugMenu(KxPropertyList* list) {
  // Sections form the outer loop, so rows come out grouped by section, and a setting in two
  // sections appears in both groups.
  for (u32 s = 0; s < SECTION_COUNT; ++s)
    for (u32 i = 0; i < mItemCount; ++i)
      if (mpItem[i]->mSections & kSectionOrder[s]) mpItem[i]->addDebugMenu(list);
}
