#pragma once
// Work a till does beside the cashier: a step run again and again on a
// thread of its own over a connection of its own to the same server and
// database, so the till never waits for it. Steps follow each other while
// one says more is waiting; otherwise the next comes after `pause`, or at
// once when nudged (the till's next action). A failed step (the server
// away) is kept as the last error and tried again after the pause.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zelko {

class DbConnection;

class ServerWorker {
public:
    // `step` runs on the worker's thread with its connection; true when more waits.
    using Step = std::function<bool(DbConnection&)>;
    // `away`, when given, runs on the worker's thread when the server cannot be reached.
    ServerWorker(const DbConnection& server, std::chrono::milliseconds pause, Step step,
                 std::function<void()> away = {});
    ~ServerWorker(); // stops after the step under way and waits for it
    ServerWorker(const ServerWorker&) = delete;
    ServerWorker& operator=(const ServerWorker&) = delete;

    void Nudge();
    int Steps() const { return m_steps; }   // steps that ended without an error
    int Tries() const { return m_tries; }   // steps begun and ended, failed or not
    QString LastError() const;              // of the last step; empty when it went well

private:
    void run();
    QString m_host, m_database, m_user, m_password, m_caFile;
    int m_connectTimeout, m_readTimeout, m_writeTimeout;
    std::chrono::milliseconds m_pause;
    Step m_step;
    std::function<void()> m_away;
    std::atomic<int> m_steps{0}, m_tries{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false, m_nudged = false; // under m_mutex
    QString m_error;                        // under m_mutex
    std::thread m_thread;
};

} // namespace zelko
