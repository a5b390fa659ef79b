#pragma once

// Stopping a run from outside: SIGTERM, SIGINT, or the whole-run deadline
// PELPRINT_DEADLINE (seconds, a decimal number; absent, empty or 0: none).
//
// Signals and a deadline belong to the process, so this state is
// process-wide, unlike everything else below the program's entry. Start()
// blocks SIGTERM and SIGINT in the calling thread before any other thread
// exists (threads inherit the mask, the database client's included, so its
// own handlers never run) and starts a watcher thread that waits for them.
// When one comes, the watcher, holding the stop lock for good:
//   - removes every file registered with TrackFile (the output's temporary
//     files and the finished outputs: a stopped run leaves no document),
//   - appends the stop's line to the run log (SetLog), on standard error too,
//   - calls every canceller (the database attachments cancel the statement
//     they run; it waits at most 2 s for them),
//   - ends the process with _exit: 143 for SIGTERM, 130 for SIGINT, 124 for
//     the deadline. No result line is written.
// Code that writes what a stop must not leave half-done (a log line, an
// output file taking its final name, the result line) does it through
// Publish, which a stop waits for and which never runs once a stop began.
// After Finish() (the result line is out) a stop only ends the process.
// Tests and tools that never call Start() see Publish run its step at once.

#include <functional>
#include <string>

namespace platform::run_stop {

// Reads PELPRINT_DEADLINE and starts the watcher. Call once, first thing in
// main. A value that is no number, negative or above 31 days means no
// deadline.
void Start();

// The deadline PELPRINT_DEADLINE asks for, in seconds; 0 for none.
double DeadlineSeconds();

// The run log: a stop appends its line to `file` in Windows-1252, emptying
// it first unless LogEmptied() was called (a log that still holds an earlier
// run's lines).
void SetLog(const std::string& file);
void LogEmptied();

// Runs `step` unless a stop has begun (then it never returns: the process
// ends). `finishes`: the step writes the result line; a stop after it only
// ends the process.
void Publish(const std::function<void()>& step, bool finishes = false);

// Files a stop removes. Registering the same path twice keeps one entry.
void TrackFile(const std::string& path);
void UntrackFile(const std::string& path);
// The files registered so far are finished work a later stop leaves alone
// (a document of a batch whose result line is out).
void KeepFiles();

// Functions a stop calls to cancel the database work in progress; they must
// be safe to call from another thread. AddCanceller returns the id that
// RemoveCanceller takes.
int AddCanceller(std::function<void()> cancel);
void RemoveCanceller(int id);

// The log line of a stop: "Ejecución detenida por la señal SIGTERM",
// "Ejecución detenida por la señal SIGINT", "Ejecución detenida: se agotó el
// tiempo máximo de N s" (N as PELPRINT_DEADLINE gives it).
std::string StopMessage(int signal_number, double deadline_seconds);

}  // namespace platform::run_stop
