// Editors and the editor list: ids, finding by name, the stored form with
// the catch-all editor's language-independent name, and the current editor's
// id counted as taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/info/EditorManager.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAtomTable(), 1);
    defaults = std::make_unique<CAppDefaults>();
    list.InitNew(*defaults);
  }
  void TearDown() override {
    // The list is a member and outlives TearDown, so the editors a test added are dropped here,
    // while the defaults and the atom table still exist.
    list.InitNew(*defaults);
    defaults.reset();
    FreeAtomTable();
  }
  static Bytes Written(const CEditorManager& editors) {
    ByteStream stream;
    editors.Write(stream);
    return stream.WriteBody();
  }
  static Bytes Text(const std::string& text) {
    // Both lengths are written as one byte and a zero, so the helper holds for texts of up to 253
    // characters.
    Bytes out{static_cast<uint8_t>(text.size() + 2), 0, static_cast<uint8_t>(text.size()), 0};
    for (char c : text) out.push_back(static_cast<uint8_t>(c));
    return out;
  }
  std::unique_ptr<CAppDefaults> defaults;
  CEditorManager list;
};

TEST_F(EditorTest, NewListStoresTheCatchAllEditor) {
  ASSERT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.First()->GetName(), "All Others");
  EXPECT_STREQ(list.First()->GetInitials(), "OTR");
  EXPECT_EQ(list.First()->GetId(), 1);
  Bytes bytes = Written(list);
  Bytes head{0x01, 0x00};
  for (Bytes part : {Text("UNIVERSAL_ALL_OTHERS_EDITOR"), Text("OTR"),
                     Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}})
    head.insert(head.end(), part.begin(), part.end());
  // After the head come 100 bytes that are checked here by size alone, then the 14 bytes of the
  // tail. The markup is compared after reading back.
  ASSERT_EQ(bytes.size(), head.size() + 2 * 50 + 14);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
  Bytes tail{0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

  // Read back, the stored name shows as the display name.
  ByteStream in;
  in.OpenBody(bytes);
  CEditorManager read;
  ASSERT_TRUE(read.Read(in));
  ASSERT_EQ(read.Count(), 1);
  EXPECT_STREQ(read.First()->GetName(), "All Others");
  EXPECT_TRUE(read.First()->InsertionMarkup().Equals(list.First()->InsertionMarkup()));
  EXPECT_TRUE(read.First()->DeletionMarkup().Equals(list.First()->DeletionMarkup()));
  // Writing the read list again must turn the display name back into the stored one, so the bytes
  // match only if both mappings agree.
  EXPECT_EQ(Written(read), bytes);
}

TEST_F(EditorTest, NameMappingIgnoresCase) {
  struct Case {
    const char* name;
    const char* stored;
    const char* shown;
  };
  // The case of a mapped name is lost on the way: "all others" is stored under the universal name
  // and comes back as "All Others". A name outside the mapping, such as "Ann", passes through
  // unchanged.
  for (const Case& c : {Case{"all others", "UNIVERSAL_ALL_OTHERS_EDITOR", "All Others"},
                        Case{"TEMPLARCH", "UNIVERSAL_TEMPLARCH_EDITOR", "Templarch"}, Case{"Ann", "Ann", "Ann"}}) {
    list.First()->SetName(c.name);
    Bytes bytes = Written(list);
    Bytes name = Text(c.stored);
    // The first editor's name starts at offset 2, right after the count of editors.
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 2 + static_cast<long>(name.size())), name) << c.name;
    ByteStream in;
    in.OpenBody(bytes);
    CEditorManager read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_STREQ(read.First()->GetName(), c.shown) << c.name;
    // The mapping applies to the written bytes only; the editor in memory keeps the name as it was
    // set.
    EXPECT_STREQ(list.First()->GetName(), c.name);
  }
  // The other stored forms read as the display names.
  EXPECT_STREQ(CEditor::DisplayName("all others"), "All Others");
  EXPECT_STREQ(CEditor::DisplayName("universal_templarch_editor"), "Templarch");
}

