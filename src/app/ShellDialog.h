#pragma once

#include <QDialog>
#include <QRect>

// The base of the program's dialogs (the file settings dialog and the About dialog).
//
// Keys as a desktop user expects them: Enter presses the default button (from any control,
// never a focused other button: no push button of the dialog is an auto-default one) and Esc
// cancels; a drop-down list's open popup takes Esc for itself first.
//
// Controls are placed in dialog units of the dialog's font: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of its height.
class ShellDialog : public QDialog {
 public:
  explicit ShellDialog(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
  ~ShellDialog() override;

  // A rectangle given in dialog units, in pixels.
  QRect DialogUnits(int x, int y, int width, int height) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int m_baseWidth;
  int m_baseHeight;
};
