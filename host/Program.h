#pragma once

#include <QString>

#include <functional>

/// The program's start-up from the first log line to the event loop, in the order the start-up needs.
class Program {
public:
    /// The lock file in the workspace (the folder the program runs in) that one program holds while it runs.
    static constexpr char WorkspaceLockName[] = ".vexa.lock";
    /// The exit code of a program that did not start because another one holds the workspace.
    static constexpr int WorkspaceTakenCode = 3;

    struct Options {
        /// The product profile; empty: the one beside the executable (Profile::defaultPath()).
        QString profilePath;
        /// Ends the event loop as soon as the window is up (to time the start-up).
        bool quitWhenIdle = false;
        /// Called once the event loop runs, with the window up: drives the program as its user would (the
        /// end-to-end tests); its end does not end the program.
        std::function<void()> whenRunning;
    };

    /// Runs the program and returns its exit code: the event loop's result, 0 without a profile, or
    /// WorkspaceTakenCode when another program holds the workspace (said in words).
    static int run(int argc, char** argv, const Options& options);
    static int run(int argc, char** argv) { return run(argc, argv, Options()); }
};
