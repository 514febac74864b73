/*
 * Checks how an object, its handle and the history work together when the object is changed,
 * dropped or counted. The handle leads to a chain of versions, newest first; the first change in a
 * new history entry puts a copy of the old state under the earlier entry, and the selected entry
 * decides which version is shown. Dropping the last reference deletes an object without older
 * versions and otherwise leaves a tombstone on top. The last tests cover the driver that repeats
 * recount passes as long as they repair something.
 */
#include "core/object/PersistentObject.h"

#include <gtest/gtest.h>

#include "core/object/ObjectHandle.h"
#include "core/object/ReferenceRecount.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;
using testing::VersionCount;

class PersistentObjectTest : public ::testing::Test {
 protected:
  // Dropped objects leave the text store's tombstones.
  void SetUp() override { InstallTombstoneFactory(); }
  // A new object owned by the fixture's owner, in the history's current entry.
  CObjRef MakeOwned(int value) {
    CObjRef ref = TakeCreation(new Sample(value));
    ref.Handle()->SetOwner(&owner);
    return ref;
  }
  static Sample* Current(const CObjRef& ref) { return static_cast<Sample*>(ref.Handle()->Current()); }
  // Lets the handle and every version go, as the history does when it is
  // discarded.
  static void DiscardAll(CObjRef& ref) {
    // The pointer is saved first because Clear empties the reference. Clear does not give the
    // count back, so the handle is still there to be deleted; Release could already have deleted
    // it or put a tombstone on top.
    CObjectHandle* handle = ref.Handle();
    ref.Clear();
    delete handle;
  }

  // Declared before the owner, which keeps a pointer to it, so that it is built first and
  // destroyed last.
  RecordingHistory history;
  TestOwner owner{&history};
};

TEST_F(PersistentObjectTest, NewObjectHasOneCountAndASingleVersionHandle) {
  // The live count is static and shared by the tests, so it is compared with its value at the
  // start, not with zero.
  int live = Sample::live;
  CObjRef ref = TakeCreation(new Sample(7));
  CObjectHandle* handle = ref.Handle();
  EXPECT_EQ(handle->Current()->StoredCount(), 1);
  EXPECT_EQ(handle->RefCount(), 1u);
  EXPECT_TRUE(handle->IsSingleVersion());
  // The handle's own class id is -1; the class of the object behind it has to be asked for with
  // GetObjectClassId.
  EXPECT_EQ(handle->GetClassId(), -1);
  EXPECT_EQ(handle->GetObjectClassId(), Sample::kClassId);
  // SelfRef hands out the same reference object on repeated calls, so its address is stable.
  EXPECT_EQ(&handle->Current()->SelfRef(), &handle->Current()->SelfRef());
  EXPECT_EQ(handle->Current()->SelfRef().Get(), handle);
  EXPECT_TRUE(handle->Current()->GetDocument().IsEmpty());
  ref.Release();
  EXPECT_EQ(Sample::live, live);
}

TEST_F(PersistentObjectTest, ChangeWhileNotRecordingMakesNoCopy) {
  RecordingHistory quiet(false);
  TestOwner quietOwner(&quiet);
  CObjRef ref = TakeCreation(new Sample(1));
  ref.Handle()->SetOwner(&quietOwner);
  // A new entry would make the next change save a copy if the history were recording. Without it
  // the test would pass for the wrong reason, since a change in the object's own entry makes no
  // copy anyway.
  quiet.AddEntry();
  Current(ref)->SetValue(2);
  EXPECT_EQ(VersionCount(ref.Handle()), 1);
}

TEST_F(PersistentObjectTest, ChangesInOneStepMakeOneCopyKeepingTheOldState) {
  CObjRef ref = MakeOwned(1);
  EXPECT_EQ(ref.Handle()->Current()->EntryNumber(), 1u);
  history.AddEntry();
  // The object still belongs to entry 1, so this change first saves a copy with value 1 and moves
  // the object to entry 2. The next change finds it in entry 2 already and makes no second copy,
  // which leaves two versions with values 3 and 1.
  Current(ref)->SetValue(2);
  Current(ref)->SetValue(3);
  CObjectHandle* handle = ref.Handle();
  ASSERT_EQ(VersionCount(handle), 2);
  Sample* current = Current(ref);
  auto* copy = static_cast<Sample*>(current->OlderVersion());
  EXPECT_EQ(current->value, 3);
  EXPECT_EQ(current->EntryNumber(), 2u);
  EXPECT_EQ(copy->value, 1);
  EXPECT_EQ(copy->EntryNumber(), 1u);
  EXPECT_EQ(copy->StoredCount(), current->StoredCount());
  // The copy is also linked into the entry whose state it preserves, so the history can find it
  // from there.
  EXPECT_EQ(history.Entry(1)->savedObjects, copy);

  // The older state is what an older selection shows.
  history.Select(1);
  EXPECT_EQ(static_cast<Sample*>(handle->GetObject())->value, 1);
  history.Select(kNewestVersion);
  EXPECT_EQ(static_cast<Sample*>(handle->GetObject())->value, 3);
  DiscardAll(ref);
}

