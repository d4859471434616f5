#include "app/TestScript.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/CBrantelFileSettingsDlg.h"
#include "app/CMainFrame.h"
#include "app/ProductLinks.h"
#include "app/QtPrompts.h"
#include "platform/dao/Dao.h"

// QtGui's own way of offering a key to the shortcuts before the focused widget sees it, as the
// window system's key events are offered (the test library uses it the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

constexpr int kTickMs = 10;
constexpr int kStepLimitMs = 120000;
constexpr int kScriptFailedExitCode = 3;
const QString kPathSeparator = QStringLiteral(" > ");

// How long a step may wait: 120 s, or KESTRUNE_TEST_STEP_LIMIT_S seconds (benchmarks whose scan
// or save takes longer than that raise it).
int StepLimitMs() {
  bool valid = false;
  const int seconds = qEnvironmentVariableIntValue("KESTRUNE_TEST_STEP_LIMIT_S", &valid);
  if (!valid || seconds <= 0) return kStepLimitMs;
  return seconds > 86400 ? 86400 * 1000 : seconds * 1000;
}

struct Step {
  int line = 0;
  QString text;  // the whole line
  QString verb;
  QString argument;
};

// How far a step got on one try.
enum class Outcome { Done, Wait, Failed };

void Report(const QString& line) { TestPromptsReport(line); }

// A press and release of the left button at a point of the widget, as the window system
// delivers them.
void ClickAt(QWidget* widget, QPoint point) {
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Replaces the field's text by typing: everything selected, then one key per character.
void TypeInto(QLineEdit* field, const QString& text) {
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
  if (text.isEmpty()) {
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(field, &erase);
    return;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is one key.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString key = text.mid(i, length);
    i += length - 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
    QApplication::sendEvent(field, &release);
  }
}

// Replaces the field's text at once, as pasting it would (a file dialog's field completes and
// changes folder while a path is typed key by key).
void PasteInto(QLineEdit* field, const QString& text) {
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
}

// One key (with its modifiers) as the window system delivers it: offered to the shortcuts
// first, then pressed and released on the widget.
void PressKey(QWidget* widget, QKeyCombination key) {
  const Qt::Key code = key.key();
  const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
  QString text;
  if (code == Qt::Key_Return || code == Qt::Key_Enter) text = QStringLiteral("\r");
  if (code == Qt::Key_Escape) text = QString(QChar(0x1B));
  if (qt_sendShortcutOverrideEvent(widget, 0, code, modifiers, text, false, 1)) return;
  QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

QString ButtonText(const QAbstractButton* button) { return button->text().remove(QLatin1Char('&')); }

// The item reached by the texts of path from the top level, or null.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& path) {
  const QStringList texts = path.split(kPathSeparator);
  QTreeWidgetItem* found = nullptr;
  for (const QString& text : texts) {
    const int count = found ? found->childCount() : tree->topLevelItemCount();
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < count && !next; ++i) {
      QTreeWidgetItem* candidate = found ? found->child(i) : tree->topLevelItem(i);
      if (candidate->text(0) == text) next = candidate;
    }
    if (!next) return nullptr;
    found = next;
  }
  return found;
}

QString ItemPath(QTreeWidgetItem* item) {
  QStringList texts;
  for (QTreeWidgetItem* at = item; at; at = at->parent()) texts.prepend(at->text(0));
  return texts.join(kPathSeparator);
}

class ScriptRunner : public QObject {
 public:
  ScriptRunner(CMainFrame& frame, std::vector<Step> steps)
      : QObject(&frame), m_frame(frame), m_steps(std::move(steps)) {
    // Every line the log list gets is reported as it comes.
    QAbstractItemModel* log = m_frame.GetLogList()->model();
    connect(log, &QAbstractItemModel::rowsInserted, this, [this, log](const QModelIndex&, int first, int last) {
      for (int row = first; row <= last; ++row) {
        Report(QStringLiteral("log: ") + EscapedForReport(log->index(row, 0).data().toString()));
      }
    });
    // A log emptied by Open is searched again from its first line.
    connect(log, &QAbstractItemModel::modelReset, this, [this] { m_logCursor = m_searchedTo = 0; });
    connect(log, &QAbstractItemModel::rowsRemoved, this, [this, log] {
      m_logCursor = std::min(m_logCursor, log->rowCount());
      m_searchedTo = std::min(m_searchedTo, log->rowCount());
    });
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    m_timer.start(kTickMs);
  }

