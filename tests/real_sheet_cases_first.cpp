// Sheets 01 to 25: libcdio's and libcue's test sheets, and those of a
// ripper's test suite. Each file is as long as its last INDEX and 2
// seconds more; where a row gives a start, it is counted by hand from the
// sheet's INDEX times and those lengths.
#include "tests/real_sheet_cases.h"

namespace {

const char* const kPixies = "Pixies - Surfer Rosa & Come on Pilgrim/";

// The 21 files of the Pixies' sheets, all WAVE, of the given lengths.
std::vector<SheetFile> pixies_files(const std::string& folder, const std::vector<std::string>& lengths) {
    const char* const names[] = {"01 - Pixies - Bone Machine.wav",
                                 "02 - Pixies - Break My Body.wav",
                                 "03 - Pixies - Something Against You.wav",
                                 "04 - Pixies - Broken Face.wav",
                                 "05 - Pixies - Gigantic.wav",
                                 "06 - Pixies - River Euphrates.wav",
                                 "07 - Pixies - Where Is My Mind .wav",
                                 "08 - Pixies - Cactus.wav",
                                 "09 - Pixies - Tony's Theme.wav",
                                 "10 - Pixies - Oh My Golly!.wav",
                                 "11 - Pixies - Vamos.wav",
                                 "12 - Pixies - I'm Amazed.wav",
                                 "13 - Pixies - Brick is Red.wav",
                                 "14 - Pixies - Caribou.wav",
                                 "15 - Pixies - Vamos.wav",
                                 "16 - Pixies - Isla de Encanta.wav",
                                 "17 - Pixies - Ed is Dead.wav",
                                 "18 - Pixies - The Holyday Song.wav",
                                 "19 - Pixies - Nimrod's Son.wav",
                                 "20 - Pixies - I've Been Tired.wav",
                                 "21 - Pixies - Levitate Me.wav"};
    std::vector<SheetFile> files;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        files.push_back({folder + names[i], FileForm::wave, lengths[i]});
    }
    return files;
}

// Each Pixies file 2 seconds long but those an INDEX reaches further into:
// file 11 holds track 11's INDEX 02 at 00:44:70; file 2 track 3's INDEX 00
// at 02:05:00 where `gap_in_file_2`; files 1 and 3 their tracks' INDEX 01 at
// 00:00:32 and 00:00:45 where `pregaps_in_files`.
std::vector<std::string> pixies_lengths(bool gap_in_file_2, bool pregaps_in_files) {
    std::vector<std::string> lengths(21, "00:02:00");
    lengths[10] = "00:46:70";
    if (gap_in_file_2) {
        lengths[1] = "02:07:00";
    }
    if (pregaps_in_files) {
        lengths[0] = "00:02:32";
        lengths[2] = "00:02:45";
    }
    return lengths;
}

// Tracks 12 to 21 of the Pixies' discs of separate files, 150 sectors each
// from `first` on.
std::vector<std::string> pixies_rows_from_12(long first) {
    std::vector<std::string> rows;
    for (int t = 12; t <= 21; ++t) {
        rows.push_back(std::to_string(t) + " CDDA NO " + std::to_string(first + 150 * (t - 12)) + " 150");
    }
    return rows;
}

std::vector<std::string> joined(std::vector<std::string> rows, const std::vector<std::string>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

} // namespace

