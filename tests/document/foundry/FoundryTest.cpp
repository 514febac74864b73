// The foundry: what a new foundry holds and owns, its lists, its holds and
// object lookup, clearing, unloading and releasing, and its set-up when
// allocations fail.
#include "document/foundry/Foundry.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/history/VersionManager.h"
#include "format/PiecePool.h"
#include "layout/RootLayout.h"
#include "platform/FaultInjection.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::TakeCreation;

// A named object that leaves the foundry list it was put in when it dies,
// as styles and layouts do.
class Listed : public CNamedTreeObject {
 public:
  // A null foundry means the object belongs to no list, so its destructor has nothing to leave.
  Listed(CFoundry* foundry, int list) : foundry_(foundry), list_(list) {}
  ~Listed() override {
    // Only the one list given at construction is left. Entries put into other lists stay there,
    // and the foundry must still exist when the object dies.
    if (foundry_) foundry_->RemoveFromList(list_, SelfRef());
  }
  uint16_t GetClassId() const override { return 209; }

 private:
  CFoundry* foundry_;
  int list_;
};

// Takes a reference to a new object and then makes the foundry the owner of its handle, which is
// the owner OwnedBy compares against.
CObjRef Bound(CPersistentObject* object, CFoundry& foundry) {
  CObjRef ref = TakeCreation(object);
  ref.Handle()->SetOwner(&foundry);
  return ref;
}

// An empty reference counts as not owned, and the null check comes first so that Owner() is never
// asked of a null handle.
bool OwnedBy(const CPinnedObjRef& ref, CFoundry& foundry) { return ref.Get() && ref.Get()->Owner() == &foundry; }

class FoundryTest : public ::testing::Test {
 protected:
  FoundryTest() { InitAtomTable(); }
};

// Init with no owning document must build everything itself: its own object manager, history and
// piece pool, and one object in each fixed holder.
TEST_F(FoundryTest, NewFoundryWithoutOwnerHoldsAndOwnsItsStructure) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  EXPECT_NE(foundry.GetObjectManager(), nullptr);
  ASSERT_NE(foundry.GetVersionManager(), nullptr);
  EXPECT_TRUE(foundry.OwnsVersionManager());
  // The new foundry is the history's one user. A division that borrows the history leaves this
  // count alone, as the division test checks.
  EXPECT_EQ(foundry.GetVersionManager()->Uses(), 1u);
  ASSERT_NE(foundry.OwnPiecePool(), nullptr);
  EXPECT_EQ(foundry.GetPiecePool(), foundry.OwnPiecePool());
  for (int i = 0; i < CPiecePool::kListCount; ++i) EXPECT_TRUE(OwnedBy(foundry.OwnPiecePool()->List(i), foundry));
  ASSERT_TRUE(OwnedBy(foundry.RootLayout(), foundry));
  EXPECT_NE(dynamic_cast<CRootLayout*>(foundry.RootLayout().Get()->GetObject()), nullptr);
  for (int i = 0; i < CFoundry::kStyleListCount; ++i) {
    ASSERT_TRUE(OwnedBy(foundry.StyleListRef(i), foundry)) << i;
    // A style list is the same kind of object as the root layout, here without children.
    auto* list = dynamic_cast<CRootLayout*>(foundry.StyleListRef(i).Get()->GetObject());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Children().IsEmpty());
  }
  for (int i = 0; i < CFoundry::kDefaultHolderCount; ++i) {
    ASSERT_TRUE(OwnedBy(foundry.DefaultHolder(i), foundry)) << i;
    // Each default holder has its object from the start, but that object does not name anything
    // yet.
    auto* holder = dynamic_cast<CObjectRef*>(foundry.DefaultHolder(i).Get()->GetObject());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Held(), nullptr);
  }
  for (const CPinnedObjRef* ref : std::initializer_list<const CPinnedObjRef*>{
           &foundry.HoldList(), &foundry.MarkerListHolder(), &foundry.TextStyleList(), &foundry.BookmarkTable(),
           &foundry.UniqueNameTable(), &foundry.DirtBagList(), &foundry.OutlineSequenceList(),
           &foundry.DependencyRecordList(), &foundry.LayoutChainEnd(0), &foundry.LayoutChainEnd(1),
           &foundry.EndnoteManager().HolderRef(), &foundry.SectionManager().HolderRef(), &foundry.BulletSchemes().Holder()}) {
    EXPECT_TRUE(OwnedBy(*ref, foundry));
  }
  EXPECT_EQ(foundry.GetListingFilter(), 3);
  EXPECT_EQ(foundry.GetClickHereCounter(), 0u);
  EXPECT_EQ(foundry.GetDocumentRef().Handle(), nullptr);
}

