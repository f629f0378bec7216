// schedule_rules_test.cpp: schedule masks, next check times, the clock delay
// and the order in which queued accounts are checked.
#include "app/check/schedule_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The native C library names a scheduling policy SCHED_IDLE; the account state is meant here.
#ifdef SCHED_IDLE
#undef SCHED_IDLE
#endif

namespace {

TEST(ScheduleMatches, Table)
{
    uint16_t s[25] = {};
    s[0] = 0x0003;       // hh:00 and hh:05 every hour
    s[1 + 9] = 0x0800;   // 09:55
    struct Case { int hour, minute; bool match; } cases[] = {
        {0, 0, true}, {13, 5, true}, {13, 10, false}, {9, 55, true}, {10, 55, false},
        {9, 7, false},  // not a multiple of 5
        {24, 0, false}, {-2, 0, false}, {9, 60, false},
        {-1, 0, true}, {3, 65535, true},  // "anything set at all"
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScheduleMatches(s, c.hour, c.minute), c.match) << c.hour << ":" << c.minute;
    uint16_t empty[25] = {};
    EXPECT_FALSE(ScheduleMatches(empty, -1, 0));
}

DateTime At(int h, int m, int s = 0)
{
    DateTime t{};
    t.year = 2026; t.month = 12; t.day = 11;
    t.hour = static_cast<uint16_t>(h); t.minute = static_cast<uint16_t>(m);
    t.second = static_cast<uint16_t>(s);
    return t;
}

TEST(NextCheckTime, IntervalAccountAddsItsMinutesToTheTimerStart)
{
    Account a{};
    a.ChkTime = 30;
    a.TimerStart = At(23, 50, 10);
    ClockTime next{};
    ASSERT_TRUE(NextCheckTimeAt(&a, At(23, 55), &next));
    EXPECT_EQ(next.hour, 0); EXPECT_EQ(next.minute, 20); EXPECT_EQ(next.second, 10);
}

TEST(NextCheckTime, ScheduledAccountTable)
{
    struct Case {
        uint16_t word0; int dayHour; uint16_t dayWord; int nowH, nowM;
        bool found; int h, m;
    } cases[] = {
        {0x0003, -1, 0, 10, 7, true, 11, 0},     // every hour at :00 and :05
        {0x0003, -1, 0, 10, 2, true, 10, 5},
        {0x0003, -1, 0, 10, 5, true, 11, 0},     // strictly after now
        {0x0003, -1, 0, 23, 58, true, 0, 0},     // wraps past midnight
        {0, 9, 0x0800, 9, 40, true, 9, 55},      // day schedule 09:55
        {0, 9, 0x0800, 10, 0, true, 9, 55},      // tomorrow
        {0x0040, 10, 0x0004, 10, 2, true, 10, 10},  // day entry before the hourly :30
        {0x0040, 11, 0x0004, 10, 40, true, 11, 10}, // day entry of the next hour comes first
        {0x0001, 10, 0x0001, 10, 32, true, 11, 0},  // today's 10:00 has passed: 11:00
        {0, -1, 0, 10, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Account a{};
        a.UseSchedule = 1;
        a.Schedule[0] = c.word0;
        if (c.dayHour >= 0)
            a.Schedule[1 + c.dayHour] = c.dayWord;
        ClockTime next{};
        const bool found = NextCheckTimeAt(&a, At(c.nowH, c.nowM), &next);
        EXPECT_EQ(found, c.found) << c.nowH << ":" << c.nowM;
        if (found && c.found) {
            EXPECT_EQ(next.hour, c.h) << c.nowH << ":" << c.nowM;
            EXPECT_EQ(next.minute, c.m) << c.nowH << ":" << c.nowM;
            EXPECT_EQ(next.second, 0);
        }
    }
}

TEST(ClockDelay, RearmsJustAfterTheNextFiveMinuteMark)
{
    EXPECT_EQ(ClockDelayMs(7, 30, 250), 149751u);  // 10:07:30.250 -> 10:10:00.001
    EXPECT_EQ(ClockDelayMs(10, 0, 1), 300000u);    // 10:10:00.001 -> 10:15:00.001
    EXPECT_EQ(ClockDelayMs(14, 59, 999), 2u);
}

// A test double for the platform: timers are flags, the clock is fixed.
struct FakePlatform {
    std::vector<Account> accounts;
    std::vector<bool> timerRunning;
    std::vector<uint32_t> periodMs;
    std::vector<int32_t> failTimer;
    int timerFailures = 0;

    SchedulerAccounts Accounts()
    {
        return {[](void* c, int32_t i) -> Account* {
                    auto* p = static_cast<FakePlatform*>(c);
                    return i >= 0 && i < static_cast<int32_t>(p->accounts.size()) ? &p->accounts[i] : nullptr;
                },
                [](void* c) { return static_cast<int32_t>(static_cast<FakePlatform*>(c)->accounts.size()); },
                this};
    }
    SchedulerTimerOps Ops()
    {
        return {[](void* c, int32_t i, uint32_t ms) {
                    auto* p = static_cast<FakePlatform*>(c);
                    for (int32_t f : p->failTimer)
                        if (f == i)
                            return false;
                    p->timerRunning[i] = true;
                    p->periodMs[i] = ms;
                    return true;
                },
                [](void* c, int32_t i) { static_cast<FakePlatform*>(c)->timerRunning[i] = false; },
                [](void*, DateTime* t) { *t = At(12, 0); },
                [](void* c, int32_t) { ++static_cast<FakePlatform*>(c)->timerFailures; },
                this};
    }
    explicit FakePlatform(int n) : accounts(n), timerRunning(n, false), periodMs(n, 0)
    {
        for (Account& a : accounts) {
            a.CheckIt = 1;
            a.ChkTime = 5;
            a.SchedState = SCHED_IDLE;
        }
    }
};

std::vector<int32_t> Drain(CheckQueue* q)
{
    std::vector<int32_t> order;
    for (int32_t i; (i = QueuePop(q)) >= 0;)
        order.push_back(i);
    return order;
}

TEST(CheckQueue, ACheckOfAllAccountsRunsInListOrderAndTakesTimersThatFireMeanwhile)
{
    FakePlatform p(3);
    p.accounts[1].CheckIt = 0;  // excluded accounts are checked by "All" too
    CheckQueue q;
    QueueClear(&q);
    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_QUEUE_ALL);
    for (const Account& a : p.accounts)
        EXPECT_EQ(a.SchedState, SCHED_QUEUED);
    EXPECT_EQ(QueuePop(&q), 0);
    // Account 0 is being checked when account 2's timer fires again and an
    // account 1 request comes: both join the same run, without duplicates.
    EXPECT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1002));
    EXPECT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1001));
    EXPECT_EQ(Drain(&q), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1003));  // no such account
    EXPECT_FALSE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 999));
}

