/* Preloaded into a driver by the hot-folder scripts' --no-watch: every inotify instance is
 * refused as where the user's are used up (EMFILE), so that the hot folder runs as it does where
 * no watch answers (a share, a FUSE mount, a user whose watches another program holds). */
#include <errno.h>

int inotify_init(void)
{
    errno = EMFILE;
    return -1;
}

int inotify_init1(int flags)
{
    (void)flags;
    errno = EMFILE;
    return -1;
}
