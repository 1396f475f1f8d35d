/*
 * Builds damaged config files from a seeded generator and compares two readings of each: the
 * program's LoadConfigFile and a reference written with the profile API. Both give a LoadResult,
 * which CheckOneFile compares before it saves over the file and loads it again. The program's side
 * works on the globals DeviceLockTable, mainWindow and recordedBoxes, so ConfigFuzz::SetUp must
 * have redirected MessageBoxA and made the window before ProgramLoad is called. ReferenceLoad uses
 * none of these, but it must run before CheckOneFile, whose save replaces the file it reads.
 */
#include "tests/support/generated_config.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "config/config_file.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "tests/support/import_patch.h"
#include "tests/support/wide_paths.h"
#include "ui/controls.h"

// The fourth name has 31 characters, and DeviceNameValue can append a 32nd to it. FreshTable
// copies these with strcpy, so each must fit deviceName with its terminator.
const char* const FUZZ_DEVICE_NAMES[FUZZ_DEVICE_TOTAL] = {
    "Desk Microphone", "Headset Mic", "Line In (USB)", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234",
    "Headset Mic"};

namespace {

const int MAX_LEVEL = 65535;

// Section numbers a generated file can use, and the ones beyond the small
// range that a reading by number must still reach.
const int SMALL_SECTION_LIMIT = 64;
const int LARGE_SECTION_NUMBERS[] = {1000000, 2147483647};

std::string RandomBytes(Rng& rng, int length) {
    std::string bytes;
    for (int i = 0; i < length; ++i)
        bytes += static_cast<char>(rng.Below(256));
    return bytes;
}

std::string DeviceNameValue(Rng& rng) {
    switch (rng.Below(12)) {
    case 0: return "desk microphone"; // differs in case only
    case 1: return "Missing Device";
    case 2: return std::string(255, 'A');
    case 3: return std::string(300, 'B');
    case 4: return "";
    case 5: return std::string(FUZZ_DEVICE_NAMES[3]) + "5"; // one character too many
    case 6: return " " + std::string(FUZZ_DEVICE_NAMES[0]) + "  ";
    default: return FUZZ_DEVICE_NAMES[rng.Below(FUZZ_DEVICE_TOTAL)];
    }
}

const char* const COUNT_VALUES[] = {"0",
                                    "1",
                                    "2",
                                    "3",
                                    "4",
                                    "5",
                                    "8",
                                    "-1",
                                    "-2147483648",
                                    "2147483647",
                                    "4294967297",
                                    "99999999999999999999",
                                    "abc",
                                    " 4",
                                    "0x10",
                                    "3junk",
                                    ""};
const char* const VOLUME_VALUES[] = {
    "0",          "1",           "50",         "99",          "100",   "150", "-5",  "101",
    "2147483647", "-2147483648", "4294967295", "99999999999", "12abc", "",    " 42", "0x20"};
const char* const BOOL_VALUES[] = {"true", "TRUE",  "True", "trueish", "1",   "yes",
                                   "",     "false", "tru",  "t rue",   "tRuE"};
// Each form is used as an snprintf format and must hold exactly one %d. With 3, the last one gives
// the line "[Lock 3]x]". Repeating "Lock %d" weights the pick toward the well-formed name.
const char* const SECTION_FORMS[] = {"Lock %d",  "Lock %d",   "Lock %d", "lock %d",  "LOCK %d",
                                     "Lock 0%d", " Lock %d ", "Lock%d",  "Lock  %d", "Lock %d]x"};
const char* const LOCK_KEYS[] = {"deviceName", "volEnabled", "volume", "muteEnabled", "mute"};

int SectionNumber(Rng& rng) {
    if (rng.Chance(8)) {
        // ReferenceLoad looks at 1 to 64 and at LARGE_SECTION_NUMBERS, which covers the positive
        // numbers here. Another one above 64 must be added there too, or the reference passes over
        // it.
        const int odd[] = {0, -1, 40, 1000000, 2147483647};
        return rng.Pick(odd);
    }
    return 1 + rng.Below(8);
}

std::string KeyValue(Rng& rng, const std::string& key) {
    if (key == "deviceName")
        return DeviceNameValue(rng);
    if (key == "volume")
        return rng.Pick(VOLUME_VALUES);
    return rng.Pick(BOOL_VALUES);
}

// Set only while ProgramLoad runs LoadConfigFile. At other times, such as during the save in
// CheckOneFile, a box is still answered but not recorded.
std::vector<SeenBox>* recordedBoxes = nullptr;

// Stands in for MessageBoxA in this program's import table: records the box
// and answers OK at once, as the user would.
int WINAPI RecordingMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
    if (recordedBoxes)
        recordedBoxes->push_back({caption ? caption : "", text ? text : ""});
    return IDOK;
}

