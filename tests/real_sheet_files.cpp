#include "tests/real_sheet_files.h"

#include "tests/posix/child_process.h"
#include "tests/reference_sector.h"
#include "tools/sectors/wave_header_bytes.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::int64_t kSectorBytes = 2352;
constexpr std::int64_t kSectorsAtOnce = 1024;

// A 32-bit word as little-endian bytes at `at`.
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

std::string be16(std::uint32_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string be32(std::uint32_t value) {
    return be16(value >> 16) + be16(value & 0xFFFF);
}

std::string wave_header(std::int64_t data_bytes) {
    std::uint8_t header[kWaveHeaderBytes];
    fill_wave_header(header, 2, kCdSampleRate, 16, static_cast<std::uint32_t>(data_bytes));
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// FORM, a COMM chunk of 2 channels, the frames, 16 bits and 44100 Hz as an
// 80-bit float (0x400E AC44 0...), and an SSND chunk of no offset.
std::string aiff_header(std::int64_t data_bytes) {
    const auto bytes = static_cast<std::uint32_t>(data_bytes);
    return "FORM" + be32(4 + 26 + 16 + bytes) + "AIFF" + "COMM" + be32(18) + be16(2) + be32(bytes / 4) + be16(16) +
           std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10) + "SSND" + be32(8 + bytes) + be32(0) + be32(0);
}

// Each 16-bit sample's two bytes in the other order.
void swap_pairs(std::string& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
}

// Writes `head`, then the file's tagged sectors, swapped for a big-endian form.
bool write_tagged(const std::string& path, const std::string& head, std::size_t file, std::int64_t sectors, bool swap) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    for (std::int64_t first = 0; first < sectors && out; first += kSectorsAtOnce) {
        std::string chunk;
        for (std::int64_t s = first; s < std::min(sectors, first + kSectorsAtOnce); ++s) {
            chunk += tagged_sector(file, s);
        }
        if (swap) {
            swap_pairs(chunk);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out.close();
    return !out.fail();
}

// Encodes the WAVE file `source` into `path` with a codec's own tool.
std::string encode(const std::vector<std::string>& argv, const std::string& folder, const std::string& source) {
    const ChildResult encoded = run_program(argv, folder);
    std::filesystem::remove(source);
    return encoded.exit_code == 0 ? "" : argv[0] + " failed: " + encoded.err;
}

std::string make_file(const std::string& folder, const SheetFile& made, std::size_t file) {
    const std::string path = folder + "/" + made.path;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::int64_t sectors = sectors_of(made.length);
    const std::int64_t bytes = sectors * kSectorBytes;
    const std::string source = path + ".source.wav";
    bool written = false;
    switch (made.form) {
    case FileForm::wave:
        written = write_tagged(path, wave_header(bytes), file, sectors, false);
        break;
    case FileForm::aiff:
        written = write_tagged(path, aiff_header(bytes), file, sectors, true);
        break;
    case FileForm::binary:
        written = write_tagged(path, std::string(made.prefix, 'P'), file, sectors, false);
        break;
    case FileForm::motorola:
        written = write_tagged(path, "", file, sectors, true);
        break;
    case FileForm::flac:
        if (!write_tagged(source, wave_header(bytes), file, sectors, false)) {
            return "cannot write " + source;
        }
        return encode({"/usr/bin/flac", "--silent", "--force", "-0", "-o", path, source}, folder, source);
    case FileForm::wavpack:
        if (!write_tagged(source, wave_header(bytes), file, sectors, false)) {
            return "cannot write " + source;
        }
        return encode({"/usr/bin/wavpack", "-q", "-y", "-f", source, "-o", path}, folder, source);
    }
    return written ? "" : "cannot write " + path;
}

bool ends_in_wav(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
}

} // namespace

std::int64_t sectors_of(const std::string& msf) {
    return std::stoll(msf.substr(0, 2)) * 4500 + std::stoll(msf.substr(3, 2)) * 75 + std::stoll(msf.substr(6, 2));
}

std::string tagged_sector(std::size_t file, std::int64_t sector) {
    std::string bytes(kSectorBytes, '\0');
    const std::uint32_t name = static_cast<std::uint32_t>(file + 1) << 24 | static_cast<std::uint32_t>(sector);
    put_le32(bytes, 0, name);
    put_le32(bytes, 4, ~name);
    put_le32(bytes, kSectorBytes - 8, name ^ 0x5A5A5A5Au);
    put_le32(bytes, kSectorBytes - 4, static_cast<std::uint32_t>(sector) * 2654435761u + 1);
    return bytes;
}

std::string make_case_files(const std::string& folder, const SheetCase& c) {
    for (std::size_t f = 0; f < c.files.size(); ++f) {
        const std::string problem = make_file(folder, c.files[f], f);
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

std::string make_cdrdao_stand_ins(const std::string& folder, const SheetCase& c) {
    for (const SheetFile& made : c.files) {
        const std::string path = folder + "/" + made.path;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::int64_t bytes = sectors_of(made.length) * kSectorBytes;
        const std::string head = ends_in_wav(made.path) ? wave_header(bytes) : std::string(made.prefix, 'P');
        write_file(path, head);
        std::error_code error;
        std::filesystem::resize_file(path, head.size() + static_cast<std::uintmax_t>(bytes), error);
        if (error) {
            return "cannot make " + path + ": " + error.message();
        }
    }
    return "";
}

std::string disc_sectors(const SheetCase& c, std::int64_t first, std::int64_t count) {
    const std::vector<DiscPiece> pieces =
        c.pieces.empty() && !c.files.empty() ? then_files({}, 0, c.files.size() - 1) : c.pieces;
    std::string bytes;
    std::int64_t at = 0; // the disc sector the piece starts at
    for (const DiscPiece& piece : pieces) {
        const std::int64_t from = piece.from.empty() ? 0 : sectors_of(piece.from);
        const std::int64_t length =
            !piece.length.empty() ? sectors_of(piece.length) : sectors_of(c.files[piece.file].length) - from;
        for (std::int64_t s = std::max(first, at); s < std::min(first + count, at + length); ++s) {
            if (piece.kind == PieceKind::file) {
                bytes += tagged_sector(piece.file, from + s - at);
            } else if (piece.kind == PieceKind::mode1_zeros) {
                bytes +=
                    reference_sector(static_cast<std::int32_t>(s), ReferenceForm::mode1, "", std::string(2048, '\0'));
            } else {
                bytes += std::string(kSectorBytes, '\0');
            }
        }
        at += length;
    }
    return bytes;
}

bool is_toc(const SheetCase& c) {
    return c.sheet.size() > 4 && c.sheet.compare(c.sheet.size() - 4, 4, ".toc") == 0;
}

std::string case_test_name(const SheetCase& c) {
    std::string name = c.sheet;
    for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}
