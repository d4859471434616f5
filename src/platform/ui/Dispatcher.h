#pragma once

#include <functional>

namespace ui {

// Runs calls on the user-interface thread, the one thread that owns the window.
class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  // Queues the call and returns at once; it runs later on the user-interface thread, in the
  // order of posting. Safe from any thread.
  virtual void Post(std::function<void()> call) = 0;

  // Runs the call on the user-interface thread and returns when it has run (the synchronous
  // send). On the user-interface thread itself the call runs at once.
  virtual void Send(const std::function<void()>& call) = 0;

  virtual bool OnUiThread() const = 0;
};

}  // namespace ui
