/*
 * Relays TCP between clients and a target server on a thread of its own. Each accepted connection
 * gets a fresh connection to targetHost:port. The bytes from either side are queued with a due
 * time of now plus the current delay, and are sent on once due. As bytes pass, the relay counts
 * them per direction and records where the protocol's packets end. A byte count set by CutAfter or
 * CutDownAfter closes every connection once it is reached. The control methods change state under
 * m_mutex, then write a byte to a wake pipe so the loop's poll returns at once.
 */
#include "support/Relay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace zelko::test {

namespace {

using Clock = std::chrono::steady_clock;

// A host name such as "localhost" throws here; only dotted IPv4 text is accepted.
sockaddr_in address(const QString& host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr) != 1)
        throw std::runtime_error("relay: not an IPv4 address: " + host.toStdString());
    return a;
}

// Disables Nagle's algorithm, so that the relay's own delay alone decides when small packets
// leave.
void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One relayed connection: bytes read from each side wait their delay, then go on.
struct Pipe {
    // Set to -1 once closed; the loop drops a pipe whose client is -1.
    int client = -1, server = -1;
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    std::deque<Chunk> up, down; // to the server, to the client
    bool closing = false;
    // Protocol packets as their bytes pass: a 4-byte header (3 bytes of
    // length), then the length.
    struct Framing {
        unsigned char header[4];
        // Carried across reads, so a header split between two recv calls is finished by the next
        // one.
        int headerRead = 0;
        long long payloadLeft = 0;
        // The ends of the packets among `n` bytes that start at `offset`.
        void Count(const char* bytes, long long n, long long offset, std::vector<long long>& ends) {
            for (long long i = 0; i < n; ++i) {
                // The end recorded is the running byte count through that byte. A packet with a
                // 5-byte payload starting at offset 0 ends at 9.
                const long long at = offset + i + 1;
                if (payloadLeft > 0) {
                    if (--payloadLeft == 0) ends.push_back(at);
                    continue;
                }
                header[headerRead++] = static_cast<unsigned char>(bytes[i]);
                if (headerRead == 4) {
                    headerRead = 0;
                    // The three length bytes are little-endian, and the fourth header byte is not
                    // part of the length. Bytes 0x2c 0x01 0x00 give 300.
                    payloadLeft = header[0] | (header[1] << 8) | (header[2] << 16);
                    // An empty packet ends right at its header.
                    if (payloadLeft == 0) ends.push_back(at);
                }
            }
        }
    } upFraming, downFraming;
    void close() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
        client = server = -1;
    }
};

// Sends due chunks from the front only, keeping their order. A partial send trims the chunk and
// stops. Returns false on a send error other than EAGAIN.
bool flush(std::deque<Pipe::Chunk>& queue, int fd, Clock::time_point now) {
    while (!queue.empty() && queue.front().due <= now) {
        std::vector<char>& b = queue.front().bytes;
        const ssize_t n = ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
        if (n < 0) return errno == EAGAIN;
        if (std::size_t(n) < b.size()) {
            b.erase(b.begin(), b.begin() + n);
            return true;
        }
        queue.pop_front();
    }
    return true;
}

} // namespace

Relay::Relay(const QString& listenHost, const QString& targetHost, int port)
    : m_listenHost(listenHost), m_targetHost(targetHost), m_port(port) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // Lets the address and port be bound again soon after an earlier relay on them closed.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = address(listenHost, port);
    if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 64) != 0)
        throw std::runtime_error("relay: cannot listen on " + listenHost.toStdString());
    // The wake pipe lets control calls and the destructor interrupt a poll that could otherwise
    // wait up to 100 ms.
    if (::pipe(m_wake) != 0) throw std::runtime_error("relay: no pipe");
    m_thread = std::thread([this] { loop(); });
}