// InitFromTemplate is called on the template and sets up the foundry passed to it. The filter
// value is carried over, while the object manager, the history and the root layout are the
// target's own.
TEST_F(FoundryTest, TemplateGivesItsListingFilter) {
  CFoundry templateFoundry;
  ASSERT_EQ(templateFoundry.Init(nullptr), FoundryInitStatus::kOk);
  templateFoundry.SetListingFilter(CFoundry::kListMarked);
  CFoundry target;
  ASSERT_EQ(templateFoundry.InitFromTemplate(target, nullptr), FoundryInitStatus::kOk);
  EXPECT_EQ(target.GetListingFilter(), CFoundry::kListMarked);
  EXPECT_EQ(target.GetClickHereCounter(), 0u);
  EXPECT_NE(target.GetObjectManager(), templateFoundry.GetObjectManager());
  EXPECT_NE(target.GetVersionManager(), templateFoundry.GetVersionManager());
  EXPECT_TRUE(OwnedBy(target.RootLayout(), target));
}

TEST_F(FoundryTest, ListsKeepOneEntryPerAddAndLoseDeadObjects) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef a = Bound(new Listed(&foundry, CFoundry::kTextStyleList), foundry);
  CObjRef b = Bound(new Listed(&foundry, CFoundry::kLayoutList), foundry);
  // Adding an object already in the list returns its existing entry, so two calls leave a count of
  // 1. AppendToList below does not look for one: the same object twice gives two different entries
  // and a count of 2.
  EXPECT_EQ(foundry.AddToList(CFoundry::kTextStyleList, a), foundry.AddToList(CFoundry::kTextStyleList, a));
  EXPECT_EQ(foundry.GetList(CFoundry::kTextStyleList)->Count(), 1u);
  EXPECT_NE(foundry.AppendToList(CFoundry::kLayoutList, b), foundry.AppendToList(CFoundry::kLayoutList, b));
  EXPECT_EQ(foundry.GetList(CFoundry::kLayoutList)->Count(), 2u);

  CObjRef c = Bound(new Listed(&foundry, CFoundry::kTextStyleList), foundry);
  foundry.AddToList(CFoundry::kTextStyleList, c);
  // New entries go in front.
  EXPECT_EQ(foundry.NextInList(CFoundry::kTextStyleList, CObjRef()).Handle(), c.Handle());
  // The list now runs c, a. An empty reference asks for the first entry, the last entry has no
  // successor, and b, which is only in the layout list, gives an empty answer as well.
  EXPECT_EQ(foundry.NextInList(CFoundry::kTextStyleList, c).Handle(), a.Handle());
  EXPECT_TRUE(foundry.NextInList(CFoundry::kTextStyleList, a).IsEmpty());
  EXPECT_TRUE(foundry.NextInList(CFoundry::kTextStyleList, b).IsEmpty());
  // List numbers run from 1 to kListCount, so 0 and 14 lie just outside. Adding there returns
  // null, and removing there changes nothing.
  EXPECT_EQ(foundry.AddToList(0, a), nullptr);
  EXPECT_EQ(foundry.AddToList(14, a), nullptr);
  EXPECT_EQ(foundry.AppendToList(0, a), nullptr);
  EXPECT_EQ(foundry.AppendToList(14, a), nullptr);
  // An empty reference gets no entry from either call.
  EXPECT_EQ(foundry.AddToList(CFoundry::kTextStyleList, CObjRef()), nullptr);
  EXPECT_EQ(foundry.AppendToList(CFoundry::kLayoutList, CObjRef()), nullptr);
  foundry.RemoveFromList(0, a);
  foundry.RemoveFromList(14, a);
  EXPECT_EQ(foundry.GetList(CFoundry::kTextStyleList)->Count(), 2u);
  // The last list is one of them.
  ASSERT_NE(foundry.AppendToList(CFoundry::kListCount, a), nullptr);
  foundry.RemoveFromList(CFoundry::kListCount, a);
  EXPECT_TRUE(foundry.GetList(CFoundry::kListCount)->IsEmpty());
  // The object was never put in this list, so the removal finds nothing to take out and must
  // simply return.
  foundry.RemoveFromList(CFoundry::kCellStyleList, a);

  // This was the last reference to c, so the object dies and its destructor takes it out of the
  // list: the count goes from 2 to 1.
  c.Release();
  EXPECT_EQ(foundry.GetList(CFoundry::kTextStyleList)->Count(), 1u);
  // b was appended twice but dies once, so that single removal has to take out both entries for
  // the list to end empty.
  b.Release();
  EXPECT_TRUE(foundry.GetList(CFoundry::kLayoutList)->IsEmpty());
  // The object a is still alive here. Its destructor runs later and asks for removal from a list
  // that no longer holds it.
  foundry.ClearLists();
  EXPECT_TRUE(foundry.GetList(CFoundry::kTextStyleList)->IsEmpty());
}

