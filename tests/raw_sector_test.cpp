// Raw sectors built from cooked ones, against the test's own construction
// from ECMA-130 (tests/reference_sector.cpp).
#include "platform/posix/image/common/raw_sector.h"
#include "tests/reference_sector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string built(std::int32_t sector, CookedForm form, const std::string& stored) {
    std::uint8_t raw[2352];
    build_raw_sector(sector, form, reinterpret_cast<const std::uint8_t*>(stored.data()), raw);
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

struct FormCase {
    CookedForm form;
    std::uint32_t stored; // bytes a sector
};

TEST(RawSector, StoresEachFormsUserDataInItsBytes) {
    const FormCase cases[] = {{CookedForm::mode1, 2048},
                              {CookedForm::mode2_form1, 2048},
                              {CookedForm::mode2_form2, 2324},
                              {CookedForm::mode2_stored, 2336},
                              {CookedForm::mode2_form_mix, 2336}};
    for (const FormCase& c : cases) {
        EXPECT_EQ(cooked_bytes(c.form), c.stored) << static_cast<int>(c.form);
    }
}

// Sector 0 is 00:02:00; 44849 is 09:59:74, the last before every digit
// carries; 44850 is 10:00:00.
const std::int32_t kSectors[] = {0, 44849, 44850};

TEST(RawSector, HeaderIsTheAddressInBcdAndTheMode) {
    const std::string data = varied_bytes(2336, 1);
    const struct {
        std::int32_t sector;
        CookedForm form;
        const char* header;
    } cases[] = {
        {0, CookedForm::mode1, "\x00\x02\x00\x01"},
        {44849, CookedForm::mode1, "\x09\x59\x74\x01"},
        {44850, CookedForm::mode2_form1, "\x10\x00\x00\x02"},
        {44850, CookedForm::mode2_stored, "\x10\x00\x00\x02"},
    };
    const std::string sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
    for (const auto& c : cases) {
        const std::string raw = built(c.sector, c.form, data);
        EXPECT_EQ(raw.substr(0, 12), sync) << c.sector;
        EXPECT_EQ(raw.substr(12, 4), std::string(c.header, 4)) << c.sector;
    }
}

TEST(RawSector, Mode1AndDefaultFormsMatchTheStandardsConstruction) {
    const std::string form1_sub("\x00\x00\x08\x00\x00\x00\x08\x00", 8);
    const std::string form2_sub("\x00\x00\x20\x00\x00\x00\x20\x00", 8);
    const struct {
        CookedForm form;
        ReferenceForm reference;
        const std::string& sub_header;
        std::size_t data;
    } cases[] = {
        {CookedForm::mode1, ReferenceForm::mode1, form1_sub, 2048},
        {CookedForm::mode2_form1, ReferenceForm::form1, form1_sub, 2048},
        {CookedForm::mode2_form2, ReferenceForm::form2, form2_sub, 2324},
        {CookedForm::mode2_stored, ReferenceForm::formless, form1_sub, 2336},
    };
    for (const auto& c : cases) {
        for (const std::int32_t sector : kSectors) {
            const std::string data =
                varied_bytes(c.data, static_cast<unsigned>(sector + static_cast<std::int32_t>(c.data)));
            EXPECT_TRUE(built(sector, c.form, data) == reference_sector(sector, c.reference, c.sub_header, data))
                << "form " << static_cast<int>(c.form) << " sector " << sector;
        }
    }
}

// A zero sector is no special case: its EDC and parity are zero only in part.
TEST(RawSector, ZeroUserDataStillGetsItsChecks) {
    const std::string zeros(2048, '\0');
    const std::string raw = built(0, CookedForm::mode1, zeros);
    EXPECT_TRUE(raw == reference_sector(0, ReferenceForm::mode1, "", zeros));
    EXPECT_NE(raw.substr(2064, 4), std::string(4, '\0'));
}

// 2336 bytes as stored from the sub-header on: the raw sector is the sync,
// the header and those bytes, every one of them as stored, though a form 2
// EDC is zero (none) or a form 1 sector's EDC and parity are not the form's.
TEST(RawSector, StoredMode2SectorsKeepEveryByteAfterTheHeader) {
    const std::string form1_sub("\x00\x00\x08\x00\x00\x00\x08\x00", 8);
    const std::string form2_sub("\x01\x02\x64\x7F\x01\x02\x64\x7F", 8);
    const std::string stored[] = {
        form2_sub + varied_bytes(2324, 3) + std::string(4, '\0'),
        form1_sub + varied_bytes(2048, 4) + std::string(4 + 276, '\x5A'),
        varied_bytes(2336, 5),
    };
    // 44850 is 10:00:00; mode 2.
    const std::string sync_and_header("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x10\x00\x00\x02", 16);
    for (const std::string& bytes : stored) {
        EXPECT_TRUE(built(44850, CookedForm::mode2_stored, bytes) == sync_and_header + bytes)
            << "submode " << static_cast<int>(bytes[2]);
    }
}

// 2336 bytes of cdrdao's MODE2_FORM_MIX: the form is the sub-header's
// (submode bit 5), the EDC and parity made anew over what it holds, as
// cdrdao writes such a track.
TEST(RawSector, FormMixSectorsTakeTheirFormFromTheStoredSubHeader) {
    const struct {
        std::string sub_header;
        ReferenceForm reference;
        std::size_t data;
    } cases[] = {
        {std::string("\x01\x02\x08\x00\x01\x02\x08\x00", 8), ReferenceForm::form1, 2048},
        {std::string("\x01\x02\x64\x7F\x01\x02\x64\x7F", 8), ReferenceForm::form2, 2324},
    };
    for (const auto& c : cases) {
        for (const std::int32_t sector : kSectors) {
            // What follows the data in the file (an old EDC and parity) is made anew.
            const std::string data = varied_bytes(c.data, static_cast<unsigned>(sector) + 7);
            const std::string stored = c.sub_header + data + varied_bytes(2336 - 8 - c.data, 99);
            EXPECT_TRUE(built(sector, CookedForm::mode2_form_mix, stored) ==
                        reference_sector(sector, c.reference, c.sub_header, data))
                << "sub-header " << static_cast<int>(c.sub_header[2]) << " sector " << sector;
        }
    }
}

} // namespace
