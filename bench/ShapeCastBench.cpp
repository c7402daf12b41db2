// Sphere and capsule casts through the collision system in the bundle's room
// (built from its source) and in a 50,000-triangle random scene, beside the
// brute-force cast that hands every polygon to the same callback table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/CollisionBenchSupport.h"
#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SbcBuilder.h"

namespace {

// Moves a sphere or a capsule along 256 prepared paths, once through the system's cast functions
// and once through bruteCast, which drives the same kind of callback table over every polygon by
// hand. world() prepares a scene and its paths on first use and keeps one scene registered at a
// time, so asking for the other scene swaps the registration first. Both benchmarks take the paths
// in the same order and count the casts that hit.
struct Cast {
  KxVector3 start, end;
};

struct World {
  sCollision* system = nullptr;
  rCollision* mesh = nullptr;
  s32 handle = -1;
  std::vector<Cast> casts;
};

// Arg 0 the room, 1 the random scene; one system, re-registered per world.
World& world(u32 which) {
  static World worlds[2];
  static s32 current = -1;
  World& w = worlds[which];
  if (!w.mesh) {
    kxbench::startEngine();
    static sCollision* system = new sCollision();
    w.system = system;
    w.mesh = kxbench::makeCollisionScene(which);
    // Moves of up to 100 units, a third of them falling.
    std::mt19937 rng(210 + which);
    // step applies to each axis, so a random move can reach about 173 units along the diagonal;
    // every third move, starting with i = 0, is a straight drop of 200.
    std::uniform_real_distribution<f32> coord(-300, 300), step(-100, 100);
    for (u32 i = 0; i < 256; ++i) {
      const KxVector3 p{coord(rng), coord(rng) * 0.4f + 100, coord(rng)};
      const KxVector3 d = i % 3 ? KxVector3{step(rng), step(rng), step(rng)} : KxVector3{0, -200, 0};
      w.casts.push_back({p, p + d});
    }
  }
  // The system's casts take no handle, so the other scene must be gone before this one is
  // registered and timed.
  if (current != s32(which)) {
    if (current >= 0) {
      World& old = worlds[current];
      old.system->releaseSbc(u32(old.handle));
      old.system->update();
    }
    w.handle = w.system->registSbc(w.mesh, 0xFFFFFFFF, 1, true);
    if (w.handle < 0) std::abort();
    current = s32(which);
  }
  return w;
}

KxGeomSphere sphereShape() {
  KxGeomSphere s;
  // Centre height and radius are both 20, so the sphere's lowest point is at height 0, level with
  // the capsule's.
  s.mSphere = {0, 20, 0, 20};
  return s;
}

KxGeomCapsule capsuleShape() {
  KxGeomCapsule c;
  // The axis runs from height 20 to 60 with radius 20, so the capsule spans heights 0 to 80.
  c.mCapsule = {{0, 20, 0}, {0, 60, 0}, 20};
  return c;
}

// Every polygon of the mesh through the cast's table, no broad phase.
u32 bruteCast(World& w, const KxGeometry& shape, const Cast& cast, sCollision::TriangleInfo* out) {
  sCollision& sys = *w.system;
  sCollision::ScrCollisionInfoCastConvex r;
  // endCast is given the address of the end point, so a local copy keeps the prepared cast
  // unchanged for its next turn.
  KxVector3 end = cast.end;
  // r carries the state of the cast from begin through the tests to endCast; when begin refuses,
  // the cast counts as a miss.
  if (!r.begin(cast.start, end, shape, out, sCollision::Param::getDefault())) return 0;
  const sCollision::TraverseCallback& cb = *sCollision::getCastCallback(shape.getType(), false);
  const rCollision* res = w.mesh;
  KxGeomAABB box;
  for (u32 part = 0; part < res->getPartNum(); ++part) {
    sCollision::SbcInfo c;
    // A part that cannot be set up is skipped whole. For the others, beginWorld runs once before
    // any of the part's polygons is tested.
    if (!c.setSbcPart(w.handle, part, 0, 2)) continue;
    (sys.*cb.beginWorld)(&box, &c, &r);
    const SbcPart& p = res->getParts()[part];
    for (u32 i = 0; i < p.polygonNum; ++i) {
      const SbcPolygon& poly = res->getPolygons()[p.polygonFirst + i];
      c.mTriangleIndex = i;
      // An attribute number beyond the mesh's table gives null instead of a pointer past its end.
      c.mpAttribute = poly.attr < res->getAttributeNum() ? &res->getAttributes()[poly.attr] : nullptr;
      // A polygon holds one or two triangles; an empty second slot ends the loop after the first.
      for (u32 t = 0; t < 2; ++t) {
        if (poly.triangle[t] == SbcPolygon::kNoTriangle) break;
        c.mFaceIndex = poly.triangle[t];
        // Triangle numbers count from the start of the part: with triangleFirst 300 and number 4,
        // the face is triangle 304, while mFaceIndex keeps 4.
        c.mpFace = &res->getTriangles()[p.triangleFirst + poly.triangle[t]];
        // Two triangles go through testPolygon in one call if the table has it, and the break
        // stops them from being tested again singly. Without that entry each triangle is tested by
        // itself.
        if (t == 0 && poly.triangle[1] != SbcPolygon::kNoTriangle && cb.testPolygon) {
          (sys.*cb.testPolygon)(&r, &c);
          break;
        }
        (sys.*cb.testTriangle)(&r, &c);
      }
    }
  }
  return sys.endCast(&end, &r);
}

// Args: world (0 room, 1 random scene), shape (0 sphere, 1 capsule).
void BM_ShapeCast(benchmark::State& state) {
  World& w = world(u32(state.range(0)));
  const KxGeomSphere sphere = sphereShape();
  const KxGeomCapsule capsule = capsuleShape();
  u32 i = 0, hits = 0;
  for (auto _ : state) {
    const Cast& c = w.casts[i++ % w.casts.size()];
    // The cast receives a pointer to the end point, so each iteration starts from a fresh copy of
    // the prepared one.
    KxVector3 end = c.end;
    sCollision::TriangleInfo hit;
    hits += (state.range(1) ? w.system->castCapsule(&end, c.start, capsule.mCapsule, &hit)
                            : w.system->castSphere(&end, c.start, sphere.mSphere, &hit)) != 0;
    benchmark::DoNotOptimize(end);
  }
  state.counters["hit rate"] = benchmark::Counter(f64(hits) / f64(i ? i : 1));
}

void BM_ShapeCastBruteForce(benchmark::State& state) {
  World& w = world(u32(state.range(0)));
  const KxGeomSphere sphere = sphereShape();
  const KxGeomCapsule capsule = capsuleShape();
  // The cast to the base gives both branches one type, so the reference binds to the chosen shape
  // itself and no copy is cut down to the base.
  const KxGeometry& shape = state.range(1) ? static_cast<const KxGeometry&>(capsule) : sphere;
  u32 i = 0, hits = 0;
  for (auto _ : state) {
    sCollision::TriangleInfo hit;
    hits += bruteCast(w, shape, w.casts[i++ % w.casts.size()], &hit) != 0;
    benchmark::DoNotOptimize(hit.mHitRate);
  }
  // The fallback to 1 avoids dividing by zero when no iteration has run.
  state.counters["hit rate"] = benchmark::Counter(f64(hits) / f64(i ? i : 1));
}

BENCHMARK(BM_ShapeCast)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
BENCHMARK(BM_ShapeCastBruteForce)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
