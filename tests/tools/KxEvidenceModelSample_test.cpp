// The bundle's evidence model list: the optional third albedo and facing,
// and the lines refused with their number.
#include "tools/bundle/KxEvidenceModelSample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two options may come alone, together or in either order. Without map3 the third albedo reads
// back as an empty string, and without facing the flag stays false.
TEST(KxEvidenceModelSample, TheThirdAlbedoAndTheFacingAreOptional) {
  struct Case {
    const char* line;
    const char* third;
    bool facesPlusZ;
  } cases[] = {
      {"evidence m 4 a p 1 2 3", "", false},
      {"evidence m 4 a p 1 2 3 map3 t", "t", false},
      {"evidence m 4 a p 1 2 3 facing +z", "", true},
      {"evidence m 4 a p 1 2 3 map3 t facing +z", "t", true},
      {"evidence m 4 a p 1 2 3 facing +z map3 t", "t", true},
  };
  for (const Case& c : cases) {
    std::vector<KxEvidenceModelSample> models;
    std::string error;
    ASSERT_TRUE(kxParseEvidenceModels(c.line, &models, &error)) << c.line << ": " << error;
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].third, c.third) << c.line;
    EXPECT_EQ(models[0].facesPlusZ, c.facesPlusZ) << c.line;
  }
}

TEST(KxEvidenceModelSample, WordsAfterTheColourOtherThanTheOptionsAreRefused) {
  // In turn: map3 without its name, a facing other than +z, map3 given twice, and a word that is
  // no option.
  for (const char* line : {"evidence m 4 a p 1 2 3 map3", "evidence m 4 a p 1 2 3 facing -z",
                           "evidence m 4 a p 1 2 3 map3 t map3 u", "evidence m 4 a p 1 2 3 extra"}) {
    std::vector<KxEvidenceModelSample> models;
    std::string error;
    // The comment line put in front makes the bad line the second, so this also proves that
    // comment lines are counted.
    EXPECT_FALSE(kxParseEvidenceModels(std::string("# a comment\n") + line, &models, &error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
