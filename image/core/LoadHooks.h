#pragma once

// The cancel test and the progress report of a running load, asked by the readers as they go.
struct LoadHooks
{
    typedef bool (*CancelCallback)(void* user);
    typedef void (*ProgressCallback)(void* user, double fraction);

    CancelCallback cancel = nullptr;
    ProgressCallback progress = nullptr;
    void* user = nullptr;

    bool cancelRequested() const { return cancel && cancel(user); }
    void report(double fraction) const
    {
        if (progress)
            progress(user, fraction);
    }
};

// The hooks an object that loads keeps for itself. They belong to whoever runs the load, not to
// the picture: a copy starts with none, and an assignment or a swap leaves each object the hooks
// it had, so that a worker handing its result on hands no pointer to itself with it.
struct OwnLoadHooks : LoadHooks
{
    OwnLoadHooks() = default;
    OwnLoadHooks(const OwnLoadHooks&) noexcept : LoadHooks() {}
    OwnLoadHooks& operator=(const OwnLoadHooks&) noexcept { return *this; }
};
