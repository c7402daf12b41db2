#pragma once
// The sample bundle being written: the sources in data/ are read from one
// folder and every resource file goes into the bundle folder where the
// resource manager will look for it. A resource's class decides the folder
// ("resource", or "nativeIOS" for native classes) and the extension, so a
// writer names a resource exactly as the game requests it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

class KxDTI;
class cResource;
class sResource;

class KxBundle {
 public:
  // Needs the native layer and the memory set-up. The bundle folder becomes
  // the resource root of a resource manager of the bundle's own.
  KxBundle(const std::string& dataFolder, const std::string& bundleFolder);
  ~KxBundle();
  KxBundle(const KxBundle&) = delete;
  KxBundle& operator=(const KxBundle&) = delete;

  // False when the resource manager could not be made.
  bool isReady() const { return mpResources != nullptr; }
  const std::string& getDataFolder() const { return mDataFolder; }
  const std::string& getFolder() const { return mFolder; }

  // The bytes of a source file below the data folder; false (with a message)
  // when it cannot be read.
  bool readSource(const std::string& relative, std::string* out) const;
  // Reads a source and hands its text to parse, which answers false with
  // "line N: why" in its error; false (with the file named) when either fails.
  bool parseSource(const std::string& relative,
                   const std::function<bool(const std::string& text, std::string* error)>& parse) const;
  // The file the resource manager reads for a resource of this class and
  // path ("system\texture\NullWhite"); empty when the path is refused.
  std::string getResourceFile(const KxDTI* type, const char* path) const;
  // The resource as the manager names it, without its data: what a file the
  // engine's writer makes refers to by class and path. Null when the path is
  // refused; the caller releases it.
  cResource* placeholder(const KxDTI* type, const char* path) const;
  // The bytes a writer has put in that file; false (with a message naming
  // the path) when it is missing or empty.
  bool readResource(const KxDTI* type, const char* path, std::string* out) const;
  // Writes that file (and its folders); false (with a message) on failure.
  bool writeResource(const KxDTI* type, const char* path, const std::string& bytes);
  bool writeResource(const KxDTI* type, const char* path, const void* bytes, size_t size);
  // Each sample's file, built, as a resource of the class at the sample's path.
  template <class Samples>
  bool writeEach(const KxDTI* type, Samples& samples) {
    for (auto& sample : samples) {
      const std::vector<u8> bytes = sample.file.build();
      if (!writeResource(type, sample.path.c_str(), bytes.data(), bytes.size())) return false;
    }
    return true;
  }
  // An archive of resources other writers have put in the bundle, in this
  // order, written under each of the names (the language variants the game
  // may ask for); false (with a message) when a member is missing.
  struct ArchiveMember {
    const KxDTI* type;
    const char* path;
  };
  bool writeArchive(const std::vector<ArchiveMember>& members, const std::vector<const char*>& names);
  // A file the platform reads by its own name, below the bundle folder.
  bool writeFile(const std::string& relative, const std::string& bytes);

 private:
  bool writeBytes(const std::string& file, const void* bytes, size_t size);

  std::string mDataFolder;
  std::string mFolder;
  sResource* mpResources = nullptr;
};

// Every sample writer takes the bundle and answers false (after saying why on
// standard error) when its sources are bad. The program runs the writers
// listed in its table (tools/KxBundleMain.cpp); adding a sample is one such
// function and its line there.
using KxBundleWriter = bool (*)(KxBundle& bundle);

