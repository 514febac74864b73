/*
 * Stacks layers of client handlers on a value, and finds, guards and removes them.
 * MakeDynamicLayers walks the value's type and its base types and adds a layer for each one whose
 * metahandler answers "CMLib:UseValue". DynamicHandler then searches from a layer downward for an
 * operation's handler, and a DynamicCall object marks the slot busy while that handler runs.
 * Layers are linked downward by layer->base, while the bottom value points to the top one through
 * outermost. ReleaseLayers takes the chain apart with the clients' release handlers, FreeLayers
 * without them.
 */
#include "storage/container/DynamicValues.h"

#include <algorithm>
#include <cstring>

namespace scx::container {

namespace {

// clang-format off
constexpr const char* kOperationNames[kDynamicOperationCount] = {
    "CMLib:CMGetValueSize",    "CMLib:CMReadValueData", "CMLib:CMWriteValueData",
    "CMLib:CMInsertValueData", "CMLib:CMDeleteValueData", "CMLib:CMGetValueInfo",
    "CMLib:CMSetValueType",    "CMLib:CMSetValueGeneration",
};
// clang-format on
// clang-format off
constexpr const char* kFunctionNames[kDynamicOperationCount] = {
    "CMGetValueSize",    "CMReadValueData", "CMWriteValueData",    "CMInsertValueData",
    "CMDeleteValueData", "CMGetValueInfo",  "CMSetValueType", "CMSetValueGeneration",
};
// clang-format on
using ReleaseHandler = void (*)(CMValue);

// A type's base types first, each one's own base types before it, then the type.
void CollectTypes(Container* c, Object* type, SVector<Object*>& out, int depth) {
  // The depth limit ends the recursion when base types form a cycle.
  if (!type || depth > 32) return;
  if (Value* list = FindValue(type, kBaseTypeProperty, kBaseTypeListType)) {
    // Base type IDs are read from 4-byte immediate segments; other segments are skipped. For a
    // type with bases A and B, where B also has base A, the order is A, B, type: A is reached
    // twice but added once.
    for (const Segment& s : list->segments)
      if (s.IsImmediate() && s.length == 4)
        CollectTypes(c, FindObject(c, ExtractNumber(c, s.immediate)), out, depth + 1);
  }
  if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
}

// Gives null, and so no layer, unless the type has a name, the session holds a metahandler under
// that name and the metahandler answers "CMLib:UseValue".
CMMetaHandler DynamicMetaHandler(Container* c, Object* type) {
  if (!type->name) return nullptr;
  auto it = c->session->metaHandlers.find(std::string_view(*type->name));
  if (it == c->session->metaHandlers.end() || !it->second) return nullptr;
  return it->second(nullptr, "CMLib:UseValue") ? it->second : nullptr;
}

template <class T>
void Append(SVector<uint8_t>& out, T value) {
  size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(&out[at], &value, sizeof(T));
}

// Packs the extra arguments of a new value by the metadata's conversions.
SVector<uint8_t> PackArguments(Container* c, Object* type, const char* format, va_list* args) {
  SVector<uint8_t> out(SessionAllocator<uint8_t>(c->session, c, kErrNoInitialDataMemory));
  const char* f = format ? format : "";
  // Characters outside a conversion are passed over. "%d%s" with 5 and "ab" packs 2 bytes, then
  // 'a', 'b' and a zero: 5 bytes, with no padding between the items.
  for (size_t i = 0; f[i];) {
    if (f[i] != '%') {
      ++i;
      continue;
    }
    const size_t start = i++;
    const bool counted = f[i] == '*';
    if (counted) ++i;
    const size_t length = (f[i] == 'l' && f[i + 1] == 'd') ? 2 : (f[i] ? 1 : 0);
    const std::string_view conversion(f + i, length);
    i += length;
    // "%*s" takes two arguments, a count and a pointer. The 4-byte count is stored ahead of the
    // bytes, and no closing zero follows.
    if (counted && conversion == "s") {
      int32_t n = va_arg(*args, int32_t);
      const char* bytes = va_arg(*args, const char*);
      Append(out, n);
      if (n > 0 && bytes) out.insert(out.end(), bytes, bytes + n);
    } else if (counted) {
      FailIn(c, kErrBadMetaDataConversion, {std::string_view(f + start, i - start), std::string_view(*type->name)});
    } else if (conversion == "c") {
      // Types smaller than int arrive as int in a variable argument list, so they are read as int
      // and narrowed afterwards.
      Append(out, static_cast<uint8_t>(va_arg(*args, int)));
    } else if (conversion == "d") {
      Append(out, static_cast<int16_t>(va_arg(*args, int)));
    } else if (conversion == "i" || conversion == "o" || conversion == "v") {
      Append(out, static_cast<int32_t>(va_arg(*args, int)));
    } else if (conversion == "l" || conversion == "ld") {
      Append(out, static_cast<int32_t>(va_arg(*args, long)));
    } else if (conversion == "p") {
      Append(out, va_arg(*args, void*));
    } else if (conversion == "s") {
      const char* text = va_arg(*args, const char*);
      if (text) out.insert(out.end(), text, text + std::strlen(text));
      out.push_back(0);
    } else {
      FailIn(c, kErrBadMetaDataConversion, {std::string_view(f + start, i - start), std::string_view(*type->name)});
    }
  }
  return out;
}

void ClearDynamicFlag(Object* o) {
  // The flag belongs to the object, so it stays while another of its values still has layers.
  for (const PropertyEntry& e : o->properties)
    for (const Value* v : e.values)
      if (v->outermost) return;
  o->flags &= ~kObjDynamicInUse;
}

}  // namespace

Value* BaseOf(Value* v) {
  while (v->layer) v = v->layer->base;
  return v;
}

Value* MakeDynamicLayers(Value* v, va_list* newValueArguments) {
  Container* c = v->container;
  Session* s = c->session;
  Object* type = FindObject(c, v->typeID);
  if (!type || s->metaHandlers.empty()) return v;
  SVector<Object*> types(SessionAllocator<Object*>(s, c, kErrNoDynamicValueMemory));
  CollectTypes(c, type, types, 0);
  Value* top = v;
  for (Object* t : types) {
    CMMetaHandler mh = DynamicMetaHandler(c, t);
    if (!mh) continue;
    std::string_view name(*t->name);
    if (newValueArguments) {
      auto newValue = reinterpret_cast<CMNewValueHandler>(mh(nullptr, "CMLib:NewValue"));
      if (!newValue) FailIn(c, kErrNoNewValueHandler, {name});
      auto define = reinterpret_cast<CMDefineMetaDataHandler>(mh(nullptr, "CMLib:DefineMetaData"));
      if (!define) FailIn(c, kErrNoMetaDataHandler, {name});
      // The list is passed by pointer, so each type goes on reading where the one before it
      // stopped: arguments for base types come first.
      SVector<uint8_t> block = PackArguments(c, t, define(ToHandle(t)), newValueArguments);
      // The handler gets the value as built so far, with the layers of earlier types but not yet
      // its own.
      newValue(ToHandle(top), ToHandle(t), block.data());
    }
    auto use = reinterpret_cast<CMUseValueHandler>(mh(nullptr, "CMLib:UseValue"));
    CMMetaHandler operations = nullptr;
    CMRefCon refCon = nullptr;
    use(ToHandle(top), ToHandle(t), &operations, &refCon);
    if (!operations) FailIn(c, kErrNoDynamicOperations, {name});
    Value* layer =
        NewRecord<Value>(s, c, kErrNoDynamicValueMemory, c, v->object, kDynamicValueProperty, t->id, v->generation);
    // The layer value is not linked to anything yet, so a failure to make its second record has to
    // free it here.
    try {
      layer->layer = NewRecord<DynamicLayer>(s, c, kErrNoDynamicValueMemory);
    } catch (...) {
      FreeValueRecord(s, layer);
      throw;
    }
    layer->layer->base = top;
    layer->layer->operations = operations;
    layer->refCon = refCon;
    layer->useCount = 1;
    layer->flags |= kValDynamic;
    // Set after each finished layer, so those already made can be reached from v even when a later
    // type fails.
    v->outermost = layer;
    top = layer;
    v->object->flags |= kObjDynamicInUse;
    ++c->dynamicInUse;
  }
  return top;
}

CMHandlerAddr DynamicHandler(Value* v, DynamicOperation op, Value*& provider) {
  DynamicLayer::Slot& slot = v->layer->slots[op];
  // The search runs once per layer and operation. A miss is remembered too, as a null handler, so
  // lower layers are not asked again.
  if (!slot.looked) {
    for (Value* l = v; l && l->layer; l = l->layer->base) {
      if (CMHandlerAddr h = l->layer->operations(nullptr, kOperationNames[op])) {
        slot.handler = h;
        slot.provider = l;
        break;
      }
    }
    slot.looked = true;
  }
  // Busy is kept per layer and operation: a handler may call the same operation on the layer
  // below, which has its own slot, but not on this one again.
  if (slot.handler && slot.busy) FailIn(v->container, kErrDynamicRecursion, {kFunctionNames[op]});
  provider = slot.provider;
  return slot.handler;
}

DynamicCall::DynamicCall(Value* v, DynamicOperation op) : slot_(v->layer->slots[op]), container_(v->container) {
  slot_.busy = true;
  ++container_->handlerNesting;
}

DynamicCall::~DynamicCall() {
  slot_.busy = false;
  if (container_->handlerNesting > 0) --container_->handlerNesting;
}

void ReleaseLayers(Value* outermost) {
  Container* c = outermost->container;
  Session* s = c->session;
  Value* base = BaseOf(outermost);
  for (Value* l = outermost; l->layer;) {
    Value* below = l->layer->base;
    auto release = reinterpret_cast<ReleaseHandler>(l->layer->operations(nullptr, "CMLib:CMReleaseValue"));
    // releaseBusy is set before the call and stays set, so a handler that leads back here, or a
    // second pass after one that threw, does not run it twice.
    if (release && !l->layer->releaseBusy) {
      l->layer->releaseBusy = true;
      Value* saved = c->releasingBase;
      c->releasingBase = below;
      ++c->handlerNesting;
      struct Restore {
        Container* c;
        Value* saved;
        ~Restore() {
          c->releasingBase = saved;
          if (c->handlerNesting > 0) --c->handlerNesting;
        }
      } restore{c, saved};
      release(ToHandle(l));
    }
    // The bottom value is not a layer and is not stored here. With L2 over L1, outermost goes from
    // L2 to L1 to null, each time before the old layer is freed.
    base->outermost = below->layer ? below : nullptr;
    DeleteRecord(s, l->layer);
    FreeValueRecord(s, l);
    if (c->dynamicInUse) --c->dynamicInUse;
    l = below;
  }
  // One use of the bottom value is given back for the whole chain, not one per layer.
  if (base->useCount) --base->useCount;
  ClearDynamicFlag(base->object);
}

void FreeLayers(Session* s, Value* base) {
  Value* l = base->outermost;
  // The chain is detached first, so the base does not point at records being freed.
  base->outermost = nullptr;
  while (l && l->layer) {
    Value* below = l->layer->base;
    if (l->container->dynamicInUse) --l->container->dynamicInUse;
    DeleteRecord(s, l->layer);
    l->layer = nullptr;
    FreeValueRecord(s, l);
    l = below;
  }
}

}  // namespace scx::container
