// The one application object of the process. For now it keeps the values
// its API object reads and sets; its foundries, defaults, settings stack and
// named properties come with the document model.
#ifndef SCX_DOCUMENT_APPLICATION_H
#define SCX_DOCUMENT_APPLICATION_H

#include <cstdint>

#include "api/requests/ProtocolIds.h"
#include "core/object/ObjRef.h"

namespace scx {

class CApplication {
 public:
  // Target kinds are the API types of the foundry an operation works on.
  static constexpr uint16_t kTargetKindDocument = kApiTypeActiveFoundry;

  CApplication() = default;
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // The language a host set on the application; kept for the host only.
  uint16_t Language() const { return language_; }
  void SetLanguage(uint16_t language) { language_ = language; }
  uint16_t TargetKind() const { return targetKind_; }
  void SetTargetKind(uint16_t kind) { targetKind_ = kind; }
  bool HasDocumentJustRead() const { return !documentJustRead_.IsEmpty(); }

 private:
  uint16_t language_ = 0;
  uint16_t targetKind_ = kTargetKindDocument;
  CObjRef documentJustRead_;
};

}  // namespace scx

#endif
