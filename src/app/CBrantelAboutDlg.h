#pragma once

#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QString>

#include "app/ShellDialog.h"

// A button that shows an address as an underlined link and opens it when clicked: the prefix
// (such as "mailto:") followed by the address. It is as large as its text.
class UrlLinkButton : public QPushButton {
 public:
  UrlLinkButton(QWidget* parent, const QString& prefix, const QString& address, const QString& toolTip);

  QString Address() const { return m_address; }
  // What a click opens.
  QString Target() const { return m_prefix + m_address; }

 private:
  QString m_prefix;
  QString m_address;
};

// The About dialog: the picture, the product title, links to the maker's web site and its
// support and sales mail addresses, the copyright line and OK, in a window with a thin border
// and no caption bar. Any point of the dialog that is not a button drags the window. Enter and
// Esc do nothing; OK or the window's close command end it.
class CBrantelAboutDlg : public ShellDialog {
  Q_OBJECT

 public:
  enum ControlId {
    IDC_WEB_SITE_LINK = 1002,
    IDC_SUPPORT_MAIL_LINK = 1003,
    IDC_SALES_MAIL_LINK = 1010,
    IDC_COPYRIGHT_TEXT = 1026,
    IDC_PRODUCT_TITLE = 1027,
  };
  static constexpr const char* kCopyright = "\u00a9 2026 The Kestrune developers";

  explicit CBrantelAboutDlg(QWidget* parent = nullptr);

  UrlLinkButton* WebLink() const { return m_webLink; }
  UrlLinkButton* SupportLink() const { return m_supportLink; }
  UrlLinkButton* SalesLink() const { return m_salesLink; }
  QLabel* CopyrightText() const { return m_copyrightText; }
  QLabel* TitleText() const { return m_titleText; }
  QLabel* Picture() const { return m_picture; }
  QPushButton* OkButton() const { return m_okButton; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnInitDialog();
  void OnOkButton();

  QFont m_font;
  UrlLinkButton* m_webLink = nullptr;
  UrlLinkButton* m_supportLink = nullptr;
  UrlLinkButton* m_salesLink = nullptr;
  QLabel* m_copyrightText = nullptr;
  QLabel* m_titleText = nullptr;
  QLabel* m_picture = nullptr;
  QPushButton* m_okButton = nullptr;
  // While the window is dragged by hand: the press point's offset from the window's corner.
  bool m_dragging = false;
  QPoint m_dragOffset;
};
