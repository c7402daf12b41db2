// Writes the seed files of the light IK fuzz target with the engine's object
// serializer: the defaults, three- and four-joint chains on mapped and
// unmapped joints in every collision mode, and a file of another kind.
#include <string>
#include <vector>

#include "engine/constraint/rCnsTinyIK.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "tik", [] {
    std::vector<std::string> seeds;
    auto add = [&](rCnsTinyIK& r, u16 kind = rCnsTinyIK::FILE_KIND) {
      KxMemoryStream out;
      KxSerializer s(rCnsTinyIK::OBJECT_TABLE_SIZE);
      if (s.saveXfs(&out, kind, &r, KxSerializer::MODE_NORMAL, &rCnsTinyIK::DTI))
        seeds.emplace_back(static_cast<const char*>(out.getBuffer()), out.getPosition());
    };
    auto chain = [](rCnsTinyIK& r, std::vector<u32> joints) {
      for (u32 i = 0; i < rCnsTinyIK::JOINT_MAX; ++i) r.mJointNo[i] = i < joints.size() ? joints[i] : 255;
    };
    rCnsTinyIK plain;
    add(plain);
    rCnsTinyIK three;
    chain(three, {0, 1, 2});
    three.mIKDir = 2, three.mIKUp = 1;
    add(three);
    for (u32 mode = 0; mode < 4; ++mode) {
      rCnsTinyIK four;
      chain(four, {2, 3, 4, 5});
      four.mAttr = 0x31e;
      four.mCollisionMode = mode;
      four.mFitMode = u8(mode);
      four.mJntRotMode = u8(mode & 1);
      four.mBlendMode = u8(mode >> 1);
      four.m3BonePushResist = mode ? 1e30f : 0.0f;
      four.mCashTargetJntNo = s32(mode) - 1;
      add(four);
    }
    rCnsTinyIK missing;
    chain(missing, {1, 0x140, 3, 4});
    add(missing);
    add(three, 4);
    return seeds;
  });
}
