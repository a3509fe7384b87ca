// The decoder of the help file's compressed topics: LZW with fixed 12-bit
// codes, 0-255 literal bytes, 256 the first string code, 4094 the last and
// 4095 the end of a topic. Codes are packed most significant bit first and a
// topic's stream is padded with zero bits to a whole byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int LZW_FIRST_CODE = 256;
constexpr int LZW_LAST_CODE = 4094;
constexpr int LZW_END_CODE = 4095;
constexpr int LZW_STACK_SIZE = 1000;  // longest string one code may stand for

enum LzwResult {
  LZW_OK = 0,
  LZW_DAMAGED = -1,    // a code that cannot occur, a string too long, the data ran out
  LZW_TOO_LONG = -2,   // the text does not fit the output buffer
  LZW_NO_MEMORY = -3,  // the code tables could not be allocated
};

// Where the compressed bytes come from: the next byte (0-255), or -1 when
// there are no more.
struct LzwSource {
  int (*next_byte)(void *context);
  void *context;
};

// Decodes one topic into `out` (out_size bytes, cleared first), which always
// ends up zero-terminated. Every code and every table step is checked, so
// no input can read or write outside the tables or the buffer.
LzwResult lzw_decode(LzwSource source, char *out, int out_size);
// The same from bytes in memory.
LzwResult lzw_decode_bytes(const uint8_t *data, size_t size, char *out, int out_size);
// The encoder, for the help compiler: the code stream of `bytes` (each code
// 12 bits, ended by 4095, padded to a whole byte).
std::vector<uint8_t> lzw_encode(const std::string &bytes);
