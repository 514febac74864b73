// The request ids of the marker API objects and the base entries that every
// marker object's descriptor tables end with.
#ifndef SCX_APIOBJECTS_DOCUMENT_MARKERTABLES_H
#define SCX_APIOBJECTS_DOCUMENT_MARKERTABLES_H

#include <cstddef>
#include <cstdint>

#include "routing/Context.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestValueList.h"

namespace scx::marker_tables {

constexpr uint16_t kPrimFindName = 5;
constexpr uint16_t kPrimClearText = 6;
constexpr uint16_t kPrimRemove = 22;
constexpr uint16_t kPrimCopyText = 24;
constexpr uint16_t kPrimStoryNames = 32;
constexpr uint16_t kPrimSelect = 71;
constexpr uint16_t kPrimParagraphNumber = 142;
constexpr uint16_t kPrimPlainText = 157;
constexpr uint16_t kPrimMoveEnd = 76;

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropListType = 109;
constexpr uint16_t kPropChanged = 357;
constexpr uint16_t kPropChangeCount = 636;
constexpr uint16_t kPropRegistered = 358;
constexpr uint16_t kPropEditable = 189;
constexpr uint16_t kPropUnanswered7 = 7;
constexpr uint16_t kPropUnanswered204 = 204;
constexpr uint16_t kPropFirstRow = 24;
constexpr uint16_t kPropFirstColumn = 43;
constexpr uint16_t kPropRowCount = 87;
constexpr uint16_t kPropColumnCount = 86;
constexpr uint16_t kPropStartSticky = 440;
constexpr uint16_t kPropEndSticky = 439;

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kLong = kValueLong;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kEnum = kValueShort;

// StoryRef walks stop here, whatever a damaged layout chain says.
constexpr size_t kMaxStoryNames = 1024;

}  // namespace scx::marker_tables

// Children, primitives (id, count, types, lock flag, name) and properties
// (id, type, access, lock flag, name) of the marker base, in table order.
// clang-format off
#define SCX_MARKER_CHILDREN \
  317, 0, 0, \
  ::scx::kApiTypeLayout, 0, 0, \
  ::scx::kApiTypeDivisionInfo, 0, 0
#define SCX_MARKER_PRIMITIVES \
  5, 1, kText, kLocked, 0, \
  6, 0, kLocked, 0, \
  22, 0, kLocked, 0, \
  71, 1, kBool, 0, 0, \
  24, 1, kBool, 0, 0, \
  157, 0, 0, 0, \
  32, 0, 0, 0, \
  95, 1, kText, 0, 0, \
  96, 2, kText, kText, kLocked, 0, \
  98, 0, 0, 0, \
  146, 1, kText, kLocked, 0, \
  278, 1, kText, kLocked, 0, \
  142, 1, kShort, kLocked, 0
#define SCX_MARKER_PROPERTIES \
  29, kText, ::scx::kAccessReadWrite, 0, 0, \
  109, kEnum, ::scx::kAccessReadWrite, 0, 0, \
  357, kBool, ::scx::kAccessReadWrite, 0, 0, \
  636, kLong, ::scx::kAccessRead, 0, 0, \
  358, kBool, ::scx::kAccessReadWrite, 0, 0, \
  189, kBool, ::scx::kAccessRead, 0, 0, \
  7, kShort, ::scx::kAccessReadWrite, 0, 0, \
  204, kText, ::scx::kAccessRead, 0, 0, \
  24, kShort, ::scx::kAccessRead, 0, 0, \
  43, kShort, ::scx::kAccessRead, 0, 0, \
  87, kShort, ::scx::kAccessRead, 0, 0, \
  86, kShort, ::scx::kAccessRead, 0, 0
// clang-format on

#endif
