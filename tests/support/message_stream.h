// A steady stream of messages posted to a window from a thread of its own, as
// a program that keeps posting to Kestrune's window does: the window's queue
// is never empty for long, so whatever waits for an empty queue waits.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

class MessageStream {
  public:
    // Posts `message` (wParam and lParam 0) to the window at `perSecond`
    // messages a second, in small batches every millisecond, for `ms`
    // milliseconds or until Stop(): a loop that never empties the queue is
    // held up for that long at most. `backlog` messages are posted at once
    // first, as from a stream that came faster than the window took it.
    MessageStream(HWND window, int perSecond, DWORD ms, int backlog = 0, UINT message = WM_NULL);
    ~MessageStream();
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;

    // Ends the stream at once and waits for its thread.
    void Stop();
    // Whether the stream has ended (its time is over, or Stop()).
    bool Over() const { return over_; }
    // Messages posted so far, and posts that failed (a queue that is full).
    long long Posted() const { return posted_; }
    long long Failed() const { return failed_; }
    // The rate reached, in messages a second, over the time the stream ran.
    double Rate() const;
    // When the stream began and ended (0 while it runs), on the performance
    // counter.
    long long Began() const { return began_; }
    long long Ended() const { return ended_; }

  private:
    void Post();

    HWND window_;
    int perSecond_;
    DWORD ms_;
    int backlog_;
    UINT message_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> over_{false};
    std::atomic<long long> posted_{0};
    std::atomic<long long> failed_{0};
    std::atomic<long long> began_{0};
    std::atomic<long long> ended_{0};
    long long ticksPerSecond_ = 1;
    std::thread thread_;
};
