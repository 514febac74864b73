// Reads arbitrary bytes as records of layouts and of the foundry's fixed
// holders, in formats 5, 6, 10, 11 and 15 and with release words 0x0700
// and 0x0701: a plain layout section, a typed one, pages, headers and
// footers, root layouts, 'VPtr' and 'VQtr', boxed values, the eleven layout
// pieces, layout hints and list holders of paragraph hints with their child
// hints. Each object read in a format the writer writes is written, read
// again and written again, and both writes must be equal; its tree is walked
// upward and copied, and a styled layout's inherited settings are asked
// along its chain of styles, which must end on any loop. The same bytes are read as
// a numeric format, and in format 10 as the inline entries of old override
// lists, each written and read back equal.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "layout/BaseLayout.h"
#include "layout/LayoutHintBase.h"
#include "layout/LayoutPieces.h"
#include "layout/LongValue.h"
#include "layout/PageLayout.h"
#include "layout/RootLayout.h"
#include "layout/StyledLayout.h"
#include "layout/frames/FrameLayout.h"
#include "support/FuzzRecords.h"
#include "support/ObjectDoubles.h"
#include "text/ParaHint.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;
using scx::testing::ByteStream;

// A layout of the root alone, in row 204.
class PlainLayout : public CBaseLayout {
 public:
  PlainLayout() = default;
  PlainLayout(CObjectStream& stream, CObjectHandle& handle) : CBaseLayout(stream, handle) {}
  uint16_t GetClassId() const override { return 204; }
  CObjRef NewOfSameClass() const override { return CreateLayout<PlainLayout>(); }
};

// A layout stored with its type name, in row 209.
class TypedLayout : public CLayoutRecordBase {
 public:
  TypedLayout() = default;
  TypedLayout(CObjectStream& stream, CObjectHandle& handle) : CLayoutRecordBase(stream, handle) {}
  uint16_t GetClassId() const override { return 209; }
  int32_t GetTypeName() const override { return KindNameAtom("Frame"); }
  CObjRef NewOfSameClass() const override { return CreateLayout<TypedLayout>(); }
};

constexpr uint16_t kClasses[] = {204,
                                 209,
                                 205,
                                 40,
                                 CPageLayout::kClassId,
                                 CHeaderLayout::kClassId,
                                 CFooterLayout::kClassId,
                                 CRootLayoutBase::kClassId,
                                 CRootLayout::kClassId,
                                 CLongValue::kClassId,
                                 CLayoutGeometryPiece::kClassId,
                                 CLayoutScalePiece::kClassId,
                                 CLayoutMarginsPiece::kClassId,
                                 CLayoutColumnsPiece::kClassId,
                                 CLayoutBorderPiece::kClassId,
                                 CLayoutGutterPiece::kClassId,
                                 CLayoutBackgroundPiece::kClassId,
                                 CLayoutJoinPiece::kClassId,
                                 CLayoutShadowPiece::kClassId,
                                 CLayoutNumericsPiece::kClassId,
                                 CLayoutRelationPiece::kClassId,
                                 CLayoutHint::kClassId,
                                 CParaHint::kClassId,
                                 CListHolder::kClassId};
// Seeds pick a format by index: 11 came last.
constexpr uint16_t kFormats[] = {5, 6, 10, kCurrentFormat, 11};
constexpr uint16_t kWriterVersions[] = {0x0700, 0x0701};

uint16_t format = kCurrentFormat;

// The record and the stamps its references name.
std::vector<uint8_t> WriteOnce(CPersistentObject& object, ByteStream::Record& record, CStampTable* stamps = nullptr) {
  ByteStream out(format);
  out.stamps.FindOrAdd(1);
  if (object.Write(out, WriteForm::kRecord) != kStreamOk || out.records.empty()) std::abort();
  record = out.records.back();
  if (stamps) *stamps = out.stamps;
  return record.body;
}

