/*
 * Builds the memory root that maps category numbers to allocators, and decides which category a
 * class belongs to. createMemoryRoot comes first and points the categories at one default
 * allocator. initMemory then names the categories, matches class records against a table of names,
 * creates the start-up heaps and moves categories over to them. destroyMemoryRoot walks the root's
 * list of allocators and ends the default one last, because the others live in its memory.
 */
#include "engine/core/KxMemoryRoot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/KxString.h"
#include "engine/core/NativeMemory.h"

// Null before createMemoryRoot and after destroyMemoryRoot; both test it, so a repeated call does
// nothing.
KxMemoryRoot* gKxMemoryRoot = nullptr;

namespace {

// Names 0-10 and their count are static; the set-up adds the rest.
char sCategoryName[KX_CATEGORY_MAX][64] = {
    "DEFAULT", "GLOBAL",  "STRING",  "ARRAY",   "COLLISION", "TEMPORARY",
    "DEVELOP", "UI",      "COLLADA", "SHADER",  "UNDEFINED",
};
u32 sCategoryCount = 11;

struct Row {
  const char* name;
  u32 category;
};

// Class and namespace names with their categories; subclasses inherit them.
constexpr Row kRows[] = {
    {"sMain", 0}, {"sApp", 0}, {"sResource::RemoteInfo", 0}, {"KxAllocator", 0},
    {"KxPerformance", 1}, {"KxPerformanceCounter", 1}, {"KxPerformanceTimer", 1}, {"cBlendState", 1},
    {"KxArray", 3}, {"KxTree", 3}, {"KxMap", 3}, {"KxDtiArray", 3}, {"KxDtiSelecter", 3},
    {"rPropParam", 3}, {"cAppParamBase", 3}, {"cParamBase", 3}, {"cAppObjArray", 3},
    {"KxCollision", 4}, {"KxCollisionUtil", 4}, {"KxGeometry", 4}, {"KxCollisionGjk", 4},
    {"KxCollisionMpr", 4}, {"KxCollisionEpa", 4}, {"KxCollisionTree", 4},
    {"cDynamicBVHCollision", 4}, {"nCollision", 4}, {"nCollisionUtil", 4},
    {"KxCollada", 6}, {"cUUID", 6},
    {"KxUI", 7}, {"KxCollisionUI", 7}, {"KxUIGraphics", 7},
    {"nDraw::Program", 9},
    {"cResource", 11}, {"nDraw", 11}, {"cSwingParameters", 11}, {"KxFCurve", 11},
    {"KxFCurve::Key", 11}, {"nGraphComponent::Base", 11}, {"cBVHCollision", 11},
    {"cGridCollision", 11}, {"KxFCurve", 11}, {"cAIResource", 11}, {"cResourceData", 11},
    {"nZone", 11}, {"rSoundSource", 11}, {"rSoundSourceADPCM", 11}, {"cAppObjResource", 11},
    {"cSystem", 12}, {"cPrimObj", 12}, {"cShadowPriorityState", 12}, {"sCollision", 12},
    {"cWind", 12}, {"cZoneLayout", 12}, {"sApp::Item", 12}, {"cAppObjSystem", 12},
    {"cUnit", 13}, {"nPrim::PrimVertex", 13}, {"cSwing", 13}, {"cInstancingDynamic", 13},
    {"cInstancingFromNulls", 13}, {"cInstancingFromMatrices", 13}, {"cSCGPlusInstancing", 13},
    {"cZoneListener", 13}, {"cZoneContents", 13}, {"cAppObjUnit", 13},
    {"cArea", 14}, {"cAppObjArea", 14},
    {"nPhysics", 16}, {"nPhysics::System", 16},
    {"KxNetObject", 17}, {"cRemoteProcedure", 17}, {"cRemoteCall", 17}, {"nNetwork", 17},
    {"nAI", 18}, {"cAIObject", 18},
    {"cParticleManager", 19}, {"uBaseEffect", 19}, {"uEffect2D", 19}, {"uSimpleEffect", 19},
    {"uEffectEmitter", 19}, {"uMultiFilter", 19}, {"uSynchroPointLight", 19},
    {"uSynchroSpotLight", 19}, {"uSynchroLightShaft", 19}, {"uSynchroModel", 19},
    {"uSynchroGrassWindPoint", 19}, {"uSynchroGrassWindDirection", 19},
    {"uSynchroGrassWindLine", 19}, {"uSynchroAdhesion", 19},
    {"nGUI", 20}, {"uGUI", 20}, {"cGUIObject", 20}, {"cGUIInstance", 20}, {"cGUIVariable", 20},
    {"cGUIMessageAnalyzer", 20}, {"cGUIFontFilter", 20},
    {"rGUIMessage", 24},
};
static_assert(sizeof kRows / sizeof kRows[0] == 98);

// Looks up a record's name, then its ancestors' nearest first, stopping before KxObject.
u32 findWithAncestors(const KxClassCategoryTable& table, const KxDTI* r) {
  // KxObject is left out because a row for it would match its whole tree and end the search before
  // the scope names are tried.
  for (; r && r != &KxObject::DTI && r != &KxDTI::ROOT; r = r->getParent()) {
    if (!r->getName()) continue;
    u32 c = table.find(r->getName());
    if (c != KxClassCategoryTable::kNotFound) return c;
  }
  return KxClassCategoryTable::kNotFound;
}

// Ends the name before its last "::" outside template brackets.
bool cutLastScope(char* name) {
  const size_t length = std::strlen(name);
  int depth = 0;
  // The scan runs backwards, so a closing bracket raises the depth and an opening one lowers it.
  // A::B<C::D> is cut to A, not at the inner scope.
  for (size_t i = length; i-- > 1;) {
    if (name[i] == '>') ++depth;
    else if (name[i] == '<') --depth;
    else if (name[i] == ':' && depth == 0) {
      name[i - 1] = '\0';
      return true;
    }
  }
  return false;
}

// The class and its ancestors are tried first, then each enclosing scope, by name and, if the
// scope is itself a class, by its ancestors. A class nDraw::Texture with no listed ancestor falls
// back to nDraw, category 11. The whole walk shares scratch, which works because its use ends
// before the recursion.
void assignRecord(const KxClassCategoryTable& table, KxDTI* r, char* scratch, size_t scratchSize) {
  u32 c = findWithAncestors(table, r);
  // A name too long for the buffer skips the scope search; cut short, it could match a wrong
  // scope.
  if (c == KxClassCategoryTable::kNotFound && r->getName() && std::strlen(r->getName()) < scratchSize) {
    std::snprintf(scratch, scratchSize, "%s", r->getName());
    while (c == KxClassCategoryTable::kNotFound && cutLastScope(scratch)) {
      c = table.find(scratch);
      if (c == KxClassCategoryTable::kNotFound)
        if (const KxDTI* scope = KxDTI::findByName(scratch)) c = findWithAncestors(table, scope);
    }
  }
  if (c != KxClassCategoryTable::kNotFound) {
    r->setCategory(c);
    r->setCategoryToChildren();
  }
  for (KxDTI* child = r->getChild(); child; child = child->getNext())
    assignRecord(table, child, scratch, scratchSize);
}

}  // namespace

