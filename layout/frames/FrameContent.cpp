/*
 * Keeps pictures in a doubly linked chain, works out the size content is shown at, and passes the
 * steps of a save on to the subclass. The chain's ends are two holders outside the pictures, and
 * each linked picture refers to both so that it can take itself out. Sizing goes from a layout's
 * scale mode through ScaleToLayout, or from a caller's request through ComputeScaledSize, to
 * ComputeScale, which starts from the natural size. BeforeSave, AfterWrite and Commit lead to
 * SaveToStorage, CommitStorageItems and OnWriteCommitted.
 */
#include "layout/frames/FrameContent.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "storage/Storage.h"

namespace scx {
namespace {

// No picture is shown larger than 22 inches (1584 pt, 16.16) either way.
constexpr double kLargestSide = 103809024.0;
// Names are built in a buffer of this size.
constexpr size_t kStorageNameBuffer = 32;

// Truncated toward zero, held inside 32 bits first so that huge factors
// from a host stay defined.
int32_t ToLength(double value) {
  // The clamp would let a NaN through, and converting one to an integer is undefined.
  if (std::isnan(value)) return 0;
  value = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                     static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(value);
}

// Streams before this one keep no picture chains.
constexpr uint16_t kFirstPictureChainFormat = 11;

CWeakObjectRef* ChainEnd(CObjectHandle* holder) {
  return holder ? dynamic_cast<CWeakObjectRef*>(holder->Current()) : nullptr;
}

CFrameContent* Loaded(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFrameContent*>(handle->Current()) : nullptr;
}

}  // namespace

CFrameContent::CFrameContent(CObjectStream& stream, CObjectHandle& handle) : CContent(stream, handle) {
  if (stream.FormatVersion() >= kFirstPictureChainFormat) {
    stream.ReadRef(nextPicture_);
    stream.ReadRef(previousPicture_);
  }
  stream.SkipExtensionBlocks();
}

CFrameContent::CFrameContent(VersionCopyTag tag, CFrameContent& original)
    : CContent(tag, original), nextPicture_(original.nextPicture_), previousPicture_(original.previousPicture_) {}

// While the history is busy the chain is left as it stands.
CFrameContent::~CFrameContent() {
  if (!HistoryState().Busy()) UnlinkFromPictureChain();
}

// The next link goes before the previous one, as the constructor reads them; swapping them on one
// side only would reverse the chain.
void CFrameContent::WriteSection(CObjectStream& stream) {
  CContent::Write(stream, WriteForm::kFields);
  if (stream.FormatVersion() >= kFirstPictureChainFormat) {
    stream.WriteRef(nextPicture_);
    stream.WriteRef(previousPicture_);
  }
  stream.WriteEndOfBlocks();
}

CFrameContent* CFrameContent::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFrameContent*>(handle->GetObject()) : nullptr;
}

void CFrameContent::SetPictureLinks(CObjectHandle* previous, CObjectHandle* next) {
  BeforeModify();
  previousPicture_ = previous;
  nextPicture_ = next;
}

// Appends this picture at the tail. With A and B in the chain, adding C sets B's next link to C,
// C's previous link to B, and the tail to C. Nothing happens if either end is missing or the
// picture already has a chain.
void CFrameContent::LinkIntoPictureChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
  CWeakObjectRef* head = ChainEnd(first.Get());
  CWeakObjectRef* tail = ChainEnd(last.Get());
  if (!head || !tail || pictureFirst_) return;
  CObjectHandle* previous = tail->Held();
  if (CFrameContent* before = Loaded(previous)) {
    before->SetPictureLinks(before->previousPicture_, Handle());
  } else {
    // No picture was found at the tail, so this one becomes the head as well and gets no previous
    // link.
    head->SetHeld(Handle());
    previous = nullptr;
  }
  SetPictureLinks(previous, nullptr);
  tail->SetHeld(Handle());
  SetPictureChainEnds(first.Get(), last.Get());
}

// Joins the neighbours to each other: taking B out of A, B, C links A with C. Where there is no
// neighbour, the holder at that end is moved instead.
void CFrameContent::UnlinkFromPictureChain() {
  if (!pictureFirst_) return;
  CFrameContent* before = Loaded(previousPicture_);
  CFrameContent* after = Loaded(nextPicture_);
  if (before) {
    before->SetPictureLinks(before->previousPicture_, nextPicture_);
  } else if (CWeakObjectRef* head = ChainEnd(pictureFirst_)) {
    head->SetHeld(nextPicture_);
  }
  if (after) {
    after->SetPictureLinks(previousPicture_, after->nextPicture_);
  } else if (CWeakObjectRef* tail = ChainEnd(pictureLast_)) {
    tail->SetHeld(previousPicture_);
  }
  // Cleared last, since the steps above still read both links.
  previousPicture_ = nextPicture_ = nullptr;
  SetPictureChainEnds(nullptr, nullptr);
}

}  // namespace scx

