/*
 * Checks the recount that walks from a root object, compares the references it finds with the
 * stored counts, and reports or repairs the differences. The fixture builds a small graph of
 * holders in a manager, whose index gives the recount the full set of objects; what the walk does
 * not reach is unreachable. The answer is a set of bits, zero for an intact graph. Most tests
 * damage one thing, recount without repair to see it reported, then with repair, and once more to
 * see that it is settled.
 */
#include "core/object/ReferenceRecount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ObjectManager.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::Holder;
using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

class RecountTest : public ::testing::Test {
 protected:
  RecountTest() {
    // Has to be set before the first call of Own, since SetOwner is what ties a new handle to the
    // manager whose index the recount reads.
    owner.manager = &manager;
    // Unreachable objects leave the text store's tombstones.
    InstallTombstoneFactory();
  }
  ~RecountTest() override {
    // Holders go first, so that no pin outlives the handle it names.
    for (CObjRef& ref : holders) {
      if (ref) static_cast<Holder*>(ref.Handle()->Current())->held.clear();
    }
  }
  CObjRef Own(Sample* object) {
    CObjRef ref = TakeCreation(object);
    ref.Handle()->SetOwner(&owner);
    return ref;
  }
  Holder* HolderOf(const CObjRef& ref) { return static_cast<Holder*>(ref.Handle()->Current()); }
  // root holds a and b, a holds c.
  void BuildGraph() {
    root = Own(new Holder);
    a = Own(new Holder);
    b = Own(new Sample);
    c = Own(new Sample);
    HolderOf(root)->Hold(a);
    HolderOf(root)->Hold(b);
    HolderOf(a)->Hold(c);
    holders = {root, a};
  }
  // By default the objects count as part of the stored version; passing storedVersion 0 puts them
  // outside it, which changes how an unreachable object is repaired.
  uint16_t Recount(bool repair, uint32_t storedVersion = 1, uint16_t passFlags = 0, std::string* report = nullptr) {
    CRecountPass settings;
    settings.root = &root;
    settings.repair = repair;
    settings.storedVersion = storedVersion;
    settings.passFlags = passFlags;
    settings.report = report;
    CObjectIdIndex* indexes[] = {&manager.Index()};
    return RecountReferences(indexes, settings);
  }
  std::vector<int32_t> Counts() {
    std::vector<int32_t> counts;
    for (CObjRef* r : {&root, &a, &b, &c}) counts.push_back(r->Handle()->Current()->StoredCount());
    return counts;
  }

  // The history and the owner outlive the manager, whose teardown deletes
  // the handles that still name them.
  RecordingHistory history{false};
  TestOwner owner{&history};
  CObjectManager manager;
  // Declared after the manager, so these references are gone before the manager deletes the
  // handles.
  CObjRef root, a, b, c;
  std::vector<CObjRef> holders;
};

TEST_F(RecountTest, IntactGraphAnswersZeroAndKeepsEveryCount) {
  BuildGraph();
  std::vector<int32_t> before = Counts();
  // Every object starts at 1 and gains 1 for each holder. Nothing holds the root, so it stays at
  // 1, while a, b and c have one holder each and stand at 2.
  EXPECT_EQ(before, (std::vector<int32_t>{1, 2, 2, 2}));
  EXPECT_EQ(Recount(false), 0);
  EXPECT_EQ(Recount(true), 0);
  EXPECT_EQ(Counts(), before);
}

TEST_F(RecountTest, RootWithAParentExpectsTwo) {
  BuildGraph();
  CRecountPass settings;
  settings.root = &root;
  // The parent lies outside the walk, so its reference has to be announced: the root is then
  // expected at 1 plus 1 for the parent.
  settings.rootHasParent = true;
  CObjectIdIndex* indexes[] = {&manager.Index()};
  EXPECT_EQ(RecountReferences(indexes, settings), kRecountCountDiffers);  // stored count still 1
  root.Handle()->Current()->SetRefCount(2);                               // the parent's reference
  EXPECT_EQ(RecountReferences(indexes, settings), 0);
}

TEST_F(RecountTest, WrongStoredCountIsRepaired) {
  BuildGraph();
  // A stale stored count, as a file can carry it: the handle counted it too.
  a.Handle()->Current()->SetRefCount(3);
  a.Handle()->AddRef();
  uint32_t handleCount = a.Handle()->RefCount();
  EXPECT_EQ(Recount(false), kRecountCountDiffers);
  EXPECT_EQ(a.Handle()->Current()->StoredCount(), 3);
  // The answer names what was found, even though it has been repaired by then; only the next call
  // answers 0.
  EXPECT_EQ(Recount(true), kRecountCountDiffers);
  EXPECT_EQ(a.Handle()->Current()->StoredCount(), 2);
  EXPECT_EQ(a.Handle()->RefCount(), handleCount - 1);
  EXPECT_EQ(Recount(true), 0);
}

