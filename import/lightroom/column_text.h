#pragma once
// How Lightroom stores its settings and rule texts: plain text, or a blob
// that is either the text's bytes or a zlib stream after its length. Pure;
// any thread.

#include <cstddef>
#include <string>

namespace vantorel::lrcat {

// The text of a blob column: empty for a null blob or one of 5 bytes or
// less; the bytes as they are when byte 4 is not 'x' (0x78); otherwise bytes
// 0..3 are the text's length L (big-endian, 1..64 MiB) and the rest a zlib
// stream that must inflate into exactly L bytes, else the text is empty.
std::string decodeColumnBlob(const void* data, std::size_t size);

}  // namespace vantorel::lrcat
