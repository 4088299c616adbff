#pragma once
// A TCP relay between a branch and its head office for tests and
// benchmarks: it listens on one loopback address and forwards every
// connection to the same port of another, delaying the bytes each way by a
// chosen time and cutting every connection once a chosen number of bytes
// went from the branch to head office. The kernel here has no netem: this
// is how slow and broken links are made.

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zelko::test {

class Relay {
public:
    Relay(const QString& listenHost, const QString& targetHost, int port = 3306);
    ~Relay(); // closes every connection
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    QString Host() const { return m_listenHost; }
    // Milliseconds each way (a round trip costs twice this).
    void SetDelay(int ms) { m_delayMs = ms; }
    // The relay's thread at the lowest priority: the link is not this
    // machine's work (a benchmark of what runs beside it).
    void SetLowPriority() { m_lowPriority = true; }
    // Once `bytes` more bytes went from the branch, every connection is cut
    // (the bytes up to there are delivered) and new ones are closed at once,
    // until Restore(). 0 cuts now.
    void CutAfter(long long bytes);
    void Restore();
    bool Cut() const { return m_cut; }
    // Bytes from the branch to head office since the relay started.
    long long BytesUp() const { return m_bytesUp; }
    // Where each of the branch's protocol packets (a statement, a commit)
    // ended, in BytesUp: cutting there delivers the statement and loses its
    // answer.
    std::vector<long long> PacketEnds() const;
    // The same the other way: once `bytes` more bytes went from head office
    // to the branch, every connection is cut (those bytes delivered), until
    // Restore(). With DownPacketEnds a result can be cut between its column
    // definitions and its rows, or between two rows. `once`: only the
    // connections open then are cut (a link that drops once); new ones are
    // taken at once.
    void CutDownAfter(long long bytes, bool once = false);
    long long BytesDown() const { return m_bytesDown; }
    std::vector<long long> DownPacketEnds() const;

private:
    void loop();
    QString m_listenHost, m_targetHost;
    int m_port;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_delayMs{0};
    std::atomic<bool> m_lowPriority{false};
    std::atomic<long long> m_bytesUp{0};
    std::atomic<long long> m_cutAt{-1}; // BytesUp at which to cut; -1 none
    std::atomic<long long> m_bytesDown{0};
    std::atomic<long long> m_cutDownAt{-1}; // BytesDown at which to cut; -1 none
    std::atomic<bool> m_cut{false};
    bool m_cutOnce = false; // under m_mutex
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<long long> m_packetEnds, m_downPacketEnds;
    std::thread m_thread;
};

} // namespace zelko::test
