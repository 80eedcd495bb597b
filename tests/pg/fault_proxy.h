// A fault proxy of the tests' own: a TCP port on the loopback that forwards
// every connection to a test server's Unix socket, and that a test tells to
// misbehave as a network or a server can: hold all traffic (a cable pulled,
// a backend that stopped answering), or let a COMMIT through and lose the
// server's reply to it (the connection dies with the outcome unknown).
#pragma once

#include <string>

enum class ProxyFault {
    None,            // forwards everything
    Hold,            // forwards nothing, accepts nothing, closes nothing
    LoseCommitReply, // the next COMMIT reaches the server; its reply is dropped and the connection cut
    SwallowCommit,   // the next COMMIT never reaches the server; that connection then carries nothing, open
    LoseCommitReplyThenHold, // as LoseCommitReply, then Hold: the desk cannot ask what became of it
};

// Starts a proxy to the server whose socket folder is `folder` (the private
// servers of pg_server.h); its port, or -1.
int StartFaultProxy(const std::string& folder);
// pausedBackend: a server process stopped (SIGSTOP) the moment a COMMIT is
// swallowed, as a backend that stopped answering; 0 for none.
void SetProxyFault(ProxyFault fault, int pausedBackend = 0);
// How many COMMITs were cut off so far (their replies lost, or swallowed).
int LostCommitReplies(void);
void StopFaultProxy(void);
// The URI of a database of that server reached through the proxy.
std::string ProxiedUri(const std::string& uri, int port);
