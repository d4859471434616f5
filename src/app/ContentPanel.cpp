#include "app/ContentPanel.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTextOption>

namespace {

QFont ArialFont(int weight) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(16);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

ContentPanel::ContentPanel(QWidget* parent) : QWidget(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);

  m_recordGrid = new QTableView(this);
  m_recordGrid->setObjectName(QStringLiteral("recordGrid"));
  m_recordGrid->setShowGrid(true);
  m_recordGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_recordGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_recordGrid->setWordWrap(false);
  m_recordGrid->verticalHeader()->hide();
  m_recordGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_recordGrid->verticalHeader()->setDefaultSectionSize(m_recordGrid->fontMetrics().height() + 8);
  m_recordGrid->horizontalHeader()->setFont(ArialFont(QFont::Bold));
  m_recordGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_recordGrid->horizontalHeader()->setHighlightSections(false);
  m_recordGrid->setContextMenuPolicy(Qt::NoContextMenu);

  m_sqlText = new QPlainTextEdit(this);
  m_sqlText->setObjectName(QStringLiteral("sqlText"));
  m_sqlText->setReadOnly(true);
  // A statement wraps at the view's edge, in a fixed-width font; it can be selected and copied
  // (Ctrl+C) with the mouse or the keyboard.
  m_sqlText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_sqlText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(14);
  m_sqlText->setFont(fixed);
  m_sqlText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_sqlText->setContextMenuPolicy(Qt::NoContextMenu);

  m_recordGrid->hide();
  m_sqlText->show();
}

void ContentPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_recordGrid->setGeometry(rect());
  m_sqlText->setGeometry(rect());
}
