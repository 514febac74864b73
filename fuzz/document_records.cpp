// Reads arbitrary bytes as a stream of a document's small records (the
// stamp, the division options, the division info, the footnote options,
// graphics, page layouts, headers and footers; each record: class pick, id,
// stored count, body) and loads every object through the class registry. Lengths inside the bodies come from the input and must never
// take a read past its record.
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/history/DocStamp.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/frames/FrameLayout.h"
#include "layout/PageLayout.h"
#include "support/FuzzRecords.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

constexpr uint16_t kClasses[] = {CDocStamp::kClassId,        CDivOpts::kClassId,         CDivisionInfo::kClassId,
                                 CFootnoteOptions::kClassId, CExternalGraphic::kClassId, CPageLayout::kClassId,
                                 CHeaderLayout::kClassId,    CFooterLayout::kClassId};

void Look(CPersistentObject* object) {
  if (auto* info = dynamic_cast<CDivisionInfo*>(object)) {
    info->GetName().GetText();
    info->GetKind().GetText();
    info->GetFirstText().GetText();
    info->GetSecondText().GetText();
    info->GetFlags();
  }
  if (auto* options = dynamic_cast<CDivOpts*>(object)) options->GetValues();
  if (auto* stamp = dynamic_cast<CDocStamp*>(object)) stamp->GetValue();
  if (auto* notes = dynamic_cast<CFootnoteOptions*>(object)) {
    notes->GetContinuedOnNotice();
    notes->GetContinuedFromAlignment();
    if (CNoteNumbering* numbering = notes->GetNumbering(CFootnoteOptions::kFootnote)) numbering->leading.GetText();
  }
  if (auto* layout = dynamic_cast<CStyledLayout*>(object)) {
    layout->GetDescription();
    layout->GetUseWhenCondition();
    layout->HasName();
    if (const CStyledLayout::SettingsRecord* settings = layout->GetSettingsRecord()) settings->text.GetText();
    if (auto* page = dynamic_cast<CPageLayout*>(layout)) {
      page->GetPageText().GetText();
      page->Header();
      page->Footer();
    }
  }
  if (auto* graphic = dynamic_cast<CExternalGraphic*>(object)) {
    graphic->GetFileName();
    graphic->GetSecondBlockName();
    graphic->SecondBlock();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
    BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
    BindReadingCreator(CFootnoteOptions::kClassId, &CFootnoteOptions::Read);
    BindReadingCreator(CExternalGraphic::kClassId, &CExternalGraphic::Read);
    BindReadingCreator(CPageLayout::kClassId, &CPageLayout::Read);
    BindReadingCreator(CHeaderLayout::kClassId, &CHeaderLayout::Read);
    BindReadingCreator(CFooterLayout::kClassId, &CFooterLayout::Read);
    return true;
  }();
  if (!ready || size == 0) return 0;
  // The first byte picks the format: 5 (the oldest division-info form), 10
  // or the current one.
  const uint16_t formats[] = {5, 10, kCurrentFormat};
  uint16_t format = formats[data[0] % 3];
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));

  scx::testing::LoadFuzzedRecords(format, in, kClasses, Look);
  return 0;
}
