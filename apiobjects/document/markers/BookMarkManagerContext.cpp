/*
 * Finds, makes, removes and lists the bookmarks of one foundry for a host, and translates between
 * a bookmark's own name and its marker name. Handle and CreateChild first get the foundry through
 * Foundry(), which checks the kept pointer against the document, and hand it on by reference, so
 * the methods behind them need no check of their own. Bookmarks are reached through the foundry's
 * bookmark table, while markers are looked up by name. CreateChild opens a single bookmark as a
 * CBookMarkContext.
 */
#include "apiobjects/document/markers/BookMarkManagerContext.h"

#include <new>
#include <string>

#include "apiobjects/document/markers/BookMarkContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "text/markers/BookMark.h"
#include "text/markers/Marker.h"
#include "text/markers/StoryMarker.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kKind = 0x80c1;

constexpr uint16_t kOpAdd = 7;
constexpr uint16_t kOpRemove = 8;
constexpr uint16_t kOpList = 32;
constexpr uint16_t kOpTranslate = 93;
constexpr uint16_t kOpPropose = 32774;

constexpr uint16_t kPropFirstText = 29;
constexpr uint16_t kPropSecondText = 317;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CBookMarkManagerContext::kApiType,
    CBookMarkManagerContext::kApiType, 0, 22487,
    CBookMarkManagerContext::kChildByName, 1, kValueText, 21067,
    CBookMarkManagerContext::kChildByMarkerName, 1, kValueText, 22314,
    0};

// The argument count decides the length of a row: kOpAdd with two texts takes six words, kOpRemove
// with one takes five and kOpPropose with none takes four. A wrong count would shift the reading
// of the rows after it.
constexpr uint16_t kPrimitiveTable[] = {
    CBookMarkManagerContext::kApiType,
    kOpAdd, 2, kValueText, kValueText, kLocked, 19537,
    kOpRemove, 1, kValueText, kLocked, 19538,
    kOpList, 1, kValueShort, 0, 19519,
    kOpTranslate, 2, kKind, kValueText, 0, 19539,
    kOpPropose, 0, 0, 19540,
    0};

constexpr uint16_t kPropertyTable[] = {
    CBookMarkManagerContext::kApiType,
    kPropFirstText, kValueText, kAccessReadWrite, 0, 21051,
    kPropSecondText, kValueText, kAccessReadWrite, 0, 22372,
    0};
// clang-format on

RequestStatus TextResult(CRequest& request, const std::string& text) {
  return request.AddResultString(text.c_str()) ? RequestStatus::kDone : RequestStatus::kFailed;
}

}  // namespace

CBookMarkManagerContext::CBookMarkManagerContext(CFoundry* foundry) : foundry_(foundry) {
  // A foundry without an owner document leaves the reference empty, and Foundry() then returns the
  // pointer as it was given.
  if (foundry && foundry->GetOwnerDocument()) document_.AssignFrom(foundry->GetDocumentRef());
}

// The document may have gone or changed its foundry since this object was made. The kept pointer
// is only compared with the document's present foundry, not followed, and a mismatch gives null.
CFoundry* CBookMarkManagerContext::Foundry() const {
  if (!foundry_ || document_.IsEmpty()) return foundry_;
  CDocument* document = CDocument::FromRef(document_);
  return document && document->GetFoundry() == foundry_ ? foundry_ : nullptr;
}

void CBookMarkManagerContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CBookMarkManagerContext", buffer, size);
}

const uint16_t* CBookMarkManagerContext::ClassTable() { return kClassTable; }
const uint16_t* CBookMarkManagerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CBookMarkManagerContext::PropertyTable() { return kPropertyTable; }

CContext* CBookMarkManagerContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  // Answered before the foundry is looked up, so the object can return itself even when its
  // foundry is gone.
  if (childType == kApiType) return this;
  CFoundry* foundry = Foundry();
  if (!foundry || (childType != kChildByName && childType != kChildByMarkerName)) return nullptr;
  const char* name = nullptr;
  if (!request.GetArgString(2, &name) || !name || !*name) return nullptr;
  CObjRef found =
      childType == kChildByName ? FindBookmarkByName(*foundry, name) : FindBookmarkByMarkerName(*foundry, name);
  // The search is made here because the CBookMarkContext constructor falls back to the first
  // bookmark. Without this test an unknown name would open some other bookmark instead of giving
  // null.
  if (found.IsEmpty()) return nullptr;
  return new (std::nothrow) CBookMarkContext(*foundry, name, childType);
}

RequestStatus CBookMarkManagerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CFoundry* foundry = Foundry();
  if (!foundry) return RequestStatus::kFailed;
  switch (operation) {
    case kOpAdd:
      return Add(*foundry, request);
    case kOpRemove:
      return Remove(*foundry, request);
    case kOpList:
      return List(*foundry, request);
    case kOpTranslate:
      return Translate(*foundry, request);
    case kOpPropose:
      return TextResult(request, ProposeBookmarkName(*foundry));
    case kOpGetProperty:
    case kOpSetProperty:
      return Property(*foundry, operation, request);
    default:
      return RequestStatus::kNotMine;
  }
}

