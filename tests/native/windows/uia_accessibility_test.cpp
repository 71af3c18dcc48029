// The UI Automation probe where wine can show it: without a client every question answers
// its neutral value, a client that never comes back costs a question no more than the
// deadline, and a classic Edit with ES_PASSWORD is a password field without any client.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "edit_window.h"
#include "platform/windows/uia_accessibility.h"

namespace orvanta::platform::windows_backend {
namespace {

using namespace std::chrono_literals;

void expect_neutral(UiaAccessibility& accessibility) {
    EXPECT_FALSE(accessibility.has_client());
    EXPECT_FALSE(accessibility.focused_facts());
    EXPECT_FALSE(accessibility.focused_selection());
    EXPECT_FALSE(accessibility.focused_is_password());
}

TEST(UiaAccessibility, WithoutAClientEveryQuestionIsNeutral) {
    int made = 0;
    UiaAccessibility accessibility(1000ms, [&made]() -> uia::IUIAutomation* {
        ++made;
        return nullptr;  // as when CoCreateInstance fails
    });
    expect_neutral(accessibility);
    expect_neutral(accessibility);
    EXPECT_EQ(made, 1) << "a worker that could not make its client does not try again";
}

TEST(UiaAccessibility, TheSystemsClientOrNoneWithoutHanging) {
    // Wine 8 registers no CUIAutomation: there the real maker answers null. On Windows it
    // makes a client; either way the questions come back.
    UiaAccessibility accessibility;
    const bool client = accessibility.has_client();
    if (!client) expect_neutral(accessibility);
    else (void)accessibility.focused_facts();
}

// A client maker that blocks until released, standing for a provider that hangs.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mu_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(UiaAccessibility, AHungClientGivesNeutralAnswersAfterTheDeadline) {
    auto gate = std::make_shared<Gate>();
    {
        UiaAccessibility accessibility(50ms, [gate]() -> uia::IUIAutomation* {
            gate->wait();
            return nullptr;
        });
        expect_neutral(accessibility);
    }
    // The owner is gone while its worker still waits; the worker ends once released.
    gate->open();
}

TEST(UiaAccessibility, AClassicPasswordEditIsAPasswordFieldWithoutAClient) {
    UiaAccessibility accessibility(1000ms, []() -> uia::IUIAutomation* { return nullptr; });
    {
        EditWindow password(ES_PASSWORD, L"secret");
        ASSERT_TRUE(password.focused());
        EXPECT_TRUE(accessibility.focused_is_password());
    }
    {
        EditWindow plain(ES_AUTOHSCROLL, L"secret");
        ASSERT_TRUE(plain.focused());
        EXPECT_FALSE(accessibility.focused_is_password()) << "a plain Edit is no password field";
    }
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