namespace scx {

// Turns the insets by quarter turns: left, top, right, bottom of 1, 2, 3, 4 become 4, 1, 2, 3 for
// rotation 1. Rotations other than 1 to 3 change nothing.
void RotateInsets(uint16_t rotation, int32_t insets[4]) {
  const int32_t left = insets[0], top = insets[1], right = insets[2], bottom = insets[3];
  switch (rotation) {
    case 1:
      insets[0] = bottom, insets[1] = left, insets[2] = top, insets[3] = right;
      break;
    case 2:
      insets[0] = right, insets[1] = bottom, insets[2] = left, insets[3] = top;
      break;
    case 3:
      insets[0] = top, insets[1] = right, insets[2] = bottom, insets[3] = left;
      break;
    default:
      break;
  }
}

// The preferred layout wins over the first one in the list.
CBaseLayout* CFrameContent::GetGoverningLayout() {
  if (CBaseLayout* preferred = CBaseLayout::Of(preferredLayout_)) return preferred;
  return CBaseLayout::Of(Layouts().Next(nullptr));
}

bool CFrameContent::ComputeScale(const ScaleRequest& given, CBaseLayout* layout, ScaledSize& out) {
  const double wn = GetNaturalWidth();
  const double hn = GetNaturalHeight();
  // Both sides are divisors below; on false the result is left untouched.
  if (wn == 0 || hn == 0) return false;
  ScaleRequest request = given;
  // Content that does not use the scale mode has its request overruled: natural size for ".tex"
  // data, otherwise a fit that keeps the proportions.
  if (!UsesScaleMode()) {
    request.kind = IsTexData() ? ScaleKind::kNatural : ScaleKind::kFit;
    request.keepAspect = true;
  }
  bool keep = request.keepAspect;
  double sx = 1.0, sy = 1.0;
  switch (request.kind) {
    case ScaleKind::kFit: {
      if (!layout) {
        keep = true;
        break;
      }
      const uint16_t rotation = layout->GetEnclosingRotation();
      const bool turned = (rotation & 1) != 0;
      bool widthFree = layout->WidthFollowsContent() != 0;
      bool heightFree = layout->HeightFollowsContent() != 0;
      // A quarter turn swaps the sides, so the free ones must be swapped too before they are
      // compared with the picture's.
      if (turned) std::swap(widthFree, heightFree);
      // A cell's height is taken as given even when it follows the content.
      if (layout->IsCell()) heightFree = false;
      int32_t insets[4] = {};
      layout->GetInsets(&insets[0], &insets[1], &insets[2], &insets[3], nullptr);
      RotateInsets(rotation, insets);
      const double width = turned ? layout->GetHeight() : layout->GetWidth();
      const double height = turned ? layout->GetWidth() : layout->GetHeight();
      const double availableWidth = width - insets[0] - insets[2];
      const double availableHeight = height - insets[1] - insets[3];
      if (!widthFree && !heightFree) {
        sx = availableWidth / wn;
        sy = availableHeight / hn;
        // A picture of 200 by 100 in a room of 100 by 100 has factors 0.5 and 1; the smaller gives
        // 100 by 50, while 1 would overrun the width.
        if (keep) sx = sy = std::min(sx, sy);
      } else if (widthFree && heightFree) {
        keep = true;
      } else if (widthFree) {
        sx = sy = availableHeight / hn;
        keep = true;
      } else {
        sx = sy = availableWidth / wn;
        keep = true;
      }
      break;
    }
    case ScaleKind::kPercent:
      // The percent is in thousandths: 500 means half size.
      sx = sy = request.percent * 0.001;
      keep = true;
      break;
    case ScaleKind::kExplicit:
      sx = request.width / wn;
      sy = request.height / hn;
      // A side of 0 gives a factor of 0, so the larger factor picks the side that was set: 100 by
      // 0 for a picture of 200 by 100 gives 0.5.
      if (keep) sx = sy = (request.width != 0 && request.height != 0) ? std::min(sx, sy) : std::max(sx, sy);
      break;
    case ScaleKind::kNatural:
    default:
      keep = true;
      break;
  }
  // The limit applies before the conversion to 32 bits.
  if (wn * sx > kLargestSide || hn * sy > kLargestSide) {
    // A picture 3168 pt wide and 792 pt high at factor 1 gets 0.5 for its width; keeping the
    // proportions brings it to 1584 by 396 pt.
    sx = std::min(sx, kLargestSide / wn);
    sy = std::min(sy, kLargestSide / hn);
    if (keep) sx = sy = std::min(sx, sy);
  }
  out.width = ToLength(wn * sx);
  out.height = ToLength(hn * sy);
  // Taken from the truncated width and rounded: 100 of 300 gives 333. Without kept proportions no
  // single factor exists, so 1000 stands in.
  out.percent = keep ? ToLength(std::floor(out.width / wn * 1000 + 0.5)) : 1000;
  return true;
}

bool CFrameContent::ScaleToLayout(CBaseLayout* layout, ScaledSize& out) {
  ScaleRequest request;
  if (layout) {
    const uint16_t mode = layout->GetScaleMode();
    // The lowest bit set wins: 0x05 means natural size, although the percent bit is set too.
    request.kind = (mode & 0x01)   ? ScaleKind::kNatural
                   : (mode & 0x04) ? ScaleKind::kPercent
                   : (mode & 0x08) ? ScaleKind::kExplicit
                                   : ScaleKind::kFit;
    request.keepAspect = (mode & 0x10) != 0;
    request.percent = layout->GetScalePercent();
    request.width = layout->GetScaleWidth();
    request.height = layout->GetScaleHeight();
  }
  return ComputeScale(request, layout, out);
}

uint16_t CFrameContent::ComputeScaledSize(const ScaleRequest& request, ScaledSize& out) {
  return ComputeScale(request, GetGoverningLayout(), out) ? 1 : 0;
}

// Uses the first layout in the list, not the preferred one that GetGoverningLayout would choose,
// and falls back to the natural size.
void CFrameContent::GetScaledSize(int32_t& width, int32_t& height) {
  ScaledSize size;
  if (CBaseLayout* layout = CBaseLayout::Of(Layouts().Next(nullptr)); layout && ScaleToLayout(layout, size)) {
    width = size.width;
    height = size.height;
    return;
  }
  width = GetNaturalWidth();
  height = GetNaturalHeight();
}

int32_t CFrameContent::GetScaledWidth(CBaseLayout* layout) {
  ScaledSize size;
  return ScaleToLayout(layout, size) ? size.width : 0;
}

int32_t CFrameContent::GetScaledHeight(CBaseLayout* layout) {
  ScaledSize size;
  return ScaleToLayout(layout, size) ? size.height : 0;
}

std::string CFrameContent::MakeStorageName(const char* prefix, const char* suffix, bool temporary) const {
  CObjectId id;
  if (Handle()) id = Handle()->Id();
  // The ids are written as unpadded capital hex digits, and the comma keeps 1,23 apart from 12,3.
  // A name too long for the buffer is cut.
  char name[kStorageNameBuffer] = {};
  if (suffix && *suffix) {
    std::snprintf(name, sizeof name, "%s%" PRIX32 ",%" PRIX32 "-%s", prefix ? prefix : "", static_cast<uint32_t>(id.high),
                  id.low, suffix);
  } else {
    std::snprintf(name, sizeof name, "%s%" PRIX32 ",%" PRIX32, prefix ? prefix : "", static_cast<uint32_t>(id.high),
                  id.low);
  }
  return temporary ? MakeTempStreamName(name) : std::string(name);
}

FileStatus CFrameContent::BeforeSave(CObjectFile& file, CStorage& root, bool fresh, uint16_t kind) {
  return static_cast<FileStatus>(SaveToStorage(file, root, kind, fresh ? 1 : 0));
}

FileStatus CFrameContent::AfterWrite(CObjectFile&, CStorage& root) {
  return static_cast<FileStatus>(CommitStorageItems(root));
}

void CFrameContent::Commit(FileStatus status, uint16_t kind) {
  OnWriteCommitted(0, status == FileStatus::kDone ? 1 : 0, kind);
}

// Goes from the handle through foundry and document to the division info, and does nothing if a
// step is missing. An answer from GetItemFlag with a flag of 0 also prevents the mark.
void CFrameContent::MarkDivision() {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  CDocument* document = foundry ? foundry->GetOwnerDocument() : nullptr;
  CDivisionInfo* info = document ? document->GetDivisionInfo() : nullptr;
  if (!info) return;
  uint16_t flag = 0;
  if (GetItemFlag(flag) != 0 && flag == 0) return;
  info->MarkHasLinks(false);
}

}  // namespace scx
