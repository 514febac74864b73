// Looking up the foundry's held objects by name: the answer follows names
// set, renamed, cleared and changed behind the list's back, objects leaving
// the list, undo and redo, and a document just read, looked up before
// anything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "support/NativeFileTest.h"
#include "support/ObjectDoubles.h"
#include "text/Story.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::TakeCreation;

class Named : public CNamedTreeObject {
 public:
  uint16_t GetClassId() const override { return 209; }
};

class HeldNameLookupTest : public ::testing::Test {
 protected:
  HeldNameLookupTest() { InitAtomTable(); }
  void SetUp() override { ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }
  void TearDown() override { objects.clear(); }
  Named& Make() {
    objects.push_back(TakeCreation(new Named));
    objects.back().Handle()->SetOwner(&foundry);
    return *static_cast<Named*>(objects.back().Handle()->GetObject());
  }
  CObjectHandle* Find(const char* name) { return foundry.FindObject(name).Handle(); }

  CFoundry foundry;
  std::vector<CObjRef> objects;
};

TEST_F(HeldNameLookupTest, FollowsNamesSetRenamedClearedAndRemoved) {
  Named& a = Make();
  Named& b = Make();
  a.SetName("Alpha", CNamedTreeObject::Register::kYes);
  // A miss first, so later answers come from what the lookup keeps.
  EXPECT_EQ(Find("Beta"), nullptr);
  EXPECT_EQ(Find("Alpha"), a.Handle());

  // The object listed last is found first, as a walk of the list finds it.
  b.SetName("Alpha", CNamedTreeObject::Register::kYes);
  EXPECT_EQ(Find("Alpha"), b.Handle());
  b.SetName("Beta", CNamedTreeObject::Register::kYes);
  EXPECT_EQ(Find("Alpha"), a.Handle());
  EXPECT_EQ(Find("Beta"), b.Handle());

  // Renamed without entering the list again: the object leaves it.
  a.SetName("Gamma");
  EXPECT_EQ(Find("Alpha"), nullptr);
  EXPECT_EQ(Find("Gamma"), nullptr);

  a.SetName("Gamma", CNamedTreeObject::Register::kYes);
  EXPECT_EQ(Find("Gamma"), a.Handle());
  // The name alone replaced, the object staying listed.
  int32_t delta = InternAtom("Delta");
  a.SetNameAtomOnly(delta);
  ReleaseAtom(delta);
  EXPECT_EQ(Find("Gamma"), nullptr);
  EXPECT_EQ(Find("Delta"), a.Handle());

  b.SetName(nullptr);
  EXPECT_EQ(Find("Beta"), nullptr);
  b.SetName("Beta", CNamedTreeObject::Register::kYes);
  foundry.RemoveNamedObject(objects[1]);
  EXPECT_EQ(Find("Beta"), nullptr);
  EXPECT_EQ(Find("Delta"), a.Handle());

  // An object that dies leaves the list.
  objects.erase(objects.begin());
  EXPECT_EQ(Find("Delta"), nullptr);
  EXPECT_EQ(FindAtom("Delta"), kNoAtom);
}

TEST(HeldNameHistoryTest, UndoAndRedoBringNamesBackAndTakeThemAway) {
  InitAtomTable();
  // A story dropped with older versions left leaves a tombstone.
  InstallTombstoneFactory();
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CFoundry* foundry = document->GetFoundry();
  CVersionManager* history = foundry->GetVersionManager();
  ASSERT_NE(history, nullptr);
  SetUndoLevelLimit(3);
  history->ResumeRecording();
  CObjRef a = foundry->NewStory(nullptr, false);
  CObjRef b = foundry->NewStory(nullptr, false);
  auto name = [&](const CObjRef& story, const char* text) {
    history->BeginStep(10100);
    CStory::FromHandle(story.Handle())->SetName(text, CNamedTreeObject::Register::kYes);
    history->EndStep();
  };
  name(a, "Alpha");
  EXPECT_EQ(foundry->FindObject("Alpha").Handle(), a.Handle());
  ASSERT_EQ(history->UndoRedo(1), 1);
  EXPECT_TRUE(foundry->FindObject("Alpha").IsEmpty());
  ASSERT_EQ(history->UndoRedo(-1), 1);
  EXPECT_EQ(foundry->FindObject("Alpha").Handle(), a.Handle());
  // Undone with no lookup between, then a new step: the undone name is gone.
  ASSERT_EQ(history->UndoRedo(1), 1);
  name(b, "Beta");
  EXPECT_TRUE(foundry->FindObject("Alpha").IsEmpty());
  EXPECT_EQ(foundry->FindObject("Beta").Handle(), b.Handle());
  SetUndoLevelLimit(0);
  a.Release();
  b.Release();
  document->ReleaseOwnData();
}

class HeldNameFileTest : public testing::TNativeFileTest<> {
 protected:
  HeldNameFileTest() : TNativeFileTest("/docs/names.scx") {}
};

TEST_F(HeldNameFileTest, ADocumentReadBackFindsItsNamedObjectsFirstThing) {
  {
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CFoundry* foundry = document->GetFoundry();
    std::vector<CObjRef> stories;
    for (const char* name : {"Body", "Notes"}) {
      stories.push_back(foundry->NewStory(nullptr, false));
      CStory::FromHandle(stories.back().Handle())->SetName(name, CNamedTreeObject::Register::kYes);
    }
    ASSERT_EQ(foundry->FindObject("Notes").Handle(), stories[1].Handle());
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    stories.clear();
    CDocument::FromRef(ref)->ReleaseOwnData();
  }
  CObjRef read = Open();
  ASSERT_FALSE(read.IsEmpty());
  CFoundry* foundry = CDocument::FromRef(read)->GetFoundry();
  CObjRef notes = foundry->FindObject("Notes");
  ASSERT_FALSE(notes.IsEmpty());
  EXPECT_EQ(CStory::FromHandle(notes.Handle())->GetName(), "Notes");
  CObjRef body = foundry->FindObject("Body");
  ASSERT_FALSE(body.IsEmpty());
  EXPECT_EQ(CStory::FromHandle(body.Handle())->GetName(), "Body");
  EXPECT_TRUE(foundry->FindObject("Missing").IsEmpty());
  notes.Release();
  body.Release();
  CDocument::FromRef(read)->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
