// The file-protection object as a host sees it: the application's stack of
// protection settings, and the protection data of a named file read without
// opening the document.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace {

constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiDocInfo = 210;
constexpr intptr_t kApiFileProtection = 557;

constexpr intptr_t kReadProtection = 24;
constexpr intptr_t kReadTexts = 61;
constexpr intptr_t kRefused = 147;
constexpr intptr_t kPush = 220;
constexpr intptr_t kPop = 221;

constexpr intptr_t kBothTexts = 526;
constexpr intptr_t kSecondText = 109;

constexpr intptr_t kPropCheckResult = 189;
constexpr intptr_t kPropMode = 526;
constexpr intptr_t kPropFirstRequirement = 323;
constexpr intptr_t kPropSecondRequirement = 71;
constexpr intptr_t kPropFirstText = 527;
constexpr intptr_t kPropSecondText = 210;
constexpr intptr_t kPropThirdText = 483;

// The file status of a file that is not there.
constexpr int16_t kStatusNotFound = 2;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class FileProtectionObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    app_ = SCXSelect(root_, kApiApplication);
    ASSERT_NE(app_, nullptr);
    protection_ = SCXSelect(app_, kApiFileProtection);
    ASSERT_NE(protection_, nullptr);
  }
  void TearDown() override {
    SCXRelease(protection_);
    SCXRelease(app_);
    SCXRelease(root_);
    SCXTerminate();
  }
  int16_t Short(intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(protection_, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  }
  std::string TextProperty(intptr_t property) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(protection_, property, &text), 1) << property;
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  // The results of a read, texts as they are and the protection byte as
  // "<short>"; empty when the read failed.
  std::vector<std::string> Read(intptr_t operation, intptr_t selector, const std::string& file) {
    char** texts = nullptr;
    int16_t count = 8;
    std::vector<std::string> results;
    if (SCXPrimitiveWithComplexReturnList2(protection_, operation, &texts, &count, selector, SCX_TYPE_SHORT,
                                           Text(file.c_str()), SCX_TYPE_TEXT) != 1) {
      return results;
    }
    for (int16_t i = 0; i < count; ++i) results.emplace_back(texts[i] ? texts[i] : "<short>");
    SCXFreeStringList(texts, count);
    return results;
  }
  // Saves a new document whose description is the text as the file.
  void SaveDocumentDescribedAs(const char* description, const std::string& file) {
    SCXREF document = SCXSelect(root_, kApiDocument);
    ASSERT_NE(document, nullptr);
    int32_t identity = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(document, 21, &identity, SCX_TYPE_LONG), 1);
    SCXREF info = SCXSelect(document, kApiDocInfo);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(SCXSetProperty(info, 162, Text(description), SCX_TYPE_TEXT), 1);
    SCXRelease(info);
    SCXRelease(document);
    int16_t status = -1;
    ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(file.c_str()), SCX_TYPE_TEXT,
                                    Text("Orvel Scrivex 97"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
              1);
    ASSERT_EQ(SCXCommand(root_, 4), 1);
  }

  SCXREF root_ = nullptr;
  SCXREF app_ = nullptr;
  SCXREF protection_ = nullptr;
};

TEST_F(FileProtectionObjectTest, PushAndPopKeepTheEntryBelowAndTheStartUpEntryStays) {
  EXPECT_EQ(Short(kPropCheckResult), 5);
  for (intptr_t property : {kPropMode, kPropFirstRequirement, kPropSecondRequirement}) {
    EXPECT_EQ(Short(property), 0) << property;
  }
  EXPECT_EQ(TextProperty(kPropFirstText), "");
  EXPECT_EQ(TextProperty(kPropSecondText), "");
  ASSERT_EQ(SCXSetProperty(protection_, kPropFirstText, Text("pw"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(protection_, kPropCheckResult, 7, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(protection_, kPropThirdText, Text("Ann"), SCX_TYPE_TEXT), 1);

  ASSERT_EQ(SCXPrimitive(protection_, kPush), 1);
  EXPECT_EQ(Short(kPropCheckResult), 5);
  EXPECT_EQ(TextProperty(kPropFirstText), "");
  EXPECT_EQ(TextProperty(kPropThirdText), "");

  ASSERT_EQ(SCXPrimitive(protection_, kPop), 1);
  EXPECT_EQ(Short(kPropCheckResult), 7);
  EXPECT_EQ(TextProperty(kPropFirstText), "pw");
  EXPECT_EQ(TextProperty(kPropThirdText), "Ann");
  // The application's own entry is never popped.
  EXPECT_EQ(SCXPrimitive(protection_, kPop), 0);
  EXPECT_EQ(Short(kPropCheckResult), 7);
  // Setting the empty text clears the first text; the user's name is
  // cleared without a text too.
  ASSERT_EQ(SCXSetProperty(protection_, kPropFirstText, Text(""), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextProperty(kPropFirstText), "");
  EXPECT_EQ(SCXSetProperty(protection_, kPropFirstText, 1, SCX_TYPE_SHORT), 0);
  ASSERT_EQ(SCXSetProperty(protection_, kPropThirdText, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(TextProperty(kPropThirdText), "");
}

TEST_F(FileProtectionObjectTest, ReadsTheProtectionDataOfANamedFile) {
  scx::testing::ScratchDirectory dir("scx-protection");
  ASSERT_TRUE(dir.Made());
  const std::string saved = dir.Path("described.scx");
  SaveDocumentDescribedAs("abc", saved);
  const std::string plain = dir.Path("plain.txt");
  std::ofstream(plain) << "no document here";

  using Results = std::vector<std::string>;
  struct Case {
    intptr_t operation;
    intptr_t selector;
    std::string file;
    Results expected;
  };
  const Case cases[] = {
      {kReadProtection, kBothTexts, saved, {"<short>", "abc", ""}},
      // The second text only: the first is answered empty.
      {kReadProtection, kSecondText, saved, {"<short>", "", ""}},
      {kReadTexts, kBothTexts, saved, {"abc", ""}},
      {kReadTexts, kSecondText, saved, {"", ""}},
      // A file that opens but holds no document is not protected.
      {kReadProtection, kBothTexts, plain, {"<short>", "", ""}},
      // Any other selector, a file that is not there and 147 fail.
      {kReadProtection, 7, saved, {}},
      {kReadTexts, 7, saved, {}},
      {kReadProtection, kBothTexts, dir.Path("missing.scx"), {}},
      {kReadTexts, kBothTexts, dir.Path("missing.scx"), {}},
      {kRefused, kBothTexts, saved, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.operation, c.selector, c.file), c.expected) << c.operation << " " << c.selector << " " << c.file;
  }

  int16_t value = -1;
  EXPECT_EQ(SCXPrimitiveWithReturn2(protection_, kReadProtection, &value, SCX_TYPE_SHORT, kBothTexts, SCX_TYPE_SHORT,
                                    Text(saved.c_str()), SCX_TYPE_TEXT),
            1);
  EXPECT_EQ(value, 0);
  // A file that does not open answers its file status with the failure.
  value = -1;
  EXPECT_EQ(SCXPrimitiveWithReturn2(protection_, kReadProtection, &value, SCX_TYPE_SHORT, kBothTexts, SCX_TYPE_SHORT,
                                    Text(dir.Path("missing.scx").c_str()), SCX_TYPE_TEXT),
            0);
  EXPECT_EQ(value, kStatusNotFound);
  EXPECT_EQ(SCXPrimitive(protection_, kRefused), 0);
}

}  // namespace
