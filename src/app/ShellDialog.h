#pragma once

#include <QDialog>
#include <QRect>

// The base of the program's dialogs (the file settings dialog and the About dialog).
//
// Enter and Esc do nothing anywhere in the dialog: a key press of either, aimed at the dialog
// or at any control in it, is dropped before the control sees it, so Enter does not press the
// default button (nor a focused one) and Esc does not cancel. Every other key behaves as usual;
// a drop-down list's own popup still closes with Esc.
//
// Controls are placed in dialog units of the dialog's font: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its height.
class ShellDialog : public QDialog {
 public:
  explicit ShellDialog(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
  ~ShellDialog() override;

  // A rectangle given in dialog units, in pixels.
  QRect DialogUnits(int x, int y, int width, int height) const;

  // True for the keys the dialogs ignore.
  static bool IsIgnoredKey(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int m_baseWidth;
  int m_baseHeight;
};