TEST_F(PersistentObjectTest, ChangeWhileLoadingMakesNoCopy) {
  CObjRef ref = MakeOwned(1);
  history.AddEntry();
  // While the flag is set, a change counts as filling the object in and not as an edit, so entry 2
  // gets no copy of its own.
  ref.Handle()->SetFlag(CObjectHandle::kLoading);
  Current(ref)->SetValue(2);
  ref.Handle()->ClearFlag(CObjectHandle::kLoading);
  EXPECT_EQ(VersionCount(ref.Handle()), 1);
  DiscardAll(ref);
}

TEST_F(PersistentObjectTest, CountChangeThroughAPinPassesTheHook) {
  CObjRef ref = MakeOwned(1);
  history.AddEntry();
  // A pin raises the stored count, which is part of the object's saved state. The change from 1 to
  // 2 therefore makes a version like any other edit, and the older version keeps count 1.
  CPinnedObjRef pin(ref.Handle());
  ASSERT_EQ(VersionCount(ref.Handle()), 2);
  EXPECT_EQ(Current(ref)->StoredCount(), 2);
  EXPECT_EQ(Current(ref)->OlderVersion()->StoredCount(), 1);
  // The pin names the handle, so it has to let go before DiscardAll deletes that handle.
  pin.Release();
  DiscardAll(ref);
}

TEST_F(PersistentObjectTest, DroppingAnObjectWithOlderVersionsLeavesATombstone) {
  int live = Sample::live;
  CObjRef ref = MakeOwned(1);
  history.AddEntry();
  Current(ref)->SetValue(2);
  CObjectHandle* handle = ref.Handle();
  ref.Release();

  CPersistentObject* newest = handle->GetNewestVersion();
  ASSERT_NE(newest, nullptr);
  EXPECT_TRUE(newest->IsTombstone());
  // A tombstone answers with the class of the object it replaces, so it has to be recognised
  // through IsTombstone and not by class id.
  EXPECT_EQ(newest->GetClassId(), Sample::kClassId);
  EXPECT_EQ(newest->EntryNumber(), 2u);
  EXPECT_EQ(handle->GetDeletionVersionNumber(), 2u);
  EXPECT_EQ(handle->GetVisibleTarget(), nullptr);
  // The count is zero, yet the handle lives on because entry 1 still needs its older version. That
  // is why the raw pointer remains usable here and has to be deleted at the end.
  EXPECT_EQ(handle->RefCount(), 0u);
  EXPECT_EQ(Sample::live, live + 1);  // the copy under entry 1 remains

  // Dropping the handle again later keeps the object deleted from entry 2 on:
  // a new tombstone in entry 3 would bring it back for entry 2.
  history.AddEntry();
  // The temporary takes a reference and gives it back, so the count falls to zero a second time.
  CObjRef(handle).Release();
  EXPECT_EQ(handle->GetNewestVersion(), newest);
  EXPECT_EQ(VersionCount(handle), 2);
  history.Select(2);
  EXPECT_EQ(handle->GetVisibleTarget(), nullptr);

  history.Select(1);
  auto* old = static_cast<Sample*>(handle->GetObject());
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->value, 1);
  delete handle;  // as the history does when it lets the versions go
  EXPECT_EQ(Sample::live, live);
}

TEST_F(PersistentObjectTest, DroppingAnObjectWithoutOlderVersionsDeletesIt) {
  int live = Sample::live;
  CObjRef ref = MakeOwned(1);
  Current(ref)->SetValue(2);  // same entry: no copy
  ref.Release();
  EXPECT_EQ(Sample::live, live);
}

TEST_F(PersistentObjectTest, StoredReferencesKeepAnObjectWhenItsHandleCountFalls) {
  int live = Sample::live;
  CObjRef ref = MakeOwned(1);
  Current(ref)->SetRefCount(2);  // one reference from a stored object
  // The handle's count falls to zero, but a stored count of 2 says that another stored object
  // still refers to this one, so it survives. The reference no longer has a count to give back,
  // and DiscardAll suits it because Clear releases nothing.
  ref.Handle()->ReleaseRef();
  EXPECT_EQ(Sample::live, live + 1);
  DiscardAll(ref);
  EXPECT_EQ(Sample::live, live);
}

