#include "engine/constraint/rCnsTinyChain.h"

#include <cstring>

#include "engine/core/KxStreamReader.h"

using namespace nConstraintFile;

KX_DEFINE_DTI(rCnsTinyChain, rConstraint, 0);

rCnsTinyChain::rCnsTinyChain() : mMagic(CTC_MAGIC), mVersion(CTC_VERSION), mHeader{} {}

rCnsTinyChain::~rCnsTinyChain() { clear(); }

void rCnsTinyChain::clear() {
  kxClassBlockFree(DTI, mpGroups);
  kxClassBlockFree(DTI, mpNodes);
  mpGroups = nullptr;
  mpNodes = nullptr;
  std::memset(&mHeader, 0, sizeof mHeader);
}

bool rCnsTinyChain::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  KxStreamReader in(stream, 4096);
  u32 head[4];
  if (!in.readAll(head, 8)) return false;
  mMagic = head[CTC_MAGIC_AT / 4];
  mVersion = head[CTC_VERSION_AT / 4];
  if (mMagic != CTC_MAGIC || mVersion != CTC_VERSION) return false;
  if (!in.readAll(head + 2, 8) || !in.readAll(&mHeader, CTC_HEADER_SIZE)) return fail();
  mID = head[CTC_ID_AT / 4];
  mPri = head[CTC_PRI_AT / 4];
  const u32 groups = mHeader.mGroupNum, nodes = mHeader.mNodeNum;
  // The counts come from the file: both blocks must be there before
  // anything is taken, and the unit holds at most CTC_GROUP_MAX groups.
  const u64 groupBytes = u64(groups) * GROUP_RECORD_SIZE, nodeBytes = u64(nodes) * NODE_RECORD_SIZE;
  const u32 size = stream->getSize(), at = in.getPosition();
  if (groups > CTC_GROUP_MAX || at > size || groupBytes + nodeBytes > size - at) return fail();
  if (groups) {
    mpGroups = static_cast<GroupRecord*>(kxClassBlockAlloc(DTI, groupBytes));
    if (!mpGroups || !in.readAll(mpGroups, groupBytes)) return fail();
    // The unit hands the node records out by a running index: the groups'
    // counts must share out exactly the records there are.
    u64 shared = 0;
    for (u32 i = 0; i < groups; ++i) shared += mpGroups[i].mNodeNum;
    if (shared != nodes) return fail();
  } else if (nodes) {
    return fail();
  }
  if (nodes == 0) return true;
  mpNodes = static_cast<NodeRecord*>(kxClassBlockAlloc(DTI, nodeBytes));
  if (!mpNodes || !in.readAll(mpNodes, nodeBytes)) return fail();
  return true;
}
