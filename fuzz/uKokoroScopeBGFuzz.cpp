// Any bytes given as the emotion scope's first background timeline, then
// used as the scope uses it: loaded through the resource manager under its
// path, the background made over it (both timelines moved twice and their
// units put in view 2), shown by either index, hidden, saved and loaded,
// stepped on the unit system's road for some frames, and killed. Nothing of
// it is left: no unit, no resource.
#include <stdlib.h>

#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uKokoroScopeBG.h"
#include "tests/support/ScenarioSaveSystems.h"

namespace {

char gRoot[] = "/tmp/kx_kokoro_bg_fuzz_XXXXXX";

kxtest::ScenarioSaveSystems& world() {
  static kxtest::ScenarioSaveSystems* const w = [] {
    if (!mkdtemp(gRoot)) abort();
    auto* w = new kxtest::ScenarioSaveSystems;
    w->start(gRoot);
    return w;
  }();
  return *w;
}

// Units of every line but the scenario's own.
u32 unitCount(kxtest::ScenarioSaveSystems& w) {
  u32 n = 0;
  for (u32 i = 0; i < sUnit::MOVE_LINE_MAX; ++i) n += w.units->getMoveLine(i)->getUnitNum();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  kxtest::ScenarioSaveSystems& w = world();
  const u32 unitsBefore = unitCount(w);
  const u32 resourcesBefore = w.resource->getResourceCount();
  KxMemoryStream stream(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  cResource* timeline =
      w.resource->loadFromStream(&stream, &rScheduler::DTI, uKokoroScopeBG::TIMELINE_PATH[0], 2);
  auto* scope = new uKokoroScope;
  auto* bg = new uKokoroScopeBG;
  if (!w.units->addUnit(bg, sAppUnit::LINE_GUI, 0x120000) || !w.units->addUnit(scope, sAppUnit::LINE_GUI, 0x120000))
    abort();
  bg->setOwner(scope);
  if (timeline) timeline->release();  // the background's timeline holds its own
  cUnitRef<uKokoroScopeBG> ref(bg);
  u8 block[uKokoroScopeBG::SAVE_SIZE] = {};
  for (s32 step = 0; step < 6 && ref.get(); ++step) {
    bg->mIndex = step & 1;
    bg->setShown(step != 4);
    w.frame();
    w.frame();
    cSaveBlock out(block, sizeof(block));
    bg->save(out);
    if (!bg->load(cSaveBlockView(block, sizeof(block)))) abort();
  }
  if (!ref.get()) abort();
  bg->kill();
  scope->kill();
  for (u32 f = 0; f < 8 && unitCount(w) != unitsBefore; ++f) w.frame();
  if (unitCount(w) != unitsBefore) abort();
  if (w.resource->getResourceCount() != resourcesBefore) abort();
  return 0;
}
