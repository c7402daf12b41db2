// Any bytes given to the point-out region reader ("h2d") load or fail
// cleanly. A refused file leaves the resource's values as they were; a loaded
// one keeps its count and every accessor inside the 16 regions and saves and
// loads again to the same values. Then the bytes go the point-out's road: held
// by the resource manager under the point-out table's path, taken by the
// controller's start, its regions' flags (set from the file's numbers) cleared
// by each resume, decided, suspended and left over some stepped frames, with
// the region lookup kept in range at screen points and extents taken from the
// bytes. Nothing is left: no resource, no unit.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "game/investigation/rHit2D.h"
#include "game/investigation/uInvestigationGUI.h"
#include "tests/support/ScenarioSaveSystems.h"
#include "tools/builders/AppParamTables.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rHit2DFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

constexpr const char* kPath = "fuzz\\po00";
char gRoot[] = "/tmp/kx_hit2d_fuzz_XXXXXX";

bool loadBytes(rHit2D& r, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return r.load(&in);
}

std::string saved(rHit2D& r) {
  KxMemoryStream out;
  check(r.save(&out));
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The systems and one controller, made once: its set-up loads the table whose
// row 0 names the path the bytes are held under.
struct World {
  kxtest::ScenarioSaveSystems systems;
  uInvestigationGUI* inv = nullptr;
  World() {
    if (!mkdtemp(gRoot)) std::abort();
    if (!AppParamTables::writeFile(std::string(gRoot) + "/nativeIOS", "APP_PARAM_POINTOUT", {{{"path", kPath}}}))
      std::abort();
    systems.start(gRoot);
    inv = new uInvestigationGUI;
    if (!systems.units->addUnit(inv, sAppUnit::LINE_GUI, 0x120000)) std::abort();
    systems.frame();
  }
};

World& world() {
  static World* const w = new World;
  return *w;
}

// A float from four bytes of the input, wrapped round when it runs out.
f32 floatAt(const u8* data, size_t size, size_t at) {
  u8 b[4] = {};
  for (size_t i = 0; i < 4 && size; ++i) b[i] = data[(at + i) % size];
  f32 f;
  std::memcpy(&f, b, 4);
  return f;
}

// The lookup's answer is the lowest region holding the point, or none.
void checkLookups(const rHit2D* hit, const u8* data, size_t size) {
  const f32 extents[][2] = {{1136, 640}, {480, 320}, {0, 640}, {640, 0}, {floatAt(data, size, 3), 320}};
  for (u32 p = 0; p < 12; ++p) {
    const f32 x = p < 4 ? f32(p) * 379.0f : floatAt(data, size, p * 8), y = p < 4 ? f32(p) * 213.0f : floatAt(data, size, p * 8 + 4);
    for (const auto& e : extents) {
      const s32 region = uInvestigationGUI::findRegion(hit, x, y, e[0], e[1]);
      check(region >= -1 && region < (hit ? s32(hit->getRegionNum()) : 0));
      if (region < 0) continue;
      check(e[0] > 0.0f && e[1] > 0.0f);
      const s32 rx = s32(x * 400.0f / e[0]), ry = s32(y * 240.0f / e[1]);
      for (s32 i = 0; i <= region; ++i) {
        const KxRect& r = *hit->getRect(u32(i));
        const bool inside = r.left <= rx && rx <= r.right && r.top <= ry && ry <= r.bottom;
        check(inside == (i == region));
      }
    }
  }
}

// Every region flag the file names, set before a resume, is clear after it.
void setRegionFlags(const rHit2D* hit, bool on) {
  sAppFlag* flags = sAppFlag::get();
  for (u32 i = 0; hit && i < hit->getRegionNum(); ++i)
    if (const s32 no = hit->getHitFlag(i); no >= 0) {
      if (on)
        flags->onFlag(hit->getFlagType(), u32(no));
      else
        check(!flags->isFlag(hit->getFlagType(), u32(no)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;

  rHit2D r;
  r.mFlagType = 2, r.mRegionNum = 1, r.mRegion[0].mHitFlag = 5;
  const std::string before = saved(r);
  const bool loaded = loadBytes(r, data, size);
  if (!loaded) {
    check(saved(r) == before);
  } else {
    check(r.getRegionNum() <= rHit2D::REGION_MAX);
    for (u32 i = 0; i <= rHit2D::REGION_MAX; ++i) check((r.getRect(i) != nullptr) == (i < rHit2D::REGION_MAX));
    check(r.getHitFlag(rHit2D::REGION_MAX) == -1);
    const std::string once = saved(r);
    rHit2D again;
    check(loadBytes(again, once.data(), once.size()));
    check(saved(again) == once);
  }

  World& w = world();
  const u32 resourcesBefore = w.systems.resource->getResourceCount();
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  cResource* held = w.systems.resource->loadFromStream(&in, &rHit2D::DTI, kPath, 0);
  check((held != nullptr) == loaded);
  uInvestigationGUI* inv = w.inv;
  inv->startPointOut(false, 0, 0);
  if (held) held->release();  // the controller holds its own
  check(inv->getHit2D() == held);
  check(inv->mPointOutNo == -1);
  for (s32 frame = 0; frame < 4; ++frame) {
    setRegionFlags(inv->getHit2D(), true);
    inv->resumeMode();
    setRegionFlags(inv->getHit2D(), false);
    check(inv->mPointOutNo == 1);
    checkLookups(inv->getHit2D(), data, size);
    w.systems.frame();
    inv->endMode();
    w.systems.frame();
    inv->suspendMode(false);
    check(inv->mPointOutNo == -1);
    w.systems.frame();
  }
  inv->endEvidenceExamine();
  check(inv->getHit2D() == nullptr && inv->mPointOutNo == 0);
  w.systems.frame();
  check(w.systems.resource->getResourceCount() == resourcesBefore);
  return 0;
}
