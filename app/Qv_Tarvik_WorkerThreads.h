#pragma once

class QThread;

// The worker threads of the program (image loading, result computation, export, hot folders),
// so that the program can stop and join every one of them before it destroys what they use:
// the settings and the raw-decoding gate they own.
//
// A worker that waits for the raw-decoding gate passes a cancel test that looks at
// QThread::currentThread()->isInterruptionRequested(), so that stopAll() is never kept waiting.
class Qv_Tarvik_WorkerThreads
{
public:
    // Keeps the thread until it finishes or is destroyed.
    static void track(QThread* thread);
    static int count();
    // Asks every tracked thread to stop (an interruption request, and the end of its event
    // loop) and waits until each has finished.
    static void stopAll();
};
