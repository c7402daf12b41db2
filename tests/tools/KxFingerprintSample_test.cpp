// The bundle's fingerprint files: every listed file loads through the
// resource manager from the built bundle and out of an archive, with its
// records as the source describes them; bad lines are refused with their
// number.
#include "tools/bundle/KxFingerprintSample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/rTexture.h"
#include "game/investigation/rFinger.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

// Uses EXPECT because gtest's fatal ASSERT cannot be used in a function that returns a value.
// After a failed parse the callers still run, on whatever was read so far.
std::vector<KxFingerprintSample> samples() {
  std::vector<KxFingerprintSample> files;
  std::string error;
  EXPECT_TRUE(kxParseFingerprints(
      KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/investigation/fingerprints.txt"), &files, &error))
      << error;
  return files;
}

// The file's bytes as the bundle holds them, where the manager reads them.
std::string bundleFile(const std::string& path) {
  std::string file = std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + path + ".fng";
  // Resource paths use backslashes and the file system wants slashes: evidence\sample\clock is
  // read from nativeIOS/evidence/sample/clock.fng under the bundle folder.
  for (char& c : file)
    if (c == '\\') c = '/';
  return KxTestFileRoot::readFile(file);
}

// Checks only that the texture's file exists under the bundle folder, by the same slash conversion
// as bundleFile. The texture is not loaded.
bool hasTexture(const std::string& path) {
  std::string file = std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + path + ".tex";
  for (char& c : file)
    if (c == '\\') c = '/';
  return std::filesystem::is_regular_file(file);
}

// What the resource answers is what the source says.
void expectAsSource(const rFinger& f, const kxtest::FngBuilder& want) {
  // The counts come first and are fatal, because the loops below walk the source's records and ask
  // the resource for the same positions. A fatal failure here leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(f.getFingerParamNum(), want.prints.size());
  ASSERT_EQ(f.getProfParamNum(), want.profiles.size());
  EXPECT_EQ(f.getTuning().mCameraZ, want.cameraZ);
  EXPECT_EQ(f.getTuning().mPanSpeed, want.panSpeed);
  EXPECT_EQ(f.getTuning().mPowderNum, want.powderNum);
  EXPECT_EQ(f.getTuning().mPowderMin, want.powderMin);
  // Records may stand in the file in another order than in the source. Each entry is a source
  // index: if printOrder were {1, 0}, file position 0 would be compared with the source's second
  // print.
  const std::vector<u32> printOrder = want.writtenPrintIndex(), profileOrder = want.writtenProfileIndex();
  for (u32 i = 0; i < printOrder.size(); ++i) {
    const kxtest::FngPrint& p = want.prints[printOrder[i]];
    const rFinger::cFingerParam* got = f.getFingerParam(i);
    ASSERT_NE(got, nullptr) << "print " << i;
    EXPECT_EQ(got->HitId, p.hitId);
    EXPECT_EQ(got->Point.x, p.x);
    EXPECT_EQ(got->PixNum, p.pixNum);
    EXPECT_EQ(got->ProfId, p.profId);
    EXPECT_EQ(got->Change, p.change);
    EXPECT_EQ(got->Tuto, p.tuto);
    EXPECT_EQ(got->getTexturePath(), p.path);
    // The lookup answers with the position in the file, not the source index. As each print must
    // find itself, this holds only while no two prints share a hit id.
    EXPECT_EQ(f.findFingerByHitId(p.hitId), s32(i));
  }
  for (u32 j = 0; j < profileOrder.size(); ++j) {
    const kxtest::FngProfile& p = want.profiles[profileOrder[j]];
    const rFinger::cProfParam* got = f.getProfParam(j);
    ASSERT_NE(got, nullptr) << "profile " << j;
    EXPECT_EQ(got->ProfId, p.profId);
    EXPECT_EQ(got->set, p.set);
    EXPECT_EQ(got->getTexturePath(), p.path);
    // Compares pointers: the lookup by id must hand back the very record that sits at position j,
    // so profile ids must differ too.
    EXPECT_EQ(f.findProfParam(s32(p.profId)), got);
  }
  // A miss is reported as -1, which can't be mistaken for a position because those start at 0.
  EXPECT_EQ(f.findFingerByHitId(-1), -1);
}

// Pins what the source itself lists, so that the two loading tests below, which loop over
// samples(), can't pass by looping over nothing.
TEST(FingerprintSampleBundle, TheSampleEvidenceHasTwoPrintsAndThreeProfiles) {
  const std::vector<KxFingerprintSample> files = samples();
  ASSERT_EQ(files.size(), 1u);
  const kxtest::FngBuilder& clock = files[0].file;
  EXPECT_EQ(files[0].path, "evidence\\sample\\clock");
  EXPECT_EQ(clock.prints.size(), 2u);
  EXPECT_EQ(clock.profiles.size(), 3u);
  // Every image the records name is a texture of the bundle.
  for (const auto& p : clock.prints) EXPECT_TRUE(hasTexture(p.path)) << p.path;
  for (const auto& p : clock.profiles) EXPECT_TRUE(hasTexture(p.path)) << p.path;
}

TEST(FingerprintSampleBundle, EveryListedFileLoadsFromTheBundle) {
  // The root has to be set before the first request, since the manager finds its files under it.
  // It is put back to null at the end so that the setting doesn't carry over into other tests.
  nativeSetResourceRoot(KX_BUNDLE_FOLDER);
  auto* resources = new sResource();
  for (const KxFingerprintSample& want : samples()) {
    SCOPED_TRACE(want.path);
    auto* f = static_cast<rFinger*>(
        resources->requestResource(&rFinger::DTI, want.path.c_str(), sResource::REQUEST_NOW));
    ASSERT_NE(f, nullptr) << "not in the bundle";
    EXPECT_TRUE(f->isLoaded());
    // Compares field by field first, which names the record that differs. The byte comparison
    // below only says that something does.
    expectAsSource(*f, want.file);
    // Saved again, it is the builder's file.
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    // After the save, the stream's position is the number of bytes written, so it serves as the
    // length of the buffer.
    ASSERT_TRUE(f->save(&out));
    const std::vector<u8> built = want.file.build();
    // Both strings are built with explicit lengths, so zero bytes inside the file are compared as
    // well and don't cut the comparison short.
    EXPECT_EQ(std::string(static_cast<const char*>(out.getBuffer()), out.getPosition()),
              std::string(built.begin(), built.end()));
    // Gives back the reference taken by the request before the manager is deleted.
    f->release();
  }
  delete resources;
  nativeSetResourceRoot(nullptr);
}

// The archive is the only file this test writes under its own root, with no loose .fng beside it.
// A print file found here must therefore have come in with the archive.
TEST(FingerprintSampleBundle, EveryListedFileLoadsOutOfAnArchive) {
  KxTestFileRoot root;
  const std::vector<KxFingerprintSample> files = samples();
  KxArchiveBuilder archive;
  for (const KxFingerprintSample& s : files) {
    const std::string bytes = bundleFile(s.path);
    // bundleFile's result is checked before packing, so a file absent from the bundle is reported
    // by its path here and not as a puzzling load failure later.
    ASSERT_FALSE(bytes.empty()) << s.path;
    archive.add(s.path, rFinger::DTI.getId(), bytes);
  }
  ASSERT_TRUE(root.write("nativeIOS/archive/finger_sample.arc", archive.build()));
  nativeSetResourceRoot(root.path().c_str());
  auto* resources = new sResource();
  // The archive is requested without its folder prefix or extension: archive\finger_sample stands
  // for nativeIOS/archive/finger_sample.arc under the root.
  cResource* a = resources->requestResource(&rArchive::DTI, "archive\\finger_sample", sResource::REQUEST_NOW);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->isLoaded());
  for (const KxFingerprintSample& want : files) {
    SCOPED_TRACE(want.path);
    // Asks with REQUEST_FIND, unlike the bundle test's REQUEST_NOW: loading the archive must
    // already have made the member known to the manager.
    auto* f = static_cast<rFinger*>(
        resources->requestResource(&rFinger::DTI, want.path.c_str(), sResource::REQUEST_FIND));
    ASSERT_NE(f, nullptr) << "not in the archive";
    expectAsSource(*f, want.file);
    f->release();
  }
  // The archive goes last, after each member's own reference has been given back. The count must
  // then be 0, which shows that neither the archive nor its members leave a reference behind.
  a->release();
  EXPECT_EQ(resources->getResourceCount(), 0u);
  delete resources;
  nativeSetResourceRoot(nullptr);
}

TEST(FingerprintSampleBundle, BadLinesAreRefusedWithTheirNumber) {
  const std::string one = "print 0 1 2 3 4\nprofile 4 shown\n";
  const struct {
    std::string text;
    const char* line;
  } rows[] = {
      {"print 0 1 2 3 4\n", "line 1"},
      {"file a b\n", "line 1"},
      {"file a\nprint -1 1 2 3 4\n", "line 2"},
      {"file a\nprint 0 1 2 3\n", "line 2"},
      {"file a\nprint 0 1 2 3 4 change\n", "line 2"},
      {"file a\nprint 0 1 2 3 4 tuto tuto\n", "line 2"},
      {"file a\nprint 0 1 2 3 4 image " + std::string(264, 'p') + "\n", "line 2"},
      {"file a\nprofile 4 maybe\n", "line 2"},
      {"file a\nprofile 0 shown\n", "line 2"},
      {"file a\nprofile 4 shown image a b\n", "line 2"},
      {"file a\ntuning 1 2 3 4 5 6 7 8\n", "line 2"},
      {"file a\norder prints\n", "line 2"},
      {"file a\norder others 0\n", "line 2"},
      {"file a\nstamp 1\n", "line 2"},
      {"file a\n" + one + "order prints 1\n", "line 4"},
      {"file a\nprint 0 1 2 3 4\n", "line 2"},
      {"file a\n" + one + "file b\n", "line 4"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<KxFingerprintSample> files;
    std::string error;
    EXPECT_FALSE(kxParseFingerprints(r.text, &files, &error));
    // Looking backwards from position 0 tests for a prefix: the message must begin with the line
    // number, while its wording stays free.
    EXPECT_EQ(error.rfind(r.line, 0), 0u) << error;
  }
}

}  // namespace
