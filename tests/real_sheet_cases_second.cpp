// Sheets 26 to 56: those of players', taggers' and parsers' test suites,
// and three derived from them. Each file is as long as its last INDEX and 2
// seconds more; where a row gives a start, it is counted by hand from the
// sheet's INDEX times and those lengths.
#include "tests/real_sheet_cases.h"

std::vector<SheetCase> player_and_parser_sheets() {
    const std::string rush = "Rush - Signals - ";
    // The Aqualung sheets' INDEX 01 times.
    const std::vector<std::string> aqualung = {
        "01 CDDA NO 33 29485",    "02 CDDA NO 29518 18735",  "03 CDDA NO 48253 6240",  "04 CDDA NO 54493 17532",
        "05 CDDA NO 72025 8600",  "06 CDDA NO 80625 14688",  "07 CDDA NO 95313 32365", "08 CDDA NO 127678 14860",
        "09 CDDA NO 142538 5510", "10 CDDA NO 148048 19980", "11 CDDA NO 168028 150"};
    // The four-track sheets of one short file.
    const std::vector<std::string> short_file = {"01 CDDA NO 33 3417", "02 CDDA NO 3450 2935", "03 CDDA NO 6385 5695",
                                                 "04 CDDA NO 12080 150"};
    return {
        // A UTF-8 byte-order mark before the first REM.
        {.sheet = "26-flacon-utf8-bom-crlf.cue",
         .files = {{"utf8.wav", FileForm::wave, "12:06:72"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 16435", "02 CDDA NO 16435 16982", "03 CDDA NO 33417 20955", "04 CDDA NO 54372 150"}},
        {.sheet = "27-flacon-cp1251-crlf.cue",
         .files = {{"utf8.wav", FileForm::wave, "12:06:72"}},
         .reference = Reference::cdrdao},
        {.sheet = "28-flacon-lowercase-keywords.cue",
         .files = {{"short.wav", FileForm::wave, "02:43:05"}},
         .reference = Reference::cdrdao,
         .cueprint = false},
        // Drive letters and folders of the ripper's machine; the files beside
        // the sheet. Each pregap at the end of the file before: 05:35:45 is
        // 25170 sectors, 04:49:32 21707, 04:59:18 22443, 06:22:53 28703,
        // 06:25:12 28887, 03:44:08 16808, 04:54:20 22070.
        {.sheet = "29-flacon-rush-noncompliant-dos-paths.cue",
         .files = {{rush + "01 - Subdivisions.wav", FileForm::wave, "05:35:45"},
                   {rush + "02 - The Analog Kid.wav", FileForm::wave, "04:49:32"},
                   {rush + "03 - Chemistry.wav", FileForm::wave, "04:59:18"},
                   {rush + "04 - Digital Man.wav", FileForm::wave, "06:22:53"},
                   {rush + "05 - The Weapon.wav", FileForm::wave, "06:25:12"},
                   {rush + "06 - New World Man.wav", FileForm::wave, "03:44:08"},
                   {rush + "07 - Losing It.wav", FileForm::wave, "04:54:20"},
                   {rush + "08 - Countdown.wav", FileForm::wave, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 25170", "02 CDDA NO 25170 21707", "03 CDDA NO 46877 22443", "04 CDDA NO 69320 28703",
                  "05 CDDA NO 98023 28887", "06 CDDA NO 126910 16808", "07 CDDA NO 143718 22070",
                  "08 CDDA NO 165788 150"},
         .cueprint = false,
         // Each pause at its INDEX 00 in the file before: 05:33:45 (25020),
         // 04:47:32 (21557), 04:57:18 (22293), 06:20:53 (28553), 06:23:12
         // (28737), 03:42:08 (16658) and 04:52:20 (21920) into files 1 to 7.
         .marks = {"02 00 25020", "03 00 46727", "04 00 69170", "05 00 97873", "06 00 126760", "07 00 143568",
                   "08 00 165638"}},
        {.sheet = "30-flacon-meatloaf-two-sides.cue",
         .files = {{"Side 1.flac", FileForm::flac, "19:41:00"}, {"Side 2.flac", FileForm::flac, "13:51:00"}},
         .reference = Reference::cdrdao},
        // Numbers that rise with gaps are listed as the sheet gives them. Each
        // file begins before its first INDEX 01, with no INDEX 00: the part
        // before is that track's pregap, after the track before it (cdrdao
        // drops those samples). LP1 is 21000 sectors; track 1 starts at
        // 00:03:00 (225), track 2 at 04:38:00 (20850), track 9 at 21000 + 750,
        // track 10 at 21000 + 24300; LP2 ends at 21000 + 24450.
        {.sheet = "31-flacon-nonconsecutive-track-numbers.cue",
         .files = {{"Artist - Album, 2001 (LP1).flac", FileForm::flac, "04:40:00"},
                   {"Artist - Album, 2001 (LP2).flac", FileForm::flac, "05:26:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 225 20625", "02 CDDA NO 20850 900", "09 CDDA NO 21750 23550", "10 CDDA NO 45300 150"},
         // LP2's part before track 9's INDEX 01 is track 9's pause, from 21000.
         .marks = {"09 00 21000"}},
        {.sheet = "32-flacon-all-tags-cdtextfile-flags.cue",
         .files = {{"en.wav", FileForm::wave, "02:43:05"}},
         .reference = Reference::cdrdao},
        {.sheet = "33-flacon-garbage-lines-bom.cue",
         .files = {{"en.wav", FileForm::wave, "02:43:05"}},
         .reference = Reference::rows,
         .rows = short_file,
         .marks_at_times = true},
        // The FILE type FLAC, which no sheet standard names.
        {.sheet = "34-flacon-stonecold-flac.cue",
         .files = {{"stonecold.flac", FileForm::flac, "40:00:10"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 16380", "02 CDDA NO 16380 22280", "03 CDDA NO 38660 20000", "04 CDDA NO 58660 21382",
                  "05 CDDA NO 80042 14145", "06 CDDA NO 94187 17425", "07 CDDA NO 111612 14208",
                  "08 CDDA NO 125820 16835", "09 CDDA NO 142655 15760", "10 CDDA NO 158415 21445",
                  "11 CDDA NO 179860 150"}},
        // Side A 14:19:00, 64425 sectors.
        {.sheet = "35-flacon-skeleton-tree-bom-flac.cue",
         .files = {{"Skeleton Tree (A).flac", FileForm::flac, "14:19:00"},
                   {"Skeleton Tree (B).flac", FileForm::flac, "16:17:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 26475", "02 CDDA NO 26475 15900", "03 CDDA NO 42375 21900", "04 CDDA NO 64275 150",
                  "05 CDDA NO 64425 20775", "06 CDDA NO 85200 27000", "07 CDDA NO 112200 25350",
                  "08 CDDA NO 137550 150"}},
        {.sheet = "36-flacon-street-legal-wavpack.cue",
         .files = {{"Side A.wv", FileForm::wavpack, "19:25:50"}, {"Side B.wv", FileForm::wavpack, "18:34:50"}},
         .reference = Reference::cdrdao},
        // A hidden track's file holds track 1's INDEX 00 alone; track 2 has
        // no INDEX 00; 00:38:22 is 2872 sectors, 01:16:44 5744.
        {.sheet = "37-flacon-output-htoa-split.cue",
         .files = {{"00 - (HTOA).wav", FileForm::wave, "00:02:00"},
                   {"01 - Song01.wav", FileForm::wave, "00:02:00"},
                   {"02 - Song02.wav", FileForm::wave, "00:38:22"},
                   {"03 - Song03.wav", FileForm::wave, "01:16:44"},
                   {"04 - Song04.wav", FileForm::wave, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 150 150", "02 CDDA NO 300 2872", "03 CDDA NO 3172 5744", "04 CDDA NO 8916 150"},
         // Track 1's INDEX 00 at 0; 00:36:22 (2722) into file 2 (at 300),
         // 01:14:44 (5594) into file 3 (at 3172).
         .marks = {"01 00 0", "03 00 3022", "04 00 8766"}},
        {.sheet = "38-cuesheetnet-utf8-bom.cue",
         .files = {{"Jethro Tull - Aqualung.wav", FileForm::wave, "37:22:28"}},
         .reference = Reference::rows,
         .rows = aqualung,
         .marks_at_times = true},
        {.sheet = "39-cuesheetnet-utf16le-bom.cue",
         .files = {{"Jethro Tull - Aqualung.wav", FileForm::wave, "37:22:28"}},
         .reference = Reference::rows,
         .rows = aqualung,
         .cueprint = false,
         .marks_at_times = true},
        // "INDEX 1 99": no time a sheet can give; what the 99 counts is
        // anybody's guess, and so is where track 1 starts.
        {.sheet = "40-cuesheetnet-minimal-foobar-cr.cue",
         .files = {{"A", FileForm::wave, "00:02:00"}},
         .reference = Reference::refused,
         .reason = "3: bad time \"99\": mm:ss:ff with ss below 60 and ff below 75",
         .cueprint = false},
        {.sheet = "41-cuesheetnet-aqualung-eac.cue",
         .files = {{"Jethro Tull - Aqualung.flac", FileForm::flac, "37:22:28"}},
         .reference = Reference::cdrdao},
        // Track 1's POSTGAP, 2 seconds of silence, before track 2's INDEX 00.
        {.sheet = "42-cuesheetnet-postgap.cue",
         .files = {{"Disc.flac", FileForm::flac, "03:04:00"}},
         .reference = Reference::cdrdao,
         .pieces = {part(0, "00:00:00", "03:00:00"), silence("00:02:00"), part(0, "03:00:00", "")}},
        // The type says MP3, the file is FLAC.
        {.sheet = "43-cuesheetnet-mp3-filetype.cue",
         .files = {{"Disc.flac", FileForm::flac, "03:04:00"}},
         .reference = Reference::cdrdao},
        {.sheet = "44-cuesheetnet-data-track-in-wave.cue",
         .files = {{"Disc.flac", FileForm::flac, "03:04:00"}},
         .reference = Reference::cdrdao},
        // 02:49:74 is 12749 sectors, 03:12:74 14474.
        {.sheet = "45-cuesheetnet-multifile-noncompliant.cue",
         .files = {{"MultiFile - 0 - Uno.wav", FileForm::wave, "02:49:74"},
                   {"MultiFile - 1 - Dos.wav", FileForm::wave, "03:12:74"},
                   {"MultiFile - 2 - Tres.wav", FileForm::wave, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 12749", "02 CDDA NO 12749 14474", "03 CDDA NO 27223 150"},
         // 02:47:74 (12599) into file 0, 03:10:74 (14324) into file 1 (at 12749).
         .marks = {"02 00 12599", "03 00 27073"}},
        // An ISRC of another form, read over; cdrdao refuses it.
        {.sheet = "46-flac-good001-99-indexes.cue",
         .files = {{"z.wav", FileForm::wave, "74:53:47"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 9765",       "02 CDDA NO 9765 12132",   "03 CDDA NO 21897 8000",
                  "04 CDDA NO 29897 8818",   "05 CDDA NO 38715 21447",  "06 CDDA NO 60162 12680",
                  "07 CDDA NO 72842 7295",   "08 CDDA NO 80137 8318",   "09 CDDA NO 88455 11165",
                  "10 CDDA NO 99620 9625",   "11 CDDA NO 109245 8797",  "12 CDDA NO 118042 8210",
                  "13 CDDA NO 126252 10593", "14 CDDA NO 136845 16742", "15 CDDA NO 153587 8173",
                  "16 CDDA NO 161760 13087", "17 CDDA NO 174847 10943", "18 CDDA NO 185790 14355",
                  "19 CDDA NO 200145 16602", "20 CDDA NO 216747 11955", "21 CDDA NO 228702 12143",
                  "22 CDDA NO 240845 20195", "23 CDDA NO 261040 17622", "24 CDDA NO 278662 14640",
                  "25 CDDA NO 293302 15143", "26 CDDA NO 308445 14447", "27 CDDA NO 322892 13980",
                  "28 CDDA NO 336872 150"},
         .marks_at_times = true},
        // A WAVE file of another name.
        {.sheet = "47-cuetools-nomansland.cue",
         .files = {{"1.dummy", FileForm::wave, "44:49:60"}},
         .reference = Reference::cdrdao},
        {.sheet = "48-cuetools-amarok-one-track.cue",
         .files = {{"Amarok.dummy", FileForm::wave, "00:02:12"}},
         .reference = Reference::cdrdao},
        {.sheet = "49-audiotools-trackcat-pregap.cue",
         .files = {{"usandthem.wav", FileForm::wave, "61:29:33"}},
         .reference = Reference::cdrdao},
        {.sheet = "50-audiotools-cdda-test.cue",
         .files = {{"eo3-bonus.wav", FileForm::wave, "14:36:05"}},
         .reference = Reference::cdrdao},
        // A PREGAP of 150 sectors before the file, a POSTGAP of 150 after
        // track 1, before track 2's INDEX 00 at 00:05:10 (385): track 2 starts
        // at 150 + 398 + 150. The file is WAVE, as its type says, whatever
        // its name.
        {.sheet = "51-cueparser-pregap-and-index00-postgap.cue",
         .files = {{"sample file.ape", FileForm::wave, "00:07:23"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA YES 183 515", "02 CDDA NO 698 150"},
         .pieces = {silence("00:02:00"), part(0, "00:00:00", "00:05:10"), silence("00:02:00"), part(0, "00:05:10", "")},
         // Track 1's PREGAP from 0; track 2's INDEX 00 00:05:10 into the file,
         // after both gaps: 150 + 385 + 150.
         .marks = {"01 00 0", "02 00 685"}},
        // 05:46:65 is 26015 sectors, 05:23:33 24258, 03:29:23 15698,
        // 04:02:72 18222, 03:52:72 17472, 03:53:70 17545, 05:46:72 26022.
        {.sheet = "52-xld-yoga-lounge-noncompliant-flac.cue",
         .files = {{"01 Dreamcatcher.flac", FileForm::flac, "05:46:65"},
                   {"02 Rama Bolo.flac", FileForm::flac, "05:23:33"},
                   {"03 Om Tare Tuttare.flac", FileForm::flac, "03:29:23"},
                   {"04 Nectar Drop.flac", FileForm::flac, "04:02:72"},
                   {"05 Sapano Se Pucho.flac", FileForm::flac, "03:52:72"},
                   {"06 Cosmic Flow.flac", FileForm::flac, "03:53:70"},
                   {"07 Mahamrtyunjaya Mantra.flac", FileForm::flac, "05:46:72"},
                   {"08 Evening Star (Early Mix).flac", FileForm::flac, "00:02:00"},
                   {"09 Peace Song (Putumayo Version).flac", FileForm::flac, "00:02:00"},
                   {"10 Prajna's Dream (Remix).flac", FileForm::flac, "00:02:00"},
                   {"11 Ra Ma Da Sa (Putumayo Version).flac", FileForm::flac, "00:02:00"},
                   {"12 Shanti (Peace Out).flac", FileForm::flac, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 26015", "02 CDDA NO 26015 24258", "03 CDDA NO 50273 15698", "04 CDDA NO 65971 18222",
                  "05 CDDA NO 84193 17472", "06 CDDA NO 101665 17545", "07 CDDA NO 119210 26022",
                  "08 CDDA NO 145232 150", "09 CDDA NO 145382 150", "10 CDDA NO 145532 150", "11 CDDA NO 145682 150",
                  "12 CDDA NO 145832 150"},
         // Each pause at its INDEX 00 in the file before: 05:44:65 (25865),
         // 05:21:33 (24108), 03:27:23 (15548), 04:00:72 (18072), 03:50:72
         // (17322), 03:51:70 (17395), 05:44:72 (25872) into files 1 to 7.
         .marks = {"02 00 25865", "03 00 50123", "04 00 65821", "05 00 84043", "06 00 101515", "07 00 119060",
                   "08 00 145082"}},
        // Track 4's INDEX 01 at 00:00:00 of the file whose track 3 began at
        // 07:23:45: no order of the file's parts puts both where the sheet says.
        {.sheet = "53-cueparser-index-backwards.cue",
         .files = {{"audio.wav", FileForm::wave, "07:25:45"}},
         .reference = Reference::refused,
         .reason = "27: INDEX 01 is not after the INDEX before it in the file",
         .cueprint = false},
        {.sheet = "54-derived-breeders-aiff.cue",
         .files = {{"data.aiff", FileForm::aiff, "32:49:56"}},
         .reference = Reference::cdrdao},
        {.sheet = "55-derived-cdda-motorola.cue",
         .files = {{"CDDA.BIN", FileForm::motorola, "00:02:00"}},
         .reference = Reference::cdrdao},
        // Session 2's data track 11400 sectors (02:32:00: the first session's
        // lead-out, the next one's lead-in, its first pregap) after the end
        // of data.wav at 147731; track 13 ends at the session's lead-out.
        {.sheet = "56-derived-breeders-cd-extra.cue",
         .files = {{"data.wav", FileForm::wave, "32:49:56"}, {"data (Track 14).bin", FileForm::binary, "00:02:00"}},
         .reference = Reference::rows,
         .rows = {"01 CDDA NO 0 10151", "02 CDDA NO 10151 9233", "03 CDDA NO 19384 15438", "04 CDDA NO 34822 17492",
                  "05 CDDA NO 52314 10199", "06 CDDA NO 62513 11936", "07 CDDA NO 74449 13320",
                  "08 CDDA NO 87769 12458", "09 CDDA NO 100227 12874", "10 CDDA NO 113101 11913",
                  "11 CDDA NO 125014 11450", "12 CDDA NO 136464 11117", "13 CDDA NO 147581 150",
                  "14 DATA NO 159131 150"},
         .pieces = {whole(0), silence("02:32:00"), whole(1)},
         // INDEX 00 02:14:51, 04:17:74, 13:51:54, 16:31:20, 22:14:69 and
         // 25:06:18 of data.wav, which starts the disc.
         .marks = {"02 00 10101", "03 00 19349", "06 00 62379", "07 00 74345", "09 00 100119", "10 00 112968"}},
    };
}
