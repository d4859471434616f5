/*
 * Runs one worker thread at a time; the thread posts its end to the dispatcher, and that posted
 * call joins it and runs onEnded on the user-interface thread.
 */
#include "controller/WorkerHost.h"

#include <utility>

namespace controller {

WorkerHost::WorkerHost(ui::Dispatcher& dispatcher) : m_dispatcher(dispatcher), m_state(std::make_shared<State>()) {}

WorkerHost::~WorkerHost() {
  if (m_state->thread.joinable()) m_state->thread.join();
}

bool WorkerHost::Exists() const { return m_state->exists; }

bool WorkerHost::Start(std::function<void()> body, std::function<void()> onEnded) {
  if (m_state->exists) return false;
  m_state->exists = true;
  std::weak_ptr<State> weak = m_state;
  ui::Dispatcher* dispatcher = &m_dispatcher;
  m_state->thread = std::thread([dispatcher, weak, body = std::move(body), onEnded = std::move(onEnded)]() mutable {
    body();
    dispatcher->Post([weak, onEnded = std::move(onEnded)] {
      std::shared_ptr<State> state = weak.lock();
      // The weak pointer lets the posted call do nothing once the host is destroyed.
      if (!state || !state->exists) return;
      if (state->thread.joinable()) state->thread.join();
      state->exists = false;
      if (onEnded) onEnded();
    });
  });
  return true;
}

}  // namespace controller
