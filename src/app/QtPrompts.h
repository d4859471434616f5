#pragma once

#include <QWidget>

#include "platform/ui/Dispatcher.h"
#include "platform/ui/Prompts.h"

// Message boxes and choosers as Qt dialogs, modal on the user-interface thread.
class QtPrompts : public ui::Prompts {
 public:
  QtPrompts(ui::Dispatcher& dispatcher, QWidget* frame);
  ui::MessageAnswer ShowMessage(const ui::MessageRequest& request) override;
  std::u16string BrowseForFolder(const std::u16string& title) override;
  std::u16string ChooseSaveFile(const ui::SaveFileRequest& request) override;

 private:
  ui::Dispatcher& m_dispatcher;
  QWidget* m_frame;
};
