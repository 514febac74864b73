/*
 * Keeps a bookmark's reference to a story marker and searches a foundry's table of bookmarks. A
 * reference read from a stream is tested on first use through Marker(), so code here that needs it
 * goes through that method first. The setters run BeforeModify ahead of the change. Both searches
 * share one walk from FirstBookmark along NextBookmark, while the name rules ask the foundry about
 * its objects, not only about bookmarks.
 */
#include "text/markers/BookMark.h"

#include <cstring>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "layout/StoreTeardown.h"
#include "text/markers/StoryMarker.h"

namespace scx {
namespace {

// A table read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 20;
constexpr uint32_t kProposedNameString = 10497;

// A null text matches nothing, not even an empty name, and the test also keeps a null pointer out
// of the string comparison.
bool NameIs(const std::string& name, const char* text) { return text && name == text; }

}  // namespace

CBookMark::CBookMark(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  // The reference has not been tested yet; clearing this makes the first Marker() call check what
  // it names.
  markerChecked_ = false;
  stream.ReadRef(marker_);
  uint16_t word = 0;
  stream.ReadU16(word);
  // Before format 8 the word is a plain yes or no: a stored 5 becomes kOption1, which is 1. From
  // format 8 on, 5 is kept as it is.
  if (stream.FormatVersion() >= kFirstFormatWithFlags)
    flags_ = word;
  else
    flags_ = word ? kOption1 : 0;
  stream.SkipExtensionBlocks();
}

CBookMark::CBookMark(VersionCopyTag tag, CBookMark& original)
    : CNamedTreeObject(tag, original),
      marker_(original.marker_),
      markerChecked_(original.markerChecked_),
      value_(original.value_),
      transient_(original.transient_),
      flags_(original.flags_) {}

CBookMark::~CBookMark() {
  // While the store is torn down the marker may be gone already.
  if (StoreIsGoing(*this)) marker_.Forget();
}

CObjRef CBookMark::Create() {
  CObjRef made;
  made.AttachPointer((new CBookMark)->Handle());
  return made;
}

CPersistentObject* CBookMark::Read(CReadContext& context) { return CreateFromStreamOf<CBookMark>(context); }

uint16_t CBookMark::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    // Marker() is used instead of the field so that a reference to something other than a story
    // marker is written as none. value_ and transient_ are not written, and both are 0 after
    // reading.
    stream.WriteRef(Marker());
    stream.WriteU16(flags_);
    stream.WriteEndOfBlocks();
  });
}

int CBookMark::SaveVersionCopy() {
  new CBookMark(VersionCopyTag{}, *this);
  return 1;
}

void CBookMark::CountReferences(CRecountWorkList& work) {
  CNamedTreeObject::CountReferences(work);
  // Called for its effect: a reference of the wrong kind is dropped before marker_ is counted.
  Marker();
  CountPinnedReference(marker_, work);
}

CObjectHandle* CBookMark::Marker() const {
  if (!markerChecked_) {
    auto* self = const_cast<CBookMark*>(this);
    // Set before the test, so the test runs at most once for this object.
    self->markerChecked_ = true;
    if (marker_.Get() && !CStoryMarker::Of(marker_.Get())) self->marker_.Forget();
  }
  return marker_.Get();
}

void CBookMark::SetMarker(CObjectHandle* marker) {
  // Settles a pending test on the old reference. With the flag still clear, a later Marker() would
  // test the newly assigned handle instead and could drop it.
  Marker();
  BeforeModify();
  marker_.Assign(marker);
}

std::string CBookMark::GetMarkerName() const {
  CStoryMarker* marker = CStoryMarker::Of(Marker());
  return marker ? marker->GetName() : std::string();
}

bool CBookMark::IsMarkerEditable() const {
  CStoryMarker* marker = CStoryMarker::Of(Marker());
  return marker && marker->IsEditable();
}

bool CBookMark::IsMarkerInStyle() const {
  CStoryMarker* marker = CStoryMarker::Of(Marker());
  return marker && marker->IsInStyle();
}

void CBookMark::SetValue(uint16_t value) {
  BeforeModify();
  value_ = value;
}

void CBookMark::SetTransient(uint16_t value) {
  BeforeModify();
  transient_ = value;
}

void CBookMark::SetOptions(uint16_t flags) {
  BeforeModify();
  flags_ = flags;
}

CBookMark* CBookMark::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CBookMark*>(handle->GetObject()) : nullptr;
}

CBookMark* FirstBookmark(const CFoundry& foundry) {
  // A missing holder, a holder of another class and a first entry that is no bookmark all give
  // null, which callers treat as an empty table.
  CObjectHandle* holder = foundry.BookmarkTable().Get();
  auto* table = holder ? dynamic_cast<CRefHolder*>(holder->GetObject()) : nullptr;
  return table ? CBookMark::Of(table->Held()) : nullptr;
}

CBookMark* NextBookmark(const CBookMark& bookmark) { return CBookMark::Of(bookmark.NextHandle()); }

bool HasBookmarks(const CFoundry& foundry) { return FirstBookmark(foundry) != nullptr; }

namespace {

template <typename Match>
CObjRef FindBookmark(const CFoundry& foundry, Match&& match) {
  size_t steps = 0;
  // A chain that loops without a match ends after 1,048,576 bookmarks and counts as not found.
  for (CBookMark* at = FirstBookmark(foundry); at && steps < kMaxSteps; at = NextBookmark(*at), ++steps) {
    if (match(*at)) return CObjRef(at->Handle());
  }
  return CObjRef();
}

}  // namespace

CObjRef FindBookmarkByMarkerName(const CFoundry& foundry, const char* name, std::string* foundName) {
  CObjRef found =
      FindBookmark(foundry, [&](const CBookMark& at) { return at.Marker() && NameIs(at.GetMarkerName(), name); });
  // The caller gets the bookmark's own name here, not the marker name it searched for; the string
  // is cleared when nothing was found.
  if (foundName) {
    CBookMark* bookmark = CBookMark::Of(found.Handle());
    *foundName = bookmark ? bookmark->OwnName() : std::string();
  }
  return found;
}

CObjRef FindBookmarkByName(const CFoundry& foundry, const char* name) {
  return FindBookmark(foundry, [&](const CBookMark& at) { return at.HasName() && NameIs(at.GetName(), name); });
}

bool IsBookmarkNameFree(const CFoundry& foundry, const char* name) { return foundry.FindObject(name).IsEmpty(); }

std::string MakeUniqueBookmarkName(const CFoundry& foundry, const char* text) {
  return CDdeLink::MakeUniqueName(text, [&](const char* name) { return IsBookmarkNameFree(foundry, name); });
}

std::string ProposeBookmarkName(const CFoundry& foundry) {
  CDynString text;
  const char* loaded = LoadResourceString(kProposedNameString, text);
  const std::string base = loaded ? loaded : "";
  for (uint32_t number = 1;; ++number) {
    std::string name = base + std::to_string(number);
    // With numbers 1 and 2 taken, the result ends in 3. Without bookmarks, number 1 is used and
    // the foundry is not asked. The last number is returned even when taken, which ends the loop
    // before the counter wraps.
    if (!HasBookmarks(foundry) || IsBookmarkNameFree(foundry, name.c_str()) || number == UINT32_MAX) return name;
  }
}

void BindBookMarkReadingCreator() { BindReadingCreator(CBookMark::kClassId, &CBookMark::Read); }

}  // namespace scx