// The object written, read back in a store of its own that holds the
// fuzzed records with this one in place of the object's (so that what it
// names resolves as it did) and written again: the same bytes. The writer
// writes formats 10 and 15; older files are only read.
void CheckRewrite(CPersistentObject& object) {
  if (format < 10) return;
  // Files without pieces store none.
  if (format < kFirstPieceFormat && dynamic_cast<CPiece*>(&object)) return;
  auto* owner = dynamic_cast<scx::testing::TestOwner*>(object.Handle() ? object.Handle()->Owner() : nullptr);
  auto* stream = owner ? dynamic_cast<ByteStream*>(owner->stream) : nullptr;
  if (!stream) return;
  ByteStream::Record first;
  CStampTable stamps;
  const std::vector<uint8_t> bytes = WriteOnce(object, first, &stamps);
  if (format < kFirstCompactFormat) first.header.type = FindClassById(object.GetClassId())->tag;
  // Its count as read may be 0, which no store keeps.
  first.header.storedCount = 2;
  scx::testing::RecordingHistory history(false);
  scx::testing::TestOwner store(&history);
  CObjectManager manager;
  ByteStream in(format);
  store.manager = &manager;
  store.stream = &in;
  in.SetStreamOwner(&store);
  in.stamps = stamps;
  for (const ByteStream::Record& record : stream->records) {
    if (!(record.header.id == first.header.id)) in.records.push_back(record);
  }
  in.records.push_back(first);
  in.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  {
    CObjRef again(manager.FindOrCreateHandle(first.header.id, &store));
    // A copy the store does not load alone has nothing to compare.
    if (CPersistentObject* reread = again.Handle()->GetObject()) {
      ByteStream::Record second;
      if (WriteOnce(*reread, second) != bytes) {
        std::fprintf(stderr, "class %u in format %u writes differently once read back\n", object.GetClassId(), format);
        for (const std::vector<uint8_t>* body : {&bytes, static_cast<const std::vector<uint8_t>*>(&second.body)}) {
          for (uint8_t byte : *body) std::fprintf(stderr, "%02x ", byte);
          std::fprintf(stderr, "\n");
        }
        std::abort();
      }
    }
    history.State().stampingFlags |= CHistoryState::kBusy;
    again.Clear();
  }
  manager.DeleteAllHandles();
}

// What the layout side asks of a hint tree; every search must end.
void AskHint(CLayoutHintBase& hint) {
  hint.HasStaleHint();
  hint.GetNumberingHints();
  hint.GetTopParagraphHint();
  hint.FindContinuation(nullptr);
  hint.Compare(hint);
  CLayoutHintBase::FindHintForObject(hint.Handle(), hint.Subject());
  CLayoutHintBase::FindTableHint(hint.Handle(), hint.Subject());
  bool found = false;
  CLayoutHintBase::FindHintAfter(hint.Position(), hint.Handle(), found);
  CObjRef clone = hint.Clone();
}

// Every inherited getter of a styled layout walks its chain of styles,
// which a file may close into a loop; each must end.
void AskStyled(CStyledLayout& layout) {
  int32_t width = 0, height = 0;
  layout.GetSize(&width, &height);
  layout.GetDeclaredWidth();
  layout.GetDeclaredHeight();
  CLayoutPoint at;
  layout.GetOrigin(at);
  layout.GetGeometryPosition(at);
  layout.GetScaleOffset(at);
  layout.GetScalePercent();
  layout.GetScaleMode();
  CLayoutGeometry geometry;
  layout.GetGeometry(geometry);
  CLayoutMargins margins;
  layout.GetMargins(margins);
  CLayoutScale scale;
  layout.GetScale(scale);
  layout.GetLeftMargin();
  layout.GetRightMargin();
  layout.GetTopMargin2();
  layout.GetLeftInnerMargin();
  layout.GetTopInnerMargin();
  layout.GetInnerWidth();
  layout.GetGeometryWord();
  layout.GetRotation();
  CBorderSides border;
  layout.GetEffectiveBorder(border, kAllSides);
  layout.GetOwnInsetBorder(border);
  layout.GetBorder();
  layout.GetBackground();
  layout.GetBorderOption();
  layout.GetNameOption();
  layout.GetRecordTextAtom();
  layout.GetRecordDistance();
  layout.GetRecordKind();
  layout.GetRecordValue();
  layout.GetOptionBit0();
  layout.GetOptionBit13();
  layout.GetOptionB2();
  layout.HasAnySideFlag();
  layout.GetSideBits4();
  layout.GetSideBits7();
  layout.IsAutoSized();
  layout.GetSideMarginsFromParent();
  layout.MinimumContentWidth();
  layout.HasSettingsOverrides();
  layout.GetLayoutsUsingStyle();
  layout.GetHeader();
  layout.GetFooter();
}

void Walk(CPersistentObject* object) {
  CheckRewrite(*object);
  if (auto* hint = dynamic_cast<CLayoutHintBase*>(object)) AskHint(*hint);
  if (auto* paragraphHint = dynamic_cast<CHintBase*>(object)) {
    paragraphHint->IsValid();
    paragraphHint->FindChildHint(paragraphHint->Subject());
  }
  auto* layout = dynamic_cast<CBaseLayout*>(object);
  if (!layout) return;
  layout->IsInStyle();
  layout->IsProtected();
  layout->IsProtectedUpward();
  layout->GetOptionBit15();
  layout->GetOption372();
  layout->GetTopLevelLayoutRef();
  layout->GetInheritedUseWhen();
  layout->IsInvalidationAllowed();
  layout->HasPendingUpward(0x20);
  layout->GetFlowStoryRef();
  layout->GetAnchoredAncestorRef();
  layout->GetEnclosingRotation();
  layout->FindGroupAncestor();
  layout->FindNextSiblingOfSameType();
  layout->FindPreviousSiblingOfSameType();
  layout->AllDescendantsAcceptResize();
  layout->NeedsLayout();
  layout->IsPageBound();
  if (auto* styled = dynamic_cast<CStyledLayout*>(layout)) AskStyled(*styled);
  layout->Invalidate(0x28);
  static scx::testing::RecordingHistory history(false);
  static scx::testing::TestOwner foundry(&history);
  static CObjectManager manager;
  foundry.manager = &manager;
  CObjRef copy = layout->CopyToDocument(foundry);
  if (CBaseLayout* made = CBaseLayout::Of(copy.Handle())) made->GetTopLevelLayoutRef();
}

