/*
 * Exercises notifier lists, sets of them and transient callback lists, above all when a callback
 * changes the list that is calling it. The callbacks Record and Hear log their calls in the
 * globals walk and cw, then carry out the removals or releases set there. A test fills a list,
 * sets the global, fires, and compares the logged order and the remaining count. The globals
 * outlast a test, so they are reset before use. Other tests cover the callback table and how
 * notifiers are stored, purged or kept out of the stream.
 */
#include "core/object/Notifier.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object/CallbackList.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "support/TextChange.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

using Bytes = std::vector<uint8_t>;

// Embeds the list and the set, so both die with this object; the test that drops the owner during
// a walk depends on that.
class Owner : public CPersistentObject {
 public:
  uint16_t GetClassId() const override { return 221; }
  CNotifyList list{this};
  CNotifyListSet set{this};
};

// What the callbacks saw and what they do to the list while it fires.
struct Walk {
  std::vector<CObjectHandle*> called;
  CNotifyList* list = nullptr;
  // The call for this target removes its own notifier, and removeOther's too if that is set. Both
  // removals need list to be set.
  CObjectHandle* removeOnCall = nullptr;
  CObjectHandle* removeOther = nullptr;
  bool* stopFlag = nullptr;
  CObjRef* dropOnStop = nullptr;
};
Walk walk;

int Record(const CObjRef& target, const CTextChange&) {
  // Logged before any change to the list, so a call that removes its own notifier still shows up.
  walk.called.push_back(target.Handle());
  if (walk.list && target.Handle() == walk.removeOnCall) walk.list->Remove(target.Handle(), &Record);
  if (walk.list && walk.removeOther && target.Handle() == walk.removeOnCall)
    walk.list->Remove(walk.removeOther, &Record);
  if (walk.stopFlag) *walk.stopFlag = false;
  // Comes last because it may delete the owner and the list with it; nothing of the list is used
  // after this.
  if (walk.dropOnStop) walk.dropOnStop->Release();
  return 0;
}

// A callback that has no place in the table unless a test binds it there.
int Other(const CObjRef&, const CTextChange&) { return 0; }

TEST(NotifyTableTest, IndexesOfTheTable) {
  EXPECT_EQ(FindNotifyCallbackIndex(&CAnchorableObject::OnAnchorTextChanged), 2);
  EXPECT_EQ(FindNotifyCallbackIndex(nullptr), 0);
  EXPECT_EQ(FindNotifyCallbackIndex(&Other), kNotifyCallbackAbsent);
  EXPECT_EQ(GetNotifyCallback(2), &CAnchorableObject::OnAnchorTextChanged);
  // Index 0 stands for no callback, and 8 and above lie past the last entry; both give null.
  for (uint32_t index : {0u, 8u, 9u, 0xFFFFu}) EXPECT_EQ(GetNotifyCallback(index), nullptr) << index;
  // An occupied entry is not overwritten, and an index past the end is refused.
  EXPECT_FALSE(SetNotifyCallback(2, &Other));
  EXPECT_FALSE(SetNotifyCallback(8, &Other));
  ASSERT_TRUE(SetNotifyCallback(5, &Other));
  EXPECT_EQ(FindNotifyCallbackIndex(&Other), 5);
  // The table is shared by the tests. Left bound, Other would no longer count as absent, which the
  // test of stored indexes relies on.
  SetNotifyCallback(5, nullptr);
}

class NotifierTest : public ::testing::Test {
 protected:
  NotifierTest() {
    walk = Walk{};
    owner.manager = &manager;
    BindObjectLayerCreators();
  }
  Owner& Head() { return *static_cast<Owner*>(ownerRef.Handle()->GetObject()); }

  RecordingHistory history{false};
  TestOwner owner{&history};
  CObjectManager manager;
  // Members are destroyed in reverse order, so these references are let go while the manager,
  // declared above them, still exists.
  CObjRef ownerRef = TakeCreation(new Owner);
  CObjRef a = TakeCreation(new Sample), b = TakeCreation(new Sample), c = TakeCreation(new Sample);
  CTextChange change;
};

