#include "app/CHarrowgateApp.h"

#include <QApplication>
#include <QChar>
#include <QSettings>
#include <QStringView>

#include "app/QtPrompts.h"
#include "app/TestScript.h"
#include "platform/ui/Product.h"

CHarrowgateApp::CHarrowgateApp(SingleInstanceGuard& instanceGuard, CBrantelFileSettingsDlg& fileSettingsDialog)
    : m_instanceGuard(instanceGuard), m_fileSettingsDialog(fileSettingsDialog) {}

CHarrowgateApp::~CHarrowgateApp() { ExitInstance(); }

bool CHarrowgateApp::InitInstance() {
  const QString title = QString::fromStdU16String(std::u16string(ui::kProductTitle));
  // The settings: an INI file under the user's configuration folder, in the organisation's
  // folder, named after the product title.
  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
  QCoreApplication::setApplicationName(title);
  QSettings::setDefaultFormat(QSettings::IniFormat);

  if (m_instanceGuard.IsAnotherInstanceRunning()) {
    ui::MessageRequest request;
    request.text = QString::fromLatin1(kAnotherInstanceText).toStdU16String();
    request.caption = title.toStdU16String();
    request.icon = ui::MessageIcon::Information;
    request.owner = ui::MessageOwner::None;
    ShowMessageBox(nullptr, request);
    return false;
  }

  m_document = std::make_unique<CHarrowgateDoc>();
  m_mainFrame = std::make_unique<CMainFrame>(*this);
  m_mainFrame->SetFileSettingsDialog(&m_fileSettingsDialog);
  m_applicationLook = m_mainFrame->ApplicationLook();

  m_mainFrame->show();
  m_mainFrame->update();
  m_mainFrame->showMaximized();
  if (TestPromptsActive()) TestPromptsReport(QStringLiteral("main window shown"));
  StartTestScript(*m_mainFrame);
  return true;
}

void CHarrowgateApp::ExitInstance() {
  m_mainFrame.reset();
  m_document.reset();
}

std::u16string CHarrowgateApp::UpperCaseFileName(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) return std::u16string();
  // Character by character (each character's simple upper case, a surrogate pair counting as
  // one character), so that the name neither grows nor shrinks as a whole-text mapping would
  // ("ß" stays one character).
  QString name;
  for (const char32_t c : QStringView(path).mid(static_cast<qsizetype>(slash + 1)).toUcs4()) {
    const char32_t upper = QChar::toUpper(c);
    if (QChar::requiresSurrogates(upper)) {
      name += QChar(QChar::highSurrogate(upper));
      name += QChar(QChar::lowSurrogate(upper));
    } else {
      name += QChar(static_cast<char16_t>(upper));
    }
  }
  return name.toStdU16String();
}
