// A client of the container library, written against the public header only:
// a session metahandler with a counting allocator and an error handler that
// records every report and throws it to the innermost guarded call, and a
// container metahandler whose stdio handlers put a container on a file (or,
// read-only, on bytes in memory). Numbers are stored little-endian.
#ifndef SCX_TESTS_SUPPORT_HOSTHANDLERS_H
#define SCX_TESTS_SUPPORT_HOSTHANDLERS_H

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "CMApi.h"

namespace host {

struct Report {
  CMErrorNbr code;
  std::vector<std::string> inserts;
};

// The host's process state; the error handler gets no ref-con, as in the C interface.
struct HostState {
  std::vector<Report> reports;
  bool throwToGuardedCall = true;
  long liveBlocks = 0;
  long allocationsLeft = -1;     // fails every allocation once it reaches 0
  long writesLeft = -1;          // fails every WriteStream once it reaches 0
  bool withoutTruncate = false;  // the container metahandler offers no TruncateStream
  int openStreams = 0;
};
extern HostState state;

void Reset();

// How many text inserts the library passes with a code (the container's name included).
int InsertCount(CMErrorNbr code);

// The session's handlers.
CMPtr ReportError(CMErrorNbr code, ...);
CMPtr Alloc(CMSize size, CMRefCon);
void Free(CMPtr p, CMRefCon);
CMHandlerAddr SessionMetaHandler(CMType, const char* op);

// What a container is put on: a file by path, or bytes read in place.
struct Attachment {
  std::string path;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  FILE* file = nullptr;
};

// The container's stream handlers; the ref-con is the Attachment.
CMRefCon OpenStream(CMRefCon attachmentRefCon, CMOpenMode mode);
FILE* FileOf(CMRefCon refCon);
void CloseStream(CMRefCon refCon);
CMSize FlushStream(CMRefCon refCon);
CMSize SetPosStream(CMRefCon refCon, CMCount position, CMSeekMode mode);
CMCount GetPosStream(CMRefCon refCon);
CMSize ReadStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count);
CMSize WriteStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count);
CMCount SizeStream(CMRefCon refCon);
CMBoolean TruncateStream(CMRefCon refCon, CMCount size);

constexpr uint8_t kMagic[8] = {0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7};
constexpr uint8_t kMagicAlternate[8] = {0xB1, 0x43, 0x4D, 0xFA, 0x48, 0x64, 0x72, 0xCD};

bool IsMagic(const uint8_t* p);

uint16_t Get16(const uint8_t* p);
uint32_t Get32(const uint8_t* p);
void Set16(uint8_t* p, uint16_t v);
void Set32(uint8_t* p, uint32_t v);

// The 24 label bytes, little-endian; the writer sets the flags 0x0101.
void DecodeLabel(const uint8_t* l, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
                 CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize);
void EncodeLabel(uint8_t* l, const uint8_t* magic, CMContainerFlags flags, CMCount blockSizeKB, CMCount majorVersion,
                 CMCount minorVersion, CMCount tocOffset, CMCount tocSize);

// Reads the label at the end, or the last one before trailing bytes.
void ReadLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
               CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize);

void WriteLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount blockSizeKB, CMCount majorVersion,
                CMCount minorVersion, CMCount tocOffset, CMCount tocSize);

void ExtractData(CMRefCon, const void* source, int32_t size, void* destination);
void FormatData(CMRefCon, void* destination, int32_t size, const void* source);
CMHandlerAddr ContainerMetaHandler(CMType, const char* op);

// Numbers big-endian, as a writer elsewhere may keep them; such a container's
// label leaves the flag 0x0001 clear. Registered under kBigEndianTypeName.
void BigEndianExtractData(CMRefCon, const void* source, int32_t size, void* destination);
void BigEndianFormatData(CMRefCon, void* destination, int32_t size, const void* source);
CMHandlerAddr BigEndianMetaHandler(CMType, const char* op);
constexpr const char* kBigEndianTypeName = "HostBigEndian";

// One row of a metahandler's table.
struct NamedHandler {
  const char* name;
  CMHandlerAddr handler;
};
// The handler the table names `op`, or null.
CMHandlerAddr FindHandler(std::span<const NamedHandler> table, const char* op);

constexpr const char* kTypeName = "HostFile";

// Starts a session with the host's handlers and registers the file metahandler.
CMSession StartSession();

}  // namespace host

#endif
