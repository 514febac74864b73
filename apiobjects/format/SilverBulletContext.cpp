/*
 * Edits a bullet scheme in place: its name and linked style, its level flags and, through a child
 * object, its story. Only a reference is kept, and the scheme is looked up from its handle at each
 * use, so a request fails once the handle no longer leads to a scheme. Direct changes are followed
 * by MarkChanged at once, those to the story when its object comes back to AbsorbChild. The
 * paragraph style object uses the same flag ids through LevelFlagBit.
 */
#include "apiobjects/format/SilverBulletContext.h"

#include <new>

#include "apiobjects/document/StoryContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "format/SilverBullet.h"
#include "routing/ProtocolIds.h"

namespace scx {

namespace {

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropLinkedStyle = 9;
constexpr uint16_t kPropIsUnnamed = 337;
constexpr uint16_t kOpSetLevelFlag = 69;
constexpr uint16_t kOpGetLevelFlag = 70;
constexpr uint16_t kTypeLevelFlag = 0x8111;

// clang-format off
constexpr uint16_t kChildStory = CStoryContext::kApiType;

constexpr uint16_t kClassTable[] = {
    CSilverBulletContext::kApiType,
    CSilverBulletContext::kApiType, 0, 0,
    kChildStory, 0, 0,
    0};

// A row gives the operation, its argument count, that many types, the lock rule and a closing 0.
// Setting a flag is blocked when locked; reading one has 0 in that place.
constexpr uint16_t kPrimitiveTable[] = {
    CSilverBulletContext::kApiType,
    kOpSetLevelFlag, 3, kTypeLevelFlag, kValueShort, kValueShort, kBlockedWhenLocked, 0,
    kOpGetLevelFlag, 2, kTypeLevelFlag, kValueShort, 0, 0,
    0};

constexpr uint16_t kPropertyTable[] = {
    CSilverBulletContext::kApiType,
    kPropName, kValueText, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropLinkedStyle, kValueText, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropIsUnnamed, kValueShort, kAccessRead, kBlockedWhenLocked, 0,
    0};
// clang-format on

struct LevelFlagEntry {
  // Each flag is a single bit of the level byte, so the five can be held side by side. The ids
  // follow no order, hence the search through the table.
  uint16_t id;
  uint8_t bit;
};
constexpr LevelFlagEntry kLevelFlags[] = {{250, 0x1}, {251, 0x2}, {522, 0x4}, {126, 0x8}, {252, 0x10}};

}  // namespace

uint8_t CSilverBulletContext::LevelFlagBit(uint16_t flagId) {
  for (const LevelFlagEntry& flag : kLevelFlags) {
    if (flag.id == flagId) return flag.bit;
  }
  return 0;
}

CSilverBulletContext* CSilverBulletContext::Create(const CObjRef& scheme) {
  // This covers only the moment of creation. The public constructor takes any reference, so the
  // methods that use the scheme test it again.
  if (!CSilverBullet::Of(scheme.Handle())) return nullptr;
  return new (std::nothrow) CSilverBulletContext(scheme);
}

CSilverBullet* CSilverBulletContext::Scheme() const { return CSilverBullet::Of(scheme_.Handle()); }

void CSilverBulletContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CSilverBulletContext", buffer, size);
}
const uint16_t* CSilverBulletContext::ClassTable() { return kClassTable; }
const uint16_t* CSilverBulletContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CSilverBulletContext::PropertyTable() { return kPropertyTable; }

CContext* CSilverBulletContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  CSilverBullet* scheme = Scheme();
  if (childType != kChildStory || !scheme || !scheme->Story()) return nullptr;
  return new (std::nothrow) CStoryContext(CObjRef(scheme->Story()));
}

// The stack does not deselect a child its parent deleted.
bool CSilverBulletContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // A child equal to this is the object itself, handed out by CreateChild for its own type, and
  // must not be deleted.
  if (childType != kChildStory || child == this) return true;
  // The mark is set whenever a story object comes back, without asking whether its text was
  // edited.
  if (CSilverBullet* scheme = Scheme()) scheme->MarkChanged();
  delete child;
  return false;
}

RequestStatus CSilverBulletContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CSilverBullet* scheme = Scheme();
  if (!scheme) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return operation == kOpGetProperty ? GetProperty(*scheme, static_cast<uint16_t>(id), request)
                                         : SetProperty(*scheme, static_cast<uint16_t>(id), request);
    }
    case kOpSetLevelFlag:
    case kOpGetLevelFlag:
      return LevelFlag(*scheme, operation, request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CSilverBulletContext::GetProperty(CSilverBullet& scheme, uint16_t id, CRequest& request) const {
  switch (id) {
    case kPropName:
      return AnswerText(request, scheme.GetName().c_str());
    case kPropLinkedStyle:
      return AnswerText(request, GetAtomText(scheme.LinkedStyleAtom()));
    case kPropIsUnnamed:
      // The property asks for the lack of a name, so the answer is turned round: 1 for a scheme
      // without one.
      return AnswerShort(request, scheme.HasName() ? 0 : 1);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CSilverBulletContext::SetProperty(CSilverBullet& scheme, uint16_t id, CRequest& request) {
  // The id is tested before the text is read, so a property that cannot be set here, such as the
  // unnamed flag, answers not mine whatever its arguments are.
  if (id != kPropName && id != kPropLinkedStyle) return RequestStatus::kNotMine;
  const char* text = nullptr;
  if (!request.GetArgString(2, &text) || !text) return RequestStatus::kFailed;
  if (id == kPropName)
    scheme.SetName(text);
  else
    scheme.SetLinkedStyleName(text);
  scheme.MarkChanged();
  return RequestStatus::kDone;
}

// A scheme has ten level bytes: a level outside them reads 0 and takes
// no change.
RequestStatus CSilverBulletContext::LevelFlag(CSilverBullet& scheme, uint16_t operation, CRequest& request) {
  int16_t flagId = 0;
  int16_t level = 0;
  if (!request.GetArgShort(1, &flagId) || !request.GetArgShort(2, &level)) return RequestStatus::kFailed;
  const uint8_t bit = LevelFlagBit(static_cast<uint16_t>(flagId));
  if (!bit) return RequestStatus::kNotMine;
  const bool inRange = level >= 0 && static_cast<size_t>(level) < CSilverBullet::kLevelCount;
  if (operation == kOpGetLevelFlag) {
    // Flag id 522 has bit 0x4: a level byte of 0x15 contains it and answers 1, while 0x11 answers
    // 0.
    return AnswerShort(request, inRange && (scheme.Level(static_cast<size_t>(level)) & bit) ? 1 : 0);
  }
  int16_t value = 0;
  // Unlike a read, which answers 0, a write outside the ten levels fails, and it does so before
  // the scheme is touched or marked.
  if (!request.GetArgShort(3, &value) || !inRange) return RequestStatus::kFailed;
  if (value)
    scheme.SetLevelBits(static_cast<size_t>(level), bit);
  else
    scheme.ClearLevelBits(static_cast<size_t>(level), bit);
  scheme.MarkChanged();
  return RequestStatus::kDone;
}

}  // namespace scx
