// The tracks a ripper lists for data tracks it did not copy, read over: the
// disc is its audio tracks.
#include "platform/posix/image/cue/cue_sheet.h"

namespace {

// A track a ripper lists for a data track it did not copy: data, with no
// INDEX at all.
bool uncopied_data_track(const CueTrack& track) {
    return !track.audio && track.indexes.empty();
}

// A ripper that did not copy a data track may still list it, last or first,
// with no INDEX and no file of its own: the disc is its audio tracks. The
// first one has none where every FILE between it and the next TRACK holds
// that track's first INDEX.
void drop_uncopied_data_tracks(CueSheet& sheet) {
    if (sheet.tracks.size() > 1 && uncopied_data_track(sheet.tracks.back()) && !sheet.tracks.back().file_after) {
        sheet.tracks.pop_back();
    }
    if (sheet.tracks.size() < 2 || !uncopied_data_track(sheet.tracks[0]) || sheet.tracks[1].indexes.empty()) {
        return;
    }
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        const int line = sheet.files[f].line;
        if (line > sheet.tracks[0].line && line < sheet.tracks[1].line && f != sheet.tracks[1].indexes.front().file) {
            return;
        }
    }
    sheet.tracks.erase(sheet.tracks.begin());
}

// Whether a track that is no placeholder has an INDEX in file `f`.
bool file_used(const CueSheet& sheet, std::size_t f) {
    for (const CueTrack& track : sheet.tracks) {
        for (const CueIndex& index : track.indexes) {
            if (!track.placeholder && index.file == f) {
                return true;
            }
        }
    }
    return false;
}

// The track in force where file `f` stands: the last one named before it,
// or the first one after it where it comes first.
const CueTrack* track_at_file(const CueSheet& sheet, std::size_t f) {
    const CueTrack* found = nullptr;
    for (const CueTrack& track : sheet.tracks) {
        if (track.line < sheet.files[f].line || found == nullptr) {
            found = &track;
        }
    }
    return found;
}

// EAC writes MODEx/2xxx for a data track it did not copy: with no INDEX, or
// with an INDEX 00 alone in the last audio file, whose samples stay with the
// audio track before it. Such a track is dropped, and every file no other
// track has an INDEX in that stands with it (none is there to open).
bool drop_placeholders(CueSheet& sheet, SheetRefusal& refusal) {
    // 1. A placeholder with sectors of its own: of no mode korvex can read.
    for (const CueTrack& track : sheet.tracks) {
        for (const CueIndex& index : track.indexes) {
            if (track.placeholder && index.number != 0) {
                return refuse(refusal, track.line, "unknown track mode \"" + track.mode + "\"");
            }
        }
    }
    // 2. The files that stand with a placeholder alone, and where the others move.
    std::vector<std::size_t> moved(sheet.files.size());
    std::vector<CueFile> kept;
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        const CueTrack* track = track_at_file(sheet, f);
        moved[f] = kept.size();
        if (file_used(sheet, f) || track == nullptr || !track->placeholder) {
            kept.push_back(sheet.files[f]);
        }
    }
    // 3. The placeholders gone, the other tracks' indexes in the files kept.
    std::vector<CueTrack> tracks;
    for (CueTrack& track : sheet.tracks) {
        if (track.placeholder) {
            continue;
        }
        for (CueIndex& index : track.indexes) {
            index.file = moved[index.file];
        }
        tracks.push_back(track);
    }
    sheet.files = kept;
    sheet.tracks = tracks;
    return true;
}

} // namespace

bool read_over_uncopied_tracks(CueSheet& sheet, SheetRefusal& refusal) {
    if (!drop_placeholders(sheet, refusal)) {
        return false;
    }
    drop_uncopied_data_tracks(sheet);
    return true;
}