Relay::~Relay() {
    // m_stop is set before the wake byte, so the woken loop exits at its next check.
    m_stop = true;
    (void)!::write(m_wake[1], "x", 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Copied under the lock because the loop appends to these vectors while holding it.
std::vector<long long> Relay::PacketEnds() const {
    std::lock_guard lock(m_mutex);
    return m_packetEnds;
}

std::vector<long long> Relay::DownPacketEnds() const {
    std::lock_guard lock(m_mutex);
    return m_downPacketEnds;
}

// The cut point is relative to the bytes passed so far: with 1000 down, 20 cuts at 1020. When once
// is set, only the connections of that moment go.
void Relay::CutDownAfter(long long bytes, bool once) {
    {
        std::lock_guard lock(m_mutex);
        m_cutDownAt = m_bytesDown + bytes;
        m_cutOnce = once;
    }
    (void)!::write(m_wake[1], "x", 1);
}

void Relay::CutAfter(long long bytes) {
    {
        std::lock_guard lock(m_mutex);
        // The cut stays in force until Restore, unless m_cutOnce is set when it fires.
        m_cutAt = m_bytesUp + bytes;
    }
    (void)!::write(m_wake[1], "x", 1);
}

void Relay::Restore() {
    // Under the lock the relay decides a cut with: a cut decided from the
    // old point never outlives this.
    std::lock_guard lock(m_mutex);
    m_cutAt = -1;
    m_cutDownAt = -1;
    m_cut = false;
    m_cutOnce = false;
}

void Relay::loop() {
    std::vector<Pipe> pipes;
    bool low = false;
    while (!m_stop) {
        if (m_lowPriority && !low) {
            // The kernel thread id applies niceness 19 to this thread alone, and only once.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
            low = true;
        }
        const Clock::time_point now = Clock::now();
        // Cut: every connection goes, at once.
        bool cut = false;
        {
            std::lock_guard lock(m_mutex);
            // Either counter reaching its point sets m_cut, which stays set until Restore or a
            // once-cut clears it.
            if ((m_cutAt >= 0 && m_bytesUp >= m_cutAt) ||
                (m_cutDownAt >= 0 && m_bytesDown >= m_cutDownAt))
                m_cut = true;
            cut = m_cut;
            if (cut && m_cutOnce) {
                // The connections of now go; the link itself is back.
                m_cut = false;
                m_cutOnce = false;
                m_cutAt = -1;
                m_cutDownAt = -1;
            }
        }
        // Pipes are only marked here; the closing pass below delivers what is queued before
        // closing them.
        if (cut)
            for (Pipe& p : pipes)
                p.closing = true;
        // Entries 0 and 1 are always the listening socket and the wake pipe; the code below reads
        // them by index.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        int wait = 100;
        for (Pipe& p : pipes) {
            // Closing pipes are not polled; they are flushed and closed below.
            if (p.closing) continue;
            flush(p.up, p.server, now);
            flush(p.down, p.client, now);
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
            for (auto* q : {&p.up, &p.down})
                if (!q->empty())
                    // Rounded up: a chunk due in less than a millisecond
                    // waits that millisecond rather than the loop spinning.
                    wait = std::min<int>(
                        wait, int(std::max<long long>(
                                  0, (std::chrono::duration_cast<std::chrono::microseconds>(q->front().due - now)
                                          .count() +
                                      999) /
                                         1000)));
        }
        for (Pipe& p : pipes)
            if (p.closing) {
                // What either side sent before the cut arrives; the rest is
                // lost.
                for (auto* q : {&p.up, &p.down})
                    for (Pipe::Chunk& c : *q)
                        c.due = now;
                flush(p.up, p.server, now);
                flush(p.down, p.client, now);
                p.close();
            }
        // Removes the pipes closed in this round; the survivors match the fds entries in order.
        std::erase_if(pipes, [](const Pipe& p) { return p.client < 0; });
        // Any poll error other than EINTR ends the loop, which then closes every pipe.
        if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            char b[64];
            (void)!::read(m_wake[0], b, sizeof b);
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0) {
                // While cut, new clients are closed at once, so the link looks down to them.
                if (m_cut) {
                    ::close(client);
                } else {
                    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                    const sockaddr_in a = address(m_targetHost, m_port);
                    // Connects with a blocking connect; if the target refuses, the client is
                    // dropped too.
                    if (::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
                        ::close(server);
                        ::close(client);
                    } else {
                        noDelay(client);
                        noDelay(server);
                        Pipe p;
                        p.client = client;
                        p.server = server;
                        pipes.push_back(std::move(p));
                    }
                }
            }
        }
        // One due time is computed per round, for every chunk read in it.
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(m_delayMs.load());
        // The fds after the first two are the pipes' client and server, in pairs,
        // for the pipes that were open when polling began.
        std::size_t at = 2;
        for (Pipe& p : pipes) {
            // Pipes accepted in this round have no fds entries and are skipped until the next
            // poll.
            if (at + 1 >= fds.size() || fds[at].fd != p.client) continue;
            const pollfd& c = fds[at];
            const pollfd& s = fds[at + 1];
            at += 2;
            // What one side sent: only the bytes up to a cut go on, their
            // packets' ends counted as they pass.
            auto take = [&](int from, std::atomic<long long>& passed, const std::atomic<long long>& cutAt,
                            Pipe::Framing& framing, std::vector<long long>& ends,
                            std::deque<Pipe::Chunk>& to) {
                char buffer[1 << 16];
                ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                // End of stream or an error marks the pipe closing; queued bytes still go out in
                // the next round.
                if (n <= 0) {
                    p.closing = true;
                    return;
                }
                const long long cut = cutAt;
                // With 1000 passed, a cut at 1020 and 50 read, only 20 go on; the rest are
                // dropped, and the next round sees the count reach the cut.
                if (cut >= 0 && passed + n > cut) n = ssize_t(std::max<long long>(0, cut - passed));
                {
                    std::lock_guard lock(m_mutex);
                    // Counted under the lock, because PacketEnds and DownPacketEnds read these
                    // vectors.
                    framing.Count(buffer, n, passed, ends);
                }
                passed += n;
                if (n > 0) to.push_back({due, std::vector<char>(buffer, buffer + n)});
            };
            // A hangup or an error is handed to recv so that it shows up as n <= 0.
            if (c.revents & (POLLIN | POLLHUP | POLLERR))
                take(p.client, m_bytesUp, m_cutAt, p.upFraming, m_packetEnds, p.up);
            if (s.revents & (POLLIN | POLLHUP | POLLERR))
                take(p.server, m_bytesDown, m_cutDownAt, p.downFraming, m_downPacketEnds, p.down);
        }
    }
    // On stop, the remaining pipes close without sending what is still queued.
    for (Pipe& p : pipes)
        p.close();
}

} // namespace zelko::test
