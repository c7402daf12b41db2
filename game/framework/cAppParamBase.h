#pragma once
// Parameter tables: one "prp" file per table class at "table\<class name>",
// holding one table object whose mParamArray lists its records in file
// order. Tables are APP_PARAM_* classes under cAppParamBase with a nested
// record class PARAM under cParamBase; their registered names are part of
// the file format, since the file names the table class by its id.
//
// Users read a table through a cAppParamHolder: rows come from row(i), which
// answers null for a row that is not there (the table is missing, shorter
// than the user expects, or holds something that is not a record of its
// class), beside rowCount().
#include <cstdio>

#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxString.h"
#include "engine/core/rPropParam.h"
#include "engine/core/sResource.h"

class cAppParamBase : public KxObject {
  KX_DECLARE_DTI(cAppParamBase)
};

class cParamBase : public KxObject {
  KX_DECLARE_DTI(cParamBase)
};

// What every table class shares; Table is the registered table class itself.
template <class Table>
class cAppParamTable : public cAppParamBase {
 public:
  cAppParamTable() = default;
  cAppParamTable(const cAppParamTable&) = delete;
  cAppParamTable& operator=(const cAppParamTable&) = delete;
  // The table owns its records whatever the file said of "mAutoDelete", and
  // a record that the file lists twice is deleted once.
  ~cAppParamTable() override { deleteRecords(); }

  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_CLASS>("mParamArray", this, &mParamArray);
  }

  u32 getRowNum() const { return mParamArray.length(); }
  // Null past the end, for an empty slot and for an element of another class.
  auto getRow(u32 index) const { return kxCast<typename Table::PARAM>(mParamArray.get(index)); }

  KxArray mParamArray;

 private:
  void deleteRecords() {
    KxObject** items = mParamArray.data();
    const u32 n = mParamArray.length();
    for (u32 i = 0; i < n; ++i) {
      if (!items[i]) continue;
      for (u32 j = i + 1; j < n; ++j)
        if (items[j] == items[i]) items[j] = nullptr;
      delete items[i];
      items[i] = nullptr;
    }
    mParamArray.setAutoDelete(false);
    mParamArray.clear(true);
  }
};

// The holder of one loaded table inside the object that reads it.
template <class T>
class cAppParamHolder {
 public:
  using PARAM = typename T::PARAM;

  cAppParamHolder() = default;
  cAppParamHolder(const cAppParamHolder&) = delete;
  cAppParamHolder& operator=(const cAppParamHolder&) = delete;
  virtual ~cAppParamHolder() { release(); }

  // Loads the table once; after a failure the next call tries again. A file
  // whose object is not a T leaves the holder empty.
  void load() {
    char path[1024];
    std::snprintf(path, sizeof path, "table\\%s", T::DTI.getName());
    if (mpResource) return;
    sResource* manager = sResource::get();
    if (!manager) return;
    cResource* got = manager->requestResource(&rPropParam::DTI, path, sResource::REQUEST_NOW);
    rPropParam* param = kxCast<rPropParam>(got);
    T* table = param ? kxCast<T>(param->getObject()) : nullptr;
    if (!table) {
      if (got) got->release();
      return;
    }
    mpResource = param;
    mpTable = table;
  }

  void release() {
    if (mpResource) mpResource->release();
    mpResource = nullptr;
    mpTable = nullptr;
  }

  bool isLoaded() const { return mpTable != nullptr; }
  T* getTable() const { return mpTable; }
  rPropParam* getResource() const { return mpResource; }
  // 0 while nothing is loaded.
  u32 rowCount() const { return mpTable ? mpTable->getRowNum() : 0; }
  // Null while nothing is loaded and for an index at or past rowCount().
  PARAM* row(u32 index) const { return mpTable ? mpTable->getRow(index) : nullptr; }

 private:
  T* mpTable = nullptr;
  rPropParam* mpResource = nullptr;
};

// Declares a table class; its record class Table::PARAM is defined after it.
#define KX_APP_PARAM_TABLE(Table)              \
  class Table : public cAppParamTable<Table> { \
    KX_DECLARE_DTI(Table)                      \
   public:                                     \
    class PARAM;                               \
  }

// In a source file: both records, the table's first.
#define KX_DEFINE_APP_PARAM_TABLE(Table)                \
  KX_DEFINE_DTI_NAMED(Table, #Table, cAppParamBase, 0); \
  KX_DEFINE_DTI_NAMED(Table::PARAM, #Table "::PARAM", cParamBase, 0)
