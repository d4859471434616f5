/*
 * Builds the file settings window on demand and runs it modally. RunModal makes a fresh
 * ShellDialog, CreateControls places and wires the controls in dialog units, OnInitDialog fills
 * the lists and sets every control from the initial choices, and exec then blocks until the window
 * is accepted or rejected. OK never ends the run by itself: it calls the handler given to
 * RunModal, which reads the choices through the accessors, may call ShowMessage, and ends the run
 * with EndOk. Once the run ends the window and its child controls are destroyed, so the QPointer
 * members turn null and the accessors return empty, -1 or false.
 */
#include "app/CBrantelFileSettingsDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>

#include "app/FileFilters.h"
#include "app/Icons.h"
#include "app/QtPrompts.h"
#include "app/ShellDialog.h"
#include "platform/ui/Product.h"

namespace {

constexpr char kModeHelp[] =
    "Select Standard Mode to get data from MS Access file in case of minor corruption or Select Advanced mode if "
    "standard mode is not showing corrupt data.";
constexpr char kVersionHelp[] =
    "Select \"Auto-Detect\" option if you do not know the version of selected MS Access file,select \"Access 97\" to "
    "treat selected MS Access file as Access 97(JET3) database or select \"Access(2000-2010) to treat selected MS "
    "Access file as Access(2000-2010)(JET4) database. ";
constexpr char kSystemTablesHelp[] = "Select this option to show system tables data during recovery process.";
constexpr char kDeletedRecordsHelp[] = "Select this option to show Deleted records during recovery process.";

}  // namespace

CBrantelFileSettingsDlg::CBrantelFileSettingsDlg(QWidget* parent) : m_parent(parent) {}

CBrantelFileSettingsDlg::~CBrantelFileSettingsDlg() = default;

// Any id other than the four info buttons gives an empty text.
QString CBrantelFileSettingsDlg::HelpText(int infoButtonId) {
  switch (infoButtonId) {
    case IDC_MODE_INFO: return QString::fromLatin1(kModeHelp);
    case IDC_VERSION_INFO: return QString::fromLatin1(kVersionHelp);
    case IDC_SYSTEM_TABLES_INFO: return QString::fromLatin1(kSystemTablesHelp);
    case IDC_DELETED_RECORDS_INFO: return QString::fromLatin1(kDeletedRecordsHelp);
    default: return QString();
  }
}

