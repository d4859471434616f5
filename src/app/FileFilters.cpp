#include "app/FileFilters.h"

#include <QRegularExpression>

QStringList AnyCasePatterns(const QString& patterns) {
  QStringList result;
  for (const QString& pattern : patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts)) {
    QString anyCase;
    for (const QChar c : pattern) {
      const QChar lower = c.toLower();
      const QChar upper = c.toUpper();
      if (lower == upper) {
        anyCase += c;
      } else {
        anyCase += QLatin1Char('[') + lower + upper + QLatin1Char(']');
      }
    }
    result << anyCase;
  }
  return result;
}

void SetFileFilter(QFileDialog& dialog, const QString& displayText, const QString& patterns) {
  // The dialog takes the patterns from the last parentheses of the entry and, with the details
  // hidden, shows what stands before them.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilter(displayText + QStringLiteral(" (") + AnyCasePatterns(patterns).join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
}