// The last number in a row is how many categories its list holds and must agree with it. No
// category is in two rows; if one were, the later heap would take it. Categories without a row,
// such as 0, 7 and 24, are not moved by createHeaps.
const KxHeapSpec kKxStartupHeaps[10] = {
    {"Global", 0, 0x300000, 6, {1}, 1},
    {"Temp", 0, 0x1800000, 6, {5}, 1},
    {"Resource", 0, 0x8000000, 6, {11, 8}, 2},
    {"System", 0, 0x1800000, 6, {12, 17}, 2},
    {"Unit", 0, 0x1000000, 6, {13, 19, 18, 20, 16}, 5},
    {"Area", 0, 0x800000, 6, {14}, 1},
    {"Array/String", 0, 0x200000, 6, {3, 2}, 2},
    {"Sound", 2, 0x1000000, 6, {15}, 1},
    {"Shader", 0, 0xc00000, 6, {9}, 1},
    {"Collision", 3, 0x400000, 0, {4}, 1},
};

// ---- root ----

bool KxMemoryRoot::addAllocator(KxAllocator* allocator) {
  nativeMutexLock(&mMutex);
  u32 index = 0;
  bool found = false;
  // Reuses an emptied slot before growing: with a count of 4 and slot 2 empty, the allocator gets
  // index 2 and the count stays 4. Slot 0 is passed over.
  for (u32 i = 1; i < mAllocatorCount; ++i)
    if (!mAllocator[i]) {
      index = i;
      found = true;
      break;
    }
  if (!found && mAllocatorCount < KX_ALLOCATOR_MAX) {
    index = mAllocatorCount++;
    found = true;
  }
  if (found) {
    mAllocator[index] = allocator;
    allocator->setRootIndex(index);
  }
  nativeMutexUnlock(&mMutex);
  return found;
}

