/*
 * Answers the requests that only a paragraph style takes, on top of what the text style object
 * handles. Value objects, the bullet scheme and the rack flag start from the value in effect along
 * the chain, while the numbering properties read the style's own override. A value object made by
 * CreateKindChild collects edits apart from the style; they reach it only when AbsorbKindChild
 * merges them into the style's own override and stores the result. The numbering properties and
 * the level flags skip that round trip and write at once, the flags into the scheme itself.
 */
#include "apiobjects/format/ParagraphStyleContext.h"

#include <new>
#include <string>

#include "apiobjects/format/AlignmentContext.h"
#include "apiobjects/format/BreaksContext.h"
#include "apiobjects/format/BulletContext.h"
#include "apiobjects/format/FontContext.h"
#include "apiobjects/format/IndentContext.h"
#include "apiobjects/format/KinsokuContext.h"
#include "apiobjects/format/NumberingContext.h"
#include "apiobjects/format/OutlineSeqContext.h"
#include "apiobjects/format/ParaBorderContext.h"
#include "apiobjects/format/SilverBulletContext.h"
#include "apiobjects/format/SpacingContext.h"
#include "apiobjects/format/TabRackOverrideContext.h"
#include "application/PropertyAnswer.h"
#include "format/SilverBullet.h"
#include "format/styles/ParagraphStyle.h"

