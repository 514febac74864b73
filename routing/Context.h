// The bases of every API object a host can select. A context lives on a
// command stack while it is selected, describes itself with four static
// tables (children, primitives, properties, commands) and answers requests
// after they pass the checks against those tables.
#ifndef SCX_API_ROUTING_CONTEXT_H
#define SCX_API_ROUTING_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/containers/Stack.h"
#include "core/object/ObjRef.h"
#include "routing/ProtocolIds.h"
#include "routing/Request.h"
#include "routing/RoutingStamp.h"

namespace scx {

class CCommandStack;
class CContext;
class CFoundry;

// Table kinds of the query and describe operations.
constexpr uint16_t kTableClass = 10;
constexpr uint16_t kTableProperty = 26;
constexpr uint16_t kTablePrimitive = 27;
constexpr uint16_t kTableCommand = 303;
constexpr uint16_t kQueryIsApiType = 278;
constexpr uint16_t kQueryApiType = 656;

// Type codes of table entries beyond the value types: the upper bits tell
// hosts how to read a value.
constexpr uint16_t kTypeBoolean = 0x401;
// Enumerated 16-bit values: 0x8000, the enumeration's number times 16, 1.
constexpr uint16_t kTypeLanguage = 0x8641;
constexpr uint16_t kTypeStackSelector = 0x8081;

// Property access codes.
constexpr uint16_t kAccessRead = 0;
constexpr uint16_t kAccessWrite = 1;
constexpr uint16_t kAccessReadWrite = 2;

// The lock flag of a table entry that the document lock blocks: while the
// document is locked, the operation counts as done without running.
constexpr uint16_t kBlockedWhenLocked = 1;

constexpr size_t kDebugNameBytes = 512;

// Whether the current document is locked while a request is dispatched: a
// locked document counts operations its tables mark as done without running.
enum class DocumentLock { kUnlocked, kLocked };

// A context's answer to "may this child be selected" or "is this entry
// enabled". kUndecided lets the question look further.
enum class Decision { kNo, kYes, kUndecided };

class CCommandStackElement : public CStackElement {
 public:
  static constexpr uint16_t kFlagDisabled = 1;

  // Asked for every request that reaches the element; kNotMine passes it on.
  virtual RequestStatus Dispatch(CCommandStack& stack, CRequest& request, DocumentLock lock);
  // A child's select record was popped; a parent that keeps a transient
  // child's value takes it back here. False refuses, and the child hears no
  // deselect.
  virtual bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType);
  virtual const CObjRef& GetObjectRef();
  virtual CObjRef* GetDocumentRefSlot();
  virtual bool IsPersistent();
  virtual void SetDocumentCore(CFoundry* core);
  virtual CFoundry* GetDocumentCore();
  // Writes the class's name, cut to fit, into a buffer of `size` bytes.
  virtual void GetDebugName(char* buffer, size_t size);
  virtual bool IsEnabled();
  // The element as a context, or null; cheaper than a cast on every deselect.
  virtual CContext* AsContext() { return nullptr; }

  uint16_t UseCount() const { return useCount_; }
  void AddUse() { ++useCount_; }
  void DropUse() {
    if (useCount_) --useCount_;
  }
  bool DispatchFlag() const { return dispatchFlag_ != 0; }
  void SetDispatchFlag(bool on) {
    dispatchFlag_ = on ? 1 : 0;
    CRoutingStamp::Advance();
  }
  uint16_t Flags() const { return flags_; }
  void SetFlags(uint16_t flags) {
    flags_ = flags;
    CRoutingStamp::Advance();
  }

 private:
  uint16_t useCount_ = 0;
  uint16_t dispatchFlag_ = 0;
  uint16_t flags_ = 0;
};

// Writes `name` into the caller's debug-name buffer, cut to fit.
void CopyDebugName(const char* name, char* buffer, size_t size);