void KxMemoryRoot::removeAllocator(KxAllocator* allocator) {
  nativeMutexLock(&mMutex);
  for (u32 i = 1; i < mAllocatorCount; ++i)
    if (mAllocator[i] == allocator) {
      // The count is not lowered, so the other allocators keep the indexes they were given.
      mAllocator[i] = nullptr;
      break;
    }
  nativeMutexUnlock(&mMutex);
}

u64 KxMemoryRoot::getTotalPhysicalMemory() { return native::memory::getPhysicalSize(); }
u64 KxMemoryRoot::getFreeMemory() { return native::memory::getFreeMemory(); }
void* KxMemoryRoot::nativeAllocate(u64 size) { return native::memory::allocate(0, size); }
void KxMemoryRoot::nativeFree(void* p) { native::memory::free(0, p); }

void createMemoryRoot() {
  if (gKxMemoryRoot) return;
  // The default allocator is part of the root, so the root's own memory has to come from malloc;
  // destroyMemoryRoot pairs it with std::free.
  void* memory = std::malloc(sizeof(KxMemoryRoot));
  if (!memory) nativeFatalError("Cannot allocate the memory root.\n");
  auto* root = new (memory) KxMemoryRoot;
  nativeMutexInit(&root->mMutex);
  // Categories that get no heap later keep this allocator.
  for (auto& c : root->mCategory) c = &root->mDefault;
  gKxMemoryRoot = root;
  root->mDefault.setup("Default", 0, 0, 0x46);
}

void destroyMemoryRoot() {
  KxMemoryRoot* root = gKxMemoryRoot;
  if (!root) return;
  KxString::forgetAllocators();
  for (auto& c : root->mCategory) c = nullptr;
  // Allocator objects live in the default allocator's memory (category 0).
  for (u32 i = 1; i < root->mAllocatorCount; ++i) {
    if (KxAllocator* a = root->mAllocator[i]) {
      // The slot is emptied first, so a search of the list during the destructor no longer finds
      // this allocator. Destruction and release are separate steps because the object's memory
      // belongs to mDefault.
      root->mAllocator[i] = nullptr;
      a->~KxAllocator();
      root->mDefault.free(a);
    }
  }
  // The root's own destructor is not run, only its memory freed, so the default allocator and the
  // mutex are ended by hand.
  root->mDefault.~KxDefaultAllocator();
  nativeMutexTerm(&root->mMutex);
  gKxMemoryRoot = nullptr;
  std::free(root);
}

// ---- category names ----

void setAllocatorCategoryName(u32 index, const char* name) {
  // Keeps at most 63 characters; null gives an empty name and an index out of range is ignored.
  if (index < KX_CATEGORY_MAX) std::snprintf(sCategoryName[index], 64, "%s", name ? name : "");
}

void setAllocatorCategoryCount(u32 count) { sCategoryCount = count; }
const char* getAllocatorCategoryName(u32 index) { return index < KX_CATEGORY_MAX ? sCategoryName[index] : ""; }
u32 getAllocatorCategoryCount() { return sCategoryCount; }

void setEngineCategoryNames() {
  static const char* const names[] = {"RESOURCE", "SYSTEM", "UNIT",    "AREA",       "SOUND",    "PHYSICS",
                                      "NETWORK",  "AI",     "EFFECT", "GUI", "INSTANCING", "SOUND_BUF"};
  // Position decides the number: RESOURCE is 11, SOUND 15, SOUND_BUF 22. kRows and kKxStartupHeaps
  // use the same numbers, so the order must not change.
  for (u32 i = 0; i < 12; ++i) setAllocatorCategoryName(11 + i, names[i]);
  setAllocatorCategoryCount(23);
}