TEST_F(NotifierTest, ACallbackThatRemovesItsOwnNotifierDoesNotStopTheWalk) {
  CNotifyList& list = Head().list;
  // Add puts a notifier at the front, so adding c, b, a makes the walk run a, b, c.
  list.Add(c.Handle(), &Record);
  list.Add(b.Handle(), &Record);
  list.Add(a.Handle(), &Record);
  walk.list = &list;
  walk.removeOnCall = b.Handle();
  list.Fire(change);
  EXPECT_EQ(walk.called, (std::vector<CObjectHandle*>{a.Handle(), b.Handle(), c.Handle()}));
  EXPECT_EQ(list.Count(), 2u);

  // Removing the notifier the cursor names moves the walk past it.
  walk.called.clear();
  // The list is now a, c. The call for a removes both, so c, which was next, must not be called
  // and the list ends up empty.
  walk.removeOnCall = a.Handle();
  walk.removeOther = c.Handle();
  list.Fire(change);
  EXPECT_EQ(walk.called, (std::vector<CObjectHandle*>{a.Handle()}));
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(NotifierTest, FireWhileStopsAfterTheCallThatClearedTheFlag) {
  CNotifyListSet& set = Head().set;
  set.List(0).Add(b.Handle(), &Record);
  set.List(0).Add(a.Handle(), &Record);
  // List 1 stays empty, so the full walk further down also has to pass over an empty list.
  set.List(2).Add(c.Handle(), &Record);
  // The flag lives in the test, outside the set, so the walk can still read it after the set is
  // gone.
  bool keepGoing = true;
  walk.stopFlag = &keepGoing;
  set.FireWhile(keepGoing, change);
  // The third list is not fired once the flag is clear.
  EXPECT_EQ(walk.called, (std::vector<CObjectHandle*>{a.Handle()}));
  // The reset also clears stopFlag, so this time no call touches the flag and the lists are walked
  // to their end.
  walk = Walk{};
  keepGoing = true;
  set.FireWhile(keepGoing, change);
  EXPECT_EQ(walk.called, (std::vector<CObjectHandle*>{a.Handle(), b.Handle(), c.Handle()}));

  // The call that clears the flag deletes the set with its owner: the
  // walk touches neither afterwards (clean under the address sanitizer).
  walk = Walk{};
  keepGoing = true;
  walk.stopFlag = &keepGoing;
  walk.dropOnStop = &ownerRef;
  set.FireWhile(keepGoing, change);
  // The set reference dangles from here on; only the log and the emptied ownerRef may be looked
  // at.
  EXPECT_EQ(walk.called, (std::vector<CObjectHandle*>{a.Handle()}));
  EXPECT_TRUE(ownerRef.IsEmpty());
}

TEST_F(NotifierTest, StoredIndexesAndDeadNotifiers) {
  ByteStream stream;
  stream.stamps.FindOrAdd(7);
  a.Handle()->SetId(CObjectId{7, 1});
  CObjRef outside(CNotifier::Create(a.Handle(), &Other));
  ASSERT_EQ(outside.Handle()->Current()->Write(stream, WriteForm::kRecord), kStreamOk);
  // Other has no table entry, so the index stored is 8, one past the last, and reading that index
  // yields no callback.
  EXPECT_EQ(stream.LastBody(), Cat({Bytes(14, 0), Bytes{1, 1, 0, 8, 0, 0, 0}}));

  // Index 9 names no entry: no callback and no target.
  stream.SetStreamOwner(&owner);
  stream.OpenBody(Cat({Bytes(14, 0), Bytes{1, 1, 0, 9, 0, 0, 0}}), CStreamRecord{129, CObjectId{7, 2}, 0, 2});
  CObjRef read(manager.FindOrCreateHandle(CObjectId{7, 2}, &owner));
  ASSERT_TRUE(ReadObjectFromRecord(stream, *read.Handle()));
  auto* dead = dynamic_cast<CNotifier*>(read.Handle()->Current());
  ASSERT_NE(dead, nullptr);
  EXPECT_EQ(dead->Callback(), nullptr);
  EXPECT_EQ(dead->Target(), nullptr);

  CNotifyList& list = Head().list;
  list.Add(b.Handle(), &Record);
  // Without a callback this notifier counts as dead. It still adds to Count, PurgeDead(false)
  // leaves it in place, and only PurgeDead(true) takes it out.
  list.Add(c.Handle(), nullptr);
  EXPECT_EQ(list.Count(), 2u);
  list.PurgeDead(false);
  EXPECT_EQ(list.Count(), 2u);
  list.PurgeDead(true);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.First()->Target(), b.Handle());
}

