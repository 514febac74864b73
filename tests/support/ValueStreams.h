// Stream handlers that put a container inside a value of another container,
// through CMReadValueData and CMWriteValueData: the handlers of targets
// (registered under "CMLib:Target_Handlers_TypeName") and, with
// ReturnParentValue, of embedded containers. The attachment is the value.
#ifndef SCX_TESTS_SUPPORT_VALUESTREAMS_H
#define SCX_TESTS_SUPPORT_VALUESTREAMS_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CMApi.h"
#include "support/HostHandlers.h"

namespace host {

// Presents a value as a seekable stream, so that a container can live inside it: each stream
// handler turns its request into a size, read, write or delete call on the value that came in as
// the attachment. A second group defines dynamic value types, whose "use" functions turn stored
// data (a path, a pointer or two IDs) into a refCon that the layer's size and read operations
// follow. Meta handlers map operation names to these functions, and the Register functions bind
// them to type names in a session. The stream handlers share the counters and switches in state
// with the other host handlers; sibling targets also need siblingParent set before one is used.
struct ValueStream {
  CMValue value;
  CMCount position = 0;
};

// The values whose streams were closed, in order.
inline std::vector<CMValue> closedValueStreams;

inline ValueStream* StreamOf(CMRefCon refCon) { return static_cast<ValueStream*>(refCon); }

// The open mode is ignored: every stream starts at position 0 and the value keeps its data. A null
// attachment is refused before the counter goes up, so openStreams counts only streams that
// CloseValueStream will count down again.
inline CMRefCon OpenValueStream(CMRefCon attachmentRefCon, CMOpenMode) {
  if (!attachmentRefCon) return nullptr;
  ++state.openStreams;
  return new ValueStream{static_cast<CMValue>(attachmentRefCon)};
}

// The value is noted before the stream is deleted, since it can only be reached through the
// stream. The value itself is left alone. Nothing here empties closedValueStreams, so entries from
// earlier closes stay until a test clears them.
inline void CloseValueStream(CMRefCon refCon) {
  closedValueStreams.push_back(StreamOf(refCon)->value);
  delete StreamOf(refCon);
  --state.openStreams;
}

// There is nothing to flush, because WriteValueStream hands its bytes to the value at once.
inline CMSize FlushValueStream(CMRefCon) { return 0; }

inline CMCount ValueStreamSize(CMRefCon refCon) { return CMGetValueSize(StreamOf(refCon)->value); }

// Only kCMSeekEnd is relative; the position given in another mode is taken as absolute. With a
// value of 100 bytes, position 0 from the end gives 100, where the next write appends. The result
// is not checked against the size; WriteValueStream does that.
inline CMSize SetPosValueStream(CMRefCon refCon, CMCount position, CMSeekMode mode) {
  StreamOf(refCon)->position = mode == kCMSeekEnd ? ValueStreamSize(refCon) + position : position;
  return 0;
}

inline CMCount GetPosValueStream(CMRefCon refCon) { return StreamOf(refCon)->position; }

// The position advances by the bytes read, while the result counts whole elements. With 10 bytes
// left, a request for 3 elements of 4 bytes moves the position by 10 and returns 2.
inline CMSize ReadValueStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  ValueStream* s = StreamOf(refCon);
  CMSize got = CMReadValueData(s->value, buffer, s->position, elementSize * count);
  s->position += got;
  // An element size of 0 reports no elements instead of dividing by zero.
  return elementSize ? got / elementSize : 0;
}

inline CMSize WriteValueStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  ValueStream* s = StreamOf(refCon);
  // writesLeft lets a test make writes fail: at 0 each write is refused, a positive number is used
  // up one per call, and a negative one sets no limit. With 2, two calls get past this check and
  // the third returns 0.
  if (state.writesLeft == 0) return 0;
  if (state.writesLeft > 0) --state.writesLeft;
  // A write may start inside the data or exactly at its end, where it appends, but may not leave a
  // gap. With 100 bytes, position 100 is accepted and 101 is refused, though the refused call has
  // already used up one of writesLeft.
  if (s->position > ValueStreamSize(refCon)) return 0;
  CMWriteValueData(s->value, buffer, s->position, elementSize * count);
  s->position += elementSize * count;
  return count;
}

// Only ever shortens: cutting 30 bytes to 10 deletes 20 bytes from offset 10. A size equal to or
// above the present one changes nothing and still returns 1. The stream position is not moved.
inline CMBoolean TruncateValueStream(CMRefCon refCon, CMCount size) {
  ValueStream* s = StreamOf(refCon);
  CMSize now = ValueStreamSize(refCon);
  if (size < now) CMDeleteValueData(s->value, size, now - size);
  return 1;
}

