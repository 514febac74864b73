// The stored form of a value written into an in-memory record body, and a
// round trip through it, for the value kinds that write and read
// themselves inline.
#ifndef SCX_TESTS_SUPPORT_STOREDFORM_H
#define SCX_TESTS_SUPPORT_STOREDFORM_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/ByteStream.h"

namespace scx::testing {

using Bytes = std::vector<uint8_t>;

template <class T>
Bytes Stored(const T& value, uint16_t format = 15) {
  ByteStream stream(format);
  value.Write(stream);
  return stream.WriteBody();
}

// Reads the bytes into a fresh value; the whole body must be consumed.
template <class T>
T ReadStored(const Bytes& body, uint16_t format = 15) {
  ByteStream reader(format);
  reader.OpenBody(body);
  T back;
  EXPECT_TRUE(back.Read(reader));
  EXPECT_EQ(reader.ReadBody().Remaining(), 0u);
  return back;
}

template <class T>
T RoundTrip(const T& value, uint16_t format = 15) {
  return ReadStored<T>(Stored(value, format), format);
}

}  // namespace scx::testing

#endif
