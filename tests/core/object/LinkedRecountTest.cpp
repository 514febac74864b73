// The reference recount over a structure of every linked and holder class:
// the counts the structure keeps are the ones the recount finds.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ContainerList.h"
#include "core/object/Holders.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectManager.h"
#include "core/object/RefSet.h"
#include "core/object/ReferenceRecount.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

class Branch : public CNamedTreeObject {
 public:
  uint16_t GetClassId() const override { return 220; }
};

// The root: embeds a list, a chain, a reference set and a notifier list,
// and pins a holder of each kind.
class Root : public CPersistentObject {
 public:
  uint16_t GetClassId() const override { return 221; }
  void CountReferences(CRecountWorkList& work) override {
    list.CountReferences(work);
    CountPinnedReference(chain.FirstRef(), work);
    set.CountReferences(work);
    notifiers.CollectRefs(work);
    for (const CPinnedObjRef& pin : pins) CountPinnedReference(pin, work);
  }
  CObjectList list{this};
  CObjectChain chain{this};
  CRefSet set{this};
  CNotifyList notifiers{this};
  std::vector<CPinnedObjRef> pins;
};

class LinkedRecountTest : public ::testing::Test {
 protected:
  LinkedRecountTest() {
    owner.manager = &manager;
    InstallTombstoneFactory();
  }
  template <typename T>
  T* Own(T* object) {
    made.push_back(TakeCreation(object));
    made.back().Handle()->SetOwner(&owner);
    return object;
  }
  std::vector<int32_t> Counts() {
    std::vector<int32_t> counts;
    manager.Index().ForEach([&](CObjectHandle* handle) {
      counts.push_back(handle->Current() ? handle->Current()->StoredCount() : -1);
      return false;
    });
    return counts;
  }

  RecordingHistory history{false};
  TestOwner owner{&history};
  CObjectManager manager;
  std::vector<CObjRef> made;
};

TEST_F(LinkedRecountTest, StructureOfEveryClassRecountsToItsOwnCounts) {
  Root* root = Own(new Root);
  Sample* target = Own(new Sample);
  Sample* second = Own(new Sample);
  root->pins.emplace_back(target->Handle());

  // List and chain of holds, a tree with children, a named child.
  root->list.Append(Own(new CHold(target->Handle())));
  root->list.Append(Own(new CHold(second->Handle())));
  root->chain.PushFront(Own(new CHold(target->Handle())));
  Branch* tree = Own(new Branch);
  root->list.Append(tree);
  tree->AppendChild(Own(new Branch));
  Branch* named = Own(new Branch);
  tree->AppendChild(named);
  named->SetName("named child");

  // Holders of every kind.
  auto* listHolder = Own(new CListHolder);
  listHolder->List().Append(Own(new CHold(second->Handle())));
  auto* refHolder = Own(new CRefHolder);
  refHolder->SetHeld(second->Handle());
  auto* containers = Own(new CContainerList(target->Handle()));
  containers->Elements().Append(Own(new CHold(second->Handle())));
  auto* notes = Own(new CNoteContainerList(target->Handle(), 3));
  for (CPersistentObject* holder : std::initializer_list<CPersistentObject*>{listHolder, refHolder, containers, notes})
    root->pins.emplace_back(holder->Handle());

  // A reference set in its list form, notifiers.
  root->set.Add(target->Handle());
  root->set.Add(second->Handle());
  root->notifiers.Add(target->Handle(), &CAnchorableObject::OnAnchorTextChanged);
  root->notifiers.Add(second->Handle(), nullptr);

  CObjRef rootRef = made.front();
  made.erase(made.begin() + 1, made.end());  // only the structure holds the rest now
  std::vector<int32_t> before = Counts();
  ASSERT_GT(before.size(), 15u);

  for (bool repair : {false, true}) {
    CRecountPass settings;
    settings.root = &rootRef;
    settings.repair = repair;
    settings.storedVersion = 1;
    CObjectIdIndex* indexes[] = {&manager.Index()};
    EXPECT_EQ(RecountReferences(indexes, settings), 0) << repair;
    EXPECT_EQ(Counts(), before) << repair;
  }
}

}  // namespace
}  // namespace scx
