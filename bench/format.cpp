// Shared formatting: finding or making the piece of a value in a list of n
// pieces (the list is walked, so a call grows with n), and writing and
// reading a font table of n fonts (each font costs the same whatever n).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/object/ObjRef.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/FontTable.h"
#include "format/IndentOverride.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "support/ByteStream.h"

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

}  // namespace
}  // namespace scx
