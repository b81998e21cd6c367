// Starts a program on the X display and times it to its windows being mapped, for
// start_time.sh (not a Google Benchmark: each run is one whole start).
//
//   start_watch <windows> <timeout seconds> <program> [arguments...]
//
// Prints "<first> <last> <count>": the seconds from starting the program to the first
// top-level window mapped and to the <windows>-th, and how many were mapped by then (a
// window mapped again counts once); then ends the program. Top-level windows are those the
// root window's structure events name, override-redirect ones (menus, tool tips) left out.
// Exits 1 when fewer than <windows> are mapped within the timeout. Run it on a display of its
// own (Xvfb, no window manager), where no other client maps windows meanwhile.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: start_watch <windows> <timeout seconds> <program> [arguments...]\n");
        return 2;
    }
    const int wanted = std::atoi(argv[1]);
    const double timeout = std::atof(argv[2]);
    if (wanted < 1 || !(timeout > 0.0)) {
        std::fprintf(stderr, "start_watch: windows must be 1 or more and the timeout above 0\n");
        return 2;
    }
    // A display that has just let a client go may refuse the next for a moment.
    int screenNumber = 0;
    xcb_connection_t* c = nullptr;
    for (int attempt = 0; attempt < 50; ++attempt) {
        c = xcb_connect(nullptr, &screenNumber);
        if (c && !xcb_connection_has_error(c))
            break;
        if (c)
            xcb_disconnect(c);
        c = nullptr;
        usleep(20000);
    }
    if (!c) {
        std::fprintf(stderr, "start_watch: no X display\n");
        return 2;
    }
    // Every screen's root: a program may put its windows on any.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            std::free(e);
            std::fprintf(stderr, "start_watch: cannot watch the root window\n");
            return 2;
        }
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "start_watch: cannot start %s\n", argv[3]);
        return 2;
    }
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    std::set<xcb_window_t> mapped;
    double first = -1.0, last = -1.0;
    bool ended = false;
    const int fd = xcb_get_file_descriptor(c);
    while (int(mapped.size()) < wanted && !ended) {
        const double left = timeout - seconds();
        if (left <= 0.0)
            break;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (!map->override_redirect && mapped.insert(map->window).second) {
                    last = seconds();
                    if (first < 0.0)
                        first = last;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            break;
        if (int(mapped.size()) >= wanted)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, std::min(50, int(left * 1000.0) + 1));
    }
    std::printf("%.4f %.4f %d\n", first, last, int(mapped.size()));
    if (!ended) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    xcb_disconnect(c);
    return int(mapped.size()) >= wanted ? 0 : 1;
}
