#pragma once

#include <QObject>
#include <memory>
#include <type_traits>

#include "platform/ui/Dispatcher.h"

// The dispatcher of the Qt window: posted and sent calls run on the thread that created the
// bridge (the user-interface thread) through Qt's event queue.
class QtUiBridge : public ui::Dispatcher {
 public:
  QtUiBridge();
  ~QtUiBridge() override;

  void Post(std::function<void()> call) override;
  void Send(const std::function<void()>& call) override;
  bool OnUiThread() const override;

  // The object posted calls are delivered to; they are dropped when it goes.
  QObject* Context() const { return m_context.get(); }

 private:
  std::unique_ptr<QObject> m_context;
};

// Runs f on the user-interface thread (at once when already there) and gives its result.
template <class F>
auto RunOnUi(ui::Dispatcher& dispatcher, F&& f) -> decltype(f()) {
  using Result = decltype(f());
  if (dispatcher.OnUiThread()) return f();
  if constexpr (std::is_void_v<Result>) {
    dispatcher.Send(f);
  } else {
    Result result{};
    dispatcher.Send([&] { result = f(); });
    return result;
  }
}
