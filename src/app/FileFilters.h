#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

// File dialogs show one filter entry as its display text alone ("Ms Access Files
// (*.mdb;*.accdb)") and match its patterns in any letter case, as users of these files expect:
// "*.mdb" also finds SHOP.MDB and Shop.Mdb.

// "*.mdb;*.accdb" -> {"*.[mM][dD][bB]", "*.[aA][cC][cC][dD][bB]"}. Patterns are separated by
// ';' or blanks; characters other than letters are kept as they are.
QStringList AnyCasePatterns(const QString& patterns);

// Gives the dialog the one filter entry: displayText shown, patterns matched in any case.
void SetFileFilter(QFileDialog& dialog, const QString& displayText, const QString& patterns);
