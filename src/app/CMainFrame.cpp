#include "app/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CBrantelAboutDlg.h"
#include "app/CSplashScreenEx.h"
#include "app/Icons.h"
#include "app/ProductLinks.h"
#include "platform/ui/Product.h"

namespace {

QString ProductName() { return QString::fromStdU16String(std::u16string(ui::kProductName)); }
QString ProductTitle() { return QString::fromStdU16String(std::u16string(ui::kProductTitle)); }

}  // namespace

CMainFrame::CMainFrame(controller::RecoveryAppState& app, QWidget* parent) : QMainWindow(parent) {
  EnsureResources();
  setWindowTitle(ProductTitle());
  setWindowIcon(IconFromSvg(QStringLiteral(":/icons/kestrune.svg")));
  setContextMenuPolicy(Qt::NoContextMenu);
  m_applicationLook = QSettings().value(QString::fromLatin1(kApplicationLookKey), kDefaultApplicationLook).toInt();

  // The view: its content window holds the record grid and the SQL text box.
  m_view = new CHarrowgateView(this);
  setCentralWidget(m_view);
  m_contentPanel = m_view->GetContentWindow();

  // The splash: it shows while the window is built and goes by itself.
  auto* splash = new CSplashScreenEx();
  splash->CreateSplash(
      this, QString(), CSplashScreenEx::kDefaultTimeoutMs,
      CSplashScreenEx::kFadeIn | CSplashScreenEx::kFadeOut | CSplashScreenEx::kDropShadow | CSplashScreenEx::kCenter);
  splash->LoadPicture(QStringLiteral(":/pictures/splash.svg"), 255, 0, 255);
  splash->ShowSplash();

  OnSelectLook(m_applicationLook);

  // The ribbon and, under it across the whole width, the caption bar.
  auto* top = new QWidget(this);
  top->setContextMenuPolicy(Qt::NoContextMenu);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  m_ribbonBar = new Ribbon(top, [this](int id) { OnCommand(id); });
  topLayout->addWidget(m_ribbonBar);
  topLayout->addWidget(CreateCaptionBar());
  setMenuWidget(top);

  CreateStatusBar();
  CreatePanes();

  m_treeControl =
      std::make_unique<QtObjectTree>(m_bridge, m_objectTree, IconFromSvg(QStringLiteral(":/icons/object.svg")));
  m_gridControl = std::make_unique<QtRecordGrid>(m_bridge, m_bridge.Context(), m_contentPanel->RecordGrid());
  m_sqlControl = std::make_unique<QtSqlTextBox>(m_bridge, m_contentPanel->SqlText());
  m_logControl = std::make_unique<QtLogList>(m_bridge, m_logList);
  m_progressControl = std::make_unique<QtProgressBar>(m_bridge, m_progress);
  m_captionControl = std::make_unique<QtCaptionBar>(m_bridge, m_captionBar);
  m_prompts = std::make_unique<QtPrompts>(m_bridge, this);
  m_recovery = std::make_unique<controller::RecoveryFrame>(app, *this);

  // The caption bar shows the product name until the first status text.
  m_recovery->SetStatusText(ProductName().toStdU16String());
  m_recovery->SendMessage(controller::WM_SHOW_STATUS_TEXT, 0, 0);
  m_progressControl->Show(false);

  m_onClosing = [] { QCoreApplication::exit(16); };
  for (QWidget* widget : findChildren<QWidget*>()) widget->setContextMenuPolicy(Qt::NoContextMenu);
  qApp->installEventFilter(this);
  // The restored size: as before, but never larger than the screen's free area.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1280, 800);
  resize(std::min(1280, room.width() * 9 / 10), std::min(800, room.height() * 9 / 10));
  m_treeShare = 260.0 / width();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The tree pane keeps its share of the width, so that a narrow window still leaves the grid
  // room; a width the user gave the pane by dragging becomes its new share.
  if (event->oldSize().width() > 0 && event->size().width() != event->oldSize().width()) {
    const int tree = std::max(120, static_cast<int>(m_treeShare * width()));
    resizeDocks({m_fileView}, {tree}, Qt::Horizontal);
  }
}