TEST_F(NotifierTest, UnsavedNotifiersAreNeverWritten) {
  // The check on the unsaved notifier's handle below expects this same owner.
  ownerRef.Handle()->SetOwner(&owner);
  CNotifyList& list = Head().list;
  list.AddUnsaved(a.Handle(), &Record);
  list.Add(b.Handle(), &Record);
  // The saved notifier was added later and therefore stands first, with the unsaved one behind it.
  CNotifier* saved = list.First();
  CNotifier* unsaved = static_cast<CNotifier*>(saved->NextLinked());
  EXPECT_TRUE(unsaved->Handle()->HasFlag(0x80));
  EXPECT_FALSE(saved->Handle()->HasFlag(0x80));
  EXPECT_EQ(unsaved->Handle()->Owner(), &owner);
  ByteStream stream;
  // The write returns 0 instead of kStreamOk and leaves the stream without a record.
  EXPECT_EQ(unsaved->Handle()->WriteCurrentVersion(stream), 0);
  EXPECT_TRUE(stream.records.empty());
  EXPECT_EQ(saved->Handle()->WriteCurrentVersion(stream), kStreamOk);
  EXPECT_EQ(stream.records.size(), 1u);
  EXPECT_TRUE(list.Remove(a.Handle(), &Record));
  // The first call has already removed the notifier, so the same target and callback match
  // nothing.
  EXPECT_FALSE(list.Remove(a.Handle(), &Record));
}

// Transient callback lists.
struct CallbackWalk {
  std::vector<int> called;
  CCallbackList* list = nullptr;
  // Both fields hold a value from the array below; -1 matches none of them and means no removal.
  int removeOnCall = -1;
  int removeOther = -1;
};
CallbackWalk cw;
// Each value equals its index, while its address is the user pointer that tells one holder from
// another.
int values[4] = {0, 1, 2, 3};

int Hear(void* user, void*) {
  int v = *static_cast<int*>(user);
  cw.called.push_back(v);
  if (v == cw.removeOnCall) cw.list->Remove(&Hear, user);
  if (v == cw.removeOnCall && cw.removeOther >= 0) cw.list->Remove(&Hear, &values[cw.removeOther]);
  return 0;
}

TEST(CallbackListTest, HoldersRemovedDuringTheWalk) {
  CObjRef ref(CCallbackList::Create());
  auto* list = ref.As<CCallbackList>();
  // Added from 3 down to 0, because the walk starts with the latest addition and should run 0, 1,
  // 2, 3.
  for (int i = 3; i >= 0; --i) list->Add(&Hear, &values[i]);
  cw = CallbackWalk{};
  cw.list = list;
  // The holder that removes itself had only the list's count.
  cw.removeOnCall = 1;
  list->Fire(nullptr);
  EXPECT_EQ(cw.called, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list->Count(), 3u);
  // Removing the holder the cursor names: the walk goes on after it.
  cw.called.clear();
  // The list holds 0, 2, 3. The call for 0 removes 0 and 2, so the walk continues with 3, which
  // alone remains.
  cw.removeOnCall = 0;
  cw.removeOther = 2;
  list->Fire(nullptr);
  EXPECT_EQ(cw.called, (std::vector<int>{0, 3}));
  EXPECT_EQ(list->Count(), 1u);
  EXPECT_FALSE(list->Remove(&Hear, &values[0]));
}

}  // namespace
}  // namespace scx