// FindObject takes two kinds of key: a \x01 byte followed by an object id in hex digits, or a
// plain name looked up among the objects given to AddNamedObject.
TEST_F(FoundryTest, FindObjectByIdTextAndByName) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef target = Bound(new CRefHolder, foundry);
  CObjectManager* manager = foundry.GetObjectManager();
  // The handle leaves the manager's index before its id changes and is inserted again afterwards.
  // Changed in place, it would stay filed under the old id and the lookup by the new one would
  // miss it.
  manager->UnregisterHandle(target.Handle());
  target.Handle()->SetId(CObjectId{0x12345678, 2});
  manager->IndexInsert(target.Handle());
  manager->AppendLoaded(target.Handle());

  // Built without a foundry, these two are not in any numbered list; only AddNamedObject below
  // makes them findable.
  CObjRef named = Bound(new Listed(nullptr, 0), foundry);
  static_cast<Listed*>(named.Handle()->GetObject())->SetName("Heading");
  CObjRef unnamed = Bound(new Listed(nullptr, 0), foundry);
  foundry.AddNamedObject(named);
  foundry.AddNamedObject(unnamed);

  struct Case {
    const char* key;
    CObjectHandle* found;
  };
  // In the first key 0002 is the id's second value and 12345678 its first. With 0001 in front no
  // object matches, and a key with no digits, too few digits or non-hex characters finds nothing.
  // Names match by case, and a null key finds the listed object that has no name. The literals are
  // split after \x01 because a hex escape would swallow the hex digits that follow it.
  const Case cases[] = {
      {"\x01"
       "000212345678",
       target.Handle()},
      {"\x01"
       "000112345678",
       nullptr},
      {"\x01", nullptr},
      {"\x01zz", nullptr},
      {"\x01"
       "00021234567",
       nullptr},
      {"\x01"
       "0002123456zz",
       nullptr},
      {"Heading", named.Handle()},
      {"heading", nullptr},
      {"Missing", nullptr},
      {nullptr, unnamed.Handle()},
  };
  for (const Case& c : cases) {
    CObjRef found = foundry.FindObject(c.key);
    // The message skips the key's first byte, which is unprintable in the id keys, so a plain name
    // shows without its first letter. A null key gets its own text, since it cannot be offset or
    // printed.
    EXPECT_EQ(found.Handle(), c.found) << (c.key ? c.key + 1 : "(null)");
  }
  // Looking up a name no object has leaves the atom table as it was.
  EXPECT_EQ(FindAtom("Missing"), kNoAtom);
  // The object is still alive and still has its name; leaving the list is enough to make it
  // unfindable.
  foundry.RemoveNamedObject(named);
  EXPECT_TRUE(foundry.FindObject("Heading").IsEmpty());
}