inline void ReadValueLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
                           CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize) {
  // The magic bytes are cleared first, so that a value without a readable label gives zeros
  // instead of whatever the caller's buffer held. The other outputs are not set in that case.
  std::memset(magic, 0, 8);
  CMSize size = ValueStreamSize(refCon);
  uint8_t l[24];
  // The label is the last 24 bytes, so in a value of 100 bytes it starts at offset 76. The size is
  // tested first because size - 24 is no usable offset for a shorter value.
  if (size < 24 || CMReadValueData(StreamOf(refCon)->value, l, size - 24, 24) != 24) return;
  DecodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
}

inline void WriteValueLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount blockSizeKB,
                            CMCount majorVersion, CMCount minorVersion, CMCount tocOffset, CMCount tocSize) {
  uint8_t l[24];
  EncodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
  // The label goes at the present end of the value, where ReadValueLabel looks for it, so it has
  // to be the last thing written. It neither uses nor moves the stream position and is not counted
  // against writesLeft.
  CMWriteValueData(StreamOf(refCon)->value, l, ValueStreamSize(refCon), 24);
}

// Hands back the value that holds the embedded container. EmbeddedMetaHandler offers it; the plain
// target handlers do not.
inline CMValue ParentValue(CMRefCon refCon) { return StreamOf(refCon)->value; }

// The casts hide each function's real signature from the compiler, so a changed parameter list
// here must be matched by hand to what the library calls for that name. With state.withoutTruncate
// set, truncation is answered with null, as for a container type that has no such handler.
inline CMHandlerAddr ValueStreamHandler(const char* op) {
  // clang-format off
  static const NamedHandler kOps[] = {
      {"CMLib:OpenStream", reinterpret_cast<CMHandlerAddr>(&OpenValueStream)},
      {"CMLib:CloseStream", reinterpret_cast<CMHandlerAddr>(&CloseValueStream)},
      {"CMLib:FlushStream", reinterpret_cast<CMHandlerAddr>(&FlushValueStream)},
      {"CMLib:SetPosStream", reinterpret_cast<CMHandlerAddr>(&SetPosValueStream)},
      {"CMLib:GetPosStream", reinterpret_cast<CMHandlerAddr>(&GetPosValueStream)},
      {"CMLib:ReadStream", reinterpret_cast<CMHandlerAddr>(&ReadValueStream)},
      {"CMLib:WriteStream", reinterpret_cast<CMHandlerAddr>(&WriteValueStream)},
      {"CMLib:TruncateStream", reinterpret_cast<CMHandlerAddr>(&TruncateValueStream)},
      {"CMLib:SizeStream", reinterpret_cast<CMHandlerAddr>(&ValueStreamSize)},
      {"CMLib:ReadLabel", reinterpret_cast<CMHandlerAddr>(&ReadValueLabel)},
      {"CMLib:WriteLabel", reinterpret_cast<CMHandlerAddr>(&WriteValueLabel)},
      {"CMLib:ExtractData", reinterpret_cast<CMHandlerAddr>(&ExtractData)},
      {"CMLib:FormatData", reinterpret_cast<CMHandlerAddr>(&FormatData)},
  };
  // clang-format on
  if (state.withoutTruncate && !std::strcmp(op, "CMLib:TruncateStream")) return nullptr;
  return FindHandler(kOps, op);
}

inline CMHandlerAddr TargetMetaHandler(CMType, const char* op) { return ValueStreamHandler(op); }
// Target handlers for targets whose numbers are big-endian.
inline CMHandlerAddr BigEndianTargetMetaHandler(CMType, const char* op) {
  // Only the two number conversions are replaced. Labels still go through ReadValueLabel and
  // WriteValueLabel, so their byte order does not depend on this handler.
  if (!std::strcmp(op, "CMLib:ExtractData")) return reinterpret_cast<CMHandlerAddr>(&BigEndianExtractData);
  if (!std::strcmp(op, "CMLib:FormatData")) return reinterpret_cast<CMHandlerAddr>(&BigEndianFormatData);
  return ValueStreamHandler(op);
}

// The layer types further down that live in a value also fall back to this handler, so a change
// here reaches them too.
inline CMHandlerAddr EmbeddedMetaHandler(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:ReturnParentValue")) return reinterpret_cast<CMHandlerAddr>(&ParentValue);
  return ValueStreamHandler(op);
}

constexpr const char* kTargetTypeName = "CMLib:Target_Handlers_TypeName";
constexpr const char* kEmbeddedTypeName = "HostEmbedded";