 private:
  // A step's own failure: reported, and the program ends.
  void Fail(const Step& step, const QString& reason) {
    m_timer.stop();
    Report(QStringLiteral("script failed: line %1: %2: %3").arg(step.line).arg(step.text, reason));
    QCoreApplication::exit(kScriptFailedExitCode);
  }

  void Tick() {
    AnswerQtMessageBoxes();
    if (m_index >= m_steps.size()) {
      m_timer.stop();
      Report(QStringLiteral("script done"));
      return;
    }
    const Step& step = m_steps[m_index];
    if (!m_deadline) m_deadline = std::make_unique<QDeadlineTimer>(StepLimitMs());
    QString reason;
    const Outcome outcome = Perform(step, reason);
    if (outcome == Outcome::Failed) {
      Fail(step, reason);
      return;
    }
    if (outcome == Outcome::Wait) {
      if (m_deadline->hasExpired()) Fail(step, reason.isEmpty() ? QStringLiteral("timed out") : reason);
      return;
    }
    Report(QStringLiteral("step: ") + EscapedForReport(step.text));
    ++m_index;
    m_phase = 0;
    m_deadline.reset();
    m_dialog.clear();
  }

  // Runs call from the event loop, after this tick: a click may open a modal window, whose loop
  // the next ticks then run in. While it is in its handler the main window counts as busy.
  void Later(std::function<void()> call) {
    ++m_actionsRunning;
    QTimer::singleShot(0, this, [this, call = std::move(call)] {
      call();
      --m_actionsRunning;
    });
  }

