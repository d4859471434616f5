#pragma once

#include <QString>

class CMainFrame;

// Test hook for tests that start the real program and use it as a user would. It does nothing
// unless the environment names a script: KESTRUNE_TEST_SCRIPT=FILE.
//
// The program then performs the file's steps one after the other through its real widgets:
// mouse clicks on the ribbon's buttons and on tree items, keys typed into the dialogs' fields,
// their buttons pressed, the file choosers answered by typing a path and pressing their accept
// button, the window closed as the window manager's close button does. Message boxes answer
// themselves as with KESTRUNE_TEST_PROMPTS (which a script turns on), also the ones Qt's own
// file dialog shows (asking before it replaces a file); the file dialogs are Qt's own, never
// the desktop's. Addresses the program would open (Help, closing) are reported, not opened (and
// count as opened, unless KESTRUNE_TEST_NO_BROWSER is set).
//
// Everything is reported on standard error, one line each, text escaped (\\ \n \r \t):
//   kestrune: message: TEXT       a message box and its text (answered at once)
//   kestrune: log: TEXT           a line added to the log list
//   kestrune: open: ADDRESS       an address the program asked the desktop to open
//   kestrune: step: STEP          the script has gone past a step (what a click sets off is
//                                 reported after it)
//   kestrune: tree: / grid: / sql: / caption: ...   what a report step saw
//   kestrune: publish: PATH       a save is about to name its database, written as PATH (only with
//                                 KESTRUNE_TEST_HOLD_PUBLISH=FILE: the save then waits until FILE
//                                 exists, so that the test may act on the file as another program)
//   kestrune: script done         every step has been carried out (the program runs on)
//   kestrune: script failed: line N: STEP: REASON
// A failed step (a bad line, or what it waits for not there within 120 s, or within
// KESTRUNE_TEST_STEP_LIMIT_S seconds where that is set) ends the program with exit code 3.
// Closing the window on Yes ends it with 16, as always.
//
// The script: UTF-8, one step a line; empty lines and lines starting with '#' are skipped. The
// verb ends at the first blank; the rest of the line is its argument, blanks included. A step
// waits until it can be done: one that uses the main window waits until no modal window is
// open and nothing started by an earlier step is still in its handler; one that uses a dialog
// waits until that dialog is the one open.
//   click LABEL            clicks the ribbon button Open, Stop, Save, Log, Help or About
//                          (waits until it is enabled)
//   settings path TEXT     in the file settings dialog: types TEXT as the path (replacing it)
//   settings mode TEXT     chooses the recovery mode of that text
//   settings version TEXT  chooses the file version of that text
//   settings check LABEL   checks the box of that label; settings uncheck LABEL clears it
//   settings browse        presses the browse button (a chooser step answers the chooser)
//   settings ok            presses OK; settings cancel presses Cancel
//   chooser PATH           answers the open file chooser (save file, open file or folder):
//                          puts PATH in its file name field at once (as pasting it would) and
//                          presses its accept button; done when the chooser has gone, or has
//                          handled the press and stays open (replacing a file answered No)
//   chooser-cancel         presses the chooser's Cancel
//   press TEXT             presses the button of that text in the open dialog
//   tree-click PATH        clicks the label of a tree item, opening the branches above it;
//                          PATH is the item texts from the top level joined by " > "
//                          ("Tables > Orders"); waits until the item exists
//   tree-check PATH        clicks the item's check box when it is clear; tree-uncheck PATH
//                          when it is set
//   key KEYS               presses one key with its modifiers ("Ctrl+O", "Return", "Esc",
//                          "F1") as the window system would: in the open dialog that a step
//                          opened, on its focused control; otherwise, once the main window is
//                          free, on its focused widget (shortcuts first)
//   tree-key KEYS          the same on the object tree ("Down", "Up", "Return")
//   wait-idle              waits until no work runs (a stopped one included)
//   wait-log TEXT          waits for a log line holding TEXT below the last line an earlier
//                          wait-log found (from the first line again once the log was emptied)
//   answer yes|no          the answer of the next Yes/No message box (without one, Yes unless
//                          KESTRUNE_TEST_PROMPTS is "no")
//   close                  closes the main window
//   report tree            every tree item: "tree: PATH [checked]" or "[unchecked]"
//   report grid            "grid: shown|hidden", "grid: columns: A | B", "grid: row: a | b" per
//                          row, "grid: rows: N"
//   report sql             "sql: shown|hidden", "sql: TEXT"
//   report caption         "caption: TEXT"
//   report selected        "selected: PATH" of the tree's selected item (empty: none)
//   report log-view        "log-view: last line shown|hidden": whether the log list shows its
//                          last line
//   report window          "window: WxH screen WxH tree W view W": the window's size when not
//                          maximised, the screen's free area, the widths of the tree pane and the view
//   screenshot FILE        saves a picture (PNG) of the open dialog, else of the main window
bool TestScriptActive();
// Starts the script's steps on the shown main window (the start-up calls it; nothing happens
// without a script).
void StartTestScript(CMainFrame& frame);
