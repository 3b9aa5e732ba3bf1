// The console room: the keyboard, the end-of-copy tone, the millisecond
// clock, the local date and time and whether standard output is a
// terminal, as platform.h declares them (key_waiting, read_key, DosBeep, milliseconds_elapsed, local_time,
// stdout_is_terminal); and, for the handler of the signals that end the
// process, give_back_terminal.
// Keeps to itself: the controlling terminal, its key-at-a-time settings and
// their restoring at the exit and around a stop (terminal.h), the decoding
// of key sequences.
#pragma once

#include "platform/platform.h"

// Gives the terminal the settings it had before key-at-a-time mode, where
// they were changed, for good: a process about to end. Safe in a signal
// handler.
void give_back_terminal();
