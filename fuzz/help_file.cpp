// Fuzz target: arbitrary help file bytes. The index is read and every topic
// it names is decoded, split into lines and pages and its links parsed; then
// the viewer runs on the memory console over the topic "_DEFAULT" with a
// fixed walk of keys (links, pages, back). Nothing may crash, hang or touch
// memory outside a buffer; a decoded text always ends inside its buffer.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/help_viewer.h"
#include "ui/key_reader.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

constexpr size_t MAX_INPUT_BYTES = 65536;
const char FILE_NAME[] = "FUZZ.HLP";

void check_topic(const HelpFile *help, long offset) {
  static char text[HELP_TEXT_SIZE];
  LzwResult result = read_help_topic(help, offset, text);
  FUZZ_CHECK(result == LZW_OK || result == LZW_DAMAGED || result == LZW_TOO_LONG);
  FUZZ_CHECK(memchr(text, 0, sizeof text) != nullptr);
  int lines = help_line_count(text);
  FUZZ_CHECK(lines >= 0 && lines < HELP_TEXT_SIZE);
  FUZZ_CHECK(help_page_count(lines) >= 1);
  for (int i = 0; i < lines; ++i) {
    const char *end = nullptr;
    const char *line = help_line(text, i, &end);
    FUZZ_CHECK(line && end >= line && end < text + sizeof text);
    HelpPiece piece;
    int pieces = 0;
    while ((line = next_help_piece(line, end, &piece))) {
      FUZZ_CHECK(piece.length >= 0 && piece.text + piece.length <= end);
      FUZZ_CHECK(strlen(piece.topic) < HELP_LINK_NAME_SIZE);
      FUZZ_CHECK(!piece.is_link || piece.length < HELP_LINK_TEXT_SIZE);
      FUZZ_CHECK(++pieces <= end - text + 1);
    }
  }
}

void run_viewer(const std::string &directory) {
  static const int KEYS[] = {KEY_DOWN, KEY_ENTER, KEY_PGDN, KEY_ENTER, KEY_ALT_F1, KEY_UP,
                             KEY_ENTER, KEY_PGUP, KEY_ALT_F1, KEY_ALT_F1, 'x', KEY_ESC};
  if (console_open(CONSOLE_MEMORY, false) != 0) return;
  clock_use_virtual(true);
  keyboard_clear();
  init_screen(2, 1, 0xB0, 0);
  for (int key : KEYS) keyboard_queue_key(key);
  // Every alert takes a key too; what is left over is cleared.
  for (int i = 0; i < 40; ++i) keyboard_queue_key(KEY_ESC);
  // The viewer reads the file through help_open (from the fallback
  // directory: PATH has no FUZZ.HLP).
  if (help_open(directory.c_str(), FILE_NAME)) {
    in_help = 1;
    show_help(" Help ", "_DEFAULT");
    in_help = 0;
  }
  help_close();
  FUZZ_CHECK(top_window == nullptr);
  shutdown_screen();
  keyboard_clear();
  console_close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > MAX_INPUT_BYTES) return 0;
  std::string directory = fuzz_make_data_directory();
  fuzz_write_file(directory, FILE_NAME, data, size);
  HelpFile help;
  help.stream = fopen((directory + "/" + FILE_NAME).c_str(), "rb");
  FUZZ_CHECK(help.stream != nullptr);
  if (read_help_index(&help))
    for (const HelpIndexEntry &entry : help.index) {
      FUZZ_CHECK(memchr(entry.name, 0, sizeof entry.name) != nullptr);
      check_topic(&help, (long)entry.offset);
    }
  fclose(help.stream);
  run_viewer(directory);
  fuzz_remove_data_directory(directory);
  return 0;
}
