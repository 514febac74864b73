// Font descriptions: the pitch and family a classification implies, the
// generic classifications, and the stored form of a classification.
#include <gtest/gtest.h>

#include "format/FontClassification.h"
#include "format/FontOverride.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;

TEST(PanoseTest, PitchAndFamilyByFamilyKind) {
  struct Case {
    CPanose panose;
    uint8_t expected;
  };
  CPanose serif, sans, mono;
  SetSerifPanose(serif);
  SetSansSerifPanose(sans);
  SetMonospacePanose(mono);
  const Case cases[] = {
      {serif, 0x12},
      {sans, 0x22},
      {mono, 0x31},
      {{2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x22},  // serif style below 2
      {{3, 0, 0, 3, 0, 0, 0, 0, 0, 0}, 0x41},
      {{3, 0, 0, 4, 0, 0, 0, 0, 0, 0}, 0x42},
      {{4, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 0x51},
      {{5, 0, 0, 3, 0, 0, 0, 0, 0, 0}, 0x51},
      {{5, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 0x52},
      {{6, 0, 0, 0, 3, 0, 0, 0, 0, 0}, 0x01},
      {{6, 0, 0, 0, 4, 0, 0, 0, 0, 0}, 0x02},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(PitchAndFamilyFromPanose(c.panose), c.expected) << int(c.panose[0]);
}

struct PanoseValue {
  CPanose panose{};
  void Write(CObjectStream& stream) const { WritePanose(stream, panose); }
  bool Read(CObjectStream& stream) { return ReadPanose(stream, panose); }
};

TEST(PanoseTest, StoredAsTenBytesAndUnknownFacesHaveNone) {
  PanoseValue value;
  SetMonospacePanose(value.panose);
  EXPECT_EQ(testing::Stored(value), (Bytes{2, 7, 3, 9, 2, 2, 5, 2, 4, 4}));
  EXPECT_EQ(testing::RoundTrip(value).panose, value.panose);

  CPanose face{};
  EXPECT_TRUE(IsPanoseUnclassified(face));
  EXPECT_TRUE(GetPanoseForFace("Times New Roman", face));
  EXPECT_TRUE(IsPanoseWithoutClassification(face));
  EXPECT_FALSE(IsPanoseUnclassified(face));
}

}  // namespace
}  // namespace scx
