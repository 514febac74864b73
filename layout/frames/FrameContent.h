// The base of the contents placed in a frame as a picture (graphics, and
// later OLE objects): a content that also sits in a second document-wide
// chain, that of its kind's pictures, whose ends the content registry keeps.
#ifndef SCX_LAYOUT_FRAMECONTENT_H
#define SCX_LAYOUT_FRAMECONTENT_H

#include <cstdint>
#include <string>

#include "layout/Content.h"
#include "storage/StoredDocument.h"

namespace scx {

class CBaseLayout;
class CObjectFile;
class CStorage;

// How a picture is sized in its frame.
enum class ScaleKind : uint16_t { kNatural = 1, kFit = 2, kPercent = 3, kExplicit = 4 };

// What decides a picture's shown size, as a frame's scale settings give it.
struct ScaleRequest {
  ScaleKind kind = ScaleKind::kNatural;
  int32_t percent = 1000;  // tenths of a percent
  int32_t width = 0;
  int32_t height = 0;
  bool keepAspect = false;
};

struct ScaledSize {
  int32_t width = 0;
  int32_t height = 0;
  int32_t percent = 0;
};

class CFrameContent : public CContent, public CEmbeddedStorage {
 public:
  CFrameContent() = default;
  // The frame-content section: the 'Cont' section, the picture chain links
  // (format 11 and later), extension blocks.
  CFrameContent(CObjectStream& stream, CObjectHandle& handle);
  CFrameContent(VersionCopyTag tag, CFrameContent& original);
  ~CFrameContent() override;

  // The section's fields (no record of its own).
  void WriteSection(CObjectStream& stream);

  CObjectHandle* NextPicture() const { return nextPicture_; }
  CObjectHandle* PreviousPicture() const { return previousPicture_; }
  // Appended at the end of the picture chain whose ends the two holders
  // keep; a dying frame content leaves it.
  void LinkIntoPictureChain(const CPinnedObjRef& first, const CPinnedObjRef& last);
  void UnlinkFromPictureChain();
  // The holders of the chain's ends this content updates when it leaves
  // (none: the registry let the chain go).
  void SetPictureChainEnds(CObjectHandle* first, CObjectHandle* last) {
    pictureFirst_ = first;
    pictureLast_ = last;
  }

  static CFrameContent* Of(CObjectHandle* handle);
  // Sets both links as they stand (a damaged chain read is mended so).
  void SetPictureLinks(CObjectHandle* previous, CObjectHandle* next);

  // The layout whose scale settings govern the size; never stored. Without
  // one the first layout showing the content governs.
  void SetPreferredLayout(CObjectHandle* layout) { preferredLayout_ = layout; }
  CObjectHandle* PreferredLayout() const { return preferredLayout_; }
  CBaseLayout* GetGoverningLayout();

  // The kinds' answers.
  virtual uint16_t UsesScaleMode() const { return 1; }
  virtual uint16_t IsTexData() const { return 0; }
  virtual uint16_t IsChtData() const { return 0; }
  virtual uint16_t IsLchData() const { return 0; }
  virtual uint16_t IsSdwData() const { return 0; }
  virtual uint16_t GetFrameContentKind() const = 0;
  // The status, and the flag that decides whether the division is marked.
  virtual uint16_t GetItemFlag(uint16_t& flag) const = 0;
  // Without data nothing is computed and the answer is 0.
  virtual uint16_t ComputeScaledSize(const ScaleRequest& request, ScaledSize& out);
  // The storage events of a write of the document.
  virtual uint16_t SaveToStorage(CObjectFile& file, CStorage& storage, uint16_t mode, uint16_t flag) = 0;
  virtual uint16_t CommitStorageItems(CStorage& storage) = 0;
  virtual void OnWriteEnded() = 0;
  virtual void OnWriteCommitted(uint32_t value, uint16_t committed, uint16_t mode) = 0;
  virtual uint16_t DetachData() = 0;
  // For the first layout showing the content; the natural size without one.
  virtual void GetScaledSize(int32_t& width, int32_t& height);
  virtual int32_t GetDisplayWidth() { return GetNaturalWidth(); }
  virtual int32_t GetDisplayHeight() { return GetNaturalHeight(); }
  virtual int32_t GetScaledWidth(CBaseLayout* layout);
  virtual int32_t GetScaledHeight(CBaseLayout* layout);
  virtual int32_t GetNaturalWidth() = 0;
  virtual int32_t GetNaturalHeight() = 0;

  // The size shown for the layout's scale settings. False (nothing computed)
  // for a natural size of 0.
  bool ScaleToLayout(CBaseLayout* layout, ScaledSize& out);
  // The scale computation for settings given; a fit uses the layout.
  bool ComputeScale(const ScaleRequest& request, CBaseLayout* layout, ScaledSize& out);

  // A storage item's name after the object id: prefix, id, "-" suffix when
  // given, "Tmp" for the temporary form.
  std::string MakeStorageName(const char* prefix, const char* suffix, bool temporary) const;
  // The owning document's division information learns it holds linked data.
  void MarkDivision();

  // The storage events of a save reach the kinds' operations.
  FileStatus BeforeSave(CObjectFile& file, CStorage& root, bool fresh, uint16_t kind) override;
  FileStatus AfterWrite(CObjectFile& file, CStorage& root) override;
  void EndWrite() override { OnWriteEnded(); }
  void Commit(FileStatus status, uint16_t kind) override;
  uint8_t StorageMarks() const override { return storageMarks_; }
  void SetStorageMarks(uint8_t marks) override { storageMarks_ = marks; }

 private:

  CObjectHandle* nextPicture_ = nullptr;
  CObjectHandle* previousPicture_ = nullptr;
  CObjectHandle* pictureFirst_ = nullptr;
  CObjectHandle* pictureLast_ = nullptr;
  CObjectHandle* preferredLayout_ = nullptr;
  uint8_t storageMarks_ = 0;
};

// The four insets (left, top, right, bottom) as a rotation code turns them.
void RotateInsets(uint16_t rotation, int32_t insets[4]);

}  // namespace scx

#endif
