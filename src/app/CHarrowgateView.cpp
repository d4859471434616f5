/*
 * Makes the view with a single ContentPanel child and, on each resize, sets that panel to the
 * view's full new size so that it always fills the view.
 */
#include "app/CHarrowgateView.h"

#include <QResizeEvent>

CHarrowgateView::CHarrowgateView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("view"));
  setContextMenuPolicy(Qt::NoContextMenu);
  m_contentWindow = new ContentPanel(this);
  m_contentWindow->setObjectName(QStringLiteral("contentPanel"));
  m_contentWindow->setGeometry(rect());
}

void CHarrowgateView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_contentWindow->setGeometry(0, 0, event->size().width(), event->size().height());
}
