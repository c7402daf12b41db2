/*
 * Loads the sound parameter tables into fixed slots and answers lookups by kind and row. load()
 * has to run first; until then every lookup misses. A path lookup reads a row of the kind or
 * channel table directly. An SE number lookup first finds the kind's slot and row limit in
 * kGroups, then reads the row, while the two stream kinds have fixed slots. Lookups that miss give
 * an empty string or -1, so callers need no separate check that a table was loaded.
 */
#include "game/framework/cSoundParamMgr.h"

#include <cstdio>

KX_DEFINE_DTI(cSoundParamMgr, cAppObjSystem, 0);

// APP_PARAM_SE_CHR204 fills two slots but is listed once, so it gets a single definition.
#define KX_DEFINE_SOUND_TABLE(Table) KX_DEFINE_APP_PARAM_TABLE(Table);
KX_SOUND_PATH_TABLES(KX_DEFINE_SOUND_TABLE)
KX_SOUND_NO_TABLES(KX_DEFINE_SOUND_TABLE)
KX_SOUND_SPARE_NO_TABLES(KX_DEFINE_SOUND_TABLE)
KX_SOUND_SPARE_TYPE_NO_TABLES(KX_DEFINE_SOUND_TABLE)
#undef KX_DEFINE_SOUND_TABLE

void cSoundPathParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("path", this, &path);
}

void cSoundNoParam::registerProperties(KxPropertyList* list) { list->addField<KX_PROP_U16>("no", this, &no); }

void cSoundTypeNoParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U16>("type", this, &type);
  list->addField<KX_PROP_U16>("no", this, &no);
}

