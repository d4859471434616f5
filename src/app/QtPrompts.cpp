#include "app/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/QtUiBridge.h"

QtPrompts::QtPrompts(ui::Dispatcher& dispatcher, QWidget* frame) : m_dispatcher(dispatcher), m_frame(frame) {}

ui::MessageAnswer QtPrompts::ShowMessage(const ui::MessageRequest& request) {
  return RunOnUi(m_dispatcher, [&] {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
      case ui::MessageIcon::None: icon = QMessageBox::NoIcon; break;
      case ui::MessageIcon::Information: icon = QMessageBox::Information; break;
      case ui::MessageIcon::Question: icon = QMessageBox::Question; break;
      case ui::MessageIcon::Warning: icon = QMessageBox::Warning; break;
    }
    const bool yesNo = request.buttons == ui::MessageButtons::YesNo;
    QMessageBox box(icon, QString::fromStdU16String(request.caption), QString::fromStdU16String(request.text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    request.owner == ui::MessageOwner::Frame ? m_frame : nullptr);
    box.setContextMenuPolicy(Qt::NoContextMenu);
    const int answer = box.exec();
    if (!yesNo) return ui::MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? ui::MessageAnswer::Yes : ui::MessageAnswer::No;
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
    QFileDialog dialog(m_frame, QString::fromStdU16String(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdU16String(request.filterName) + QStringLiteral(" (") +
                         QString::fromStdU16String(request.filterPattern) + QStringLiteral(")"));
    dialog.setDefaultSuffix(QString::fromStdU16String(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::u16string();
    return dialog.selectedFiles().front().toStdU16String();
  });
}
