// The standard message windows: alert, notice, timed and progress messages,
// and the yes/no question.
#pragma once

// The alert of every screen whose changes could not be written.
extern const char DISK_WRITE_ERROR[];
// The alert shown wherever TSK.CFG or SYS.CFG could not be written.
extern const char SETTINGS_NOT_SAVED[];

void message_box(int x, int y, const char *text, int scheme, const char *title);
void show_alert(int x, int y, const char *text);
void show_notice(int x, int y, const char *text);
void show_notice_f(const char *format, ...) __attribute__((format(printf, 1, 2)));
void flash_message(int x, int y, const char *text);
void open_message(int x, int y, const char *text);
int ask_yes_no(int x, int y, const char *question);
