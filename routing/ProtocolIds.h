// The numbers of the request protocol that hosts and API objects share:
// operation ids (argument 0 of every request, read by request kind),
// property ids (argument 1 of the property operations) and the API types
// of selectable objects. Each is named here once; call sites write the name.
#ifndef SCX_API_REQUESTS_PROTOCOLIDS_H
#define SCX_API_REQUESTS_PROTOCOLIDS_H

#include <cstdint>

namespace scx {

// Select family (request kind 1).
constexpr uint16_t kOpSelect = 1;
constexpr uint16_t kOpDeselect = 2;
constexpr uint16_t kOpQuery = 30;
constexpr uint16_t kOpDescribeTables = 32;
constexpr uint16_t kOpSetClientValues = 33;
constexpr uint16_t kOpClearFirstClientValue = 34;
constexpr uint16_t kOpDeselectAll = 47;
constexpr uint16_t kOpDescribeEntry = 314;

// Notifications (request kind 0).
constexpr uint16_t kOpDroppedNotification = 5;
// The edit history's notifications after undo, redo or a move to another
// version, in the order it sends them; each carries a 32-bit value.
constexpr uint16_t kOpHistoryMoved = 25;
constexpr uint16_t kOpHistoryMovedFollowUp = 26;
constexpr uint16_t kOpStepOpened = 29;
// Offered to the command stacks before the history moves its position
// (after deselect all), with the arguments 0, 0, 0, 0, 0, 4.
constexpr uint16_t kOpHistoryPositionNotice = 13;

// Primitives every context answers through its bases (request kind 2).
constexpr uint16_t kOpSetProperty = 9;
constexpr uint16_t kOpGetProperty = 10;
constexpr uint16_t kOpSetAllProperties = 74;
constexpr uint16_t kOpGetAllProperties = 75;
constexpr uint16_t kOpGiveSelection = 164;
constexpr uint16_t kOpTakeSelection = 165;
// Beside the history's two, the third primitive the document lock never
// blocks; no object of this library answers it.
constexpr uint16_t kOpUnblockedReserved = 27;
// Nine arguments (32-bit values, two compound kinds, lengths). Content
// objects and the application list it; persistent objects leave it to an
// object further down the stack.
constexpr uint16_t kOpContentPlacement = 122;

// Primitives whose answer follows a 16-bit success flag.
constexpr uint16_t kOpIsOverridden = 58;
constexpr uint16_t kOpGetTocLevelSetting = 70;
constexpr uint16_t kOpNameExists = 30;

// The debug trace's message primitive.
constexpr uint16_t kOpWriteUserMessage = 5;

// Primitives of the application object.
constexpr uint16_t kOpListStackKeys = 32;
constexpr uint16_t kOpMakeStackCurrent = 111;
constexpr uint16_t kOpClearScratchFoundry = 302;
constexpr uint16_t kOpGetNamedProperty = 95;
constexpr uint16_t kOpSetNamedProperty = 96;
constexpr uint16_t kOpListNamedProperties = 98;
constexpr uint16_t kOpRemoveNamedProperty = 146;
constexpr uint16_t kOpHasNamedProperty = 278;

// Commands (request kind 3).
constexpr uint16_t kCommandReleaseHostValue = 22;
// The file commands, which the application command layer runs itself.
constexpr uint16_t kCommandOpen = 1;
constexpr uint16_t kCommandInsertFile = 3;
constexpr uint16_t kCommandClose = 4;
constexpr uint16_t kCommandSaveAs = 6;
constexpr uint16_t kCommandOpenInto = 18;
constexpr uint16_t kCommandSave = 21;
constexpr uint16_t kCommandCloseAlias = 55;
constexpr uint16_t kCommandCallbackOpen = 250;
constexpr uint16_t kCommandCallbackOpenInto = 251;
// Blocked on a locked document whatever the command table says.
constexpr uint16_t kCommandAlwaysBlockedFirst = 12;
constexpr uint16_t kCommandAlwaysBlockedSecond = 51;

// Property ids.
// A document's lock: reads 1 while locked; setting 0 lowers the lock count
// by one, setting 1 raises it.
constexpr uint16_t kPropDocumentLocked = 520;
// The debug trace's switches and file name.
constexpr uint16_t kPropTraceTimeStamps = 214;
constexpr uint16_t kPropTraceDeselects = 452;
constexpr uint16_t kPropTraceFileName = 710;
// The address (a 32-bit handle) of a document's user-interface record.
constexpr uint16_t kPropUIDocData = 101;
// The user-interface record's switch that freezes its settings.
constexpr uint16_t kPropUISettingsFrozen = 26;
// The preferences' mark that an open has run.
constexpr uint16_t kPropOpenRan = 106;
constexpr uint16_t kPropStackKey = 42;
constexpr uint16_t kPropTargetKind = 84;
constexpr uint16_t kPropProgramDirectory = 183;
constexpr uint16_t kPropLanguage = 237;
constexpr uint16_t kPropLibraryFileName = 281;
// Two names hosts use for the current directory.
constexpr uint16_t kPropCurrentDirectory = 310;
constexpr uint16_t kPropCurrentDirectoryAlias = 553;
constexpr uint16_t kPropHasDocumentJustRead = 351;
constexpr uint16_t kPropWindowsDirectory = 662;
// The release the library reports: a major and a minor number.
constexpr uint16_t kPropReleaseMajor = 713;
constexpr uint16_t kPropReleaseMinor = 714;

// API types.
constexpr uint16_t kApiTypeApplication = 1;
constexpr uint16_t kApiTypeDocument = 2;
constexpr uint16_t kApiTypeAppPreferences = 45;
// A foundry's API object; for the application, over its default foundry.
constexpr uint16_t kApiTypeFoundry = 84;
constexpr uint16_t kApiTypeDebugTrace = 122;
constexpr uint16_t kApiTypeScratchFoundry = 332;
// The foundry of the active document.
constexpr uint16_t kApiTypeActiveFoundry = 522;
constexpr uint16_t kApiTypeFileProtection = 557;
// A second name for the application's default foundry.
constexpr uint16_t kApiTypeDefaultFoundry = 669;
constexpr uint16_t kApiTypeLayout = 6;
constexpr uint16_t kApiTypeStory = 18;
constexpr uint16_t kApiTypeDocInfo = 210;
constexpr uint16_t kApiTypeVersion = 492;
constexpr uint16_t kApiTypeVersionManager = 494;
constexpr uint16_t kApiTypeEditor = 501;
constexpr uint16_t kApiTypeDocControl = 502;
constexpr uint16_t kApiTypeEditorManager = 505;
constexpr uint16_t kApiTypeDivisionInfo = 533;
// The user-interface side, below the command layer's own root.
constexpr uint16_t kApiTypeUserInterface = 101;
constexpr uint16_t kApiTypeFilterManager = 181;
constexpr uint16_t kApiTypeAutoRunMacros = 539;
constexpr uint16_t kApiTypeUIDocument = 32795;
// The holder of the application command table for describe requests.
constexpr uint16_t kApiTypeLeadingDot = 32876;

}  // namespace scx

#endif
