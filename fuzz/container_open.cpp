// Opens a container from arbitrary bytes and walks every object, property,
// value and reference in it; a container that opens is also changed in place
// on a copy, closed, and walked again. An updating container (its targets are
// opened through the value-stream handlers) is also merged on the copy and
// opened again; so is a layer held in a value whose target is another value
// of the same container. Nothing may leak or stay open afterwards.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CMApi.h"
#include "support/ContainerFiles.h"
#include "support/HostHandlers.h"
#include "support/ValueStreams.h"

namespace {

constexpr CMObjectID kTypeNameProperty = 23;
constexpr CMObjectID kPropertyNameProperty = 24;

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

// Deletes the first client value, adds an object with a value, and closes:
// the writer must cope with whatever the damaged TOC let through.
void ChangeInPlace(CMSession session, const std::string& path) {
  host::Attachment a{path};
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenContainer(&error, session, &a, host::kTypeName, 4);
  if (!c) return;
  CMValue deleted = nullptr;
  for (CMObject o = CMGetNextObject(c, nullptr); o && !deleted; o = CMGetNextObject(c, o)) {
    if (CMGetObjectID(o) < 65536) continue;
    // Names cannot be deleted; go for a type's or property's other values.
    for (CMProperty p = CMGetNextObjectProperty(o, nullptr); p && !deleted; p = CMGetNextObjectProperty(o, p)) {
      if (CMGetObjectID(p) == kTypeNameProperty || CMGetObjectID(p) == kPropertyNameProperty) continue;
      deleted = CMGetNextValue(o, p, nullptr);
    }
  }
  if (deleted) CMWDeleteValue(&error, deleted);
  CMObject added = CMWNewObject(&error, c);
  CMProperty p = CMWRegisterProperty(&error, c, "Fuzz");
  CMType t = CMWRegisterType(&error, c, "Bytes");
  if (added && p && t) {
    if (CMValue v = CMWNewValue(&error, added, p, t)) CMWWriteValueData(&error, v, const_cast<char*>("changed"), 0, 7);
  }
  CMWCloseContainer(&error, c);
  const bool written = error == kCMNoError;
  c = CMWOpenContainer(&error, session, &a, host::kTypeName, 0);
  // What the library wrote without a report must open again.
  if (!c && written) std::abort();
  if (!c) return;
  WalkContainer(c);
  CMWCloseContainer(&error, c);
}

bool IsLayer(CMContainer c) {
  CMObject toc = CMGetObject(c, 1);
  CMProperty target = CMRegisterProperty(c, "CMLib:Global_Name_TOC_Target");
  bool layer = toc && target && CMCountProperties(toc, target) == 1;
  if (toc) CMReleaseObject(toc);
  return layer;
}

// Opened with it, a layer over a layer is merged into the layer below.
constexpr CMContainerUseMode kRecordMerge = 64;

// Folds the updating container at path into one container (or, with
// recordMerge, into the layer below), which must open again when the merge
// reported nothing.
void Merge(CMSession session, const std::string& path, CMContainerUseMode recordMerge) {
  host::Attachment a{path};
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenContainer(&error, session, &a, host::kTypeName, 4 | recordMerge);
  if (!c) return;
  const size_t reports = host::state.reports.size();
  CMMergeContainer(c, nullptr);
  const bool written = host::state.reports.size() == reports;
  c = CMWOpenContainer(&error, session, &a, host::kTypeName, 0);
  if (!c && written) std::abort();
  if (!c) return;
  WalkContainer(c);
  CMWCloseContainer(&error, c);
}

// Where a value is in its container: the first value of an object's property.
struct ValuePlace {
  CMObjectID object = 0;
  CMObjectID property = 0;
};

CMValue ValueAt(CMContainer c, ValuePlace at) {
  CMObject o = CMGetObject(c, at.object);
  CMObject p = CMGetObject(c, at.property);
  CMValue v = o && p && CMIsProperty(p) ? CMGetNextValue(o, p, nullptr) : nullptr;
  if (o) CMReleaseObject(o);
  if (p) CMReleaseObject(p);
  return v;
}

ValuePlace PlaceOf(CMValue v) {
  CMObject o = nullptr;
  CMProperty p = nullptr;
  CMGetValueInfo(v, nullptr, &o, &p, nullptr, nullptr);
  return {o ? CMGetObjectID(o) : 0, p ? CMGetObjectID(p) : 0};
}

// The first values of the client objects, at most a few: each may hold a
// container, a layer among them whose target is another value of the same
// container (reached by IDs through the sibling type).
std::vector<ValuePlace> ValuePlaces(CMContainer c) {
  std::vector<ValuePlace> places;
  for (CMObject o = CMGetNextObject(c, nullptr); o && places.size() < 8; o = CMGetNextObject(c, o)) {
    if (CMGetObjectID(o) < 65536) continue;
    for (CMProperty p = CMGetNextObjectProperty(o, nullptr); p && places.size() < 8;
         p = CMGetNextObjectProperty(o, p)) {
      CMValue v = CMGetNextValue(o, p, nullptr);
      if (v && CMContainsValidLabel(v)) places.push_back({CMGetObjectID(o), CMGetObjectID(p)});
    }
  }
  return places;
}

// Opens each layer in a value of the container at path, walks it, then on
// the file merges the first into its target value; what the merge and the
// close write without a report must open as one container in that value.
void SiblingLayers(CMSession session, const std::string& path, CMContainerUseMode recordMerge) {
  host::Attachment a{path};
  CMErrorNbr error = 0;
  CMContainer parent = CMWOpenContainer(&error, session, &a, host::kTypeName, 0);
  if (!parent) return;
  host::siblingParent = parent;
  // A layer over a sibling goes first; else one over a target in its own value.
  std::vector<ValuePlace> layers;
  for (ValuePlace at : ValuePlaces(parent)) {
    CMValue v = ValueAt(parent, at);
    host::lastSiblingTarget = nullptr;
    CMContainer inside = v ? CMWOpenContainer(&error, session, v, host::kSiblingLayerTypeName, 0) : nullptr;
    if (!inside) continue;
    WalkContainer(inside);
    if (IsLayer(inside)) layers.insert(host::lastSiblingTarget ? layers.begin() : layers.end(), at);
    CMWCloseContainer(&error, inside);
  }
  CMWCloseContainer(&error, parent);
  host::siblingParent = nullptr;
  if (layers.empty()) return;

  parent = CMWOpenContainer(&error, session, &a, host::kTypeName, 4);
  if (!parent) return;
  host::siblingParent = parent;
  host::lastSiblingTarget = nullptr;
  const size_t reports = host::state.reports.size();
  CMValue v = ValueAt(parent, layers.front());
  CMContainer layer = v ? CMWOpenContainer(&error, session, v, host::kSiblingLayerTypeName, 4 | recordMerge) : nullptr;
  ValuePlace into;
  if (layer) {
    into = host::lastSiblingTarget ? PlaceOf(host::lastSiblingTarget) : layers.front();
    CMMergeContainer(layer, host::lastSiblingTarget);
  }
  CMWCloseContainer(&error, parent);
  host::siblingParent = nullptr;
  const bool written = layer && into.object && host::state.reports.size() == reports;

  parent = CMWOpenContainer(&error, session, &a, host::kTypeName, 0);
  if (!parent && written) std::abort();
  if (!parent) return;
  CMValue merged = into.object ? ValueAt(parent, into) : nullptr;
  if (!merged && written) std::abort();
  CMContainer inside = merged ? CMWOpenContainer(&error, session, merged, host::kEmbeddedTypeName, 0) : nullptr;
  if (!inside && written) std::abort();
  if (inside) {
    WalkContainer(inside);
    CMWCloseContainer(&error, inside);
  }
  CMWCloseContainer(&error, parent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Reset();
  CMSession session = host::StartSession();
  if (!session) std::abort();
  host::RegisterValueStreams(session);
  host::RegisterSiblingTargets(session);
  host::closedValueStreams.clear();
  host::Attachment a;
  a.bytes = data;
  a.size = size;
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenContainer(&error, session, &a, host::kTypeName, 0);
  if (c) {
    WalkContainer(c);
    const bool layer = IsLayer(c);
    CMWCloseContainer(&error, c);
    static const std::string path = "/tmp/fuzz_container_open." + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data, 1, size, f);
      std::fclose(f);
      ChangeInPlace(session, path);
      // One way or the other, by the input's length.
      const CMContainerUseMode recordMerge = size % 2 ? kRecordMerge : 0;
      if (layer) Merge(session, path, recordMerge);
      if (!layer) {
        host::WriteFile(path, std::vector<uint8_t>(data, data + size));
        SiblingLayers(session, path, recordMerge);
      }
      std::remove(path.c_str());
    }
  }
  CMWEndSession(&error, session, 1);
  if (host::state.liveBlocks != 0 || host::state.openStreams != 0) std::abort();
  return 0;
}
