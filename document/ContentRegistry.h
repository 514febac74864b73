// A foundry's registry of content objects: eight references, the ends of
// the chains of contents, graphics and OLE objects among them. For now it
// keeps the references; the registry's behaviour comes with the contents.
#ifndef SCX_DOCUMENT_CONTENTREGISTRY_H
#define SCX_DOCUMENT_CONTENTREGISTRY_H

#include <array>
#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CObjectOwner;
class CRecountWorkList;

class CContentRegistry {
 public:
  static constexpr int kReferenceCount = 8;
  // The chain ends: first and last content, graphic and OLE object.
  static constexpr int kFirstContent = 1;
  static constexpr int kLastContent = 2;
  static constexpr int kFirstGraphic = 4;
  static constexpr int kLastGraphic = 5;
  static constexpr int kFirstOle = 6;
  static constexpr int kLastOle = 7;

  CContentRegistry() = default;
  CContentRegistry(const CContentRegistry&) = delete;
  CContentRegistry& operator=(const CContentRegistry&) = delete;
  ~CContentRegistry() { Release(); }

  // New chain-end holders bound to the foundry.
  void Init(CObjectOwner* foundry);
  // Empties the chains the holders name.
  void Clear(bool final, bool unloading);
  void Release();
  // Unpins and counts down every reference, leaving the words.
  void UnpinAll();
  void ForgetAll();
  void CountReferences(CRecountWorkList& work) const;
  // The content after the current one in the content chain; the first for
  // an empty current.
  CObjRef NextContent(const CObjRef& current) const;
  const CPinnedObjRef& Reference(int index) const { return refs_[static_cast<size_t>(index)]; }

 private:
  std::array<CPinnedObjRef, kReferenceCount> refs_;
};

}  // namespace scx

#endif