// ---- class-name table ----

KxClassCategoryTable::KxClassCategoryTable(u32 capacity) : mpEntry(nullptr), mCount(0), mCapacity(capacity) {
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_DEFAULT))
    mpEntry = static_cast<Entry**>(a->allocate(sizeof(Entry*) * capacity, 16));
  // With no memory the table has room for nothing: adds fail and find answers kNotFound.
  if (!mpEntry) mCapacity = 0;
}

KxClassCategoryTable::~KxClassCategoryTable() {
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_DEFAULT);
  if (!a) return;
  for (u32 i = 0; i < mCount; ++i) {
    a->free(mpEntry[i]->name);
    a->free(mpEntry[i]);
  }
  a->free(mpEntry);
}

s32 KxClassCategoryTable::addEmpty(u32 length, s32 category) {
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_DEFAULT);
  if (!a || mCount >= mCapacity) return -1;
  auto* e = static_cast<Entry*>(a->allocate(sizeof(Entry), 16));
  char* name = static_cast<char*>(a->allocate(length + 1, 16));
  if (!e || !name) {
    a->free(e);
    a->free(name);
    return -1;
  }
  // The zero fill supplies the terminator: add copies the 5 characters of KxMap into 6 bytes and
  // leaves the last at 0.
  std::memset(name, 0, length + 1);
  *e = {name, length, category};
  mpEntry[mCount] = e;
  return s32(mCount++);
}

s32 KxClassCategoryTable::add(const char* name, s32 category) {
  const u32 length = u32(std::strlen(name));
  s32 index = addEmpty(length, category);
  if (index >= 0) std::memcpy(mpEntry[index]->name, name, length);
  return index;
}

u32 KxClassCategoryTable::find(const char* name) const {
  // Where a name is listed twice, the earlier row decides. The match is exact, including case.
  for (u32 i = 0; i < mCount; ++i)
    if (std::strcmp(mpEntry[i]->name, name) == 0) return u32(mpEntry[i]->category);
  return kNotFound;
}

void addEngineClassCategories(KxClassCategoryTable* table) {
  for (const Row& row : kRows) table->add(row.name, s32(row.category));
}

// ---- set-up ----

void assignAllocatorCategories(const KxClassCategoryTable& table) {
  KxDTI* object = &KxObject::DTI;
  u32 c = table.find(object->getName());
  if (c != KxClassCategoryTable::kNotFound) {
    object->setCategory(c);
    object->setCategoryToChildren();
  }
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_DEFAULT);
  char* scratch = a ? static_cast<char*>(a->allocate(512, 16)) : nullptr;
  if (!scratch) return;
  for (KxDTI* child = object->getChild(); child; child = child->getNext())
    assignRecord(table, child, scratch, 512);
  a->free(scratch);
}

void createHeaps() {
  for (const KxHeapSpec& spec : kKxStartupHeaps) {
    auto* heap = new KxScalableAllocator;
    // The categories of a heap that could not be made stay with the allocator they have.
    if (!heap) continue;
    heap->create(spec.name, spec.kind, spec.size, KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT, spec.granularityIndex, 8);
    for (u32 i = 0; i < spec.categoryCount; ++i) gKxMemoryRoot->setCategoryAllocator(spec.categories[i], heap);
  }
}

void initMemory() {
  // Sets the count to 23, so the two extra names and the count of 25 must follow it.
  setEngineCategoryNames();
  setAllocatorCategoryName(23, "TEST_UNIT");
  setAllocatorCategoryName(24, "MESSAGE");
  setAllocatorCategoryCount(25);
  {
    // The inner block ends the table before the heaps exist, so its memory returns to the
    // allocator it came from. Its 256 slots must hold all 98 rows, since a failed add goes
    // unnoticed.
    KxClassCategoryTable table(256);
    addEngineClassCategories(&table);
    assignAllocatorCategories(table);
  }
  createHeaps();
  // Comes after createHeaps, because only then does the string category lead to the Array/String
  // heap.
  KxString::setAllocator(kxGetCategoryAllocator(KX_CATEGORY_STRING));
}
