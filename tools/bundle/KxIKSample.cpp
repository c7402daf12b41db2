// The sample IK chains: the readable source in the engine's XML object form,
// read into the resource and written with its own binary writer.
#include "tools/bundle/KxIKSample.h"

#include <cstdio>

#include "engine/constraint/rCnsIK.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tools/bundle/KxBundle.h"

namespace {

// The joint count comes from the source, so it is checked against JOINT_MAX before the loop uses
// it to index mJoint. A negative joint number in a counted entry refuses the chain.
bool soundChain(const rCnsIK& ik) {
  if (ik.mJointNum < 1 || u32(ik.mJointNum) > rCnsIK::JOINT_MAX) return false;
  for (s32 i = 0; i < ik.mJointNum; ++i)
    if (ik.mJoint[i].mJntNo < 0) return false;
  return true;
}

}  // namespace

std::string kxIKFile(const std::string& xml, std::string* error) {
  rCnsIK ik;
  // The stream is given a writable pointer, so it reads from a copy, which must outlive it.
  std::string copy = xml;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // The chain is checked only after a successful load, as the || stops at the first failure.
  if (!serializer.loadXml(&in, "rCnsIK", &ik, KxSerializer::MODE_NORMAL, 1) || !soundChain(ik)) {
    if (error) *error = "is not a sound IK chain";
    return {};
  }
  KxMemoryStream out;
  if (!ik.save(&out)) {
    if (error) *error = "could not be written as an IK file";
    return {};
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool writeSampleIK(KxBundle& bundle) {
  std::string text, error;
  if (!bundle.readSource("constraints/ik.xml", &text)) return false;
  const std::string bytes = kxIKFile(text, &error);
  if (bytes.empty()) {
    // The reason has no subject of its own: it completes the sentence that the source's path
    // starts.
    std::fprintf(stderr, "kx_bundle: %s/constraints/ik.xml %s\n", bundle.getDataFolder().c_str(), error.c_str());
    return false;
  }
  return bundle.writeResource(&rCnsIK::DTI, "chara\\sample\\figure", bytes);
}