controller::FileSettingsDialog::Result CBrantelFileSettingsDlg::RunModal(const OkHandler& onOk) {
  if (m_window) return Result::Cancel;  // already running: a second run would share its controls
  // m_parent is a QPointer, so a parent destroyed since construction counts as none and the active
  // window is used instead.
  QWidget* owner = m_parent ? m_parent.data() : QApplication::activeWindow();
  m_window = std::make_unique<ShellDialog>(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Only a pointer to the caller's handler is kept; it stays valid because the handler outlives
  // this call, and it is cleared before returning so that no later click can reach it.
  m_onOk = &onOk;
  CreateControls();
  OnInitDialog();
  // exec runs a nested event loop; Accepted comes only through EndOk, while Cancel and the close
  // button both give Rejected.
  const int result = m_window->exec();
  m_onOk = nullptr;
  // Deleting the window deletes its child controls with it, which nulls every QPointer member and
  // so makes a later RunModal start again from scratch.
  m_window.reset();
  return result == QDialog::Accepted ? Result::Ok : Result::Cancel;
}

void CBrantelFileSettingsDlg::CreateControls() {
  ShellDialog& dialog = *m_window;
  dialog.setObjectName(QStringLiteral("fileSettingsDialog"));
  dialog.setWindowTitle(QStringLiteral("Select File Path"));
  dialog.setModal(true);
  dialog.setFixedSize(dialog.DialogUnits(0, 0, 395, 146).size());

  // Converts dialog units to pixels through the dialog's DialogUnits, so the layout scales with
  // the dialog's font.
  const auto place = [&dialog](QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(dialog.DialogUnits(x, y, width, height));
    control->setContextMenuPolicy(Qt::NoContextMenu);
  };
  // The id is captured by value, so each button's click passes its own id to OnInfoButton.
  const auto infoButton = [&](int id, int x, int y) {
    auto* button = new QToolButton(&dialog);
    button->setObjectName(QStringLiteral("info%1").arg(id));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    place(button, x, y, 16, 16);
    QObject::connect(button, &QToolButton::clicked, button, [this, id] { OnInfoButton(id); });
    return button;
  };
  const auto label = [&](const char* text, int x, int y, int width, int height) {
    auto* control = new QLabel(QString::fromLatin1(text), &dialog);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(control, x, y, width, height);
    // A label never clips its text.
    control->resize(qMax(control->width(), control->sizeHint().width()), control->height());
  };

  // In the order of the layout.
  m_browseButton = new QPushButton(QStringLiteral("..."), &dialog);
  m_browseButton->setObjectName(QStringLiteral("browse"));
  m_browseButton->setAutoDefault(false);
  place(m_browseButton, 359, 20, 20, 16);
  // The button is the connection's context object, so the connection is dropped when the button is
  // destroyed with the window.
  QObject::connect(m_browseButton, &QPushButton::clicked, m_browseButton, [this] { OnBrowseButton(); });
  m_pathEdit = new QLineEdit(&dialog);
  m_pathEdit->setObjectName(QStringLiteral("filePath"));
  place(m_pathEdit, 97, 21, 257, 15);
  m_okButton = new QPushButton(QStringLiteral("OK"), &dialog);
  m_okButton->setObjectName(QStringLiteral("ok"));
  m_okButton->setDefault(true);
  place(m_okButton, 139, 127, 50, 16);
  QObject::connect(m_okButton, &QPushButton::clicked, m_okButton, [this] { OnOkButton(); });
  m_cancelButton = new QPushButton(QStringLiteral("Cancel"), &dialog);
  m_cancelButton->setObjectName(QStringLiteral("cancel"));
  m_cancelButton->setAutoDefault(false);
  place(m_cancelButton, 194, 127, 50, 16);
  QObject::connect(m_cancelButton, &QPushButton::clicked, m_cancelButton, [this] { OnCancelButton(); });
  auto* group = new QGroupBox(QStringLiteral("File settings"), &dialog);
  place(group, 7, 9, 380, 112);
  label("Select file for recovery:", 15, 24, 76, 8);
  m_showSystemTablesCheck = new QCheckBox(QStringLiteral("Show System Tables"), &dialog);
  m_showSystemTablesCheck->setObjectName(QStringLiteral("showSystemTables"));
  place(m_showSystemTablesCheck, 97, 84, 81, 10);
  m_showDeletedRecordsCheck = new QCheckBox(QStringLiteral("Show Deleted Records"), &dialog);
  m_showDeletedRecordsCheck->setObjectName(QStringLiteral("showDeletedRecords"));
  place(m_showDeletedRecordsCheck, 97, 104, 88, 10);
  m_systemTablesInfoButton = infoButton(IDC_SYSTEM_TABLES_INFO, 212, 82);
  m_deletedRecordsInfoButton = infoButton(IDC_DELETED_RECORDS_INFO, 212, 102);
  m_modeInfoButton = infoButton(IDC_MODE_INFO, 212, 42);
  m_versionInfoButton = infoButton(IDC_VERSION_INFO, 212, 62);
  m_versionCombo = new QComboBox(&dialog);
  m_versionCombo->setObjectName(QStringLiteral("fileVersion"));
  place(m_versionCombo, 97, 63, 109, 12);
  m_modeCombo = new QComboBox(&dialog);
  m_modeCombo->setObjectName(QStringLiteral("recoveryMode"));
  place(m_modeCombo, 97, 43, 109, 12);
  label("Select file version:", 15, 66, 60, 8);
  label("Select Recovery Mode:", 15, 45, 75, 8);

  // The check boxes and drop-down lists take the height their font needs, centred on their
  // place; the group box lies under everything so that it takes no clicks from the controls.
  for (QWidget* control : std::initializer_list<QWidget*>{m_showSystemTablesCheck, m_showDeletedRecordsCheck,
                                                          m_versionCombo, m_modeCombo, m_pathEdit}) {
    // For example, a control placed at y 100 with height 12 has centre y 105; with a size hint of
    // 20 it becomes 20 high with its top at 95, keeping the same centre.
    const QRect place = control->geometry();
    const int height = qMax(place.height(), control->sizeHint().height());
    control->setGeometry(place.x(), place.center().y() - height / 2, qMax(place.width(), control->sizeHint().width()),
                         height);
  }
  group->lower();

  // Tab goes top to bottom, left to right: the path and its browse button, each choice and its
  // info button, then OK and Cancel.
  QWidget* const order[] = {m_pathEdit,
                            m_browseButton,
                            m_modeCombo,
                            m_modeInfoButton,
                            m_versionCombo,
                            m_versionInfoButton,
                            m_showSystemTablesCheck,
                            m_systemTablesInfoButton,
                            m_showDeletedRecordsCheck,
                            m_deletedRecordsInfoButton,
                            m_okButton,
                            m_cancelButton};
  // Chains the list pairwise, each call putting order[i] right after order[i-1].
  for (std::size_t i = 1; i < std::size(order); ++i) {
    QWidget::setTabOrder(order[i - 1], order[i]);
  }
}

void CBrantelFileSettingsDlg::OnInitDialog() {
  // Items are inserted at the indexes named by the constants, so currentIndex reads back as the
  // same constant; any initial mode other than Advanced Mode becomes Standard Mode.
  m_modeCombo->insertItem(kStandardMode, QStringLiteral("Standard Mode"));
  m_modeCombo->insertItem(kAdvancedMode, QStringLiteral("Advanced Mode"));
  m_modeCombo->setCurrentIndex(m_initial.mode == kAdvancedMode ? kAdvancedMode : kStandardMode);
  m_versionCombo->insertItem(kAutoDetect, QStringLiteral("Auto Detect"));
  m_versionCombo->insertItem(kAccess97, QStringLiteral("Access 97"));
  m_versionCombo->insertItem(kAccess2000To2010, QStringLiteral("Access(2000-2010)"));
  // An initial version that names neither Access 97 nor Access(2000-2010), such as -1, falls back
  // to Auto Detect.
  m_versionCombo->setCurrentIndex(
      m_initial.version == kAccess97 || m_initial.version == kAccess2000To2010 ? m_initial.version : kAutoDetect);
  const QIcon info = IconFromSvg(QStringLiteral(":/icons/info.svg"));
  // The four info buttons share one icon; their help text appears as a tool tip on hover.
  for (int id : {IDC_MODE_INFO, IDC_VERSION_INFO, IDC_SYSTEM_TABLES_INFO, IDC_DELETED_RECORDS_INFO}) {
    InfoButton(id)->setIcon(info);
    InfoButton(id)->setIconSize(QSize(16, 16));
    InfoButton(id)->setToolTip(HelpText(id));
  }
  m_showDeletedRecordsCheck->setChecked(m_initial.showDeletedRecords);
  m_showSystemTablesCheck->setChecked(m_initial.showSystemTables);
  m_pathEdit->setText(QString::fromStdU16String(m_initial.path));
  // The first control in the tab order.
  m_pathEdit->setFocus();
}

QToolButton* CBrantelFileSettingsDlg::InfoButton(int id) const {
  switch (id) {
    case IDC_MODE_INFO: return m_modeInfoButton;
    case IDC_VERSION_INFO: return m_versionInfoButton;
    case IDC_SYSTEM_TABLES_INFO: return m_systemTablesInfoButton;
    case IDC_DELETED_RECORDS_INFO: return m_deletedRecordsInfoButton;
    default: return nullptr;
  }
}

void CBrantelFileSettingsDlg::OnInfoButton(int id) {
  // A click only sets the tool tip again; an id with no button does nothing.
  if (QToolButton* button = InfoButton(id)) button->setToolTip(HelpText(id));
}

void CBrantelFileSettingsDlg::OnBrowseButton() {
  // The wait cursor covers only building the browser and is restored before exec, so it is not
  // shown while the user chooses a file.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QFileDialog browser(m_window.get());
  browser.setAcceptMode(QFileDialog::AcceptOpen);
  browser.setFileMode(QFileDialog::ExistingFile);
  SetFileFilter(browser, QString::fromLatin1(kBrowseFilterText), QString::fromLatin1(kBrowseFilterPatterns));
  QApplication::restoreOverrideCursor();
  // The path edit may go with the window while the browser runs (the dialog closed under it).
  if (browser.exec() == QDialog::Accepted && !browser.selectedFiles().isEmpty() && m_pathEdit) {
    // ExistingFile mode lets only one file be chosen, so the first entry is the choice.
    m_pathEdit->setText(browser.selectedFiles().front());
  }
}

void CBrantelFileSettingsDlg::OnOkButton() {
  // Does nothing outside a run or with an empty handler; the handler receives this dialog so that
  // it can read the choices and decide whether to call EndOk.
  if (m_onOk && *m_onOk) (*m_onOk)(*this);
}

// Rejecting ends exec with Rejected, which RunModal reports as Cancel.
void CBrantelFileSettingsDlg::OnCancelButton() { m_window->reject(); }

QDialog* CBrantelFileSettingsDlg::Window() const { return m_window.get(); }

std::u16string CBrantelFileSettingsDlg::PathText() const {
  // Empty when no run is active.
  return m_pathEdit ? m_pathEdit->text().toStdU16String() : std::u16string();
}

// -1 when no run is active; otherwise the index, which equals the mode constant.
int CBrantelFileSettingsDlg::RecoveryModeSelection() const { return m_modeCombo ? m_modeCombo->currentIndex() : -1; }

int CBrantelFileSettingsDlg::FileVersionSelection() const {
  // -1 when no run is active; otherwise the index, which equals the version constant.
  return m_versionCombo ? m_versionCombo->currentIndex() : -1;
}

bool CBrantelFileSettingsDlg::ShowDeletedRecordsChecked() const {
  // False both when unchecked and when no run is active.
  return m_showDeletedRecordsCheck && m_showDeletedRecordsCheck->isChecked();
}

bool CBrantelFileSettingsDlg::ShowSystemTablesChecked() const {
  return m_showSystemTablesCheck && m_showSystemTablesCheck->isChecked();
}

void CBrantelFileSettingsDlg::ShowMessage(const std::u16string& text) {
  ui::MessageRequest request;
  request.text = text;
  request.caption = std::u16string(ui::kProductTitle);
  // The message box is owned by the running window; outside a run the owner passed is null.
  ShowMessageBox(m_window.get(), request);
}

void CBrantelFileSettingsDlg::EndOk() {
  // Outside a run there is no window, so the call does nothing.
  if (m_window) m_window->accept();
}
