// kx_bundle DATA BUNDLE: writes the sample bundle folder BUNDLE from the
// sources in DATA. The build runs it, so the bundle beside kw2 is always the
// one its sources describe.
#include <cstdio>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "tools/bundle/KxBundle.h"

namespace {

struct Sample {
  const char* name;
  KxBundleWriter write;
};

// Every sample of the bundle. A new one is a writer function (KxBundle.h)
// and its line here.
const Sample kSamples[] = {
    {"default textures", &writeDefaultTextures},
    {"shader package", &writeShaderPackage},
    {"message files", &writeSampleMessages},
    {"style file", &writeSampleStyles},
    {"font", &writeSampleFont},
    {"icon table", &writeSampleIcons},
    {"GUI layouts", &writeSampleLayouts},
    {"localised string tables", &writeSampleLocalizedStrings},
    {"sound files", &writeSampleSounds},
    {"sequences", &writeSampleSequences},
    {"models and motion lists", &writeSampleModel},
    {"camera lists", &writeSampleCameraLists},
    {"parameter tables", &writeSampleTables},
    {"story", &writeSampleStory},
    {"characters", &writeSampleCharacters},
    {"condition trees", &writeSampleConditionTrees},
    {"effects", &writeSampleEffects},
    {"movies", &writeSampleMovies},
    {"state machines", &writeSampleMachines},
    {"court demo timelines", &writeSampleCourtDemos},
    {"oracle demo timeline", &writeSampleOracleDemo},
    {"spirit start demo timeline", &writeSampleSpiritStartDemo},
    {"scenes", &writeSampleScenes},
    {"emotion scope timelines", &writeSampleKokoroScope},
    {"insight timelines", &writeSampleInsight},
    {"fingerprint files", &writeSampleFingerprints},
    {"evidence models", &writeSampleEvidenceModels},
    {"point-out regions", &writeSamplePointOuts},
    {"constraint files", &writeSampleConstraints},
    {"collision meshes", &writeSampleCollision},
    {"sense timings", &writeSampleSenseTimings},
    {"puzzle box archive", &writeSamplePuzzleBox},
    {"evidence archive", &writeSampleEvidenceArchive},
    {"fingerprint archive", &writeSampleFingerArchive},
    {"objection combo archive", &writeSampleObjectionCombo},
    {"spirit vision archive", &writeSampleSpirit},
    {"point-out movie archive", &writeSamplePointOutMovie},
    {"collision files", &writeSampleCollisions},
    {"zone layouts", &writeSampleZones},
    {"world geometry files", &writeSampleGeometries},
    {"height fields", &writeSampleHeightFields},
    {"IK chains", &writeSampleIK},
    {"light IK chains", &writeSampleTinyIK},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data folder> <bundle folder>\n", argv[0]);
    return 2;
  }
  // The engine's writers need the engine's start-up, as in the program.
  nativeInit();
  createMemoryRoot();
  initMemory();
  int status = 0;
  {
    KxBundle bundle(argv[1], argv[2]);
    if (!bundle.isReady()) {
      std::fprintf(stderr, "kx_bundle: no resource manager for %s\n", argv[2]);
      status = 1;
    }
    for (const Sample& s : kSamples) {
      if (status != 0) break;
      if (!s.write(bundle)) {
        std::fprintf(stderr, "kx_bundle: the %s could not be written\n", s.name);
        status = 1;
      }
    }
  }
  nativeTerm();
  return status;
}