TEST_F(EditorTest, IdsRunOutAtTwoHundredFiftyFive) {
  // The catch-all editor holds id 1, so the ids handed out start at 2 and the last free one is
  // 255.
  for (int i = 2; i <= 255; ++i) {
    CEditor* editor = list.FindOrAdd(*defaults, ("E" + std::to_string(i)).c_str(), "E");
    EXPECT_EQ(editor->GetId(), i);
  }
  EXPECT_EQ(list.NextFreeId(), 0);
  // With no id left an editor is still added, but with id 0. Callers can't take a returned editor
  // as proof of an id of its own.
  EXPECT_EQ(list.FindOrAdd(*defaults, "Late", "L")->GetId(), 0);
  // Only the low byte of the id counts: 0x103 finds the editor with id 3.
  EXPECT_EQ(list.FindById(0x103)->GetId(), 3);
}

TEST_F(EditorTest, FindByNameMatchesThePartBeforeABackslash) {
  list.FindOrAdd(*defaults, "Ann\\Sales", "AS");
  ASSERT_NE(list.FindByName("ann"), nullptr);
  EXPECT_STREQ(list.FindByName("Ann")->GetName(), "Ann\\Sales");
  // Neither the part after the backslash nor a mere beginning of the name is a match.
  EXPECT_EQ(list.FindByName("Sales"), nullptr);
  EXPECT_EQ(list.FindByName("An"), nullptr);
  // Adding under the full name in another case gives back the same editor instead of making a
  // second one.
  EXPECT_EQ(list.FindOrAdd(*defaults, "ANN\\SALES", "x"), list.FindByName("Ann"));
}

TEST_F(EditorTest, CurrentEditorIdCountsAsTaken) {
  // The current editor of a new document is made outside the list.
  std::unique_ptr<CEditor> current = list.MakeEditor(*defaults, "Ann", "AL");
  EXPECT_EQ(current->GetId(), 2);
  list.SetCurrentEditor(current.get());
  // Id 2 belongs to an editor that isn't in the list. Without the SetCurrentEditor call Bob would
  // get it as well.
  EXPECT_EQ(list.FindOrAdd(*defaults, "Bob", "B")->GetId(), 3);
  // The list was given a raw pointer, and TearDown still uses the list after this test's editor is
  // destroyed, so the pointer is cleared first.
  list.SetCurrentEditor(nullptr);
}

TEST_F(EditorTest, NewEditorsTakeTheCatchAllEditorsValues) {
  // Changing the catch-all editor shows that the new editor's values come from it and not from the
  // application defaults.
  list.First()->showValue = 0;
  list.First()->value520 = 7;
  std::unique_ptr<CEditor> made = list.MakeEditor(*defaults, "Cy", "C");
  EXPECT_EQ(made->showValue, 0);
  EXPECT_EQ(made->value520, 7);
  EXPECT_TRUE(made->InsertionMarkup().IsAttributeOn(CFontOverride::kAttributeInsertion));
  EXPECT_EQ(made->InsertionMarkup().FirstColor().GetKind(), CColor::kBlue);
  EXPECT_EQ(made->DeletionMarkup().FirstColor().GetKind(), CColor::kRed);
  // A copy added by name gets the next free id.
  CEditor* added = list.AddCopy(*made);
  // Making an editor doesn't reserve its id, so 2 is still free when the copy is added.
  EXPECT_EQ(added->GetId(), 2);
  // The name is in the list by now, so the second call returns the editor added before.
  EXPECT_EQ(list.AddCopy(*made), added);
}

TEST_F(EditorTest, DamagedListLeavesTheListAsItWas) {
  list.FindOrAdd(*defaults, "Ann", "AL");
  Bytes bytes = Written(list);
  // The cuts fall inside the count, right after it, right after the first editor's initials (2 +
  // 31 + 7 = 40) and one byte before the end, when the first editor is already complete.
  for (size_t cut : {size_t{1}, size_t{2}, size_t{40}, bytes.size() - 1}) {
    ByteStream in;
    in.OpenBody(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    CEditorManager read;
    read.InitNew(*defaults);
    EXPECT_FALSE(read.Read(in)) << cut;
    // The one editor is the one InitNew made; the stored list has two.
    EXPECT_EQ(read.Count(), 1);
  }
  // A count far past the record fails without reading more.
  Bytes big = bytes;
  big[0] = 0xFF;
  big[1] = 0xFF;
  ByteStream in;
  in.OpenBody(big);
  CEditorManager read;
  EXPECT_FALSE(read.Read(in));
}

}  // namespace
}  // namespace scx