TEST_F(PersistentObjectTest, MakeTombstoneJoinsTheGivenEntryAboveTheObject) {
  CObjRef ref = MakeOwned(1);
  history.AddEntry();
  CObjectHandle* handle = ref.Handle();
  Sample* object = Current(ref);
  // Called directly, this puts the tombstone above the object without removing it: the chain is
  // then the tombstone in entry 2 over the object from entry 1, with one live version among the
  // two.
  object->MakeTombstone(2);
  CPersistentObject* newest = handle->GetNewestVersion();
  ASSERT_TRUE(newest->IsTombstone());
  EXPECT_EQ(newest->EntryNumber(), 2u);
  EXPECT_EQ(newest->OlderVersion(), object);
  EXPECT_FALSE(handle->HasFlag(CObjectHandle::kReplacing));
  EXPECT_TRUE(handle->HasSingleLiveVersion());
  DiscardAll(ref);
}

TEST_F(PersistentObjectTest, OrphanCheckFlagsObjectsNothingStoredHolds) {
  CObjRef ref = MakeOwned(1);
  // A stored count of 1 is just the one every new object starts with, so nothing stored holds it
  // and the check reports 1. The pin raises the count to 2 and the report goes away.
  EXPECT_EQ(Current(ref)->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 1);
  CPinnedObjRef pin(ref.Handle());
  EXPECT_EQ(Current(ref)->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 0);
}

TEST_F(PersistentObjectTest, StoredVersionIsFoundOlderPastHiddenEntries) {
  CHistoryEntry* first = history.Entry(1);
  first->flags |= CHistoryEntry::kStoredVersion;
  first->versionNumber = 4;
  CHistoryEntry* second = history.AddEntry();
  second->versionNumber = 5;
  CHistoryEntry* third = history.AddEntry();
  third->flags |= CHistoryEntry::kStoredVersion;
  third->hideCount = 1;
  third->versionNumber = 6;
  // The search starts at the entry itself and goes older. The third is marked as stored but
  // hidden, the second is not marked, so the first answers with 4.
  EXPECT_EQ(third->StoredVersionNumber(), 4u);
  EXPECT_EQ(second->StoredVersionNumber(), 4u);
  first->flags = 0;
  // With no stored entry left to find, the entry answers with its own number.
  EXPECT_EQ(second->StoredVersionNumber(), 5u);
}

TEST(RecountDriverTest, StopsWhenAPassRepairsNothing) {
  CRecountPass settings;
  settings.repair = true;
  int passes = 0;
  // A still-referenced tombstone that cannot be repaired answers 16 | 1.
  uint16_t bits = RunRecountPasses(settings, [&](CRecountPass&) {
    ++passes;
    // The pass reports problems but leaves pass.repairs at zero. The driver goes by the repairs,
    // so it does not repeat a pass that would only find the same again.
    return uint16_t{kRecountLiveTombstone | kRecountProblem};
  });
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(bits, kRecountLiveTombstone | kRecountProblem);
}

TEST(RecountDriverTest, RepeatsWhileRepairingAndIsCapped) {
  struct Case {
    int repairingPasses;
    int expectedPasses;
  };
  // With two repairing passes the third finds nothing to repair and ends the run, hence 3. With a
  // hundred, the cap ends it.
  for (Case c : {Case{0, 1}, Case{2, 3}, Case{100, kMaxRecountPasses}}) {
    CRecountPass settings;
    settings.repair = true;
    int passes = 0;
    RunRecountPasses(settings, [&](CRecountPass& pass) {
      if (passes++ < c.repairingPasses) {
        ++pass.repairs;
        return uint16_t{kRecountCountDiffers};
      }
      return uint16_t{0};
    });
    EXPECT_EQ(passes, c.expectedPasses) << c.repairingPasses;
  }
}

TEST(RecountDriverTest, RunsOnceWithoutRepair) {
  CRecountPass settings;
  int passes = 0;
  RunRecountPasses(settings, [&](CRecountPass& pass) {
    ++passes;
    // Even a counted repair brings no second pass when the settings do not ask for repair.
    ++pass.repairs;
    return uint16_t{kRecountUnreachable};
  });
  EXPECT_EQ(passes, 1);
}

}  // namespace
}  // namespace scx
