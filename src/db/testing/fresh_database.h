#pragma once

#include <optional>
#include <string>

#include "db/connection.h"

// Test fixtures for code that talks to the database.
namespace db::testing {

// Creates a new embedded database file from sql/schema.sql (default
// character set WIN1252) and returns its path. The file lives in a folder of
// its own per test process (/tmp/pelprint-tests/<pid>/<name>.fdb); an older
// file of the same name is replaced. The folder is removed when the process
// that created it exits. The schema runs once per version of its text (in
// isql-fb); later databases are copies of that first one. Throws
// std::runtime_error with isql's output when the schema does not run.
std::string CreateFreshDatabase(const std::string& name);

// Connection settings for the embedded engine on `path` (no host, user
// SYSDBA, which owns the files the fixture creates).
ConnectionParams EmbeddedParams(const std::string& path);

// Settings for the Firebird server the test script starts, from the
// environment: PELPRINT_FB_SERVER_DB (required: the database path on the
// server), PELPRINT_FB_SERVER_HOST (default 127.0.0.1),
// PELPRINT_FB_SERVER_PORT (default 3055), PELPRINT_FB_USER (default
// TERVADYNE) and PELPRINT_FB_PASSWORD. Empty when PELPRINT_FB_SERVER_DB is
// unset: server tests skip then.
std::optional<ConnectionParams> ServerParams();

// Path of the schema script the fixture runs.
std::string SchemaPath();

}  // namespace db::testing
