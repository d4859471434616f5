/*
 * Shows message boxes and folder and save-file choosers for QtPrompts by running each one through
 * RunOnUi on the dispatcher and handing its answer back to the caller. Every message box is built
 * by ShowMessageBox. Under the test hook, which either of two environment variables turns on,
 * ShowMessageBox writes the escaped text to standard error and answers at once instead of showing
 * a box. A Yes/No box then takes the oldest answer a script queued, and falls back to the prompt
 * variable when the queue is empty.
 */
#include "app/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>
#include <deque>

#include "app/QtUiBridge.h"
#include "app/SaveFileChooser.h"

QtPrompts::QtPrompts(ui::Dispatcher& dispatcher, QWidget* frame) : m_dispatcher(dispatcher), m_frame(frame) {}

ui::MessageAnswer QtPrompts::ShowMessage(const ui::MessageRequest& request) {
  // The frame owns the box only for Frame-owned requests; any other owner value passes null, so
  // the box has no parent window.
  return RunOnUi(m_dispatcher,
                 [&] { return ShowMessageBox(request.owner == ui::MessageOwner::Frame ? m_frame : nullptr, request); });
}

std::u16string QtPrompts::BrowseForFolder(const std::u16string& title) {
  return RunOnUi(m_dispatcher, [&] {
    // A cancelled dialog yields an empty QString, so the caller gets an empty string.
    const QString folder = QFileDialog::getExistingDirectory(m_frame, QString::fromStdU16String(title), QString(),
                                                             QFileDialog::ShowDirsOnly);
    return folder.toStdU16String();
  });
}

std::u16string QtPrompts::ChooseSaveFile(const ui::SaveFileRequest& request) {
  return RunOnUi(m_dispatcher, [&] {
    // The chooser lives only for this call on the user-interface thread, and its chosen name is
    // returned.
    SaveFileChooser chooser;
    chooser.Choose(request);
    return chooser.FileName();
  });
}

bool TestPromptsActive() {
  return qEnvironmentVariableIsSet("KESTRUNE_TEST_PROMPTS") || qEnvironmentVariableIsSet("KESTRUNE_TEST_SCRIPT");
}

void TestPromptsReport(const QString& line) {
  // The flush puts each line out as soon as it is written, so a test reading standard error sees
  // the start-up line when the window shows.
  std::fprintf(stderr, "kestrune: %s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

namespace {

// Answers queued by a test script; user-interface thread only.
std::deque<ui::MessageAnswer>& QueuedAnswers() {
  // The deque is a function-local static built on first use and has no lock, so only the
  // user-interface thread may touch it.
  static std::deque<ui::MessageAnswer> answers;
  return answers;
}

}  // namespace

void TestPromptsQueueAnswer(ui::MessageAnswer answer) { QueuedAnswers().push_back(answer); }

ui::MessageAnswer TestPromptsYesNoAnswer() {
  // Queued answers come first, oldest first: a queue of No then Yes answers No, then Yes, then the
  // variable decides.
  if (!QueuedAnswers().empty()) {
    const ui::MessageAnswer answer = QueuedAnswers().front();
    QueuedAnswers().pop_front();
    return answer;
  }
  // Only the exact value "no" gives No; any other value, or an unset variable under a script,
  // gives Yes.
  return qEnvironmentVariable("KESTRUNE_TEST_PROMPTS") == QStringLiteral("no") ? ui::MessageAnswer::No
                                                                               : ui::MessageAnswer::Yes;
}

QString EscapedForReport(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  // Each escaped character becomes two, so a report stays on one line: x, line feed, y is written
  // as x\ny.
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\': escaped += QStringLiteral("\\\\"); break;
      case u'\n': escaped += QStringLiteral("\\n"); break;
      case u'\r': escaped += QStringLiteral("\\r"); break;
      case u'\t': escaped += QStringLiteral("\\t"); break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

ui::MessageAnswer ShowMessageBox(QWidget* owner, const ui::MessageRequest& request) {
  const bool yesNo = request.buttons == ui::MessageButtons::YesNo;
  if (TestPromptsActive()) {
    TestPromptsReport(QStringLiteral("message: ") + EscapedForReport(QString::fromStdU16String(request.text)));
    return yesNo ? TestPromptsYesNoAnswer() : ui::MessageAnswer::Ok;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.icon) {
    case ui::MessageIcon::None: icon = QMessageBox::NoIcon; break;
    case ui::MessageIcon::Information: icon = QMessageBox::Information; break;
    case ui::MessageIcon::Question: icon = QMessageBox::Question; break;
    case ui::MessageIcon::Warning: icon = QMessageBox::Warning; break;
  }
  QMessageBox box(icon, QString::fromStdU16String(request.caption), QString::fromStdU16String(request.text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
  box.setContextMenuPolicy(Qt::NoContextMenu);
  const int answer = box.exec();
  // For an OK box the result of exec is ignored, so closing it in any way counts as Ok.
  if (!yesNo) return ui::MessageAnswer::Ok;
  // Any result other than Yes counts as No.
  return answer == QMessageBox::Yes ? ui::MessageAnswer::Yes : ui::MessageAnswer::No;
}
