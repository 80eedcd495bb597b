// The fault proxy: one thread polling the listening socket and every pair of
// (desk, server) sockets, copying bytes across unless told otherwise.
#include "tests/pg/fault_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// One forwarded connection: the socket accepted from the desk and the one opened to the server's
// Unix socket; both are -1 once closed, which is how the sweep at the end of each round drops it.
struct Pair {
    int desk;
    int server;
    int commitSent; // a COMMIT went to the server: its reply is to be lost
    int stalled;    // a COMMIT was swallowed: nothing more goes either way
};

// The fault is kept as an int so the test thread (SetProxyFault) and the proxy thread can both
// read and write it; the proxy thread resets it after one COMMIT is swallowed or its reply lost.
std::atomic<int> gFault{0};
std::atomic<int> gStop{0};
std::atomic<int> gLost{0};
std::atomic<int> gPausedBackend{0};
std::thread gThread;
int gListen = -1;
std::string gSocketPath;

int ConnectToServer(void)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", gSocketPath.c_str());
    if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a message of the simple query protocol carrying COMMIT is in the
// bytes the desk sent ('Q', a length, the text).
int HoldsCommit(const char* bytes, ssize_t n)
{
    // Scans every offset, not only message starts: a 'Q', four length bytes, then COMMIT at offset
    // 5, so i + 11 <= n keeps all eleven bytes inside the buffer; a COMMIT split across two reads
    // is not seen.
    for (ssize_t i = 0; i + 11 <= n; i++) {
        if (bytes[i] == 'Q' && memcmp(bytes + i + 5, "COMMIT", 6) == 0)
            return 1;
    }
    return 0;
}

void Close(Pair* pair)
{
    if (pair->desk >= 0)
        close(pair->desk);
    if (pair->server >= 0)
        close(pair->server);
    // Setting both to -1 lets the sweep after the loop remove the pair and keeps a second Close
    // from closing the descriptors again.
    pair->desk = pair->server = -1;
}

void Run(void)
{
    std::vector<Pair> pairs;
    char bytes[65536];
    while (!gStop) {
        ProxyFault fault = (ProxyFault)gFault.load();
        std::vector<struct pollfd> fds;
        // Under Hold no socket is polled, so nothing is accepted, read or closed; the thread
        // sleeps 10 ms and checks the fault again.
        if (fault != ProxyFault::Hold) {
            fds.push_back({gListen, POLLIN, 0});
            for (const Pair& pair : pairs) {
                fds.push_back({pair.desk, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
        }
        if (fds.empty()) {
            usleep(10000);
            continue;
        }
        // The 20 ms timeout lets the loop see gStop and fault changes while no traffic flows.
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            int desk = accept(gListen, nullptr, nullptr);
            int server = desk >= 0 ? ConnectToServer() : -1;
            if (server >= 0)
                pairs.push_back({desk, server, 0, 0});
            else if (desk >= 0)
                close(desk);
        }
        // Pair i's sockets sit at 1 + 2i and 2 + 2i after the listener; a pair accepted in this
        // round has no entries yet and is left to the next round by the size check.
        for (size_t i = 0; i < pairs.size() && 1 + 2 * i + 1 < fds.size(); i++) {
            Pair* pair = &pairs[i];
            const struct pollfd& fromDesk = fds[1 + 2 * i];
            const struct pollfd& fromServer = fds[2 + 2 * i];
            // A stalled pair is neither read nor closed, so both ends stay open with nothing
            // crossing.
            if (pair->stalled)
                continue;
            if (fromDesk.revents) {
                ssize_t n = read(pair->desk, bytes, sizeof bytes);
                if (n <= 0) {
                    Close(pair);
                    continue;
                }
                // The swallowed bytes are dropped, the backend optionally stopped, and the fault
                // reset to None so only this one COMMIT is lost.
                if ((ProxyFault)gFault.load() == ProxyFault::SwallowCommit && HoldsCommit(bytes, n)) {
                    pair->stalled = 1;
                    if (gPausedBackend > 0)
                        kill(gPausedBackend, SIGSTOP);
                    gLost++;
                    gFault = (int)ProxyFault::None;
                    continue;
                }
                ProxyFault now = (ProxyFault)gFault.load();
                if ((now == ProxyFault::LoseCommitReply || now == ProxyFault::LoseCommitReplyThenHold) &&
                    HoldsCommit(bytes, n))
                    pair->commitSent = 1;
                if (write(pair->server, bytes, (size_t)n) != n) {
                    Close(pair);
                    continue;
                }
            }
            if (fromServer.revents) {
                ssize_t n = read(pair->server, bytes, sizeof bytes);
                // Once a COMMIT went through, the next bytes the server sends are dropped and both
                // sockets closed; under LoseCommitReplyThenHold the fault becomes Hold, so the
                // reconnect that follows is not accepted.
                if (n <= 0 || pair->commitSent) {
                    // The COMMIT's reply (or the server's end) never reaches the desk.
                    if (pair->commitSent && n > 0) {
                        gLost++;
                        gFault = (int)(gFault == (int)ProxyFault::LoseCommitReplyThenHold ? ProxyFault::Hold
                                                                                           : ProxyFault::None);
                    }
                    Close(pair);
                    continue;
                }
                if (write(pair->desk, bytes, (size_t)n) != n)
                    Close(pair);
            }
        }
        // Rebuilding the list after the loop keeps the indices into fds valid while the round
        // runs.
        std::vector<Pair> open;
        for (const Pair& pair : pairs) {
            if (pair.desk >= 0)
                open.push_back(pair);
        }
        pairs.swap(open);
    }
    for (Pair& pair : pairs)
        Close(&pair);
}

} // namespace

int StartFaultProxy(const std::string& folder)
{
    gSocketPath = folder + "/.s.PGSQL.5432";
    // sin_port stays zero, so the kernel picks a free loopback port, which getsockname reads back
    // and the function returns.
    gListen = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(gListen, (struct sockaddr*)&address, sizeof address) != 0 || listen(gListen, 16) != 0 ||
        getsockname(gListen, (struct sockaddr*)&address, &size) != 0) {
        close(gListen);
        gListen = -1;
        return -1;
    }
    gFault = (int)ProxyFault::None;
    gStop = 0;
    gLost = 0;
    gThread = std::thread(Run);
    return ntohs(address.sin_port);
}

void SetProxyFault(ProxyFault fault, int pausedBackend)
{
    gPausedBackend = pausedBackend;
    gFault = (int)fault;
}

int LostCommitReplies(void)
{
    return gLost;
}

void StopFaultProxy(void)
{
    // Does nothing when the proxy never started or has already stopped.
    if (gListen < 0)
        return;
    gStop = 1;
    gThread.join();
    close(gListen);
    gListen = -1;
}

std::string ProxiedUri(const std::string& uri, int port)
{
    // postgresql:///NAME?host=FOLDER&user=tablora -> postgresql://127.0.0.1:PORT/NAME?user=tablora
    size_t start = uri.find(":///") + 4;
    size_t end = uri.find('?');
    return "postgresql://127.0.0.1:" + std::to_string(port) + "/" + uri.substr(start, end - start) +
           "?user=tablora&sslmode=disable";
}