TEST(CheckQueue, IncludedOnlyQueuesIncludedAccountsAndRefusesWhenFull)
{
    FakePlatform p(3);
    p.accounts[1].CheckIt = 0;
    CheckQueue q;
    QueueClear(&q);
    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_QUEUE_INCLUDED);
    EXPECT_EQ(p.accounts[1].SchedState, SCHED_IDLE);
    EXPECT_EQ(Drain(&q), (std::vector<int32_t>{0, 2}));

    for (int i = 0; i < kCheckQueueCapacity; ++i)
        ASSERT_TRUE(QueuePush(&q, 7));
    EXPECT_FALSE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1000));
}

// Each entry says who queued it; a timer that fires while the user's request
// waits leaves it the user's, and the user's request takes over a timer's.
TEST(CheckQueue, TheUsersRequestSurvivesATimersAndTakesOverOne)
{
    FakePlatform p(3);
    CheckQueue q;
    QueueClear(&q);
    ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1000, CHECK_BY_USER));
    ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1001));
    ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1000));                 // a timer after the user
    ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1002));
    ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1002, CHECK_BY_USER));  // the user after a timer
    std::vector<std::string> popped;
    CheckOrigin origin = CHECK_AUTOMATIC;
    for (int32_t i; (i = QueuePop(&q, &origin)) >= 0;)
        popped.push_back(std::to_string(i) + (origin == CHECK_BY_USER ? " user" : " timer"));
    EXPECT_EQ(popped, (std::vector<std::string>{"2 user", "0 user", "1 timer"}));

    // Once checked, the account's next entry is a timer's again.
    ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1000));
    EXPECT_EQ(QueuePop(&q, &origin), 0);
    EXPECT_EQ(origin, CHECK_AUTOMATIC);

    // A check of all accounts for the user marks every entry; one at start
    // (the same mode from a timer's side) marks none.
    for (CheckOrigin mode : {CHECK_BY_USER, CHECK_AUTOMATIC}) {
        RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_QUEUE_ALL, mode);
        ASSERT_TRUE(QueueAccountRule(&q, p.Accounts(), p.Ops(), 1001));
        int count = 0;
        for (int32_t i; (i = QueuePop(&q, &origin)) >= 0; ++count)
            EXPECT_EQ(origin, mode) << "account " << i;
        EXPECT_EQ(count, 3);
    }
}

