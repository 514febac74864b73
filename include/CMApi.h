// The container library: sessions, containers, objects, properties, types,
// values and references, and the guarded CMW calls that hand back an error
// code instead of leaving it to the session's error handler.
//
// Handles and ref-cons are pointer-sized; every number stored in a container
// keeps its 8-, 16- or 32-bit width and goes through the container's
// "CMLib:FormatData" and "CMLib:ExtractData" handler operations.
//
// Errors: a function that fails reports a code with text inserts to the
// session's error handler and returns null, 0 or nothing. A handler that calls
// CMExcThrowException during a guarded call unwinds to that call with a C++
// exception, so a client written in C must be built with -fexceptions.
#ifndef SCX_CMAPI_H
#define SCX_CMAPI_H

#include <stdarg.h>
#include <stdint.h>

#include "ScxExport.h"

typedef struct CMSessionHandle_* CMSession;
typedef struct CMContainerHandle_* CMContainer;
typedef struct CMObjectHandle_* CMObject;
typedef CMObject CMType;
typedef CMObject CMProperty;
typedef struct CMValueHandle_* CMValue;

typedef void* CMRefCon;
typedef void* CMPtr;
typedef int32_t CMBoolean;
typedef uint32_t CMObjectID;
typedef uint32_t CMCount;
typedef uint32_t CMSize;
typedef uint32_t CMGeneration;
typedef int32_t CMErrorNbr;
typedef uint16_t CMContainerFlags;
// The container flags as the last named argument before "...": a 16-bit
// argument there would be promoted, which va_start does not allow.
typedef uint32_t CMFlagsArgument;
typedef uint16_t CMContainerUseMode;
typedef uint16_t CMContainerModeFlags;
typedef int32_t CMSeekMode;
typedef uint8_t CMReference[4];
typedef uint8_t CMMagicBytes[8];
typedef const char* CMGlobalName;
typedef const char* CMOpenMode;

// The operation a metahandler hands out, cast by the library to the
// signature of the operation asked for (below).
typedef void (*CMHandlerAddr)(void);
typedef CMHandlerAddr (*CMMetaHandler)(CMType targetType, const char* operationType);

// Session operations ("CMLib:AllocMemory", "CMLib:FreeMemory", "CMLib:ReportError").
typedef CMPtr (*CMAllocMemoryHandler)(CMSize size, CMRefCon sessionRefCon);
typedef void (*CMFreeMemoryHandler)(CMPtr ptr, CMRefCon sessionRefCon);
// Called with the code and as many text inserts (const char*) as the code has.
typedef CMPtr (*CMErrorHandler)(CMErrorNbr errorNumber, ...);

// Stream operations of a container's metahandler.
typedef CMRefCon (*CMOpenStreamHandler)(CMRefCon attachmentRefCon, CMOpenMode mode);
typedef void (*CMCloseStreamHandler)(CMRefCon refCon);
typedef CMSize (*CMFlushStreamHandler)(CMRefCon refCon);  // nonzero: failed
typedef CMSize (*CMSetPosStreamHandler)(CMRefCon refCon, CMCount position, CMSeekMode mode);
typedef CMCount (*CMGetPosStreamHandler)(CMRefCon refCon);
typedef CMSize (*CMReadStreamHandler)(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count);
typedef CMSize (*CMWriteStreamHandler)(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count);
typedef CMBoolean (*CMEofStreamHandler)(CMRefCon refCon);
typedef CMBoolean (*CMTruncateStreamHandler)(CMRefCon refCon, CMCount size);  // nonzero: cut
typedef CMCount (*CMSizeStreamHandler)(CMRefCon refCon);
typedef void (*CMReadLabelHandler)(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
                                   CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize);
typedef void (*CMWriteLabelHandler)(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount blockSizeKB,
                                    CMCount majorVersion, CMCount minorVersion, CMCount tocOffset, CMCount tocSize);
typedef CMValue (*CMReturnParentValueHandler)(CMRefCon refCon);
typedef const char* (*CMReturnContainerNameHandler)(CMRefCon refCon);
typedef CMType (*CMReturnTargetTypeHandler)(CMRefCon refCon, CMContainer container);
// size 1, 2 or 4: one number of that width; negative: -size bytes unchanged.
typedef void (*CMExtractDataHandler)(CMRefCon refCon, const void* source, int32_t size, void* destination);
typedef void (*CMFormatDataHandler)(CMRefCon refCon, void* destination, int32_t size, const void* source);