// An inline entry read from the bytes is written and read back equal.
template <class P>
void CheckInline(ByteStream& in) {
  typename P::Value value = P::DefaultValue();
  if (!P::ReadInline(in, value)) return;
  ByteStream out(format);
  P::WriteInline(out, value);
  ByteStream again(format);
  again.OpenBody(std::vector<uint8_t>(out.WriteBody().begin() + 4, out.WriteBody().end()));
  typename P::Value reread = P::DefaultValue();
  if (!P::ReadInline(again, reread) || !P::ValuesEqual(reread, value)) std::abort();
}

// Tagged entries until one does not read.
void CheckInlineEntries(std::span<const uint8_t> bytes) {
  ByteStream in(format);
  in.OpenBody(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  for (int entries = 0; entries < 16; ++entries) {
    uint32_t tag = 0;
    if (!in.ReadU32(tag)) return;
    switch (tag) {
      case CLayoutGeometryPiece::kTag:
        CheckInline<CLayoutGeometryPiece>(in);
        break;
      case CLayoutScalePiece::kTag:
        CheckInline<CLayoutScalePiece>(in);
        break;
      case CLayoutMarginsPiece::kTag:
        CheckInline<CLayoutMarginsPiece>(in);
        break;
      case CLayoutColumnsPiece::kTag:
        CheckInline<CLayoutColumnsPiece>(in);
        break;
      case CLayoutBorderPiece::kTag:
        CheckInline<CLayoutBorderPiece>(in);
        break;
      case CLayoutGutterPiece::kTag:
        CheckInline<CLayoutGutterPiece>(in);
        break;
      case CLayoutBackgroundPiece::kTag:
        CheckInline<CLayoutBackgroundPiece>(in);
        break;
      case CLayoutJoinPiece::kTag:
        CheckInline<CLayoutJoinPiece>(in);
        break;
      case CLayoutShadowPiece::kTag:
        CheckInline<CLayoutShadowPiece>(in);
        break;
      case CLayoutNumericsPiece::kTag:
        CheckInline<CLayoutNumericsPiece>(in);
        break;
      case CLayoutRelationPiece::kTag:
        CheckInline<CLayoutRelationPiece>(in);
        break;
      default: {
        int32_t leader = 0;
        if (!ReadLeaderInline(in, leader)) return;
      }
    }
    if (in.ReadFailed()) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(204, &CreateFromStreamOf<PlainLayout>);
    BindReadingCreator(209, &CreateFromStreamOf<TypedLayout>);
    BindReadingCreator(CPageLayout::kClassId, &CPageLayout::Read);
    BindReadingCreator(CHeaderLayout::kClassId, &CHeaderLayout::Read);
    BindReadingCreator(CFooterLayout::kClassId, &CFooterLayout::Read);
    BindReadingCreator(CRootLayoutBase::kClassId, &CRootLayoutBase::Read);
    BindReadingCreator(CRootLayout::kClassId, &CRootLayout::Read);
    BindReadingCreator(CLongValue::kClassId, &CLongValue::Read);
    BindLayoutPieceCreators();
    BindReadingCreator(CLayoutHint::kClassId, &CLayoutHint::Read);
    BindReadingCreator(CParaHint::kClassId, &CParaHint::Read);
    return true;
  }();
  if (!ready || size == 0) return 0;
  format = kFormats[data[0] % std::size(kFormats)];
  const uint16_t writerVersion = kWriterVersions[(data[0] / std::size(kFormats)) % 2];
  std::span<const uint8_t> rest(data + 1, size - 1);
  scx::testing::CheckRoundTrip<CNumericFormat>(std::vector<uint8_t>(rest.begin(), rest.end()), format);
  if (format == 10) CheckInlineEntries(rest);
  ByteReader in(rest);
  // Every record's handle is held before any is walked: a stored count read
  // from the file may be too low for the links that name the object, and a
  // walk's passing reference must not be the one that lets it go.
  std::vector<CObjRef> heldRefs;
  scx::testing::LoadFuzzedRecords(
      format, in, kClasses,
      [&](CPersistentObject* object) {
        heldRefs.emplace_back(object->Handle());
        CObjectManager* manager = object->Handle()->Owner() ? object->Handle()->Owner()->GetObjectManager() : nullptr;
        if (manager) {
          for (uint16_t high = 0; high < 256; ++high) {
            if (CObjectHandle* handle = manager->FindHandle(CObjectId{1, high})) heldRefs.emplace_back(handle);
          }
        }
        Walk(object);
      },
      writerVersion);
  for (CObjRef& ref : heldRefs) ref.Clear();
  return 0;
}
