// The controlling terminal, where the keyboard is read and the tone sounds.
// Internal to platform/posix.
#pragma once

// The terminal's descriptor, opened on first use; -1 when the process has no
// controlling terminal (cron, CI, a pipeline under setsid).
int terminal_fd();

// Puts the terminal into key-at-a-time mode without echo, once; from then on
// its settings are given back at the exit and whenever a signal ends or
// stops the process, and taken again on a continue before the exit only.
// False when there is no terminal.
bool enter_key_mode();

// Whether the process is in the terminal's foreground job: a job in the
// background that reads the terminal is stopped by the system.
bool terminal_in_foreground();
