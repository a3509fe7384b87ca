/*
 * Checks how raw terminal bytes become PC key codes and mouse reports. Most tests feed bytes to
 * the keyboard on the memory console and read keys back; one calls decode_input directly to see
 * lengths and the wait for more input; the last goes through a pseudo-terminal. The keyboard
 * queue, the mouse state and the beep count outlive a test, so fixtures clear or switch them and
 * the beep tests compare differences.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace {

// Every key the fed bytes produce (memory backend: nothing else arrives).
std::vector<int> keys_of(const std::string &bytes) {
  // Drops whatever the previous case left behind. As no further bytes can arrive, an unfinished
  // sequence at the end is settled at once: a single ESC byte comes out as KEY_ESC.
  keyboard_clear();
  keyboard_feed_bytes(bytes);
  std::vector<int> keys;
  while (keyboard_key_waiting()) keys.push_back(keyboard_read());
  return keys;
}

// One input and the exact keys it must give; an empty list means that the bytes are swallowed. The
// name is printed when the case fails.
struct Case {
  const char *name;
  std::string bytes;
  std::vector<int> keys;
};

class KeyDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    console_open(CONSOLE_MEMORY, false);
    keyboard_clear();
  }
};

TEST_F(KeyDecoder, SequencesOfTheCommonTerminalsBecomePcKeyCodes) {
  // In "ESC [ 1 ; 5 D" the parameter 5 is 1 + 4, so Ctrl is down and D makes it Ctrl-Left. With 7
  // = 1 + 2 + 4 both Alt and Ctrl are down and Ctrl wins; with 2 = 1 + 1 the Shift is ignored.
  // Many swallowed cases end in an ordinary letter, which shows that decoding resumes exactly
  // after the sequence. Literals are split before "a" and "b" because these are hex digits and
  // would join the escape in front.
  const Case cases[] = {
      // xterm / tmux cursor and editing keys, CSI and SS3 forms
      {"up", "\x1b[A", {KEY_UP}},
      {"down", "\x1b[B", {KEY_DOWN}},
      {"right", "\x1b[C", {KEY_RIGHT}},
      {"left", "\x1b[D", {KEY_LEFT}},
      {"ss3 up", "\x1bOA", {KEY_UP}},
      {"ss3 left", "\x1bOD", {KEY_LEFT}},
      {"home", "\x1b[H", {KEY_HOME}},
      {"end", "\x1b[F", {KEY_END}},
      {"ss3 home", "\x1bOH", {KEY_HOME}},
      {"ss3 end", "\x1bOF", {KEY_END}},
      {"vt home", "\x1b[1~", {KEY_HOME}},
      {"vt end", "\x1b[4~", {KEY_END}},
      {"rxvt home", "\x1b[7~", {KEY_HOME}},
      {"rxvt end", "\x1b[8~", {KEY_END}},
      {"ins", "\x1b[2~", {KEY_INS}},
      {"del", "\x1b[3~", {KEY_DEL}},
      {"pgup", "\x1b[5~", {KEY_PGUP}},
      {"pgdn", "\x1b[6~", {KEY_PGDN}},
      // function keys
      {"F1 ss3", "\x1bOP", {KEY_F1}},
      {"F4 ss3", "\x1bOS", {KEY_F4}},
      {"F1 putty", "\x1b[11~", {KEY_F1}},
      {"F2 putty", "\x1b[12~", {KEY_F2}},
      {"F3 putty", "\x1b[13~", {KEY_F3}},
      {"F4 putty", "\x1b[14~", {KEY_F4}},
      {"F5", "\x1b[15~", {KEY_F5}},
      {"F6", "\x1b[17~", {KEY_F6}},
      {"F7", "\x1b[18~", {KEY_F7}},
      {"F8", "\x1b[19~", {KEY_F8}},
      {"F9", "\x1b[20~", {KEY_F9}},
      {"F10", "\x1b[21~", {KEY_F10}},
      {"linux F1", "\x1b[[A", {KEY_F1}},
      {"linux F3", "\x1b[[C", {KEY_F3}},
      {"linux F5", "\x1b[[E", {KEY_F5}},
      // modifier parameter 1 + Shift 1 + Alt 2 + Ctrl 4
      {"ctrl left", "\x1b[1;5D", {KEY_CTRL_LEFT}},
      {"ctrl right", "\x1b[1;5C", {KEY_CTRL_RIGHT}},
      {"ctrl end", "\x1b[1;5F", {KEY_CTRL_END}},
      {"ctrl end vt", "\x1b[4;5~", {KEY_CTRL_END}},
      {"ctrl end rxvt-num", "\x1b[8;5~", {KEY_CTRL_END}},
      {"ctrl pgdn", "\x1b[6;5~", {KEY_CTRL_PGDN}},
      {"ctrl home", "\x1b[1;5H", {KEY_CTRL_HOME}},
      {"ctrl pgup", "\x1b[5;5~", {KEY_CTRL_PGUP}},
      {"ctrl F5", "\x1b[15;5~", {KEY_CTRL_F5}},
      {"alt F1", "\x1b[1;3P", {KEY_ALT_F1}},
      {"shift tab", "\x1b[Z", {KEY_SHIFT_TAB}},
      {"shift up is up", "\x1b[1;2A", {KEY_UP}},
      {"ctrl alt left is ctrl left", "\x1b[1;7D", {KEY_CTRL_LEFT}},
      // rxvt forms
      {"rxvt ctrl left", "\x1bOd", {KEY_CTRL_LEFT}},
      {"rxvt ctrl home", "\x1b[7^", {KEY_CTRL_HOME}},
      {"rxvt ctrl pgup", "\x1b[5^", {KEY_CTRL_PGUP}},
      {"rxvt alt F1", "\x1b\x1b[11~", {KEY_ALT_F1}},
      // control keys
      {"backspace del", "\x7f", {KEY_BACKSPACE}},
      {"backspace bs", "\x08", {KEY_BACKSPACE}},
      {"enter", "\r", {KEY_ENTER}},
      {"ctrl enter", "\n", {KEY_CTRL_ENTER}},
      {"tab", "\t", {KEY_TAB}},
      {"ctrl a z s q", "\x01\x1a\x13\x11", {1, 26, 19, 17}},
      // Alt-letters, lone Esc
      {"alt q", "\x1bq", {KEY_ALT_Q}},
      {"alt Q", "\x1bQ", {KEY_ALT_Q}},
      {"alt t", "\x1bt", {KEY_ALT_T}},
      {"alt x", "\x1bx", {KEY_ALT_X}},
      {"alt o at the end", "\x1bO", {KEY_ALT_O}},
      {"lone esc", "\x1b", {KEY_ESC}},
      {"two escs", "\x1b\x1b", {KEY_ESC, KEY_ESC}},
      {"esc then alt-a", "\x1b\x1b" "a", {KEY_ESC, KEY_ALT_A}},
      // text
      {"ascii", "aZ 9", {'a', 'Z', ' ', '9'}},
      {"e acute", "\xc3\xa9", {0x82}},
      {"A umlaut and box", "\xc3\x84\xe2\x95\x94", {0x8E, 0xC9}},
      // swallowed whole, nothing leaks
      {"unknown tilde", "\x1b[99~x", {'x'}},
      {"device reply", "\x1b[?1;2c", {}},
      {"unknown final", "\x1b[1;5Xq", {'q'}},
      {"focus event", "\x1b[I", {}},
      {"long parameters", "\x1b[99;34;56;78;90;11;12;13;14;15;16~y", {'y'}},
      {"cut sequence at the end", "\x1b[1;5", {}},
      {"sequence cut by another", "\x1b[1\x1b[A", {KEY_UP}},
      {"linux unknown", "\x1b[[Zk", {'k'}},
      {"sgr mouse", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
      {"legacy mouse", "\x1b[M !!\x1b[M#!!", {}},
      {"bracketed paste", "\x1b[200~hello\r\x1b[1;5D\x1b[201~z", {'z'}},
      {"invalid utf8", "\xff\x80" "a", {'a'}},
      {"alt with non-ascii", "\x1b\xc3\xa9" "b", {'b'}},
  };
  for (const Case &c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << c.name;
}

TEST_F(KeyDecoder, AltLettersUseThePcScanCodes) {
  // Codes run on along each keyboard row from the number in first: Q is 144, W 145 and P 153,
  // while A starts again at 158 and Z at 172.
  const char *rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const int first[] = {144, 158, 172};
  for (int r = 0; r < 3; r++)
    for (int i = 0; rows[r][i]; i++) {
      EXPECT_EQ(alt_letter_code(rows[r][i]), first[r] + i) << rows[r][i];
      // Adding 32 gives the lower-case ASCII letter, which a terminal sends after ESC for Alt;
      // both cases lead to the same code.
      EXPECT_EQ(keys_of(std::string("\x1b") + static_cast<char>(rows[r][i] + 32)), std::vector<int>{first[r] + i});
    }
  EXPECT_EQ(alt_letter_code('1'), 0);
  EXPECT_EQ(alt_letter_code('['), 0);
}

TEST_F(KeyDecoder, CharactersCp437LacksRingTheBellAndAreDropped) {
  // The count is not reset between tests, so only the difference is checked.
  int before = console_beep_count();
  // Euro sign; the musical note and the bullet exist in CP437 only as
  // glyphs of Enter and Ctrl-G, so they must not arrive as those keys.
  EXPECT_EQ(keys_of("a\xe2\x82\xac" "b"), (std::vector<int>{'a', 'b'}));
  EXPECT_EQ(keys_of("\xe2\x99\xaa\xe2\x80\xa2"), std::vector<int>{});
  // One beep for each dropped character: the euro sign, the note and the bullet.
  EXPECT_EQ(console_beep_count() - before, 3);
}

TEST_F(KeyDecoder, UnfinishedSequencesWaitUntilTheEscapeDelayUnlessFinal) {
  DecoderState state{false, true};
  // Decodes one item from the start of the bytes; the length in the result tells how many of them
  // it used. final says that no more bytes are to be expected.
  auto decode = [&](const std::string &s, bool final) {
    return decode_input(&state, reinterpret_cast<const unsigned char *>(s.data()), static_cast<int>(s.size()), final);
  };
  // Each prefix could still grow into something else: ESC into any sequence, 0xC3 into a two-byte
  // letter. Deciding early would turn an arrow key into Esc followed by stray text.
  for (const char *prefix : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\xc3", "\x1b[<0;1", "\x1b\x1b"})
    EXPECT_EQ(decode(prefix, false).kind, DECODE_NEED_MORE) << prefix;
  Decoded esc = decode("\x1b", true);
  EXPECT_EQ(esc.kind, DECODE_KEY);
  EXPECT_EQ(esc.key, KEY_ESC);
  Decoded cut = decode("\x1b[1;", true);
  // Once final, the cut sequence is used up whole, all 4 bytes, and gives no key, so its "[1;"
  // does not appear as typed text.
  EXPECT_EQ(cut.kind, DECODE_NOTHING);
  EXPECT_EQ(cut.length, 4);
  Decoded up = decode("\x1b[Axyz", false);
  EXPECT_EQ(up.key, KEY_UP);
  // Only ESC [ A is used; "xyz" stays for the next call.
  EXPECT_EQ(up.length, 3);
  Decoded mouse = decode("\x1b[<2;80;25M", false);
  ASSERT_EQ(mouse.kind, DECODE_MOUSE);
  EXPECT_EQ(mouse.mouse.button, 2);
  EXPECT_EQ(mouse.mouse.column, 80);
  EXPECT_EQ(mouse.mouse.row, 25);
  EXPECT_TRUE(mouse.mouse.press);
}

TEST_F(KeyDecoder, PasteEndMarkerSplitAcrossReadsIsFound) {
  // The end marker is ESC [201~, cut here after "20". Neither the pasted text nor the half marker
  // may come out as keys, and the paste must still end when "1~" follows.
  keyboard_feed_bytes("\x1b[200~some text\x1b[20");
  EXPECT_FALSE(keyboard_key_waiting());
  keyboard_feed_bytes("1~d");
  ASSERT_TRUE(keyboard_key_waiting());
  EXPECT_EQ(keyboard_read(), 'd');
}

TEST_F(KeyDecoder, CtrlVariantsForTheLinuxConsoleShiftState) {
  EXPECT_EQ(key_with_ctrl(KEY_LEFT), KEY_CTRL_LEFT);
  EXPECT_EQ(key_with_ctrl(KEY_RIGHT), KEY_CTRL_RIGHT);
  EXPECT_EQ(key_with_ctrl(KEY_HOME), KEY_CTRL_HOME);
  EXPECT_EQ(key_with_ctrl(KEY_END), KEY_CTRL_END);
  EXPECT_EQ(key_with_ctrl(KEY_PGUP), KEY_CTRL_PGUP);
  EXPECT_EQ(key_with_ctrl(KEY_PGDN), KEY_CTRL_PGDN);
  // Keys without a Ctrl form come back unchanged.
  EXPECT_EQ(key_with_ctrl(KEY_UP), KEY_UP);
  EXPECT_EQ(key_with_ctrl('a'), 'a');
}

TEST_F(KeyDecoder, QueuedKeysComeFirstInOrderAndReadEndsWhenInputRunsOut) {
  keyboard_queue_key(KEY_F10);
  keyboard_feed_bytes("x");
  EXPECT_EQ(keyboard_read(), KEY_F10);
  EXPECT_EQ(keyboard_read(), 'x');
  // With nothing queued or fed, a read returns 0 instead of blocking.
  EXPECT_EQ(keyboard_read(), 0);
  EXPECT_EQ(keyboard_key_waiting(), 0);
}

TEST_F(KeyDecoder, MemoryWaitReturnsAtOnceAndMovesTheVirtualClock) {
  clock_use_virtual(true);
  long long t0 = clock_monotonic_ms();
  // The wait runs its full 1000 ms on the virtual clock only.
  EXPECT_EQ(keyboard_wait(1000), 0);
  EXPECT_EQ(clock_monotonic_ms() - t0, 1000);
  keyboard_queue_key('k');
  EXPECT_EQ(keyboard_wait(1000), 1);
  // With a key already queued the wait returns without using up time, so the clock still stands at
  // 1000.
  EXPECT_EQ(clock_monotonic_ms() - t0, 1000);
  // Switched back so that later tests run on the real clock.
  clock_use_virtual(false);
}

// Mouse stand-in: reports feed it, never the key queue.
class MouseStandIn : public KeyDecoder {
 protected:
  void SetUp() override {
    KeyDecoder::SetUp();
    // The mouse must be present before the reset, which answers 1 only then; without a mouse it
    // answers 0.
    mouse_set_present(true);
    ASSERT_EQ(mouse_driver_reset(), 1);
  }
  void TearDown() override { mouse_set_present(false); }
};

TEST_F(MouseStandIn, QuickClickBetweenPollsShowsAsDownOnce) {
  EXPECT_EQ(mouse_driver_buttons(), 0);
  // Press and release both arrive before the first poll. The press is still reported once, as
  // otherwise a quick click would be lost.
  keyboard_feed_bytes("\x1b[<0;10;5M\x1b[<0;10;5m");
  EXPECT_FALSE(keyboard_key_waiting());
  EXPECT_EQ(mouse_driver_buttons(), 1);
  EXPECT_EQ(mouse_driver_buttons(), 0);
  int x, y;
  mouse_driver_position(&x, &y);
  // Positions are in units of 8 per cell, counted from 0: column 10 gives (10 - 1) * 8 = 72 and
  // row 5 gives (5 - 1) * 8 = 32.
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 32);

  // Held: down on every poll until the release arrives.
  keyboard_feed_bytes("\x1b[<2;1;1M");
  // The result is a bit mask: SGR button 0 shows as 1, and SGR button 2, as here, shows as 2.
  EXPECT_EQ(mouse_driver_buttons(), 2);
  EXPECT_EQ(mouse_driver_buttons(), 2);
  keyboard_feed_bytes("\x1b[<2;1;1m");
  EXPECT_EQ(mouse_driver_buttons(), 0);

  // Legacy reports, wheel ignored.
  keyboard_feed_bytes("\x1b[M !!\x1b[M#!!\x1b[<64;3;3M");
  EXPECT_EQ(mouse_driver_buttons(), 1);
  EXPECT_EQ(mouse_driver_buttons(), 0);
  EXPECT_FALSE(keyboard_key_waiting());
}

TEST_F(MouseStandIn, FeedClickSetPositionShowAndAbsence) {
  mouse_feed_click(80, 25, 1);
  int x, y;
  mouse_driver_position(&x, &y);
  EXPECT_EQ(x, 79 * 8);
  EXPECT_EQ(y, 24 * 8);
  // Button 1 of mouse_feed_click is bit value 2 here, and the click counts as down for one poll
  // only.
  EXPECT_EQ(mouse_driver_buttons(), 2);
  EXPECT_EQ(mouse_driver_buttons(), 0);
  mouse_driver_set_position(4 * 8, 11 * 8);
  mouse_driver_position(&x, &y);
  EXPECT_EQ(x, 32);
  EXPECT_EQ(y, 88);
  mouse_driver_show(true);
  EXPECT_TRUE(mouse_driver_visible());
  mouse_driver_show(false);
  EXPECT_FALSE(mouse_driver_visible());

  mouse_set_present(false);
  EXPECT_EQ(mouse_driver_reset(), 0);
  // Without a mouse a fed click is dropped and not kept for later.
  mouse_feed_click(1, 1, 0);
  EXPECT_EQ(mouse_driver_buttons(), 0);
}

// The keyboard on a real terminal: a pseudo-terminal whose master side
// plays the user.
class PtyKeyboard : public ::testing::Test {
 protected:
  // Start at -1, so a failed SetUp leaves values that are not valid descriptors.
  int master = -1, slave = -1;
  void SetUp() override {
    console_open(CONSOLE_MEMORY, false);
    keyboard_clear();
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after the master has been granted and unlocked.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    TerminalOptions options{"xterm", true, 1};
    ASSERT_EQ(terminal_open_fd(slave, options), 0);
  }
  void TearDown() override {
    // The terminal is closed while its descriptor is still open; the pseudo-terminal goes last.
    terminal_close();
    keyboard_clear();
    close(slave);
    close(master);
  }
  // Writes to the master side, which the slave sees as typed input; a partial write fails the
  // test.
  void type(const std::string &bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
};

TEST_F(PtyKeyboard, KeysArriveThroughPollAndALoneEscAfterTheDelay) {
  // Nothing has been typed, so the wait ends with 0 after 30 ms.
  EXPECT_EQ(keyboard_wait(30), 0);
  type("\x1bx\x1b[1;5D\r\x13");
  // Waiting only reports that a key is there; the four keys from this one write are then read in
  // order.
  EXPECT_EQ(keyboard_wait(2000), 1);
  EXPECT_EQ(keyboard_read(), KEY_ALT_X);
  EXPECT_EQ(keyboard_read(), KEY_CTRL_LEFT);
  EXPECT_EQ(keyboard_read(), KEY_ENTER);  // no CR translation in raw mode
  EXPECT_EQ(keyboard_read(), 19);         // Ctrl-S is a key, not flow control
  type("\x1b");
  // No byte follows the ESC, so the read returns it only once the escape delay has passed.
  EXPECT_EQ(keyboard_read(), KEY_ESC);
}

}  // namespace
