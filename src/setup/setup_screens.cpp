// Texts of the setup screens, line for line as the user sees them.
#include "setup/setup_screens.h"

namespace {

// The text has no final newline because `ask` writes one after it. The number of questions it
// names has to agree with QUESTION_SCREENS and the loop in main.
const char TITLE_TEXT[] =
    "                           WORKLARK v3.01 Setup\n"
    "\n"
    "\n"
    "\n"
    "        Please note that you may run SETUP any time in the future to\n"
    "        change your responses to the following 5 questions.\n"
    "\n"
    "              Hit ENTER to Continue, ESC cancels at any time.";

// In build_command_line 'c' or 'C' gives -c, and every other answer gives -m.
const char QUESTION_1_TEXT[] =
    "                          --  Question 1 of 5  --\n"
    "\n"
    "        Is your computer system color or monochrome?  Hit...\n"
    "\n"
    "                            C - for color.\n"
    "\n"
    "                            M - for monochrome.\n"
    "\n"
    "        Hint: You may want to select 'C' if your system is monochrome\n"
    "              but supports gray scales.";

// Enter comes back as 13, outside '1' to '4', so no port option is written; '3' adds " -p3".
const char QUESTION_2_TEXT[] =
    "                           -- Question 2 of 5  --\n"
    "\n"
    "       If a modem is connected to your computer WORKLARK can use it\n"
    "       to auto-dial phone numbers.  Hit...\n"
    "\n"
    "           ENTER - if you do not have a modem, or do not want to\n"
    "                   use WORKLARK's autodial features.\n"
    "\n"
    "           '1'   - if you have a modem connected to COM port #1.\n"
    "\n"
    "           '2'   - if you have a modem connected to COM port #2.\n"
    "\n"
    "           '3'   - if you have a modem connected to COM port #3.\n"
    "\n"
    "           '4'   - if you have a modem connected to COM port #4.";

// Only '2' adds an option, -a; '1' leaves the command line as it is.
const char QUESTION_3_TEXT[] =
    "                           -- Question 3 of 5  --\n"
    "\n"
    "       When entering data into a form some users prefer to have the\n"
    "       ENTER key move from one data field to the next, and some prefer\n"
    "       to have the ENTER key signal the end of all data entry on the\n"
    "       form.  Hit...\n"
    "\n"
    "          '1' - if you would like to have the ENTER key move from\n"
    "                 field to field.\n"
    "\n"
    "          '2' - if you would like to have the ENTER key signal the\n"
    "                end of data entry.";

// Here '1' is the answer that adds an option, -x, and '2' adds nothing. The text ends in its own
// newline, so with the one from `ask` an empty line follows it.
const char QUESTION_4_TEXT[] =
    "                           -- Question 4 of 5  --\n"
    "\n"
    "    The WORKLARK printed reports normally attempt to use a horizontal\n"
    "    line graphics character to underline the headings in reports.  This\n"
    "    should work nicely for virtually all EPSON and PROPRINTER type\n"
    "    printers.  Hit...\n"
    "\n"
    "       '1' ... If your printer does not offer a graphics font, or if\n"
    "               you normally utilize a font inside the printer that\n"
    "               does not have a graphics character set.\n"
    "\n"
    "       '2' ... If your printer has a graphics font.\n"
    "\n"
    "    Hint: Option '2' should apply to almost everybody, but if the\n"
    "          headings of your reports come out strange just rerun SETUP\n"
    "          and select option '1'.\n";

// 'Y' or 'y' adds -q; 'N' adds nothing.
const char QUESTION_5_TEXT[] =
    "                           -- Question 5 of 5  --\n"
    "\n"
    "    Does your printer automatically append carriage returns after line-\n"
    "    feeds?  Hit...\n"
    "\n"
    "                               Y - for yes.\n"
    "\n"
    "                               N - for no.\n"
    "\n"
    "    Hint: Most people should answer 'N' here, but if the columns of\n"
    "          your reports don't line up just rerun SETUP and select 'Y'.\n";

}  // namespace

// A const object is local to its source file in C++ unless declared extern first, so the included
// header is what lets `ask` and main link to this and the screens below.
const char SETUP_HEADER[] =
    "WORKLARK Setup                                         (ESC cancels at any time)\n\n";

// read_setup_key turns a line feed into 13 as well, so "\r" matches Enter from a terminal or a
// text file. Esc is not listed because `ask` handles it before it looks at the accepted keys.
const SetupScreen TITLE_SCREEN = {TITLE_TEXT, "\r"};

// The order is part of the contract: main stores the answer to screen i in answers[i], and
// build_command_line reads it by that position. Keys are compared exactly and returned unchanged,
// so letters are listed in both cases. The answers c, 3, 2, 1, n give "worklark -c -p3 -a -x". A
// key added here without a matching test there would silently take that question's fallback.
const SetupScreen QUESTION_SCREENS[5] = {
    {QUESTION_1_TEXT, "cmCM"},
    {QUESTION_2_TEXT, "\r1234"},
    {QUESTION_3_TEXT, "12"},
    {QUESTION_4_TEXT, "12"},
    {QUESTION_5_TEXT, "yYnN"},
};

// main shows this only after write_task_bat reports success; a failure ends the program with
// status 1 before it.
const char CLOSING_TEXT[] =
    "\n"
    "\n"
    "SETUP COMPLETE!!!\n"
    "\n"
    "To run WORKLARK simply 'cd' to this directory and enter 'TASK' at\n"
    "the DOS prompt.  Go ahead and take a test drive but do read READ.ME\n"
    "included with this package to learn how to further tailor WORKLARK to\n"
    "better suit your specific needs.  Be aware that:\n"
    "\n"
    "   1) You can hit the F1 key at any time for context-sensitive\n"
    "      hypertext help.\n"
    "   2) You can change the 'Systems Affected' field to be anything you\n"
    "      want.\n"
    "\n"
    "Thank You for trying WORKLARK!";
