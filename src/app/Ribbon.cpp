/*
 * Builds the ribbon as a tab widget with the application button in its top-left corner and one tab
 * holding a single panel. The panel's buttons come from kCommands, in the table's order. Each
 * click calls onCommand with that row's id. Each button is also recorded by id in m_buttons and in
 * order in m_order, which Button and CommandIds read later. SetCommandEnabled and IsCommandEnabled
 * act only on ids found in that map.
 */
#include "app/Ribbon.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "platform/ui/Product.h"

namespace {

// One button of the panel: the id handed to onCommand, the button text, an icon resource path, the
// tool tip, and a key sequence in text form, or null for no shortcut.
struct RibbonCommand {
  int id;
  const char* label;
  const char* icon;
  const char* toolTip;
  const char* shortcut;  // shown after the tool tip
};

// The table order is the left-to-right button order and the order CommandIds reports; a repeated
// id would leave only its last button in m_buttons.
constexpr RibbonCommand kCommands[] = {
    {ui::ID_OPEN_FILE, "Open", ":/icons/open.svg", "Select file to recover.", "Ctrl+O"},
    {ui::ID_STOP_PROCESS, "Stop", ":/icons/stop.svg", "Stop the process.", "Esc"},
    {ui::ID_SAVE_DATA, "Save", ":/icons/save.svg", "Save recovered data.", "Ctrl+S"},
    {ui::ID_SAVE_LOG, "Log", ":/icons/log.svg", "Save log file for the recovery process.", "Ctrl+L"},
    {ui::ID_HELP_PAGE, "Help", ":/icons/help.svg", "Help", "F1"},
    {ui::ID_ABOUT, "About", ":/icons/about.svg", "About", nullptr},
};

}  // namespace

Ribbon::Ribbon(QWidget* parent, std::function<void(int)> onCommand) : QTabWidget(parent) {
  const QString productName = QString::fromStdU16String(std::u16string(ui::kProductName));
  setObjectName(QStringLiteral("ribbon"));
  setContextMenuPolicy(Qt::NoContextMenu);
  setDocumentMode(true);

  // The application button, at the left of the category tabs; it has no menu.
  m_mainButton = new QToolButton(this);
  m_mainButton->setObjectName(QStringLiteral("applicationButton"));
  m_mainButton->setIcon(IconFromSvg(QStringLiteral(":/icons/kestrune.svg")));
  m_mainButton->setAutoRaise(true);
  m_mainButton->setToolTip(productName);
  m_mainButton->setContextMenuPolicy(Qt::NoContextMenu);
  setCornerWidget(m_mainButton, Qt::TopLeftCorner);

  auto* category = new QWidget(this);
  category->setObjectName(QStringLiteral("ribbonCategory"));
  category->setContextMenuPolicy(Qt::NoContextMenu);
  auto* categoryLayout = new QHBoxLayout(category);
  categoryLayout->setContentsMargins(4, 4, 4, 2);

  m_panel = new QWidget(category);
  m_panel->setObjectName(QStringLiteral("ribbonPanel"));
  m_panel->setContextMenuPolicy(Qt::NoContextMenu);
  auto* panelLayout = new QVBoxLayout(m_panel);
  panelLayout->setContentsMargins(6, 2, 6, 2);
  panelLayout->setSpacing(0);
  auto* buttonRow = new QHBoxLayout();
  buttonRow->setSpacing(2);
  for (const RibbonCommand& command : kCommands) {
    auto* button = new QToolButton(m_panel);
    button->setText(QString::fromLatin1(command.label));
    // The key reaches the button while the main window is active and the button enabled (Stop
    // only while work runs); the tool tip names it.
    QString toolTip = QString::fromLatin1(command.toolTip);
    if (command.shortcut) {
      const QKeySequence keys(QString::fromLatin1(command.shortcut));
      button->setShortcut(keys);
      // The key is appended in the platform's native spelling, so the Save tip reads "Save
      // recovered data. (Ctrl+S)" where that spelling is Ctrl+S.
      toolTip += QStringLiteral(" (%1)").arg(keys.toString(QKeySequence::NativeText));
    }
    button->setToolTip(toolTip);
    button->setIcon(IconFromSvg(QString::fromLatin1(command.icon)));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumSize(52, 62);
    button->setContextMenuPolicy(Qt::NoContextMenu);
    const int id = command.id;
    // The button is the connection's context object, so the connection goes with the button; each
    // lambda holds its own copy of onCommand and the id.
    connect(button, &QToolButton::clicked, button, [onCommand, id] { onCommand(id); });
    buttonRow->addWidget(button);
    m_buttons.insert(id, button);
    m_order.append(id);
  }
  panelLayout->addLayout(buttonRow);
  auto* panelName = new QLabel(productName, m_panel);
  panelName->setObjectName(QStringLiteral("ribbonPanelName"));
  panelName->setAlignment(Qt::AlignCenter);
  panelName->setContextMenuPolicy(Qt::NoContextMenu);
  panelLayout->addWidget(panelName);

  categoryLayout->addWidget(m_panel);
  // The stretch keeps the panel at its own width at the left of the tab rather than spread across
  // it.
  categoryLayout->addStretch(1);
  addTab(category, productName);
  tabBar()->setContextMenuPolicy(Qt::NoContextMenu);
  // The application button stands square in the row of the category tabs.
  const int side = tabBar()->sizeHint().height() + 4;
  // For example, a tab bar whose hint is 24 px high gives a 28 px square button with a 22 px icon.
  m_mainButton->setFixedSize(side, side);
  m_mainButton->setIconSize(QSize(side - 6, side - 6));

  // The selectors match the object names set above; the rules for tabs and the pane are limited to
  // #ribbon, so other tab widgets keep their own look.
  setStyleSheet(
      QStringLiteral("QTabWidget#ribbon QTabBar::tab { padding: 6px 16px; }"
                     "QTabWidget#ribbon::pane { border-top: 1px solid #a9b8cc; background: #f4f7fb; }"
                     "QWidget#ribbonCategory { background: #f4f7fb; }"
                     "QWidget#ribbonPanel { border: 1px solid #c5d2e3; border-radius: 3px; background: #fbfcfe; }"
                     "QLabel#ribbonPanelName { color: #44546a; padding-top: 2px; }"));
}

void Ribbon::SetCommandEnabled(int id, bool enabled) {
  // An id with no button is ignored.
  if (QToolButton* button = Button(id)) button->setEnabled(enabled);
}

bool Ribbon::IsCommandEnabled(int id) const {
  QToolButton* button = Button(id);
  // An id with no button reads as disabled.
  return button && button->isEnabled();
}
