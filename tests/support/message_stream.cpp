/*
 * Posts messages from a thread that starts with the object and ends by itself or through Stop();
 * atomic counters let other threads read its progress meanwhile.
 */
#include "tests/support/message_stream.h"

namespace {

long long CounterNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

MessageStream::MessageStream(HWND window, int perSecond, DWORD ms, int backlog, UINT message)
    : window_(window), perSecond_(perSecond), ms_(ms), backlog_(backlog), message_(message) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    ticksPerSecond_ = frequency.QuadPart;
    thread_ = std::thread([this] { Post(); });
}

MessageStream::~MessageStream() {
    Stop();
}

void MessageStream::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

double MessageStream::Rate() const {
    long long ticks = (over_ ? ended_.load() : CounterNow()) - began_;
    return ticks > 0 ? static_cast<double>(posted_) * ticksPerSecond_ / ticks : 0;
}

// Counts against the clock, not against the sleeps: a batch that comes late
// (the system's timer, a busy machine) is made up in the next one.
void MessageStream::Post() {
    long long start = CounterNow();
    began_ = start;
    long long sent = 0;
    long long end = start + ticksPerSecond_ * ms_ / 1000;
    for (long long now = start; !stop_ && now < end; now = CounterNow()) {
        // With 2000 a second, a backlog of 100 and 5 ms gone, 110 are due; if 107 were sent, this
        // batch posts 3. A failed post counts as sent and is not tried again.
        long long due = backlog_ + (now - start) * perSecond_ / ticksPerSecond_;
        for (; sent < due && !stop_; ++sent) {
            if (PostMessageA(window_, message_, 0, 0))
                ++posted_;
            else
                ++failed_;
        }
        Sleep(1);
    }
    ended_ = CounterNow();
    // Set after ended_, so that Rate() never takes the 0 of a running stream as the end.
    over_ = true;
}
