#include "app/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>

#include "app/QtUiBridge.h"
#include "app/SaveFileChooser.h"

QtPrompts::QtPrompts(ui::Dispatcher& dispatcher, QWidget* frame) : m_dispatcher(dispatcher), m_frame(frame) {}

ui::MessageAnswer QtPrompts::ShowMessage(const ui::MessageRequest& request) {
  return RunOnUi(m_dispatcher, [&] {
    return ShowMessageBox(request.owner == ui::MessageOwner::Frame ? m_frame : nullptr, request);
  });
}

std::u16string QtPrompts::BrowseForFolder(const std::u16string& title) {
  return RunOnUi(m_dispatcher, [&] {
    const QString folder = QFileDialog::getExistingDirectory(m_frame, QString::fromStdU16String(title), QString(),
                                                             QFileDialog::ShowDirsOnly);
    return folder.toStdU16String();
  });
}

std::u16string QtPrompts::ChooseSaveFile(const ui::SaveFileRequest& request) {
  return RunOnUi(m_dispatcher, [&] {
    SaveFileChooser chooser;
    chooser.Choose(request);
    return chooser.FileName();
  });
}

bool TestPromptsActive() { return qEnvironmentVariableIsSet("KESTRUNE_TEST_PROMPTS"); }

void TestPromptsReport(const QString& line) {
  std::fprintf(stderr, "kestrune: %s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

ui::MessageAnswer ShowMessageBox(QWidget* owner, const ui::MessageRequest& request) {
  const bool yesNo = request.buttons == ui::MessageButtons::YesNo;
  if (TestPromptsActive()) {
    TestPromptsReport(QStringLiteral("message: ") + QString::fromStdU16String(request.text));
    if (!yesNo) return ui::MessageAnswer::Ok;
    return qEnvironmentVariable("KESTRUNE_TEST_PROMPTS") == QStringLiteral("no") ? ui::MessageAnswer::No
                                                                                : ui::MessageAnswer::Yes;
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
  if (!yesNo) return ui::MessageAnswer::Ok;
  return answer == QMessageBox::Yes ? ui::MessageAnswer::Yes : ui::MessageAnswer::No;
}