class CContext : public CCommandStackElement {
 public:
  CContext* AsContext() override { return this; }
  RequestStatus Dispatch(CCommandStack& stack, CRequest& request, DocumentLock lock) override;
  CObjRef* GetDocumentRefSlot() override { return &documentRef_; }
  void SetDocumentCore(CFoundry* core) override {
    if (core == documentCore_) return;
    documentCore_ = core;
    CRoutingStamp::Advance();
  }
  CFoundry* GetDocumentCore() override { return documentCore_; }
  void GetDebugName(char* buffer, size_t size) override;

  // The class's own operations; kNotMine when it has none for the request.
  virtual RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request);
  virtual RequestStatus HandleCommand(CCommandStack& stack, CRequest& request);
  virtual RequestStatus HandleKind4(CCommandStack& stack, CRequest& request);
  virtual void OnSelected(CCommandStack& stack, CRequest& request);
  virtual void OnDeselected(CCommandStack& stack, CRequest& request);
  // A describe request has collected this context's entries; kNotMine lets
  // it travel on down the stack.
  virtual RequestStatus AfterDescribe(CCommandStack& stack, CRequest& request);
  virtual Decision CanSelectChild(uint16_t apiType, CRequest& request);
  virtual Decision IsPrimitiveEnabled(uint16_t id, CRequest& request);
  virtual Decision IsPropertyEnabled(uint16_t id, CRequest& request);

  // The static tables: 16-bit words headed by the class's API type; null
  // when the class has no such table.
  virtual const uint16_t* ClassTable();
  virtual const uint16_t* PrimitiveTable();
  virtual const uint16_t* PropertyTable();
  virtual const uint16_t* CommandTable();
  virtual const uint16_t* GetClassTable() { return ClassTable(); }
  virtual const uint16_t* GetPrimitiveTable() { return PrimitiveTable(); }
  virtual const uint16_t* GetPropertyTable() { return PropertyTable(); }
  virtual const uint16_t* GetCommandTable() { return CommandTable(); }
  virtual void ReleaseClassTable(const uint16_t*) {}
  virtual void ReleasePrimitiveTable(const uint16_t*) {}
  virtual void ReleasePropertyTable(const uint16_t*) {}
  virtual void ReleaseCommandTable(const uint16_t*) {}

  // Builds the child of that API type, or null. Setting *refused stops the
  // select on this stack.
  virtual CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused);
  virtual void SetDocumentRef(const CObjRef& document);
  virtual const CObjRef& MakeSelection();
  virtual void ApplySelection(CCommandStack& stack, const CObjRef& selection);
  virtual RequestStatus GetAllProperties(CCommandStack& stack, CRequest& request);
  // Sets each (property, value) pair through the property table and, while
  // the document is locked, the lock rule, as separate sets would.
  virtual RequestStatus SetAllProperties(CCommandStack& stack, CRequest& request, DocumentLock lock);
  virtual uint16_t GetApiType();

  bool HasProperty(uint16_t id);
  bool HasPrimitive(uint16_t id);
  bool IsBlockedWhenLocked(const CRequest& request, uint16_t operation);

  // False when the select record cannot be made.
  bool SelectChild(CCommandStack& stack, CRequest& request, CContext* child, uint16_t childType);
  // True when a select record was popped.
  bool DeselectTop(CCommandStack& stack, CRequest& request);
  void DeselectAll(CCommandStack& stack, CRequest& request);
  // Counts the deselect-alls that popped a select record (a version move
  // sends one), so that the host's references, which mirror the stack's
  // selections, can tell that theirs are gone and must be replayed.
  static uint32_t SelectionsDropped() { return selectionsDropped_; }

  RequestStatus Query(CCommandStack& stack, CRequest& request);
  RequestStatus DescribeTables(CCommandStack& stack, CRequest& request);
  RequestStatus DescribeEntry(CCommandStack& stack, CRequest& request);

 private:
  static inline uint32_t selectionsDropped_ = 0;
  RequestStatus DispatchSelect(CCommandStack& stack, CRequest& request);
  RequestStatus DispatchPrimitive(CCommandStack& stack, CRequest& request, DocumentLock lock);
  // The lock flag of the id's first entry in the table of that kind; none
  // when the table lacks the id.
  std::optional<uint16_t> EntryLockFlag(uint16_t kind, uint16_t id);

  CFoundry* documentCore_ = nullptr;
  CObjRef documentRef_;
};