// Runs once with the flag clear and once with it set, so that Clear and Release are seen neither
// to drop the flag nor to leave it switched on.
TEST_F(FoundryTest, ClearKeepsTheOwnersReportFlag) {
  for (uint32_t flags : {0u, CDocument::kFlagReportChanges}) {
    CObjRef document = TakeCreation(new CDocument(flags));
    auto* owner = static_cast<CDocument*>(document.Handle()->GetObject());
    {
      // The inner scope ends the foundry before the document that owns it.
      CFoundry foundry;
      ASSERT_EQ(foundry.Init(owner), FoundryInitStatus::kOk);
      EXPECT_EQ(document.Handle()->Owner(), &foundry);
      EXPECT_EQ(owner->ListHolder().Get()->Owner(), &foundry);
      EXPECT_EQ(foundry.GetDocumentRef().Handle(), document.Handle());
      // Keeping the structure means the root layout is still present and owned after the clear.
      foundry.Clear(owner, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
      EXPECT_EQ(owner->GetFlags(), flags);
      EXPECT_TRUE(OwnedBy(foundry.RootLayout(), foundry));
      CObjectManager* manager = foundry.GetObjectManager();
      foundry.Release(owner);
      EXPECT_EQ(owner->GetFlags(), flags);
      // The document's manager goes with the document.
      EXPECT_EQ(foundry.GetObjectManager(), manager);
      // The document outlives this foundry, so both of its links to it are cut before the manager
      // is destroyed and the foundry goes out of scope.
      owner->SetOwnerFoundry(nullptr);
      owner->SetHolderOwner(nullptr);
      foundry.DestroyObjectManager();
    }
  }
}

// A division created to take its data from its owner makes neither a pool nor a history. Both
// lookups lead to the root document's foundry, which therefore has to be set up first.
TEST_F(FoundryTest, DivisionWithoutPoolUsesItsDataOwnersPool) {
  CObjRef root = TakeCreation(new CDocument());
  auto* rootDocument = static_cast<CDocument*>(root.Handle()->GetObject());
  CObjRef division = TakeCreation(new CDocument(CDocument::kFlagTakesDataFromOwner, root));
  auto* divisionDocument = static_cast<CDocument*>(division.Handle()->GetObject());
  {
    CFoundry rootFoundry;
    ASSERT_EQ(rootFoundry.Init(rootDocument), FoundryInitStatus::kOk);
    CFoundry divisionFoundry;
    ASSERT_EQ(divisionFoundry.Init(divisionDocument), FoundryInitStatus::kOk);
    EXPECT_EQ(divisionFoundry.OwnPiecePool(), nullptr);
    EXPECT_EQ(divisionFoundry.GetPiecePool(), rootFoundry.OwnPiecePool());
    EXPECT_EQ(divisionFoundry.FindPiecePoolOwner(), &rootFoundry);
    EXPECT_EQ(divisionFoundry.GetVersionManager(), rootFoundry.GetVersionManager());
    EXPECT_FALSE(divisionFoundry.OwnsVersionManager());
    // The division uses the history without being counted as a user.
    EXPECT_EQ(rootFoundry.GetVersionManager()->Uses(), 1u);
    EXPECT_EQ(divisionDocument->GetRootDocument(), rootDocument);

    // The division is taken down first, because the pool and history it uses belong to the root
    // foundry.
    divisionFoundry.Release(divisionDocument);
    divisionDocument->SetOwnerFoundry(nullptr);
    divisionDocument->SetHolderOwner(nullptr);
    divisionFoundry.DestroyObjectManager();
    rootFoundry.Release(rootDocument);
    rootDocument->SetOwnerFoundry(nullptr);
    rootDocument->SetHolderOwner(nullptr);
    rootFoundry.DestroyObjectManager();
  }
}

// Fills every list and holder the foundry keeps.
void Fill(CFoundry& foundry) {
  CObjRef named = Bound(new Listed(&foundry, CFoundry::kTextStyleList), foundry);
  static_cast<Listed*>(named.Handle()->GetObject())->SetName("Kept");
  foundry.AddNamedObject(named);
  // One object goes into every list, but its destructor leaves only the text-style list. The
  // entries in the others are there for the foundry's own teardown to deal with.
  for (int list = 1; list <= CFoundry::kListCount; ++list) foundry.AddToList(list, named);
  for (const CPinnedObjRef* holder : std::initializer_list<const CPinnedObjRef*>{
           &foundry.MarkerListHolder(), &foundry.TextStyleList(), &foundry.BookmarkTable(), &foundry.UniqueNameTable(),
           &foundry.DirtBagList(), &foundry.OutlineSequenceList(), &foundry.EndnoteManager().HolderRef(),
           &foundry.SectionManager().HolderRef(), &foundry.BulletSchemes().Holder()}) {
    // Each list holder gets its own element, and each element holds the same named object, so that
    // object is reached by many paths when the foundry is emptied.
    CObjRef element = Bound(new CHold(named.Handle()), foundry);
    CListHolder::AddItem(CObjRef(holder->Get()), CLinkedObject::Of(element.Handle()));
  }
  for (int i = 0; i < CFoundry::kDefaultHolderCount; ++i)
    static_cast<CObjectRef*>(foundry.DefaultHolder(i).Get()->GetObject())->SetHeld(named.Handle());
  for (int i = 0; i < CFoundry::kStyleListCount; ++i) {
    // These children are in no numbered list, so only the tree they are appended to leads to them.
    CObjRef child = Bound(new Listed(nullptr, 0), foundry);
    static_cast<CRootLayout*>(foundry.StyleListRef(i).Get()->GetObject())
        ->AppendChild(static_cast<CTreeObject*>(child.Handle()->GetObject()));
  }
  CObjRef layout = Bound(new Listed(nullptr, 0), foundry);
  static_cast<CRootLayout*>(foundry.RootLayout().Get()->GetObject())
      ->AppendChild(static_cast<CTreeObject*>(layout.Handle()->GetObject()));
  // A foundry that takes its data from its owner has no pool of its own to fill.
  if (CPiecePool* pool = foundry.OwnPiecePool()) {
    for (int i = 0; i < CPiecePool::kListCount; ++i) {
      CObjRef piece = Bound(new CHold(nullptr), foundry);
      CListHolder::AddItem(CObjRef(pool->List(i).Get()), CLinkedObject::Of(piece.Handle()));
    }
  }
  CObjRef document = Bound(new CDocument(), foundry);
  foundry.AddDocument(document);
}

TEST_F(FoundryTest, FilledFoundryIsReleasedWhole) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  Fill(foundry);
  // Fill's local references are gone by now, so the object is found only because what Fill stored
  // keeps it alive.
  EXPECT_FALSE(foundry.FindObject("Kept").IsEmpty());
  foundry.Release(nullptr);
  // Without an owning document, Release destroys the object manager too. With one, the manager
  // stays until DestroyObjectManager is called.
  EXPECT_EQ(foundry.GetObjectManager(), nullptr);
}

