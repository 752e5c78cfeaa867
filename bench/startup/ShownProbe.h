#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>

// Start-up probe: once a top-level window has been exposed and its first frame painted,
// prints the monotonic clock (nanoseconds) and the process's peak resident memory (KiB)
// on standard output and ends the event loop. The parent that started the process takes
// the clock just before exec, so the difference is exec to window shown.
class ShownProbe : public QObject
{
public:
    ShownProbe() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!reported_ && event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed()) {
                reported_ = true;
                // Queued behind the expose, which paints and flushes the window's first frame.
                QTimer::singleShot(0, this, &ShownProbe::Report);
            }
        }
        return false;
    }

private:
    static void Report()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec,
                    PeakKiB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    static long PeakKiB()
    {
        long kib = 0;
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status) != nullptr) {
                if (std::strncmp(line, "VmHWM:", 6) == 0)
                    std::sscanf(line + 6, "%ld", &kib);
            }
            std::fclose(status);
        }
        return kib;
    }

    bool reported_ = false;
};
