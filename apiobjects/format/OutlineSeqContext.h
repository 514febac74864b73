// The API objects of an outline sequence (API type 616) and of one of its
// items (617). Both act on the live objects and keep them counted while
// selected.
#ifndef SCX_APIOBJECTS_FORMAT_OUTLINESEQCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_OUTLINESEQCONTEXT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class COutlineSeq;
class COutlineSeqItem;

// Whether an outline object's requests are available is left open: both
// answer "undecided".
class COutlineContextBase : public CTransientContext {
 public:
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;
};

class COutlineSeqContext : public COutlineContextBase {
 public:
  static constexpr uint16_t kApiType = 616;

  explicit COutlineSeqContext(const CObjRef& sequence) : sequence_(sequence) {}
  // None when the reference names no outline sequence.
  static COutlineSeqContext* Create(const CObjRef& sequence);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  COutlineSeq* Sequence() const;
  // The item whose paragraph style has exactly this name; none when no
  // item's style has it.
  CObjRef FindItemByStyleName(const char* name) const;

 private:
  RequestStatus AddItem(COutlineSeq& sequence, CRequest& request);
  RequestStatus ListItems(const COutlineSeq& sequence, CRequest& request) const;

  CObjRef sequence_;
};

class COutlineSeqItemContext : public COutlineContextBase {
 public:
  static constexpr uint16_t kApiType = 617;

  explicit COutlineSeqItemContext(const CObjRef& item) : item_(item) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CObjRef item_;
};

}  // namespace scx

#endif
