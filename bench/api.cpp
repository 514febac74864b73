// What a host pays per call: one property read on the current reference,
// and switching between two references, where the walk deselects one chain
// and replays the other; what a listing of a large division tree costs; and
// what moving text and styles between documents costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "apiobjects/application/FoundryContext.h"
#include "apiobjects/document/DocumentContext.h"
#include "apiobjects/format/FontContext.h"
#include "application/UIDocContext.h"
#include "document/app/UIDocData.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "platform/HandleTable.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"
#include "routing/EngineRequests.h"
#include "routing/ObjectPath.h"
#include "routing/ProtocolIds.h"
#include "routing/Request.h"
#include "routing/RequestCall.h"
#include "routing/RoutingStamp.h"
#include "support/ApiDoubles.h"

namespace {

constexpr intptr_t kApplicationType = 1;
constexpr intptr_t kPropertyTargetKind = 84;

void BM_GetPropertyOnCurrentReference(benchmark::State& state) {
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  int16_t value = 0;
  for (auto _ : state) {
    SCXGetProperty(root, kPropertyTargetKind, &value, SCX_TYPE_SHORT);
    benchmark::DoNotOptimize(value);
  }
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_GetPropertyOnCurrentReference);

// A chain of `depth` selects below the root; the application object can
// select itself, so every level is the same object.
std::vector<SCXREF> SelectChain(SCXREF root, int depth) {
  std::vector<SCXREF> chain;
  SCXREF at = root;
  for (int i = 0; i < depth; ++i) {
    at = SCXSelect(at, kApplicationType);
    chain.push_back(at);
  }
  return chain;
}

void BM_SwitchBetweenReferences(benchmark::State& state) {
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  int depth = static_cast<int>(state.range(0));
  std::vector<SCXREF> first = SelectChain(root, depth);
  std::vector<SCXREF> second = SelectChain(root, depth);
  int16_t value = 0;
  for (auto _ : state) {
    SCXGetProperty(first.back(), kPropertyTargetKind, &value, SCX_TYPE_SHORT);
    SCXGetProperty(second.back(), kPropertyTargetKind, &value, SCX_TYPE_SHORT);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  for (auto it = first.rbegin(); it != first.rend(); ++it) SCXRelease(*it);
  for (auto it = second.rbegin(); it != second.rend(); ++it) SCXRelease(*it);
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_SwitchBetweenReferences)->Arg(1)->Arg(4)->Arg(16);

}  // namespace

namespace {

// Always 1 on a user-interface record.
constexpr uint16_t kPropIsRecord = 403;

struct RecordSession {
  scx::CUIDocData data;
  scx::platform::Handle32 handle = scx::platform::kNoHandle;
  RecordSession() {
    SCXInitialize();
    handle = scx::platform::HandleTable::Instance().Add(&data, scx::platform::HandleKind::kDocumentRecord);
    scx::CCommandEngine::Instance()->StackSet().CurrentStack()->Push(*new scx::testing::RecordDocument(handle),
                                                                     scx::StackHooks::kRun);
  }
  ~RecordSession() {
    SCXTerminate();
    scx::platform::HandleTable::Instance().Remove(handle, scx::platform::HandleKind::kDocumentRecord);
  }
};

// The get with its two selects and two deselects, from the root.
void BM_GetPropertyAlongTwoStepPath(benchmark::State& state) {
  RecordSession session;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scx::ReadShortPropertyOnPath(scx::kPathUserInterfaceDocument, kPropIsRecord, nullptr));
  }
}
BENCHMARK(BM_GetPropertyAlongTwoStepPath);

// The same get when something the record's lookup depends on changed
// before every walk, so the second step asks the engine again.
void BM_GetPropertyAlongTwoStepPathAfterAChange(benchmark::State& state) {
  RecordSession session;
  for (auto _ : state) {
    scx::CRoutingStamp::Advance();
    benchmark::DoNotOptimize(scx::ReadShortPropertyOnPath(scx::kPathUserInterfaceDocument, kPropIsRecord, nullptr));
  }
}
BENCHMARK(BM_GetPropertyAlongTwoStepPathAfterAChange);

