// A 2D effect's frame: one effect step and one draw of 2,048 moving sprites
// and 256 trail ribbons of 16 points into the primitive recorder (no GL),
// against a plain reference in the same program: loops that advance the same
// states, blend them and write the same vertices into arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/EffectBenchSupport.h"
#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/effect/cEffect2DParticle.h"
#include "engine/effect/nEffect2DDraw.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"
#include "tools/builders/E2dBuilder.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using kxtest::E2dBuilder;
using kxtest::E2dEntry;
using kxtest::EflBlock;

// Times one step and one draw of a 2D effect, then plain loops that put a similar load through
// arrays. makeEffect builds the effect file in memory, and scene() wraps it once in a unit, a draw
// context and a recorder that emits nothing. The reference never touches that scene: it keeps two
// states per sprite and ribbon, swaps them each frame and writes vertices blended halfway between
// them. The counts here size both sides, so changing one moves both benchmarks together.
constexpr u32 kSprites = 2048, kRibbons = 256, kPoints = 16;

// Recording without a device: nothing is emitted.
class sBenchPrimitive : public sPrimitive {
 public:
  using sPrimitive::sPrimitive;
  u32 emit(const Range&) override { return 0; }
};

// The effect: every sprite and ribbon born on the first step, moving, never dying.
rEffect2D* makeEffect() {
  // Returns a file holding one reference for the caller, or null when the load fails or an entry
  // is not ready.
  E2dBuilder b;
  b.settings.u8at(0, 1);
  // Both entries get their emitter and motion blocks here, so sprites and ribbons are born and
  // moved alike and only the count differs. The count is narrowed to 16 bits, which holds 2,048
  // and 256 but would wrap from 65,536 on.
  auto moving = [](E2dEntry& e, u32 count) {
    e.emitter = E2dBuilder::emitter(count);
    e.emitter->u32at(32, E2dBuilder::ranged(u16(count))).u32at(40, E2dBuilder::ranged(1));
    e.emitter->u8at(80, nEffect2D::SPAWN_BOX_X).f32at(64, 400.0f).f32at(72, 300.0f).f32at(16, 480).f32at(20, 320);
    e.motionMode = 1;
    e.motion = EflBlock(64).f32at(0, 0.0f).f32at(4, 6.28f).f32at(8, 1.0f).f32at(12, 2.0f);
  };
  E2dEntry sprites;
  sprites.kind = nEffect2D::KIND_SPRITE;
  moving(sprites, kSprites);
  sprites.particle = E2dBuilder::particle("t", "a");
  sprites.particle->u32at(4, 1).f32at(48, 1.0f).u32at(32, 0xffffffffu).f32at(368, 2.0f).f32at(384, 2.0f);
  sprites.particle->f32at(400, 0.0f).f32at(404, 6.28f).f32at(408, 0.05f);
  E2dEntry ribbons;
  ribbons.kind = nEffect2D::KIND_RIBBON;
  moving(ribbons, kRibbons);
  ribbons.particle = E2dBuilder::points(nEffect2D::KIND_RIBBON, nEffect2D::SHAPE_TRAIL, kPoints, 0, 1);
  ribbons.particle->path(nEffect2D::P_TEXTURE_PATH[0], "t").path(nEffect2D::P_ANIM_PATH, "a");
  ribbons.particle->u32at(4, 1).f32at(48, 1.0f).u32at(32, 0xffffffffu).u32at(376, 0x00ffffffu).f32at(384, 3.0f);
  b.entries = {sprites, ribbons};
  // The sheet and its texture go through the manager first, so that the
  // effect's load takes its own references to them, as in the game.
  kxtest::EanBuilder sheet;
  sheet.animations = {kxtest::EanBuilder::sheet(1, 1, 8, 8)};
  KxTexBuilder t;
  t.width = t.height = 8;
  t.data.assign(8 * 8 * 4, 0xff);
  const std::string texture = t.build();
  cResource* anim = kxbench::loadEffectFile(sheet.build(), &rEffectAnim::DTI, "a");
  cResource* tex = kxbench::loadEffectFile(std::vector<u8>(texture.begin(), texture.end()), &rTexture::DTI, "t");
  auto* file = static_cast<rEffect2D*>(kxbench::loadEffectFile(b.build(), &rEffect2D::DTI, "e"));
  if (anim) anim->release();
  if (tex) tex->release();
  if (!file) return nullptr;
  // One entry that is not ready rejects the whole file, because timing only the sprites or only
  // the ribbons would no longer compare with the reference.
  for (u32 i = 0; i < file->getListNum(); ++i)
    if (!rEffect2D::isEntry2DReady(file->getEntryResource(i))) {
      file->release();
      return nullptr;
    }
  return file;
}

