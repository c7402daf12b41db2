#pragma once
// The game's resource system: the resource manager with the game's archive
// lists and language paths.
// Not yet: the archive key callback, the six archive lists and the language
// rewrite of request paths; requests go to the manager unchanged.
#include "engine/core/sResource.h"

class sAppResource : public sResource {
  KX_DECLARE_DTI(sAppResource)
 public:
  static constexpr u32 ARCHIVE_LIST_MAX = 6;

  sAppResource();

  static sAppResource* get() { return kxCast<sAppResource>(sResource::get()); }

  // List 0: the archives every screen uses.
  void addCommonArchive() {}
  // At shutdown: every archive list lets its archives go.
  void releaseArchiveLists() {}
};
