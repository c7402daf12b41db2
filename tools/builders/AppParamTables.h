#pragma once
// Writes the game's parameter tables: a table object of any registered
// APP_PARAM_ class made from rows (field name -> value as text), written with
// the engine's parameter writer as the file "table\<class>.prp" below the
// manager's native folder (parameter files are native resources) or as a
// member of an archive. The classes are found in the
// registry by name, so the builder needs only the program that holds them.
// It also gives the key that the game reads enciphered archives with.
#include <map>
#include <string>
#include <vector>

#include "engine/core/KxObject.h"
#include "tools/builders/KxArchiveBuilder.h"

class AppParamTables {
 public:
  using Row = std::map<std::string, std::string>;
  using Rows = std::vector<Row>;

  // A new table object (the caller deletes it), or null for a class that is
  // not a registered table, or a row naming a field its record lacks.
  static KxObject* makeTable(const std::string& className, const Rows& rows);
  // The file's bytes; empty when the table cannot be made.
  static std::string makeFile(const std::string& className, const Rows& rows);

  // The table's resource path, "table\<class>".
  static std::string resourcePath(const std::string& className);
  // Its file below the native folder, "table/<class>.prp".
  static std::string fileName(const std::string& className);
  // Writes the table's file below a native folder.
  static bool writeFile(const std::string& nativeFolder, const std::string& className, const Rows& rows);
  // Adds the table to an archive as the member "table\<class>".
  static bool addTo(KxArchiveBuilder& archive, const std::string& className, const Rows& rows);

  // The archive key setting of the running resource system, or its default
  // when none runs; enciphered archives made here use it.
  static std::string archiveKey();
  static KxArchiveBuilder encipheredArchive();
};
