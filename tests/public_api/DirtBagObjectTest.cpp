// A dirt bag as a host keeps it: made and listed by the document's foundry,
// bytes appended and read back in order, kept by a save, emptied and
// removed; reads and appends never reach past the bytes there are.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace {

constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiFoundry = 84;
constexpr intptr_t kApiDirtBag = 601;

constexpr intptr_t kRead = 123;
constexpr intptr_t kAppend = 124;
constexpr intptr_t kEmpty = 62;
constexpr intptr_t kRewind = 103;
constexpr intptr_t kRemove = 6;
constexpr intptr_t kPropName = 29;
constexpr intptr_t kPropSize = 30;

// The most one text result holds.
constexpr size_t kMaxRead = 65243;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class DirtBagObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    OpenFoundry(true);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiDirtBag, SCX_TYPE_SHORT), 1);
    ASSERT_NE(name, nullptr);
    name_ = name;
    SCXFreeString(name);
    SelectBag();
  }
  void TearDown() override {
    SCXRelease(bag_);
    SCXRelease(foundry_);
    SCXRelease(doc_);
    SCXRelease(root_);
    SCXTerminate();
  }
  void OpenFoundry(bool adoptNew) {
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
    if (adoptNew) {
      int32_t identity = 0;
      ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    }
    foundry_ = SCXSelect(doc_, kApiFoundry);
    ASSERT_NE(foundry_, nullptr);
  }
  void SelectBag() {
    bag_ = SCXSelect1(foundry_, kApiDirtBag, Text(name_.c_str()), SCX_TYPE_TEXT);
    ASSERT_NE(bag_, nullptr);
  }
  int32_t Append(const std::string& bytes, intptr_t count) {
    return SCXPrimitive2(bag_, kAppend, Text(bytes.c_str()), SCX_TYPE_TEXT, count, SCX_TYPE_LONG);
  }
  // The text a read answers; "<failed>" when it fails.
  std::string Read(intptr_t count) {
    char* text = nullptr;
    if (SCXPrimitiveWithComplexReturn1(bag_, kRead, &text, count, SCX_TYPE_LONG) != 1) return "<failed>";
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  int32_t Size() {
    int32_t size = -1;
    EXPECT_EQ(SCXGetProperty(bag_, kPropSize, &size, SCX_TYPE_LONG), 1);
    return size;
  }
  std::vector<std::string> ListedBags() {
    char** texts = nullptr;
    int16_t count = 16;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(foundry_, 32, &texts, &count, kApiDirtBag, SCX_TYPE_SHORT), 1);
    std::vector<std::string> names(texts, texts + count);
    SCXFreeStringList(texts, count);
    return names;
  }
  void SaveAndReopen() {
    saved_.emplace("scx-dirtbag");
    ASSERT_TRUE(saved_->Made());
    const std::string target = saved_->Path("bag.scx");
    int16_t status = -1;
    ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(target.c_str()), SCX_TYPE_TEXT,
                                    Text("Orvel Scrivex 97"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
              1)
        << status;
    SCXRelease(bag_);
    SCXRelease(foundry_);
    SCXRelease(doc_);
    bag_ = foundry_ = doc_ = nullptr;
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1);
    OpenFoundry(false);
    SelectBag();
  }

  std::optional<scx::testing::ScratchDirectory> saved_;
  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
  SCXREF foundry_ = nullptr;
  SCXREF bag_ = nullptr;
  std::string name_;
};

TEST_F(DirtBagObjectTest, BytesComeBackInOrderAndOutliveASave) {
  ASSERT_EQ(Append("abc", 3), 1);
  ASSERT_EQ(Append("de", 2), 1);
  EXPECT_EQ(Size(), 5);
  ASSERT_EQ(SCXPrimitive(bag_, kRewind), 1);
  EXPECT_EQ(Read(2), "ab");
  EXPECT_EQ(Read(0), "");
  EXPECT_EQ(Read(3), "cde");
  EXPECT_EQ(Read(1), "");

  ASSERT_EQ(SCXSetProperty(bag_, kPropName, Text("notes"), SCX_TYPE_TEXT), 1);
  name_ = "notes";
  EXPECT_EQ(ListedBags(), std::vector<std::string>{"notes"});
  SaveAndReopen();
  char* name = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(bag_, kPropName, &name), 1);
  EXPECT_STREQ(name, "notes");
  SCXFreeString(name);
  // A bag read from the file starts at its first byte.
  EXPECT_EQ(Read(5), "abcde");
}

TEST_F(DirtBagObjectTest, ReadsAndAppendsStayInsideTheBytes) {
  ASSERT_EQ(Append("abcde", 5), 1);
  ASSERT_EQ(SCXPrimitive(bag_, kRewind), 1);
  // A count past the end answers what is left.
  EXPECT_EQ(Read(9), "abcde");
  EXPECT_EQ(Read(9), "");
  ASSERT_EQ(SCXPrimitive(bag_, kRewind), 1);
  EXPECT_EQ(Read(-1), "<failed>");
  EXPECT_EQ(Read(2), "ab");

  // A count past the text, or below 0, appends nothing.
  EXPECT_EQ(Append("ab", 5), 0);
  EXPECT_EQ(Append("ab", -1), 0);
  EXPECT_EQ(Size(), 5);
  // Fewer bytes than the text holds are taken as asked.
  ASSERT_EQ(Append("xyz", 1), 1);
  EXPECT_EQ(Size(), 6);
  EXPECT_EQ(Read(9), "cdex");
}

TEST_F(DirtBagObjectTest, AReadAnswersAtMostOneResultAndAdvancesByIt) {
  const std::string first(kMaxRead, 'a');
  const std::string second(5000, 'b');
  ASSERT_EQ(Append(first, static_cast<intptr_t>(first.size())), 1);
  ASSERT_EQ(Append(second, static_cast<intptr_t>(second.size())), 1);
  ASSERT_EQ(Size(), static_cast<int32_t>(kMaxRead + 5000));
  // Compared whole, not printed: a mismatch would fill the log.
  EXPECT_TRUE(Read(100000) == first);
  EXPECT_TRUE(Read(100000) == second);
  // A bag past the record limit goes straight to the file, and comes back
  // with the bytes there are, not the room it grew.
  SaveAndReopen();
  EXPECT_EQ(Size(), static_cast<int32_t>(kMaxRead + 5000));
  EXPECT_TRUE(Read(100000) == first);
  EXPECT_TRUE(Read(100000) == second);
}

TEST_F(DirtBagObjectTest, EmptyingAndRemovingTheBag) {
  ASSERT_EQ(Append("abc", 3), 1);
  EXPECT_EQ(Read(1), "a");
  ASSERT_EQ(SCXPrimitive(bag_, kEmpty), 1);
  EXPECT_EQ(Size(), 0);
  ASSERT_EQ(Append("xy", 2), 1);
  EXPECT_EQ(Read(9), "xy");

  EXPECT_EQ(ListedBags(), std::vector<std::string>{name_});
  ASSERT_EQ(SCXPrimitive(bag_, kRemove), 1);
  // The removed bag lives on while its object holds it.
  EXPECT_EQ(Size(), 2);
  EXPECT_EQ(SCXPrimitive(bag_, kRemove), 1);
  EXPECT_TRUE(ListedBags().empty());
  EXPECT_EQ(SCXSelect1(foundry_, kApiDirtBag, Text(name_.c_str()), SCX_TYPE_TEXT), nullptr);
}

}  // namespace
