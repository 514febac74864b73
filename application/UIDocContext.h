// The user-interface document context (API type 32795): the API object of
// the current document's user-interface record. It is made only while there
// is a document whose record it finds. It keeps the record's handle, not
// its address: a document closed while the context is selected takes the
// record with it, and the context then fails what it is asked.
#ifndef SCX_API_APPLICATION_UIDOCCONTEXT_H
#define SCX_API_APPLICATION_UIDOCCONTEXT_H

#include <new>

#include "platform/HandleTable.h"
#include "routing/Context.h"

namespace scx {

class CUIDocData;

class CUIDocContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeUIDocument;

  // Made and deleted by every select of the context: blocks are recycled.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block);

  // The record a select of the context found last, and the routing stamp
  // after it was found.
  struct FoundRecord {
    uint64_t stamp = 0;
    platform::Handle32 record = platform::kNoHandle;
  };
  // A context over the current stack's document's record; none without a
  // document or a record. The record found last is taken again while the
  // routing stamp still stands (nothing that the engine's answer depends on
  // changed), the record lives and deselects are not traced; otherwise the
  // engine is asked, and `last` keeps what it answered.
  static CUIDocContext* Create(FoundRecord& last);

  // Asks the current stack's document for its record; false without one.
  bool FindRecord();
  // The current stack's document's record, or none.
  static CUIDocData* FindCurrentRecord();
  // Whether that record is there and frozen (settings writes change nothing).
  static bool IsCurrentRecordFrozen();
  // The record, or none once its document let it go.
  CUIDocData* Record() const;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  // The frozen switch is set past the property table: it is always accepted.
  RequestStatus Dispatch(CCommandStack& stack, CRequest& request, DocumentLock lock) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;

 private:
  platform::Handle32 record_ = platform::kNoHandle;
};

}  // namespace scx

#endif
