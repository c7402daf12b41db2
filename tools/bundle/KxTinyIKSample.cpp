// The sample light IK chains: the readable source in the engine's XML object
// form, read into the resource and written by the engine's object serializer
// (the resource itself offers no save).
#include "tools/bundle/KxTinyIKSample.h"

#include <cstdio>

#include "engine/constraint/rCnsTinyIK.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tools/bundle/KxBundle.h"

namespace {

// Three or four joint numbers before the first 255.
bool soundChain(const rCnsTinyIK& tik) {
  u32 n = 0;
  while (n < rCnsTinyIK::JOINT_MAX && tik.mJointNo[n] != 255) ++n;
  return n >= 3;
}

}  // namespace

std::string kxTinyIKFile(const std::string& xml, std::string* error) {
  rCnsTinyIK tik;
  std::string copy = xml;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxSerializer reader(KxSerializer::OBJECT_MAX);
  if (!reader.loadXml(&in, "rCnsTinyIK", &tik, KxSerializer::MODE_NORMAL, 1) || !soundChain(tik)) {
    if (error) *error = "is not a sound light IK chain";
    return {};
  }
  KxMemoryStream out;
  KxSerializer writer(rCnsTinyIK::OBJECT_TABLE_SIZE);
  if (!writer.saveXfs(&out, rCnsTinyIK::FILE_KIND, &tik, KxSerializer::MODE_NORMAL, &rCnsTinyIK::DTI)) {
    if (error) *error = "could not be written as a light IK file";
    return {};
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool writeSampleTinyIK(KxBundle& bundle) {
  std::string text, error;
  if (!bundle.readSource("constraints/tik.xml", &text)) return false;
  const std::string bytes = kxTinyIKFile(text, &error);
  if (bytes.empty()) {
    std::fprintf(stderr, "kx_bundle: %s/constraints/tik.xml %s\n", bundle.getDataFolder().c_str(), error.c_str());
    return false;
  }
  return bundle.writeResource(&rCnsTinyIK::DTI, "chara\\sample\\figure", bytes);
}
