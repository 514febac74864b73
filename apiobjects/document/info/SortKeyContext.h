// The API objects of one sort key of a document's sort options (children
// 498, 499 and 500 of the sort options object). All three answer API type
// 554; their class tables name their own types.
#ifndef SCX_APIOBJECTS_DOCUMENT_SORTKEYCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_SORTKEYCONTEXT_H

#include <cstddef>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

struct SortKey;

class CSortKeyBaseContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 554;

  // Over key `index` (0 to 2) of the document's sort options.
  CSortKeyBaseContext(const CObjRef& document, size_t index) : document_(document), index_(index) {}

  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  uint16_t GetApiType() override { return kApiType; }

 protected:
  static const uint16_t* KeyPropertyTable();

 private:
  SortKey* Key() const;

  CObjRef document_;
  size_t index_;
};

class CSortKey1Context : public CSortKeyBaseContext {
 public:
  static constexpr uint16_t kChildApiType = 498;
  explicit CSortKey1Context(const CObjRef& document) : CSortKeyBaseContext(document, 0) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override { return KeyPropertyTable(); }
};

class CSortKey2Context : public CSortKeyBaseContext {
 public:
  static constexpr uint16_t kChildApiType = 499;
  explicit CSortKey2Context(const CObjRef& document) : CSortKeyBaseContext(document, 1) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override { return KeyPropertyTable(); }
};

class CSortKey3Context : public CSortKeyBaseContext {
 public:
  static constexpr uint16_t kChildApiType = 500;
  explicit CSortKey3Context(const CObjRef& document) : CSortKeyBaseContext(document, 2) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override { return KeyPropertyTable(); }
};

}  // namespace scx

#endif
