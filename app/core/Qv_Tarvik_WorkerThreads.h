#pragma once

class QThread;

// The worker threads of the program (image loading, result computation, export, hot folders),
// so that the program can stop and join every one of them before it destroys what they use:
// the settings and the raw-decoding gate they own.
//
// How a stop reaches a worker: every long loop, cancel callback handed to a library (LibRaw's
// progress callback, a reader's cancel test) and wait for an outside program ORs its own
// cancel flag with stopRequested(). Outside programs are waited for with waitForProcess()
// (image/core/ProcessWait.h) and that test, so that they are killed at once. stopAll() then
// returns within a moment whatever the workers were doing.
class Qv_Tarvik_WorkerThreads
{
public:
    // Keeps the thread until it finishes or is destroyed.
    static void track(QThread* thread);
    static int count();
    // How many threads were ever tracked: tells that a worker started, also one that has
    // already finished.
    static int trackedSoFar();
    // Asks every tracked thread to stop at once (an interruption request, and the end of its
    // event loop) and waits until each has finished. stopRequested() answers true meanwhile.
    static void stopAll();
    // True while stopAll() runs, or when the calling thread was asked to stop. Callable from any
    // thread, also from one the program did not start (a library's helper thread).
    static bool stopRequested();
};
