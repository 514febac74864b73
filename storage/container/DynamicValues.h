// Dynamic values: layers of client handlers over a value, made when its type
// or one of its base types has a metahandler that answers "CMLib:UseValue".
#ifndef SCX_STORAGE_CONTAINER_DYNAMICVALUES_H
#define SCX_STORAGE_CONTAINER_DYNAMICVALUES_H

#include <cstdarg>

#include "storage/container/Records.h"

namespace scx::container {

enum DynamicOperation {
  kOpGetValueSize,
  kOpReadValueData,
  kOpWriteValueData,
  kOpInsertValueData,
  kOpDeleteValueData,
  kOpGetValueInfo,
  kOpSetValueType,
  kOpSetValueGeneration,
  kDynamicOperationCount,
};

struct DynamicLayer {
  struct Slot {
    CMHandlerAddr handler = nullptr;
    Value* provider = nullptr;
    bool looked = false;
    bool busy = false;
  };
  Value* base = nullptr;  // the value below this layer
  CMMetaHandler operations = nullptr;
  Slot slots[kDynamicOperationCount];
  bool releaseBusy = false;
};

// Makes the layers of a value (new: runs the NewValue step with the packed
// extra arguments). Answers the outermost layer, or v when its types have none.
Value* MakeDynamicLayers(Value* v, va_list* newValueArguments);

// The operation's handler of the layer v, or null when the base value does the
// work. Reports 85 when the same layer's operation is already running.
CMHandlerAddr DynamicHandler(Value* v, DynamicOperation op, Value*& provider);

// Runs a layer's handler with its busy flag set and the nesting raised.
class DynamicCall {
 public:
  DynamicCall(Value* v, DynamicOperation op);
  ~DynamicCall();
  DynamicCall(const DynamicCall&) = delete;
  DynamicCall& operator=(const DynamicCall&) = delete;

 private:
  DynamicLayer::Slot& slot_;
  Container* container_;
};

// The bottom value of a layer chain.
Value* BaseOf(Value* v);
// Takes every layer away, outermost first, running their release handlers.
void ReleaseLayers(Value* outermost);
// Frees a value's layers without running handlers (the container is going).
void FreeLayers(Session* s, Value* base);

}  // namespace scx::container

#endif
