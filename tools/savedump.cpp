// savedump: what the profiles' save holds, read without writing. Reads both copies of the save in a
// card slot's folder (or the given image files) and judges each with the game's own load check.
//
//   savedump [--card-dir DIR] [--slot A|B] [FILE...]
//
// Per copy "<name>: <size> bytes, crc ok|bad, block <word>, loads|damaged", then, when the copy is
// long enough to hold them, its five profile slots and the missions each has unlocked or played.
// Exit 0 when a copy loads, 1 when none does, 2 when none can be read (or for a bad command line).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "game/shell/PlayerProfile.h"
#include "game/shell/SaveGameManager.h"
#include "game/shell/SaveImage.h"
#include "host/card/CARD.h"
#include "host/card/CardStorage.h"
#include "host/os/HostFile.h"

namespace {

// Turns the command line into a list of save copies, either the named files or the two found in a
// card slot's directory, and passes the bytes of each to PrintCopy. That prints a verdict line and
// hands images that are long enough to PrintSlots, which decodes the profiles and uses NameText
// for their names. Main keeps two results across the copies, how many were read and whether one
// loaded, and the exit status comes from these. Reports go to stdout and complaints to stderr.
const char* const kUsage = "usage: savedump [--card-dir DIR] [--slot A|B] [FILE...]\n";

// Returns the exit status so that main can return the call directly. A null message prints the
// usage line alone, as for --help, which therefore also ends with 2.
int Usage(const char* message) {
    if (message) std::fprintf(stderr, "savedump: %s\n", message);
    std::fputs(kUsage, stderr);
    return 2;
}

// A name's 16-bit characters as UTF-8, at most the record's eleven.
std::string NameText(const PlayerProfile::tProfile& p) {
    std::string out;
    // A name that fills the whole field needs no terminator; a shorter one ends at its first zero
    // character.
    for (int i = 0; i < PlayerProfile::kNameChars && p.name[i]; ++i) {
        const unsigned c = p.name[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Shifts bind tighter than |, so the top bits are moved down before the lead marker is
            // added: 0xE9 gives 0xC3 0xA9.
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC gives 0xE2 0x82 0xAC.
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Takes no size, so the caller must first make sure that the image reaches past the profile block.
void PrintSlots(const uint8_t* image) {
    PlayerProfile::tProfile slots[PlayerProfile::kSlots];
    SaveImage::ReadProfiles(image, slots);
    for (int s = 0; s < PlayerProfile::kSlots; ++s) {
        const PlayerProfile::tProfile& p = slots[s];
        if (!p.InUse()) {
            std::printf("slot %d empty\n", s);
            continue;
        }
        const PlayerProfile::tGameOpt& g = p.gameOpt;
        const PlayerProfile::tSoundOpt& o = p.soundOpt;
        // Difficulty appears twice, once under its own label and again as the fifth of the six
        // options.
        std::printf("slot %d \"%s\" crc %s mission %u map %u difficulty %u options %u %u %u %u %u %u sound "
                    "%u %u %u %u "
                    "bonus 0x%" PRIx32 " time %.1f\n",
                    s, NameText(p).c_str(), p.CRCHolds() ? "ok" : "bad", p.curMission, p.curMap, g.difficulty,
                    g.crossHair, g.rumble, g.subtitles, g.wideScreen, g.difficulty, g.cameraMode, o.music,
                    o.effects, o.voice, o.mode, p.bonusBits, double(p.totalTime));
        for (int m = 0; m < PlayerProfile::kMissions; ++m) {
            const PlayerProfile::tMissionStats& ms = p.missions[m];
            // A mission played but no longer marked unlocked is still listed; the printed number
            // is the mission's index, so gaps can appear.
            if (!ms.unlocked && !ms.plays) continue;
            std::printf("mission %d unlocked %u bonus %u won-on %u plays %u wins %u\n", m, ms.unlocked,
                        ms.bonus, ms.wonOn, ms.plays, ms.wins);
        }
    }
}

// Prints one copy; true when it loads.
bool PrintCopy(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::size_t size = bytes.size();
    // The size test comes first because size - 4 would wrap round for a shorter file. The sum
    // covers everything but the last four bytes.
    const bool crcOk =
        size >= 4 && SaveImage::StoredCrc(bytes.data(), size) == CalcCRC(bytes.data(), unsigned(size - 4), 0);
    // The verdict is worked out separately from the CRC shown beside it, so the line reports both.
    const bool loads = SaveImage::Check(bytes.data(), size) == SaveImage::Verdict::Loads;
    std::printf("%s: %zu bytes, crc %s, block %" PRIu32 ", %s\n", name.c_str(), size, crcOk ? "ok" : "bad",
                SaveImage::BlockWord(bytes.data(), size), loads ? "loads" : "damaged");
    // Depends on the length alone, so a damaged copy still shows what its slots hold.
    if (size >= SaveImage::kProfilesOffset + SaveImage::kBlockBytes) PrintSlots(bytes.data());
    return loads;
}

} // namespace

int main(int argc, char** argv) {
    std::string cardDir;
    char slot = 'A';
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--card-dir" || arg == "--slot") {
            // An empty value counts as missing, which lets an empty cardDir mean "not given"
            // further down.
            if (i + 1 >= argc || !argv[i + 1][0]) return Usage((arg + " needs a value").c_str());
            const std::string value = argv[++i];
            if (arg == "--card-dir") {
                cardDir = value;
            } else if (value == "A" || value == "B") {
                slot = value[0];
            } else {
                return Usage(("--slot takes A or B, not '" + value + "'").c_str());
            }
        } else if (arg.rfind("--", 0) == 0 || arg == "-h") {
            // Only a leading "--" or exactly "-h" is taken as an option; another argument with a
            // single dash becomes a file name.
            return Usage(arg == "--help" || arg == "-h" ? nullptr : ("unknown option '" + arg + "'").c_str());
        } else {
            files.push_back(arg);
        }
    }

    int read = 0;
    bool anyLoads = false;
    // Named files replace the card altogether: --card-dir and --slot are still checked but then
    // have no effect.
    if (!files.empty()) {
        for (const std::string& path : files) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (!host::os::ReadHostFile(path, bytes, error)) {
                std::fprintf(stderr, "savedump: %s\n", error.c_str());
                // One unreadable file does not stop the others from being judged.
                continue;
            }
            ++read;
            // PrintCopy stands on the left of || so that it runs for every copy read; the other
            // way round, copies after the first that loads would not be printed.
            anyLoads = PrintCopy(path, bytes) || anyLoads;
        }
    } else {
        if (cardDir.empty())
            cardDir = host::card::DefaultRootFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        const std::string folder = cardDir + "/" + slot;
        host::card::CardImage card;
        std::string error;
        if (!host::card::LoadCard(folder, card, error)) {
            std::fprintf(stderr, "savedump: %s\n", error.c_str());
            return 2;
        }
        // The primary copy is reported before the backup, whatever their order in the card's
        // directory.
        for (const char* name : {SaveGameManager::kFileName, SaveGameManager::kBackupName}) {
            bool found = false;
            for (int32_t i = 0; i < host::card::kDirectoryEntries && !found; ++i) {
                const host::card::CardEntry& e = card.Entry(i);
                if (e.state != host::card::CardEntry::State::Used) continue;
                // The comparison is bounded by the field's width, so a stored name that fills it
                // is not read past its end.
                if (std::strncmp(e.stat.fileName, name, host::card::kFileNameMax) != 0) continue;
                found = true;
                ++read;
                anyLoads = PrintCopy(name, e.data) || anyLoads;
            }
            if (!found) std::fprintf(stderr, "savedump: slot %c: no \"%s\"\n", slot, name);
        }
    }
    // Nothing read is kept apart from read but damaged: two missing files give 2, two damaged ones
    // give 1.
    if (read == 0) return 2;
    return anyLoads ? 0 : 1;
}