namespace {

// Checks that the object is of the table's class and gives its row array, or null for another
// class. The array is a member of the object, so the pointer is good only while the resource holds
// that object.
template <class T>
const KxArray* rowsOf(KxObject* object) {
  T* table = kxCast<T>(object);
  return table ? &table->mParamArray : nullptr;
}

// Pairs a table's name with the function that knows its class, so load() can treat all slots
// alike.
struct SlotDef {
  const char* name;
  const KxArray* (*rows)(KxObject*);
};

// The name is both the file name under "table" and the class to check against, so the two cannot
// drift apart.
#define S(Table) {#Table, &rowsOf<Table>}
// The position is the slot number, so the order must agree with the SLOT_ constants and with the
// slots in kGroups. Moving an entry would make kinds read another table. APP_PARAM_SE_CHR204
// stands at slots 45 and 59, for kinds 58 and 75.
constexpr SlotDef kSlots[cSoundParamMgr::SLOT_NUM] = {
    S(APP_PARAM_SE_TYPE),        S(APP_PARAM_SE_SYS),         S(APP_PARAM_SE_COURT),
    S(APP_PARAM_SE_COM),         S(APP_PARAM_SE1),            S(APP_PARAM_SE2),
    S(APP_PARAM_SE3),            S(APP_PARAM_SE4),            S(APP_PARAM_SE5),
    S(APP_PARAM_SE_INSIGHT),     S(APP_PARAM_SE_PSYCO),       S(APP_PARAM_SE_KOKORO),
    S(APP_PARAM_SE_THINKING),    S(APP_PARAM_SE_REIBAI),      S(APP_PARAM_SE_SHIMON),
    S(APP_PARAM_SE_HOUGYOKU),    S(APP_PARAM_SE_VIDEO),       S(APP_PARAM_SE_3D_BINDER),
    S(APP_PARAM_SE_3D_COFFIN),   S(APP_PARAM_SE_3D_SHOES),    S(APP_PARAM_SE_3D_NOTE),
    S(APP_PARAM_SE_3D_TIMEMACHINE), S(APP_PARAM_SE_CHR000),   S(APP_PARAM_SE_CHR001),
    S(APP_PARAM_SE_CHR003),      S(APP_PARAM_SE_CHR102),      S(APP_PARAM_SE_CHR103),
    S(APP_PARAM_SE_CHR104),      S(APP_PARAM_SE_CHR105),      S(APP_PARAM_SE_CHR106),
    S(APP_PARAM_SE_CHR107),      S(APP_PARAM_SE_CHR108),      S(APP_PARAM_SE_CHR109),
    S(APP_PARAM_SE_CHR111),      S(APP_PARAM_SE_CHR112),      S(APP_PARAM_SE_CHR113),
    S(APP_PARAM_SE_CHR114),      S(APP_PARAM_SE_CHR115),      S(APP_PARAM_SE_CHR116),
    S(APP_PARAM_SE_CHR117),      S(APP_PARAM_SE_CHR119),      S(APP_PARAM_SE_CHR123),
    S(APP_PARAM_SE_CHR201),      S(APP_PARAM_SE_CHR202),      S(APP_PARAM_SE_CHR203),
    S(APP_PARAM_SE_CHR204),      S(APP_PARAM_SE_CHR206),      S(APP_PARAM_SE_CHR207),
    S(APP_PARAM_SE_CHR208),      S(APP_PARAM_SE_CHR210),      S(APP_PARAM_SE_CHR211),
    S(APP_PARAM_SE_CHR212),      S(APP_PARAM_SE_CHR213),      S(APP_PARAM_SE_CHR214),
    S(APP_PARAM_SE_CHR216),      S(APP_PARAM_SE_CHR217),      S(APP_PARAM_SE_CHR218),
    S(APP_PARAM_SE_CHR219),      S(APP_PARAM_SE_CHR220),      S(APP_PARAM_SE_CHR204),
    S(APP_PARAM_SE_CHR225),      S(APP_PARAM_SE_CHR226),      S(APP_PARAM_SE_CHR228),
    S(APP_PARAM_SE_CHR231),      S(APP_PARAM_SE_CHR304),      S(APP_PARAM_SE_CHR314),
    S(APP_PARAM_SE_CHR317),      S(APP_PARAM_STRM_TYPE),      S(APP_PARAM_BGM),
    S(APP_PARAM_SE_STRM),
};
#undef S

// The SE kinds with a group table: the slot and the fixed number of rows.
struct KindGroup {
  u8 kind, slot, rows;
};
// Kinds are not contiguous: 9 and 23-31, for example, have no group, and their number lookups give
// -1. The static_assert below checks only the count, so a slot entered twice would go unnoticed.
constexpr KindGroup kGroups[] = {
    {0, 1, 33},    {1, 2, 37},    {2, 3, 41},    {3, 4, 19},    {4, 5, 20},    {5, 6, 20},    {6, 7, 38},
    {7, 8, 64},    {10, 9, 32},   {11, 11, 32},  {12, 12, 32},  {13, 10, 32},  {14, 13, 32},  {15, 14, 33},
    {16, 15, 32},  {17, 16, 32},  {18, 17, 64},  {19, 18, 64},  {20, 19, 64},  {21, 20, 64},  {22, 21, 64},
    {32, 22, 27},  {33, 23, 27},  {35, 24, 27},  {38, 25, 27},  {39, 26, 27},  {41, 28, 27},  {42, 29, 27},
    {45, 40, 27},  {47, 41, 27},  {49, 31, 27},  {54, 42, 27},  {56, 43, 42},  {57, 44, 42},  {58, 45, 42},
    {59, 46, 42},  {61, 47, 42},  {62, 48, 42},  {63, 27, 42},  {64, 49, 42},  {65, 50, 42},  {66, 51, 42},
    {67, 52, 42},  {68, 53, 42},  {70, 54, 42},  {72, 56, 42},  {73, 57, 42},  {74, 58, 42},  {75, 59, 42},
    {76, 39, 42},  {80, 34, 27},  {81, 30, 42},  {82, 32, 42},  {84, 35, 42},  {85, 36, 42},  {86, 37, 42},
    {87, 38, 42},  {89, 55, 42},  {93, 60, 42},  {94, 61, 42},  {96, 62, 42},  {98, 64, 42},  {106, 66, 42},
    {113, 33, 27}, {123, 65, 42}, {143, 63, 42},
};
// Every group slot (1-66) belongs to exactly one kind.
static_assert(sizeof(kGroups) / sizeof(kGroups[0]) == 66);

// Null for a kind without a group, negative kinds included.
const KindGroup* findGroup(s32 kind) {
  for (const KindGroup& g : kGroups)
    if (g.kind == kind) return &g;
  return nullptr;
}

}  // namespace

