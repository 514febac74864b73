// Stream handlers that put a container inside a value of another container,
// through CMReadValueData and CMWriteValueData: the handlers of targets
// (registered under "CMLib:Target_Handlers_TypeName") and, with
// ReturnParentValue, of embedded containers. The attachment is the value.
#ifndef SCX_TESTS_SUPPORT_VALUESTREAMS_H
#define SCX_TESTS_SUPPORT_VALUESTREAMS_H

#include <cstring>
#include <vector>

#include "CMApi.h"
#include "support/HostHandlers.h"

namespace host {

struct ValueStream {
  CMValue value;
  CMCount position = 0;
};

// The values whose streams were closed, in order.
inline std::vector<CMValue> closedValueStreams;

inline ValueStream* StreamOf(CMRefCon refCon) { return static_cast<ValueStream*>(refCon); }

inline CMRefCon OpenValueStream(CMRefCon attachmentRefCon, CMOpenMode) {
  if (!attachmentRefCon) return nullptr;
  ++state.openStreams;
  return new ValueStream{static_cast<CMValue>(attachmentRefCon)};
}

inline void CloseValueStream(CMRefCon refCon) {
  closedValueStreams.push_back(StreamOf(refCon)->value);
  delete StreamOf(refCon);
  --state.openStreams;
}

inline CMSize FlushValueStream(CMRefCon) { return 0; }

inline CMCount ValueStreamSize(CMRefCon refCon) { return CMGetValueSize(StreamOf(refCon)->value); }

inline CMSize SetPosValueStream(CMRefCon refCon, CMCount position, CMSeekMode mode) {
  StreamOf(refCon)->position = mode == kCMSeekEnd ? ValueStreamSize(refCon) + position : position;
  return 0;
}

inline CMCount GetPosValueStream(CMRefCon refCon) { return StreamOf(refCon)->position; }

inline CMSize ReadValueStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  ValueStream* s = StreamOf(refCon);
  CMSize got = CMReadValueData(s->value, buffer, s->position, elementSize * count);
  s->position += got;
  return elementSize ? got / elementSize : 0;
}

inline CMSize WriteValueStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  ValueStream* s = StreamOf(refCon);
  if (state.writesLeft == 0) return 0;
  if (state.writesLeft > 0) --state.writesLeft;
  if (s->position > ValueStreamSize(refCon)) return 0;
  CMWriteValueData(s->value, buffer, s->position, elementSize * count);
  s->position += elementSize * count;
  return count;
}

inline CMBoolean TruncateValueStream(CMRefCon refCon, CMCount size) {
  ValueStream* s = StreamOf(refCon);
  CMSize now = ValueStreamSize(refCon);
  if (size < now) CMDeleteValueData(s->value, size, now - size);
  return 1;
}

inline void ReadValueLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
                           CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize) {
  std::memset(magic, 0, 8);
  CMSize size = ValueStreamSize(refCon);
  uint8_t l[24];
  if (size < 24 || CMReadValueData(StreamOf(refCon)->value, l, size - 24, 24) != 24) return;
  DecodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
}

inline void WriteValueLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount blockSizeKB,
                            CMCount majorVersion, CMCount minorVersion, CMCount tocOffset, CMCount tocSize) {
  uint8_t l[24];
  EncodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
  CMWriteValueData(StreamOf(refCon)->value, l, ValueStreamSize(refCon), 24);
}

inline CMValue ParentValue(CMRefCon refCon) { return StreamOf(refCon)->value; }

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

}  // namespace host

#endif
