// The piece pool's lists: purging what only a list holds, one list a call
// or all at once, and list holders from damaged files.
#include <gtest/gtest.h>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/PiecePool.h"

namespace scx {
namespace {

// Links a new list element at the front of the pool's list; the answer's
// count keeps it held besides the list.
CObjRef AddElement(CPiecePool& pool, int list) {
  CObjRef element = CHold::Create(nullptr);
  CListHolder::AddItem(CObjRef(pool.List(list).Get()), CLinkedObject::Of(element.Handle()));
  return element;
}

size_t ListLength(const CPiecePool& pool, int list) {
  auto* holder = dynamic_cast<CRefHolder*>(pool.List(list).Get()->GetObject());
  size_t n = 0;
  for (CLinkedObject* at = holder ? CLinkedObject::Of(holder->Held()) : nullptr; at; at = at->NextLinked()) ++n;
  return n;
}

TEST(PiecePoolTest, RotatingPurgeUnlinksOnePieceACall) {
  CPiecePool pool;
  for (int list = 0; list < CPiecePool::kListCount; ++list) AddElement(pool, list);
  for (int call = 0; call < CPiecePool::kListCount; ++call) {
    EXPECT_EQ(pool.PurgeCursor(), call);
    EXPECT_EQ(pool.Purge(CPiecePool::PurgeScope::kStep), 0) << call;
    EXPECT_EQ(ListLength(pool, call), 0u);
    if (call + 1 < CPiecePool::kListCount) {
      EXPECT_EQ(ListLength(pool, call + 1), 1u);
    }
  }
  EXPECT_EQ(pool.Purge(CPiecePool::PurgeScope::kStep), 1);
}

TEST(PiecePoolTest, PurgeKeepsPiecesHeldElsewhere) {
  CPiecePool pool;
  CObjRef held = AddElement(pool, 12);
  AddElement(pool, 12);
  AddElement(pool, 12);
  held.Handle()->AddRef();  // a holder besides the list
  CObjRef keep;
  keep.AttachPointer(held.Handle());
  held.Release();
  EXPECT_EQ(ListLength(pool, 12), 3u);
  EXPECT_EQ(pool.PurgeList(12, CPiecePool::PurgeScope::kStep), 1);
  EXPECT_EQ(ListLength(pool, 12), 2u);
  EXPECT_EQ(pool.Purge(CPiecePool::PurgeScope::kAll), 1);
  EXPECT_EQ(ListLength(pool, 12), 1u);
  EXPECT_EQ(pool.PurgeCursor(), 0);
  EXPECT_EQ(pool.PurgeList(12, CPiecePool::PurgeScope::kAll), 0);

  // Releasing the lists drops the piece whoever holds it.
  pool.ReleaseLists();
  EXPECT_EQ(ListLength(pool, 12), 0u);
}

TEST(PiecePoolTest, FoundryClearEmptiesEveryList) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  CPiecePool* pool = foundry.OwnPiecePool();
  ASSERT_NE(pool, nullptr);
  CObjRef kept = AddElement(*pool, 3);
  AddElement(*pool, 17);
  foundry.Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
  for (int list = 0; list < CPiecePool::kListCount; ++list)
    if (pool->List(list).Get()) {
      EXPECT_EQ(ListLength(*pool, list), 0u) << list;
    }
}

}  // namespace
}  // namespace scx
