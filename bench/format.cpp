// Shared formatting: finding or making the piece of a value in a list of n
// pieces (the list is walked, so a call grows with n), writing and reading a
// font table of n fonts (each font costs the same whatever n), and a
// language applied over a story of n records (each record costs the same).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjRef.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/fonts/FontTable.h"
#include "format/overrides/IndentOverride.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "support/ByteStream.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

CIndentOverride Indent(int64_t left) {
  CIndentOverride value;
  value.SetLeft(static_cast<int32_t>(left) << 8);
  return value;
}

// The last value made is found at the front; the first made, at the end.
void BM_FindOrCreatePiece(benchmark::State& state) {
  InitAtomTable();
  CAppDefaults defaults;
  CFoundry foundry;
  foundry.Init(nullptr);
  CPiecePool* pool = foundry.OwnPiecePool();
  std::vector<CObjRef> held;
  for (int64_t i = 0; i < state.range(0); ++i) held.push_back(pool->FindOrCreatePiece<CIndentPiece>(Indent(i)));
  const CIndentOverride oldest = Indent(0);
  for (auto _ : state) benchmark::DoNotOptimize(pool->FindOrCreatePiece<CIndentPiece>(oldest));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindOrCreatePiece)->Arg(100)->Arg(10000)->Complexity();

// A table of n fonts, each with its own font and attribute record.
void Fill(CFontTable& table, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    CFontOverride value;
    CFontPart part;
    part.set = part.touched = CFontOverride::kSize;
    part.size = static_cast<int32_t>(i + 1) << 16;
    value.SetFontPart(part);
    CFontAttributePart attributes;
    attributes.set = attributes.touched = 1;
    attributes.values = static_cast<uint16_t>(i & 1);
    attributes.selectorA = static_cast<uint8_t>(i);
    attributes.selectorB = static_cast<uint8_t>(i >> 8);
    value.SetAttributePart(attributes);
    table.AddFont(value);
  }
}

void WriteAll(CFontTable& table, int64_t n, testing::ByteStream& stream) {
  table.ResetWriteMarks();
  testing::ByteStream ids(15);
  for (int64_t i = 1; i <= n; ++i) table.WriteFontId(static_cast<uint32_t>(i << 16 | i), ids);
  table.Write(stream);
}

void BM_WriteFontTable(benchmark::State& state) {
  InitAtomTable();
  const int64_t n = state.range(0);
  CFontTable table;
  Fill(table, n);
  for (auto _ : state) {
    testing::ByteStream stream(15);
    WriteAll(table, n, stream);
    benchmark::DoNotOptimize(stream.WriteBody().size());
  }
  state.SetItemsProcessed(state.iterations() * n);
  table.Destroy();
}

void BM_ReadFontTable(benchmark::State& state) {
  InitAtomTable();
  const int64_t n = state.range(0);
  CFontTable table;
  Fill(table, n);
  testing::ByteStream stored(15);
  WriteAll(table, n, stored);
  const std::vector<uint8_t> bytes = stored.WriteBody();
  for (auto _ : state) {
    testing::ByteStream reader(15);
    reader.OpenBody(bytes);
    CFontTable read;
    benchmark::DoNotOptimize(read.Read(reader));
    read.Destroy();
  }
  state.SetItemsProcessed(state.iterations() * n);
  table.Destroy();
}

BENCHMARK(BM_WriteFontTable)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReadFontTable)->Arg(1000)->Arg(10000);

// A story of n two-character records whose text attributes alternate, so
// that no two neighbours join, in paragraphs of at most 500 records.
CStory& RecordsStory(CObjRef& document, CObjRef& story, int64_t n) {
  InitAtomTable();
  BindObjectLayerCreators();
  BindStoryCreators();
  document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  story = CDocument::FromRef(document)->GetFoundry()->NewStory(nullptr);
  CStory& made = *CStory::FromHandle(story.Handle());
  CCharAttributeSet kinds[2];
  kinds[1].textAttributes.SetFlags(1, true);
  CTextPosition at;
  at.SetToStoryStart(made, nullptr);
  for (int64_t i = 0; i < n; ++i) {
    at.SetToStoryEnd(nullptr);
    if (i && i % 500 == 0) {
      at.SplitParagraph(kinds[0], false);
      at.SetToStoryEnd(nullptr);
    }
    at.InsertText(kinds[i & 1], "ab", 2);
  }
  return made;
}

// Each round gives every record another language.
void BM_LanguageOverRecords(benchmark::State& state) {
  CObjRef document;
  CObjRef story;
  CStory& text = RecordsStory(document, story, state.range(0));
  CTextLanguageOverride languages[2];
  languages[0].SetLanguage(0x0409);
  languages[1].SetLanguage(0x0407);
  int round = 0;
  for (auto _ : state) {
    CTextLanguageApplier apply(languages[round++ & 1]);
    CTextRange all;
    all.start.SetToStoryStart(text, nullptr);
    all.end = all.start;
    all.end.SetToStoryEnd(nullptr);
    apply.ApplyToRange(all);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  story = CObjRef();
  document = CObjRef();
}
BENCHMARK(BM_LanguageOverRecords)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scx
