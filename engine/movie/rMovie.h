#pragma once
// A movie file as a resource: it only names the file. The native player
// opens it by the resource's full path, so loading reads nothing.
#include "engine/core/cResource.h"

class rMovie : public cResource {
  KX_DECLARE_DTI(rMovie)
 public:
  rMovie() { addAttr(ATTR_NATIVE); }
  const char* getExtension() const override { return "mp4"; }  // slot 7
  bool load(KxStream*) override { return true; }                // slot 13
  bool save(KxStream*) override { return false; }               // slot 14
};
