/*
 * Runs a modal Qt save dialog for one request and keeps the chosen full path and its bare file
 * name. Both are cleared first, so a cancel or an empty selection leaves them empty and returns 0.
 */
#include "app/SaveFileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/FileFilters.h"

int SaveFileChooser::Choose(const ui::SaveFileRequest& request) {
  m_fileName.clear();
  m_fileTitle.clear();
  QFileDialog dialog(nullptr, QString::fromStdU16String(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  SetFileFilter(dialog, QString::fromStdU16String(request.filterName),
                QString::fromStdU16String(request.filterPattern));
  dialog.setDefaultSuffix(QString::fromStdU16String(request.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  // Only the first selected file is kept.
  const QString path = dialog.selectedFiles().front();
  m_fileName = path.toStdU16String();
  m_fileTitle = QFileInfo(path).fileName().toStdU16String();
  return 1;
}
