// Opens a container from arbitrary bytes and walks every object, property,
// value and reference in it. Nothing may leak or stay open afterwards.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CMApi.h"
#include "tests/public_container/HostHandlers.h"

namespace {

void WalkValue(CMValue v) {
  std::vector<uint8_t> buffer(4096);
  CMSize size = CMGetValueSize(v);
  for (CMSize at = 0; at < size;) {
    CMSize got = CMReadValueData(v, buffer.data(), at, static_cast<CMSize>(buffer.size()));
    if (got == 0) break;
    at += got;
  }
  CMReference key = {};
  for (int i = 0; i < 64 && CMGetNextReference(v, key); ++i) {
    if (CMObject target = CMGetReferencedObject(v, key)) CMReleaseObject(target);
  }
  CMCountReferences(v);
  CMContainsValidLabel(v);
}

void WalkContainer(CMContainer c) {
  for (CMObject o = CMGetNextObject(c, nullptr); o; o = CMGetNextObject(c, o)) {
    CMGetGlobalName(o);
    for (CMProperty p = CMGetNextObjectProperty(o, nullptr); p; p = CMGetNextObjectProperty(o, p)) {
      for (CMValue v = CMGetNextValue(o, p, nullptr); v; v = CMGetNextValue(o, p, v)) {
        CMType type = nullptr;
        CMGetValueInfo(v, nullptr, nullptr, nullptr, &type, nullptr);
        if (type) CMGetGlobalName(type);
        WalkValue(v);
      }
    }
  }
  for (CMType t = CMGetNextType(c, nullptr); t; t = CMGetNextType(c, t)) CMGetGlobalName(t);
  for (CMProperty p = CMGetNextProperty(c, nullptr); p; p = CMGetNextProperty(c, p)) CMGetGlobalName(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Reset();
  CMSession session = host::StartSession();
  if (!session) std::abort();
  host::Attachment a;
  a.bytes = data;
  a.size = size;
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenContainer(&error, session, &a, host::kTypeName, 0);
  if (c) {
    WalkContainer(c);
    CMWCloseContainer(&error, c);
  }
  CMWEndSession(&error, session, 1);
  if (host::state.liveBlocks != 0 || host::state.openStreams != 0) std::abort();
  return 0;
}
