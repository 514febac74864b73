// Pictures in frames: a save (command 21) of documents holding 10^2 and
// 10^4 graphics made through the foundry object, so that the cost per
// graphic of the storage events shows whether it grows with the count; and
// the size a graphic in a frame is shown at, asked as a layout asks it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScxApi.h"
#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "layout/BaseLayout.h"
#include "layout/frames/ExternalGraphic.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

constexpr char kType[] = "Orvel Scrivex 97";

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string PathOf(int64_t graphics) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/bench_frame_contents_" + std::to_string(graphics) + ".scx";
}

void BM_SaveDocumentOfGraphics(benchmark::State& state) {
  const int64_t graphics = state.range(0);
  const std::string path = PathOf(graphics);
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  SCXPrimitive(root, 21);
  SCXREF document = SCXSelect(root, 2);
  SCXREF foundry = document ? SCXSelect(document, 84) : nullptr;
  for (int64_t i = 0; foundry && i < graphics; ++i) SCXPrimitive1(foundry, 21, 150, SCX_TYPE_SHORT);
  for (auto _ : state) {
    int16_t status = -1;
    if (SCXCommandWithReturn3(root, 21, &status, SCX_TYPE_SHORT, Text(path.c_str()), SCX_TYPE_TEXT, Text(kType),
                              SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT) != 1) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * graphics);
  if (foundry) SCXRelease(foundry);
  if (document) SCXRelease(document);
  SCXRelease(root);
  SCXTerminate();
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveDocumentOfGraphics)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame of fixed size with insets, fitting its graphic with kept aspect.
class BenchFrame : public CBaseLayout {
 public:
  uint16_t GetClassId() const override { return 204; }
  int32_t GetWidth() const override { return 300 * 65536; }
  int32_t GetHeight() const override { return 200 * 65536; }
  int32_t GetLeftInnerMargin() const override { return 5 * 65536; }
  int32_t GetRightInnerMargin() const override { return 5 * 65536; }
  uint16_t GetScaleMode() const override { return 0x10; }
};

void BM_ScaledWidthOfAGraphicInAFrame(benchmark::State& state) {
  InitAtomTable();
  BindObjectLayerCreators();
  InstallTombstoneFactory();
  CObjRef frame = CreateLayout<BenchFrame>();
  CObjRef graphicRef = CExternalGraphic::Create();
  auto* graphic = static_cast<CExternalGraphic*>(CFrameContent::Of(graphicRef.Handle()));
  graphic->SetPreferredLayout(frame.Handle());
  graphic->Layouts().Add(frame.Handle());
  CBaseLayout* layout = CBaseLayout::Of(frame.Handle());
  for (auto _ : state) benchmark::DoNotOptimize(graphic->GetScaledWidth(layout));
  graphic->Layouts().Remove(frame.Handle());
}
BENCHMARK(BM_ScaledWidthOfAGraphicInAFrame);

}  // namespace
}  // namespace scx
