// The disc's identities against published values of real discs and, where
// none is published, against the IDs' own definitions worked outside this
// program: the SHA-1 of the hex text each definition spells out (Python's
// hashlib, base64 with "+/=" written "._-") and the FreeDB and AccurateRip
// sums by hand.
#include "audio/identities/disc_identities.h"
#include "platform/platform.h"
#include "tests/disc_by_lba.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct IdentityCase {
    const char* name;
    std::vector<std::uint32_t> lbas;
    std::vector<std::uint32_t> data_tracks;
    std::uint32_t lead_out_lba;
    const char* musicbrainz;
    const char* musicbrainz_toc;
    std::uint32_t musicbrainz_tracks;
    std::uint32_t freedb;
    const char* ctdb;
    const char* ctdb_toc;
    const char* accuraterip;
};

const IdentityCase kCases[] = {
    // MusicBrainz's "Disc ID Calculation" page: its ID. FreeDB by hand:
    // seconds 2, 204, 430, 621, 845, 1073, digit sums 2+6+7+9+17+11 = 52 =
    // 0x34, length 1272 - 2 = 1270 = 0x4f6, 6 tracks. AccurateRip by hand:
    // sum 0+15213+32164+46442+63264+80339+95312 = 332734 = 0x513be; weighted
    // 1*1 + 15213*2 + 32164*3 + 46442*4 + 63264*5 + 80339*6 + 95312*7 =
    // 1778225 = 0x1b2231. CTDB: SHA-1 of "00003B6D" "00007DA4" "0000B56A"
    // "0000F720" "000139D3" "00017450" and 94 times "00000000".
    {"MusicBrainz's example",
     {150, 15363, 32314, 46592, 63414, 80489},
     {},
     95462,
     "49HHV7Eb8UKF3aQiNmu1GR8vKTY-",
     "1+6+95462+150+15363+32314+46592+63414+80489",
     6,
     0x3404f606,
     "iCHDkr.7dpqDbPy3ehdjqp8oRT0-",
     "0:15213:32164:46442:63264:80339:95312",
     "006-000513be-001b2231-3404f606"},
    // CTDB's disc of CDTOC 4+96+2D2B+6256+B327+D84A: its published TOC ID and
    // lookup table. MusicBrainz: SHA-1 of "01" "04" "0000D84A" "00000096"
    // "00002D2B" "00006256" "0000B327" and 95 times "00000000". FreeDB by
    // hand: seconds 2, 154, 335, 611, digit sums 2+10+11+8 = 31 = 0x1f,
    // length 738 - 2 = 736 = 0x2e0, 4 tracks. AccurateRip: sum
    // 0+11413+25024+45713+55220 = 137370 = 0x2189a; weighted 1 + 22826 +
    // 75072 + 182852 + 276100 = 556851 = 0x87f33.
    {"CTDB's example",
     {150, 11563, 25174, 45863},
     {},
     55370,
     "nljDXdC8B_pDwbdY1vZJvdrAZI4-",
     "1+4+55370+150+11563+25174+45863",
     4,
     0x1f02e004,
     "VukMWWItblELRM.CEFpXxw0FlME-",
     "0:11413:25024:45713:55220",
     "004-0002189a-00087f33-1f02e004"},
    // An Enhanced CD, "Liquid" by Recoil: ten audio tracks, the data session
    // 11400 sectors after the audio's lead-out at LBA 270335. Its published
    // MusicBrainz ID, FreeDB ID over all eleven tracks to the disc's lead-out
    // and AccurateRip ID. CTDB: SHA-1 of the nine later audio starts and the
    // audio lead-out from sector 0 ("00003149" ... "0003C609", "00041F69")
    // and 90 times "00000000".
    {"Enhanced CD",
     {150, 12767, 40487, 63225, 93410, 118115, 151865, 184340, 215260, 247455, 281735},
     {11},
     333801,
     "9AQWqQ0eCCwktwPPrIUIYkUw2Uo-",
     "1+10+270335+150+12767+40487+63225+93410+118115+151865+184340+215260+247455",
     10,
     0x9e11600b,
     "6q9yYvgRUAesYZQXQ__xjqMUEmc-",
     "0:12617:40337:63075:93260:117965:151715:184190:215110:247305:-281585:333651",
     "010-00164419-00b9f6e2-9e11600b"},
    // A mixed-mode CD, "Mortal Kombat Trilogy": the data track first, 28
    // audio tracks. Its published FreeDB ID (all 29 tracks) and AccurateRip
    // ID. MusicBrainz counts a data track first as track 1, as its library
    // does: SHA-1 of "01" "1D" "0003FF58", the 29 offsets ("00000096"
    // "000104A8" ... "0003FE2A") and 70 times "00000000". CTDB: the 27 later
    // audio starts and the lead-out from the first audio track's start,
    // padded to 100.
    {"data track first",
     {150,    66728,  76502,  85963,  93760,  104048, 116066, 124743, 134206, 142916,
      151852, 160720, 169425, 178731, 188459, 196711, 206354, 214845, 223686, 225746,
      226384, 232668, 239447, 239931, 244989, 254264, 260066, 261222, 261674},
     {1},
     261976,
     "n.C_36qJtMcb4svs.HplU2CZxKw-",
     "1+29+261976+150+66728+76502+85963+93760+104048+116066+124743+134206+142916+151852+160720+169425+178731+188459+"
     "196711+206354+214845+223686+225746+226384+232668+239447+239931+244989+254264+260066+261222+261674",
     29,
     0xaf0da31d,
     "pkLEyAFuxAfafflPPzc4pOPQUGc-",
     "-0:66578:76352:85813:93610:103898:115916:124593:134056:142766:151702:160570:169275:178581:188309:196561:"
     "206204:214695:223536:225596:226234:232518:239297:239781:244839:254114:259916:261072:261524:261826",
     "028-00517a54-05a845d2-af0da31d"},
    // Three real discs of libcueify's tests, with the MusicBrainz and FreeDB
    // IDs published there; CTDB and AccurateRip by construction as above.
    // An audio disc whose first track starts at sector 33.
    {"libcueify's audio disc",
     {183, 9365, 21665, 37298, 49888, 61635, 77763, 89545, 112425, 124253, 136410, 148508, 154425},
     {},
     179468,
     "5cVTKwEtQPTiqT4A3ktiYJ14WzQ-",
     "1+13+179468+183+9365+21665+37298+49888+61635+77763+89545+112425+124253+136410+148508+154425",
     13,
     0xc009560d,
     "vfP6MWDKl0ollexFdzIzeWGCevI-",
     "33:9215:21515:37148:49738:61485:77613:89395:112275:124103:136260:148358:154275:179318",
     "013-0012525b-00b975e3-c009560d"},
    // Its data-first disc: MusicBrainz counts the data track as track 1.
    {"libcueify's data-first disc",
     {150, 183531, 186654, 190498, 198481, 208358, 218076, 231004, 243434, 252018},
     {1},
     263028,
     "ry6UkUayKgncrSiv06fnFKJCadM-",
     "1+10+263028+150+183531+186654+190498+198481+208358+218076+231004+243434+252018",
     10,
     0x9d0db10a,
     "6ZPPK3ZU5YsUEVzvxT3UUknjQfM-",
     "-0:183381:186504:190348:198331:208208:217926:230854:243284:251868:262878",
     "009-00212a8e-00c2339b-9d0db10a"},
    // Its Enhanced CD: twelve audio tracks, the data track at sector 244076,
    // the audio ending 11400 sectors before it.
    {"libcueify's Enhanced CD",
     {150, 21595, 34707, 62053, 83150, 98770, 112274, 135805, 154295, 176916, 194740, 213586, 244226},
     {13},
     259138,
     "iIqthNFjPeboX2O1GKpqvcQIWDc-",
     "1+12+232826+150+21595+34707+62053+83150+98770+112274+135805+154295+176916+194740+213586",
     12,
     0xbe0d7d0d,
     ".ewLVzN00Gh7ZN9gxxS.aVxaoI8-",
     "0:21445:34557:61903:83000:98620:112124:135655:154145:176766:194590:213436:-244076:258988",
     "012-0017940d-00dd2b45-be0d7d0d"},
    // Two audio tracks and a data track in the same session (as the image
    // tools make them): the audio ends where the data track starts, sector
    // 3750. MusicBrainz: SHA-1 of "01" "02" "00000F3C" "00000096"
    // "00000672" and 97 times "00000000". FreeDB by hand: seconds 2, 22, 52,
    // digit sums 2+4+7 = 13 = 0x0d, length 62 - 2 = 60 = 0x3c, 3 tracks.
    // CTDB: SHA-1 of "000005DC" "00000EA6" and 98 times "00000000".
    // AccurateRip: sum 0+1500+4500 = 6000 = 0x1770; weighted 1 + 3000 +
    // 13500 = 16501 = 0x4075.
    {"data track after, one session",
     {150, 1650, 3900},
     {3},
     4650,
     "zZEeO99dHiZx47bOVaqdjDcRVoE-",
     "1+2+3900+150+1650",
     2,
     0x0d003c03,
     "FZKjv2vgQtyxTPmCNYwIv6E5Aek-",
     "0:1500:-3750:4500",
     "002-00001770-00004075-0d003c03"},
};

