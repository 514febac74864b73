// Names of styles, properties and fields are interned in the atom table and
// looked up again on every read; word and sentence tests classify every byte
// of a story; markers are kept in text order. These measure each as the
// number of names, the text and the markers grow; the foundry's listing of
// its styles and its bookmarks' names as their number grows; accepting a
// story's revisions as the story grows; a paragraph's number as the
// paragraphs before it grow; copying a range and pasting a story as the
// text grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "apiobjects/application/FoundryContext.h"
#include "core/object/TreeObject.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/BulletSchemeList.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/FontOverride.h"
#include "format/fonts/FontTable.h"
#include "format/styles/TextStyle.h"
#include "routing/CommandStack.h"
#include "routing/Request.h"
#include "core/object/Holders.h"
#include "support/StartMarker.h"
#include "text/markers/BookMark.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/markers/StoryMarker.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

std::vector<std::string> DistinctNames(size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) names.push_back("Style " + std::to_string(i));
  return names;
}

void BM_InternDistinctNames(benchmark::State& state) {
  std::vector<std::string> names = DistinctNames(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    InitAtomTable();
    for (const std::string& name : names) benchmark::DoNotOptimize(InternAtom(name.c_str()));
    state.PauseTiming();
    FreeAtomTable();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternDistinctNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindInternedNames(benchmark::State& state) {
  std::vector<std::string> names = DistinctNames(static_cast<size_t>(state.range(0)));
  InitAtomTable();
  for (const std::string& name : names) InternAtom(name.c_str());
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(FindAtom(name.c_str()));
  }
  FreeAtomTable();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindInternedNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Western text: words of letters, some accented, with spaces, digits and punctuation.
std::string MakeText(size_t bytes) {
  static const char kAlphabet[] = "etaoinshrdlucmfwypvbgkqjxz";
  std::mt19937 random(4);
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) {
    size_t length = 1 + random() % 9;
    for (size_t i = 0; i < length; ++i) {
      uint32_t r = random() % 64;
      text += r == 0 ? '\xE9' : r == 1 ? 'A' : kAlphabet[r % 26];
    }
    uint32_t r = random() % 16;
    text += r == 0 ? ". " : r == 1 ? ", " : r == 2 ? " 1998 " : " ";
  }
  text.resize(bytes);
  return text;
}

void BM_ClassifyText(benchmark::State& state) {
  std::string text = MakeText(static_cast<size_t>(state.range(0)));
  const CCodePage* page = GetSystemCodePageObject();
  for (auto _ : state) {
    size_t words = 0;
    bool inWord = false;
    for (char c : text) {
      bool word = page->CharClass(static_cast<uint8_t>(c)) & kClassWord;
      words += word && !inWord;
      inWord = word;
    }
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyText)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Japanese text in pieces of whole characters, as a reader hands it over:
// hiragana, kanji, half-width katakana and ASCII words.
std::vector<std::string> MakeJapaneseText(size_t bytes) {
  constexpr size_t kPiece = 4096;
  std::mt19937 random(9);
  std::vector<std::string> pieces(1);
  size_t total = 0;
  while (total < bytes) {
    std::string& piece = pieces.back();
    uint32_t r = random() % 8;
    uint16_t code = r < 4 ? 0x82A0 + random() % 80 : r < 6 ? 0x889F + random() % 94 : 0;
    if (code) {
      piece += static_cast<char>(code >> 8);
      piece += static_cast<char>(code & 0xFF);
    } else {
      piece += r == 6 ? static_cast<char>(0xB1 + random() % 40) : static_cast<char>('a' + random() % 26);
    }
    total = (pieces.size() - 1) * kPiece + piece.size();
    if (piece.size() >= kPiece - 1) pieces.emplace_back();
  }
  return pieces;
}

void BM_ClassifyJapaneseText(benchmark::State& state) {
  std::vector<std::string> pieces = MakeJapaneseText(static_cast<size_t>(state.range(0)));
  const CCodePage* page = GetCodePageObject(932, 0);
  for (auto _ : state) {
    size_t runs = 0;
    for (const std::string& piece : pieces) {
      uint32_t cls = 0;
      for (size_t i = 0; i < piece.size(); ++runs) {
        i += page->ClassRunLength(piece.data() + i, static_cast<uint16_t>(piece.size() - i), cls);
      }
    }
    benchmark::DoNotOptimize(runs);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyJapaneseText)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// To 16-bit text and back through the page's converter (932 is not the
// system page here).
void BM_ConvertJapaneseText(benchmark::State& state) {
  std::vector<std::string> pieces = MakeJapaneseText(static_cast<size_t>(state.range(0)));
  const CCodePage* page = GetCodePageObject(932, 0);
  std::vector<uint16_t> wide(4096);
  std::vector<char> back(2 * wide.size());
  if (!page->ToUnicode(wide.data(), wide.size(), pieces[0].data(), static_cast<uint16_t>(pieces[0].size()), 0)) {
    state.SkipWithError("no converter for 932");
  }
  for (auto _ : state) {
    for (const std::string& piece : pieces) {
      auto count = static_cast<uint16_t>(piece.size());
      page->ToUnicode(wide.data(), wide.size(), piece.data(), count, 0);
      bool lossy = false;
      page->FromUnicode(back.data(), back.size(), wide.data(), page->CharCount(piece.data(), count), 0, &lossy);
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertJapaneseText)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Typing into a paragraph one character at a time: every character extends
// the one text record, so the region grows in place or moves now and then.
void BM_TypeIntoParagraph(benchmark::State& state) {
  const auto count = static_cast<uint16_t>(state.range(0));
  CCharAttributeSet plain;
  for (auto _ : state) {
    CObjRef paragraph = CParagraph::Create();
    CTextPosition at;
    at.InitEmptyParagraph(paragraph.Handle());
    for (uint16_t i = 0; i < count; ++i) {
      at.InsertText(plain, "x", 1);
      at.MoveByChars(1);
    }
    state.PauseTiming();
    at.Clear();
    paragraph.Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TypeIntoParagraph)->Arg(60000)->Unit(benchmark::kMillisecond);

// One character at the start of a paragraph: the cost per byte moved shows
// between short and long paragraphs.
void BM_InsertAtParagraphStart(benchmark::State& state) {
  const auto size = static_cast<uint16_t>(state.range(0));
  CCharAttributeSet plain;
  CObjRef paragraph = CParagraph::Create();
  CTextPosition at;
  at.InitEmptyParagraph(paragraph.Handle());
  std::string text(size - 10u, 'y');
  at.InsertText(plain, text.data(), static_cast<uint16_t>(text.size()));
  for (auto _ : state) {
    at.SetRecordAtStart(0);
    at.InsertText(plain, "x", 1);
    state.PauseTiming();
    at.DeleteBytes(1);
    state.ResumeTiming();
  }
  at.Clear();
}
BENCHMARK(BM_InsertAtParagraphStart)->Arg(100)->Arg(60000);

// Stories of 100-character paragraphs: one character typed at a tracked
// cursor in a middle paragraph costs what the paragraph costs, whatever the
// story's length.
void BM_InsertAtCursorInStory(benchmark::State& state) {
  const auto chars = static_cast<size_t>(state.range(0));
  CCharAttributeSet plain;
  CObjRef ref = CStory::Create();
  CStory& story = *CStory::FromHandle(ref.Handle());
  std::string text(100, 'p');
  std::vector<CObjRef> held;
  for (size_t i = 0; i < chars / 100; ++i) {
    CParagraph* paragraph = i ? nullptr : story.FirstParagraph();
    if (!paragraph) {
      held.push_back(CParagraph::Create());
      paragraph = CParagraph::FromHandle(held.back().Handle());
      story.Append(paragraph);
    }
    CTextPosition at;
    at.InitEmptyParagraph(paragraph->Handle());
    at.InsertText(plain, text.data(), static_cast<uint16_t>(text.size()));
  }
  CParagraph* middle = story.FirstParagraph();
  for (size_t i = 0; i < chars / 200; ++i) middle = middle->Next();
  CStoryCursor* cursor = story.GetCursor(nullptr, true);
  cursor->Position().SetParagraph(middle->Handle());
  cursor->Position().SetByteOffset(4 + 50);
  for (auto _ : state) {
    story.BeginEdit(&cursor->Position(), true);
    cursor->Position().InsertText(plain, "x", 1);
    story.EndEdit(&cursor->Position(), true);
    state.PauseTiming();
    cursor->Position().DeleteBytes(1);
    state.ResumeTiming();
  }
  story.DeleteAllCursors();
}
BENCHMARK(BM_InsertAtCursorInStory)->Arg(1000)->Arg(1000000);

// Typing a story character by character at the shared cursor, a paragraph
// end every 100 characters: the time per character stays flat.
void BM_TypeStory(benchmark::State& state) {
  const auto chars = static_cast<size_t>(state.range(0));
  CCharAttributeSet plain;
  const CCodePage& page = *GetSystemCodePageObject();
  for (auto _ : state) {
    CObjRef ref = CStory::Create();
    CStory& story = *CStory::FromHandle(ref.Handle());
    CStoryCursor* cursor = story.GetCursor(nullptr, true);
    for (size_t i = 1; i <= chars; ++i) {
      if (i % 100 == 0)
        cursor->Position().SplitParagraph(plain, false);
      else
        cursor->InsertConvertedText(plain, page, "t", 1);
    }
    state.PauseTiming();
    story.DeleteAllCursors();
    ref.Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars));
}
BENCHMARK(BM_TypeStory)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Accepting every revision of a story whose paragraphs each hold one
// inserted run: the walk visits each record once, so the time per
// paragraph stays flat as the story grows.
void BM_AcceptAllRevisions(benchmark::State& state) {
  const auto paragraphs = static_cast<size_t>(state.range(0));
  CCharAttributeSet plain;
  CCharAttributeSet inserted;
  inserted.revision = CCharAttributeSet::kInserted;
  for (auto _ : state) {
    state.PauseTiming();
    CObjRef ref = CStory::Create();
    CStory& story = *CStory::FromHandle(ref.Handle());
    CStoryCursor* cursor = story.GetCursor(nullptr, true);
    CTextPosition& at = cursor->Position();
    for (size_t i = 0; i < paragraphs; ++i) {
      if (i) at.SplitParagraph(plain, false);
      at.InsertText(inserted, "inserted", 8);
      at.ToRecordEnd();
    }
    at.ToStoryStart(nullptr);
    uint32_t runs = 0;
    state.ResumeTiming();
    cursor->ApplyRevisions(true, "", runs);
    state.PauseTiming();
    if (runs != paragraphs) state.SkipWithError("a run was missed");
    story.DeleteAllCursors();
    ref.Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paragraphs));
}
BENCHMARK(BM_AcceptAllRevisions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Markers filed in a bookmark list and put in text order, one story's
// starts one character apart: in text order each walk starts at the marker
// placed last and the cost per marker stays flat; in random order a walk
// may pass every marker.
void InsertMarkers(benchmark::State& state, bool shuffled) {
  const auto count = static_cast<uint16_t>(state.range(0));
  std::vector<uint16_t> starts(count);
  for (uint16_t i = 0; i < count; ++i) starts[i] = i;
  if (shuffled) std::shuffle(starts.begin(), starts.end(), std::mt19937(7));
  InitAtomTable();
  CObjRef document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  CFoundry* foundry = CDocument::FromRef(document)->GetFoundry();
  CObjRef story = foundry->NewStory(nullptr);
  CStory& text = *CStory::FromHandle(story.Handle());
  CCharAttributeSet plain;
  const std::string letters(count, 'm');
  text.GetCursor(nullptr, true)->InsertConvertedText(plain, *GetSystemCodePageObject(), letters.data(), count);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CObjRef> markers;
    markers.reserve(count);
    for (uint16_t at : starts) markers.push_back(testing::CStartMarker::Create(text, at));
    CMarkerList* list = CMarkerList::Of(foundry->GetMarkerList(1).Handle());
    state.ResumeTiming();
    for (const CObjRef& marker : markers) {
      foundry->AddToMarkerList(marker, story, 1);
      list->InsertSorted(*CMarker::Of(marker.Handle()));
    }
    state.PauseTiming();
    for (const CObjRef& marker : markers) CMarker::Of(marker.Handle())->RemoveFromList();
    markers.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  story.Release();
  CDocument::FromRef(document)->ReleaseOwnData();
}

void BM_InsertMarkersInTextOrder(benchmark::State& state) { InsertMarkers(state, false); }
BENCHMARK(BM_InsertMarkersInTextOrder)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_InsertMarkersInRandomOrder(benchmark::State& state) { InsertMarkers(state, true); }
BENCHMARK(BM_InsertMarkersInRandomOrder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Bookmarks over a story of 100-character paragraphs, one a paragraph: each
// marker placed as an empty range at its paragraph's start, its bookmark
// given a free name of its own after the name test, and translated from its
// marker's name to its own. Each step costs the same per bookmark when the
// name test and the lookup do not walk every bookmark made before.
void BM_PlaceNameTranslateBookmarks(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  InitAtomTable();
  for (auto _ : state) {
    state.PauseTiming();
    CObjRef document = CDocument::Create();
    CDocument::FromRef(document)->Init();
    CFoundry* foundry = CDocument::FromRef(document)->GetFoundry();
    CObjRef story = foundry->NewStory(nullptr);
    CStory& text = *CStory::FromHandle(story.Handle());
    CCharAttributeSet plain;
    const std::string line(100, 'm');
    std::vector<CObjRef> made;
    for (size_t i = 0; i < count; ++i) {
      CParagraph* paragraph = i ? nullptr : text.FirstParagraph();
      if (!paragraph) {
        made.push_back(foundry->NewParagraph(nullptr));
        paragraph = CParagraph::FromHandle(made.back().Handle());
        text.Append(paragraph);
      }
      CTextPosition start;
      start.InitEmptyParagraph(paragraph->Handle());
      start.InsertText(plain, line.data(), static_cast<uint16_t>(line.size()));
    }
    made.reserve(2 * count);
    state.ResumeTiming();
    CParagraph* paragraph = text.FirstParagraph();
    for (size_t i = 0; i < count && paragraph; ++i, paragraph = paragraph->Next()) {
      CObjRef marker = foundry->NewStoryMarker(story, 1);
      CTextRange here;
      here.start.SetParagraph(paragraph->Handle());
      here.end = here.start;
      CStoryMarker::Of(marker.Handle())->SetRange(plain, here, true);
      CObjRef bookmark = foundry->NewBookMark();
      std::string name = "Mark" + std::to_string(i);
      if (!IsBookmarkNameFree(*foundry, name.c_str())) name = MakeUniqueBookmarkName(*foundry, name.c_str());
      CBookMark::Of(bookmark.Handle())->SetName(name.c_str(), CNamedTreeObject::Register::kYes);
      CBookMark::Of(bookmark.Handle())->SetMarker(marker.Handle());
      CListHolder::AddItem(CObjRef(foundry->BookmarkTable().Get()), CBookMark::Of(bookmark.Handle()));
      std::string own;
      FindBookmarkByMarkerName(*foundry, CMarker::Of(marker.Handle())->GetName().c_str(), &own);
      benchmark::DoNotOptimize(own);
      made.push_back(marker);
      made.push_back(bookmark);
    }
    state.PauseTiming();
    made.clear();
    story.Release();
    CDocument::FromRef(document)->ReleaseOwnData();
    document.Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_PlaceNameTranslateBookmarks)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A story of count paragraphs "a xyz b", with one field over "xyz" in
// each: fields of kind 7 coded "DATE" unless the kind says otherwise.
struct FieldStory {
  CObjRef document;
  CObjRef story;
  std::vector<CObjRef> made;

  explicit FieldStory(size_t count) {
    document = CDocument::Create();
    CDocument::FromRef(document)->Init();
    CFoundry* foundry = Foundry();
    story = foundry->NewStory(nullptr);
    CStory& text = *CStory::FromHandle(story.Handle());
    CCharAttributeSet plain;
    const std::string line = "a xyz b";
    for (size_t i = 0; i < count; ++i) {
      CParagraph* paragraph = i ? nullptr : text.FirstParagraph();
      if (!paragraph) {
        made.push_back(foundry->NewParagraph(nullptr));
        paragraph = CParagraph::FromHandle(made.back().Handle());
        text.Append(paragraph);
      }
      CTextPosition start;
      start.InitEmptyParagraph(paragraph->Handle());
      start.InsertText(plain, line.data(), static_cast<uint16_t>(line.size()));
    }
  }
  ~FieldStory() {
    made.clear();
    story.Release();
    CDocument::FromRef(document)->ReleaseOwnData();
  }
  CFoundry* Foundry() const { return CDocument::FromRef(document)->GetFoundry(); }
  CStory& Text() const { return *CStory::FromHandle(story.Handle()); }
  // A field of the kind over the characters from..to of the paragraph.
  CFieldMarker& AddField(CParagraph& paragraph, uint16_t from, uint16_t to, const char* code, uint16_t kind) {
    made.push_back(Foundry()->NewFieldMarker(story, 3));
    CFieldMarker& field = *CFieldMarker::Of(made.back().Handle());
    field.SetCode(code, kind);
    CTextRange range;
    range.start.SetParagraph(paragraph.Handle());
    range.start.MoveByChars(nullptr, from, 0);
    range.end.SetParagraph(paragraph.Handle());
    range.end.MoveByChars(nullptr, to, 0);
    field.SetRange(CCharAttributeSet(), range, true);
    CTextPosition end(field.EndPosition());
    field.SetEnd(end, true);
    return field;
  }
};

// Field codes turned on and off over a story with one field a paragraph:
// each field swaps its shown text once each way, so the cost per field
// stays flat as the fields grow.
void BM_ToggleFieldCodes(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  InitAtomTable();
  FieldStory fields(count);
  for (CParagraph* at = fields.Text().FirstParagraph(); at; at = at->Next()) fields.AddField(*at, 2, 5, "DATE", 7);
  CDocument& document = *CDocument::FromRef(fields.document);
  for (auto _ : state) {
    document.SetFieldOption(true);
    document.SetFieldOption(false);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_ToggleFieldCodes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A field of kind 3 given its end over a story of fields dissolves every
// one of them in one pass.
void BM_DissolveNestedFields(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  InitAtomTable();
  for (auto _ : state) {
    state.PauseTiming();
    {
      FieldStory fields(count);
      for (CParagraph* at = fields.Text().FirstParagraph(); at; at = at->Next()) fields.AddField(*at, 2, 5, "DATE", 7);
      fields.made.push_back(fields.Foundry()->NewFieldMarker(fields.story, 3));
      CFieldMarker& outer = *CFieldMarker::Of(fields.made.back().Handle());
      outer.SetCode("IF", 3);
      CTextRange whole;
      whole.start.SetToStoryStart(fields.Text(), nullptr);
      whole.end.SetToStoryStart(fields.Text(), nullptr);
      outer.SetRange(CCharAttributeSet(), whole, true);
      CTextPosition end;
      end.SetToStoryStart(fields.Text(), nullptr);
      end.SetToStoryEnd(nullptr);
      state.ResumeTiming();
      outer.SetEnd(end, true);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_DissolveNestedFields)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The next block's name asked of every block (property 249), one block a
// paragraph: the cost per block shows whether each question walks every
// block.
void BM_NextClickHereOfEveryBlock(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  InitAtomTable();
  FieldStory blocks(count);
  CFoundry& foundry = *blocks.Foundry();
  for (CParagraph* at = blocks.Text().FirstParagraph(); at; at = at->Next()) {
    blocks.made.push_back(foundry.NewClickHereMarker(blocks.story, 4));
    CTextRange here;
    here.start.SetParagraph(at->Handle());
    here.end = here.start;
    CCHBlkMarker::Of(blocks.made.back().Handle())->SetRange(CCharAttributeSet(), here, true);
  }
  for (auto _ : state) {
    for (uint32_t number = 1; number <= count; ++number) {
      CObjRef next = FindNextClickHere(foundry, number);
      benchmark::DoNotOptimize(next);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_NextClickHereOfEveryBlock)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Fresh foundries made before the timing, one for each round.
// A host's listing of a foundry's paragraph styles (primitive 32 over API
// type 9): one pass over the styles, so the cost per style stays flat.
void BM_ListParagraphStyles(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  InitAtomTable();
  CObjRef document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  CFoundry* foundry = CDocument::FromRef(document)->GetFoundry();
  for (const std::string& name : DistinctNames(count)) {
    CObjRef style = foundry->NewParagraphStyle(true);
    CTextStyle::Of(style.Handle())->SetNameIfFree(name.c_str());
    CObjRef registered;
    foundry->RegisterTextStyle(registered, style, false);
  }
  CFoundryContext context(foundry);
  CCommandStack stack;
  size_t listed = 0;
  for (auto _ : state) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(32);
    request.AddArgShort(9);
    context.Handle(32, stack, request);
    listed = request.GetResultCount();
    benchmark::DoNotOptimize(listed);
  }
  if (listed < count) state.SkipWithError("not every style was listed");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  CDocument::FromRef(document)->ReleaseOwnData();
}
BENCHMARK(BM_ListParagraphStyles)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

constexpr int64_t kFoundryRounds = 2000;
std::vector<CFoundry*> FreshFoundries() {
  std::vector<CFoundry*> foundries;
  for (int64_t i = 0; i < kFoundryRounds; ++i) {
    foundries.push_back(new CFoundry);
    foundries.back()->Init(nullptr);
  }
  return foundries;
}

// A new document's two default bullet schemes, two stories of 19 and 17
// records with their schemes, cost at most twice what one story of 19 such
// records does: making them adds little to the text itself.
void BM_MakeDefaultBulletSchemes(benchmark::State& state) {
  InitAtomTable();
  CAppDefaults defaults;
  defaults.GetDefaultOutlineName();
  defaults.GetLegalNumberingName();
  std::vector<CFoundry*> foundries = FreshFoundries();
  size_t round = 0;
  for (auto _ : state) {
    CFoundry& foundry = *foundries[round++];
    benchmark::DoNotOptimize(foundry.BulletSchemes().NextSilverBullet(foundry, CObjRef()));
  }
  for (CFoundry* foundry : foundries) {
    foundry->BulletSchemes().ClearSilverBulletList();
    delete foundry;
  }
}
BENCHMARK(BM_MakeDefaultBulletSchemes)->Iterations(kFoundryRounds)->Unit(benchmark::kMicrosecond);

// One story of the foundry filled as a default scheme's text is: ten
// paragraph numbers and nine periods, each its own record, each insertion
// followed by a step to the next record.
[[gnu::noinline]] CObjRef MakeStoryOfNineteenRecords(CFoundry& foundry) {
  CObjRef story = foundry.NewStory();
  CTextPosition at;
  at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
  CCharAttributeSet attributes;
  attributes.Reset();
  for (uint16_t record = 0; record < 19; ++record) {
    attributes.textAttributes.Init();
    attributes.textAttributes.SetNumber(static_cast<uint16_t>(record / 2 + 1));
    if (record % 2) {
      at.InsertText(attributes, ".", 1);
    } else {
      const uint16_t values[4] = {1, 0, static_cast<uint16_t>(record / 2 + 1), 0};
      at.InsertParaNumber(attributes, values);
    }
    at.NextRecord();
  }
  return story;
}

void BM_MakeStoryOfNineteenRecords(benchmark::State& state) {
  InitAtomTable();
  std::vector<CFoundry*> foundries = FreshFoundries();
  std::vector<CObjRef> stories;
  size_t round = 0;
  for (auto _ : state) stories.push_back(MakeStoryOfNineteenRecords(*foundries[round++]));
  stories.clear();
  for (CFoundry* foundry : foundries) delete foundry;
}
BENCHMARK(BM_MakeStoryOfNineteenRecords)->Iterations(kFoundryRounds)->Unit(benchmark::kMicrosecond);

// The number of the last of n paragraphs numbered by one scheme walks back
// over every paragraph before it once: the cost per paragraph walked stays
// flat as the story grows.
void BM_NumberTheLastParagraph(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  InitAtomTable();
  CAppDefaults defaults;
  CObjRef document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  CFoundry* foundry = CDocument::FromRef(document)->GetFoundry();
  CObjRef scheme = foundry->BulletSchemes().NextSilverBullet(*foundry, CObjRef());
  CObjRef story = foundry->NewStory();
  CTextPosition at;
  at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
  CCharAttributeSet plain;
  for (size_t i = 1; i < count; ++i) at.SplitParagraph(plain, false);
  CBulletOverride bullet;
  bullet.SetBullet(scheme.Handle(), false);
  bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
  CParagraph* last = nullptr;
  for (CParagraph* p = CStory::FromHandle(story.Handle())->FirstParagraph(); p; p = p->Next()) {
    p->SetBullet(bullet);
    last = p;
  }
  uint16_t number = 0;
  for (auto _ : state) {
    number = last->ComputeParagraphNumber(1, nullptr, nullptr);
    benchmark::DoNotOptimize(number);
  }
  // The count is kept in 16 bits.
  if (number != static_cast<uint16_t>(count)) state.SkipWithError("the last paragraph has another number");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  at = CTextPosition();
  story.Release();
  scheme.Release();
  CDocument::FromRef(document)->ReleaseOwnData();
}
BENCHMARK(BM_NumberTheLastParagraph)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A story of a document's foundry with paragraphs of 100 characters, the
// font changing every 10 characters when asked.
CStory& FillStory(CFoundry& foundry, std::vector<CObjRef>& held, size_t paragraphs, bool fontRuns) {
  held.push_back(foundry.NewStory(nullptr));
  CStory& story = *CStory::FromHandle(held.back().Handle());
  CCharAttributeSet plain;
  CCharAttributeSet fonts[2];
  for (int i = 0; i < 2; ++i) {
    CFontOverride font;
    font.SetFaceName(i ? "Second Face" : "First Face");
    fonts[i].fontId = foundry.FontTable()->AddFont(font);
  }
  const std::string text(fontRuns ? 10 : 100, 'p');
  CTextPosition at;
  at.SetToStoryStart(story, nullptr);
  for (size_t p = 0; p < paragraphs; ++p) {
    // Each paragraph's runs go in before its end, which the next split
    // leaves at the paragraph's end.
    if (p) {
      at.ToLastRecord();
      at.SplitParagraph(plain, false);
    }
    for (size_t run = 0; run < (fontRuns ? 10u : 1u); ++run) {
      at.ToLastRecord();
      at.InsertText(fontRuns ? fonts[run % 2] : plain, text.data(), static_cast<uint16_t>(text.size()));
    }
  }
  return story;
}

// Copying a whole story into a new story of another document: every record
// is copied once and its font translated, so the cost per character stays
// flat as the text grows.
void BM_CopyRangeToNewStory(benchmark::State& state) {
  const auto chars = static_cast<size_t>(state.range(0));
  InitAtomTable();
  CObjRef source = CDocument::Create();
  CObjRef target = CDocument::Create();
  CDocument::FromRef(source)->Init();
  CDocument::FromRef(target)->Init();
  CFoundry& into = *CDocument::FromRef(target)->GetFoundry();
  std::vector<CObjRef> held;
  CStory& story = FillStory(*CDocument::FromRef(source)->GetFoundry(), held, chars / 100, true);
  CTextRange whole;
  story.GetWholeRange(whole.start, whole.end);
  {
    CObjRef copy = whole.CopyToNewStory(nullptr, into, true, false, 0, false);
    CStory* made = CStory::FromHandle(copy.Handle());
    if (!made || made->CountParagraphs() != story.CountParagraphs() || made->ApiTextLength() != story.ApiTextLength())
      state.SkipWithError("the copy differs");
    if (made) made->DetachParagraphs();
    if (made && made->Parent()) CTreeObject::RemoveFromParent(made, LinkNotice::kNotify);
  }
  for (auto _ : state) {
    CObjRef copy = whole.CopyToNewStory(nullptr, into, true, false, 0, false);
    if (copy.IsEmpty()) state.SkipWithError("nothing was copied");
    state.PauseTiming();
    CStory* made = CStory::FromHandle(copy.Handle());
    made->DetachParagraphs();
    if (made->Parent()) CTreeObject::RemoveFromParent(made, LinkNotice::kNotify);
    copy.Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars));
  held.clear();
  CDocument::FromRef(source)->ReleaseOwnData();
  CDocument::FromRef(target)->ReleaseOwnData();
}
BENCHMARK(BM_CopyRangeToNewStory)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Pasting a story of 100 paragraphs into the middle of a story: the moved
// paragraphs take keys after the position's, so the paste costs what the
// pasted text costs, whatever the target's length.
void BM_PasteStoryIntoStory(benchmark::State& state) {
  const auto paragraphs = static_cast<size_t>(state.range(0));
  InitAtomTable();
  CObjRef document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  CFoundry& foundry = *CDocument::FromRef(document)->GetFoundry();
  std::vector<CObjRef> held;
  CStory& target = FillStory(foundry, held, paragraphs, false);
  CParagraph* middle = target.FirstParagraph();
  for (size_t i = 0; i < paragraphs / 2; ++i) middle = middle->Next();
  // Follows the middle paragraph through every paste and deletion.
  CTextPosition anchor;
  anchor.SetParagraph(middle->Handle());
  anchor.Track(true);
  CCharAttributeSet plain;
  for (auto _ : state) {
    state.PauseTiming();
    CStory& source = FillStory(foundry, held, 100, false);
    CTextPosition at;
    at.SetParagraph(anchor.ParagraphHandle());
    at.SetByteOffset(4 + 50);
    CTextPosition start(at);
    start.Track(true);
    state.ResumeTiming();
    if (!at.InsertStory(plain, source, false, true)) state.SkipWithError("the paste was refused");
    state.PauseTiming();
    // The pasted paragraphs go again, so every round pastes into the same
    // story.
    CTextRange pasted;
    pasted.InitOrdered(nullptr, start, at);
    start.Untrack();
    pasted.Delete(nullptr);
    held.pop_back();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
  anchor.Untrack();
  held.clear();
  CDocument::FromRef(document)->ReleaseOwnData();
}
BENCHMARK(BM_PasteStoryIntoStory)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace scx