// The part of that path's second step that asks the engine for the record:
// select the document, get its record, deselect.
void BM_FindUserInterfaceRecord(benchmark::State& state) {
  RecordSession session;
  for (auto _ : state) benchmark::DoNotOptimize(scx::CUIDocContext::FindCurrentRecord());
}
BENCHMARK(BM_FindUserInterfaceRecord);

// The same property read by a host on the reference that is current.
void BM_GetPropertyOnCurrentRecordReference(benchmark::State& state) {
  RecordSession session;
  SCXREF root = SCXGetRefId();
  SCXREF ui = SCXSelect(root, scx::kApiTypeUserInterface);
  SCXREF doc = SCXSelect(ui, scx::kApiTypeUIDocument);
  int16_t value = 0;
  for (auto _ : state) {
    SCXGetProperty(doc, kPropIsRecord, &value, SCX_TYPE_SHORT);
    benchmark::DoNotOptimize(value);
  }
  SCXRelease(doc);
  SCXRelease(ui);
  SCXRelease(root);
}
BENCHMARK(BM_GetPropertyOnCurrentRecordReference);

// Stands in for the application preferences (API type 45) until they are
// built, so that path 1 (the application, then its preferences) can be
// walked with two plain steps.
class BenchPreferences : public scx::CContext {
 public:
  const uint16_t* ClassTable() override { return kClasses; }
  const uint16_t* PropertyTable() override { return kProperties; }
  scx::CContext* CreateChild(scx::CCommandStack&, scx::CRequest&, uint16_t childType, bool*) override {
    return childType == scx::kApiTypeAppPreferences ? this : nullptr;
  }
  scx::RequestStatus Handle(uint16_t operation, scx::CCommandStack&, scx::CRequest& request) override {
    if (operation != scx::kOpGetProperty) return scx::RequestStatus::kNotMine;
    request.AddResultShort(1);
    request.AddResultShort(1);
    return scx::RequestStatus::kDone;
  }

 private:
  static constexpr uint16_t kClasses[] = {scx::kApiTypeAppPreferences, scx::kApiTypeAppPreferences, 0, 0, 0};
  static constexpr uint16_t kProperties[] = {
      scx::kApiTypeAppPreferences, scx::kPropOpenRan, scx::kValueShort, scx::kAccessReadWrite, 0, 0};
};

void BM_GetPropertyAlongPreferencesPath(benchmark::State& state) {
  SCXInitialize();
  scx::CCommandEngine::Instance()->StackSet().CurrentStack()->Push(*new BenchPreferences(), scx::StackHooks::kRun);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scx::ReadShortPropertyOnPath(scx::kPathAppPreferences, scx::kPropOpenRan, nullptr));
  }
  SCXTerminate();
}
BENCHMARK(BM_GetPropertyAlongPreferencesPath);

void BM_GetPropertyOnCurrentPreferencesReference(benchmark::State& state) {
  SCXInitialize();
  scx::CCommandEngine::Instance()->StackSet().CurrentStack()->Push(*new BenchPreferences(), scx::StackHooks::kRun);
  SCXREF root = SCXGetRefId();
  SCXREF app = SCXSelect(root, scx::kApiTypeApplication);
  SCXREF prefs = SCXSelect(app, scx::kApiTypeAppPreferences);
  int16_t value = 0;
  for (auto _ : state) {
    SCXGetProperty(prefs, scx::kPropOpenRan, &value, SCX_TYPE_SHORT);
    benchmark::DoNotOptimize(value);
  }
  SCXRelease(prefs);
  SCXRelease(app);
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_GetPropertyOnCurrentPreferencesReference);

}  // namespace

