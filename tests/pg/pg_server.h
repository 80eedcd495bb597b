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