// Unload already empties the fixed holders, so the Release that follows has to cope with
// references that are no longer set.
TEST_F(FoundryTest, FilledFoundryIsUnloadedWhole) {
  CObjRef document = TakeCreation(new CDocument());
  auto* owner = static_cast<CDocument*>(document.Handle()->GetObject());
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(owner), FoundryInitStatus::kOk);
  Fill(foundry);
  foundry.Unload(owner);
  EXPECT_TRUE(foundry.RootLayout().IsEmpty());
  EXPECT_TRUE(foundry.HoldList().IsEmpty());
  foundry.Release(owner);
  owner->SetOwnerFoundry(nullptr);
  owner->SetHolderOwner(nullptr);
  foundry.DestroyObjectManager();
}

TEST_F(FoundryTest, ForgottenFoundryLeavesItsObjectsToTheStore) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  Fill(foundry);
  // ForgetAll empties the foundry's references first, so the teardown of the store below does not
  // leave them pointing at deleted handles. The foundry itself must still exist then, because the
  // named object's destructor calls back into it.
  foundry.ForgetAll();
  EXPECT_TRUE(foundry.RootLayout().IsEmpty());
  // The store is torn down: every handle and its object goes with it.
  foundry.GetObjectManager()->DeleteAllHandles();
  foundry.Release(nullptr);
}

// Each round fails a later allocation in a new foundry, which is then destroyed however far Init
// got. The loop ends when Init finishes without reaching the nth allocation.
TEST_F(FoundryTest, InitReportsEachFailedAllocation) {
  for (uint64_t nth = 1;; ++nth) {
    CFoundry foundry;
    FoundryInitStatus status;
    uint64_t hits;
    {
      // The fault covers Init alone, and the hit count is read while it is still in force; the
      // checks and the foundry's destructor run without it.
      platform::ScopedFault fault(platform::Fault::kAllocation, nth);
      status = foundry.Init(nullptr);
      hits = platform::FaultHitCount(platform::Fault::kAllocation);
    }
    if (hits == 0) {
      EXPECT_EQ(status, FoundryInitStatus::kOk);
      // Rounds count from 1, so ending above 4 shows that at least four separate allocations were
      // made to fail.
      EXPECT_GT(nth, 4u);
      break;
    }
    EXPECT_EQ(status, FoundryInitStatus::kOutOfMemory) << nth;
    // Stops the loop if the fault is still being hit after many rounds.
    ASSERT_LT(nth, 100u);
  }
}

TEST_F(FoundryTest, DirtBagsAreListedNewestFirstAndFoundByName) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef first = foundry.NewDirtBag();
  CObjRef second = foundry.NewDirtBag();
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_EQ(first.Handle()->Owner(), &foundry);
  dynamic_cast<CNamedTreeObject*>(first.Handle()->GetObject())->SetName("Old");
  // An empty reference asks for the newest bag, and each bag leads to the one made before it.
  EXPECT_EQ(foundry.NextDirtBag(CObjRef()), second);
  EXPECT_EQ(foundry.NextDirtBag(second), first);
  EXPECT_TRUE(foundry.NextDirtBag(first).IsEmpty());
  EXPECT_EQ(foundry.FindDirtBag("Old"), first);
  EXPECT_TRUE(foundry.FindDirtBag("None").IsEmpty());
  // The local reference keeps the bag alive, so it is the removal and not the object's death that
  // takes it off the list.
  foundry.RemoveDirtBag(second);
  EXPECT_EQ(foundry.NextDirtBag(CObjRef()), first);
}

}  // namespace
}  // namespace scx
