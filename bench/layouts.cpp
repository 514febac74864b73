// Layouts are made, chained into their foundry's chain of all layouts and
// added under one parent in one layer, so that the time a layout takes
// shows when the place a child goes to costs a walk of its siblings; and
// invalidation with layout tracking off, at three depths, since every
// report first asks every ancestor whether it is suspended; and layout
// pieces of each kind written as records and read back, so that a cost per
// piece that grows with their number shows; a style re-applied to 10^2 to
// 10^4 layouts based on it, whose time per dependent should stay flat;
// a setting read through a chain of eight styles against an own value;
// and a division's list entries counted over chains of paragraph hints,
// whose cost per hint should not grow with the chain.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/LayoutPieces.h"
#include "layout/PageLayout.h"
#include "layout/StyledLayout.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/ParaHint.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

class BenchLayout : public CBaseLayout {
 public:
  uint16_t GetClassId() const override { return 204; }
};

struct Document {
  Document() {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    top = CDocument::Create();
    doc = CDocument::FromRef(top);
    doc->Init();
  }
  ~Document() { doc->ReleaseOwnData(); }
  CAppDefaults defaults;
  CObjRef top;
  CDocument* doc = nullptr;
};

void BM_MakeChainAndAddUnderOneParent(benchmark::State& state) {
  Document document;
  CFoundry& foundry = *document.doc->GetFoundry();
  const auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    CPinnedObjRef first, last;
    CWeakObjectRef::CreateInto(first);
    CWeakObjectRef::CreateInto(last);
    CObjRef parent = CreateLayout<BenchLayout>();
    parent.Handle()->SetOwner(&foundry);
    CBaseLayout* top = CBaseLayout::Of(parent.Handle());
    for (size_t i = 0; i < count; ++i) {
      CObjRef made = CreateLayout<BenchLayout>();
      made.Handle()->SetOwner(&foundry);
      CBaseLayout* layout = CBaseLayout::Of(made.Handle());
      layout->LinkIntoDocumentChain(first, last);
      top->AddChild(layout, nullptr, false, 1);
    }
    state.PauseTiming();
    if (CBaseLayout* child = CBaseLayout::Of(top->Children().FirstHandle())) top->RemoveChildren(child, nullptr, false);
    parent = CObjRef();
    first.ReleaseIfSet();
    last.ReleaseIfSet();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_MakeChainAndAddUnderOneParent)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CountListEntries(benchmark::State& state) {
  Document document;
  CDocument* division = document.doc->FirstChild();
  CListIterator* iterator = division->GetDivisionCursorEntry();
  CListCursor* cursor = iterator->Cursor();
  const auto count = static_cast<uint16_t>(state.range(0));
  CObjectHandle* layout = division->GetDivisionInfo()->PageLayout().Get();
  for (uint16_t i = 0; i < count; ++i) {
    CObjRef made = cursor->CreateHint(layout, iterator->Key(), i, CListIterator::kHintWord);
    made.Handle()->SetOwner(division->GetFoundry());
    iterator->Append(*dynamic_cast<CHintBase*>(made.Handle()->GetObject()));
  }
  for (auto _ : state) {
    // From the first hint, so that every count walks the chain (up to the
  // 9999 entries a count reaches).
    uint16_t at = 0;
    iterator->Seek(0, at, false);
    benchmark::DoNotOptimize(iterator->CountEntries());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_CountListEntries)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_InvalidateUntracked(benchmark::State& state) {
  Document document;
  CFoundry& foundry = *document.doc->GetFoundry();
  std::vector<CObjRef> chain;
  for (int64_t i = 0; i < state.range(0); ++i) {
    chain.push_back(CreateLayout<BenchLayout>());
    chain.back().Handle()->SetOwner(&foundry);
    if (i > 0) CBaseLayout::Of(chain[static_cast<size_t>(i - 1)].Handle())->AddChild(CBaseLayout::Of(chain.back().Handle()), nullptr, false, 0);
  }
  CBaseLayout* deepest = CBaseLayout::Of(chain.back().Handle());
  for (auto _ : state) {
    deepest->Invalidate(0x28);
    benchmark::DoNotOptimize(deepest->Flags(CBaseLayout::kThirdFlags));
  }
  for (size_t i = chain.size(); i-- > 1;) CBaseLayout::DetachIfAttached(CBaseLayout::Of(chain[i].Handle()), false);
}
BENCHMARK(BM_InvalidateUntracked)->Arg(1)->Arg(16)->Arg(256);

// Finds a record by its id at once, as the object file's index does (the
// test stream searches its records).
class IndexedStream : public testing::ByteStream {
 public:
  using ByteStream::ByteStream;
  void Index() {
    for (size_t i = 0; i < records.size(); ++i) byId_[records[i].header.id.high] = i;
  }
  void ReadObject(CObjectHandle& handle) override {
    auto it = byId_.find(handle.Id().high);
    if (it == byId_.end()) return;
    OpenRecord(it->second);
    ReadObjectFromRecord(*this, handle);
  }

 private:
  std::unordered_map<uint16_t, size_t> byId_;
};

// Distinct values of each kind.
template <class P>
typename P::Value PieceValue(int i);
template <>
CLayoutGeometry PieceValue<CLayoutGeometryPiece>(int i) {
  CLayoutGeometry value;
  value.width = i;
  return value;
}
template <>
CLayoutScale PieceValue<CLayoutScalePiece>(int i) {
  CLayoutScale value;
  value.percent = i;
  return value;
}
template <>
CLayoutMargins PieceValue<CLayoutMarginsPiece>(int i) {
  CLayoutMargins value;
  value.margins.left = i;
  return value;
}
template <>
CPairArray PieceValue<CLayoutColumnsPiece>(int i) {
  CPairArray value;
  value.SetCount(static_cast<uint16_t>(1 + i % 4));
  value.SetWidth(0, i);
  return value;
}
template <>
CBorderSides PieceValue<CLayoutBorderPiece>(int i) {
  CBorderSides value = DefaultLayoutBorder();
  value.SetWidth(i, kSideTop);
  return value;
}
template <>
CBorderSides PieceValue<CLayoutGutterPiece>(int i) {
  CBorderSides value = DefaultLayoutGutter();
  value.SetCommonWidth(i);
  return value;
}
template <>
CFill PieceValue<CLayoutBackgroundPiece>(int i) {
  CFill value;
  value.First() = CColor(static_cast<uint16_t>(i), 0, 0);
  return value;
}
template <>
CJoinStuff PieceValue<CLayoutJoinPiece>(int i) {
  CJoinStuff value = DefaultLayoutJoin();
  value.SetFirstWord(static_cast<int16_t>(i));
  return value;
}
template <>
CShadowValue PieceValue<CLayoutShadowPiece>(int i) {
  CShadowValue value;
  value.SetOffsets(i, 0);
  return value;
}
template <>
CNumericFormat PieceValue<CLayoutNumericsPiece>(int i) {
  CNumericFormat value;
  value.SetDecimals(static_cast<uint16_t>(i));
  return value;
}
template <>
CLayoutRelation PieceValue<CLayoutRelationPiece>(int i) {
  CLayoutRelation value;
  value.offset.x = i;
  return value;
}

template <class P>
void BM_WriteAndReadPieces(benchmark::State& state) {
  InitAtomTable();
  BindLayoutPieceCreators();
  constexpr uint32_t kStamp = 0x5F5E1000;
  const int count = static_cast<int>(state.range(0));
  std::vector<CObjRef> pieces;
  for (int i = 0; i < count; ++i) {
    pieces.push_back(P::Create(PieceValue<P>(i)));
    pieces.back().Handle()->SetId(CObjectId{kStamp, static_cast<uint16_t>(i + 1)});
  }
  for (auto _ : state) {
    IndexedStream stream(kCurrentFormat);
    stream.stamps.FindOrAdd(kStamp);
    for (const CObjRef& piece : pieces) P::Of(piece.Handle())->Write(stream, WriteForm::kRecord);
    stream.Index();
    testing::RecordingHistory history(false);
    testing::TestOwner owner(&history);
    CObjectManager manager;
    owner.manager = &manager;
    owner.stream = &stream;
    stream.SetStreamOwner(&owner);
    {
      std::vector<CObjRef> read;
      read.reserve(pieces.size());
      for (const CObjRef& piece : pieces) {
        read.emplace_back(manager.FindOrCreateHandle(piece.Handle()->Id(), &owner));
        benchmark::DoNotOptimize(P::Of(read.back().Handle()));
      }
      history.State().stampingFlags |= CHistoryState::kBusy;
    }
    manager.DeleteAllHandles();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
#define SCX_PIECE_BENCHMARK(P) \
  BENCHMARK_TEMPLATE(BM_WriteAndReadPieces, P)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)
SCX_PIECE_BENCHMARK(CLayoutGeometryPiece);
SCX_PIECE_BENCHMARK(CLayoutScalePiece);
SCX_PIECE_BENCHMARK(CLayoutMarginsPiece);
SCX_PIECE_BENCHMARK(CLayoutColumnsPiece);
SCX_PIECE_BENCHMARK(CLayoutBorderPiece);
SCX_PIECE_BENCHMARK(CLayoutGutterPiece);
SCX_PIECE_BENCHMARK(CLayoutBackgroundPiece);
SCX_PIECE_BENCHMARK(CLayoutJoinPiece);
SCX_PIECE_BENCHMARK(CLayoutShadowPiece);
SCX_PIECE_BENCHMARK(CLayoutNumericsPiece);
SCX_PIECE_BENCHMARK(CLayoutRelationPiece);

// Every dependent takes its style again; finding them walks the foundry's
// chain once, so the time per dependent should not grow with their number.
void BM_ReapplyStyleToDependents(benchmark::State& state) {
  Document document;
  CFoundry& foundry = *document.doc->GetFoundry();
  CObjRef style = foundry.NewPageStyle(1);
  std::vector<CObjRef> pages;
  const auto count = static_cast<size_t>(state.range(0));
  for (size_t i = 0; i < count; ++i) {
    pages.push_back(foundry.NewPageLayout(1));
    CBaseLayout::Of(pages.back().Handle())->SetStyle(style.Handle(), true, true, true, false);
  }
  CBaseLayout* styleLayout = CBaseLayout::Of(style.Handle());
  for (auto _ : state) styleLayout->ReapplyStyleToDependents();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  for (const CObjRef& page : pages) CBaseLayout::Of(page.Handle())->SetStyle(nullptr, true, true, true, false);
}
BENCHMARK(BM_ReapplyStyleToDependents)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A margin read from the eighth style down the chain (0), or from the
// layout's own piece (1).
void BM_InheritedGetter(benchmark::State& state) {
  Document document;
  CFoundry& foundry = *document.doc->GetFoundry();
  std::vector<CObjRef> chain{foundry.NewPageStyle(1)};
  auto* deepest = dynamic_cast<CStyledLayout*>(CBaseLayout::Of(chain.back().Handle()));
  deepest->SetWidth(0x2640000);
  deepest->SetLeftMargin(0x480000);
  for (int i = 0; i < 8; ++i) {
    chain.push_back(foundry.NewPageLayout(1));
    CBaseLayout::Of(chain.back().Handle())->SetStyle(chain[chain.size() - 2].Handle(), true, true, true, false);
  }
  auto* layout = dynamic_cast<CStyledLayout*>(CBaseLayout::Of(chain.back().Handle()));
  if (state.range(0)) layout->SetLeftMargin(0x240000);
  for (auto _ : state) benchmark::DoNotOptimize(layout->GetLeftMargin());
  for (size_t i = chain.size(); i-- > 1;)
    CBaseLayout::Of(chain[i].Handle())->SetStyle(nullptr, true, true, true, false);
}
BENCHMARK(BM_InheritedGetter)->Arg(0)->Arg(1);

}  // namespace
}  // namespace scx
