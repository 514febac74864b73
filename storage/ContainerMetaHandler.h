// The container metahandler "SCXContMH": the handlers that put a container on
// one of the engine's streams. Each container gets a file context, the
// reference constant its handlers receive.
#ifndef SCX_STORAGE_CONTAINERMETAHANDLER_H
#define SCX_STORAGE_CONTAINERMETAHANDLER_H

#include <cstdint>

#include "CMApi.h"
#include "storage/FileStatus.h"

namespace scx {

class CStream;

struct ContainerFileContext {
  uint32_t tag = kTag;
  CStream* stream = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;
  uint16_t aborted = 0;  // no input or output once set
  uint16_t openFlags = 0;
  FileStatus lastStatus = FileStatus::kDone;
  // What closing the stream answered: the close handler has no answer of its
  // own, and a close that fails (the last cut of a mapped file) fails the commit.
  FileStatus closeStatus = FileStatus::kDone;

  static constexpr uint32_t kTag = 0x53434658;  // "XFCS"
};

CMHandlerAddr ContainerMetaHandler(CMType type, const char* operation);

CMRefCon ContainerOpenStream(CMRefCon context, CMOpenMode mode);
void ContainerCloseStream(CMRefCon context);
CMSize ContainerFlushStream(CMRefCon context);
CMSize ContainerSetPosStream(CMRefCon context, CMCount offset, CMSeekMode mode);
CMCount ContainerGetPosStream(CMRefCon context);
CMSize ContainerReadStream(CMRefCon context, CMPtr buffer, CMSize itemSize, CMCount count);
CMSize ContainerWriteStream(CMRefCon context, CMPtr buffer, CMSize itemSize, CMCount count);
CMBoolean ContainerEofStream(CMRefCon context);
CMCount ContainerSizeStream(CMRefCon context);
void ContainerReadLabel(CMRefCon context, CMMagicBytes magic, CMContainerFlags* flags, CMCount* bufferSize,
                        CMCount* major, CMCount* minor, CMCount* tocOffset, CMCount* tocSize);
void ContainerWriteLabel(CMRefCon context, CMMagicBytes magic, CMContainerFlags flags, CMCount bufferSize,
                         CMCount major, CMCount minor, CMCount tocOffset, CMCount tocSize);
void ContainerExtractData(CMRefCon context, const void* source, int32_t size, void* destination);
void ContainerFormatData(CMRefCon context, void* destination, int32_t size, const void* source);

// Bytes of the label at a container's end, and how far back from the end a
// label is searched for in one read.
inline constexpr uint32_t kContainerLabelSize = 24;
inline constexpr uint32_t kLabelSearchWindow = 500;

}  // namespace scx

#endif
