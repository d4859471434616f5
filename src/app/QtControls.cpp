/*
 * Implements the platform's log list, progress bar, caption strip and SQL box on Qt widgets. The
 * log list and SQL box do each call through RunOnUi, so widget access happens on the
 * user-interface thread. The progress bar and caption instead keep their state under their own
 * mutex and hand a repaint to a CoalescedView. That view throttles repaints from worker threads to
 * one queued call, shown at most once every kShowInterval unless marked urgent.
 */
#include "app/QtControls.h"

#include <algorithm>
#include <climits>

#include "app/QtUiBridge.h"
#include "controller/VisibleText.h"

#include <QScrollBar>

QtLogList::QtLogList(ui::Dispatcher& dispatcher, QListWidget* list) : m_dispatcher(dispatcher), m_list(list) {}

int QtLogList::Append(const std::u16string& line) {
  return RunOnUi(m_dispatcher, [&] {
    // The list follows its new lines, unless the user has scrolled up to read.
    const QScrollBar* bar = m_list->verticalScrollBar();
    // The check is made before the line is added. A bar at its maximum means the user is at the
    // bottom.
    const bool follow = bar->value() >= bar->maximum();
    m_list->addItem(QString::fromStdU16String(line));
    if (follow) m_list->scrollToItem(m_list->item(m_list->count() - 1), QAbstractItemView::PositionAtBottom);
    // Returns the new line's index, one less than the count after adding.
    return m_list->count() - 1;
  });
}

void QtLogList::DeleteAll() {
  RunOnUi(m_dispatcher, [&] { m_list->clear(); });
}

int QtLogList::Count() const {
  return RunOnUi(m_dispatcher, [&] { return m_list->count(); });
}

std::u16string QtLogList::Line(int index) const {
  return RunOnUi(m_dispatcher, [&] {
    // A negative index gives an empty line, and so does an index past the end, for which item()
    // has no item.
    QListWidgetItem* item = index < 0 ? nullptr : m_list->item(index);
    return item ? item->text().toStdU16String() : std::u16string();
  });
}

CoalescedView::CoalescedView(ui::Dispatcher& dispatcher, std::function<void()> show)
    : m_dispatcher(dispatcher), m_show(std::move(show)) {
  m_timer.setSingleShot(true);
  // The single-shot timer lives on the user-interface thread and runs the pending show when it
  // fires.
  QObject::connect(&m_timer, &QTimer::timeout, [this] { ShowNow(); });
}

void CoalescedView::ShowNow() {
  m_timer.stop();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flags are cleared under the lock before m_show runs, so a change made during the show
    // posts again rather than being lost.
    m_posted = false;
    m_urgentPosted = false;
    m_lastShown = std::chrono::steady_clock::now();
  }
  m_show();
}

void CoalescedView::Changed(bool urgent) {
  // On the user-interface thread the state is shown at once, without throttling or posting.
  if (m_dispatcher.OnUiThread()) {
    m_show();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // At most one call of each kind is pending. An urgent change still posts when only a plain one
    // is pending, and a plain one does not post while an urgent one is pending.
    if (urgent ? m_urgentPosted : m_posted) return;
    m_posted = true;
    m_urgentPosted = m_urgentPosted || urgent;
  }
  if (urgent) {
    m_dispatcher.Post([this] { ShowNow(); });
    return;
  }
  m_dispatcher.Post([this] {
    std::chrono::steady_clock::duration wait{};
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // For example, a state shown 5 ms ago gives a wait of 11 ms. The wait is rounded up so that
      // the timer never fires early.
      wait = m_lastShown + kShowInterval - std::chrono::steady_clock::now();
    }
    if (wait <= std::chrono::steady_clock::duration::zero()) {
      ShowNow();
    } else {
      m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    }
  });
}

QtProgressBar::QtProgressBar(ui::Dispatcher& dispatcher, QProgressBar* bar)
    : m_bar(bar), m_view(dispatcher, [this] { ShowState(); }) {
  ShowState();
}

void QtProgressBar::SetRange(std::uint32_t low, std::uint32_t high) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.SetRange(low, high);
  }
  m_view.Changed(true);
}

void QtProgressBar::SetPos(std::uint32_t pos) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.SetPos(pos);
  }
  m_view.Changed();
}

void QtProgressBar::Show(bool shown) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.shown = shown;
  }
  m_view.Changed(true);
}

std::uint32_t QtProgressBar::Low() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.low;
}

std::uint32_t QtProgressBar::High() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.high;
}

std::uint32_t QtProgressBar::Pos() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.pos;
}

bool QtProgressBar::IsShown() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state.shown;
}

void QtProgressBar::ShowState() {
  ui::ProgressState state;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    state = m_state;
  }
  // A high below low is raised to low, so the widget's range is never inverted.
  const std::uint32_t high = std::max(state.low, state.high);
  if (high <= static_cast<std::uint32_t>(INT_MAX)) {
    m_bar->setRange(static_cast<int>(state.low), static_cast<int>(high));
    m_bar->setValue(static_cast<int>(state.pos));
  } else {
    // Ranges past INT_MAX are mapped onto 0..2^20. For example, with low 0, high 4e9 and pos 1e9,
    // the value is 0.25 * 1048576, which is 262144.
    constexpr int kScale = 1 << 20;
    const double span = static_cast<double>(high - state.low);
    m_bar->setRange(0, kScale);
    m_bar->setValue(static_cast<int>((state.pos - state.low) / span * kScale));
  }
  m_bar->setVisible(state.shown);
}

QtCaptionBar::QtCaptionBar(ui::Dispatcher& dispatcher, QLabel* label)
    : m_label(label), m_view(dispatcher, [this] {
        // The text is read under the same lock that SetText takes, and SetText releases it before
        // calling Changed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_label->setText(QString::fromStdU16String(OneLine(m_text)));
      }) {
  // One line whatever the text: a long one is cut at the window's edge rather than widening it.
  m_label->setWordWrap(false);
  // Ignoring the horizontal size hint keeps a long text from widening the window.
  m_label->setSizePolicy(QSizePolicy::Ignored, m_label->sizePolicy().verticalPolicy());
}

std::u16string QtCaptionBar::OneLine(const std::u16string& text) {
  // A relationship's text ends with a line break; names may hold some from the file.
  return controller::VisibleLine(text);
}

void QtCaptionBar::SetText(const std::u16string& text) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
  }
  m_view.Changed();
}

std::u16string QtCaptionBar::Text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_text;
}

QtSqlTextBox::QtSqlTextBox(ui::Dispatcher& dispatcher, QPlainTextEdit* box) : m_dispatcher(dispatcher), m_box(box) {}

void QtSqlTextBox::SetText(const std::u16string& text) {
  RunOnUi(m_dispatcher, [&] {
    // Text() gives back this copy rather than reading the box, so the text returns exactly as it
    // was set.
    m_text = text;
    m_box->setPlainText(QString::fromStdU16String(text));
  });
}

std::u16string QtSqlTextBox::Text() const {
  return RunOnUi(m_dispatcher, [&] { return m_text; });
}

void QtSqlTextBox::Show(bool shown) {
  RunOnUi(m_dispatcher, [&] { m_box->setVisible(shown); });
}

bool QtSqlTextBox::IsShown() const {
  // isHidden reads the widget's own shown flag, which holds even while its window is not visible.
  return RunOnUi(m_dispatcher, [&] { return !m_box->isHidden(); });
}
