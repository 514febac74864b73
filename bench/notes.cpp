// Notes in one division's story: placing all of them in their footnote
// table, and one footnote anchored before all the others, which renumbers
// every note after it. Both are timed per note at two sizes, so that a
// cost that grows faster than the notes shows.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/HeldListManager.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/NoteTables.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

struct NotedDocument {
  explicit NotedDocument(int64_t count) {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    top = CDocument::Create();
    doc = CDocument::FromRef(top);
    doc->Init();
    division = doc->FirstChild();
    CDivisionInfo* info = division->GetDivisionInfo();
    if (!CStory::FromHandle(info->GetPageContent())) info->GiveNewStoryToPageLayout();
    story = CStory::FromHandle(info->GetPageContent());
    // From the end backwards: each note goes in front of the others, so
    // that filing finds its place at once.
    for (int64_t i = 0; i < count; ++i) notes.push_back(AnchorAtStart());
  }
  ~NotedDocument() {
    notes.clear();
    doc->ReleaseOwnData();
  }
  CEndnoteManager& Manager() { return division->GetFoundry()->EndnoteManager(); }
  CObjRef AnchorAtStart() {
    CObjRef made = division->GetFoundry()->NewNote(CObjRef(), CFootnote::kFootnote);
    CTextPosition at;
    at.SetToStoryStart(*story, nullptr);
    at.InsertText(CCharAttributeSet(), "x", 1);
    at.SetToStoryStart(*story, nullptr);
    if (CFootnote* note = CFootnote::Of(made.Handle())) note->InsertAnchor(0, &at);
    return made;
  }

  CAppDefaults defaults;
  CObjRef top;
  CDocument* doc = nullptr;
  CDocument* division = nullptr;
  CStory* story = nullptr;
  std::vector<CObjRef> notes;
};

void BM_RenumberAndPlaceAllFootnotes(benchmark::State& state) {
  NotedDocument document(state.range(0));
  CEndnoteManager& manager = document.Manager();
  manager.RenumberAndPlaceAll();
  CFootnoteTable* table = manager.GetContainerTable(CFootnote::Of(document.notes.front().Handle()), false);
  for (auto _ : state) {
    state.PauseTiming();
    // The rows go, so that every note is placed again.
    while (table && table->RowCount()) table->DeleteRow(static_cast<uint16_t>(table->RowCount() - 1));
    state.ResumeTiming();
    manager.RenumberAndPlaceAll();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenumberAndPlaceAllFootnotes)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AnchorOneFootnoteBeforeTheOthers(benchmark::State& state) {
  NotedDocument document(state.range(0));
  for (auto _ : state) {
    CObjRef made = document.AnchorAtStart();
    state.PauseTiming();
    // Its mark goes again, and the others take their numbers back.
    CTextPosition at;
    at.SetToStoryStart(*document.story, nullptr);
    at.DeleteElementAt(nullptr, false, false);
    at.DeleteChars(nullptr, 1, false);
    made.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnchorOneFootnoteBeforeTheOthers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scx