TEST(DiscIdentities, MatchPublishedAndConstructedValues) {
    for (const IdentityCase& c : kCases) {
        LbaDisc disc = disc_of_lbas(c.lbas, c.data_tracks, c.lead_out_lba);
        const TrackTable table = disc.table.data();
        const DiscIdentities ids = disc_identities(table, disc.info);
        ASSERT_TRUE(ids.musicbrainz_ok) << c.name;
        EXPECT_STREQ(ids.musicbrainz, c.musicbrainz) << c.name;
        EXPECT_STREQ(ids.musicbrainz_toc, c.musicbrainz_toc) << c.name;
        EXPECT_EQ(ids.musicbrainz_tracks, c.musicbrainz_tracks) << c.name;
        EXPECT_EQ(ids.freedb, c.freedb) << c.name;
        EXPECT_STREQ(ids.ctdb, c.ctdb) << c.name;
        EXPECT_STREQ(ids.ctdb_toc, c.ctdb_toc) << c.name;
        EXPECT_EQ(id_text(ids.accuraterip), c.accuraterip) << c.name;
    }
}

TEST(DiscIdentities, NoneForADiscWithoutAudio) {
    LbaDisc disc = disc_of_lbas({150, 4650}, {1, 2}, 9150);
    const TrackTable table = disc.table.data();
    EXPECT_EQ(disc_identities(table, disc.info).audio_tracks, 0u);
}

TEST(DigestText, Base64WithTheDatabasesAlphabet) {
    // SHA-1 of "abc" (FIPS 180's example), a9993e36 4706816a ba3e2571
    // 7850c26c 9cd0d89d; base64 "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=".
    const Sha1Digest digest = sha1_digest("abc", 3);
    const std::uint8_t expected[SHA1_DIGEST_BYTES] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                                      0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(std::vector<std::uint8_t>(digest.bytes, digest.bytes + SHA1_DIGEST_BYTES),
              std::vector<std::uint8_t>(expected, expected + SHA1_DIGEST_BYTES));
    char text[kDigestTextCharacters + 1];
    digest_text(digest, text);
    EXPECT_STREQ(text, "qZk.NkcGgWq6PiVxeFDCbJzQ2J0-");

    // Every character of the alphabet's end: bytes fb ff bf give "._.".
    Sha1Digest ends{};
    ends.bytes[0] = 0xfb;
    ends.bytes[1] = 0xff;
    ends.bytes[2] = 0xbf;
    digest_text(ends, text);
    EXPECT_EQ(std::string(text).substr(0, 4), "._._");
}

} // namespace