// Both arguments are read before anything is made, so a bad request leaves the foundry as it was.
// The bookmark gets its name and marker first and enters the table last.
RequestStatus CBookMarkManagerContext::Add(CFoundry& foundry, CRequest& request) {
  const char* wanted = nullptr;
  const char* markerName = nullptr;
  if (!request.GetArgString(1, &wanted) || !request.GetArgString(2, &markerName)) return RequestStatus::kFailed;
  // The name is tested in this manager's foundry, whichever is current.
  std::string name = wanted ? wanted : "";
  // A name already in use is no error: the bookmark is made under a unique name derived from the
  // wanted one, so the host cannot count on getting exactly the name it passed.
  if (!IsBookmarkNameFree(foundry, name.c_str())) name = MakeUniqueBookmarkName(foundry, name.c_str());
  CObjRef made = foundry.NewBookMark();
  CBookMark* bookmark = CBookMark::Of(made.Handle());
  if (!bookmark) return RequestStatus::kFailed;
  bookmark->SetName(name.c_str(), CNamedTreeObject::Register::kYes);
  // Only a story marker: a style or a story of that name is none.
  CObjRef marker = foundry.FindMarkerByName(markerName);
  // When no story marker is found the bookmark gets a null marker, is still added to the table,
  // and the request is answered as done.
  bookmark->SetMarker(CStoryMarker::Of(marker.Handle()) ? marker.Handle() : nullptr);
  CListHolder::AddItem(CObjRef(foundry.BookmarkTable().Get()), bookmark);
  return RequestStatus::kDone;
}

// The argument is the marker name, not the bookmark's own name. The bookmark leaves the table
// first, then the marker of that name is taken out of its list.
RequestStatus CBookMarkManagerContext::Remove(CFoundry& foundry, CRequest& request) {
  const char* markerName = nullptr;
  if (!HasBookmarks(foundry) || !request.GetArgString(1, &markerName)) return RequestStatus::kFailed;
  CObjRef found = FindBookmarkByMarkerName(foundry, markerName);
  CBookMark* bookmark = CBookMark::Of(found.Handle());
  // A marker name that no bookmark has counts as done with nothing removed, whereas a foundry
  // without bookmarks or a missing argument fails.
  if (!bookmark) return RequestStatus::kDone;
  CListHolder::RemoveItem(CObjRef(foundry.BookmarkTable().Get()), bookmark);
  CObjRef marker = foundry.FindMarkerByName(markerName);
  if (CMarker* taken = CMarker::Of(marker.Handle())) taken->RemoveFromList();
  return RequestStatus::kDone;
}

// The kind selects which name is listed: kChildByMarkerName gives marker names, and every other
// value gives own names. Bookmarks that are not listed are passed over, and the first name that
// cannot be added ends the request as failed.
RequestStatus CBookMarkManagerContext::List(CFoundry& foundry, CRequest& request) {
  int16_t kind = 0;
  if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
  for (CBookMark* at = FirstBookmark(foundry); at; at = NextBookmark(*at)) {
    if (!at->IsListed()) continue;
    const std::string text = kind == kChildByMarkerName ? at->GetMarkerName() : at->OwnName();
    if (!request.AddResultString(text.c_str())) return RequestStatus::kFailed;
  }
  return RequestStatus::kDone;
}

RequestStatus CBookMarkManagerContext::Translate(CFoundry& foundry, CRequest& request) {
  int16_t kind = 0;
  const char* name = nullptr;
  if (!HasBookmarks(foundry) || !request.GetArgShort(1, &kind) || !request.GetArgString(2, &name))
    return RequestStatus::kFailed;
  // The kind tells which name is wanted, and the text passed is the other one. For a bookmark
  // called Intro with marker name M1, kChildByName and M1 give Intro, while any other kind and
  // Intro give M1.
  if (kind == kChildByName) {
    std::string own;
    if (FindBookmarkByMarkerName(foundry, name, &own).IsEmpty()) return RequestStatus::kFailed;
    return TextResult(request, own);
  }
  CBookMark* bookmark = CBookMark::Of(FindBookmarkByName(foundry, name).Handle());
  // An unlisted bookmark counts as not found, in keeping with List, which leaves it out.
  if (!bookmark || !bookmark->IsListed()) return RequestStatus::kFailed;
  return TextResult(request, bookmark->GetMarkerName());
}

RequestStatus CBookMarkManagerContext::Property(CFoundry& foundry, uint16_t operation, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  // Both ids, 29 and 317, fit a signed short, so they compare correctly without a cast. An id
  // above 32767 would arrive negative and need one.
  if (id != kPropFirstText && id != kPropSecondText) return RequestStatus::kNotMine;
  // A reference to the foundry's own text, so the assignment below changes it in place. Id 29
  // selects text 0 and id 317 text 1.
  CDynString& text = foundry.BookmarkManagerText(id == kPropFirstText ? 0 : 1);
  if (operation == kOpGetProperty) return AnswerText(request, text.GetText() ? text.GetText() : "");
  const char* value = nullptr;
  if (!request.GetArgString(2, &value)) return RequestStatus::kFailed;
  // A null value is stored as an empty text, just as a text never set is read as an empty one
  // above.
  text.AssignText(value ? value : "");
  return RequestStatus::kDone;
}

}  // namespace scx