inline void RegisterValueStreams(CMSession session) {
  CMSetMetaHandler(session, kTargetTypeName, &TargetMetaHandler);
  CMSetMetaHandler(session, kEmbeddedTypeName, &EmbeddedMetaHandler);
}

// The dynamic type of bit-16 targets, "HostFileTarget": a new value takes a
// path ("%s") and keeps it as its data; its layer reads that file.
struct FileTargetLayer {
  // Copied out of the base value when the layer is set up, so size and read calls need only the
  // layer.
  std::string path;
};
// Goes up once per released layer, so a test can tell that layers were let go. It is never reset
// here; compare against an earlier reading.
inline int fileTargetReleases = 0;

// Valid only for layers set up by FileTargetUse, since the refCon is cast without a check.
inline FileTargetLayer* LayerOf(CMValue layer) { return static_cast<FileTargetLayer*>(CMGetValueRefCon(layer)); }

// The file is opened anew on each call, so the answer follows the file as it stands now. A file
// that cannot be opened counts as empty.
inline CMSize FileTargetSize(CMValue layer) {
  FILE* f = std::fopen(LayerOf(layer)->path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  // ftell returns -1 on failure, which must not be passed on as a size.
  return size < 0 ? 0 : static_cast<CMSize>(size);
}

// Returns what fread delivered, which is less than asked for near the end: offset 90 and maxSize
// 20 in a file of 100 bytes give 10. A file that cannot be opened gives 0, in line with
// FileTargetSize.
inline CMSize FileTargetRead(CMValue layer, CMPtr buffer, CMCount offset, CMSize maxSize) {
  FILE* f = std::fopen(LayerOf(layer)->path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, static_cast<long>(offset), SEEK_SET);
  CMSize got = static_cast<CMSize>(std::fread(buffer, 1, maxSize, f));
  std::fclose(f);
  return got;
}

// Ends the ownership that began with the new in FileTargetUse; the layer's refCon dangles
// afterwards.
inline void FileTargetRelease(CMValue layer) {
  delete LayerOf(layer);
  ++fileTargetReleases;
}

// These operations work on a layer already in use, while FileTargetMetaHandler answers for the
// type itself. Operations other than these three, writing among them, get null.
inline CMHandlerAddr FileTargetOperations(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:CMGetValueSize")) return reinterpret_cast<CMHandlerAddr>(&FileTargetSize);
  if (!std::strcmp(op, "CMLib:CMReadValueData")) return reinterpret_cast<CMHandlerAddr>(&FileTargetRead);
  if (!std::strcmp(op, "CMLib:CMReleaseValue")) return reinterpret_cast<CMHandlerAddr>(&FileTargetRelease);
  return nullptr;
}

inline const char* FileTargetMetaData(CMType) { return "%s"; }

// The path is stored without its terminating zero, so "/tmp/a" takes 6 bytes and the value's size
// is the path's length. FileTargetUse relies on that.
inline CMBoolean FileTargetNew(CMValue base, CMType, CMPtr data) {
  const char* path = static_cast<const char*>(data);
  CMWriteValueData(base, const_cast<char*>(path), 0, static_cast<CMSize>(std::strlen(path)));
  return 1;
}

inline CMBoolean FileTargetUse(CMValue base, CMType, CMMetaHandler* operations, CMRefCon* refCon) {
  std::string path(CMGetValueSize(base), '\0');
  // Cut to the number of bytes actually read, so a short read leaves no zero bytes at the end of
  // the path. An empty value skips the read and gives an empty path.
  if (!path.empty()) path.resize(CMReadValueData(base, path.data(), 0, static_cast<CMSize>(path.size())));
  *operations = &FileTargetOperations;
  *refCon = new FileTargetLayer{path};
  return 1;
}

// NewValue stores the path once, when the value is made; UseValue builds a layer from the stored
// path. DefineMetaData tells the library to take one string argument, which is what FileTargetNew
// expects behind its data pointer.
inline CMHandlerAddr FileTargetMetaHandler(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:UseValue")) return reinterpret_cast<CMHandlerAddr>(&FileTargetUse);
  if (!std::strcmp(op, "CMLib:NewValue")) return reinterpret_cast<CMHandlerAddr>(&FileTargetNew);
  if (!std::strcmp(op, "CMLib:DefineMetaData")) return reinterpret_cast<CMHandlerAddr>(&FileTargetMetaData);
  return nullptr;
}

constexpr const char* kFileTargetType = "HostFileTarget";
// A file container whose layers over a target reach it through a value of
// the named type; "HostLayerPlain" names a type with no handlers (not dynamic).
constexpr const char* kLayerTypeName = "HostLayerFile";
constexpr const char* kPlainLayerTypeName = "HostLayerPlain";

// The name returned here must have its handler set by RegisterFileTargets, or the type has no
// UseValue to reach the file with.
inline CMType LayerTargetType(CMRefCon, CMContainer container) { return CMRegisterType(container, kFileTargetType); }
inline CMType PlainTargetType(CMRefCon, CMContainer container) { return CMRegisterType(container, "PlainTarget"); }

inline CMHandlerAddr LayerMetaHandler(CMType type, const char* op) {
  // Just this one question is answered here; all other operations are those of the ordinary file
  // container.
  if (!std::strcmp(op, "CMLib:TargetContainerDynamicValueType"))
    return reinterpret_cast<CMHandlerAddr>(&LayerTargetType);
  return ContainerMetaHandler(type, op);
}
inline CMHandlerAddr PlainLayerMetaHandler(CMType type, const char* op) {
  if (!std::strcmp(op, "CMLib:TargetContainerDynamicValueType"))
    return reinterpret_cast<CMHandlerAddr>(&PlainTargetType);
  return ContainerMetaHandler(type, op);
}

// "HostValueTarget": a new value takes a value of the same session ("%p");
// its layer reads that value, so a layer in one value can have its target in
// another. "HostEmbeddedLayer" puts such a layer in a value.
inline CMValue ValueTargetOf(CMValue layer) { return static_cast<CMValue>(CMGetValueRefCon(layer)); }
inline CMSize ValueTargetSize(CMValue layer) { return CMGetValueSize(ValueTargetOf(layer)); }
inline CMSize ValueTargetRead(CMValue layer, CMPtr buffer, CMCount offset, CMSize maxSize) {
  return CMReadValueData(ValueTargetOf(layer), buffer, offset, maxSize);
}
// There is no release operation, because the refCon is the target value itself and the layer does
// not own it. The target has to outlive the layer.
inline CMHandlerAddr ValueTargetOperations(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:CMGetValueSize")) return reinterpret_cast<CMHandlerAddr>(&ValueTargetSize);
  if (!std::strcmp(op, "CMLib:CMReadValueData")) return reinterpret_cast<CMHandlerAddr>(&ValueTargetRead);
  return nullptr;
}
inline const char* ValueTargetMetaData(CMType) { return "%p"; }
inline CMBoolean ValueTargetNew(CMValue base, CMType, CMPtr data) {
  // What is stored is the pointer itself, sizeof(void*) bytes, not the data of the value it points
  // to. It therefore means something only in this process and while that value exists.
  CMWriteValueData(base, data, 0, sizeof(void*));
  return 1;
}
inline CMBoolean ValueTargetUse(CMValue base, CMType, CMMetaHandler* operations, CMRefCon* refCon) {
  void* target = nullptr;
  CMReadValueData(base, &target, 0, sizeof(target));
  *operations = &ValueTargetOperations;
  *refCon = target;
  return 1;
}
inline CMHandlerAddr ValueTargetMetaHandler(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:UseValue")) return reinterpret_cast<CMHandlerAddr>(&ValueTargetUse);
  if (!std::strcmp(op, "CMLib:NewValue")) return reinterpret_cast<CMHandlerAddr>(&ValueTargetNew);
  if (!std::strcmp(op, "CMLib:DefineMetaData")) return reinterpret_cast<CMHandlerAddr>(&ValueTargetMetaData);
  return nullptr;
}
constexpr const char* kValueTargetType = "HostValueTarget";
constexpr const char* kEmbeddedLayerTypeName = "HostEmbeddedLayer";
inline CMType EmbeddedLayerTargetType(CMRefCon, CMContainer container) {
  return CMRegisterType(container, kValueTargetType);
}
// Combines the two ideas: the container's own bytes go through the value stream handlers, while
// its target is reached through a "HostValueTarget" value.
inline CMHandlerAddr EmbeddedLayerMetaHandler(CMType type, const char* op) {
  if (!std::strcmp(op, "CMLib:TargetContainerDynamicValueType"))
    return reinterpret_cast<CMHandlerAddr>(&EmbeddedLayerTargetType);
  return EmbeddedMetaHandler(type, op);
}

// "HostSiblingTarget": a new value takes an object ID and a property ID
// ("%i%i") of siblingParent, and its layer reads the first value there; so a
// layer in one value of a container can have its target in another, with
// nothing but IDs in the file. "HostSiblingLayer" puts such a layer in a value.
inline CMContainer siblingParent = nullptr;
inline CMValue lastSiblingTarget = nullptr;  // the value the last layer reached

inline CMValue SiblingOf(CMValue layer) { return static_cast<CMValue>(CMGetValueRefCon(layer)); }
inline CMSize SiblingSize(CMValue layer) { return CMGetValueSize(SiblingOf(layer)); }
inline CMSize SiblingRead(CMValue layer, CMPtr buffer, CMCount offset, CMSize maxSize) {
  return CMReadValueData(SiblingOf(layer), buffer, offset, maxSize);
}
// As with "HostValueTarget", the layer only borrows its target, so there is nothing to release.
inline CMHandlerAddr SiblingOperations(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:CMGetValueSize")) return reinterpret_cast<CMHandlerAddr>(&SiblingSize);
  if (!std::strcmp(op, "CMLib:CMReadValueData")) return reinterpret_cast<CMHandlerAddr>(&SiblingRead);
  return nullptr;
}
inline const char* SiblingMetaData(CMType) { return "%i%i"; }
inline CMBoolean SiblingNew(CMValue base, CMType, CMPtr data) {
  // Two IDs of 4 bytes each, the object first and the property second, which is the order in which
  // SiblingUse reads ids.
  CMWriteValueData(base, data, 0, 8);
  return 1;
}
inline CMBoolean SiblingUse(CMValue base, CMType, CMMetaHandler* operations, CMRefCon* refCon) {
  uint32_t ids[2] = {};
  // Fails unless siblingParent is set and both IDs can be read whole.
  if (!siblingParent || CMReadValueData(base, ids, 0, sizeof(ids)) != sizeof(ids)) return 0;
  CMObject object = CMGetObject(siblingParent, ids[0]);
  CMObject property = CMGetObject(siblingParent, ids[1]);
  // The second ID must name a property before it may be used as one. The null asks for the first
  // value of that property in the object.
  CMValue target = object && property && CMIsProperty(property) ? CMGetNextValue(object, property, nullptr) : nullptr;
  // Both objects are released whether or not a value was found, so the early return below leaks
  // neither.
  if (object) CMReleaseObject(object);
  if (property) CMReleaseObject(property);
  if (!target) return 0;
  // Set only on success, so after a failed use it still holds the value reached before.
  lastSiblingTarget = target;
  *operations = &SiblingOperations;
  *refCon = target;
  return 1;
}
inline CMHandlerAddr SiblingMetaHandler(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:UseValue")) return reinterpret_cast<CMHandlerAddr>(&SiblingUse);
  if (!std::strcmp(op, "CMLib:NewValue")) return reinterpret_cast<CMHandlerAddr>(&SiblingNew);
  if (!std::strcmp(op, "CMLib:DefineMetaData")) return reinterpret_cast<CMHandlerAddr>(&SiblingMetaData);
  return nullptr;
}
constexpr const char* kSiblingTargetType = "HostSiblingTarget";
constexpr const char* kSiblingLayerTypeName = "HostSiblingLayer";
inline CMType SiblingLayerTargetType(CMRefCon, CMContainer container) {
  return CMRegisterType(container, kSiblingTargetType);
}
inline CMHandlerAddr SiblingLayerMetaHandler(CMType type, const char* op) {
  if (!std::strcmp(op, "CMLib:TargetContainerDynamicValueType"))
    return reinterpret_cast<CMHandlerAddr>(&SiblingLayerTargetType);
  return EmbeddedMetaHandler(type, op);
}
// Kept apart from RegisterFileTargets, so a test that needs both families calls both. The
// container that holds the siblings must also be put in siblingParent.
inline void RegisterSiblingTargets(CMSession session) {
  CMSetMetaHandler(session, kSiblingTargetType, &SiblingMetaHandler);
  CMSetMetaHandler(session, kSiblingLayerTypeName, &SiblingLayerMetaHandler);
}

// Target types and the layer types that name them are registered together, as a layer is of no use
// without its target's handlers. "HostEmbeddedLayer" does not need RegisterValueStreams, because
// its handler calls EmbeddedMetaHandler directly.
inline void RegisterFileTargets(CMSession session) {
  CMSetMetaHandler(session, kValueTargetType, &ValueTargetMetaHandler);
  CMSetMetaHandler(session, kEmbeddedLayerTypeName, &EmbeddedLayerMetaHandler);
  CMSetMetaHandler(session, kFileTargetType, &FileTargetMetaHandler);
  CMSetMetaHandler(session, kLayerTypeName, &LayerMetaHandler);
  CMSetMetaHandler(session, kPlainLayerTypeName, &PlainLayerMetaHandler);
}

}  // namespace host

#endif
