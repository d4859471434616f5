#include "app/ContentPanel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QStringList>
#include <QTextOption>

namespace {

QFont ArialFont(int weight) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(16);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// A fixed-pitch font of that pixel size, whatever fonts the machine has: the system's fixed font
// when the font it resolves to is fixed-pitch. Where it is not (a "monospace" whose few wide
// glyphs keep it from counting as fixed-pitch), DejaVu Sans Mono, which comes with the window
// system's packages (scripts/setup installs it), else any fixed-pitch family installed.
QFont FixedPitchFont(int pixelSize) {
  const auto sized = [pixelSize](QFont font) {
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
  };
  const QFont system = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  if (QFontInfo(system).fixedPitch()) return system;
  QStringList families = {QStringLiteral("DejaVu Sans Mono")};
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isFixedPitch(family) && !families.contains(family)) families.append(family);
  }
  for (const QString& family : families) {
    const QFont font = sized(QFont(family));
    const QFontInfo resolved(font);
    if (resolved.fixedPitch() && resolved.family() == family) return font;
  }
  return system;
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
  m_sqlText->setFont(FixedPitchFont(14));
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