// The interval is minutes, the timer milliseconds: a long interval must not
// wrap around to a few seconds.
TEST(Reschedule, IntervalTimerNeverWrapsPastTheLongestSystemTimer)
{
    const struct {
        uint32_t minutes;
        uint32_t ms;
    } cases[] = {
        {0, 60000u}, {1, 60000u}, {30, 1800000u}, {35791, 2147460000u},
        {35792, 2147460000u}, {71583, 2147460000u}, {0xFFFFFFFFu, 2147460000u},
    };
    for (const auto& c : cases) {
        FakePlatform p(1);
        p.accounts[0].ChkTime = c.minutes;
        CheckQueue q;
        QueueClear(&q);
        RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_ARM);
        EXPECT_EQ(p.periodMs[0], c.ms) << c.minutes;
    }
}

TEST(Reschedule, ArmAfterRunAndAfterCancel)
{
    FakePlatform p(4);
    p.accounts[2].UseSchedule = 1;
    p.accounts[3].CheckIt = 0;
    CheckQueue q;
    QueueClear(&q);

    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_ARM);
    EXPECT_EQ(p.accounts[0].SchedState, SCHED_WAITING);
    EXPECT_EQ(p.accounts[0].TimerStart.hour, 12);
    EXPECT_EQ(p.accounts[2].SchedState, SCHED_IDLE);  // scheduled: the clock queues it
    EXPECT_EQ(p.accounts[3].SchedState, SCHED_IDLE);  // excluded
    EXPECT_FALSE(p.timerRunning[2]);

    // A run of all: account 0 was checked, then the run was cancelled.
    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_QUEUE_ALL);
    EXPECT_FALSE(p.timerRunning[0]);
    ASSERT_EQ(QueuePop(&q), 0);
    p.accounts[0].SchedState = SCHED_CHECKED;
    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_AFTER_CANCEL);
    EXPECT_EQ(q.top, -1);
    EXPECT_EQ(p.accounts[0].SchedState, SCHED_WAITING);
    EXPECT_EQ(p.accounts[1].SchedState, SCHED_WAITING);  // queued, never checked: re-armed
    EXPECT_TRUE(p.timerRunning[1]);
    EXPECT_EQ(p.accounts[2].SchedState, SCHED_IDLE);
    EXPECT_EQ(p.accounts[3].SchedState, SCHED_IDLE);

    // After a run a failing timer leaves the account idle, and arming reports it.
    p.accounts[0].SchedState = SCHED_CHECKED;
    p.failTimer = {0};
    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_AFTER_RUN);
    EXPECT_EQ(p.accounts[0].SchedState, SCHED_IDLE);
    RescheduleRule(&q, p.Accounts(), p.Ops(), SCHED_ARM);
    EXPECT_EQ(p.timerFailures, 1);

    StopAccountTimersRule(&q, p.Accounts(), p.Ops());
    for (size_t i = 0; i < p.accounts.size(); ++i) {
        EXPECT_EQ(p.accounts[i].SchedState, SCHED_IDLE);
        EXPECT_FALSE(p.timerRunning[i]);
    }
}

}  // namespace
