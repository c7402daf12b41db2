// Writes the seed files of the rCnsIK fuzz target with the resource's own
// writer: the defaults, chains of one to sixteen entries on mapped and
// unmapped joints, targets on, and a file of another kind.
#include <string>
#include <vector>

#include "engine/constraint/rCnsIK.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "fuzz/KxFuzzSeedWriter.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "ik", [] {
    std::vector<std::string> seeds;
    auto add = [&](rCnsIK& r, u16 kind = rCnsIK::FILE_KIND) {
      KxMemoryStream out;
      KxSerializer s(rCnsIK::OBJECT_TABLE_SIZE);
      if (s.saveXfs(&out, kind, &r, KxSerializer::MODE_NORMAL, &rCnsIK::DTI))
        seeds.emplace_back(static_cast<const char*>(out.getBuffer()), out.getPosition());
    };
    // Fills the chain's entries and its length.
    auto chain = [](rCnsIK& r, std::vector<s32> joints) {
      r.mJointNum = s32(joints.size());
      for (u32 i = 0; i < joints.size() && i < rCnsIK::JOINT_MAX; ++i) r.mJoint[i].mJntNo = joints[i];
    };
    rCnsIK plain;
    add(plain);
    rCnsIK three;
    chain(three, {0, 1, 2});
    add(three);
    rCnsIK four;
    chain(four, {2, 3, 4, 5});
    four.mEffectorTargetModelEnable = four.mUpVectorTargetModelEnable = true;
    four.mEffectorTargetJointNo = 7, four.mUpVectorTargetJointNo = 0x106;
    four.mHeelHeight = -5;
    add(four);
    rCnsIK all;
    chain(all, {1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0});
    all.mEffectorTargetModel = true;
    add(all);
    rCnsIK missing;
    chain(missing, {1, 40, 0x203, -7});
    missing.mJointNum = 99;
    add(missing);
    add(three, 2);
    return seeds;
  });
}