// Holds a copy of a value and writes it back through its parent when deselected.
class CTransientContext : public CContext {
 public:
  void GetDebugName(char* buffer, size_t size) override;
  void OnSelected(CCommandStack& stack, CRequest& request) override;
  // Deletes the context once no select record names it any more.
  void OnDeselected(CCommandStack& stack, CRequest& request) override;

  virtual void OnSelectHook(CCommandStack& stack, CRequest& request);
  virtual void OnDeselectHook(CCommandStack& stack, CRequest& request);
};

// Wraps a live document object.
class CPersistentContext : public CContext {
 public:
  bool IsPersistent() override { return true; }
  void GetDebugName(char* buffer, size_t size) override;
  // Hands the document on to the element pushed on top.
  bool MayCover(CStack& stack, CStackElement& element) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  virtual RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request);

  RequestStatus GiveSelectionToDocument(CCommandStack& stack);
  RequestStatus TakeDocumentSelection(CCommandStack& stack, CRequest& request);

 protected:
  CObjRef firstRef_;
  CObjRef secondRef_;
  uint16_t word_ = 0;
};

// Walks the entries of a descriptor table. Class, primitive and command
// entries carry an argument count and that many type codes; property
// entries have a fixed size.
class CTableWalker {
 public:
  // A table whose API type is 0 counts as empty, whatever follows.
  CTableWalker(const uint16_t* table, uint16_t kind)
      : table_(table), kind_(kind), at_(table && table[0] != 0 ? table + 1 : nullptr) {}
  // Null at the end of the table.
  const uint16_t* Next();
  // The next entry whose id (its first word) is `id`; null at the end.
  const uint16_t* NextWithId(uint16_t id);
  uint16_t ApiType() const { return table_ ? table_[0] : 0; }
  bool IsEmpty() const { return !table_ || table_[0] == 0; }

  // Field positions inside an entry.
  static uint16_t ArgCount(const uint16_t* entry) { return entry[1]; }
  static const uint16_t* ArgTypes(const uint16_t* entry) { return entry + 2; }
  // Lock flag of a primitive or command entry.
  static uint16_t OperationLockFlag(const uint16_t* entry) { return entry[2 + entry[1]]; }
  static uint16_t PropertyType(const uint16_t* entry) { return entry[1]; }
  static uint16_t PropertyAccess(const uint16_t* entry) { return entry[2]; }
  static uint16_t PropertyLockFlag(const uint16_t* entry) { return entry[3]; }
  // The lock flag of an entry of this table's kind; class entries have none.
  uint16_t LockFlag(const uint16_t* entry) const;

 private:
  const uint16_t* table_;
  uint16_t kind_;
  const uint16_t* at_;
};

// A context's descriptor table of one kind: taken through the context's get
// operation and given back through its release operation when the lease
// ends. A kind that is not a table kind leases no table.
class CTableLease {
 public:
  CTableLease(CContext& context, uint16_t kind);
  ~CTableLease();
  CTableLease(const CTableLease&) = delete;
  CTableLease& operator=(const CTableLease&) = delete;

  const uint16_t* Table() const { return table_; }
  // The entries from the first on.
  CTableWalker Entries() const { return CTableWalker(table_, kind_); }

 private:
  CContext& context_;
  uint16_t kind_;
  const uint16_t* table_;
};

}  // namespace scx

#endif
