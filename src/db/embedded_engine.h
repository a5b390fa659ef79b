#pragma once

#include <string>

namespace db {

// The embedded engine's default server mode (Super) opens a database file
// exclusively per process, so a second run on the same file fails with
// "Database already opened with engine instance, incompatible with current".
// Runs are separate processes that share the file, so embedded connections
// use SuperClassic instead. The mode is a global setting of the client's
// firebird.conf, which lives under /etc; this sets up a private client root
// whose firebird.conf includes the system one and adds
// "ServerMode = SuperClassic", and points the environment variable FIREBIRD
// at it (child processes such as isql-fb inherit it and stay compatible).
//
// Must run before the client reads its configuration (before the first
// attach of the process); later calls do nothing. Nothing happens when
// FIREBIRD is set already (the operator chose a root) or when the private
// root cannot be set up safely; the engine then keeps its default mode.
// Returns the root in use, empty when the default configuration applies.
std::string PrepareSharedEmbeddedEngine();

}  // namespace db
