// What the object layer asks of the higher layers that own objects: the
// foundry that a handle belongs to, and the documents of the division tree.
// The document model implements both; the object layer only calls.
#ifndef SCX_CORE_OBJECT_OBJECTOWNER_H
#define SCX_CORE_OBJECT_OBJECTOWNER_H

#include <cstdint>

namespace scx {

class CObjRef;
class CObjectManager;
class CObjectStream;
class CPiecePool;
class CVersionHistory;

// What the object manager asks of a foundry's font table before a save.
class CFontTableMarks {
 public:
  virtual ~CFontTableMarks();
  // Clears the write-order marks of the table's pools.
  virtual void ResetWriteMarks() = 0;
};

// The owner of a handle (the foundry whose object manager holds it).
class CObjectOwner {
 public:
  virtual ~CObjectOwner();
  virtual CObjectManager* GetObjectManager() = 0;
  virtual CVersionHistory* GetVersionHistory() = 0;
  // The reference to the document the foundry belongs to.
  virtual const CObjRef& GetDocumentRef() = 0;
  virtual CPiecePool* GetPiecePool() = 0;
  // The font table; none while the foundry has none.
  virtual CFontTableMarks* GetFontTable() = 0;
  // The open object stream of the foundry's document; none when the
  // document is not being read from a file.
  virtual CObjectStream* GetObjectStream() = 0;
};

// What the object layer asks of a document object.
class CDocumentLink {
 public:
  virtual ~CDocumentLink();
  // The parent document in the division tree; the null reference at the root.
  virtual const CObjRef& GetParentDocumentRef() = 0;
  // Document flag 0x800: the division takes its data from its owner.
  virtual bool TakesDataFromOwner() = 0;
  // The document that keeps this document's data (itself when it keeps its own).
  virtual const CObjRef& GetDataOwnerRef() = 0;
  // True when the document is the first child of its parent in the division tree.
  virtual bool IsFirstChild() = 0;
  // Document flag 0x20000000: the reader is done with this document.
  virtual void MarkReadComplete() = 0;
  // Base flag 0x4: the document was unloaded in place.
  virtual bool IsUnloadedInPlace() = 0;
  // Called when a checking handle first reaches a live document.
  virtual void OnCheckedAccess() = 0;
};

}  // namespace scx

#endif