void FreshTable() {
    // The table of the previous load goes away here, so ProgramLoad copies what it needs out of it
    // before returning.
    free(DeviceLockTable);
    CreateDeviceLockTable(FUZZ_DEVICE_TOTAL);
    for (int i = 0; i < FUZZ_DEVICE_TOTAL; ++i)
        strcpy(DeviceLockTable[i].deviceName, FUZZ_DEVICE_NAMES[i]);
}

bool ReadsTrue(const char* section, const char* key, const char* fallback, const char* path) {
    // Room for four characters and the terminator, so a longer value is cut: "trueish" becomes
    // "true" and reads true, while "t rue" becomes "t ru" and reads false.
    char value[5] = "";
    GetPrivateProfileStringA(section, key, fallback, value, sizeof value, path);
    for (char& c : value)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return strcmp(value, "true") == 0;
}

} // namespace

std::string GenerateConfig(Rng& rng) {
    if (rng.Chance(8))
        return RandomBytes(rng, rng.Below(3000));

    std::vector<std::string> lines;
    int defaults = rng.Chance(85) ? (rng.Chance(10) ? 2 : 1) : 0;
    for (int d = 0; d < defaults; ++d) {
        lines.push_back(rng.Chance(90) ? "[default]" : "[DEFAULT]");
        int keys = rng.Chance(10) ? 0 : (rng.Chance(10) ? 2 : 1);
        for (int k = 0; k < keys; ++k)
            // Mostly a count that reaches the sections, so that they are read.
            lines.push_back(std::string("configuredLocks=") +
                            (rng.Chance(50) ? "8" : rng.Pick(COUNT_VALUES)));
    }
    int sections = rng.Below(9);
    for (int s = 0; s < sections; ++s) {
        char name[64];
        snprintf(name, sizeof name, rng.Pick(SECTION_FORMS), SectionNumber(rng));
        lines.push_back(std::string("[") + name + "]");
        std::vector<std::string> keys;
        for (const char* key : LOCK_KEYS) {
            if (rng.Chance(85))
                keys.push_back(key);
            if (rng.Chance(8))
                keys.push_back(key); // repeated
        }
        // Shuffles from the back: the last of the first i keys changes places with one drawn from
        // those i. A repeated key is shuffled too, so either of its values can come first.
        for (size_t i = keys.size(); i > 1; --i)
            std::swap(keys[i - 1], keys[rng.Below(static_cast<int>(i))]);
        for (const std::string& key : keys)
            lines.push_back(key + (rng.Chance(5) ? " = " : "=") + KeyValue(rng, key));
        if (rng.Chance(10))
            lines.push_back(RandomBytes(rng, 1 + rng.Below(40)));
    }
    if (rng.Chance(15))
        lines.insert(lines.begin() + rng.Below(static_cast<int>(lines.size()) + 1),
                     std::string(5000 + rng.Below(20000), 'x'));
    if (rng.Chance(10) && !lines.empty())
        lines[rng.Below(static_cast<int>(lines.size()))] += std::string(3000, 'v');

    // One ending is picked for the whole file, and a few lines draw their own. The empty one runs
    // a line into the next.
    const char* const LINE_ENDS[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r", ""};
    const char* end = rng.Pick(LINE_ENDS);
    std::string text;
    for (const std::string& line : lines)
        text += line + (rng.Chance(5) ? rng.Pick(LINE_ENDS) : end);

    if (rng.Chance(15)) // binary zeros
        for (int i = rng.Below(4); i >= 0; --i)
            text.insert(text.begin() + rng.Below(static_cast<int>(text.size()) + 1), '\0');
    if (rng.Chance(8))
        text.insert(rng.Below(static_cast<int>(text.size()) + 1), RandomBytes(rng, 20));
    if (rng.Chance(5) && !text.empty())
        text.resize(rng.Below(static_cast<int>(text.size())));
    return text;
}

std::string Shown(const std::string& bytes) {
    const size_t LIMIT = 400;
    std::string shown;
    for (size_t i = 0; i < bytes.size() && i < LIMIT; ++i) {
        // Unsigned, so that byte 0xE9 prints as \xE9; as a negative char it would widen to
        // FFFFFFE9 and no longer fit in escaped.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        char escaped[8];
        if (c == '\n')
            shown += "\\n\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 32 || c > 126) {
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else
            shown += static_cast<char>(c);
    }
    if (bytes.size() > LIMIT)
        shown += "... (" + std::to_string(bytes.size()) + " bytes)";
    return shown;
}

unsigned long long EnvNumber(const char* name, unsigned long long fallback) {
    const char* text = getenv(name);
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8. Text that
    // is no number gives 0, not the fallback.
    return text && *text ? strtoull(text, nullptr, 0) : fallback;
}

std::string TempPath(const std::string& name) {
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + name;
}

LoadResult ProgramLoad(const std::string& path) {
    LoadResult result;
    FreshTable();
    // Points into the local result, so it is cleared right after the load and cannot outlive it.
    recordedBoxes = &result.boxes;
    LoadConfigFile(Wide(path).c_str());
    recordedBoxes = nullptr;
    MSG message;
    while (PeekMessageA(&message, mainWindow, WM_ADDLOCK, WM_ADDLOCK, PM_REMOVE)) {
        EXPECT_EQ(message.wParam, 0u);
        result.posted.push_back(static_cast<int>(message.lParam));
    }
    for (int i = 0; i < FUZZ_DEVICE_TOTAL; ++i) {
        result.flags[i] = DeviceLockTable[i].flags;
        result.level[i] = DeviceLockTable[i].lockedVolume;
        result.mute[i] = DeviceLockTable[i].lockedMute;
    }
    return result;
}

LoadResult ReferenceLoad(const std::string& path) {
    LoadResult result;
    const char* file = path.c_str();
    // The cast turns a stored -1 back into a negative count, for which neither loop below adds a
    // section.
    int count = static_cast<int>(GetPrivateProfileIntA("default", "configuredLocks", 0, file));
    std::vector<int> numbers;
    for (int n = 1; n <= count && n <= SMALL_SECTION_LIMIT; ++n)
        numbers.push_back(n);
    for (int n : LARGE_SECTION_NUMBERS)
        if (n <= count)
            numbers.push_back(n);
    for (int n : numbers) {
        std::string section = "Lock " + std::to_string(n);
        char name[256] = "";
        // Size 255 leaves 254 characters and the terminator, so the generated names of 255 and 300
        // characters are both read as 254. A missing or empty name gives 0, and the section is
        // passed over without a box.
        if (GetPrivateProfileStringA(section.c_str(), "deviceName", "", name, 255, file) == 0)
            continue;
        // The first match wins, so "Headset Mic" is device 1 and never 4. Case counts: "desk
        // microphone" matches none.
        int device = -1;
        for (int i = 0; i < FUZZ_DEVICE_TOTAL && device < 0; ++i)
            if (strcmp(FUZZ_DEVICE_NAMES[i], name) == 0)
                device = i;
        if (device < 0) {
            // A name that fits a device's waits for it in a record of its own,
            // numbered after the devices; the first section of a name counts.
            bool fits = strlen(name) < DEVICE_NAME_SIZE;
            std::vector<std::string>& absent = fits ? result.waiting : result.kept;
            if (std::find(absent.begin(), absent.end(), name) == absent.end()) {
                // The first waiting name gets record 5 + 1 - 1 = 5, the next one 6. A repeat of an
                // absent name adds no record but still gives the box below.
                absent.push_back(name);
                if (fits)
                    result.posted.push_back(FUZZ_DEVICE_TOTAL + static_cast<int>(absent.size()) -
                                            1);
            }
            result.boxes.push_back({"Kestrune -- Error", std::string("Previously configured device "
                                                                     "not found!\r\n\"") +
                                                             name + "\""});
            continue;
        }
        // An accepted section sets LOCK_ACTIVE even when it enables neither volume nor mute, so a
        // second one for the device is a duplicate whatever it holds.
        if (result.flags[device] & LOCK_ACTIVE) {
            result.boxes.push_back(
                {"Kestrune -- Warning", std::string("Duplicate device configuration found!\r\n\"") +
                                            name + "\"\r\nIgnoring duplicates"});
            continue;
        }
        if (ReadsTrue(section.c_str(), "volEnabled", "true", file))
            result.flags[device] |= LOCK_VOLUME;
        result.storedPercent[device] =
            static_cast<int>(GetPrivateProfileIntA(section.c_str(), "volume", 100, file));
        if (ReadsTrue(section.c_str(), "muteEnabled", "false", file))
            result.flags[device] |= LOCK_MUTE;
        result.mute[device] = ReadsTrue(section.c_str(), "mute", "false", file) ? -1 : 0;
        result.flags[device] |= LOCK_ACTIVE;
        result.posted.push_back(device);
    }
    return result;
}

std::string BoxesText(const std::vector<SeenBox>& boxes) {
    std::string text;
    for (const SeenBox& box : boxes)
        text += "[" + box.caption + "] " + Shown(box.text) + "\n";
    return text;
}

std::string KeptBoxesText(const std::vector<std::string>& kept) {
    std::vector<SeenBox> boxes;
    for (const std::string& name : kept)
        boxes.push_back(
            {"Kestrune -- Error", "Previously configured device not found!\r\n\"" + name + "\""});
    return BoxesText(boxes);
}

void CheckOneFile(const std::string& path, const LoadResult& program, const LoadResult& reference) {
    EXPECT_EQ(BoxesText(program.boxes), BoxesText(reference.boxes));
    EXPECT_EQ(program.posted, reference.posted);
    for (int i = 0; i < FUZZ_DEVICE_TOTAL; ++i) {
        SCOPED_TRACE("device " + std::to_string(i));
        EXPECT_EQ(program.flags[i], reference.flags[i]);
        EXPECT_EQ(program.mute[i], reference.mute[i]);
        if (!(program.flags[i] & LOCK_ACTIVE))
            continue;
        // Only 0 to 100 has an exact level to expect; for a stored 150 or -5 the level must just
        // lie between 0 and 65535.
        long long stored = reference.storedPercent[i];
        if (stored >= 0 && stored <= 100) {
            EXPECT_EQ(program.level[i], PercentToLevel(static_cast<int>(stored)));
        } else {
            // Out of range the program holds a level the mixer accepts.
            EXPECT_GE(program.level[i], 0) << "stored volume " << stored;
            EXPECT_LE(program.level[i], MAX_LEVEL) << "stored volume " << stored;
        }
    }

    // Writes the state left by the latest load, so no other ProgramLoad may come between the one
    // that gave program and this call.
    SaveConfigFile(Wide(path).c_str());
    LoadResult again = ProgramLoad(path);
    // The device of a waiting lock is still absent, so the reload shows its box too, but once for
    // each name: the repeats of the first load are gone.
    EXPECT_EQ(BoxesText(again.boxes), KeptBoxesText(reference.Absent()))
        << "the saved file does not load cleanly";
    // The first load posts in file order, the reload in record order: with devices 2 and 0 active
    // and then one name waiting, posted goes from {2, 0, 5} to {0, 2, 5}.
    std::vector<int> active;
    for (int i = 0; i < FUZZ_DEVICE_TOTAL; ++i)
        if (program.flags[i] & LOCK_ACTIVE)
            active.push_back(i);
    for (size_t i = 0; i < reference.waiting.size(); ++i)
        active.push_back(FUZZ_DEVICE_TOTAL + static_cast<int>(i));
    EXPECT_EQ(again.posted, active) << "saved locks come back in record order";
    for (int i = 0; i < FUZZ_DEVICE_TOTAL; ++i) {
        SCOPED_TRACE("reloaded device " + std::to_string(i));
        EXPECT_EQ(again.flags[i], program.flags[i]);
        EXPECT_EQ(again.mute[i] != 0, program.mute[i] != 0);
        if (program.flags[i] & LOCK_ACTIVE) {
            // The file holds a whole percentage, so the reloaded level may differ from the first
            // by rounding; only the percentages must agree.
            EXPECT_EQ(LevelToPercent(again.level[i]), LevelToPercent(program.level[i]));
        }
    }
}

void ConfigFuzz::SetUp() {
    firstSeed_ = EnvNumber("KESTRUNE_FUZZ_SEED", DEFAULT_FUZZ_SEED);
    slot_ = FindImportSlot("user32.dll", "MessageBoxA");
    // A failed ASSERT leaves SetUp at once, but gtest still calls TearDown, which therefore checks
    // both the slot and the window.
    ASSERT_NE(slot_, nullptr) << "MessageBoxA is not imported by name";
    realMessageBox_ = *slot_;
    WriteSlot(slot_, reinterpret_cast<void*>(RecordingMessageBox));
    // A message-only window is never shown but still receives posted messages. It must be made on
    // the thread that calls ProgramLoad, since PeekMessageA sees only windows of its own thread.
    mainWindow =
        CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(mainWindow, nullptr);
}

void ConfigFuzz::TearDown() {
    if (slot_)
        WriteSlot(slot_, realMessageBox_);
    if (mainWindow)
        DestroyWindow(mainWindow);
    mainWindow = nullptr;
}
