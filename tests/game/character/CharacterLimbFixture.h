#pragma once
// The skinned limb's frame road for characters: the resource manager reads
// the test's own file root, character files come packed in archives below
// it, and what the test loads is held until the end.
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/model/SkinLimbTestSupport.h"
#include "tests/game/character/CharacterTestSupport.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace kxtest {

class CharacterLimbFixture : public SkinLimbFixture {
 protected:
  void SetUp() override {
    resourceRoot = root.path();
    SkinLimbFixture::SetUp();
  }
  // The game's hub in place of the plain unit system, with the camera again.
  void useGameHub() {
    delete units;
    units = new sAppUnit;
    addEye();
  }
  sAppUnit* hub() const { return static_cast<sAppUnit*>(units); }

  bool pack(const std::string& name, KxArchiveBuilder& arc) {
    if (!root.write("nativeIOS/pack/" + name + ".arc", arc.build())) return false;
    cResource* a = resources->requestResource(&rArchive::DTI, ("pack\\" + name).c_str(), sResource::REQUEST_NOW);
    if (a) held.push_back(a);
    return a != nullptr;
  }
  bool pack(const std::string& name, const std::vector<CharacterFixture::Member>& members) {
    KxArchiveBuilder arc;
    for (const auto& m : members) arc.add(m.path, m.type->getId(), m.bytes);
    return pack(name, arc);
  }
  template <class R>
  R* get(const char* path) {
    cResource* r = resources->requestResource(&R::DTI, path, sResource::REQUEST_NOW);
    if (r) held.push_back(r);
    return kxCast<R>(r);
  }

  KxTestFileRoot root;
};

}  // namespace kxtest
