// The cdrdao TOC files: cdrdao's own test files and those cdrdao read-toc
// wrote for a ripper's tests, each listed as cdrdao show-toc lists it.
#include "tests/real_sheet_cases.h"

std::vector<SheetCase> cdrdao_toc_files() {
    return {
        {.sheet = "T1-cdrdao-two-silence-tracks.toc",
         .files = {},
         .reference = Reference::cdrdao,
         .pieces = {silence("02:00:00")},
         .cueprint = false},
        // Five SILENCEs: four of 0:10:0 and one of 0:6:1.
        {.sheet = "T2-cdrdao-start-pregaps-flags.toc",
         .files = {},
         .reference = Reference::cdrdao,
         .pieces = {silence("00:46:01")},
         .cueprint = false},
        // 0:10:0, a PREGAP of 0:2:0, 0:10:0.
        {.sheet = "T3-cdrdao-pregap-silence.toc",
         .files = {},
         .reference = Reference::cdrdao,
         .pieces = {silence("00:22:00")},
         .cueprint = false},
        // A minute of mode 1 sectors of zero data, then the audio track's
        // PREGAP and its minute of SILENCE.
        {.sheet = "T4-cdrdao-mode1-then-audio.toc",
         .files = {},
         .reference = Reference::cdrdao,
         .pieces = {{PieceKind::mode1_zeros, 0, "", "01:00:00"}, silence("01:02:00")},
         .cueprint = false},
        {.sheet = "T5-cdrdao-flags-4ch-pre.toc",
         .files = {},
         .reference = Reference::cdrdao,
         .pieces = {silence("01:00:00")},
         .cueprint = false},
        // The tracks take data.wav from 0 on without a break, up to
        // 45:56:11 + 04:43:60, after 03:22:70 of SILENCE.
        {.sheet = "T6-whipper-bloc-silence-wav.toc",
         .files = {{"data.wav", FileForm::wave, "50:39:71"}},
         .reference = Reference::cdrdao,
         .pieces = {silence("03:22:70"), whole(0)},
         .cueprint = false},
        // Up to 32:47:56 + 03:53:66.
        {.sheet = "T7-whipper-breeders-wav-start.toc",
         .files = {{"data.wav", FileForm::wave, "36:41:47"}},
         .reference = Reference::cdrdao,
         .cueprint = false},
        {.sheet = "T8-whipper-strokes-one-frame.toc",
         .files = {{"data.wav", FileForm::wave, "03:06:59"}},
         .reference = Reference::cdrdao,
         .pieces = {silence("00:00:01"), whole(0)},
         .cueprint = false},
        // 25 sectors of the file after its first 200 bytes; their samples as
        // cdrdao show-data reads them.
        {.sheet = "T9-libcdio-cdda-datafile-offset.toc",
         .files = {{"cdda.bin", FileForm::binary, "00:00:25", 200}},
         .reference = Reference::cdrdao,
         .cueprint = false,
         .show_data = true},
    };
}
