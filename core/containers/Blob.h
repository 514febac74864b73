// A sized byte buffer. Its size always matches the bytes it holds: when an
// allocation fails it holds no data and its size is 0.
#ifndef SCX_CORE_CONTAINERS_BLOB_H
#define SCX_CORE_CONTAINERS_BLOB_H

#include <cstdint>

namespace scx {

class CBlob {
 public:
  CBlob() = default;
  ~CBlob() { Free(); }
  CBlob(const CBlob&) = delete;
  CBlob& operator=(const CBlob&) = delete;

  // Nothing when the size is unchanged; otherwise drops the contents and
  // allocates that many bytes (none for 0). False when the allocation failed.
  bool Resize(uint32_t size);
  // Copies GetSize() bytes in; false when the blob holds no data.
  bool Fill(const void* bytes);
  bool Assign(const CBlob& other);
  void Free();

  uint32_t GetSize() const { return size_; }
  uint8_t* GetData() const { return data_; }

  // Readers keep a stored buffer only for these kinds.
  static bool AcceptsKind(uint16_t kind) { return kind == 1 || kind == 2; }

 private:
  uint32_t size_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace scx

#endif
