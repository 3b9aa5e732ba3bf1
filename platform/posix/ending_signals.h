// What the signals that end the process by default do before they end it.
// Internal to platform/posix.
#pragma once

// From now on SIGINT, SIGQUIT, SIGTERM and SIGHUP (those not ignored, as
// nohup ignores SIGHUP) give the terminal its settings back and finish the
// guarded WAV file, then end the process as they would have.
void catch_ending_signals();

// Puts the guarded WAV file's header, with the sizes of what reached the
// file, at its head; nothing when none is guarded. Safe in a signal handler.
void finish_guarded_wave_file();
