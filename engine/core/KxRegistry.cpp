/*
 * One shared object holds the settings file name and discards item writes.
 */
#include "engine/core/KxRegistry.h"

#include <cstdio>

KX_DEFINE_DTI(KxRegistry, KxObject, 0);

KxRegistry& KxRegistry::get() {
  static KxRegistry instance;
  return instance;
}

void KxRegistry::setFileName(const char* name) {
  // Null stores an empty name; anything past 1023 characters is cut.
  std::snprintf(mFileName, sizeof mFileName, "%s", name ? name : "");
  mLoaded = 0;
}

void KxRegistry::writeItem(const char*, const char*, const char*) {}