// Made once and kept until the process ends. The draw context is handed a raw pointer into tags,
// so that vector must not be resized between begin and end.
struct Scene {
  sEffect* effects = nullptr;
  rEffect2D* file = nullptr;
  sBenchPrimitive* primitive = nullptr;
  uEffect2D* unit = nullptr;
  cDraw draw;
  std::vector<cDraw::Tag> tags = std::vector<cDraw::Tag>(64);
};

Scene& scene() {
  // The library may call a benchmark function several times while it settles on an iteration
  // count. The static runs the setup on the first call only, and later calls carry on with the
  // effect already in motion.
  static Scene* s = [] {
    kxbench::effectResources();
    auto* out = new Scene;
    out->effects = sEffect::get();
    out->primitive = new sBenchPrimitive(16u << 20, 4u << 20);
    out->primitive->setFrameSliceNum(1);
    out->unit = new uEffect2D;
    out->unit->setBeFlag(cUnit::STATE_ACTIVE);
    out->unit->setSizeAdjustType(0);
    out->unit->setLoopFrame(1);
    out->file = makeEffect();
    out->unit->setEffect2D(out->file, ~0u, ~0u);
    out->unit->moveThird();  // every particle born
    return out;
  }();
  return *s;
}

void BM_Effect2DStepAndDraw(benchmark::State& state) {
  Scene& s = scene();
  if (!s.file) {
    state.SkipWithError("the effect did not load ready");
    return;
  }
  uEffect2D* u = s.unit;
  // A frame and a half of the effect a frame: one step, and a fraction to blend by.
  u->setDeltaTime(1.5f * s.effects->getEffectFps() / u->getBaseFps());
  u64 drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.primitive->beginFrame();
    s.draw.begin(s.tags.data(), u32(s.tags.size()));
    s.draw.setViewport(KxRect(0, 0, 960, 640));
    s.primitive->beginDraw(&s.draw, nullptr, 0);
    state.ResumeTiming();
    u->moveThird();
    u->draw(&s.draw);
    state.PauseTiming();
    drawn += s.primitive->getRecorder(0)->getList().getTopCount();
    s.primitive->endDraw(&s.draw, nullptr, 0);
    s.draw.end();
    state.ResumeTiming();
  }
  // The sum over all iterations is divided by their number, giving packets per frame.
  state.counters["packets"] = benchmark::Counter(f64(drawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Effect2DStepAndDraw)->Unit(benchmark::kMicrosecond);

// The same frame as plain arrays: positions advanced by their velocities,
// blended by the fraction and written as quads and ribbon strips.
void BM_Effect2DReference(benchmark::State& state) {
  kxbench::startEngine();
  struct Sprite {
    KxVector2 pos[2], velocity;
    f32 size[2], rotation[2], spin;
    KxColor colour;
  };
  struct Ribbon {
    KxVector2 pos[2], velocity;
    // history holds absolute positions, newest first; offsets holds the same points relative to
    // the newest, once per state.
    KxVector2 history[kPoints], offsets[2][kPoints];
    f32 width;
  };
  std::vector<Sprite> sprites(kSprites);
  std::vector<Ribbon> ribbons(kRibbons);
  for (u32 i = 0; i < kSprites; ++i)
    sprites[i] = Sprite{{KxVector2(f32(i % 800), f32(i % 600)), KxVector2(f32(i % 800), f32(i % 600))},
                        KxVector2(1, 0.5f), {2, 2}, {0, 0}, 0.05f, KxColor(255, 255, 255, 255)};
  for (u32 i = 0; i < kRibbons; ++i) {
    ribbons[i] = Ribbon{};
    ribbons[i].pos[0] = ribbons[i].pos[1] = KxVector2(f32(i), f32(i));
    ribbons[i].velocity = KxVector2(1, 1);
    ribbons[i].width = 3;
  }
  // Four vertices a sprite and two a ribbon point: 8,192 + 8,192 = 16,384. The loops write through
  // a bare pointer with no bounds check, so this sum has to follow any change in vertices per
  // shape.
  std::vector<nEffect2DDraw::Vertex> out(u64(kSprites) * 4 + u64(kRibbons) * kPoints * 2);
  const f32 f = 0.5f;
  u32 cur = 0;
  for (auto _ : state) {
    // Flips between 0 and 1, so last frame's current state becomes this frame's previous one
    // without copying.
    cur ^= 1;
    const u32 prev = cur ^ 1;
    nEffect2DDraw::Vertex* v = out.data();
    for (Sprite& s : sprites) {
      s.pos[cur] = s.pos[prev] + s.velocity;
      s.rotation[cur] = s.rotation[prev] + s.spin;
      s.size[cur] = s.size[prev];
      const KxVector2 p = s.pos[prev] + (s.pos[cur] - s.pos[prev]) * f;
      const f32 size = (s.size[prev] + (s.size[cur] - s.size[prev]) * f) * 8;
      const f32 a = s.rotation[prev] + (s.rotation[cur] - s.rotation[prev]) * f;
      const f32 c = std::cos(a), sn = std::sin(a);
      // Corners run from 0 to 1, so the quad turns about its first corner, which stays at p,
      // rather than about its centre.
      const f32 corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (u32 k = 0; k < 4; ++k) {
        const f32 x = corner[k][0] * size, y = corner[k][1] * size;
        *v = nEffect2DDraw::Vertex{};
        v->x = p.x + x * c - y * sn, v->y = p.y + x * sn + y * c;
        v->colour = s.colour;
        v->u = u16(corner[k][0] * 8), v->v = u16(corner[k][1] * 8);
        v->flag = 0x8000, v->word24 = 256, v->byte30 = 16;
        ++v;
      }
    }
    for (Ribbon& r : ribbons) {
      r.pos[cur] = r.pos[prev] + r.velocity;
      // Shifts from the oldest end, so each point is copied before it is overwritten; slot 0 is
      // then free for the new head.
      for (u32 i = kPoints - 1; i > 0; --i) r.history[i] = r.history[i - 1];
      r.history[0] = r.pos[cur];
      for (u32 i = 0; i < kPoints; ++i) r.offsets[cur][i] = r.history[i] - r.history[0];
      const KxVector2 p = r.pos[prev] + (r.pos[cur] - r.pos[prev]) * f;
      for (u32 i = 0; i < kPoints; ++i) {
        const KxVector2 o = r.offsets[prev][i] + (r.offsets[cur][i] - r.offsets[prev][i]) * f;
        // The last point has no successor, so it takes a fixed direction along x.
        const KxVector2 d = i + 1 < kPoints ? r.offsets[cur][i + 1] - r.offsets[cur][i] : KxVector2(1, 0);
        const f32 l = std::sqrt(d.x * d.x + d.y * d.y);
        for (u32 k = 0; k < 2; ++k) {
          *v = nEffect2DDraw::Vertex{};
          v->x = p.x + o.x, v->y = p.y + o.y;
          v->colour = KxColor(255, 255, 255, 255);
          // Both vertices of a point share one position and differ in this value alone: a width of
          // 3 gives -48, then 48.
          v->word24 = s16(k ? r.width * 16 : -r.width * 16);
          // Coinciding neighbours have length 0 and get a zero direction instead of a division by
          // zero. A difference of (-1, -1) has length 1.414, so each part becomes -0.707 * 127.5,
          // cut to -90; a full 1 gives 127, the top of the signed byte.
          v->corner[0] = s8(l > 0 ? d.x / l * 127.5f : 0), v->corner[1] = s8(l > 0 ? d.y / l * 127.5f : 0);
          v->byte31 = 0x80;
          ++v;
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Effect2DReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
