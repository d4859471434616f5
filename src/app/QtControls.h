#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <mutex>

#include "platform/ui/CaptionBar.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/LogList.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/SqlTextBox.h"

// ui::LogList on a list widget; calls from other threads run on the user-interface thread while
// the caller waits, so lines keep their order.
class QtLogList : public ui::LogList {
 public:
  QtLogList(ui::Dispatcher& dispatcher, QListWidget* list);
  int Append(const std::u16string& line) override;
  void DeleteAll() override;
  int Count() const override;
  std::u16string Line(int index) const override;

 private:
  ui::Dispatcher& m_dispatcher;
  QListWidget* m_list;
};

// Keeps the last state a control was given, from any thread, and has the user-interface thread
// show it once (one queued call however many changes came meanwhile), at most once every
// kShowInterval: a worker reporting progress thousands of times a second wakes the window about
// 60 times a second, and the last state it gave is always shown. A change marked urgent (a
// control shown or hidden, a new range) is shown without waiting for the interval, in its order
// among the calls posted to the user-interface thread. Made on the user-interface thread.
class CoalescedView {
 public:
  static constexpr std::chrono::milliseconds kShowInterval{16};

  CoalescedView(ui::Dispatcher& dispatcher, std::function<void()> show);
  // Call after changing the state (not under the caller's lock).
  void Changed(bool urgent = false);

 private:
  // On the user-interface thread.
  void ShowNow();

  ui::Dispatcher& m_dispatcher;
  std::function<void()> m_show;
  std::mutex m_mutex;
  bool m_posted = false;
  bool m_urgentPosted = false;
  std::chrono::steady_clock::time_point m_lastShown;
  // Shows the state once the interval since the last show has passed.
  QTimer m_timer;
};

// ui::ProgressBar on a progress bar. The 32-bit range is kept exactly; a range beyond what the
// widget takes is shown scaled.
class QtProgressBar : public ui::ProgressBar {
 public:
  QtProgressBar(ui::Dispatcher& dispatcher, QProgressBar* bar);
  void SetRange(std::uint32_t low, std::uint32_t high) override;
  void SetPos(std::uint32_t pos) override;
  void Show(bool shown) override;
  std::uint32_t Low() const override;
  std::uint32_t High() const override;
  std::uint32_t Pos() const override;
  bool IsShown() const override;

 private:
  void ShowState();

  QProgressBar* m_bar;
  mutable std::mutex m_mutex;
  ui::ProgressState m_state;
  CoalescedView m_view;
};

// ui::CaptionBar on the caption strip's label.
class QtCaptionBar : public ui::CaptionBar {
 public:
  QtCaptionBar(ui::Dispatcher& dispatcher, QLabel* label);
  void SetText(const std::u16string& text) override;
  std::u16string Text() const override;
  // The text as the strip shows it, on one line: line breaks at its end dropped, control
  // characters within it shown as their symbols.
  static std::u16string OneLine(const std::u16string& text);

 private:
  QLabel* m_label;
  mutable std::mutex m_mutex;
  std::u16string m_text;
  CoalescedView m_view;
};

// ui::SqlTextBox on a read-only plain-text box. Text() gives back the text as it was set
// (line ends included).
class QtSqlTextBox : public ui::SqlTextBox {
 public:
  QtSqlTextBox(ui::Dispatcher& dispatcher, QPlainTextEdit* box);
  void SetText(const std::u16string& text) override;
  std::u16string Text() const override;
  void Show(bool shown) override;
  bool IsShown() const override;

 private:
  ui::Dispatcher& m_dispatcher;
  QPlainTextEdit* m_box;
  std::u16string m_text;  // user-interface thread
};
