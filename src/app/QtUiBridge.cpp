/*
 * Hands calls to the context object's thread through Qt's event queue: Post queues without
 * waiting, while Send runs the call inline on that thread or otherwise blocks until it has run.
 */
#include "app/QtUiBridge.h"

#include <QMetaObject>
#include <QThread>
#include <utility>

QtUiBridge::QtUiBridge() : m_context(std::make_unique<QObject>()) {}

QtUiBridge::~QtUiBridge() = default;

void QtUiBridge::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(
      m_context.get(), [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

void QtUiBridge::Send(const std::function<void()>& call) {
  if (OnUiThread()) {
    call();
    return;
  }
  // The lambda can hold call by reference because a blocking connection returns only after the
  // lambda has run.
  QMetaObject::invokeMethod(
      m_context.get(), [&call] { call(); }, Qt::BlockingQueuedConnection);
}

bool QtUiBridge::OnUiThread() const { return QThread::currentThread() == m_context->thread(); }
