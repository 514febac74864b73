// The one application object of the process. For now it keeps the values
// its API object reads and sets; its foundries, defaults, settings stack and
// named properties come with the document model.
#ifndef SCX_DOCUMENT_APPLICATION_H
#define SCX_DOCUMENT_APPLICATION_H

#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CApplication {
 public:
  static constexpr uint16_t kTargetKindDocument = 522;

  CApplication() = default;
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  uint16_t StoredValue237() const { return stored_237_; }
  void SetStoredValue237(uint16_t value) { stored_237_ = value; }
  uint16_t TargetKind() const { return targetKind_; }
  void SetTargetKind(uint16_t kind) { targetKind_ = kind; }
  bool HasDocumentJustRead() const { return !documentJustRead_.IsEmpty(); }

 private:
  uint16_t stored_237_ = 0;
  uint16_t targetKind_ = kTargetKindDocument;
  CObjRef documentJustRead_;
};

}  // namespace scx

#endif
