// Requests the engine sends straight to the command engine, bypassing the
// routing entry: selects and deselects around a primitive, property reads
// and writes, notifications.
#ifndef SCX_API_ROUTING_ENGINEREQUESTS_H
#define SCX_API_ROUTING_ENGINEREQUESTS_H

#include <cstddef>
#include <cstdint>

#include "routing/Request.h"

namespace scx {

class CApplication;
class CEngineCommandStack;

// One value passed by pointer with its type; a null pointer is left out.
struct EngineValue {
  const void* value = nullptr;
  uint16_t type = 0;
};

RequestStatus SendEngineRequest(uint16_t kind, uint16_t apiType, uint16_t operation, EngineValue first = {},
                                EngineValue second = {}, EngineValue third = {});
RequestStatus SendEnginePrimitive(uint16_t apiType, uint16_t operation, EngineValue first = {}, EngineValue second = {},
                                  EngineValue third = {});
RequestStatus SendEngineNotification(uint16_t apiType, uint16_t operation, EngineValue first = {},
                                     EngineValue second = {}, EngineValue third = {});
RequestStatus SelectEngineObject(uint16_t apiType, const char* name);
RequestStatus DeselectEngineObject(uint16_t flag);

// Reads result 1 by value type: 1 into an int16_t, 2 into an int32_t, 3 into
// a text buffer of outCapacity bytes (refused when the text does not fit),
// 4 into a CDynString, 6 into a CObjRef. *outSize, when given, receives the
// value's data size.
RequestStatus GetEngineProperty(uint16_t apiType, uint16_t property, uint16_t value_type, void* out, size_t outCapacity,
                                size_t* outSize);
RequestStatus SetEngineProperty(uint16_t apiType, uint16_t property, uint16_t value_type, const void* value,
                                size_t length);

RequestStatus PushSelectionToDocument();
RequestStatus PullSelectionFromDocument();
RequestStatus NotifyStepOpened();

CApplication* GetApplication();
CEngineCommandStack* GetCurrentCommandStack();

}  // namespace scx

#endif
