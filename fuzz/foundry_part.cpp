// Reads arbitrary bytes as a foundry's part of a document record (formats
// 10, 11 and 15, with and without an early writer's header) followed by
// records of the holders, styles, bullet schemes, outline sequences,
// stories, tab racks and pieces it may name; sets the holders
// that did not resolve up anew and walks what the foundry holds. References,
// counts and lengths come from the input. Paragraph records are the text
// target's (paragraph_text).
#include <span>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "format/styles/CharacterStyle.h"
#include "format/styles/ParagraphStyle.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "layout/LongValue.h"
#include "layout/RootContent.h"
#include "layout/RootLayout.h"
#include "support/ByteStream.h"
#include "text/numbering/OutlineSeq.h"
#include "text/Story.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

constexpr uint16_t kClasses[] = {CRefHolder::kClassId,     CListHolder::kClassId,     CObjectRef::kClassId,
                                 CWeakObjectRef::kClassId, CRootLayout::kClassId,     CRootContent::kClassId,
                                 CLongValue::kClassId,     CParagraphStyle::kClassId, CCharacterStyle::kClassId,
                                 CStory::kClassId,         CSilverBullet::kClassId,   COutlineSeq::kClassId,
                                 COutlineSeqItem::kClassId, CTabRack::kClassId,         CAlignmentPiece::kClassId,
                                 CIndentPiece::kClassId,    CTabRackPiece::kClassId};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CAppDefaults* defaults = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    CFoundry::BindReadingCreators();
    return new CAppDefaults();
  }();
  if (!defaults || size < 4) return 0;
  const uint16_t formats[] = {10, 11, kCurrentFormat};
  uint16_t format = formats[data[0] % 3];
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));
  uint8_t early = 0;
  uint16_t partLength = 0;
  std::span<const uint8_t> part;
  if (!in.ReadU8(early) || !in.ReadU16(partLength) || !in.ReadSpan(std::min<size_t>(partLength, in.Remaining()), part))
    return 0;

  CFoundry foundry;
  testing::ByteStream stream(format, &foundry);
  stream.writerVersion = (early & 1) ? 0x0701 : 0x0700;
  stream.revision = (early & 2) ? 230 : 231;
  stream.stamps.FindOrAdd(1);
  stream.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  uint8_t pick = 0, high = 0, count = 0, length = 0;
  while (stream.records.size() < 48 && in.ReadU8(pick) && in.ReadU8(high) && in.ReadU8(count) && in.ReadU8(length)) {
    testing::ByteStream::Record record;
    uint16_t classId = kClasses[pick % std::size(kClasses)];
    record.header.type = format >= kFirstCompactFormat ? classId : FindClassById(classId)->tag;
    record.header.id = CObjectId{1, high};
    // Stored counts below the references a file holds are the reference
    // check's to mend once a document is read; here every record counts
    // enough uses for the references the input can hold.
    record.header.storedCount = 64u + count;
    std::span<const uint8_t> body;
    if (!in.ReadSpan(std::min<size_t>(length, in.Remaining()), body)) break;
    record.body.assign(body.begin(), body.end());
    stream.records.push_back(std::move(record));
  }

  foundry.SetObjectManager(CFoundry::NewObjectManager());
  stream.OpenBody(std::vector<uint8_t>(part.begin(), part.end()));
  if (foundry.Init(nullptr, &stream) != FoundryInitStatus::kOk) {
    // Nothing was loaded: the foundry lets go of what it made and of the
    // handles it read.
    foundry.Release(nullptr);
    foundry.DestroyObjectManager();
    return 0;
  }
  {
    foundry.SetObjectStream(&stream);
    foundry.FinishReading();
    size_t steps = 0;
    for (CObjRef at = foundry.NextTextStyle(CObjRef()); !at.IsEmpty() && steps < 64; at = foundry.NextTextStyle(at)) {
      ++steps;
      // A paragraph style's bullet names a scheme and its text.
      if (auto* style = dynamic_cast<CParagraphStyle*>(CTextStyle::Of(at.Handle()))) {
        if (CSilverBullet* scheme = CSilverBullet::Of(style->GetBulletOverride().Scheme()))
          CStory::FromHandle(scheme->Story());
      }
    }
    for (CObjRef at = foundry.NextOutlineSeq(CObjRef(), false); !at.IsEmpty() && steps < 96;
         at = foundry.NextOutlineSeq(at, false)) {
      COutlineSeq* sequence = COutlineSeq::Of(at.Handle());
      for (CObjRef item = sequence->NextItem(CObjRef()); !item.IsEmpty() && steps < 96; item = sequence->NextItem(item))
        ++steps;
    }
    std::string sequenceName;
    foundry.FindOutlineSeqOfItem("Default Text", sequenceName);
    foundry.BulletSchemes().FindSilverBulletByName("Default Outline");
    for (CObjRef at = foundry.NextContentObject(CObjRef()); !at.IsEmpty() && steps < 128;
         at = foundry.NextContentObject(at))
      ++steps;
    // The piece lists the pool part names, and a find in each.
    if (CPiecePool* pool = foundry.OwnPiecePool()) {
      for (int list = 0; list < CPiecePool::kListCount; ++list) pool->ListPieces(list);
      pool->FindEqual<CAlignmentPiece>(CAlignmentOverride());
      pool->FindEqual<CIndentPiece>(CIndentOverride());
    }
    foundry.FindTextStyle("Default Text");
    foundry.FindMarkerByName("x");
    foundry.SetObjectStream(nullptr);
  }
  // Counts read from a file are not trusted for releases: the objects go
  // as a document's do, with the history moving them itself.
  if (CVersionManager* history = foundry.GetVersionManager()) history->State().stampingFlags |= CHistoryState::kBusy;
  foundry.ForgetAll();
  foundry.DestroyObjectManager();
  return 0;
}
