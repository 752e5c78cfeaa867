#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs tasks one after the other, in the order posted. A task and what it
// carries pass between the threads under a standard mutex, a lock that the thread sanitizer
// sees (Qt's own pools and queues lock in ways it does not).
class CheckWorker
{
public:
    CheckWorker();
    // Runs the tasks already posted, then ends the thread.
    ~CheckWorker();
    CheckWorker(const CheckWorker&) = delete;
    CheckWorker& operator=(const CheckWorker&) = delete;

    void Post(std::function<void()> task);

private:
    void Run();

    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    std::thread thread_; // last: starts once the rest is there
};

// Results that a worker hands to the GUI thread: put under a standard mutex, taken there.
class Mailbox
{
public:
    // True when the box was empty: the receiver is to be woken.
    bool Put(std::function<void()> delivery);
    // Everything put so far, in order.
    std::deque<std::function<void()>> TakeAll();

private:
    std::mutex lock_;
    std::deque<std::function<void()>> deliveries_;
};
