// A document's divisions, information, editors and history as a host sees
// them, on a document whose user the preferences name "Ann" ("AL"): what the
// objects answer, and that an object whose record went answers 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace {

// Checks run through chains of references: a test selects a child object from doc_, acts on it
// with numbered primitives and properties, and reads the result back through small helpers. Those
// helpers turn a refused call into a marker value, so an expected failure is compared like an
// ordinary answer. The user's name is set before the document is adopted, because the author and
// editor checks expect to find it there. References a test selects are its own to release, while
// doc_ and root_ belong to the fixture. One test closes the document and puts a new reference into
// doc_.
constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiPreferences = 45;
constexpr intptr_t kApiFoundry = 84;
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiInformation = 210;
constexpr intptr_t kApiFields = 643;
constexpr intptr_t kApiField = 604;
constexpr intptr_t kApiEditors = 505;
constexpr intptr_t kApiEditor = 501;
constexpr intptr_t kApiCurrentEditor = 506;
constexpr intptr_t kApiColor = 53;
constexpr intptr_t kApiHistory = 494;
constexpr intptr_t kApiVersion = 492;
constexpr intptr_t kApiRevisionMode = 196;

// Arguments travel as integers with a type code beside them, so a text goes as its address.
// Nothing is copied here: the string has to live until the call it is passed to has returned.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// Takes over the list: the texts are copied first and the list is freed here, so the caller must
// not touch it again. A null entry becomes "<null>", since a std::string cannot be built from a
// null pointer.
std::vector<std::string> TakeList(char** texts, int16_t count) {
  std::vector<std::string> out;
  for (int16_t i = 0; i < count; ++i) out.emplace_back(texts[i] ? texts[i] : "<null>");
  SCXFreeStringList(texts, count);
  return out;
}

