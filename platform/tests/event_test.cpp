/*
 * Exercises the event API. Manual-reset events stay signalled after a wait, while auto-reset
 * events are consumed by one wait, and a wait that runs out gives -ETIMEDOUT. Waits for any or for
 * all of several events consume only what they report. Bad arguments give -EINVAL and consume
 * nothing. The Events helper creates events from (manual, initial) pairs and destroys every one
 * when it leaves scope, so each test releases its events even when an assertion returns early.
 */
#include <errno.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cv/event.h"

namespace {

struct Events {
    explicit Events(std::initializer_list<std::pair<int, int>> specs) {
        for (auto [manual, initial] : specs)
            list.push_back(cv_event_create(manual, initial));
    }
    ~Events() {
        for (cv_event* e : list)
            cv_event_destroy(e);
    }
    std::vector<cv_event*> list;
};

} // namespace

TEST(Event, ManualResetStaysSignalledAutoResetReleasesOneWait) {
    Events e{{1, 1}, {0, 1}};
    cv_event* manual = e.list[0];
    cv_event* automatic = e.list[1];
    EXPECT_EQ(cv_event_wait(manual, 0), 0);
    EXPECT_EQ(cv_event_wait(manual, 0), 0);
    EXPECT_EQ(cv_event_wait(automatic, 0), 0);
    EXPECT_EQ(cv_event_wait(automatic, 0), -ETIMEDOUT);

    ASSERT_EQ(cv_event_reset(manual), 0);
    EXPECT_EQ(cv_event_wait(manual, 5), -ETIMEDOUT);
    ASSERT_EQ(cv_event_set(automatic), 0);
    EXPECT_EQ(cv_event_wait(automatic, CV_EVENT_INFINITE), 0);
}

TEST(Event, SetFromAnotherThreadEndsAnInfiniteWait) {
    Events e{{0, 0}};
    std::thread setter([&] { cv_event_set(e.list[0]); });
    EXPECT_EQ(cv_event_wait(e.list[0], CV_EVENT_INFINITE), 0);
    setter.join();
}

TEST(Event, WaitForAnyNamesTheFirstSignalledAndTakesOnlyIt) {
    Events e{{0, 0}, {0, 1}, {0, 1}};
    size_t index = 99;
    // Here wait for all is 0 and the timeout is 0, so index must name the first signalled event
    // (1, not 2), and only that auto-reset event is consumed.
    EXPECT_EQ(cv_event_wait_multiple(e.list.data(), 3, 0, 0, &index), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(cv_event_wait(e.list[1], 0), -ETIMEDOUT);
    EXPECT_EQ(cv_event_wait(e.list[2], 0), 0);
}

TEST(Event, WaitForAllTakesNothingUntilAllAreSignalled) {
    Events e{{0, 1}, {0, 0}, {1, 1}};
    EXPECT_EQ(cv_event_wait_multiple(e.list.data(), 3, 1, 5, nullptr), -ETIMEDOUT);
    EXPECT_EQ(cv_event_wait(e.list[0], 0), 0) << "a failed wait for all took the first";

    cv_event_set(e.list[0]);
    std::thread setter([&] { cv_event_set(e.list[1]); });
    EXPECT_EQ(cv_event_wait_multiple(e.list.data(), 3, 1, CV_EVENT_INFINITE, nullptr), 0);
    setter.join();
    EXPECT_EQ(cv_event_wait(e.list[0], 0), -ETIMEDOUT);
    EXPECT_EQ(cv_event_wait(e.list[1], 0), -ETIMEDOUT);
    EXPECT_EQ(cv_event_wait(e.list[2], 0), 0) << "manual reset stays set";
}

TEST(Event, BadArgumentsAreRefused) {
    Events e{{0, 1}};
    cv_event* withNull[] = {e.list[0], nullptr};
    EXPECT_EQ(cv_event_set(nullptr), -EINVAL);
    EXPECT_EQ(cv_event_reset(nullptr), -EINVAL);
    EXPECT_EQ(cv_event_wait(nullptr, 0), -EINVAL);
    EXPECT_EQ(cv_event_wait_multiple(nullptr, 1, 0, 0, nullptr), -EINVAL);
    EXPECT_EQ(cv_event_wait_multiple(e.list.data(), 0, 0, 0, nullptr), -EINVAL);
    EXPECT_EQ(cv_event_wait_multiple(withNull, 2, 0, 0, nullptr), -EINVAL);
    EXPECT_EQ(cv_event_wait(e.list[0], 0), 0) << "a refused wait took nothing";
}