TEST_F(RecountTest, UnreachableObjectOutsideTheStoredVersionBecomesATombstone) {
  BuildGraph();
  CObjRef orphan = Own(new Sample(9));
  EXPECT_EQ(manager.CheckAll(nullptr, IntegrityRepair::kReportOnly), 1);
  EXPECT_EQ(Recount(false), kRecountUnreachable);
  EXPECT_EQ(orphan.Handle()->Current()->StoredCount(), 1);
  EXPECT_FALSE(orphan.Handle()->Current()->IsTombstone());

  // Outside the stored version the object may still be needed by an older state, so it is kept as
  // the version below a tombstone and its value 9 can still be read.
  EXPECT_EQ(Recount(true, /*storedVersion=*/0), kRecountUnreachable);
  CPersistentObject* newest = orphan.Handle()->GetNewestVersion();
  ASSERT_TRUE(newest->IsTombstone());
  EXPECT_EQ(newest->EntryNumber(), history.State().currentEntryNumber);
  EXPECT_EQ(static_cast<Sample*>(newest->OlderVersion())->value, 9);
  EXPECT_EQ(Recount(true, 0), 0);
}

TEST_F(RecountTest, UnreachableObjectOfTheStoredVersionIsReleased) {
  BuildGraph();
  int live = Sample::live;
  CObjRef orphan = Own(new Sample(9));
  CObjectId id = orphan.Handle()->Id();
  // With a stored count of 2 the orphan looks referenced and would stay alive by itself. Only the
  // walk from the root shows that the second reference does not exist.
  orphan.Handle()->Current()->SetRefCount(2);  // claims a stored reference that is gone
  orphan.Clear();                              // ... which holds the handle's count
  EXPECT_EQ(Sample::live, live + 1);
  // Within the stored version the repair leaves no tombstone: the object is deleted and the
  // manager no longer finds its id.
  EXPECT_EQ(Recount(true, 1), kRecountUnreachable);
  EXPECT_EQ(Sample::live, live);
  EXPECT_EQ(manager.FindHandle(id), nullptr);
}

TEST_F(RecountTest, ReferencedTombstoneGivesItsReferencesToTheOlderVersion) {
  // The fixture's history does not record, so it would keep no older version under the tombstone.
  // This one records, and its owner uses the same manager so that the recount sees the objects.
  RecordingHistory stamping;
  TestOwner stampingOwner(&stamping);
  stampingOwner.manager = &manager;
  CObjRef dropped = TakeCreation(new Sample(1));
  CObjectHandle* handle = dropped.Handle();
  handle->SetOwner(&stampingOwner);
  stamping.AddEntry();
  static_cast<Sample*>(handle->Current())->SetValue(2);
  dropped.Release();
  ASSERT_TRUE(handle->Current()->IsTombstone());

  root = TakeCreation(new Holder);
  root.Handle()->SetOwner(&stampingOwner);
  holders = {root};
  // A borrowed reference names the handle without counting it, so the only new reference to the
  // tombstone is the one that Hold makes.
  CObjRef view(CObjRef(), CObjRef::kBorrow);
  view.SetBorrowed(handle);
  HolderOf(root)->Hold(view);  // a stored reference to what is now a tombstone
  view.Clear();

  EXPECT_EQ(Recount(false), kRecountLiveTombstone);
  EXPECT_EQ(Recount(true), kRecountLiveTombstone);
  CPersistentObject* current = handle->GetObject();
  ASSERT_FALSE(current->IsTombstone());
  // The older version is current again, with 1 to start from and 1 for the root's hold.
  EXPECT_EQ(current->StoredCount(), 2);
  // Settled: stored count minus one, no plain references.
  EXPECT_EQ(handle->RefCount(), 1u);
  EXPECT_EQ(Recount(true), 0);
  // The hold is dropped before its target is deleted, and holders is emptied so that the fixture's
  // destructor does not visit a released root. Both handles must be gone by the end of the test,
  // because their owner and history are locals that the manager outlives.
  HolderOf(root)->held.clear();
  holders.clear();
  root.Release();
  delete handle;
}

TEST_F(RecountTest, MissingObjectIsReportedWhenAsked) {
  BuildGraph();
  // Without a stream the object cannot be loaded, so the handle stays in the index with an id and
  // no object.
  owner.stream = nullptr;
  CObjectHandle* missing = manager.FindOrCreateHandle(CObjectId{0x3A2B1C0D, 1}, &owner);
  (void)missing;
  std::string report;
  EXPECT_EQ(Recount(false, 1, kRecountPassReportMissing, &report) & kRecountProblem, kRecountProblem);
  // The literal is split because a hexadecimal escape takes in all hex digits that follow it, and
  // the id begins with such digits. The id is printed as four digits for the number 1, then eight
  // for 0x3A2B1C0D.
  EXPECT_EQ(report, std::string("OBJECT NOT FOUND\r\n\x01") + "00013a2b1c0d\r\n\r\n");
  report.clear();
  Recount(false, 1, 0, &report);
  EXPECT_TRUE(report.empty());
}

}  // namespace
}  // namespace scx