// The reading helpers are static and take the reference they ask, so a lambda without captures can
// call them too.
class DocumentRecordObjectsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use doc_ without
  // checking it again.
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    SCXREF app = SCXSelect(root_, kApiApplication);
    SCXREF preferences = SCXSelect(app, kApiPreferences);
    ASSERT_NE(preferences, nullptr);
    // Both texts have to be in place before primitive 21 adopts the document below; the tests then
    // find "Ann" as its author and current editor.
    ASSERT_EQ(SCXSetProperty(preferences, 29, Text("Ann"), SCX_TYPE_TEXT), 1);
    ASSERT_EQ(SCXSetProperty(preferences, 51, Text("AL"), SCX_TYPE_TEXT), 1);
    SCXRelease(preferences);
    SCXRelease(app);
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
    int32_t identity = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
  }
  void TearDown() override {
    SCXRelease(doc_);
    SCXRelease(root_);
    SCXTerminate();
  }

  // Answers -1 when the property is refused, so a test can expect a failure by comparing with -1.
  // The same holds for Short.
  static int32_t Long(SCXREF ref, intptr_t property) {
    int32_t value = -1;
    return SCXGetProperty(ref, property, &value, SCX_TYPE_LONG) == 1 ? value : -1;
  }
  static int16_t Short(SCXREF ref, intptr_t property) {
    int16_t value = -1;
    return SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT) == 1 ? value : -1;
  }
  // Keeps two cases apart: "<failed>" is a refused call, "<null>" a call that succeeded without
  // handing out a text.
  static std::string String(SCXREF ref, intptr_t property) {
    char* text = nullptr;
    if (SCXGetComplexProperty(ref, property, &text) != 1) return "<failed>";
    std::string value = text ? text : "<null>";
    SCXFreeString(text);
    return value;
  }
  static std::vector<std::string> Listing(SCXREF ref, intptr_t operation, intptr_t kind) {
    char** texts = nullptr;
    // The count goes in as 64 and comes back as the number of entries, which TakeList then needs
    // for copying and freeing.
    int16_t count = 64;
    if (SCXPrimitiveWithComplexReturnList1(ref, operation, &texts, &count, kind, SCX_TYPE_SHORT) != 1) {
      return {"<failed>"};
    }
    return TakeList(texts, count);
  }
  // A refused request is reported with its item number and the test goes on, with -1 as the
  // answer.
  static int16_t Item(SCXREF info, intptr_t item) {
    int16_t on = -1;
    EXPECT_EQ(SCXPrimitiveWithReturn1(info, 201, &on, SCX_TYPE_SHORT, item, SCX_TYPE_SHORT), 1) << item;
    return on;
  }
  // A new story of the top foundry, selected by its name.
  SCXREF NewStory() {
    SCXREF foundry = SCXSelect(doc_, kApiFoundry);
    char* name = nullptr;
    SCXREF story = nullptr;
    if (SCXPrimitiveWithComplexReturn1(foundry, 21, &name, kApiStory, SCX_TYPE_SHORT) == 1) {
      story = SCXSelect1(foundry, kApiStory, Text(name), SCX_TYPE_TEXT);
    }
    // The name is freed only after the selection, which still reads it through the pointer.
    SCXFreeString(name);
    SCXRelease(foundry);
    return story;
  }
  // The story reference is released at the end, but the typed text stays in the document with its
  // editor's mark. A failed assertion leaves only this function, not the test that called it.
  void TypeAnEdit() {
    SCXREF story = NewStory();
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(SCXPrimitive3(story, 5, Text("typed"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
    SCXRelease(story);
  }

  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
};

TEST_F(DocumentRecordObjectsTest, KeepingTheFirstDivisionAnswersOneAndListEntriesHaveNoTexts) {
  for (const char* name : {"A", "B", "C"}) {
    char* made = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn4(doc_, 7, &made, Text(name), SCX_TYPE_TEXT, Text(""), SCX_TYPE_TEXT, 0,
                                             SCX_TYPE_SHORT, Text(""), SCX_TYPE_TEXT),
              1);
    SCXFreeString(made);
  }
  // The listing of the tree: a count, then each child's two names.
  EXPECT_EQ(Listing(doc_, 32, 29).size(), 4u);
  // The answer 1 says only that the request was taken. Its effect shows in the listing, which
  // falls from 4 entries to 1.
  EXPECT_EQ(SCXPrimitive(doc_, 62), 1);
  EXPECT_EQ(Listing(doc_, 32, 29).size(), 1u);
  // No list item keeps a place in the text: the end mark alone.
  EXPECT_EQ(Listing(doc_, 157, 1), (std::vector<std::string>{"<null>"}));
  // Nothing was read to paste.
  EXPECT_EQ(SCXPrimitive(doc_, 16), 0);
}

// The steps share one information object and build on each other: the author list starts with Ann,
// gains Bob and is then replaced by Cy.
TEST_F(DocumentRecordObjectsTest, InformationCountsAuthorsAndItems) {
  SCXREF info = SCXSelect(doc_, kApiInformation);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(String(info, 523), "Ann");
  // A count set is kept until a refresh works it out again.
  ASSERT_EQ(SCXSetProperty(info, 38, 120, SCX_TYPE_LONG), 1);
  EXPECT_EQ(Long(info, 38), 120);
  // This document holds no typed text, so working the count out again gives 0 in place of the 120
  // set above. Property 12 cannot be refreshed this way and the request answers 0.
  ASSERT_EQ(SCXPrimitive1(info, 49, 38, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Long(info, 38), 0);
  EXPECT_EQ(SCXPrimitive1(info, 49, 12, SCX_TYPE_SHORT), 0);
  // Times and minutes are stored as given; the other counts as 38 is.
  for (intptr_t property : {198, 211, 213, 7, 39, 30}) {
    ASSERT_EQ(SCXSetProperty(info, property, 1000 + property, SCX_TYPE_LONG), 1) << property;
    EXPECT_EQ(Long(info, property), 1000 + property) << property;
  }
  EXPECT_NE(String(info, 200), "<failed>");
  EXPECT_NE(String(info, 212), "<failed>");

  // Adding Bob twice must leave him listed once. The listing is flat, two texts for an author, so
  // two authors give 4 entries; a duplicate would give 6.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(SCXPrimitive2(info, 162, Text("Bob"), SCX_TYPE_TEXT, Text("B"), SCX_TYPE_TEXT), 1);
  }
  EXPECT_EQ(Listing(info, 32, 610), (std::vector<std::string>{"Ann", "AL", "Bob", "B"}));
  EXPECT_EQ(Listing(info, 32, 611), (std::vector<std::string>{"<failed>"}));
  // Unlike 162, which adds to the list, 189 replaces it: Ann and Bob are both gone afterwards.
  EXPECT_EQ(SCXPrimitive2(info, 189, Text("Cy"), SCX_TYPE_TEXT, Text("C"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(info, 523), "Cy");
  EXPECT_EQ(Listing(info, 32, 610), (std::vector<std::string>{"Cy", "C"}));

  // Item 7 is mask bit 7; 13 has no bit; 249 sets or clears every item.
  EXPECT_EQ(Item(info, 7), 1);
  EXPECT_EQ(SCXPrimitive2(info, 202, 7, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Item(info, 7), 0);
  // The neighbouring item stays on, so clearing 7 touched its bit alone.
  EXPECT_EQ(Item(info, 8), 1);
  EXPECT_EQ(Item(info, 13), 0);
  // Setting an item without a bit still answers 1, but the item reads 0 as before.
  EXPECT_EQ(SCXPrimitive2(info, 202, 13, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Item(info, 13), 0);
  EXPECT_EQ(SCXPrimitive1(info, 249, 0, SCX_TYPE_SHORT), 1);
  for (intptr_t item : {1, 8, 29}) EXPECT_EQ(Item(info, item), 0) << item;
  EXPECT_EQ(SCXPrimitive1(info, 249, 1, SCX_TYPE_SHORT), 1);
  // Item 7, cleared singly above, comes back with the rest, while 30 stays 0 even now.
  for (intptr_t item : {1, 7, 29}) EXPECT_EQ(Item(info, item), 1) << item;
  EXPECT_EQ(Item(info, 30), 0);
  SCXRelease(info);
}

TEST_F(DocumentRecordObjectsTest, AnEditorsColourAndMarkupObjectsGoBackToTheListAndTheCurrentCopy) {
  SCXREF editors = SCXSelect(doc_, kApiEditors);
  ASSERT_NE(editors, nullptr);
  // Typed text carries its editor, so Ann is listed after the edit.
  TypeAnEdit();
  SCXREF listed = SCXSelect1(editors, kApiEditor, Text("Ann"), SCX_TYPE_TEXT);
  EXPECT_NE(listed, nullptr);
  SCXRelease(listed);
  auto setRed = [](SCXREF editor, intptr_t red) {
    SCXREF color = SCXSelect(editor, kApiColor);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(SCXSetProperty(color, 77, red, SCX_TYPE_SHORT), 1);
    SCXRelease(color);
  };
  auto red = [](SCXREF editor) {
    SCXREF color = SCXSelect(editor, kApiColor);
    const int16_t value = color ? Short(color, 77) : -1;
    SCXRelease(color);
    return value;
  };
  SCXREF current = SCXSelect(editors, kApiCurrentEditor);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(String(current, 29), "Ann");
  // The colour is written through one reference and read through the other, then the reverse. The
  // values differ, so the second read cannot pass on what the first write left.
  setRed(current, 4660);
  SCXREF ann = SCXSelect1(editors, kApiEditor, Text("Ann"), SCX_TYPE_TEXT);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(red(ann), 4660);
  setRed(ann, 1234);
  EXPECT_EQ(red(current), 1234);
  // The markup fonts and text attributes are objects of their own.
  for (intptr_t markup : {28, 215, 463}) {
    SCXREF child = SCXSelect(ann, markup);
    EXPECT_NE(child, nullptr) << markup;
    SCXRelease(child);
  }
  SCXRelease(ann);
  SCXRelease(current);
  SCXRelease(editors);
}

TEST_F(DocumentRecordObjectsTest, VersionsByNumberAndTheRevisionModeOfAStory) {
  SCXREF history = SCXSelect(doc_, kApiHistory);
  ASSERT_NE(history, nullptr);
  int32_t count = -1;
  EXPECT_EQ(SCXPrimitiveWithReturn1(history, 133, &count, SCX_TYPE_LONG, kApiVersion, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(count, 1);
  int32_t number = 0;
  ASSERT_EQ(SCXPrimitiveWithReturn1(history, 21, &number, SCX_TYPE_LONG, Text("Draft"), SCX_TYPE_TEXT), 1);
  // Numbers do not follow the count: the one version counted above is number 2, so the next is 3.
  EXPECT_EQ(number, 3);
  struct VersionCase {
    intptr_t number;
    const char* name;
    int16_t latest;
  };
  // A null name marks a number that must select nothing. Making "Draft" also takes the latest flag
  // from version 2. The first element spells out its type so that the list's type can be deduced.
  for (const VersionCase& c :
       {VersionCase{3, "Draft", 1}, {2, "Original Version", 0}, {0, nullptr, 0}, {1, nullptr, 0}}) {
    SCXREF version = SCXSelect1(history, kApiVersion, c.number, SCX_TYPE_LONG);
    EXPECT_EQ(version != nullptr, c.name != nullptr) << c.number;
    if (!version) continue;
    EXPECT_EQ(String(version, 29), c.name);
    EXPECT_EQ(Short(version, 53), c.latest) << c.number;
    SCXRelease(version);
  }
  SCXRelease(history);

  // The story has to come after the new version, because making a version purges a story that no
  // content holds.
  SCXREF story = NewStory();
  ASSERT_NE(story, nullptr);
  SCXREF mode = SCXSelect(story, kApiRevisionMode);
  ASSERT_NE(mode, nullptr);
  const int16_t before = Short(mode, 141);
  // A mode of 4 is refused, and the earlier value must survive the attempt.
  EXPECT_EQ(SCXSetProperty(mode, 141, 4, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(Short(mode, 141), before);
  // The story takes each mode back and hands it out again; 3 states none,
  // so the object then shows the text's own mark at the cursor (none).
  struct ModeCase {
    intptr_t set;
    int16_t read;
  };
  for (ModeCase c : {ModeCase{2, 2}, {1, 1}, {0, 0}, {3, 0}}) {
    EXPECT_EQ(SCXSetProperty(mode, 141, c.set, SCX_TYPE_SHORT), 1) << c.set;
    // Selecting the object afresh reads what the story kept, not what the old object still holds.
    SCXRelease(mode);
    mode = SCXSelect(story, kApiRevisionMode);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(Short(mode, 141), c.read) << c.set;
  }
  SCXRelease(mode);
  SCXRelease(story);
}

TEST_F(DocumentRecordObjectsTest, TheDocumentAnswersItsStyleValuePreviewAndTheFileItWasReadFrom) {
  for (intptr_t property : {19, 331, 740}) EXPECT_EQ(Short(doc_, property), 0) << property;
  // Read back from a file the writer packed, the document says so while
  // its reader has the file open.
  scx::testing::ScratchDirectory saved("scx-records");
  ASSERT_TRUE(saved.Made());
  const std::string target = saved.Path("records.scx");
  int16_t status = -1;
  ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(target.c_str()), SCX_TYPE_TEXT,
                                  Text("Orvel Scrivex 97"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
            1);
  SCXRelease(doc_);
  // Cleared because the assertions that follow may leave the test early; TearDown would otherwise
  // release the old reference a second time.
  doc_ = nullptr;
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1);
  doc_ = SCXSelect(root_, kApiDocument);
  ASSERT_NE(doc_, nullptr);
  // Of the three properties that read 0 on the new document, only 740 changes after the reopening.
  EXPECT_EQ(Short(doc_, 740), 1);
  EXPECT_EQ(Short(doc_, 331), 0);
  EXPECT_EQ(Short(doc_, 19), 0);
}

// A request the object does not take goes on to the list object below it,
// which may delete the object's own record: the object answers 0 after.
TEST_F(DocumentRecordObjectsTest, AnObjectWhoseRecordWasDeletedBelowItAnswersZero) {
  SCXREF info = SCXSelect(doc_, kApiInformation);
  SCXREF fields = SCXSelect(info, kApiFields);
  ASSERT_EQ(SCXPrimitive3(fields, 7, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT), 1);
  SCXREF field = SCXSelect1(fields, kApiField, Text("k"), SCX_TYPE_TEXT);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(String(field, 106), "v");
  // The deletion is sent to the field itself, not to its list. The reference stays non-null
  // afterwards, but reads and sets through it fail.
  EXPECT_EQ(SCXPrimitive1(field, 8, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(field, 106), "<failed>");
  EXPECT_EQ(SCXSetProperty(field, 106, Text("w"), SCX_TYPE_TEXT), 0);

  SCXREF editors = SCXSelect(doc_, kApiEditors);
  ASSERT_EQ(SCXPrimitive2(editors, 7, Text("Bob"), SCX_TYPE_TEXT, Text("B"), SCX_TYPE_TEXT), 1);
  SCXREF bob = SCXSelect1(editors, kApiEditor, Text("Bob"), SCX_TYPE_TEXT);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(String(bob, 29), "Bob");
  EXPECT_EQ(SCXPrimitive1(bob, 8, Text("Bob"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(bob, 29), "<failed>");
  EXPECT_EQ(SCXSetProperty(bob, 130, 0, SCX_TYPE_SHORT), 0);
  // Selecting a child of the deleted editor gives null, not an object without a record.
  EXPECT_EQ(SCXSelect(bob, kApiColor), nullptr);

  SCXREF history = SCXSelect(doc_, kApiHistory);
  int32_t number = 0;
  ASSERT_EQ(SCXPrimitiveWithReturn1(history, 21, &number, SCX_TYPE_LONG, Text("Draft"), SCX_TYPE_TEXT), 1);
  // A second version follows, so the draft deleted below is not the latest one.
  ASSERT_EQ(SCXPrimitiveWithReturn1(history, 21, &number, SCX_TYPE_LONG, Text("Final"), SCX_TYPE_TEXT), 1);
  SCXREF draft = SCXSelect1(history, kApiVersion, 3, SCX_TYPE_LONG);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(String(draft, 29), "Draft");
  EXPECT_EQ(SCXPrimitive1(draft, 6, 3, SCX_TYPE_LONG), 1);
  EXPECT_EQ(String(draft, 29), "<failed>");
  EXPECT_EQ(Long(draft, 454), -1);

  // References whose records are gone still have to be released. The order puts each child before
  // the object it was selected from.
  for (SCXREF ref : {draft, history, bob, editors, field, fields, info}) SCXRelease(ref);
}

}  // namespace
