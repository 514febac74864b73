// Paragraph layout hints: what the layout side recorded about a paragraph it
// composed, stored ('PHnt') or transient, with the chain of layout hints
// made for the objects composed there.
#ifndef SCX_TEXT_PARAHINT_H
#define SCX_TEXT_PARAHINT_H

#include <array>
#include <cstdint>

#include "core/object/ChainedObject.h"
#include "core/object/LinkedObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"

namespace scx {

class CListIterator;
class CObjectOwner;
struct CReadContext;

class CHintBase : public CLinkedObject {
 public:
  // The seven hint words, by number less one; the fifth is stored as a byte.
  static constexpr size_t kWordCount = 7;
  static constexpr size_t kNameCount = 2;

  CHintBase(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key);
  CHintBase(CObjectStream& stream, CObjectHandle& handle);
  CHintBase(VersionCopyTag tag, CHintBase& original);
  ~CHintBase() override;

  // The linked part and the hint's fields, in their stored order.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  virtual CObjectHandle* GetOwnReference() const = 0;
  virtual void SetOwnReference(CObjectHandle* reference) = 0;
  // Whether the hint is kept in the file.
  virtual bool IsStored() const = 0;

  // The child hint made for the object, depth first; none when there is
  // none.
  CObjectHandle* FindChildHint(const CObjectHandle* object) const;
  void AddChildHint(CChainedObject& hint);
  void RemoveChildHint(CChainedObject& hint);
  // Removes every child hint (at the top of the chain) made for the object.
  void RemoveChildHintsFor(const CObjectHandle* object);
  // Removes every child hint (at the top of the chain) naming the layout.
  void RemoveChildHintsForLayout(const CObjectHandle* layout);
  // Whether a child hint's tree holds a stale hint.
  bool IsStale() const;
  CObjectHandle* FirstChildHint() const { return children_.First(); }
  bool IsValid() const;

  CObjectHandle* Subject() const { return subject_.Get(); }
  // The iterator the hint was made under, by its key; none once it went.
  CListIterator* Iterator() const;
  uint32_t IteratorKey() const { return iteratorKey_; }
  uint16_t RecordedCount() const { return recordedCount_; }
  uint16_t Key() const { return key_; }
  uint16_t Word(size_t number) const { return number >= 1 && number <= kWordCount ? words_[number - 1] : 0; }
  void SetWord(size_t number, uint16_t value);
  const CAtomString& Name(size_t number) const { return names_[number == 2 ? 1 : 0]; }
  void SetName(size_t number, const char* text);
  CObjectHandle* SecondReference() const { return second_.Get(); }
  void SetSecondReference(CObjectHandle* reference);
  bool ReadOk() const { return readOk_; }

 protected:
  // The own reference as a stored hint keeps it: read in the middle of the
  // base's fields.
  CPinnedObjRef storedOwn_;

 private:
  void DropReadChildHints();

  CPinnedObjRef subject_;
  CObjectChain children_{this};
  uint32_t iteratorKey_ = 0;
  uint16_t recordedCount_ = 0;
  std::array<uint16_t, kWordCount> words_{};
  std::array<CAtomString, kNameCount> names_;
  CPinnedObjRef second_;
  uint16_t key_ = 0;
  bool readOk_ = true;
};

class CParaHint : public CHintBase {
 public:
  static constexpr uint16_t kClassId = 10;
  static constexpr uint32_t kTag = RecordTag("PHnt");

  CParaHint(CObjectStream& stream, CObjectHandle& handle);
  CParaHint(VersionCopyTag tag, CParaHint& original);
  ~CParaHint() override;
  // A new hint bound to the owner; the creation count is the answer's.
  static CObjRef Create(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key,
                        CObjectOwner* owner = nullptr);
  static CPersistentObject* Read(CReadContext& context);
  static CParaHint* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  CObjectHandle* GetOwnReference() const override { return storedOwn_.Get(); }
  void SetOwnReference(CObjectHandle* reference) override;
  bool IsStored() const override { return true; }

 private:
  CParaHint(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key)
      : CHintBase(subject, iteratorKey, recordedCount, key) {}
};

// The unsaved twin: the same fields, never written.
class CTransientParaHint : public CHintBase {
 public:
  static constexpr uint16_t kClassId = 39;

  CTransientParaHint(VersionCopyTag tag, CTransientParaHint& original);
  static CObjRef Create(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key,
                        CObjectOwner* owner = nullptr);
  static CTransientParaHint* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  CObjectHandle* GetOwnReference() const override { return own_.Handle(); }
  void SetOwnReference(CObjectHandle* reference) override;
  bool IsStored() const override { return false; }

 private:
  CTransientParaHint(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key)
      : CHintBase(subject, iteratorKey, recordedCount, key) {}

  CObjRef own_;
};

}  // namespace scx

#endif
