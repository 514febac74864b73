#include "text/TombstoneObject.h"

#include <gtest/gtest.h>

#include "core/object/ObjectHandle.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;
using testing::VersionCount;

TEST(TombstoneObjectTest, ClassIdComesFromTheNearestLiveOlderVersion) {
  InstallTombstoneFactory();
  CObjRef ref = TakeCreation(new Sample(1));
  CObjectHandle* handle = ref.Handle();
  Sample* object = static_cast<Sample*>(handle->Current());

  {
    CTombstoneObject loose(*object);  // not in the chain: nothing older
    EXPECT_EQ(loose.GetClassId(), 0xFFFF);
    EXPECT_TRUE(loose.IsTombstone());
    EXPECT_EQ(loose.StoredCount(), object->StoredCount());
    EXPECT_EQ(loose.Handle(), handle);
  }

  object->MakeTombstone(kNoEntryNumber);
  object->MakeTombstone(kNoEntryNumber);
  CPersistentObject* newest = handle->GetNewestVersion();
  ASSERT_TRUE(newest->IsTombstone());
  ASSERT_TRUE(newest->OlderVersion()->IsTombstone());
  EXPECT_EQ(newest->GetClassId(), Sample::kClassId);
  ref.Clear();
  delete handle;
}

TEST(TombstoneObjectTest, SavingAVersionCopyChangesNothing) {
  InstallTombstoneFactory();
  RecordingHistory history;
  TestOwner owner(&history);
  CObjRef ref = TakeCreation(new Sample(1));
  CObjectHandle* handle = ref.Handle();
  handle->SetOwner(&owner);
  history.AddEntry();
  static_cast<Sample*>(handle->Current())->SetValue(2);
  ref.Release();  // leaves a tombstone over the copy
  CPersistentObject* tombstone = handle->GetNewestVersion();
  ASSERT_TRUE(tombstone->IsTombstone());
  history.AddEntry();
  int versions = VersionCount(handle);
  EXPECT_EQ(tombstone->SaveVersionCopy(), 0);
  tombstone->BeforeModify();
  EXPECT_EQ(VersionCount(handle), versions);
  delete handle;
}

}  // namespace
}  // namespace scx