  // Message boxes that Qt's own dialogs show (the file dialog asking before it replaces a file)
  // answer like the program's own under the test hook.
  void AnswerQtMessageBoxes() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == m_answering) return;
    m_answering = box;
    Report(QStringLiteral("message: ") + EscapedForReport(box->text()));
    QAbstractButton* answer = nullptr;
    if (box->button(QMessageBox::Yes) && box->button(QMessageBox::No)) {
      answer = box->button(TestPromptsYesNoAnswer() == ui::MessageAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    } else if (!box->buttons().isEmpty()) {
      answer = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->buttons().front();
    }
    if (answer)
      Later([answer = QPointer<QAbstractButton>(answer)] {
        if (answer) answer->click();
      });
  }

  // The main window takes the user's input: no modal window is open and no earlier step's
  // click is still in its handler.
  bool MainWindowFree() const { return !QApplication::activeModalWidget() && m_actionsRunning == 0; }

  Outcome Perform(const Step& step, QString& reason) {
    const QString& verb = step.verb;
    const QString& argument = step.argument;
    if (verb == QStringLiteral("click")) return ClickRibbon(argument, reason);
    if (verb == QStringLiteral("settings")) return Settings(argument, reason);
    if (verb == QStringLiteral("chooser")) return Chooser(&argument, reason);
    if (verb == QStringLiteral("chooser-cancel")) return Chooser(nullptr, reason);
    if (verb == QStringLiteral("press")) return Press(argument, reason);
    if (verb == QStringLiteral("tree-click")) return TreeClick(argument, reason);
    if (verb == QStringLiteral("tree-check")) return TreeCheck(argument, true, reason);
    if (verb == QStringLiteral("tree-uncheck")) return TreeCheck(argument, false, reason);
    if (verb == QStringLiteral("wait-idle")) {
      return MainWindowFree() && !m_frame.Recovery().IsBusy() ? Outcome::Done : Outcome::Wait;
    }
    if (verb == QStringLiteral("wait-log")) return WaitLog(argument, reason);
    if (verb == QStringLiteral("key") || verb == QStringLiteral("tree-key")) {
      return Key(argument, verb == QStringLiteral("tree-key"), reason);
    }
    if (verb == QStringLiteral("answer")) {
      if (argument != QStringLiteral("yes") && argument != QStringLiteral("no")) {
        reason = QStringLiteral("the answer is yes or no");
        return Outcome::Failed;
      }
      TestPromptsQueueAnswer(argument == QStringLiteral("yes") ? ui::MessageAnswer::Yes : ui::MessageAnswer::No);
      return Outcome::Done;
    }
    if (verb == QStringLiteral("close")) {
      if (!MainWindowFree()) return Outcome::Wait;
      Later([frame = QPointer<CMainFrame>(&m_frame)] {
        if (frame) frame->close();
      });
      return Outcome::Done;
    }
    if (verb == QStringLiteral("report")) return ReportState(argument, reason);
    if (verb == QStringLiteral("screenshot")) return Screenshot(argument, reason);
    reason = QStringLiteral("unknown step");
    return Outcome::Failed;
  }

  Outcome ClickRibbon(const QString& label, QString& reason) {
    QToolButton* button = nullptr;
    for (const int id : m_frame.GetRibbon()->CommandIds()) {
      QToolButton* candidate = m_frame.GetRibbon()->Button(id);
      if (ButtonText(candidate) == label) button = candidate;
    }
    if (!button) {
      reason = QStringLiteral("no ribbon button has this label");
      return Outcome::Failed;
    }
    if (!MainWindowFree() || !button->isEnabled() || !button->isVisible()) {
      reason = QStringLiteral("the button is not there to click");
      return Outcome::Wait;
    }
    Later([button = QPointer<QToolButton>(button)] {
      if (button) ClickAt(button, button->rect().center());
    });
    return Outcome::Done;
  }

  // The file settings dialog, when it is the window the user works in.
  CBrantelFileSettingsDlg* OpenSettingsDialog() const {
    auto* dialog = dynamic_cast<CBrantelFileSettingsDlg*>(m_frame.GetFileSettingsDialog());
    if (!dialog || !dialog->Window() || !dialog->Window()->isVisible()) return nullptr;
    if (QApplication::activeModalWidget() != dialog->Window()) return nullptr;
    return dialog;
  }

  Outcome Settings(const QString& argument, QString& reason) {
    const qsizetype blank = argument.indexOf(QLatin1Char(' '));
    const QString what = blank < 0 ? argument : argument.left(blank);
    const QString text = blank < 0 ? QString() : argument.mid(blank + 1);
    CBrantelFileSettingsDlg* dialog = OpenSettingsDialog();
    if (!dialog) {
      reason = QStringLiteral("the file settings dialog is not open");
      return Outcome::Wait;
    }
    if (what == QStringLiteral("path")) {
      TypeInto(dialog->PathEdit(), text);
      return Outcome::Done;
    }
    if (what == QStringLiteral("mode") || what == QStringLiteral("version")) {
      QComboBox* combo = what == QStringLiteral("mode") ? dialog->ModeCombo() : dialog->VersionCombo();
      const int index = combo->findText(text);
      if (index < 0) {
        reason = QStringLiteral("no such entry");
        return Outcome::Failed;
      }
      combo->setCurrentIndex(index);
      return Outcome::Done;
    }
    if (what == QStringLiteral("check") || what == QStringLiteral("uncheck")) {
      for (QCheckBox* box : dialog->Window()->findChildren<QCheckBox*>()) {
        if (ButtonText(box) != text) continue;
        if (box->isChecked() != (what == QStringLiteral("check"))) box->click();
        return Outcome::Done;
      }
      reason = QStringLiteral("no check box has this label");
      return Outcome::Failed;
    }
    QPushButton* button = nullptr;
    if (what == QStringLiteral("browse")) button = dialog->BrowseButton();
    if (what == QStringLiteral("ok")) button = dialog->OkButton();
    if (what == QStringLiteral("cancel")) button = dialog->CancelButton();
    if (!button) {
      reason = QStringLiteral("unknown settings step");
      return Outcome::Failed;
    }
    Later([button = QPointer<QPushButton>(button)] {
      if (button) ClickAt(button, button->rect().center());
    });
    return Outcome::Done;
  }

  // path null: cancel. Three ticks: the path pasted into the name field, then the button
  // pressed once it is enabled, then the chooser gone.
  Outcome Chooser(const QString* path, QString& reason) {
    if (m_phase == 0) {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser) {
        reason = QStringLiteral("no chooser is open");
        return Outcome::Wait;
      }
      auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name || !ChooserButton(chooser, path != nullptr)) {
        reason = QStringLiteral("the chooser is not Qt's own");
        return Outcome::Failed;
      }
      if (path) PasteInto(name, *path);
      m_dialog = chooser;
      m_phase = 1;
      return Outcome::Wait;
    }
    if (!m_dialog || !m_dialog->isVisible()) return Outcome::Done;
    if (m_phase == 2) {
      // The press has been handled (a question it asked included); a chooser still open
      // wants another answer (the user said No to replacing a file).
      if (m_pressHandled) return Outcome::Done;
      reason = QStringLiteral("the chooser did not take the answer");
      return Outcome::Wait;
    }
    QPushButton* button = ChooserButton(static_cast<QFileDialog*>(m_dialog.data()), path != nullptr);
    if (!button || !button->isEnabled()) {
      reason = QStringLiteral("the chooser's button is not enabled");
      return Outcome::Wait;
    }
    m_phase = 2;
    m_pressHandled = false;
    Later([this, button = QPointer<QPushButton>(button)] {
      if (button) ClickAt(button, button->rect().center());
      m_pressHandled = true;
    });
    return Outcome::Wait;
  }

  // The chooser's accept (Save, Open, Choose) or Cancel button.
  static QPushButton* ChooserButton(QFileDialog* chooser, bool accept) {
    auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons) return nullptr;
    for (QAbstractButton* candidate : buttons->buttons()) {
      if (buttons->buttonRole(candidate) == (accept ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole)) {
        return qobject_cast<QPushButton*>(candidate);
      }
    }
    return nullptr;
  }

  Outcome Press(const QString& text, QString& reason) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) {
      reason = QStringLiteral("no dialog is open");
      return Outcome::Wait;
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (ButtonText(button) != text || !button->isVisible() || !button->isEnabled()) continue;
      Later([button = QPointer<QAbstractButton>(button)] {
        if (button) ClickAt(button, button->rect().center());
      });
      return Outcome::Done;
    }
    reason = QStringLiteral("the dialog has no such button");
    return Outcome::Wait;
  }

  // The item, shown: the branches above it opened and the view scrolled to it.
  QTreeWidgetItem* ShownItem(const QString& path, QString& reason) {
    ObjectTreeWidget* tree = m_frame.GetObjectTree();
    QTreeWidgetItem* item = FindItem(tree, path);
    if (!item) {
      reason = QStringLiteral("no such tree item");
      return nullptr;
    }
    for (QTreeWidgetItem* above = item->parent(); above; above = above->parent()) above->setExpanded(true);
    tree->scrollToItem(item);
    return item;
  }

  Outcome TreeClick(const QString& path, QString& reason) {
    if (!MainWindowFree()) return Outcome::Wait;
    QTreeWidgetItem* item = ShownItem(path, reason);
    if (!item) return Outcome::Wait;
    ObjectTreeWidget* tree = m_frame.GetObjectTree();
    const QRect label = tree->LabelRect(item);
    if (label.isEmpty()) {
      reason = QStringLiteral("the item's label is not shown");
      return Outcome::Wait;
    }
    Later([tree = QPointer<ObjectTreeWidget>(tree), point = label.center()] {
      if (tree) ClickAt(tree->viewport(), point);
    });
    return Outcome::Done;
  }

  Outcome TreeCheck(const QString& path, bool checked, QString& reason) {
    ObjectTreeWidget* tree = m_frame.GetObjectTree();
    if (m_phase == 1) {
      QTreeWidgetItem* item = FindItem(tree, path);
      if (item && (item->checkState(0) == Qt::Checked) == checked) return Outcome::Done;
      reason = QStringLiteral("the check box did not change");
      return Outcome::Failed;
    }
    if (!MainWindowFree()) return Outcome::Wait;
    QTreeWidgetItem* item = ShownItem(path, reason);
    if (!item) return Outcome::Wait;
    if ((item->checkState(0) == Qt::Checked) == checked) return Outcome::Done;
    const QRect box = tree->CheckBoxRect(item);
    if (box.isEmpty()) {
      reason = QStringLiteral("the item's check box is not shown");
      return Outcome::Wait;
    }
    m_phase = 1;
    Later([tree = QPointer<ObjectTreeWidget>(tree), point = box.center()] {
      if (tree) ClickAt(tree->viewport(), point);
    });
    return Outcome::Wait;
  }

  // A key for the open dialog's focused control, or for the main window (its focused widget, or
  // the object tree for tree-key) once it is free. (A button's shortcut clicks it a moment
  // later, as the button is drawn pressed: the window it opens is then the open dialog.)
  Outcome Key(const QString& sequence, bool toTree, QString& reason) {
    const QKeySequence keys(sequence);
    if (keys.isEmpty() || keys.count() != 1) {
      reason = QStringLiteral("one key, as Ctrl+O or Return");
      return Outcome::Failed;
    }
    QWidget* target = nullptr;
    if (!toTree && QApplication::activeModalWidget()) {
      QWidget* dialog = QApplication::activeModalWidget();
      target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    } else {
      if (!MainWindowFree()) return Outcome::Wait;
      // The user's key goes to the window in front: the main window, once no dialog is open.
      m_frame.activateWindow();
      if (QApplication::activeWindow() != &m_frame) QApplication::setActiveWindow(&m_frame);
      target = toTree ? m_frame.GetObjectTree() : (m_frame.focusWidget() ? m_frame.focusWidget() : &m_frame);
    }
    Later([target = QPointer<QWidget>(target), key = keys[0]] {
      if (target) PressKey(target, key);
    });
    return Outcome::Done;
  }

  Outcome WaitLog(const QString& text, QString& reason) {
    QListWidget* log = m_frame.GetLogList();
    // The lines a wait for the same text has already looked at are not read again at every
    // tick: a long save logs thousands of lines while the script waits for its last one.
    if (text != m_searchedText || m_searchedTo < m_logCursor) {
      m_searchedText = text;
      m_searchedTo = m_logCursor;
    }
    for (int row = m_searchedTo; row < log->count(); ++row) {
      if (log->item(row)->text().contains(text)) {
        m_logCursor = row + 1;
        m_searchedTo = m_logCursor;
        m_searchedText.clear();
        return Outcome::Done;
      }
    }
    m_searchedTo = log->count();
    reason = QStringLiteral("no such log line");
    return Outcome::Wait;
  }

  Outcome ReportState(const QString& what, QString& reason) {
    if (!MainWindowFree()) return Outcome::Wait;
    if (what == QStringLiteral("tree")) {
      for (QTreeWidgetItemIterator it(m_frame.GetObjectTree()); *it; ++it) {
        Report(QStringLiteral("tree: ") + EscapedForReport(ItemPath(*it)) +
               ((*it)->checkState(0) == Qt::Checked ? QStringLiteral(" [checked]") : QStringLiteral(" [unchecked]")));
      }
      return Outcome::Done;
    }
    if (what == QStringLiteral("grid")) {
      QTableView* grid = m_frame.GetContentPanel()->RecordGrid();
      const QAbstractItemModel* model = grid->model();
      Report(QStringLiteral("grid: ") + (grid->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
      QStringList headings;
      for (int column = 0; column < model->columnCount(); ++column) {
        headings << EscapedForReport(model->headerData(column, Qt::Horizontal).toString());
      }
      Report(QStringLiteral("grid: columns: ") + headings.join(QStringLiteral(" | ")));
      for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
          cells << EscapedForReport(model->index(row, column).data().toString());
        }
        Report(QStringLiteral("grid: row: ") + cells.join(QStringLiteral(" | ")));
      }
      Report(QStringLiteral("grid: rows: %1").arg(model->rowCount()));
      return Outcome::Done;
    }
    if (what == QStringLiteral("sql")) {
      QPlainTextEdit* sql = m_frame.GetContentPanel()->SqlText();
      Report(QStringLiteral("sql: ") + (sql->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
      Report(QStringLiteral("sql: ") + EscapedForReport(sql->toPlainText()));
      return Outcome::Done;
    }
    if (what == QStringLiteral("caption")) {
      Report(QStringLiteral("caption: ") + EscapedForReport(m_frame.GetCaptionBar()->text()));
      return Outcome::Done;
    }
    if (what == QStringLiteral("selected")) {
      const QList<QTreeWidgetItem*> selected = m_frame.GetObjectTree()->selectedItems();
      Report(QStringLiteral("selected: ") +
             (selected.isEmpty() ? QString() : EscapedForReport(ItemPath(selected.front()))));
      return Outcome::Done;
    }
    if (what == QStringLiteral("log-view")) {
      // Whether the log's last line lies inside the list's view.
      QListWidget* log = m_frame.GetLogList();
      QListWidgetItem* last = log->count() > 0 ? log->item(log->count() - 1) : nullptr;
      const bool shown = last && log->viewport()->rect().contains(log->visualItemRect(last));
      Report(QStringLiteral("log-view: last line ") + (shown ? QStringLiteral("shown") : QStringLiteral("hidden")));
      return Outcome::Done;
    }
    if (what == QStringLiteral("window")) {
      const QScreen* screen = m_frame.screen();
      const QRect room = screen ? screen->availableGeometry() : QRect();
      // The size the window takes when it is not maximised.
      const QSize normal = m_frame.isMaximized() ? m_frame.normalGeometry().size() : m_frame.size();
      Report(QStringLiteral("window: %1x%2 screen %3x%4 tree %5 view %6")
                 .arg(normal.width())
                 .arg(normal.height())
                 .arg(room.width())
                 .arg(room.height())
                 .arg(m_frame.GetFileViewPane()->width())
                 .arg(m_frame.GetView()->width()));
      return Outcome::Done;
    }
    reason = QStringLiteral("report tree, grid, sql, caption, selected, log-view or window");
    return Outcome::Failed;
  }

  Outcome Screenshot(const QString& file, QString& reason) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = &m_frame;
    if (!window->grab().save(file, "PNG")) {
      reason = QStringLiteral("the picture could not be saved");
      return Outcome::Failed;
    }
    return Outcome::Done;
  }

  CMainFrame& m_frame;
  std::vector<Step> m_steps;
  std::size_t m_index = 0;
  int m_phase = 0;  // how far a step of several ticks has got
  std::unique_ptr<QDeadlineTimer> m_deadline;
  QPointer<QWidget> m_dialog;  // the chooser a step answered
  QPointer<QMessageBox> m_answering;
  bool m_pressHandled = false;
  int m_actionsRunning = 0;
  int m_logCursor = 0;
  // How far the log has been searched for m_searchedText without finding it.
  int m_searchedTo = 0;
  QString m_searchedText;
  QTimer m_timer;
};