// Dynamic values: a type whose global name has a metahandler answering
// "CMLib:UseValue" puts a layer of the client's handlers over its values.
// "CMLib:DefineMetaData" gives the format of the data that CMNewValue's extra
// arguments carry ("%c" 1 byte, "%d" 2, "%i" "%l" "%ld" "%o" "%v" 4, "%p" a
// pointer, "%s" a text and its zero, "%*s" a 4-byte length and that many bytes).
typedef const char* (*CMDefineMetaDataHandler)(CMType type);
typedef CMBoolean (*CMNewValueHandler)(CMValue dynamicBaseValue, CMType type, CMPtr initData);
typedef CMBoolean (*CMUseValueHandler)(CMValue dynamicBaseValue, CMType type, CMMetaHandler* operations,
                                       CMRefCon* refCon);
// The layer's operations ("CMLib:CMGetValueSize" ... "CMLib:CMReleaseValue")
// have the signatures of the functions of those names below.

// Open mode flags (useFlags) that carry a name; 2 asks for writing and 4
// opens an existing container read-write.
enum { kCMUpdateByAppend = 0x0008, kCMUpdateTarget = 0x0010, kCMConverting = 0x0020 };

// CMSetPosStream modes.
enum { kCMSeekSet = 0, kCMSeekEnd = 2 };

// The error word of a guarded call that succeeded.
enum { kCMNoError = 1000 };

// Sessions, metahandlers and errors.
SCX_EXPORT CMSession CMStartSession(CMMetaHandler metaHandler, CMRefCon sessionRefCon);
SCX_EXPORT void CMEndSession(CMSession session, CMBoolean closeOpenContainers);
SCX_EXPORT void CMAbortSession(CMSession session);
SCX_EXPORT CMRefCon CMGetSessionRefCon(CMContainer container);
SCX_EXPORT void CMSetSessionRefCon(CMContainer container, CMRefCon refCon);
SCX_EXPORT CMPtr CMMalloc(CMSize size, CMSession session);
SCX_EXPORT void CMFree(CMPtr ptr, CMSession session);
SCX_EXPORT CMMetaHandler CMSetMetaHandler(CMSession session, CMGlobalName typeName, CMMetaHandler metaHandler);
SCX_EXPORT CMMetaHandler CMGetMetaHandler(CMSession session, CMGlobalName typeName);
SCX_EXPORT CMHandlerAddr CMGetOperation(CMType type, const char* operationType);
// The inserts are texts; at least as many must follow as the highest mark asks.
SCX_EXPORT CMPtr CMError(CMSession session, const char* message, ...);
SCX_EXPORT CMPtr CMVError(CMSession session, const char* message, va_list inserts);
SCX_EXPORT CMPtr CMOrvelError(CMSession session, CMErrorNbr code);
SCX_EXPORT char* CMAddMsgInserts(char* buffer, CMSize bufferSize, ...);
SCX_EXPORT char* CMVAddMsgInserts(char* buffer, CMSize bufferSize, va_list inserts);
SCX_EXPORT const char* CMReturnContainerName(CMContainer container);

// Containers.
SCX_EXPORT CMContainer CMOpenContainer(CMSession session, CMRefCon attachmentRefCon, CMGlobalName typeName,
                                       CMContainerUseMode useFlags);
SCX_EXPORT CMContainer CMOpenNewContainer(CMSession session, CMRefCon attachmentRefCon, CMGlobalName typeName,
                                          CMContainerUseMode useFlags, CMGeneration generation,
                                          CMFlagsArgument containerFlags, ...);
SCX_EXPORT CMContainer CMVOpenNewContainer(CMSession session, CMRefCon attachmentRefCon, CMGlobalName typeName,
                                           CMContainerUseMode useFlags, CMGeneration generation,
                                           CMFlagsArgument containerFlags, va_list targetTypeInitParams);
SCX_EXPORT void CMCloseContainer(CMContainer container);
SCX_EXPORT void CMAbortContainer(CMContainer container);
SCX_EXPORT void CMFlushContainer(CMContainer container);
SCX_EXPORT void CMTakeSnapShot(CMContainer container, CMBoolean includeEmbedded);
SCX_EXPORT void CMMergeContainer(CMContainer container, CMValue targetValue);
// typeName receives a copy of the type name the container was opened with.
SCX_EXPORT void CMGetContainerInfo(CMContainer container, CMGeneration* generation, CMCount* blockSizeKB,
                                   CMContainerFlags* containerFlags, char* typeName, CMContainerModeFlags* openMode);
SCX_EXPORT CMSession CMGetSession(CMContainer container);
SCX_EXPORT CMBoolean CMContainsValidLabel(CMValue value);

