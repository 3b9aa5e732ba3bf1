// The console room: the keyboard, the end-of-copy tone, the millisecond
// clock and whether standard output is a terminal, as platform.h declares
// them (key_waiting, read_key, DosBeep, milliseconds_elapsed,
// stdout_is_terminal); nothing else of the program calls into it.
// Keeps to itself: the controlling terminal, its key-at-a-time settings and
// their restoring at the exit and around a stop (terminal.h), the decoding
// of key sequences.
#pragma once

#include "platform/platform.h"
