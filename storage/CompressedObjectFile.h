// The object file that keeps the whole object stream imploded: it writes the
// objects into a temporary file and implodes that into the real stream when
// the write ends; on reading it explodes the stream into a temporary file
// and reads the objects from there.
#ifndef SCX_STORAGE_COMPRESSEDOBJECTFILE_H
#define SCX_STORAGE_COMPRESSEDOBJECTFILE_H

#include <memory>

#include "storage/ObjectFile.h"

namespace scx {

class CTempFile;

class CCompressedObjectFile : public CObjectFile {
 public:
  CCompressedObjectFile(CStream* stream, bool ownsStream, bool currentFormat);
  CCompressedObjectFile(CStream* file, bool ownsFile, CContainerStorage* storage, uint32_t openFlags,
                        ContainerMode mode, bool currentFormat);
  ~CCompressedObjectFile() override;

  bool IsCompressed() const override { return true; }
  FileStatus BeginWrite() override;
  // The exploded copy becomes the object file's own stream.
  bool LetFileGo() override;

  // Streams of the codec, for the tests: the explode stops past this size
  // because record positions are 32-bit.
  static constexpr uint64_t kExplodeLimit = 0xFFFFFFFFull;

 protected:
  // Implodes the temporary file into the set-aside stream.
  FileStatus FinishCompressedWrite(FileStatus status) override;
  // Explodes the stream into a temporary file, which becomes the object stream.
  FileStatus PrepareObjectStream(bool compressed, FileStatus status) override;

 private:
  // Gives the object file its own stream back and deletes the temporary file.
  void RestoreStream();

  CStream* setAside_ = nullptr;
  bool setAsideOwned_ = false;
  std::unique_ptr<CTempFile> temp_;
};

}  // namespace scx

#endif