std::vector<SheetCase> library_and_ripper_sheets() {
    const std::string kanye = "Kanye West - 808s & Heartbreak/Kanye West - ";
    const std::string kings = "Kings of Leon - Only By the Night/Kings of Leon - ";
    return {
        {.sheet = "01-libcdio-cdda-single-bin.cue",
         .files = {{"CDDA.BIN", FileForm::binary, "00:02:00"}},
         .reference = Reference::cdrdao},
        {.sheet = "02-libcdio-first-track-4.cue",
         .files = {{"cdda_4_5.bin", FileForm::binary, "00:04:00"}},
         .reference = Reference::cdrdao,
         .numbers = {4, 5}},
        {.sheet = "03-libcdio-isofs-mode1-2352.cue",
         .files = {{"ISOFS-M1.BIN", FileForm::binary, "00:02:00"}},
         .reference = Reference::cdrdao,
         // No audio track: the copy's sheet names none.
         .no_round_trip = "Error: The disc has no audio track to copy."},
        {.sheet = "04-libcdio-index00-single-bin.cue",
         .files = {{"BOING.BIN", FileForm::binary, "00:05:00"}},
         .reference = Reference::cdrdao},
        {.sheet = "05-libcdio-vcd-mode2-2352.cue",
         .files = {{"vcd_demo.bin", FileForm::binary, "00:24:71"}},
         .reference = Reference::cdrdao,
         // No audio track: the copy's sheet names none.
         .no_round_trip = "Error: The disc has no audio track to copy."},
        // cdrdao takes the INDEX 02 for one past the track's end.
        {.sheet = "06-libcdio-mode2-index02.cue",
         .files = {{"t1.bin", FileForm::binary, "00:08:32"}},
         .reference = Reference::rows,
         .rows = {"01 DATA YES 0 450", "02 DATA YES 450 182"},
         // No audio track: the copy's sheet names none.
         .no_round_trip = "Error: The disc has no audio track to copy."},
        // The INDEX of track 1 is lost in its FLAGS line, after which the
        // file's type is no type at all.
        {.sheet = "07-libcdio-bad-filetype-mode1-2048.cue",
         .files = {{"t2.bin", FileForm::binary, "00:08:32"}},
         .reference = Reference::refused,
         .reason = "5: unknown flag \"INDEX\""},
        {.sheet = "08-libcdio-bad-msf-frame100.cue",
         .files = {{"cdda.bin", FileForm::binary, "00:02:00"}},
         .reference = Reference::refused,
         .reason = "7: bad time \"00:00:100\": mm:ss:ff with ss below 60 and ff below 75"},
        {.sheet = "09-libcdio-bad-track-mode.cue",
         .files = {{"cdda.bin", FileForm::binary, "00:02:00"}},
         .reference = Reference::refused,
         .reason = "6: unknown track mode \"MODE3_FORM1\"",
         .cueprint = false},
        {.sheet = "10-libcue-99-tracks.cue",
         .files = {{"dummy.wav", FileForm::wave, "28:03:15"}},
         .reference = Reference::cdrdao},
        // Tracks of an INDEX 00 and no INDEX 01 start at it, as cdrdao reads them.
        {.sheet = "11-libcue-index00-only.cue",
         .files = {{"01 - Les 40 braves.wav", FileForm::wave, "00:02:00"},
                   {"02 - Nebranzoula (Le petit oranger).wav", FileForm::wave, "00:03:00"},
                   {"03 - La danse du feu.wav", FileForm::wave, "00:02:10"},
                   {"04 - Les kolokotronei.wav", FileForm::wave, "00:02:00"},
                   {"05 - Le fleuve.wav", FileForm::wave, "00:04:00"},
                   {"06 - Racines.wav", FileForm::wave, "00:02:00"},
                   {"07 - Lamento.wav", FileForm::wave, "00:02:01"},
                   {"08 - Menousis.wav", FileForm::wave, "00:02:00"}},
         .reference = Reference::cdrdao},
        {.sheet = "12-whipper-bloc-htoa-pregap.cue",
         .files = {{"data.wav", FileForm::wave, "45:58:33"}},
         .reference = Reference::cdrdao,
         .pieces = {silence("03:22:70"), whole(0)}},
        {.sheet = "13-whipper-breeders-catalog-isrc.cue",
         .files = {{"data.wav", FileForm::wave, "32:49:56"}},
         .reference = Reference::cdrdao},
        {.sheet = "14-whipper-cure.cue",
         .files = {{"data.wav", FileForm::wave, "48:38:71"}},
         .reference = Reference::cdrdao},
        // Pregaps at the ends of the files before; the data track that was
        // not copied has only an INDEX 00 in the last file, whose samples
        // stay with track 12.
        {.sheet = "15-whipper-kanye-eac-noncompliant-backslash.cue",
         .files = {{kanye + "Say You Will.wav", FileForm::wave, "00:02:00"},
                   {kanye + "Welcome To Heartbreak (Feat. Kid Cudi).wav", FileForm::wave, "04:24:70"},
                   {kanye + "Heartless.wav", FileForm::wave, "00:02:00"},
                   {kanye + "Amazing (Feat. Young Jeezy).wav", FileForm::wave, "00:02:00"},
                   {kanye + "Love Lockdown.wav", FileForm::wave, "04:32:23"},
                   {kanye + "Paranoid (Feat. Mr. Hudson).wav", FileForm::wave, "00:02:00"},
                   {kanye + "RoboCop.wav", FileForm::wave, "04:36:27"},
                   {kanye + "Street Lights.wav", FileForm::wave, "00:02:00"},
                   {kanye + "Bad News.wav", FileForm::wave, "00:02:00"},
                   {kanye + "See You In My Nightmares (Feat. Lil Wayne).wav", FileForm::wave, "04:20:09"},
                   {kanye + "Coldest Winter.wav", FileForm::wave, "02:46:25"},
                   {kanye + "Pinocchio Story (Freestyle Live From Singapore).wav", FileForm::wave, "06:03:45"}},
         .reference = Reference::rows,
         // 04:24:70 is 19870 sectors, 04:32:23 20423, 04:36:27 20727,
         // 04:20:09 19509, 02:46:25 12475, 06:03:45 27270.
         .rows = {"01 CDDA NO 0 150", "02 CDDA NO 150 19870", "03 CDDA NO 20020 150", "04 CDDA NO 20170 150",
                  "05 CDDA NO 20320 20423", "06 CDDA NO 40743 150", "07 CDDA NO 40893 20727", "08 CDDA NO 61620 150",
                  "09 CDDA NO 61770 150", "10 CDDA NO 61920 19509", "11 CDDA NO 81429 12475", "12 CDDA NO 93904 27270"},
         .cueprint = false,
         // Each pause at its INDEX 00 in the file before: 04:22:70 is 19720
         // sectors into file 2 (at 150), 04:30:23 20273 into file 5 (20320),
         // 04:34:27 20577 into file 7 (40893), 04:18:09 19359 into file 10
         // (61920), 02:44:25 12325 into file 11 (81429).
         .marks = {"03 00 19870", "06 00 40593", "08 00 61470", "11 00 81279", "12 00 93754"}},
        // Each file 2 seconds: track n starts at 150 (n - 1).
        {.sheet = "16-whipper-kings-eac-separate-backslash.cue",
         .files = {{kings + "Closer.wav", FileForm::wave, "00:02:00"},
                   {kings + "Crawl.wav", FileForm::wave, "00:02:00"},
                   {kings + "Sex On Fire.wav", FileForm::wave, "00:02:00"},
                   {kings + "Use Somebody.wav", FileForm::wave, "00:02:00"},
                   {kings + "Manhattan.wav", FileForm::wave, "00:02:00"},
                   {kings + "Revelry.wav", FileForm::wave, "00:02:00"},
                   {kings + "17.wav", FileForm::wave, "00:02:00"},
                   {kings + "Notion.wav", FileForm::wave, "00:02:00"},
                   {kings + "I Want You.wav", FileForm::wave, "00:02:00"},
                   {kings + "Be Somebody.wav", FileForm::wave, "00:02:00"},
                   {kings + "Cold Desert.wav", FileForm::wave, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 150", "02 CDDA NO 150 150", "03 CDDA NO 300 150", "04 CDDA NO 450 150",
                  "05 CDDA NO 600 150", "06 CDDA NO 750 150", "07 CDDA NO 900 150", "08 CDDA NO 1050 150",
                  "09 CDDA NO 1200 150", "10 CDDA NO 1350 150", "11 CDDA NO 1500 150"}},
        {.sheet = "17-whipper-kings-single.cue",
         .files = {{"dummy.wav", FileForm::wave, "37:06:58"}},
         .reference = Reference::cdrdao},
        // The file beside the sheet, not in the folder the sheet names.
        {.sheet = "18-whipper-strokes-pregap-one-frame.cue",
         .files = {{"01 - The Strokes - Someday.wav", FileForm::wave, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA YES 1 150"},
         .pieces = {silence("00:00:01"), whole(0)}},
        // Files 1 and 3 begin with the pregap, 32 and 45 sectors.
        {.sheet = "19-whipper-surferrosa-eac-corrected.cue",
         .files = pixies_files(kPixies, pixies_lengths(false, true)),
         .reference = Reference::rows,
         .rows = joined({"01 CDDA NO 32 150", "02 CDDA NO 182 195", "03 CDDA NO 377 150", "04 CDDA NO 527 150",
                         "05 CDDA NO 677 150", "06 CDDA NO 827 150", "07 CDDA NO 977 150", "08 CDDA NO 1127 150",
                         "09 CDDA NO 1277 150", "10 CDDA NO 1427 150", "11 CDDA NO 1577 3520"},
                        pixies_rows_from_12(5097)),
         // File 3 begins 45 sectors before track 3, at 332; track 11's INDEX 02
         // 00:44:70 (3370) into file 11.
         .marks = {"01 00 0", "03 00 332", "11 02 4947"}},
        // A PREGAP of 32 sectors before file 1; track 3's pregap at the end of
        // file 2 (02:07:00, 9525 sectors). The files beside the sheet.
        {.sheet = "20-whipper-surferrosa-eac-currentgap.cue",
         .files = pixies_files("", pixies_lengths(true, false)),
         .reference = Reference::rows,
         .rows = joined({"01 CDDA NO 32 150", "02 CDDA NO 182 9525", "03 CDDA NO 9707 150", "04 CDDA NO 9857 150",
                         "05 CDDA NO 10007 150", "06 CDDA NO 10157 150", "07 CDDA NO 10307 150", "08 CDDA NO 10457 150",
                         "09 CDDA NO 10607 150", "10 CDDA NO 10757 150", "11 CDDA NO 10907 3520"},
                        pixies_rows_from_12(14427)),
         .pieces = then_files({silence("00:00:32")}, 0, 20),
         // Track 1's PREGAP from 0; track 3's INDEX 00 02:05:00 (9375) into
         // file 2 (at 182); track 11's INDEX 02 3370 into file 11.
         .marks = {"01 00 0", "03 00 9557", "11 02 14277"}},
        // PREGAPs of 32 sectors before file 1 and 45 before file 3.
        {.sheet = "21-whipper-surferrosa-eac-leftout-pregap.cue",
         .files = pixies_files(kPixies, pixies_lengths(false, false)),
         .reference = Reference::rows,
         .rows = joined({"01 CDDA NO 32 150", "02 CDDA NO 182 195", "03 CDDA NO 377 150", "04 CDDA NO 527 150",
                         "05 CDDA NO 677 150", "06 CDDA NO 827 150", "07 CDDA NO 977 150", "08 CDDA NO 1127 150",
                         "09 CDDA NO 1277 150", "10 CDDA NO 1427 150", "11 CDDA NO 1577 3520"},
                        pixies_rows_from_12(5097)),
         .pieces = then_files({silence("00:00:32"), whole(0), whole(1), silence("00:00:45")}, 2, 20),
         // The PREGAPs from 0 and from 377 - 45; track 11's INDEX 02 3370 into
         // file 11.
         .marks = {"01 00 0", "03 00 332", "11 02 4947"}},
        {.sheet = "22-whipper-surferrosa-eac-noncompliant.cue",
         .files = pixies_files("", pixies_lengths(true, false)),
         .reference = Reference::rows,
         .rows = joined({"01 CDDA NO 32 150", "02 CDDA NO 182 9525", "03 CDDA NO 9707 150", "04 CDDA NO 9857 150",
                         "05 CDDA NO 10007 150", "06 CDDA NO 10157 150", "07 CDDA NO 10307 150", "08 CDDA NO 10457 150",
                         "09 CDDA NO 10607 150", "10 CDDA NO 10757 150", "11 CDDA NO 10907 3520"},
                        pixies_rows_from_12(14427)),
         .pieces = then_files({silence("00:00:32")}, 0, 20),
         // Track 1's PREGAP from 0; track 3's INDEX 00 02:05:00 (9375) into
         // file 2 (at 182); track 11's INDEX 02 3370 into file 11.
         .marks = {"01 00 0", "03 00 9557", "11 02 14277"}},
        // The sheet's INDEX 01 times; cdrdao takes track 11's INDEX 02 for
        // one past its end.
        {.sheet = "23-whipper-surferrosa-eac-single.cue",
         .files = {{"Range.wav", FileForm::wave, "51:26:07"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 32 13735",     "02 CDDA NO 13767 9420",   "03 CDDA NO 23187 8080",
                  "04 CDDA NO 31267 6758",   "05 CDDA NO 38025 17620",  "06 CDDA NO 55645 11390",
                  "07 CDDA NO 67035 17505",  "08 CDDA NO 84540 10255",  "09 CDDA NO 94795 8420",
                  "10 CDDA NO 103215 8042",  "11 CDDA NO 111257 22938", "12 CDDA NO 134195 7657",
                  "13 CDDA NO 141852 9068",  "14 CDDA NO 150920 14575", "15 CDDA NO 165495 13027",
                  "16 CDDA NO 178522 7600",  "17 CDDA NO 186122 11250", "18 CDDA NO 197372 10088",
                  "19 CDDA NO 207460 10290", "20 CDDA NO 217750 13557", "21 CDDA NO 231307 150"},
         .marks_at_times = true},
        // One FLAC file, named by four FILE lines: the disc holds it four times.
        {.sheet = "24-whipper-same-file-four-times.cue",
         .files = {{"track.flac", FileForm::flac, "00:02:00"}},
         .reference = Reference::cdrdao,
         .pieces = {whole(0), whole(0), whole(0), whole(0)}},
        {.sheet = "25-whipper-track-single-tiny.cue",
         .files = {{"track.flac", FileForm::flac, "00:02:06"}},
         .reference = Reference::cdrdao},
    };
}
