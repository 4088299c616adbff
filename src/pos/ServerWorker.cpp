/*
 * Runs a caller-given step over and over on a thread of its own, with a connection that thread
 * opens and keeps. The constructor copies the server settings and starts the thread. The
 * destructor sets the stop flag under the mutex, wakes the thread and joins it. Each round stores
 * the step's error (empty on success) and counts the try, then waits up to the pause unless the
 * step reported more work and no error. A nudge or stop ends that wait early.
 */
#include "pos/ServerWorker.h"

#include "core/Connection.h"
#include "core/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace zelko {

ServerWorker::ServerWorker(const DbConnection& server, std::chrono::milliseconds pause, Step step,
                           std::function<void()> away)
    : m_host(server.Server()), m_database(server.Database()), m_user(server.User()),
      m_password(server.Password()), m_caFile(server.CaFile()), m_connectTimeout(server.Timeouts().connect),
      m_readTimeout(server.Timeouts().read), m_writeTimeout(server.Timeouts().write), m_pause(pause),
      m_step(std::move(step)), m_away(std::move(away)) {
    // The thread starts in the body, so every member that run() reads is already set.
    m_thread = std::thread([this] { run(); });
}

ServerWorker::~ServerWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The loop checks the stop flag only between steps, so this join waits for a running step to
    // finish.
    m_thread.join();
}

void ServerWorker::Nudge() {
    {
        const std::lock_guard lock(m_mutex);
        m_nudged = true;
    }
    m_wake.notify_all();
}

QString ServerWorker::LastError() const {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void ServerWorker::run() {
    // Gives each worker's connection its own name: server-worker-1, server-worker-2, and so on.
    static std::atomic<int> workers{0};
    // The connection is made, used and let go on this thread.
    DbConnection server(u"server-worker-"_s + QString::number(++workers));
    server.SetTimeouts({m_connectTimeout, m_readTimeout, m_writeTimeout});
    server.SetCaFile(m_caFile);
    for (;;) {
        bool more = false;
        QString error;
        try {
            // Each round opens the connection again while it is down. A failed open goes to the
            // catch below like any failed step.
            if (!server.Connected() && !server.Open(m_host, m_database, m_user, m_password)) {
                if (m_away) m_away();
                throw DatabaseError(u"The database server at "_s + m_host + u" cannot be reached: "_s +
                                    server.LastError());
            }
            more = m_step(server);
            ++m_steps;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        std::unique_lock lock(m_mutex);
        m_error = error;
        ++m_tries;
        // The predicate is true at once if a nudge came during the step, so no wait happens.
        // Clearing the flag afterwards stops one nudge from waking two rounds.
        if (!more || !error.isEmpty())
            m_wake.wait_for(lock, m_pause, [this] { return m_stop || m_nudged; });
        m_nudged = false;
        if (m_stop) return;
    }
}

} // namespace zelko
