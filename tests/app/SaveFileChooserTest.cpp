// The save-file chooser on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <functional>

#include "QtTestApp.h"
#include "app/SaveFileChooser.h"
#include "support/Layers.h"

namespace {

// This is the default request for Choose: one filter, with "txt" as the extension added to bare
// names.
ui::SaveFileRequest LogRequest() {
  ui::SaveFileRequest request;
  request.filterName = u"Text Files (*.TXT)";
  request.filterPattern = u"*.txt";
  request.defaultExtension = u"txt";
  return request;
}

// Runs the chooser; script gets its dialog once it is up. A script that leaves it open has it
// cancelled.
int Choose(SaveFileChooser& chooser, const std::function<void(QFileDialog*)>& script,
           const ui::SaveFileRequest& request = LogRequest()) {
  // chooser.Choose blocks in the dialog's modal loop, so this zero-delay timer only fires once
  // that loop runs events, with the dialog up.
  QTimer::singleShot(0, [&] {
    auto* dialog = ModalWindowAs<QFileDialog>();
    if (!dialog) return;
    script(dialog);
    // Rejecting a dialog the script left open ends the modal loop, so Choose returns instead of
    // waiting forever.
    if (dialog->isVisible()) dialog->reject();
  });
  return chooser.Choose(request);
}

// Types a name into the dialog and presses its Save button.
void SaveAs(QFileDialog* dialog, const QString& folder, const QString& name) {
  dialog->setDirectory(folder);
  // This is the file-name field of Qt's own widget-based dialog.
  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
  // accept() runs the dialog's checks as pressing Save would, including the default suffix and the
  // overwrite question.
  static_cast<QDialog*>(dialog)->accept();
}

TEST(SaveFileChooser, AsksForATextFileWithTheRequestsFilterAndNothingElse) {
  TestApplication();
  SaveFileChooser chooser;
  Choose(chooser, [](QFileDialog* dialog) {
    EXPECT_EQ(dialog->parentWidget(), nullptr);  // no owner window
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
    ASSERT_EQ(dialog->nameFilters().size(), 1);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("Text Files (*.TXT)"));
  });
}

TEST(SaveFileChooser, CancelGivesZeroAndEmptyNames) {
  TestApplication();
  QTemporaryDir folder;
  SaveFileChooser chooser;
  // A successful choice comes first, so that the cancel below has an earlier name to clear.
  ASSERT_NE(Choose(chooser, [&](QFileDialog* dialog) { SaveAs(dialog, folder.path(), QStringLiteral("run.txt")); }), 0);
  EXPECT_FALSE(chooser.FileName().empty());
  // A later cancel leaves nothing of the earlier choice.
  EXPECT_EQ(Choose(chooser, [](QFileDialog* dialog) { dialog->reject(); }), 0);
  EXPECT_TRUE(chooser.FileName().empty());
  EXPECT_TRUE(chooser.FileTitle().empty());
}

TEST(SaveFileChooser, ANameWithoutExtensionGetsTheDefaultOne) {
  TestApplication();
  QTemporaryDir folder;
  SaveFileChooser chooser;
  EXPECT_NE(
      Choose(chooser, [&](QFileDialog* dialog) { SaveAs(dialog, folder.path(), QStringLiteral("recovery log")); }), 0);
  // "recovery log" has no extension, so the default suffix gives "recovery log.txt" inside the
  // folder.
  EXPECT_EQ(QString::fromStdU16String(chooser.FileName()), folder.filePath(QStringLiteral("recovery log.txt")));
  EXPECT_EQ(chooser.FileTitle(), u"recovery log.txt");
  // A name with an extension keeps it.
  EXPECT_NE(Choose(chooser, [&](QFileDialog* dialog) { SaveAs(dialog, folder.path(), QStringLiteral("run.log")); }), 0);
  EXPECT_EQ(chooser.FileTitle(), u"run.log");
}

TEST(SaveFileChooser, AnExistingFileIsReplacedOnlyAfterAsking) {
  TestApplication();
  QTemporaryDir folder;
  {
    // This creates an empty file, which is closed when the block ends, so that "old" plus the
    // default suffix names an existing file.
    QFile existing(folder.filePath(QStringLiteral("old.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  SaveFileChooser chooser;
  int questions = 0;
  const int chosen = Choose(chooser, [&](QFileDialog* dialog) {
    // The first answer is No: the chooser stays open. The second is Yes.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      // The click is queued before SaveAs because accept() opens the overwrite message box in its
      // own modal loop, which then runs this timer.
      QTimer::singleShot(0, [&questions, answer] {
        auto* box = ModalWindowAs<QMessageBox>();
        if (!box) return;
        ++questions;
        box->button(answer)->click();
      });
      SaveAs(dialog, folder.path(), QStringLiteral("old"));
      // After No the chooser stays up for the second attempt; after Yes it closes.
      EXPECT_EQ(dialog->isVisible(), answer == QMessageBox::No);
    }
  });
  EXPECT_EQ(questions, 2);
  EXPECT_NE(chosen, 0);
  EXPECT_EQ(QString::fromStdU16String(chooser.FileName()), folder.filePath(QStringLiteral("old.txt")));
}

}  // namespace
