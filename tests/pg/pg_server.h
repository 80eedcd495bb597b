// The tests' private PostgreSQL server and a fresh database per test.
//
// Under ctest the server is started once by the pg_server fixture, in a
// folder of /tmp named after the build folder (TABLORA_TEST_PG_DIR in the
// environment names another); a test program run by itself starts
// its own on first use, in a temporary folder, and stops it when it exits.
// The server listens on a Unix socket in that folder only.
#pragma once

#include <string>

// A new empty database on the tests' server, as a connection URI; an empty
// string (and a test failure) when the server cannot be reached or started.
std::string NewTestDatabase(void);
// Drops a database NewTestDatabase gave, whoever is still connected to it.
void DropTestDatabase(const std::string& uri);
// The folder of the server's socket (the host of every URI).
std::string TestServerFolder(void);
// Runs one statement on a database of the tests' server through a connection
// of its own (as another tool would), the first column of the first row as
// the server sends it (UTF-8); "<error: ...>" when it fails.
std::string QueryTestDatabase(const std::string& uri, const std::string& sql);

// A server of a test's own, in a folder of its own, that the test stops and
// starts again (the shared one above serves other tests at the same time).
// RunPrivateServer: "start" (a new cluster in `folder`), "halt" (stopped, its
// cluster kept: the server lost), "resume" (started again on it) or "stop"
// (stopped and the folder removed). 0 on success.
int RunPrivateServer(const char* command, const std::string& folder);
// A new empty database on the private server of `folder`, as a connection
// URI; "" (and a test failure) when it cannot be made.
std::string NewPrivateDatabase(const std::string& folder);
// Runs one statement on a database through a connection of its own, as
// another desk would: "" when it succeeds, else the server's message.
std::string RunOnTestDatabase(const std::string& uri, const std::string& sql);
// The day sheet of the selected day as the store gives it now.
std::string CurrentDaySheet(void);
