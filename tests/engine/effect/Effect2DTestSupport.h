#pragma once
// The 2D effect tests: 2D effect files made by the builder and loaded
// through the resource manager (with a texture, a render-target texture and
// an animation to name), and 2D effect units that play them, each active and
// stepping one effect frame per update (the files' 60 fps on the main
// system's 30).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/effect/EffectFileTestSupport.h"
#include "tools/builders/E2dBuilder.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/KxTexBuilder.h"

namespace kxtest {

inline std::vector<u8> texFile() {
  KxTexBuilder t;
  t.width = t.height = 2;
  t.data.assign(16, 0x80);
  const std::string s = t.build();
  return std::vector<u8>(s.begin(), s.end());
}

// A line entry: ready without any resource.
inline E2dEntry lineEntry(u32 count = 2, u32 group = ~0u, u32 material = ~0u) {
  E2dEntry e;
  e.kind = nEffect2D::KIND_LINE;
  e.emitter = E2dBuilder::emitter(count, group, material);
  e.particle = E2dBuilder::points(nEffect2D::KIND_LINE, 0, 0);
  return e;
}

class Effect2DFixture : public EffectFileFixture {
 protected:
  using U = uEffect2D;

  void SetUp() override {
    EffectFileFixture::SetUp();
    if (!render) return;
    effects = new sEffect;
    ASSERT_TRUE(put(&rTexture::DTI, "fx\\t0", texFile()));
    ASSERT_TRUE(put(&rRenderTargetTexture::DTI, "fx\\target", texFile()));
    kxtest::EanBuilder anim;
    anim.animations = {kxtest::EanBuilder::sheet(2, 2, 2, 2)};
    ASSERT_TRUE(put(&rEffectAnim::DTI, "fx\\anim", anim.build()));
  }
  void TearDown() override {
    for (U* u : units) delete u;
    for (rEffect2D* e : files) e->release();
    delete effects;
    EffectFileFixture::TearDown();
  }
  rEffect2D* load(E2dBuilder& b) {
    const std::string path = "fx\\e" + std::to_string(files.size());
    if (!put(&rEffect2D::DTI, path.c_str(), b.build())) return nullptr;
    auto* e = static_cast<rEffect2D*>(mpManager->requestResource(&rEffect2D::DTI, path.c_str(), sResource::REQUEST_NOW));
    if (e) files.push_back(e);
    return e;
  }
  // An active unit stepping one effect frame per update (the file's 60 fps
  // on the main system's 30), playing the file.
  U* play(E2dBuilder& b, const std::function<void(U*)>& before = nullptr) {
    auto* u = new U;
    units.push_back(u);
    u->setBeFlag(cUnit::STATE_ACTIVE);
    u->setDeltaTime(0.5f);
    if (before) before(u);
    u->setEffect2D(load(b), ~0u, ~0u);
    return u;
  }
  static E2dBuilder oneLine(u32 count = 2) {
    E2dBuilder b;
    b.entries = {lineEntry(count)};
    return b;
  }
  // Updates until the unit is no longer active or asleep, at most `limit`; the updates run.
  static u32 runUntilEnd(U* u, u32 limit) {
    u32 n = 0;
    while (n < limit && u->getBeFlag() == cUnit::STATE_ACTIVE && !u->getSleepMode()) {
      u->move();
      u->moveThird();
      ++n;
    }
    return n;
  }

  sEffect* effects = nullptr;
  std::vector<U*> units;
  std::vector<rEffect2D*> files;
};

}  // namespace kxtest
