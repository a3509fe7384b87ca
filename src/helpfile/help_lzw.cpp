// LZW decoding of one help topic. The bit reader keeps up to 32 bits ahead
// of the code it hands out, so near the end of the file it reads past the
// last byte: those missing bytes count as zero bits, and only a code that
// needs them is a sign of a cut-off file.
#include "helpfile/help_lzw.h"

#include <cstring>
#include <new>
#include <unordered_map>

namespace {

constexpr int CODE_BITS = 12;
constexpr int TABLE_SIZE = LZW_LAST_CODE + 1;

struct BitReader {
  LzwSource source;
  uint32_t buffer = 0;
  int count = 0;       // valid bits in the buffer
  int real_bits = 0;   // how many of them came from the file
};

// The next code, or -1 when the data ran out before it.
int next_code(BitReader *r) {
  while (r->count <= 24) {
    int byte = r->source.next_byte(r->source.context);
    if (byte >= 0) {
      r->buffer |= (uint32_t)(byte & 0xFF) << (24 - r->count);
      r->real_bits += 8;
    }
    r->count += 8;
  }
  if (r->real_bits < CODE_BITS) return -1;
  int code = (int)(r->buffer >> 20);
  r->buffer <<= CODE_BITS;
  r->count -= CODE_BITS;
  r->real_bits -= CODE_BITS;
  return code;
}

struct Tables {
  uint16_t prefix[TABLE_SIZE];
  unsigned char append[TABLE_SIZE];
  unsigned char stack[LZW_STACK_SIZE];
};

struct Output {
  char *text;
  int size;
  int length = 0;
};

// Room is kept for the terminating zero.
bool put(Output *out, unsigned char c) {
  if (out->length >= out->size - 1) return false;
  out->text[out->length++] = (char)c;
  return true;
}

// Pushes the string of `code` onto the stack above `depth` bytes already
// there; returns the new depth, or -1 when the string does not fit.
int push_string(Tables *t, int code, int depth) {
  while (code > 255) {
    if (depth >= LZW_STACK_SIZE) return -1;
    t->stack[depth++] = t->append[code];
    code = t->prefix[code];
  }
  if (depth >= LZW_STACK_SIZE) return -1;
  t->stack[depth++] = (unsigned char)code;
  return depth;
}

LzwResult decode(BitReader *reader, Tables *t, Output *out) {
  int old_code = next_code(reader);
  if (old_code == LZW_END_CODE) return LZW_OK;
  if (old_code < 0 || old_code > 255) return LZW_DAMAGED;
  unsigned char last_char = (unsigned char)old_code;
  if (!put(out, last_char)) return LZW_TOO_LONG;
  int free_code = LZW_FIRST_CODE;
  for (;;) {
    int code = next_code(reader);
    if (code == LZW_END_CODE) return LZW_OK;
    // A code may name only a string already defined, or the one being
    // defined by this very step (when the table is not yet full).
    if (code < 0 || code > free_code || (code == free_code && free_code > LZW_LAST_CODE)) return LZW_DAMAGED;
    int depth;
    if (code == free_code) {
      t->stack[0] = last_char;
      depth = push_string(t, old_code, 1);
    } else {
      depth = push_string(t, code, 0);
    }
    if (depth < 0) return LZW_DAMAGED;
    last_char = t->stack[depth - 1];
    while (depth > 0)
      if (!put(out, t->stack[--depth])) return LZW_TOO_LONG;
    if (free_code <= LZW_LAST_CODE) {
      t->prefix[free_code] = (uint16_t)old_code;
      t->append[free_code] = last_char;
      ++free_code;
    }
    old_code = code;
  }
}

struct MemorySource {
  const uint8_t *data;
  size_t size;
  size_t position;
};

int memory_next_byte(void *context) {
  auto *m = static_cast<MemorySource *>(context);
  return m->position < m->size ? m->data[m->position++] : -1;
}

}  // namespace

LzwResult lzw_decode(LzwSource source, char *out, int out_size) {
  if (!out || out_size < 1) return LZW_TOO_LONG;
  memset(out, 0, (size_t)out_size);
  Tables *tables = new (std::nothrow) Tables;
  if (!tables) return LZW_NO_MEMORY;
  BitReader reader;
  reader.source = source;
  Output output{out, out_size};
  LzwResult result = decode(&reader, tables, &output);
  delete tables;
  return result;
}

LzwResult lzw_decode_bytes(const uint8_t *data, size_t size, char *out, int out_size) {
  MemorySource memory{data, size, 0};
  return lzw_decode(LzwSource{memory_next_byte, &memory}, out, out_size);
}

std::vector<uint8_t> lzw_encode(const std::string &bytes) {
  std::vector<uint8_t> out;
  uint32_t buffer = 0;
  int count = 0;
  auto emit = [&](int code) {
    buffer = buffer << 12 | (uint32_t)code;
    count += 12;
    while (count >= 8) {
      out.push_back((uint8_t)(buffer >> (count - 8)));
      count -= 8;
    }
    buffer &= (1u << count) - 1;
  };
  if (!bytes.empty()) {
    std::unordered_map<int, int> table;  // prefix code * 256 + byte -> code
    int next = LZW_FIRST_CODE;
    int w = (unsigned char)bytes[0];
    for (size_t i = 1; i < bytes.size(); ++i) {
      int c = (unsigned char)bytes[i];
      auto found = table.find(w * 256 + c);
      if (found != table.end()) {
        w = found->second;
        continue;
      }
      emit(w);
      if (next <= LZW_LAST_CODE) table[w * 256 + c] = next++;
      w = c;
    }
    emit(w);
  }
  emit(LZW_END_CODE);
  if (count > 0) out.push_back((uint8_t)(buffer << (8 - count)));
  return out;
}