bool CMainFrame::event(QEvent* event) {
  // A drag of the splitter between the tree and the view ends with a release.
  if (event->type() == QEvent::MouseButtonRelease && width() > 0 && m_fileView) {
    m_treeShare = static_cast<double>(m_fileView->width()) / width();
  }
  return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
  // Closing is refused while a worker exists; a window torn down otherwise (the application
  // ending under it) asks its worker to stop and lets it finish its calls on this thread.
  if (m_recovery->WorkerExists()) {
    m_recovery->RequestStop();
    m_recovery->SetProcessRunning(0);
    while (m_recovery->WorkerExists()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // The recovery state goes first: it detaches itself from the tree.
  m_recovery.reset();
}

QWidget* CMainFrame::CreateCaptionBar() {
  m_captionBar = new QLabel(this);
  m_captionBar->setObjectName(QStringLiteral("captionBar"));
  m_captionBar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_captionBar->setTextFormat(Qt::PlainText);
  m_captionBar->setMinimumHeight(24);
  m_captionBar->setContentsMargins(8, 2, 8, 2);
  m_captionBar->setContextMenuPolicy(Qt::NoContextMenu);
  m_captionBar->setStyleSheet(
      QStringLiteral("QLabel#captionBar { background: #e3eaf4; border-top: 1px solid #c5d2e3;"
                     " border-bottom: 1px solid #c5d2e3; color: #1e2b3c; }"));
  return m_captionBar;
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setContextMenuPolicy(Qt::NoContextMenu);
  bar->setSizeGripEnabled(false);
  m_statusPane = new QLabel(ProductTitle(), bar);
  m_statusPane->setObjectName(QStringLiteral("statusPane"));
  m_statusPane->setFixedWidth(262);
  m_statusPane->setContextMenuPolicy(Qt::NoContextMenu);
  bar->addWidget(m_statusPane);
  m_progress = new QProgressBar(bar);
  m_progress->setObjectName(QStringLiteral("progress"));
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(17);
  m_progress->setContextMenuPolicy(Qt::NoContextMenu);
  bar->addWidget(m_progress, 1);
  auto* rightMargin = new QWidget(bar);
  rightMargin->setFixedWidth(250);
  rightMargin->setContextMenuPolicy(Qt::NoContextMenu);
  bar->addPermanentWidget(rightMargin);
}

void CMainFrame::CreatePanes() {
  // The "Folder List" pane: a title without buttons, docked left, neither floating, closing nor
  // hiding; it can be resized. The tree sits 1 pixel inside a shadow-coloured frame.
  m_fileView = new QDockWidget(QStringLiteral("Folder List"), this);
  m_fileView->setObjectName(QStringLiteral("folderListPane"));
  m_fileView->setFeatures(QDockWidget::NoDockWidgetFeatures);
  m_fileView->setAllowedAreas(Qt::LeftDockWidgetArea);
  m_fileView->setContextMenuPolicy(Qt::NoContextMenu);
  auto* body = new QWidget(m_fileView);
  body->setObjectName(QStringLiteral("folderListBody"));
  body->setContextMenuPolicy(Qt::NoContextMenu);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(1, 1, 1, 1);
  m_objectTree = new ObjectTreeWidget(body);
  m_objectTree->setObjectName(QStringLiteral("objectTree"));
  m_objectTree->setFrameShape(QFrame::Box);
  m_objectTree->setFrameShadow(QFrame::Plain);
  bodyLayout->addWidget(m_objectTree);
  m_fileView->setWidget(body);
  addDockWidget(Qt::LeftDockWidgetArea, m_fileView);

  // The log pane: docked at the bottom with no title bar.
  m_outputWnd = new QDockWidget(QStringLiteral(" "), this);
  m_outputWnd->setObjectName(QStringLiteral("logPane"));
  m_outputWnd->setFeatures(QDockWidget::NoDockWidgetFeatures);
  m_outputWnd->setAllowedAreas(Qt::AllDockWidgetAreas);
  m_outputWnd->setContextMenuPolicy(Qt::NoContextMenu);
  auto* noTitle = new QWidget(m_outputWnd);
  noTitle->setContextMenuPolicy(Qt::NoContextMenu);
  m_outputWnd->setTitleBarWidget(noTitle);
  m_outputWnd->setWindowIcon(IconFromSvg(QStringLiteral(":/icons/log.svg")));
  m_logList = new QListWidget(m_outputWnd);
  m_logList->setObjectName(QStringLiteral("logList"));
  m_logList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_logList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_logList->setUniformItemSizes(true);
  m_logList->setContextMenuPolicy(Qt::NoContextMenu);
  m_outputWnd->setWidget(m_logList);
  addDockWidget(Qt::BottomDockWidgetArea, m_outputWnd);

  // The folder pane runs the whole height; the log pane lies under the view.
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  resizeDocks({m_fileView}, {260}, Qt::Horizontal);
  resizeDocks({m_outputWnd}, {150}, Qt::Vertical);
}

void CMainFrame::OnSelectLook(int id) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_applicationLook = id;
  // One look whatever the id: Fusion with a light palette.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  QPalette palette = QApplication::style()->standardPalette();
  palette.setColor(QPalette::Window, QColor(0xf0, 0xf3, 0xf8));
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xc4));
  QApplication::setPalette(palette);
  update();
  QSettings().setValue(QString::fromLatin1(kApplicationLookKey), id);
  QApplication::restoreOverrideCursor();
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case ui::ID_HELP_PAGE: OnHelpPage(); break;
    case ui::ID_ABOUT: OnAbout(); break;
    default: m_recovery->OnCommand(id); break;
  }
}

void CMainFrame::OnHelpPage() {
  const QString page = LinkAddress(kHelpPageLink);
  if (OpenAddress(page)) return;
  // No program took the page: say so, and where the page is, so that it can be opened by hand.
  ui::MessageRequest request;
  request.text =
      (QStringLiteral("The help page could not be opened: no program to show it was found. The page is at ") +
       AddressLocation(page) + QStringLiteral("."))
          .toStdU16String();
  request.caption = std::u16string(ui::kProductTitle);
  request.icon = ui::MessageIcon::Information;
  m_prompts->ShowMessage(request);
}

void CMainFrame::OnAbout() {
  CBrantelAboutDlg about(nullptr);
  about.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The window never closes by itself: on agreement the application ends.
  event->ignore();
  if (m_recovery->OnClose() != controller::RecoveryFrame::CloseResult::Closing) return;
  // A product page only when the settings name one (not the help page); the close goes on
  // whether or not a browser opens it.
  const QString page = ClosingPageAddress();
  if (!page.isEmpty()) OpenAddress(page);
  if (m_onClosing) m_onClosing();
}