// The textures the engine requests by name (data/textures.txt).
bool writeDefaultTextures(KxBundle& bundle);
// The shader package "system\shader\ShaderPackage".
bool writeShaderPackage(KxBundle& bundle);
// The message files (data/messages.txt).
bool writeSampleMessages(KxBundle& bundle);
// The style file (data/styles.txt).
bool writeSampleStyles(KxBundle& bundle);
// The font "gui\font\kw2font" with its pages (data/gui/font.txt).
bool writeSampleFont(KxBundle& bundle);
// The icon table "gui\font\kw2icon" (data/gui/icons.txt).
bool writeSampleIcons(KxBundle& bundle);
// The GUI layouts (data/gui/layouts.txt).
bool writeSampleLayouts(KxBundle& bundle);
// The localised string tables (data/strings.txt).
bool writeSampleLocalizedStrings(KxBundle& bundle);
// The sampled sources, distance curves and directional sets (data/sounds.txt).
bool writeSampleSounds(KxBundle& bundle);
// The MIDI sequences of data/sequences.txt (KxSequenceSample.h).
bool writeSampleSequences(KxBundle& bundle);
// The skeletal models, their motion lists and materials (data/models).
bool writeSampleModel(KxBundle& bundle);
// The camera lists of data/cameras.txt (KxCameraSample.h).
bool writeSampleCameraLists(KxBundle& bundle);
// The game's parameter tables of data/tables.txt (KxTableSample.h).
bool writeSampleTables(KxBundle& bundle);
// The story of data/story compiled into its scripts, script tables, name
// tags and the script systems' layouts (tools/story/KxStoryCompiler.h).
bool writeSampleStory(KxBundle& bundle);
// The sample movies (data/movies.txt), encoded by the movie builder.
bool writeSampleMovies(KxBundle& bundle);
// The characters of data/characters (KxCharacterSample.h) and their action
// timelines.
bool writeSampleCharacters(KxBundle& bundle);
// The condition trees "ai\sample\conditions" (data/ai/conditions.xml).
bool writeSampleConditionTrees(KxBundle& bundle);
// The effect textures, animations, vertex and null-point files and effect
// lists of data/effects.txt (KxEffectSample.h).
bool writeSampleEffects(KxBundle& bundle);
// The state machine "ai\sample\machine" and list "ai\sample\machines"
// (data/ai/machine.xml, data/ai/machines.xml; KxMachineSample.h).
bool writeSampleMachines(KxBundle& bundle);
// The court demos' timelines (the testimony demo's "scene\demo\demo002").
bool writeSampleCourtDemos(KxBundle& bundle);
// The scenes of data/scenes: layout timelines, camera list info and the
// archives of layouts and characters (KxSceneSample.h).
bool writeSampleScenes(KxBundle& bundle);
// The oracle demo's timeline and its archives "archive\event9200_<lang>".
bool writeSampleOracleDemo(KxBundle& bundle);
// The spirit vision's start demo timeline "scene\demo\demo012".
bool writeSampleSpiritStartDemo(KxBundle& bundle);
// The emotion scope's background timelines and archives (data/kokoro.txt).
bool writeSampleKokoroScope(KxBundle& bundle);
// The timelines and archives of a source in the form of data/kokoro.txt.
bool writeTimelinesAndArchives(KxBundle& bundle, const char* source);
// The insight mode's sign, model and background timelines (data/insight.txt).
bool writeSampleInsight(KxBundle& bundle);
// The fingerprint files of the sample evidence (data/investigation/fingerprints.txt;
// KxFingerprintSample.h).
bool writeSampleFingerprints(KxBundle& bundle);
// The evidence models that are dusted for prints, with their decal materials
// (data/investigation/evidence.txt; KxEvidenceModelSample.h).
bool writeSampleEvidenceModels(KxBundle& bundle);
// The point-out pictures' hit regions (data/investigation/pointout.txt).
bool writeSamplePointOuts(KxBundle& bundle);
// The sample figure's spring chain and chain-collision shapes
// (data/constraints/figure.txt; KxConstraintSample.h).
bool writeSampleConstraints(KxBundle& bundle);
// The sample room's collision meshes, in BVH and grid form (data/collision/room.txt).
bool writeSampleCollision(KxBundle& bundle);
// The spirit vision sense timings of data/spirit.txt (KxSenseTimingSample.h).
bool writeSampleSenseTimings(KxBundle& bundle);
// The puzzle box's archive "archive\puzzlebox_eng" (and "_jpn") of the
// treasure box's model, motions and camera list, after their writers.
bool writeSamplePuzzleBox(KxBundle& bundle);
// The sample evidence's archive "archive\evidence_clock" (model, motion
// list, fingerprint file and collision mesh), after its members' writers.
bool writeSampleEvidenceArchive(KxBundle& bundle);
// The fingerprint mode's archive "archive\finger_eng" (and "_jpn") of the
// dusting pad's and collation screen's layouts and the powder puffs.
bool writeSampleFingerArchive(KxBundle& bundle);
// The objection combo's archive of its route, stage and rotation timelines
// (data/combo.txt; KxComboSample.h).
bool writeSampleObjectionCombo(KxBundle& bundle);
// Spirit vision's timelines and its archive "archive\spirit_eng" (and
// "_jpn"; data/spirit_archive.txt), after the writers of their members.
bool writeSampleSpirit(KxBundle& bundle);
// The point-out movie's archive "archive\pointoutmovie_eng" (and "_jpn"): its
// table, the channels' movies and hit data (data/movies.txt) and its screen.
bool writeSamplePointOutMovie(KxBundle& bundle);
// The sample figure's skinned collision mesh and a prop's collision object
// (data/models/figure_collision.txt; KxCollisionSample.h).
bool writeSampleCollisions(KxBundle& bundle);
// The sample room's zone layout "zone\sample\room" (data/zone/room.txt).
bool writeSampleZones(KxBundle& bundle);
// The sample figure's world geometry files "geo2", "geog" and "geo3"
// (data/models/figure_geometry.txt; KxGeometrySample.h).
bool writeSampleGeometries(KxBundle& bundle);
// The sample courtyard's ground "collision\sample\ground" (data/collision/ground.txt).
bool writeSampleHeightFields(KxBundle& bundle);
// The sample figure's IK chain "chara\sample\figure" (data/constraints/ik.xml;
// KxIKSample.h).
bool writeSampleIK(KxBundle& bundle);
// The sample figure's light IK "chara\sample\figure" (data/constraints/tik.xml;
// KxTinyIKSample.h).
bool writeSampleTinyIK(KxBundle& bundle);
