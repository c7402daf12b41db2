#pragma once
// Strip meshes of the effects ("efs"): the emission shapes and paths that
// list entries name. The class is registered so that the lists can ask for
// it by path; it reads no file yet, so every load is refused and an entry
// that names a strip records it as missing.
#include "engine/core/cResource.h"

class rEffectStrip : public cResource {
  KX_DECLARE_DTI(rEffectStrip)
 public:
  rEffectStrip() = default;
  ~rEffectStrip() override = default;

  const char* getExtension() const override { return "efs"; }  // slot 7
  bool load(KxStream*) override { return false; }               // slot 13

  // The vertex count of a part; 0 for a part the strip does not have (no
  // part is read yet).
  u32 getPartVertexNum(u32) const { return 0; }
};
