#pragma once
// The settings registry. It keeps the settings file name; on this system its
// read and write operations do nothing, so settings start from their defaults.
#include "engine/core/KxObject.h"

class KxRegistry : public KxObject {
  KX_DECLARE_DTI(KxRegistry)
 public:
  static KxRegistry& get();

  void setFileName(const char* name);
  const char* getFileName() const { return mFileName; }
  bool isLoaded() const { return mLoaded != 0; }
  void writeItem(const char* section, const char* item, const char* value);

 private:
  char mFileName[1024] = {};
  u32 mLoaded = 0;
};

static_assert(sizeof(KxRegistry) == 1040);
