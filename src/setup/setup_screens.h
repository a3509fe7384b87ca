// The setup program's screens: the header above every screen, the title
// screen, the five questions with the keys each accepts, and the closing text.
#pragma once

// A screen that `ask` shows. `accepted` lists the keys that answer it; a CR
// in it stands for the Enter key.
struct SetupScreen {
  const char *text;
  const char *accepted;
};

// The header line (80 columns) and the two empty lines below it.
extern const char SETUP_HEADER[];
extern const SetupScreen TITLE_SCREEN;
// Questions 1-5 in the order asked: display, modem port, Enter key in forms,
// report underlining, printer line feeds.
extern const SetupScreen QUESTION_SCREENS[5];
// Shown after TASK.BAT is written, on a cleared screen.
extern const char CLOSING_TEXT[];