// Objects, types and properties.
SCX_EXPORT CMObject CMNewObject(CMContainer container);
SCX_EXPORT CMObject CMGetObject(CMContainer container, CMObjectID objectID);
SCX_EXPORT CMObjectID CMGetObjectID(CMObject object);
SCX_EXPORT CMContainer CMGetObjectContainer(CMObject object);
SCX_EXPORT CMObject CMGetNextObject(CMContainer container, CMObject currObject);
SCX_EXPORT CMObject CMGetPrevObject(CMContainer container, CMObject currObject);
SCX_EXPORT CMObject CMGetNextObjectWithProperty(CMContainer container, CMObject currObject, CMProperty property);
SCX_EXPORT CMObject CMGetPrevObjectWithProperty(CMContainer container, CMObject currObject, CMProperty property);
SCX_EXPORT CMProperty CMGetNextObjectProperty(CMObject object, CMProperty currProperty);
SCX_EXPORT CMProperty CMGetPrevObjectProperty(CMObject object, CMProperty currProperty);
SCX_EXPORT CMCount CMCountProperties(CMObject object, CMProperty property);
SCX_EXPORT CMRefCon CMGetObjectRefCon(CMObject object);
SCX_EXPORT void CMSetObjectRefCon(CMObject object, CMRefCon refCon);
SCX_EXPORT CMType CMRegisterType(CMContainer container, CMGlobalName name);
SCX_EXPORT CMProperty CMRegisterProperty(CMContainer container, CMGlobalName name);
SCX_EXPORT CMBoolean CMIsType(CMObject object);
SCX_EXPORT CMBoolean CMIsProperty(CMObject object);
SCX_EXPORT CMType CMGetNextType(CMContainer container, CMType currType);
SCX_EXPORT CMType CMGetPrevType(CMContainer container, CMType currType);
SCX_EXPORT CMProperty CMGetNextProperty(CMContainer container, CMProperty currProperty);
SCX_EXPORT CMProperty CMGetPrevProperty(CMContainer container, CMProperty currProperty);
SCX_EXPORT CMGlobalName CMGetGlobalName(CMObject object);
SCX_EXPORT CMCount CMAddBaseType(CMType type, CMType baseType);
SCX_EXPORT CMCount CMRemoveBaseType(CMType type, CMType baseType);
SCX_EXPORT void CMDeleteObject(CMObject object);
SCX_EXPORT void CMDeleteObjectProperty(CMObject object, CMProperty property);
SCX_EXPORT void CMReleaseObject(CMObject object);
SCX_EXPORT void CMKeepObject(CMObject object);

// Values.
SCX_EXPORT CMValue CMNewValue(CMObject object, CMProperty property, CMType type, ...);
SCX_EXPORT CMValue CMVNewValue(CMObject object, CMProperty property, CMType type, va_list dataInitParams);
SCX_EXPORT CMValue CMUseValue(CMObject object, CMProperty property, CMType type);
SCX_EXPORT CMValue CMGetNextValue(CMObject object, CMProperty property, CMValue currValue);
SCX_EXPORT CMValue CMGetPrevValue(CMObject object, CMProperty property, CMValue currValue);
SCX_EXPORT CMCount CMCountValues(CMObject object, CMProperty property, CMType type);
SCX_EXPORT CMSize CMGetValueSize(CMValue value);
SCX_EXPORT CMSize CMReadValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize maxSize);
SCX_EXPORT void CMWriteValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize size);
SCX_EXPORT void CMInsertValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize size);
SCX_EXPORT void CMDeleteValueData(CMValue value, CMCount offset, CMSize size);
SCX_EXPORT void CMDefineValueData(CMValue value, CMCount offset, CMSize size);
SCX_EXPORT void CMMoveValue(CMValue value, CMObject object, CMProperty property);
SCX_EXPORT void CMGetValueInfo(CMValue value, CMContainer* container, CMObject* object, CMProperty* property,
                               CMType* type, CMGeneration* generation);
SCX_EXPORT void CMSetValueType(CMValue value, CMType type);
SCX_EXPORT void CMSetValueGeneration(CMValue value, CMGeneration generation);
SCX_EXPORT CMContainer CMGetValueContainer(CMValue value);
SCX_EXPORT CMRefCon CMGetValueRefCon(CMValue value);
SCX_EXPORT void CMSetValueRefCon(CMValue value, CMRefCon refCon);
SCX_EXPORT void CMDeleteValue(CMValue value);
SCX_EXPORT CMCount CMReleaseValue(CMValue value);
SCX_EXPORT CMValue CMGetBaseValue(CMValue value);

// References inside values.
SCX_EXPORT uint8_t* CMNewReference(CMValue value, CMObject referencedObject, CMReference theReferenceData);
SCX_EXPORT uint8_t* CMSetReference(CMValue value, CMObject referencedObject, CMReference theReferenceData);
SCX_EXPORT CMObject CMGetReferencedObject(CMValue value, CMReference theReferenceData);
SCX_EXPORT uint8_t* CMGetReferenceForObject(CMValue value, CMObject referencedObject, CMReference theReferenceData);
SCX_EXPORT void CMDeleteReference(CMValue value, CMReference theReferenceData);
SCX_EXPORT CMCount CMCountReferences(CMValue value);
SCX_EXPORT uint8_t* CMGetNextReference(CMValue value, CMReference currReferenceData);
SCX_EXPORT uint8_t* CMGetPrevReference(CMValue value, CMReference currReferenceData);

