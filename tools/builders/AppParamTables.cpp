/*
 * Turns rows of text into a parameter table by looking up the table and record classes in the
 * registry and setting fields through their property lists. makeTable builds the object, makeFile
 * serialises and deletes it, and writeFile and addTo send the bytes to disk or into an archive. A
 * failure travels up as a null table, then an empty string, then false. Archives from
 * encipheredArchive take their key from archiveKey at the moment they are made.
 */
#include "tools/builders/AppParamTables.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/rPropParam.h"
#include "engine/core/sResource.h"
#include "game/framework/sAppResource.h"
#include "tools/builders/KxPropParamWriter.h"

namespace {

// Finds the field by name in the record's own property list and converts the text to that
// property's type. Base 0 lets integers be written as decimal, 0x hex or leading-zero octal, so
// "010" is stored as 8. Text without a number gives 0 and still counts as success; only an unknown
// name or an unhandled type returns false.
bool setField(KxObject* record, const std::string& name, const std::string& value) {
  KxPropertyList list;
  record->registerProperties(&list);
  KxProperty* p = list.findProperty(name.c_str());
  if (!p) return false;
  const char* text = value.c_str();
  switch (p->getType()) {
    case KX_PROP_U8: p->setU8(u8(std::strtoul(text, nullptr, 0))); return true;
    case KX_PROP_U16: p->setU16(u16(std::strtoul(text, nullptr, 0))); return true;
    case KX_PROP_U32: p->setU32(u32(std::strtoul(text, nullptr, 0))); return true;
    case KX_PROP_S8: p->setS8(s8(std::strtol(text, nullptr, 0))); return true;
    case KX_PROP_S16: p->setS16(s16(std::strtol(text, nullptr, 0))); return true;
    case KX_PROP_S32: p->setS32(s32(std::strtol(text, nullptr, 0))); return true;
    case KX_PROP_F32: p->setF32(std::strtof(text, nullptr)); return true;
    case KX_PROP_STRING: p->setString(KxString(text)); return true;
    default: return false;
  }
}

// Null when the table has no class property of this name or when it holds something other than a
// KxArray.
KxArray* paramArray(KxObject* table) {
  KxPropertyList list;
  table->registerProperties(&list);
  KxProperty* p = list.findProperty(KX_PROP_CLASS, "mParamArray");
  return p ? kxCast<KxArray>(p->getClass()) : nullptr;
}

}  // namespace

KxObject* AppParamTables::makeTable(const std::string& className, const Rows& rows) {
  const KxDTI* tableBase = KxDTI::findByName("cAppParamBase");
  const KxDTI* recordBase = KxDTI::findByName("cParamBase");
  const KxDTI* tableClass = KxDTI::findByName(className.c_str());
  const KxDTI* recordClass = KxDTI::findByName((className + "::PARAM").c_str());
  // Both classes must derive from the expected bases before anything is created, so a registered
  // class of another kind is refused here.
  if (!tableBase || !recordBase || !tableClass || !recordClass || !tableClass->isKindOf(tableBase) ||
      !recordClass->isKindOf(recordBase))
    return nullptr;
  KxObject* table = tableClass->newInstance();
  KxArray* array = table ? paramArray(table) : nullptr;
  if (!array) {
    delete table;
    return nullptr;
  }
  // Set before the first push, so that the array owns the records it takes.
  array->setAutoDelete(true);
  for (const Row& row : rows) {
    KxObject* record = recordClass->newInstance();
    bool ok = record != nullptr;
    for (auto it = row.begin(); ok && it != row.end(); ++it) ok = setField(record, it->first, it->second);
    // A record that failed a field was never pushed, because the test stops before push, so it is
    // deleted separately from the table.
    if (!ok || !array->push(record)) {
      delete record;
      delete table;
      return nullptr;
    }
  }
  return table;
}

std::string AppParamTables::makeFile(const std::string& className, const Rows& rows) {
  KxObject* table = makeTable(className, rows);
  if (!table) return {};
  std::string bytes = kxMakePropParamFile(table);
  delete table;
  return bytes;
}

std::string AppParamTables::resourcePath(const std::string& className) { return "table\\" + className; }

std::string AppParamTables::fileName(const std::string& className) { return "table/" + className + ".prp"; }

// An existing file is replaced. An error from create_directories is not examined: without the
// folder the stream fails to open, and the final flush check returns false.
bool AppParamTables::writeFile(const std::string& nativeFolder, const std::string& className, const Rows& rows) {
  const std::string bytes = makeFile(className, rows);
  if (bytes.empty()) return false;
  const std::filesystem::path path = std::filesystem::path(nativeFolder) / fileName(className);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Flushing before the test brings errors in buffered writes into the result.
  return bool(out.flush());
}

bool AppParamTables::addTo(KxArchiveBuilder& archive, const std::string& className, const Rows& rows) {
  const std::string bytes = makeFile(className, rows);
  if (bytes.empty()) return false;
  archive.add(resourcePath(className), rPropParam::DTI.getId(), bytes);
  return true;
}

std::string AppParamTables::archiveKey() {
  if (sResource* manager = sResource::get()) {
    KxPropertyList list;
    manager->registerProperties(&list);
    if (KxProperty* key = list.findProperty(KX_PROP_CSTRING, "ArchiveKey")) return key->getString();
  }
  return sAppResource::DEFAULT_ARCHIVE_KEY;
}

KxArchiveBuilder AppParamTables::encipheredArchive() {
  KxArchiveBuilder archive(KxArchiveBuilder::Kind::Enciphered);
  archive.setKey(archiveKey());
  return archive;
}
