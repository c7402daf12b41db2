// Writes the seed files of the layout element fuzz target with the contents
// pool's and the elements' own writers: a pool of two groups, then elements
// of every shape class (dynamic ones with odd indices), one with an
// extension object and one whose pool id lies outside the pool.
#include <string>
#include <vector>

#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

std::string poolFile() {
  nZone::cContentsPool pool;
  for (s32 g = 0; g < 2; ++g) {
    auto* list = new nZone::cContentsPool::cContentsList();
    list->mGroupID = g;
    auto* c = new cZoneContents();
    c->mName = g ? "door" : "floor";
    list->mZoneContentsArray.push(c);
    pool.mContentsListArray.push(list);
  }
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    pool.write(&w);
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The type code byte, then the record.
std::string element(u32 code, u32 index, s32 poolId, bool extend) {
  nZone::cLayoutElement e;
  e.changeShapeType(code);
  if (e.mpShapeInfo) e.mpShapeInfo->mDecay = 0.5f;
  e.mIndex = index;
  e.mContentsPoolID = poolId;
  e.GNo = poolId;
  e.mGroupID = s32(index % 2);
  e.mPriority = s32(index * 5);
  if (extend) e.mpExtendObj = new cZoneExtendObject();
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    e.writeBinary(&w);
  }
  return std::string(1, char(code)) + std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "element", [] {
    const std::string pool = poolFile();
    std::string all = pool, solids = pool;
    for (u32 code = 0; code < 6; ++code) all += element(code, code, s32(code % 2), code == 3);
    for (u32 code = 6; code < 12; ++code) solids += element(code, code, 7, false);
    return std::vector<std::string>{all, solids, pool + element(12, 1, 0, true), element(4, 1, -1, false)};
  });
}
