#pragma once

#include <QString>
#include <QWidget>

#include "platform/ui/Dispatcher.h"
#include "platform/ui/Prompts.h"

// Message boxes and choosers as Qt dialogs, modal on the user-interface thread.
class QtPrompts : public ui::Prompts {
 public:
  QtPrompts(ui::Dispatcher& dispatcher, QWidget* frame);
  ui::MessageAnswer ShowMessage(const ui::MessageRequest& request) override;
  std::u16string BrowseForFolder(const std::u16string& title) override;
  std::u16string ChooseSaveFile(const ui::SaveFileRequest& request) override;

 private:
  ui::Dispatcher& m_dispatcher;
  QWidget* m_frame;
};

// A modal message box on the user-interface thread, owned by owner (none when null). Every
// message box of the program goes through here.
ui::MessageAnswer ShowMessageBox(QWidget* owner, const ui::MessageRequest& request);

// Test hook for tests that start the real program: with KESTRUNE_TEST_PROMPTS set in the
// environment (or a test script, see TestScript.h), no message box is shown. Its text goes to
// standard error as "kestrune: message: TEXT" and the box answers at once: OK, and for a
// Yes/No box the answer a script queued (TestPromptsQueueAnswer), else No when the variable is
// "no", else Yes. The start-up also reports there, as "kestrune: LINE", when its main window
// shows (TestPromptsReport), so that such a test knows when the program is up. Reported texts
// are escaped (EscapedForReport), one line each.
bool TestPromptsActive();
void TestPromptsReport(const QString& line);
void TestPromptsQueueAnswer(ui::MessageAnswer answer);
// The answer of a Yes/No box under the hook.
ui::MessageAnswer TestPromptsYesNoAnswer();
// Backslash, line feed, carriage return and tab written as \\, \n, \r and \t.
QString EscapedForReport(const QString& text);
