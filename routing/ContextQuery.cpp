// The questions every context answers from its descriptor tables: queries,
// describe requests that collect the union of the tables down a stack, and
// the get-all and set-all property primitives.
#include <vector>

#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/Context.h"
#include "routing/RequestPool.h"

namespace scx {

namespace {

// Undoes the signed cast of AddShort, so codes with the top bit set survive the round trip: 0x8641
// is stored as -31167 and read back as 34369.
uint16_t ResultShort(const CRequest& request, size_t index) {
  int16_t value = 0;
  request.GetResultShort(index, &value);
  return static_cast<uint16_t>(value);
}

void AddShort(CRequest& request, uint16_t value) { request.AddResultShort(static_cast<int16_t>(value)); }

// The flag a query answers the host: 1 for yes, 0 for no.
uint16_t AnswerFlag(Decision decision) { return decision == Decision::kYes ? 1 : 0; }

// Whether a group that an earlier context put into the result list (the
// first `count` results) names that id. Class groups are two values,
// property groups four; operation groups are walked by their argument
// counts. A table that lists an id twice keeps both entries.
bool IsListed(const CRequest& request, size_t count, uint16_t kind, uint16_t id) {
  // A group starts with the API type and has its id second, hence pos + 1. An operation group with
  // 2 argument types spans 3 + 2 = 5 results, so the next group starts at 5 and its id is at 6.
  // These strides must match what AppendGroup writes.
  size_t pos = 0;
  while (pos + 1 < count) {
    if (ResultShort(request, pos + 1) == id) return true;
    switch (kind) {
      case kTableClass:
        pos += 2;
        break;
      case kTableProperty:
        pos += 4;
        break;
      default:
        pos += 3 + ResultShort(request, pos + 2);
        break;
    }
  }
  return false;
}

// An operation or class entry's argument count and its type codes.
void AppendArgTypes(CRequest& request, const uint16_t* entry) {
  uint16_t n = CTableWalker::ArgCount(entry);
  AddShort(request, n);
  for (uint16_t i = 0; i < n; ++i) AddShort(request, CTableWalker::ArgTypes(entry)[i]);
}

// Class groups stop after the id and leave out the argument types, although the table entry has
// them. A change to any group's length also has to be made in IsListed, which steps over groups by
// their size.
void AppendGroup(CRequest& request, uint16_t kind, uint16_t apiType, const uint16_t* entry) {
  AddShort(request, apiType);
  AddShort(request, entry[0]);
  if (kind == kTableClass) return;
  if (kind == kTableProperty) {
    AddShort(request, CTableWalker::PropertyType(entry));
    AddShort(request, CTableWalker::PropertyAccess(entry));
    return;
  }
  AppendArgTypes(request, entry);
}

// Copies value `index` of one list to the end of another, with its type.
bool CopyValue(const CRequestValueList& from, size_t index, CRequestValueList& to) {
  const uint8_t* bytes = nullptr;
  if (!from.GetEntry(index, &bytes)) return false;
  CRequestValue value(bytes);
  switch (value.Type()) {
    case kValueShort:
      return to.AppendInteger(kValueShort, value.ShortValue());
    case kValueLong:
      return to.AppendInteger(kValueLong, value.LongValue());
    case kValueText:
      return to.Append(kValueText, value.Text(), value.DataSize() - 1);
    case kValueRef:
      return to.Append(kValueRef, value.RefTarget(), 0);
    default:
      return false;
  }
}

}  // namespace

// Argument 1 is the kind of question and argument 2 the id, which only the API type query can do
// without. Results are added just before kDone is returned, so a context that answers kNotMine
// leaves the result list as it found it.
RequestStatus CContext::Query(CCommandStack&, CRequest& request) {
  int16_t rawKind = 0;
  if (!request.GetArgShort(1, &rawKind)) return RequestStatus::kFailed;
  auto kind = static_cast<uint16_t>(rawKind);
  int16_t rawId = 0;
  if (!request.GetArgShort(2, &rawId) && kind != kQueryApiType) return RequestStatus::kFailed;
  auto id = static_cast<uint16_t>(rawId);
  switch (kind) {
    case kTableClass: {
      int16_t least = 0;
      request.GetArgShort(3, &least);
      CTableLease table(*this, kTableClass);
      CTableWalker entries = table.Entries();
      while (const uint16_t* entry = entries.NextWithId(id)) {
        // A class may list the same child several times with different argument counts. The first
        // entry with at least the wanted number wins: with entries of 1 and 3 arguments and a
        // minimum of 2, the second one answers. Without argument 3 the minimum is 0 and the first
        // entry wins.
        if (CTableWalker::ArgCount(entry) < static_cast<uint16_t>(least)) continue;
        AddShort(request, AnswerFlag(CanSelectChild(id, request)));
        AppendArgTypes(request, entry);
        return RequestStatus::kDone;
      }
      return RequestStatus::kNotMine;
    }
    case kTableProperty: {
      CTableLease table(*this, kTableProperty);
      // A query is not handed the lock state as primitives are, so it asks the engine.
      bool locked = CCommandEngine::IsCurrentDocumentLocked();
      CTableWalker entries = table.Entries();
      while (const uint16_t* entry = entries.NextWithId(id)) {
        // While the document is locked, a blocked entry answers no without asking the class.
        // Undecided moves on to the next entry with the same id, and if no entry decides, the
        // context answers kNotMine.
        Decision enabled =
            locked && entries.LockFlag(entry) == kBlockedWhenLocked ? Decision::kNo : IsPropertyEnabled(id, request);
        if (enabled == Decision::kUndecided) continue;
        AddShort(request, AnswerFlag(enabled));
        AddShort(request, CTableWalker::PropertyType(entry));
        AddShort(request, CTableWalker::PropertyAccess(entry));
        return RequestStatus::kDone;
      }
      return RequestStatus::kNotMine;
    }
    case kTablePrimitive: {
      CTableLease table(*this, kTablePrimitive);
      CTableWalker entries = table.Entries();
      while (entries.NextWithId(id)) {
        Decision enabled = IsPrimitiveEnabled(id, request);
        if (enabled == Decision::kUndecided) continue;
        AddShort(request, AnswerFlag(enabled));
        return RequestStatus::kDone;
      }
      return RequestStatus::kNotMine;
    }
    case kQueryIsApiType: {
      CTableLease table(*this, kTableClass);
      // Answers 1 or passes the question on; it does not answer 0, because another element may
      // still have that type.
      if (!table.Table() || table.Table()[0] != id) return RequestStatus::kNotMine;
      AddShort(request, 1);
      return RequestStatus::kDone;
    }
    case kQueryApiType: {
      uint16_t type = GetApiType();
      if (type == 0) return RequestStatus::kNotMine;
      AddShort(request, type);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kFailed;
  }
}

// Adds this context's part to a list that may already hold groups from contexts asked earlier.
// Only a property request can name a single id in argument 2; other kinds list the whole table.
RequestStatus CContext::DescribeTables(CCommandStack& stack, CRequest& request) {
  int16_t rawKind = 0;
  if (!request.GetArgShort(1, &rawKind)) return RequestStatus::kFailed;
  auto kind = static_cast<uint16_t>(rawKind);
  if (kind != kTableClass && kind != kTableProperty && kind != kTablePrimitive && kind != kTableCommand) {
    return RequestStatus::kFailed;
  }
  int16_t rawId = 0;
  bool oneProperty = kind == kTableProperty && request.GetArgShort(2, &rawId);
  bool found = false;
  {
    // The block ends the lease before AfterDescribe runs, so that call does not happen with this
    // table still held.
    CTableLease table(*this, kind);
    CTableWalker entries = table.Entries();
    if (oneProperty) {
      if (const uint16_t* entry = entries.NextWithId(static_cast<uint16_t>(rawId))) {
        AppendGroup(request, kind, entries.ApiType(), entry);
        found = true;
      }
    } else {
      // Taken before the loop, so entries are compared only with groups of earlier contexts and
      // not with those this table has just added.
      size_t earlier = request.GetResultCount();
      while (const uint16_t* entry = entries.Next()) {
        if (!IsListed(request, earlier, kind, entry[0])) AppendGroup(request, kind, entries.ApiType(), entry);
      }
    }
  }
  RequestStatus after = AfterDescribe(stack, request);
  // AfterDescribe runs either way, but a single property that was found ends the request whatever
  // it answered. A full listing leaves the decision to AfterDescribe.
  return found ? RequestStatus::kDone : after;
}

RequestStatus CContext::DescribeEntry(CCommandStack&, CRequest& request) {
  int16_t kind = 0;
  int16_t id = 0;
  if (!request.GetArgShort(1, &kind) || !request.GetArgShort(2, &id)) return RequestStatus::kFailed;
  int16_t filter = 0;
  request.GetArgShort(3, &filter);
  CTableLease table(*this, static_cast<uint16_t>(kind));
  CTableWalker entries = table.Entries();
  // A filter other than 0 limits the answer to contexts of that API type. A kind that is not a
  // table kind leases nothing and so ends here too, as kNotMine.
  if (entries.IsEmpty() || (filter != 0 && static_cast<uint16_t>(filter) != entries.ApiType())) {
    return RequestStatus::kNotMine;
  }
  const uint16_t* entry = entries.NextWithId(static_cast<uint16_t>(id));
  if (!entry) return RequestStatus::kNotMine;
  AppendGroup(request, static_cast<uint16_t>(kind), entries.ApiType(), entry);
  return RequestStatus::kDone;
}

// Turns the request itself into a series of single gets: argument 0 becomes the get operation and
// argument 1 each id in turn, and they stay that way afterwards. Each id goes into the results
// ahead of what its handler adds. A failing property does not stop the rest.
RequestStatus CContext::GetAllProperties(CCommandStack& stack, CRequest& request) {
  CTableLease table(*this, kTableProperty);
  if (!table.Table()) return RequestStatus::kNotMine;
  CRequestValueList& args = request.Args();
  // Makes sure that argument 1 exists before the loop overwrites it; the 0 is only a placeholder.
  if (!args.SetInteger(0, kValueShort, kOpGetProperty) || (args.Count() < 2 && !args.AppendInteger(kValueShort, 0))) {
    return RequestStatus::kFailed;
  }
  // Copied first: a handler may change the request's lists, never the table.
  std::vector<uint16_t> ids;
  CTableWalker entries = table.Entries();
  while (const uint16_t* entry = entries.Next()) ids.push_back(entry[0]);
  for (uint16_t id : ids) {
    if (!args.SetInteger(1, kValueShort, id)) return RequestStatus::kFailed;
    AddShort(request, id);
    RequestStatus status = Handle(kOpGetProperty, stack, request);
    if (status != RequestStatus::kDone) {
      // The host reads the status's number in place of a flag and a value.
      AddShort(request, static_cast<uint16_t>(status));
      AddShort(request, static_cast<uint16_t>(status));
    }
  }
  return RequestStatus::kDone;
}

RequestStatus CContext::SetAllProperties(CCommandStack& stack, CRequest& request, DocumentLock lock) {
  PooledRequest scratch = AcquireRequest(kRequestPrimitive);
  if (!scratch) return RequestStatus::kFailed;
  const CRequestValueList& args = request.Args();
  // Argument 0 is the operation, so 5 arguments make (5 - 1) / 2 = 2 pairs, and a sixth without a
  // partner is ignored. The test for 0 keeps the unsigned subtraction from wrapping.
  size_t pairs = args.Count() > 0 ? (args.Count() - 1) / 2 : 0;
  RequestStatus status = RequestStatus::kDone;
  // Goes from the last pair to the first, with the ids at 3 and then 1 for two pairs. Each round
  // overwrites the status, so the result is that of the last pair handled; without pairs it stays
  // kDone.
  for (size_t pair = pairs; pair-- > 0;) {
    size_t at = 1 + 2 * pair;
    // One scratch request serves all pairs, so the arguments, results and error of the previous
    // pair must go before the next is built.
    scratch->Args().Clear();
    scratch->Results().Clear();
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
      status = RequestStatus::kDone;
    } else {
      status = Handle(kOpSetProperty, stack, *scratch);
    }
    // Only kNotMine ends the loop: pairs nearer the front stay unset, while those already set keep
    // their new values. After a failure the loop carries on.
    if (status == RequestStatus::kNotMine) break;
  }
  return status;
}

}  // namespace scx
