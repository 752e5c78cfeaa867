#pragma once

#include <exception>
#include <system_error>
#include <thread>

// Runs first here and second on a thread of its own at the same time, and returns when both
// have ended. An exception from either is thrown here, first's before second's. Without a
// second processor, or when no thread can be started, the two run one after the other.
template <class First, class Second> void RunSideBySide(First&& first, Second&& second)
{
    std::exception_ptr secondFailure;
    const auto runSecond = [&second, &secondFailure]() noexcept {
        try {
            second();
        } catch (...) {
            secondFailure = std::current_exception();
        }
    };
    std::thread helper;
    if (std::thread::hardware_concurrency() > 1) {
        try {
            helper = std::thread(runSecond);
        } catch (const std::system_error&) {
            // no thread to be had: run it here afterwards
        }
    }
    std::exception_ptr firstFailure;
    try {
        first();
    } catch (...) {
        firstFailure = std::current_exception();
    }
    if (helper.joinable())
        helper.join();
    else if (!firstFailure)
        runSecond();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}
