// The questions every context answers from its descriptor tables: queries,
// describe requests that collect the union of the tables down a stack, and
// the get-all and set-all property primitives.
#include <vector>

#include "api/requests/RequestPool.h"
#include "api/routing/CommandEngine.h"
#include "api/routing/CommandStack.h"
#include "api/routing/Context.h"

namespace scx {

namespace {

// The outcome of the read is not checked, so value starts at 0 to be defined in every case.
uint16_t ResultShort(const CRequest& request, size_t index) {
  int16_t value = 0;
  request.GetResultShort(index, &value);
  return static_cast<uint16_t>(value);
}

void AddShort(CRequest& request, uint16_t value) { request.AddResultShort(static_cast<int16_t>(value)); }

// The flag a query answers the host: 1 for yes, 0 for no.
uint16_t AnswerFlag(Decision decision) { return decision == Decision::kYes ? 1 : 0; }

// Whether an earlier group of the result list names that id. Class groups
// are two values, property groups four; operation groups are walked by
// their argument counts.
bool IsListed(const CRequest& request, uint16_t kind, uint16_t id) {
  size_t count = request.GetResultCount();
  size_t pos = 0;
  while (pos + 1 < count) {
    // The id is the second value of a group, after the API type, so the loop needs at least two
    // values from pos on.
    if (ResultShort(request, pos + 1) == id) return true;
    switch (kind) {
      case kTableClass:
        pos += 2;
        break;
      case kTableProperty:
        pos += 4;
        break;
      default:
        // An operation group is API type, id, argument count and then the types. With two
        // arguments it takes 3 + 2 = 5 values, so a group at 0 is followed by one at 5.
        pos += 3 + ResultShort(request, pos + 2);
        break;
    }
  }
  return false;
}

// Writes one group in the layout that IsListed steps over, so the two must change together. A
// class is API type and id; a property adds its type and access, four values in all; an operation
// adds its argument count and that many types.
void AppendGroup(CRequest& request, uint16_t kind, uint16_t apiType, const uint16_t* entry) {
  AddShort(request, apiType);
  AddShort(request, entry[0]);
  if (kind == kTableClass) return;
  if (kind == kTableProperty) {
    AddShort(request, CTableWalker::PropertyType(entry));
    AddShort(request, CTableWalker::PropertyAccess(entry));
    return;
  }
  uint16_t n = CTableWalker::ArgCount(entry);
  AddShort(request, n);
  for (uint16_t i = 0; i < n; ++i) AddShort(request, CTableWalker::ArgTypes(entry)[i]);
}

// Copies value `index` of one list to the end of another, with its type.
bool CopyValue(const CRequestValueList& from, size_t index, CRequestValueList& to) {
  const uint8_t* bytes = nullptr;
  // False for a missing entry or a type not listed below; the target list is then unchanged.
  if (!from.GetEntry(index, &bytes)) return false;
  CRequestValue value(bytes);
  switch (value.Type()) {
    case kValueShort:
      return to.AppendInteger(kValueShort, value.ShortValue());
    case kValueLong:
      return to.AppendInteger(kValueLong, value.LongValue());
    case kValueText:
      // The length handed on is one less than the stored data size.
      return to.Append(kValueText, value.Text(), value.DataSize() - 1);
    case kValueRef:
      return to.Append(kValueRef, value.RefTarget(), 0);
    default:
      return false;
  }
}

}  // namespace

// Gives null for a kind that has no table. A table taken here goes back through
// ReleaseContextTable with the same kind, since each kind has its own release method.
static const uint16_t* ContextTable(CContext& context, uint16_t kind) {
  switch (kind) {
    case kTableClass:
      return context.GetClassTable();
    case kTableProperty:
      return context.GetPropertyTable();
    case kTablePrimitive:
      return context.GetPrimitiveTable();
    case kTableCommand:
      return context.GetCommandTable();
    default:
      return nullptr;
  }
}

static void ReleaseContextTable(CContext& context, uint16_t kind, const uint16_t* table) {
  switch (kind) {
    case kTableClass:
      context.ReleaseClassTable(table);
      break;
    case kTableProperty:
      context.ReleasePropertyTable(table);
      break;
    case kTablePrimitive:
      context.ReleasePrimitiveTable(table);
      break;
    case kTableCommand:
      context.ReleaseCommandTable(table);
      break;
    default:
      break;
  }
}

// Argument 1 tells what is asked and argument 2 the id it is asked about. An id that this context
// does not list gives kNotMine, and only malformed requests and unknown kinds give kFailed. Each
// case releases its table before it returns.
RequestStatus CContext::Query(CCommandStack&, CRequest& request) {
  int16_t rawKind = 0;
  if (!request.GetArgShort(1, &rawKind)) return RequestStatus::kFailed;
  auto kind = static_cast<uint16_t>(rawKind);
  int16_t rawId = 0;
  // Asking for the API type needs no id, so only that kind may leave it out.
  if (!request.GetArgShort(2, &rawId) && kind != kQueryApiType) return RequestStatus::kFailed;
  auto id = static_cast<uint16_t>(rawId);
  RequestStatus answer = RequestStatus::kNotMine;
  switch (kind) {
    case kTableClass: {
      int16_t least = 0;
      // The third argument is optional: without it least stays 0, which every entry meets.
      request.GetArgShort(3, &least);
      const uint16_t* table = GetClassTable();
      CTableWalker walker(table, kTableClass);
      while (const uint16_t* entry = walker.Next()) {
        uint16_t n = CTableWalker::ArgCount(entry);
        // An id may be listed more than once with different argument counts. If least is 2, an
        // entry with one argument is passed over and the search goes on to a later one.
        if (entry[0] != id || n < static_cast<uint16_t>(least)) continue;
        // The answer is the flag, the argument count and then the types. An undecided child reads
        // 0 here, whereas properties and primitives that are undecided give no answer at all.
        AddShort(request, AnswerFlag(CanSelectChild(id, request)));
        AddShort(request, n);
        for (uint16_t i = 0; i < n; ++i) AddShort(request, CTableWalker::ArgTypes(entry)[i]);
        answer = RequestStatus::kDone;
        break;
      }
      ReleaseClassTable(table);
      return answer;
    }
    case kTableProperty: {
      const uint16_t* table = GetPropertyTable();
      bool locked = CCommandEngine::IsCurrentDocumentLocked();
      CTableWalker walker(table, kTableProperty);
      while (const uint16_t* entry = walker.Next()) {
        if (entry[0] != id) continue;
        // The lock settles the matter before the context is asked: an entry blocked when locked
        // answers 0 whatever IsPropertyEnabled would say.
        Decision enabled = locked && CTableWalker::PropertyLockFlag(entry) == kBlockedWhenLocked
                               ? Decision::kNo
                               : IsPropertyEnabled(id, request);
        // Nothing has been added to the results yet, so the request can still end as kNotMine with
        // its lists untouched.
        if (enabled == Decision::kUndecided) continue;
        AddShort(request, AnswerFlag(enabled));
        AddShort(request, CTableWalker::PropertyType(entry));
        AddShort(request, CTableWalker::PropertyAccess(entry));
        answer = RequestStatus::kDone;
        break;
      }
      ReleasePropertyTable(table);
      return answer;
    }
    case kTablePrimitive: {
      const uint16_t* table = GetPrimitiveTable();
      CTableWalker walker(table, kTablePrimitive);
      while (const uint16_t* entry = walker.Next()) {
        if (entry[0] != id) continue;
        Decision enabled = IsPrimitiveEnabled(id, request);
        if (enabled == Decision::kUndecided) continue;
        AddShort(request, AnswerFlag(enabled));
        answer = RequestStatus::kDone;
        break;
      }
      ReleasePrimitiveTable(table);
      return answer;
    }
    case kQueryIsApiType: {
      const uint16_t* table = GetClassTable();
      // The first word of a table is the API type that its entries belong to.
      if (table && table[0] == id) {
        AddShort(request, 1);
        answer = RequestStatus::kDone;
      }
      ReleaseClassTable(table);
      return answer;
    }
    case kQueryApiType: {
      uint16_t type = GetApiType();
      // Type 0 stands for a context without an API type, so the question is left to others.
      if (type == 0) return RequestStatus::kNotMine;
      AddShort(request, type);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kFailed;
  }
}

// Adds this context's share to a result list that may already hold groups from other contexts.
// With a property id as argument 2 it looks for that property alone and ends with kDone when
// found; otherwise AfterDescribe decides the status.
RequestStatus CContext::DescribeTables(CCommandStack& stack, CRequest& request) {
  int16_t rawKind = 0;
  if (!request.GetArgShort(1, &rawKind)) return RequestStatus::kFailed;
  auto kind = static_cast<uint16_t>(rawKind);
  if (kind != kTableClass && kind != kTableProperty && kind != kTablePrimitive && kind != kTableCommand) {
    return RequestStatus::kFailed;
  }
  int16_t rawId = 0;
  // The second argument counts for properties only; for the other kinds it is never read.
  bool oneProperty = kind == kTableProperty && request.GetArgShort(2, &rawId);
  const uint16_t* table = ContextTable(*this, kind);
  CTableWalker walker(table, kind);
  bool found = false;
  while (const uint16_t* entry = walker.Next()) {
    if (oneProperty) {
      if (entry[0] != static_cast<uint16_t>(rawId)) continue;
      AppendGroup(request, kind, walker.ApiType(), entry);
      found = true;
      break;
    }
    // The group added first wins: an id that is already listed is not added again, even under
    // another API type.
    if (!IsListed(request, kind, entry[0])) AppendGroup(request, kind, walker.ApiType(), entry);
  }
  ReleaseContextTable(*this, kind, table);
  // Called even when the single property was found, though its status is then replaced by kDone.
  RequestStatus after = AfterDescribe(stack, request);
  return found ? RequestStatus::kDone : after;
}

// Describes the first entry with the given id, without asking whether it is enabled. The optional
// third argument limits the search to one API type, and 0 admits every type.
RequestStatus CContext::DescribeEntry(CCommandStack&, CRequest& request) {
  int16_t kind = 0;
  int16_t id = 0;
  if (!request.GetArgShort(1, &kind) || !request.GetArgShort(2, &id)) return RequestStatus::kFailed;
  int16_t filter = 0;
  request.GetArgShort(3, &filter);
  const uint16_t* table = ContextTable(*this, static_cast<uint16_t>(kind));
  CTableWalker walker(table, static_cast<uint16_t>(kind));
  RequestStatus answer = RequestStatus::kNotMine;
  if (!walker.IsEmpty() && (filter == 0 || static_cast<uint16_t>(filter) == walker.ApiType())) {
    while (const uint16_t* entry = walker.Next()) {
      if (entry[0] != static_cast<uint16_t>(id)) continue;
      AppendGroup(request, static_cast<uint16_t>(kind), walker.ApiType(), entry);
      answer = RequestStatus::kDone;
      break;
    }
  }
  ReleaseContextTable(*this, static_cast<uint16_t>(kind), table);
  return answer;
}

// Runs one get per entry of the property table through Handle, reusing the caller's own request.
// Its first two arguments are therefore overwritten, and the results of all the gets gather in one
// list, each after its property id.
RequestStatus CContext::GetAllProperties(CCommandStack& stack, CRequest& request) {
  const uint16_t* table = GetPropertyTable();
  if (!table) return RequestStatus::kNotMine;
  CRequestValueList& args = request.Args();
  bool ready =
      args.SetInteger(0, kValueShort, kOpGetProperty) && (args.Count() >= 2 || args.AppendInteger(kValueShort, 0));
  if (ready) {
    // Copied first: a handler may change the request's lists, never the table.
    std::vector<uint16_t> ids;
    CTableWalker walker(table, kTableProperty);
    while (const uint16_t* entry = walker.Next()) ids.push_back(entry[0]);
    // A property listed twice, such as once to read and once to write, is answered twice.
    for (uint16_t id : ids) {
      if (!args.SetInteger(1, kValueShort, id)) {
        ready = false;
        break;
      }
      // The id goes in before the handler runs, so that the handler's results follow it.
      AddShort(request, id);
      RequestStatus status = Handle(kOpGetProperty, stack, request);
      if (status != RequestStatus::kDone) {
        // The host reads the status's number in place of a flag and a value.
        AddShort(request, static_cast<uint16_t>(status));
        AddShort(request, static_cast<uint16_t>(status));
      }
    }
  }
  // The table is held until all the handlers have run and is released on the failing path too.
  ReleasePropertyTable(table);
  return ready ? RequestStatus::kDone : RequestStatus::kFailed;
}

// Takes the operation, then pairs of property id and value, and sets each pair through a scratch
// request so that the caller's arguments stay as they are.
RequestStatus CContext::SetAllProperties(CCommandStack& stack, CRequest& request, DocumentLock lock) {
  PooledRequest scratch = AcquireRequest(kRequestPrimitive);
  if (!scratch) return RequestStatus::kFailed;
  const CRequestValueList& args = request.Args();
  // Five arguments make (5 - 1) / 2 = 2 pairs, at 1 and 3. A sixth without a partner is ignored,
  // and an empty list gives no pairs and kDone.
  size_t pairs = args.Count() > 0 ? (args.Count() - 1) / 2 : 0;
  RequestStatus status = RequestStatus::kDone;
  // The pairs are set from the last to the first. The status returned is that of the pair handled
  // last, not a summary of all.
  for (size_t pair = pairs; pair-- > 0;) {
    size_t at = 1 + 2 * pair;
    scratch->Args().Clear();
    scratch->Results().Clear();
    // One scratch request serves every pair, so arguments, results and error must be emptied or
    // they would carry over.
    scratch->SetError(0);
    if (!scratch->AddArgShort(kOpSetProperty) || !CopyValue(args, at, scratch->Args()) ||
        !CopyValue(args, at + 1, scratch->Args())) {
      status = RequestStatus::kFailed;
      continue;
    }
    int16_t id = 0;
    scratch->GetArgShort(1, &id);
    // The same checks a single property set passes in Dispatch.
    if (!HasProperty(static_cast<uint16_t>(id))) {
      status = RequestStatus::kNotMine;
    } else if (lock == DocumentLock::kLocked && IsBlockedWhenLocked(*scratch, kOpSetProperty)) {
      // A property blocked by the lock is skipped but counts as done, so the remaining pairs are
      // still tried.
      status = RequestStatus::kDone;
    } else {
      status = Handle(kOpSetProperty, stack, *scratch);
    }
    // A property this context does not take ends the loop; pairs nearer the front stay unset.
    if (status == RequestStatus::kNotMine) break;
  }
  return status;
}

}  // namespace scx