// The script's steps; false (and the reason) when the file cannot be read.
bool ReadScript(const QString& path, std::vector<Step>& steps, QString& reason) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    reason = file.errorString();
    return false;
  }
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString text = lines[i];
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    if (text.trimmed().isEmpty() || text.trimmed().startsWith(QLatin1Char('#'))) continue;
    Step step;
    step.line = static_cast<int>(i + 1);
    step.text = text;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    step.verb = blank < 0 ? text : text.left(blank);
    step.argument = blank < 0 ? QString() : text.mid(blank + 1);
    steps.push_back(step);
  }
  return true;
}

}  // namespace

bool TestScriptActive() { return qEnvironmentVariableIsSet("KESTRUNE_TEST_SCRIPT"); }

void StartTestScript(CMainFrame& frame) {
  if (!TestScriptActive()) return;
  // Qt's own file dialogs, whose fields a step can type into, on every desktop.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // KESTRUNE_TEST_NO_BROWSER: as on a desktop where nothing can open an address.
  const bool noBrowser = qEnvironmentVariableIsSet("KESTRUNE_TEST_NO_BROWSER");
  SetAddressHandler([noBrowser](const QUrl& url) {
    Report(QStringLiteral("open: ") + EscapedForReport(url.toString()));
    return !noBrowser;
  });
  // KESTRUNE_TEST_HOLD_PUBLISH=FILE: a save that is to name its database first reports
  // "publish: TEMPORARY NAME" and waits until FILE exists, so that the test may act on the file
  // meanwhile as another program would.
  if (qEnvironmentVariableIsSet("KESTRUNE_TEST_HOLD_PUBLISH")) {
    const QString gate = qEnvironmentVariable("KESTRUNE_TEST_HOLD_PUBLISH");
    const int limitMs = StepLimitMs();
    DaoSetPublishHook([gate, limitMs](const std::u16string& path) {
      Report(QStringLiteral("publish: ") + EscapedForReport(QString::fromStdU16String(path)));
      for (int waited = 0; waited < limitMs && !QFileInfo::exists(gate); waited += kTickMs) {
        QThread::msleep(kTickMs);
      }
    });
  }
  std::vector<Step> steps;
  QString reason;
  if (!ReadScript(qEnvironmentVariable("KESTRUNE_TEST_SCRIPT"), steps, reason)) {
    Report(QStringLiteral("script failed: line 0: ") + reason);
    QTimer::singleShot(0, [] { QCoreApplication::exit(kScriptFailedExitCode); });
    return;
  }
  new ScriptRunner(frame, std::move(steps));
}
