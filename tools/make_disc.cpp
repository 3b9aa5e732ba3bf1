// korvex-make-disc: writes a disc image with the tracks asked for, for tests,
// the demo and benchmarks.
//
//   korvex-make-disc [options] BASE TRACK...
//   TRACK = audio:SECTORS[:dcp][:pre][:4ch][:session] | mode1:SECTORS[:session] | mode2:SECTORS[:session]
//           (session: the track begins a new session; --nrg and --ccd only)
//
//   --toc        a cdrdao TOC instead of a CUE sheet (one BIN)
//   --nrg        a Nero image, BASE.nrg, instead of both: a track-at-once list
//   --dao        with --nrg: cue points and DAO track chunks instead
//   --v1         with --nrg: 32-bit chunks and the NERO footer
//   --sub        with --nrg: raw sectors with 96 bytes of sub-channel after each
//   --cooked     with --nrg: data tracks as 2048 (mode 1) or 2336 (mode 2) bytes a sector
//   --form1      with --cooked: mode 2 tracks as form 1 user data, 2048 bytes a sector
//   --tinf       with --nrg: the track-at-once list as TINF (no first sectors), 32-bit chunks
//   --ccd        a CloneCD image, BASE.ccd, BASE.img and BASE.sub, instead of both
//   --lean-sessions
//                with --ccd: the .img without each later session's first pregap
//   --tone       audio tracks hold a sine tone, a different pitch a track
//   --split      one BIN a track, BASE-NN.bin
//   --wav        one WAV a track, BASE-NN.wav (audio tracks only)
//   --flac       a FLAC file, BASE.flac, or with --split one a track, BASE-NN.flac
//   --wavpack    a WavPack file, BASE.wv, or with --split one a track, BASE-NN.wv
//                (audio tracks only; the sheet gives them the type WAVE, as
//                sheets of such albums often do)
//   --noise      audio tracks hold noise-like audio that compresses as music
//                does, for benchmarks of decoders
//   --bits N, --rate N, --channels N, --no-length, --hybrid
//                FLAC and WavPack files of shapes no CD holds: N-bit samples,
//                N Hz, N channels, no length in the header; a hybrid WavPack
//                file with its correction file, BASE.wvc
//   --pregap N   a PREGAP of N sectors of silence before every track but the first
//   --index0 N   an INDEX 00 N sectors before every track but the first (with
//                --nrg --dao: its cue point, the sectors stored with the
//                track; with --ccd: its [TRACK n] INDEX 0=)
//   --index2 N   with --nrg --dao or --ccd: an INDEX 02 N sectors after each
//                track's INDEX 01, in tracks longer than that
//   --text TRACK:FIELD:TEXT
//                with --nrg --dao or --ccd: a CD-TEXT string of the track
//                (0: the disc) of the field title, performer, songwriter,
//                composer, arranger or message, as its bytes, in a CDTX
//                chunk or [CDText] entries
//   --gaps-after with --split and --index0: each INDEX 00 part at the end of
//                the previous track's file, not at the start of its own
//
// The sectors hold the address pattern of tools/sectors/sector_pattern.h:
// each one its own disc address, so that every sector read can be traced.
//
// By job: options/ reads the command line and places the tracks, sectors/
// fills their sectors, writers/ writes the image's files and sheets, posix/
// encodes FLAC and WavPack; this file runs them in that order.
#include "tools/options/image_options.h"
#include "tools/options/track_places.h"
#include "tools/writers/clonecd_image.h"
#include "tools/writers/image_files.h"
#include "tools/writers/nero_image.h"
#include "tools/writers/sheet_writers.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: korvex-make-disc [--toc] [--nrg [--dao] [--v1] [--tinf] [--sub] [--cooked [--form1]]] "
            "[--ccd [--lean-sessions]] [--tone] [--noise] "
            "[--split] [--wav] [--flac] [--wavpack] "
            "[--bits N] [--rate N] [--channels N] [--no-length] [--hybrid] [--pregap N] [--index0 N] [--gaps-after] "
            "[--index2 N] [--text TRACK:FIELD:TEXT] "
            "BASE audio:SECTORS[:dcp][:pre][:4ch]|mode1:SECTORS|mode2:SECTORS ...\n");
        return 2;
    }
    const std::vector<TrackPlace> places = lay_out(options);
    if (options.nrg) {
        return write_nero_image(options, places) ? 0 : 1;
    }
    if (options.ccd) {
        return write_clonecd_image(options, places) ? 0 : 1;
    }
    if (!write_files(options, places)) {
        return 1;
    }
    const bool written = options.toc ? write_text(options.base + ".toc", toc_file(options, places))
                                     : write_text(options.base + ".cue", cue_sheet(options, places));
    return written ? 0 : 1;
}
