/*
 * CheckWorker runs posted tasks on its own thread, taking them in order from a queue guarded by
 * lock_. Mailbox is a guarded list that a worker fills and the receiver empties in one take.
 */
#include "ui/CheckWorker.h"

#include <utility>

CheckWorker::CheckWorker() : thread_([this] { Run(); }) {}

CheckWorker::~CheckWorker()
{
    {
        const std::lock_guard<std::mutex> held(lock_);
        ending_ = true;
    }
    posted_.notify_one();
    thread_.join();
}

void CheckWorker::Post(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> held(lock_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
}

void CheckWorker::Run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> held(lock_);
            posted_.wait(held, [this] { return ending_ || !tasks_.empty(); });
            // Tasks are drained before ending is honoured, so the destructor's join waits for
            // every task already posted.
            if (tasks_.empty())
                return; // ending, and nothing left to run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Run outside the lock, so Post never waits for a running task to finish.
        task();
    }
}

bool Mailbox::Put(std::function<void()> delivery)
{
    const std::lock_guard<std::mutex> held(lock_);
    deliveries_.push_back(std::move(delivery));
    return deliveries_.size() == 1;
}

std::deque<std::function<void()>> Mailbox::TakeAll()
{
    const std::lock_guard<std::mutex> held(lock_);
    return std::exchange(deliveries_, {});
}
