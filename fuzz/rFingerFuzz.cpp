// Any bytes given to the fingerprint reader load or fail cleanly. A refused
// file leaves nothing, even in a resource that held a good one; a loaded one
// answers every index position and look-up the dusting and the collation
// make with its own records, and saves to a file that loads again the same.
// Each input is also loaded on the resource manager's road and released.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "game/investigation/rFinger.h"
#include "tools/builders/FngBuilder.h"

namespace {

constexpr u32 LOOKUPS = 64;

// A broken promise names its line before the abort.
void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rFingerFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

bool loadBytes(rFinger& f, const void* data, size_t size) {
  KxMemoryStream in(const_cast<void*>(data), u32(size), KxMemoryStream::READABLE);
  return f.load(&in);
}

bool pathEnds(const char* path) { return std::memchr(path, 0, nFinger::PATH_SIZE) != nullptr; }

void expectEmpty(rFinger& f) {
  check(f.getFingerParamNum() == 0 && f.getProfParamNum() == 0 && f.getFingerIndexNum() == 0 &&
        f.getProfIndexNum() == 0);
  check(!f.getFingerParam(0) && !f.getProfParam(0) && f.findFingerByHitId(0) == -1 && !f.findProfParam(0));
}

bool samePrint(const rFinger::cFingerParam& a, const rFinger::cFingerParam& b) {
  return std::strcmp(a.getTexturePath(), b.getTexturePath()) == 0 && a.HitId == b.HitId &&
         std::memcmp(&a.Point, &b.Point, sizeof a.Point) == 0 && a.Change == b.Change && a.Tuto == b.Tuto &&
         a.ProfId == b.ProfId && a.ChangeId == b.ChangeId && a.PixNum == b.PixNum;
}

// What the answer map, the dusting's checks and the collation list ask.
void use(rFinger& f) {
  const u32 ni = f.getFingerIndexNum(), nj = f.getProfIndexNum();
  const u32 nf = f.getFingerParamNum(), np = f.getProfParamNum();
  check(ni && nj);
  for (u32 i = 0; i <= nf || i <= ni; ++i) {
    rFinger::cFingerParam* p = f.getFingerParam(i);
    if (i >= ni) {
      check(!p);
      if (i > nf) break;
      continue;
    }
    check(p == f.getFingerRecord(f.getFingerIndex()[i]));
    if (!p) continue;
    check(pathEnds(p->getTexturePath()) && !p->getTexture());
    // Each look-up walks the table, so only the first positions ask.
    if (i >= LOOKUPS) continue;
    const s32 at = f.findFingerByHitId(p->HitId);
    if (p->HitId < 0) {
      check(at == -1);
    } else {
      check(at >= 0 && u32(at) <= i && f.getFingerParam(u32(at))->HitId == p->HitId);
    }
    if (const rFinger::cProfParam* who = f.findProfParam(s32(p->ProfId))) check(who->ProfId == p->ProfId);
  }
  for (u32 j = 0; j <= np || j <= nj; ++j) {
    rFinger::cProfParam* p = f.getProfParam(j);
    if (j >= nj) {
      check(!p);
      if (j > np) break;
      continue;
    }
    check(p == f.getProfRecord(f.getProfIndex()[j]));
    if (p) check(pathEnds(p->getTexturePath()) && !p->getTexture());
  }
  check(f.findFingerByHitId(-1) == -1);

  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  const bool saved = f.save(&out);
  check(saved == (nf && np));
  if (!saved) return;
  rFinger again;
  check(loadBytes(again, out.getBuffer(), out.getPosition()));
  check(again.getFingerIndexNum() == ni && again.getProfIndexNum() == nj && again.getFingerParamNum() == nf &&
        again.getProfParamNum() == np);
  check(std::memcmp(&again.getTuning(), &f.getTuning(), sizeof(rFinger::cTuning)) == 0);
  check(std::memcmp(again.getFingerIndex(), f.getFingerIndex(), 4 * size_t(ni)) == 0);
  check(std::memcmp(again.getProfIndex(), f.getProfIndex(), 4 * size_t(nj)) == 0);
  for (u32 n = 0; n < nf; ++n) check(samePrint(*again.getFingerRecord(n), *f.getFingerRecord(n)));
  for (u32 n = 0; n < np; ++n) {
    const rFinger::cProfParam& a = *again.getProfRecord(n);
    const rFinger::cProfParam& b = *f.getProfRecord(n);
    check(a.set == b.set && a.ProfId == b.ProfId && std::strcmp(a.getTexturePath(), b.getTexturePath()) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  static sResource* resources = new sResource();
  static const std::vector<u8> good = [] {
    kxtest::FngBuilder b;
    b.prints = {kxtest::FngPrint{"p", 3}};
    b.profiles = {kxtest::FngProfile{true, 1, "q"}};
    return b.build();
  }();

  rFinger f;
  check(loadBytes(f, good.data(), good.size()));
  if (!loadBytes(f, data, size)) {
    expectEmpty(f);
  } else {
    use(f);
  }

  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* r = resources->loadFromStream(&in, &rFinger::DTI, "fuzz\\finger", 0)) {
    check(r->isLoaded());
    use(*static_cast<rFinger*>(r));
    r->release();
  }
  check(resources->getResourceCount() == 0);
  return 0;
}
