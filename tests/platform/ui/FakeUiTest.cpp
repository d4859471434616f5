// The fakes' own rules: scripted prompts and the user-interface thread they stand in for.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/ui/FakeUi.h"

// The script answers first; once it is used up, the Yes/No question gets No and the Ok notice gets
// Ok, so the default follows the request's buttons. Every request is recorded in call order,
// scripted or not.
TEST(FakePrompts, AnswersFromTheScriptThenByDefault) {
  FakePrompts prompts;
  prompts.QueueAnswer(ui::MessageAnswer::Yes);
  ui::MessageRequest question{u"Sure?", u"Kestrune v20.0", ui::MessageButtons::YesNo, ui::MessageIcon::Question,
                              ui::MessageOwner::Frame};
  EXPECT_EQ(prompts.ShowMessage(question), ui::MessageAnswer::Yes);
  EXPECT_EQ(prompts.ShowMessage(question), ui::MessageAnswer::No);
  ui::MessageRequest notice{u"Done.", u"Kestrune v20.0", ui::MessageButtons::Ok, ui::MessageIcon::Information,
                            ui::MessageOwner::None};
  EXPECT_EQ(prompts.ShowMessage(notice), ui::MessageAnswer::Ok);
  // All three calls are kept, so index 2 is the notice, whose owner None must come through
  // unchanged.
  ASSERT_EQ(prompts.Messages().size(), 3u);
  EXPECT_EQ(prompts.Messages()[2].owner, ui::MessageOwner::None);
  EXPECT_EQ(prompts.MessageTexts()[0], u"Sure?");
}

// Each queued path serves exactly one call of its own chooser. The next call finds that queue
// empty and gets an empty string, which the test treats as a cancel.
TEST(FakePrompts, ChoosersGiveQueuedPathsThenCancel) {
  FakePrompts prompts;
  prompts.QueueFolder(u"/tmp/out");
  prompts.QueueSaveFile(u"/tmp/log.txt");
  EXPECT_EQ(prompts.BrowseForFolder(u"Select location to select file(s)."), u"/tmp/out");
  EXPECT_EQ(prompts.BrowseForFolder(u"again"), u"");
  ui::SaveFileRequest request{u"Text Files (*.TXT)", u"*.txt", u"txt", u""};
  EXPECT_EQ(prompts.ChooseSaveFile(request), u"/tmp/log.txt");
  EXPECT_EQ(prompts.ChooseSaveFile(request), u"");
  // Titles are recorded for both folder calls, the cancelled one included.
  ASSERT_EQ(prompts.FolderTitles().size(), 2u);
  EXPECT_EQ(prompts.FolderTitles()[0], u"Select location to select file(s).");
  EXPECT_EQ(prompts.SaveFileRequests()[0].defaultExtension, u"txt");
}

// The worker thread only queues work. Send blocks the worker until the pumping thread has run its
// call, so the post of 3 can only be queued after 2 has run. The main thread is the user-interface
// thread and pumps until order holds all three.
TEST(FakeDispatcher, RunsPostsAndSendsOnlyWhenTheUserInterfaceThreadPumps) {
  FakeDispatcher dispatcher;
  std::vector<int> order;  // touched by the pumping thread only
  bool sent = false;
  std::thread worker([&] {
    EXPECT_FALSE(dispatcher.OnUiThread());
    dispatcher.Post([&] { order.push_back(1); });
    dispatcher.Send([&] { order.push_back(2); });
    sent = true;  // Send returned: the call has run
    dispatcher.Post([&] { order.push_back(3); });
  });
  EXPECT_TRUE(dispatcher.OnUiThread());
  ASSERT_TRUE(dispatcher.PumpUntil([&] { return order.size() == 3; }));
  // Joining before reading sent makes the worker's write visible here.
  worker.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// On the user-interface thread, Send runs its call directly instead of queueing it. ProcessEvents
// then finds nothing queued and returns 0.
TEST(FakeDispatcher, SendOnTheUserInterfaceThreadRunsAtOnce) {
  FakeDispatcher dispatcher;
  int runs = 0;
  dispatcher.Send([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(dispatcher.ProcessEvents(), 0u);
}