cSoundParamMgr::~cSoundParamMgr() {
  // Releases in reverse slot order. The test runs before the decrement, so the body sees 69 down
  // to 0 and the unsigned index is not used after it wraps.
  for (u32 i = SLOT_NUM; i-- > 0;) {
    if (mSlots[i].resource) mSlots[i].resource->release();
    // The table and rows pointers lead into the resource, so they are dropped along with it.
    mSlots[i] = Slot{};
  }
}

const char* cSoundParamMgr::getSlotName(u32 slot) { return slot < SLOT_NUM ? kSlots[slot].name : ""; }

void cSoundParamMgr::load() {
  sResource* manager = sResource::get();
  if (!manager) return;
  for (u32 i = 0; i < SLOT_NUM; ++i) {
    Slot& slot = mSlots[i];
    // A held slot keeps its resource; requesting it again would overwrite the pointer without
    // releasing it.
    if (slot.resource) continue;
    char path[1024];
    // Slot 68 gives "table\APP_PARAM_BGM".
    std::snprintf(path, sizeof path, "table\\%s", kSlots[i].name);
    cResource* got = manager->requestResource(&rPropParam::DTI, path, sResource::REQUEST_NOW);
    rPropParam* param = kxCast<rPropParam>(got);
    if (!param) {
      // A resource of another type is given back and the slot stays empty, so the next load()
      // tries it again.
      if (got) got->release();
      continue;
    }
    slot.resource = param;
    // A file holding another class gives no rows, so its lookups miss.
    slot.rows = kSlots[i].rows(param->getObject());
    // The resource is kept even when the table has the wrong class, so this slot is not requested
    // again.
    slot.table = slot.rows ? param->getObject() : nullptr;
  }
}

// The slot is not checked here; the callers pass constants. The returned text belongs to the
// loaded record, so it should not be used after this manager is gone.
const char* cSoundParamMgr::getPath(u32 slot, s32 row) const {
  const KxArray* rows = mSlots[slot].rows;
  if (!rows || row < 0) return "";
  const auto* record = kxCast<cSoundPathParam>(rows->get(u32(row)));
  return record && record->path.c_str() ? record->path.c_str() : "";
}

s32 cSoundParamMgr::getNo(u32 slot, u32 limit, s32 row) const {
  // The fixed limit first; the loaded table may still be shorter.
  if (row == -1 || u32(row) >= limit) return -1;
  // The number is 16 bits wide and widened without sign, so a stored 65535 comes back as 65535 and
  // is not mistaken for the -1 of a miss.
  const KxArray* rows = mSlots[slot].rows;
  const auto* record = rows ? kxCast<cSoundNoParam>(rows->get(u32(row))) : nullptr;
  return record ? s32(record->no) : -1;
}

// The kind itself is the row in the kind table, so 0-158 are accepted.
const char* cSoundParamMgr::getSePath(s32 kind) const {
  if (kind < 0 || kind >= SE_KIND_NUM) return "";
  return getPath(SLOT_SE_TYPE, kind);
}

const char* cSoundParamMgr::getStreamPath(s32 channel) const {
  if (channel != 0 && channel != 1) return "";
  return getPath(SLOT_STRM_TYPE, channel);
}

// Kind 10, row 5: the group gives slot 9 and 32 rows, 5 is below 32, and the number comes from row
// 5 of APP_PARAM_SE_INSIGHT. Row 32 of the same kind gives -1 without reading the table.
s32 cSoundParamMgr::getSeNo(s32 kind, s32 row) const {
  const KindGroup* g = findGroup(kind);
  return g ? getNo(g->slot, g->rows, row) : -1;
}

s32 cSoundParamMgr::getStreamNo(s32 kind, s32 row) const {
  if (kind == 0) return getNo(SLOT_BGM, BGM_ROW_NUM, row);
  if (kind == 1) return getNo(SLOT_SE_STRM, STREAM_SE_ROW_NUM, row);
  return -1;
}

// These are the fixed limits, not the loaded row counts, so getStreamNo() can still give -1 for a
// row below the count.
u32 cSoundParamMgr::getStreamRowCount(s32 kind) {
  return kind == 0 ? BGM_ROW_NUM : kind == 1 ? STREAM_SE_ROW_NUM : 0;
}
