#include "app/CBrantelAboutDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "app/Icons.h"
#include "app/ProductLinks.h"
#include "platform/ui/Product.h"

UrlLinkButton::UrlLinkButton(QWidget* parent, const QString& prefix, const QString& address, const QString& toolTip)
    : QPushButton(address, parent), m_prefix(prefix), m_address(address) {
  setFlat(true);
  setAutoDefault(false);
  setCursor(Qt::PointingHandCursor);
  setToolTip(toolTip);
  setContextMenuPolicy(Qt::NoContextMenu);
  setStyleSheet(
      QStringLiteral("QPushButton { color: #1d5fa8; text-decoration: underline; border: none; padding: 0px 2px;"
                     " text-align: left; background: transparent; }"
                     "QPushButton:hover { color: #2f86e0; }"
                     "QPushButton:focus { outline: 1px dotted #1d5fa8; }"));
  connect(this, &QPushButton::clicked, this, [this] { OpenAddress(Target()); });
}

CBrantelAboutDlg::CBrantelAboutDlg(QWidget* parent) : ShellDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  m_font = QFont(QStringLiteral("Arial"));
  m_font.setPixelSize(15);
  m_font.setWeight(QFont::DemiBold);
  m_font.setStyleHint(QFont::SansSerif);
  setObjectName(QStringLiteral("aboutDialog"));
  setModal(true);
  setFixedSize(DialogUnits(0, 0, 244, 168).size());

  // The controls in their order.
  m_okButton = new QPushButton(QStringLiteral("OK"), this);
  m_okButton->setGeometry(DialogUnits(93, 151, 50, 14));
  m_okButton->setDefault(true);
  connect(m_okButton, &QPushButton::clicked, this, [this] { OnOkButton(); });
  m_copyrightText = new QLabel(this);
  m_copyrightText->setGeometry(DialogUnits(56, 124, 158, 15));
  m_titleText = new QLabel(this);
  m_titleText->setGeometry(DialogUnits(27, 60, 203, 12));
  auto* separator = new QLabel(QString(76, QLatin1Char('_')), this);
  separator->setGeometry(DialogUnits(8, 138, 225, 8));
  separator->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  const QRect web = DialogUnits(64, 78, 140, 14);
  const QRect support = DialogUnits(64, 90, 128, 14);
  const QRect sales = DialogUnits(64, 103, 120, 14);
  m_webLink = new UrlLinkButton(this, QString(), LinkAddress(kWebSiteLink), QStringLiteral("Company website"));
  m_supportLink = new UrlLinkButton(this, QStringLiteral("mailto:"), LinkAddress(kSupportMailLink),
                                    QStringLiteral("Support email address"));
  m_salesLink = new UrlLinkButton(this, QStringLiteral("mailto:"), LinkAddress(kSalesMailLink),
                                  QStringLiteral("Sales email address"));
  // Each link as large as its text, at its place.
  for (auto [link, place] :
       {std::pair{m_webLink, web}, std::pair{m_supportLink, support}, std::pair{m_salesLink, sales}}) {
    link->setGeometry(QRect(place.topLeft(), QSize(link->sizeHint().width(), place.height())));
  }
  // The picture spans the dialog's width.
  m_picture = new QLabel(this);
  m_picture->setGeometry(QRect(QPoint(0, 0), QSize(width(), DialogUnits(0, 0, 226, 43).height())));
  m_picture->setPixmap(QPixmap::fromImage(PictureFromSvg(QStringLiteral(":/pictures/about.svg"), m_picture->size())));
  for (QWidget* child : findChildren<QWidget*>()) child->setContextMenuPolicy(Qt::NoContextMenu);
  // Tab goes top to bottom: the three links, then OK.
  setTabOrder(m_webLink, m_supportLink);
  setTabOrder(m_supportLink, m_salesLink);
  setTabOrder(m_salesLink, m_okButton);

  OnInitDialog();
}

void CBrantelAboutDlg::OnInitDialog() {
  const QString title = QString::fromStdU16String(std::u16string(ui::kProductTitle));
  m_copyrightText->setText(QString::fromUtf8(kCopyright));
  m_copyrightText->setFont(m_font);
  m_titleText->setText(title);
  m_titleText->setFont(m_font);
  // A text wider than its place grows to both sides, so that it is never cut.
  for (QLabel* text : {m_copyrightText, m_titleText}) {
    const QRect place = text->geometry();
    const int width = qMin(this->width(), qMax(place.width(), text->sizeHint().width()));
    const int left = qBound(0, place.center().x() - width / 2, this->width() - width);
    text->setGeometry(width > place.width() ? QRect(left, place.y(), width, place.height()) : place);
  }
  // No caption bar shows it, but the desktop's window list does.
  setWindowTitle(title);
}

void CBrantelAboutDlg::OnOkButton() { accept(); }

void CBrantelAboutDlg::mousePressEvent(QMouseEvent* event) {
  // A press on the dialog's own surface, or on a picture or text that passes it on, drags the
  // window. Where the window system moves windows itself, it is asked to; elsewhere the window
  // follows the mouse.
  if (event->button() != Qt::LeftButton) return ShellDialog::mousePressEvent(event);
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  m_dragging = true;
  m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CBrantelAboutDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return ShellDialog::mouseMoveEvent(event);
  move(event->globalPosition().toPoint() - m_dragOffset);
}

void CBrantelAboutDlg::mouseReleaseEvent(QMouseEvent* event) {
  m_dragging = false;
  ShellDialog::mouseReleaseEvent(event);
}

void CBrantelAboutDlg::paintEvent(QPaintEvent* event) {
  ShellDialog::paintEvent(event);
  // The thin border.
  QPainter painter(this);
  painter.setPen(QColor(0x6f, 0x86, 0xa3));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