// A host's story: a new document, a story of its foundry, selected by name.
struct HostStory {
  HostStory() {
    SCXInitialize();
    root = SCXGetRefId();
    document = SCXSelect(root, 2);
    SCXPrimitive(document, 21);
    foundry = SCXSelect(document, 84);
    char* name = nullptr;
    SCXPrimitiveWithComplexReturn1(foundry, 21, &name, 18, SCX_TYPE_SHORT);
    story = SCXSelect1(foundry, 18, reinterpret_cast<intptr_t>(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
  }
  ~HostStory() {
    SCXRelease(story);
    SCXRelease(foundry);
    SCXRelease(document);
    SCXRelease(root);
    SCXTerminate();
  }
  void Type(const char* text) const { SCXPrimitive1(story, 5, reinterpret_cast<intptr_t>(text), SCX_TYPE_TEXT); }
  void Split() const { SCXPrimitive(story, 35); }
  // Paragraphs of 100 characters, each typed whole, then a paragraph end.
  void Fill(int64_t characters) const {
    static const std::string hundred(100, 'x');
    for (int64_t at = 0; at < characters; at += 100) {
      Type(hundred.c_str());
      Split();
    }
  }

  SCXREF root = nullptr;
  SCXREF document = nullptr;
  SCXREF foundry = nullptr;
  SCXREF story = nullptr;
};

// One character typed in the middle paragraph of a story of N characters:
// the cost must not grow with the story.
void BM_TypeOneCharacterInAStory(benchmark::State& state) {
  HostStory host;
  host.Fill(state.range(0));
  // To the start of the middle paragraph.
  SCXPrimitive2(host.story, 39, 34, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
  SCXPrimitive2(host.story, 38, 35, SCX_TYPE_SHORT, static_cast<intptr_t>(state.range(0) / 200), SCX_TYPE_SHORT);
  for (auto _ : state) host.Type("a");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeOneCharacterInAStory)->Arg(1000)->Arg(1000000)->Iterations(20000);

// Typing N characters one by one, a paragraph end after every 100: the time
// per character must stay the same as N grows.
void BM_TypeCharactersWithParagraphEnds(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      HostStory host;
      state.ResumeTiming();
      for (int64_t at = 0; at < state.range(0); ++at) {
        host.Type("a");
        if (at % 100 == 99) host.Split();
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TypeCharactersWithParagraphEnds)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One edit through a value object at the cursor of a story of N paragraphs:
// select, set one property, release (which applies it). The cost must not
// grow with the story, and after the first cycle the font objects' blocks
// come from their caches.
void BM_EditThroughValueObject(benchmark::State& state) {
  HostStory host;
  for (int64_t at = 0; at < state.range(0); ++at) {
    host.Type("x");
    host.Split();
  }
  const intptr_t child = state.range(1);
  bool first = true;
  size_t missesAfterFirst = 0;
  for (auto _ : state) {
    SCXREF value = SCXSelect(host.story, child);
    SCXSetProperty(value, child == 146 ? 146 : 31, 1, SCX_TYPE_SHORT);
    SCXRelease(value);
    if (first) missesAfterFirst = scx::CFontContext::Misses();
    first = false;
  }
  state.counters["font_cache_misses"] = static_cast<double>(scx::CFontContext::Misses() - missesAfterFirst);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditThroughValueObject)->Args({100, 146})->Args({100000, 146})->Args({100, 28})->Args({100000, 28});

// The document object's listing of its division tree (522: names; 131: names
// with flags, colour, kind and sections) over N divisions: the time per
// division must stay the same as N grows.
void BM_DescribeDivisions(benchmark::State& state) {
  const auto kind = static_cast<int16_t>(state.range(0));
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  SCXPrimitive(root, 21);
  auto* stack = scx::CCommandEngine::Instance()->StackSet().CurrentStack();
  scx::CDocument* document = scx::CDocument::FromRef(stack->Key());
  for (int64_t i = 0; i < state.range(1); ++i) {
    document->CreateDivision(("D" + std::to_string(i)).c_str(), "Body", nullptr, false, true);
  }
  scx::CDocumentContext context(document->SelfRef());
  for (auto _ : state) {
    scx::CRequest request(2);
    request.AddArgShort(32);
    request.AddArgShort(kind);
    benchmark::DoNotOptimize(context.Handle(32, *stack, request));
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_DescribeDivisions)
    ->Args({522, 100})
    ->Args({522, 10000})
    ->Args({131, 100})
    ->Args({131, 10000})
    ->Unit(benchmark::kMicrosecond);

// Accepting every revision of a story of N typed paragraphs (66 with 1),
// one run each: the time per paragraph must stay the same as N grows.
void BM_AcceptWholeStoryRevisions(benchmark::State& state) {
  constexpr intptr_t kMainView = 408;
  constexpr intptr_t kViewRevisions = 196;
  for (auto _ : state) {
    state.PauseTiming();
    {
      HostStory host;
      // The main view records revisions, and the story types through it.
      SCXSetProperty(host.document, kViewRevisions, 1, SCX_TYPE_SHORT);
      SCXSetProperty(host.story, kMainView, 1, SCX_TYPE_SHORT);
      for (int64_t at = 0; at < state.range(0); ++at) {
        host.Type("revised text");
        host.Split();
      }
      int32_t runs = 0;
      state.ResumeTiming();
      SCXPrimitiveWithReturn1(host.story, 66, &runs, SCX_TYPE_LONG, 1, SCX_TYPE_SHORT);
      state.PauseTiming();
      state.counters["runs"] = runs;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AcceptWholeStoryRevisions)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Pasting a story of 10^3 paragraphs from the scratch foundry into the
// middle of a story of N paragraphs: the cost follows what is pasted, not
// the story pasted into. Each paste adds its paragraphs, so the runs are few.
void BM_PasteParagraphsIntoAStory(benchmark::State& state) {
  HostStory host;
  char* name = nullptr;
  SCXPrimitiveWithComplexReturn1(host.foundry, 21, &name, 18, SCX_TYPE_SHORT);
  const std::string source = name ? name : "";
  SCXFreeString(name);
  SCXREF pasted = SCXSelect1(host.foundry, 18, reinterpret_cast<intptr_t>(source.c_str()), SCX_TYPE_TEXT);
  for (int i = 0; i < 1000; ++i) {
    SCXPrimitive1(pasted, 5, reinterpret_cast<intptr_t>("pasted words"), SCX_TYPE_TEXT);
    SCXPrimitive(pasted, 35);
  }
  SCXRelease(pasted);
  char* copy = nullptr;
  SCXPrimitiveWithComplexReturn3(host.foundry, 18, &copy, 106, SCX_TYPE_SHORT,
                                 reinterpret_cast<intptr_t>(source.c_str()), SCX_TYPE_TEXT, 332, SCX_TYPE_SHORT);
  SCXFreeString(copy);
  for (int64_t i = 0; i < state.range(0); ++i) {
    host.Type("one two");
    host.Split();
  }
  SCXPrimitive2(host.story, 39, 34, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
  SCXPrimitive2(host.story, 38, 35, SCX_TYPE_SHORT, static_cast<intptr_t>(state.range(0) / 2), SCX_TYPE_SHORT);
  SCXPrimitive2(host.story, 38, 39, SCX_TYPE_SHORT, 3, SCX_TYPE_SHORT);
  for (auto _ : state) SCXPrimitive1(host.story, 19, 332, SCX_TYPE_SHORT);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PasteParagraphsIntoAStory)->Arg(1000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

// A document's foundry taking over N text styles from the scratch foundry,
// the namesakes found by name in the destination: per style at 10^3 at
// most 12 times that at 10^2, as the name search walks the styles.
void BM_TakeOverTextStyles(benchmark::State& state) {
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  SCXPrimitive(root, 21);
  auto* stack = scx::CCommandEngine::Instance()->StackSet().CurrentStack();
  scx::CDocument* document = scx::CDocument::FromRef(stack->Key());
  scx::CFoundry* scratch = scx::GetApplication()->GetScratchFoundry();
  for (int64_t i = 0; i < state.range(0); ++i) {
    bool created = false;
    scratch->AddToList(scx::CFoundry::kTextStyleList,
                       scratch->GetOrCreateTextStyle(("Style " + std::to_string(i)).c_str(), true, created));
  }
  scx::CFoundryContext context(document->GetFoundry());
  for (auto _ : state) {
    scx::CRequest request(2);
    request.AddArgShort(19);
    request.AddArgShort(332);
    request.AddArgShort(0);
    benchmark::DoNotOptimize(context.Handle(19, *stack, request));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  scratch->ClearLists();
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_TakeOverTextStyles)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Listing an outline sequence of N items by their styles' names: per item
// at 10^4 within 1.2 times that at 10^3, as the list is walked once.
void BM_ListOutlineItems(benchmark::State& state) {
  HostStory host;
  char* made = nullptr;
  SCXPrimitiveWithComplexReturn1(host.foundry, 21, &made, 616, SCX_TYPE_SHORT);
  SCXREF sequence = SCXSelect1(host.foundry, 616, reinterpret_cast<intptr_t>(made), SCX_TYPE_TEXT);
  SCXFreeString(made);
  for (int64_t i = 0; i < state.range(0); ++i) {
    const std::string name = "Head " + std::to_string(i);
    char* style = nullptr;
    SCXPrimitiveWithComplexReturn3(host.foundry, 21, &style, 9, SCX_TYPE_SHORT, reinterpret_cast<intptr_t>(name.c_str()),
                                   SCX_TYPE_TEXT, 35, SCX_TYPE_SHORT);
    SCXFreeString(style);
    SCXPrimitive1(sequence, 7, reinterpret_cast<intptr_t>(name.c_str()), SCX_TYPE_TEXT);
  }
  for (auto _ : state) {
    char** names = nullptr;
    auto count = static_cast<int16_t>(state.range(0) < 0x7FFF ? state.range(0) : 0x7FFF);
    SCXPrimitiveWithComplexReturnList1(sequence, 32, &names, &count, 617, SCX_TYPE_SHORT);
    SCXFreeStringList(names, count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  SCXRelease(sequence);
}
BENCHMARK(BM_ListOutlineItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Whether a style sets a tab rack, merged along a based-on chain of N
// styles: per level at 1,000 within 1.5 times that at 10, as the chain is
// walked once.
void BM_StyleTabRackAlongChain(benchmark::State& state) {
  HostStory host;
  std::string parent = "Default Text";
  for (int64_t i = 0; i < state.range(0); ++i) {
    const std::string name = "Level " + std::to_string(i);
    char* made = nullptr;
    SCXPrimitiveWithComplexReturn3(host.foundry, 21, &made, 9, SCX_TYPE_SHORT, reinterpret_cast<intptr_t>(name.c_str()),
                                   SCX_TYPE_TEXT, 35, SCX_TYPE_SHORT);
    SCXFreeString(made);
    SCXREF style = SCXSelect1(host.foundry, 9, reinterpret_cast<intptr_t>(name.c_str()), SCX_TYPE_TEXT);
    SCXSetProperty(style, 28, reinterpret_cast<intptr_t>(parent.c_str()), SCX_TYPE_TEXT);
    SCXRelease(style);
    parent = name;
  }
  SCXREF leaf = SCXSelect1(host.foundry, 9, reinterpret_cast<intptr_t>(parent.c_str()), SCX_TYPE_TEXT);
  for (auto _ : state) {
    int16_t has = 0;
    benchmark::DoNotOptimize(SCXGetProperty(leaf, 93, &has, SCX_TYPE_SHORT));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  SCXRelease(leaf);
}
BENCHMARK(BM_StyleTabRackAlongChain)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
