#pragma once

#include <QString>

#include <functional>

/// The program's start-up from the first log line to the event loop, in the order the start-up needs.
class Program {
public:
    struct Options {
        /// The product profile; empty: the one beside the executable (Profile::defaultPath()).
        QString profilePath;
        /// Ends the event loop as soon as the window is up (to time the start-up).
        bool quitWhenIdle = false;
        /// Called once the event loop runs, with the window up: drives the program as its user would (the
        /// end-to-end tests); its end does not end the program.
        std::function<void()> whenRunning;
    };

    /// Runs the program and returns its exit code: the event loop's result, or 0 without a profile.
    static int run(int argc, char** argv, const Options& options);
    static int run(int argc, char** argv) { return run(argc, argv, Options()); }
};
