/*
 * Turns the type of a stored record into a new object on its handle. One constant table of classes
 * feeds two lookup tables built at compile time, by id and by tag; both lead to a row, whose
 * position also picks its slot in the array of creators. That array is the state that changes at
 * run time: start-up code binds creators into it, and a record read before its class is bound
 * creates nothing. A read goes from the stream's open record through one lookup to Create, which
 * runs the creator and then releases the atoms it left.
 */
#include "core/object/ClassRegistry.h"

#include <algorithm>
#include <array>

#include "core/object/ContainerList.h"
#include "core/object/Holders.h"
#include "core/object/NamedProperty.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "core/object/ObjectStream.h"
#include "core/object/VersionHistory.h"

namespace scx {

namespace {

// clang-format off
constexpr CClassRow kRows[kRegisteredClassCount] = {
    {0, RecordTag("Para"), true},  // CParagraph
    {1, RecordTag("Lay "), true},  // CLayout
    {5, RecordTag("Doc "), false},  // CDocument
    {7, RecordTag("DivI"), true},  // CDivisionInfo
    {10, RecordTag("PHnt"), false},  // CParaHint
    {13, RecordTag("Stry"), true},  // CStory
    {16, RecordTag("LHnt"), false},  // CLayoutHint
    {17, RecordTag("Tabl"), false},  // CTable
    {18, RecordTag("CelL"), true},  // CCellLayout
    {19, RecordTag("THnt"), false},  // CTableHint
    {23, RecordTag("PSty"), false},  // CParagraphStyle
    {28, RecordTag("CnCL"), true},  // CConnectedLayout
    {29, RecordTag("HnCL"), true},  // CCoveredCellLayout
    {31, RecordTag("TbLy"), true},  // CTableLayout
    {32, RecordTag("RowL"), true},  // CRowLayout
    {35, RecordTag("ColL"), false},  // CColumnLayout
    {38, RecordTag("Tab "), false},  // CTabRack
    {40, RecordTag("VQtr"), false},  // CWeakObjectRef
    {41, RecordTag("Grph"), true},  // CExternalGraphic
    {43, RecordTag("PLay"), false},  // CRootLayoutBase
    {45, RecordTag("SMrk"), false},  // CStoryMarker
    {47, RecordTag("HCnt"), false},  // CRootContent
    {48, RecordTag("Isec"), false},  // CIndexSection
    {49, RecordTag("NOSq"), false},  // COutlineSeq
    {53, RecordTag("FNot"), false},  // CFootnote
    {54, RecordTag("OleO"), true},  // COleObject
    {58, RecordTag("FnTb"), false},  // CFootnoteTable
    {59, RecordTag("FnRL"), true},  // CFootnoteRowLayout
    {61, RecordTag("FnCL"), true},  // CFootnoteCellLayout
    {64, RecordTag("BkMk"), false},  // CBookMark
    {65, RecordTag("FnLy"), true},  // CFootnoteLayout
    {66, RecordTag("TRng"), false},  // CTableRangeLink
    {67, RecordTag("CRng"), false},  // CFormulaCellRange
    {74, RecordTag("CLsd"), false},  // CCellData
    {75, RecordTag("Fdlr"), false},  // CFormulaRegistry
    {76, RecordTag("RLst"), false},  // CFormulaRefList
    {77, RecordTag("Dpdt"), false},  // CFormulaDependent
    {78, RecordTag("NHnt"), false},  // CNumberingHint
    {79, RecordTag("Mark"), false},  // CMarker
    {81, RecordTag("DdeL"), false},  // CDdeLink
    {82, RecordTag("Frla"), false},  // CFormulaRecord
    {87, RecordTag("TMrL"), false},  // CFieldMarker
    {90, RecordTag("HHld"), false},  // CRefHolder
    {91, RecordTag("TMrk"), false},  // CTextMarker
    {93, RecordTag("FtLt"), false},  // CNoteContainerList
    {94, RecordTag("CHMk"), false},  // CCHBlkMarker
    {100, RecordTag("LtLt"), false},  // CContainerList
    {106, RecordTag("CSty"), false},  // CCharacterStyle
    {108, RecordTag("GrpL"), true},  // CGroupLayout
    {109, RecordTag("STbL"), true},  // CSuperTableLayout
    {111, RecordTag("FSTL"), true},  // CFootnoteSuperTableLayout
    {113, RecordTag("ESTL"), true},  // CEndnoteSuperTableLayout
    {115, RecordTag("SuTb"), false},  // CSuperTable
    {117, RecordTag("TbHL"), true},  // CTableHeadingLayout
    {118, RecordTag("RoHL"), true},  // CRowHeadingLayout
    {119, RecordTag("RIP "), false},  // CTombstoneObject
    {123, RecordTag("NVal"), false},  // CNumberValue
    {124, RecordTag("TVal"), false},  // CTextValue
    {125, RecordTag("RVal"), false},  // CCellRefValue
    {127, RecordTag("SBul"), false},  // CSilverBullet
    {129, RecordTag("Ntfy"), false},  // CNotifier
    {132, RecordTag("VpLy"), true},  // CViewportLayout
    {133, RecordTag("Hold"), false},  // CHold
    {134, RecordTag("CnHt"), false},  // CContentHint
    {136, RecordTag("Sect"), false},  // CSection
    {137, RecordTag("DocD"), false},  // CDocumentData
    {138, RecordTag("EnLy"), true},  // CEndnoteLayout
    {139, RecordTag("HdrL"), true},  // CHeaderLayout
    {140, RecordTag("FtrL"), true},  // CFooterLayout
    {141, RecordTag("Fram"), true},  // CFrameLayout
    {142, RecordTag("HLay"), false},  // CRootLayout
    {143, RecordTag("Page"), true},  // CPageLayout
    {144, RecordTag("MLst"), false},  // CMarkerList
    {145, RecordTag("COnL"), true},  // CContinuedOnLayout
    {146, RecordTag("CFrL"), true},  // CContinuedFromLayout
    {148, RecordTag("Dirt"), false},  // CDirtBag
    {149, RecordTag("Tstl"), true},  // CTOCSuperTableLayout
    {155, RecordTag("DSox"), false},  // CDivisionTreeNode
    {157, RecordTag("Glos"), false},  // CGlossary
    {159, RecordTag("NtLy"), true},  // CNoteLayout
    {160, RecordTag("FSee"), false},  // CTwoValueRecord
    {161, RecordTag("VDoc"), false},  // CDocStamp
    {162, RecordTag("OSIt"), false},  // COutlineSeqItem
    {163, RecordTag("PCol"), false},  // CParallelColumn
    {165, RecordTag("Prop"), false},  // CNamedProperty
    {166, RecordTag("NtTl"), true},  // CNoteTextLayout
    {169, RecordTag("HTHr"), false},  // CListHolder
    {171, RecordTag("TcoL"), false},  // CTOCLevel
    {172, RecordTag("VDIn"), false},  // CDocInfoFieldList
    {173, RecordTag("GrpF"), false},  // CGroupFrame
    {174, RecordTag("SPCL"), true},  // CParallelColumnsSuperTableLayout
    {175, RecordTag("SGLS"), true},  // CGlossarySuperTableLayout
    {176, RecordTag("DOpt"), false},  // CDivOpts
    {177, RecordTag("FNOp"), false},  // CFootnoteOptions
    {178, RecordTag("NtHl"), true},  // CNoteHeaderLayout
    {179, RecordTag("RMrk"), false},  // CRubyMarker
    {180, RecordTag("RbLy"), true},  // CRubyLayout
    {184, RecordTag("Long"), false},  // CLongValue
    {185, RecordTag("LGeo"), false},  // CLayoutGeometryPiece
    {186, RecordTag("LScl"), false},  // CLayoutScalePiece
    {187, RecordTag("LMar"), false},  // CLayoutMarginsPiece
    {188, RecordTag("LCol"), false},  // CLayoutColumnsPiece
    {189, RecordTag("LBor"), false},  // CLayoutBorderPiece
    {190, RecordTag("LGut"), false},  // CLayoutGutterPiece
    {191, RecordTag("LBck"), false},  // CLayoutBackgroundPiece
    {192, RecordTag("LJoi"), false},  // CLayoutJoinPiece
    {193, RecordTag("LSdw"), false},  // CLayoutShadowPiece
    {194, RecordTag("LNum"), false},  // CLayoutNumericsPiece
    {195, RecordTag("LRel"), false},  // CLayoutRelationPiece
    {196, RecordTag("AlPc"), false},  // CAlignmentPiece
    {197, RecordTag("InPc"), false},  // CIndentPiece
    {198, RecordTag("PBPc"), false},  // CParaBorderPiece
    {199, RecordTag("SpPc"), false},  // CSpacingPiece
    {200, RecordTag("BrPc"), false},  // CBreaksPiece
    {201, RecordTag("NrPc"), false},  // CNumberingPiece
    {202, RecordTag("CBPc"), false},  // CCharacterBorderPiece
    {203, RecordTag("AKPc"), false},  // CAmikakePiece
    {204, RecordTag("TbPc"), false},  // CTabRackPiece
    {205, RecordTag("VPtr"), false},  // CObjectRef
    {206, RecordTag("PCLy"), true},  // CParallelColumnsLayout
    {207, RecordTag("PCBl"), true},  // CParallelColumnsBlock
    {208, RecordTag("PCCB"), true},  // CParallelColumnsConnectedBlock
    {209, RecordTag("TblH"), false},  // CTableHeading
    {210, RecordTag("BMLt"), false},  // CBookMarkMarkerList
    {211, RecordTag("FlLt"), false},  // CFieldMarkerList
    {212, RecordTag("CLMB"), false},  // CClickHereMarkerList
    {213, RecordTag("DMLt"), false},  // CDDEMarkerList
    {214, RecordTag("RbLt"), false},  // CRubyMarkerList
    {217, RecordTag("DCap"), true},  // CDropCapLayout
};
// clang-format on

constexpr uint8_t kNoRow = 0xFF;

// Class id to row: a direct table over every id below the limit.
constexpr std::array<uint8_t, kClassIdLimit> kRowById = [] {
  std::array<uint8_t, kClassIdLimit> table{};
  // Zero cannot mark a gap, because row 0 is a real class; 0xFF can, because the last row is 128.
  // Id 100 maps to row 46, while id 2 has no row and keeps kNoRow.
  table.fill(kNoRow);
  // A class id given twice would end up with the later row. A kRegisteredClassCount above the
  // number of rows written out would leave zeroed rows at the end, and the last of them would take
  // over id 0.
  for (size_t i = 0; i < kRegisteredClassCount; ++i) table[kRows[i].classId] = static_cast<uint8_t>(i);
  return table;
}();

// The row index travels with the tag because sorting by tag loses the table order, on which
// gCreators depends.
struct CTagEntry {
  uint32_t tag;
  uint8_t row;
};

// Tags in ascending order, for a binary search.
constexpr std::array<CTagEntry, kRegisteredClassCount> kRowByTag = [] {
  std::array<CTagEntry, kRegisteredClassCount> table{};
  for (size_t i = 0; i < kRegisteredClassCount; ++i) table[i] = CTagEntry{kRows[i].tag, static_cast<uint8_t>(i)};
  // FindClassByTag searches with this same comparison, so the two have to change together. Sorting
  // here lets the rows above stay in class id order.
  std::sort(table.begin(), table.end(), [](const CTagEntry& a, const CTagEntry& b) { return a.tag < b.tag; });
  return table;
}();

// Bound at start-up; zero until then.
constinit ReadingCreator gCreators[kRegisteredClassCount] = {};

// The row has to point into kRows itself: the address of a copied CClassRow would give a
// meaningless index.
size_t RowIndex(const CClassRow* row) { return static_cast<size_t>(row - kRows); }

// Common end of the lookups by tag and by id. False means an unknown class, a class with nothing
// bound, or a creator that answered none; in the first two cases the stream has not been touched
// here.
bool Create(const CClassRow* row, CObjectStream& stream, CObjectHandle& handle, CPersistentObject* newer) {
  if (!row) return false;
  ReadingCreator creator = gCreators[RowIndex(row)];
  if (!creator) return false;
  // A class whose row does not take the newer version gets none, even when the caller found one:
  // 'Para' receives it, 'Tabl' does not.
  CReadContext context{stream, handle, row->takesNewer ? newer : nullptr};
  CPersistentObject* made = creator(context);
  // Each atom a reader filled is released on its own.
  for (int32_t atom : context.atoms) {
    // This runs whatever the creator answered, so atoms read for an object that could not be
    // allocated are released too.
    if (atom != kNoAtom) ReleaseAtom(atom);
  }
  // The pointer can be dropped, since the reading constructor has attached the object to the
  // handle, where callers find it.
  return made != nullptr;
}

}  // namespace

// In class id order; a position in the span is also the row's index in gCreators.
std::span<const CClassRow> RegisteredClasses() { return kRows; }

const CClassRow* FindClassById(uint32_t classId) {
  // The id may come straight from a record, so the range is checked before the array access: 217
  // is the last index, 218 answers none.
  if (classId >= kClassIdLimit) return nullptr;
  uint8_t row = kRowById[classId];
  return row == kNoRow ? nullptr : &kRows[row];
}

const CClassRow* FindClassByTag(uint32_t tag) {
  auto it = std::lower_bound(kRowByTag.begin(), kRowByTag.end(), tag,
                             [](const CTagEntry& e, uint32_t t) { return e.tag < t; });
  // For an unknown tag the search stops at the next larger tag or at the end, so both tests are
  // needed, the end test first because it guards the access.
  return it != kRowByTag.end() && it->tag == tag ? &kRows[it->row] : nullptr;
}

// Binding again replaces the earlier creator, and binding null makes the class create nothing
// again. There is no lock, so binding has to be finished before other threads read objects.
bool BindReadingCreator(uint16_t classId, ReadingCreator creator) {
  const CClassRow* row = FindClassById(classId);
  if (!row) return false;
  gCreators[RowIndex(row)] = creator;
  return true;
}

// None stands for an unknown class as well as for one without a creator; FindClassById tells the
// two apart.
ReadingCreator GetReadingCreator(uint16_t classId) {
  const CClassRow* row = FindClassById(classId);
  return row ? gCreators[RowIndex(row)] : nullptr;
}

// The results are not looked at, so a class added here needs its row in kRows at the same time:
// without one, its records would create nothing and no error would show.
void BindObjectLayerCreators() {
  BindReadingCreator(CHold::kClassId, &CHold::Read);
  BindReadingCreator(CRefHolder::kClassId, &CRefHolder::Read);
  BindReadingCreator(CListHolder::kClassId, &CListHolder::Read);
  BindReadingCreator(CContainerList::kClassId, &CContainerList::Read);
  BindReadingCreator(CNoteContainerList::kClassId, &CNoteContainerList::Read);
  BindReadingCreator(CNotifier::kClassId, &CNotifier::Read);
  BindReadingCreator(CNamedProperty::kClassId, &CNamedProperty::Read);
  BindReadingCreator(CObjectRef::kClassId, &CObjectRef::Read);
  BindReadingCreator(CWeakObjectRef::kClassId, &CWeakObjectRef::Read);
}

// Passes newer on as given. A caller that comes here directly has to leave out a tombstone itself,
// because that test is in ReadObjectFromRecord.
bool ReadObjectByTag(CObjectStream& stream, CObjectHandle& handle, CPersistentObject* newer, uint32_t tag) {
  return Create(FindClassByTag(tag), stream, handle, newer);
}

// The id stays 32 bits wide up to the range check, so a large record type such as 65636 is refused
// instead of being cut down to 100.
bool ReadObjectByClassId(CObjectStream& stream, CObjectHandle& handle, CPersistentObject* newer, uint32_t classId) {
  return Create(FindClassById(classId), stream, handle, newer);
}

bool ReadObjectFromRecord(CObjectStream& stream, CObjectHandle& handle) {
  // Taken before the creator runs, because the reading constructor attaches another object to this
  // same handle.
  CPersistentObject* newer = handle.Current();
  if (newer && newer->IsTombstone()) newer = nullptr;
  const CStreamRecord& record = stream.CurrentRecord();
  // The type field holds either kind of key. A type of 100 goes by id to the 'LtLt' row, and the
  // tag 'LtLt' reaches the same row by the binary search.
  if (record.IsTag()) return ReadObjectByTag(stream, handle, newer, record.type);
  return ReadObjectByClassId(stream, handle, newer, record.type);
}

// Belongs once after each successful reading constructor. CreateFromStreamOf does it; a creator
// written by hand has to do the same. Setting the count lets it go from 1 to 0 with the object
// left in place.
void GiveBackConstructionCount(CObjectHandle& handle) { handle.SetRefCount(handle.RefCount() - 1); }

// None for a handle without a history, so a constructor that uses this has to cope with having no
// entry to join.
CHistoryEntry* RecordEntryOf(CObjectHandle& handle) {
  CVersionHistory* history = handle.History();
  return history ? history->CurrentEntry() : nullptr;
}

}  // namespace scx