namespace scx {

namespace {

// The child types are taken from the value objects themselves, so the two switches below cannot
// drift away from the types the objects answer to.
constexpr uint16_t kChildAlignment = CAlignmentFamily::kApiType;
constexpr uint16_t kChildSpacing = CSpacingFamily::kApiType;
constexpr uint16_t kChildIndent = CIndentFamily::kApiType;
constexpr uint16_t kChildRelativeIndent = CRelativeIndentContext::kApiType;
constexpr uint16_t kChildParaBorder = CParaBorderFamily::kApiType;
constexpr uint16_t kChildBullet = CBulletFamily::kApiType;
constexpr uint16_t kChildBreaks = CBreaksFamily::kApiType;
constexpr uint16_t kChildNumbering = CNumberingFamily::kApiType;
constexpr uint16_t kChildKinsoku = CKinsokuFamily::kApiType;
constexpr uint16_t kChildTabRack = CTabRackFamily::kApiType;

CParagraphStyle& AsParagraph(CTextStyle& style) { return static_cast<CParagraphStyle&>(style); }

// A value object over the value in effect along the chain, with no
// override found: its edits collect only the host's changes.
template <class Context, class Plain>
CContext* OverChain(const CParagraphStyle& style, void (CParagraphStyle::*get)(Plain&, bool) const) {
  // The true passed below asks for the value along the chain; MergeBack passes false to get what
  // the style itself sets.
  Plain value;
  (style.*get)(value, true);
  // A failed allocation gives a null child instead of an exception.
  return new (std::nothrow) Context(value);
}

// Merges the child's edits into the style's own override, read and stored
// with the value's pair of accessors.
template <class Context, class Override>
bool MergeBack(CParagraphStyle& style, CCommandStackElement* child,
               void (CParagraphStyle::*get)(Override&, bool) const, void (CParagraphStyle::*set)(const Override&)) {
  // A child whose class does not fit its type leaves the style untouched and gives false.
  auto* value = dynamic_cast<Context*>(child);
  if (!value) return false;
  Override own;
  (style.*get)(own, false);
  // Merging starts from the style's own override and not from an empty one, because the setter
  // takes a whole override: a field the style already set and the host did not edit has to be in
  // it.
  value->GetEditedValue()->MergeInto(own);
  (style.*set)(own);
  return true;
}

// The style's own numbering, without the chain; both values 1 when it sets
// none.
CNumberingOverride OwnNumbering(const CParagraphStyle& style) {
  CNumberingOverride own;
  style.GetNumberingOverride(own, false);
  return own;
}

}  // namespace

bool CParagraphStyleContext::FlattensAfter(uint16_t childType) const { return childType != CFontContext::kApiType; }

// The scheme comes from the bullet along the chain, but the level from the style's own numbering,
// so a style that inherits its bullet and sets no numbering looks at level byte 1. The result
// speaks only for the level: scheme can be null beside a true result, so callers test both.
bool CParagraphStyleContext::LevelByteOf(const CParagraphStyle& style, CSilverBullet*& scheme, size_t& level) {
  CBullet bullet;
  style.GetBullet(bullet, true);
  scheme = CSilverBullet::Of(bullet.scheme);
  // A host sets the level from 0 to 65535; a scheme has ten level bytes.
  const uint16_t index = OwnNumbering(style).schemeLevel;
  // The level is handed out even when it is out of range; with ten level bytes, 9 gives true and
  // 10 gives false, and only after true may it index the scheme.
  level = index;
  return index < CSilverBullet::kLevelCount;
}

RequestStatus CParagraphStyleContext::GetKindProperty(CTextStyle& text, uint16_t id, CRequest& request) {
  CParagraphStyle& style = AsParagraph(text);
  switch (id) {
    case kPropNumberingValue:
      // The field is unsigned and the answer a signed short, so 40000 goes out as -25536, the same
      // 16 bits.
      return AnswerShort(request, static_cast<int16_t>(OwnNumbering(style).level));
    case kPropNumberingLevel:
      return AnswerShort(request, static_cast<int16_t>(OwnNumbering(style).schemeLevel));
    case kPropNumberingFlag:
      return AnswerShort(request, (OwnNumbering(style).mask.values & CNumberingOverride::kFirstNumbering) ? 1 : 0);
    case kPropLevelFlag1:
    case kPropLevelFlag16: {
      CSilverBullet* scheme = nullptr;
      size_t level = 0;
      const bool inRange = LevelByteOf(style, scheme, level);
      const uint8_t bit = CSilverBulletContext::LevelFlagBit(id);
      // The range is tested before Level is called, so a level that names no byte answers 0, as
      // does a bullet without a scheme.
      return AnswerShort(request, scheme && inRange && (scheme->Level(level) & bit) ? 1 : 0);
    }
    case kPropHasTabRack: {
      CTabRackOverride chain;
      style.GetTabRackOverride(chain, true);
      // Two things must hold for a 1: an override along the chain sets the rack, and its reference
      // leads to a rack.
      return AnswerShort(request, (chain.mask.setHere & CTabRackOverride::kRack) && chain.Rack() ? 1 : 0);
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CParagraphStyleContext::SetKindProperty(CTextStyle& text, uint16_t id, CRequest& request) {
  CParagraphStyle& style = AsParagraph(text);
  int32_t value = 0;
  switch (id) {
    case kPropNumberingValue:
    case kPropNumberingLevel:
    case kPropNumberingFlag: {
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      // SetNumbering takes the whole override, so the own one is read first and the fields this
      // property does not name are carried along. Reading the chain here instead would turn
      // inherited values into the style's own.
      CNumberingOverride own = OwnNumbering(style);
      if (id == kPropNumberingValue) {
        // The cast keeps the low 16 bits: 65537 would be stored as 1. The mask bit has to go with
        // the field, as it marks the value as set by this style.
        own.level = static_cast<uint16_t>(value);
        own.mask.SetBits(CNumberingOverride::kLevel, COverrideMask::kOn);
      } else if (id == kPropNumberingLevel) {
        own.schemeLevel = static_cast<uint16_t>(value);
        own.mask.SetBits(CNumberingOverride::kSchemeLevel, COverrideMask::kOn);
      } else {
        // The flag has no field beside the mask; its value is the mask state. A 0 therefore writes
        // kOff, a value of its own, and not kInherit, which would leave the flag to the chain.
        own.mask.SetBits(CNumberingOverride::kFirstNumbering, value ? COverrideMask::kOn : COverrideMask::kOff);
      }
      style.SetNumbering(own);
      return RequestStatus::kDone;
    }
    case kPropLevelFlag1:
    case kPropLevelFlag16: {
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      CSilverBullet* scheme = nullptr;
      size_t level = 0;
      const bool inRange = LevelByteOf(style, scheme, level);
      // Without a scheme there is nothing to change and the request counts as done, even if the
      // level is out of range too. A bad level fails only when there is a scheme.
      if (!scheme) return RequestStatus::kDone;
      if (!inRange) return RequestStatus::kFailed;
      const uint8_t bit = CSilverBulletContext::LevelFlagBit(id);
      // The bit changes in the scheme itself and not in an override, also when the bullet is
      // inherited, so whatever else uses this scheme sees the change.
      if (value)
        scheme->SetLevelBits(level, bit);
      else
        scheme->ClearLevelBits(level, bit);
      scheme->MarkChanged();
      return RequestStatus::kDone;
    }
    case kPropHasTabRack:
      // The rack flag can only be read, so a write is claimed here and fails.
      return RequestStatus::kFailed;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CParagraphStyleContext::KindPrimitive(CTextStyle& text, uint16_t operation, CRequest& request) {
  CParagraphStyle& style = AsParagraph(text);
  switch (operation) {
    case kOpClearBullet:
      style.ClearBullet();
      return RequestStatus::kDone;
    case kOpOutlineSequenceOf: {
      int16_t apiType = 0;
      if (!request.GetArgShort(1, &apiType)) return RequestStatus::kFailed;
      // Argument 1 names the type of object asked for; this operation answers for the outline
      // sequence alone and leaves other types unclaimed.
      if (apiType != COutlineSeqContext::kApiType) return RequestStatus::kNotMine;
      std::string name;
      style.GetOutlineSequenceName(name);
      request.AddResultString(name.c_str());
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

CContext* CParagraphStyleContext::CreateKindChild(CTextStyle& text, uint16_t childType) {
  const CParagraphStyle& style = AsParagraph(text);
  switch (childType) {
    case kChildAlignment:
      return OverChain<CAlignmentContext>(style, &CParagraphStyle::GetAlignment);
    case kChildSpacing:
      return OverChain<CSpacingContext>(style, &CParagraphStyle::GetSpacing);
    case kChildIndent:
      return OverChain<CIndentContext>(style, &CParagraphStyle::GetIndent);
    case kChildRelativeIndent: {
      CIndent indent;
      style.GetIndent(indent, true);
      // OverChain passes a single value, but this constructor takes the indent twice with no
      // override between, so the object is built by hand.
      return new (std::nothrow) CRelativeIndentContext(indent, nullptr, indent);
    }
    case kChildParaBorder:
      return OverChain<CParaBorderContext>(style, &CParagraphStyle::GetParaBorder);
    case kChildBullet:
      return OverChain<CBulletContext>(style, &CParagraphStyle::GetBullet);
    case kChildBreaks:
      return OverChain<CBreaksContext>(style, &CParagraphStyle::GetBreaks);
    case kChildNumbering:
      return OverChain<CNumberingContext>(style, &CParagraphStyle::GetNumbering);
    case kChildKinsoku:
      return OverChain<CKinsokuContext>(style, &CParagraphStyle::GetKinsoku);
    case kChildTabRack: {
      // The rack in effect is also the one found, so that the first change
      // copies it rather than changing it.
      CObjRef rack;
      style.GetTabRack(rack, true);
      CTabRackOverride found;
      if (!rack.IsEmpty()) found.SetRef(rack.Handle());
      return new (std::nothrow) CTabRackOverrideContext(rack, &found);
    }
    default:
      return nullptr;
  }
}

bool CParagraphStyleContext::AbsorbKindChild(CTextStyle& text, CCommandStackElement* child, uint16_t childType) {
  CParagraphStyle& style = AsParagraph(text);
  using P = CParagraphStyle;
  switch (childType) {
    case kChildAlignment:
      return MergeBack<CAlignmentContext>(style, child, &P::GetAlignmentOverride, &P::SetAlignment);
    case kChildSpacing:
      return MergeBack<CSpacingContext>(style, child, &P::GetSpacingOverride, &P::SetSpacing);
    case kChildIndent:
    case kChildRelativeIndent:
      // Both indent objects end in the one indent override; the cast to CIndentContext decides
      // whether the child is taken.
      return MergeBack<CIndentContext>(style, child, &P::GetIndentOverride, &P::SetIndent);
    case kChildParaBorder:
      return MergeBack<CParaBorderContext>(style, child, &P::GetParaBorderOverride, &P::SetParaBorder);
    case kChildBreaks:
      return MergeBack<CBreaksContext>(style, child, &P::GetBreaksOverride, &P::SetBreaks);
    case kChildNumbering:
      return MergeBack<CNumberingContext>(style, child, &P::GetNumberingOverride, &P::SetNumbering);
    case kChildTabRack:
      return MergeBack<CTabRackOverrideContext>(style, child, &P::GetTabRackOverride, &P::SetTabRack);
    case kChildBullet: {
      auto* value = dynamic_cast<CBulletContext*>(child);
      if (!value) return false;
      // This getter returns the override instead of filling one in, so it does not fit MergeBack
      // and the same steps are written out: read the own override, merge, store. Kinsoku below is
      // alike.
      CBulletOverride own = style.GetBulletOverride();
      value->GetEditedValue()->MergeInto(own);
      style.SetBullet(own);
      return true;
    }
    case kChildKinsoku: {
      auto* value = dynamic_cast<CKinsokuContext*>(child);
      if (!value) return false;
      CKinsokuOverride own = style.GetKinsoku();
      value->GetEditedValue()->MergeInto(own);
      style.SetKinsoku(own);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace scx