// Guarded calls: the error word receives kCMNoError or the code thrown to the
// call by CMExcThrowException from the error handler.
SCX_EXPORT void CMExcThrowException(CMErrorNbr code);
SCX_EXPORT CMSession CMWStartSession(CMErrorNbr* error, CMMetaHandler metaHandler, CMRefCon sessionRefCon);
SCX_EXPORT void CMWEndSession(CMErrorNbr* error, CMSession session, CMBoolean closeOpenContainers);
SCX_EXPORT CMMetaHandler CMWSetMetaHandler(CMErrorNbr* error, CMSession session, CMGlobalName typeName,
                                           CMMetaHandler metaHandler);
SCX_EXPORT CMContainer CMWOpenContainer(CMErrorNbr* error, CMSession session, CMRefCon attachmentRefCon,
                                        CMGlobalName typeName, CMContainerUseMode useFlags);
SCX_EXPORT CMContainer CMWOpenNewContainer(CMErrorNbr* error, CMSession session, CMRefCon attachmentRefCon,
                                           CMGlobalName typeName, CMContainerUseMode useFlags, CMGeneration generation,
                                           CMFlagsArgument containerFlags, ...);
SCX_EXPORT CMContainer CMVWOpenNewContainer(CMErrorNbr* error, CMSession session, CMRefCon attachmentRefCon,
                                            CMGlobalName typeName, CMContainerUseMode useFlags, CMGeneration generation,
                                            CMFlagsArgument containerFlags, va_list targetTypeInitParams);
SCX_EXPORT void CMWCloseContainer(CMErrorNbr* error, CMContainer container);
SCX_EXPORT void CMWAbortContainer(CMErrorNbr* error, CMContainer container);
SCX_EXPORT void CMWFlushContainer(CMErrorNbr* error, CMContainer container);
SCX_EXPORT CMSession CMWGetSession(CMErrorNbr* error, CMContainer container);
SCX_EXPORT CMType CMWRegisterType(CMErrorNbr* error, CMContainer container, CMGlobalName name);
SCX_EXPORT CMProperty CMWRegisterProperty(CMErrorNbr* error, CMContainer container, CMGlobalName name);
SCX_EXPORT CMObject CMWNewObject(CMErrorNbr* error, CMContainer container);
SCX_EXPORT void CMWDeleteObject(CMErrorNbr* error, CMObject object);
SCX_EXPORT void CMWReleaseObject(CMErrorNbr* error, CMObject object);
SCX_EXPORT CMContainer CMWGetObjectContainer(CMErrorNbr* error, CMObject object);
SCX_EXPORT CMObject CMWGetNextObjectWithProperty(CMErrorNbr* error, CMContainer container, CMObject currObject,
                                                 CMProperty property);
SCX_EXPORT CMValue CMWNewValue(CMErrorNbr* error, CMObject object, CMProperty property, CMType type, ...);
SCX_EXPORT CMValue CMVWNewValue(CMErrorNbr* error, CMObject object, CMProperty property, CMType type,
                                va_list dataInitParams);
SCX_EXPORT CMValue CMWUseValue(CMErrorNbr* error, CMObject object, CMProperty property, CMType type);
SCX_EXPORT CMSize CMWGetValueSize(CMErrorNbr* error, CMValue value);
SCX_EXPORT CMSize CMWReadValueData(CMErrorNbr* error, CMValue value, CMPtr buffer, CMCount offset, CMSize maxSize);
SCX_EXPORT void CMWWriteValueData(CMErrorNbr* error, CMValue value, CMPtr buffer, CMCount offset, CMSize size);
SCX_EXPORT void CMWInsertValueData(CMErrorNbr* error, CMValue value, CMPtr buffer, CMCount offset, CMSize size);
SCX_EXPORT void CMWDeleteValueData(CMErrorNbr* error, CMValue value, CMCount offset, CMSize size);
SCX_EXPORT void CMWMoveValue(CMErrorNbr* error, CMValue value, CMObject object, CMProperty property);
SCX_EXPORT void CMWDeleteValue(CMErrorNbr* error, CMValue value);
SCX_EXPORT void CMWReleaseValue(CMErrorNbr* error, CMValue value);
SCX_EXPORT uint8_t* CMWNewReference(CMErrorNbr* error, CMValue value, CMObject referencedObject,
                                    CMReference theReferenceData);
SCX_EXPORT CMObject CMWGetReferencedObject(CMErrorNbr* error, CMValue value, CMReference theReferenceData);

#endif
