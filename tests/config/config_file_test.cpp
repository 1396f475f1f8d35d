/*
 * Checks how lock settings travel from config.ini into DeviceLockTable and back to the file, using
 * simulated capture devices. Most tests write a file, load it through the ConfigFile fixture, and
 * compare the table, the device numbers posted as WM_ADDLOCK and the message boxes with what the
 * file should give; the saving tests compare bytes or keys. The table, mainWindow, addedLocks and
 * programSettings are globals shared between tests, so devices must be added first and then
 * enumerated by Fresh before a file is written and loaded. BesideExecutable does the same with the
 * one real file next to the program, and the last test runs generated files against a reference
 * reading.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>

#include <string>
#include <thread>
#include <vector>

#include "config/config_file.h"
#include "config/lock_sections.h"
#include "config/program_settings.h"
#include "core/device_lock.h"
#include "core/process_handles.h"
#include "mixer/capture_devices.h"
#include "sim/sim_mixer.h"
#include "tests/support/captured_output.h"
#include "tests/support/config_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/generated_config.h"
#include "tests/support/import_patch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/message_boxes.h"
#include "tests/support/own_directory.h"
#include "tests/support/wide_paths.h"
#include "ui/controls.h"

namespace {

// The flags of a lock whose section names a device and nothing else: locking the volume is on by
// default and locking the mute is off.
const DWORD VOL_ACTIVE = LOCK_VOLUME | LOCK_ACTIVE;

// Stands in for the main window: records the device of every WM_ADDLOCK,
// whether it is dispatched by a message box's loop or drained afterwards.
std::vector<LPARAM> addedLocks;

// Runs on the thread that created the window, so addedLocks needs no lock. The lParam is the index
// into DeviceLockTable, and the order of the vector is the order in which the locks were posted.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ADDLOCK)
        addedLocks.push_back(lParam);
    // Everything else goes to the default procedure, WM_NCCREATE included, without which the
    // window could not be created.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Called once per test. From the second call on in the same process the registration fails because
// the class already exists; that result is ignored and the window is created from the class
// registered first.
HWND CreateRecordingWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ConfigTestMainWindow";
    RegisterClassA(&windowClass);
    // A child of HWND_MESSAGE receives posted and sent messages but is never shown, and broadcasts
    // do not reach it.
    return CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

// Empties the queue of the calling thread for all its windows. It returns once nothing is waiting,
// so it cannot block as GetMessage would.
void DrainMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// The file under test in a directory of its own, and five devices, two of
// them with the same name.
class ConfigFile : public ::testing::Test {
  protected:
    // The order gives the indexes used in every expectation: 0 Desk Microphone, 1 Headset Mic, 2
    // Line In, 3 the second Headset Mic, 4 Webcam Mic. A lock for an absent device therefore gets
    // record 5 or higher. Fresh comes last because it enumerates the devices added here.
    void SetUp() override {
        SimReset();
        for (const char* name :
             {"Desk Microphone", "Headset Mic", "Line In", "Headset Mic", "Webcam Mic"})
            SimAddDevice(name);
        mainWindow = CreateRecordingWindow();
        Fresh();
    }

    // Each path gets both a file and a directory removal, because some tests put a directory named
    // config.ini there. The call that does not fit simply fails, and so do both when nothing was
    // created.
    void TearDown() override {
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
        // Backwards, so that a folder made inside another goes before its parent. The whole loop
        // runs before the one over directories_, since these folders lie inside those and
        // RemoveDirectory takes only empty ones.
        for (auto folder = wideDirectories_.rbegin(); folder != wideDirectories_.rend(); ++folder) {
            std::wstring path = *folder + L"\\config.ini";
            DeleteFileW(path.c_str());
            RemoveDirectoryW(path.c_str());
            RemoveDirectoryW(folder->c_str());
        }
        for (const std::string& directory : directories_) {
            std::string path = directory + "\\config.ini";
            // DeleteFile refuses a read-only file, and the tests of read-only files leave that
            // mark set.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
            RemoveDirectoryA(path.c_str());
            RemoveDirectoryA(directory.c_str());
        }
    }

    // A zero-filled lock table and a file path not used before, for the next
    // case of a table.
    void Fresh() {
        {
            // The enumeration prints its listing; capturing it here keeps it out of the test log
            // and out of the output that a test compares afterwards.
            CapturedOutput listing;
            EnumerateCaptureDevices();
        }
        addedLocks.clear();
        // Static, so the number goes on counting across tests and not just across the cases of
        // one. With the process id in the name, two programs running at once do not meet in one
        // directory either.
        static int counter = 0;
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        std::string directory = std::string(temp) + "kestrune-config-" +
                                std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(counter++);
        CreateDirectoryA(directory.c_str(), nullptr);
        // Recorded for TearDown, which removes every directory of the test and not just the
        // latest. Tests also use the list to get at an earlier file, as directories_[0], after
        // another Fresh.
        directories_.push_back(directory);
        path_ = directory + "\\config.ini";
    }

    // Loads the file, answering and recording every message box.
    std::vector<SeenBox> Load() {
        // Has to exist before the load starts: a message box holds up the loading thread until it
        // is answered.
        MessageBoxCloser closer;
        LoadConfigFile(Wide(path_).c_str());
        // The loop of a message box dispatches the locks posted before it came up; those still
        // queued after the last box, or all of them when no box came, are dispatched here. Without
        // this addedLocks would miss them.
        DrainMessages();
        return closer.Boxes();
    }

    // A folder named by its wide path, removed at the end with a config.ini
    // in it; one inside another is made after it.
    bool MakeFolder(const std::wstring& path) {
        // Also false when the folder already exists, so a folder this test did not make is never
        // put on the list for removal.
        if (!CreateDirectoryW(path.c_str(), nullptr))
            return false;
        wideDirectories_.push_back(path);
        return true;
    }

    std::vector<std::string> directories_;
    std::vector<std::wstring> wideDirectories_;
    // The file of the latest Fresh; it changes with every case of a table.
    std::string path_;
};

// What one record of DeviceLockTable should hold after a load. Volumes are levels from 0 to 65535
// and not percent, and a mute read as true is -1.
struct ExpectedLock {
    int device;
    DWORD flags;
    LONG lockedVolume;
    LONG lockedMute;
};

// Uses EXPECT throughout, so one wrong field does not hide the others. The device must be below
// the size of the table, as the index is not checked.
void ExpectLock(const ExpectedLock& expected, const std::string& context) {
    const DeviceLock& lock = DeviceLockTable[expected.device];
    EXPECT_EQ(lock.flags, expected.flags) << context << ", device " << expected.device;
    EXPECT_EQ(lock.lockedVolume, expected.lockedVolume)
        << context << ", device " << expected.device;
    EXPECT_EQ(lock.lockedMute, expected.lockedMute) << context << ", device " << expected.device;
}

} // namespace

TEST_F(ConfigFile, MissingFileIsCreatedWithTheDefaultBytesAndNothingLoads) {
    CapturedOutput output;
    std::vector<SeenBox> boxes = Load();

    EXPECT_EQ(ReadFileBytes(path_), DEFAULT_CONFIG_TEXT);
    // The size is checked as a number of its own: if DEFAULT_CONFIG_TEXT changed, the comparison
    // above would still pass, and this one would fail unless the new text also had 32 bytes.
    EXPECT_EQ(ReadFileBytes(path_).size(), 32u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(addedLocks.empty());
    EXPECT_EQ(output.Text(), "");
}

// One case per file: what is loaded, what is posted and which boxes come up.
struct LoadCase {
    const char* name;
    const char* content;
    // Device indexes in the order of posting, which is the order of the section numbers: Lock 1
    // for device 2, Lock 2 for device 0 and Lock 3 for device 4 give {2, 0, 4}.
    std::vector<LPARAM> posted;
    std::vector<ExpectedLock> locks; // every device not listed stays untouched
    std::vector<SeenBox> boxes;
};

// Runs every case in a directory and a table of its own, so no lock, file or box of one case can
// reach the next.
TEST_F(ConfigFile, LoadsEachFixtureAsDescribed) {
    // Names are compared with their case, so "desk microphone" is not device 0. The box shows the
    // name as the file spells it.
    const SeenBox caseDiffers = {"Kestrune -- Error",
                                 "Previously configured device not found!\r\n\"desk microphone\""};
    const SeenBox duplicateDesk = {
        "Kestrune -- Warning",
        "Duplicate device configuration found!\r\n\"Desk Microphone\"\r\nIgnoring duplicates"};
    const SeenBox duplicateHeadset = {
        "Kestrune -- Warning",
        "Duplicate device configuration found!\r\n\"Headset Mic\"\r\nIgnoring duplicates"};
    // As a worked case, "every key set" names Webcam Mic, device 4. With volEnabled=false the
    // flags are only LOCK_MUTE and LOCK_ACTIVE, yet volume=3 is still stored, as level 1969, and
    // mute=true as -1. In "boxes keep loading the sections after them" the two unknown names take
    // records 5 and 6 and Line In stays 2, so {5, 6, 2} is posted and two boxes come up.
    const std::vector<LoadCase> cases = {
        {"count 0",
         "[default]\r\nconfiguredLocks=0\r\n[Lock 1]\r\ndeviceName=Line In\r\n",
         {},
         {},
         {}},
        {"no count", "[default]\r\n[Lock 1]\r\ndeviceName=Line In\r\n", {}, {}, {}},
        {"negative count",
         "[default]\r\nconfiguredLocks=-2\r\n[Lock 1]\r\ndeviceName=Line In\r\n",
         {},
         {},
         {}},
        {"3 with only section 1",
         "[default]\r\nconfiguredLocks=3\r\n[Lock 1]\r\ndeviceName=Line In\r\n",
         {2},
         {{2, VOL_ACTIVE, 65535, 0}},
         {}},
        {"sections above the count are ignored",
         "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Line In\r\n"
         "[Lock 2]\r\ndeviceName=Webcam Mic\r\n",
         {2},
         {{2, VOL_ACTIVE, 65535, 0}, {4, 0, 0, 0}},
         {}},
        {"sections in ascending number, whatever their order in the file",
         "[Lock 3]\r\ndeviceName=Webcam Mic\r\n[lock 1]\r\ndeviceName=Line In\r\nvolume=50\r\n"
         "[default]\r\nconfiguredLocks=3\r\n[Lock 2]\r\ndeviceName=Desk Microphone\r\n",
         {2, 0, 4},
         {{2, VOL_ACTIVE, 32816, 0}, {0, VOL_ACTIVE, 65535, 0}, {4, VOL_ACTIVE, 65535, 0}},
         {}},
        {"empty device name",
         "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=\r\n",
         {},
         {},
         {}},
        {"every key set",
         "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Webcam Mic\r\n"
         "volEnabled=false\r\nvolume=3\r\nmuteEnabled=true\r\nmute=true\r\n",
         {4},
         {{4, LOCK_MUTE | LOCK_ACTIVE, 1969, -1}},
         {}},
        // A name that matches no connected device waits in a record of its own.
        {"name differing only in case",
         "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=desk microphone\r\n",
         {5},
         {{0, 0, 0, 0}, {5, VOL_ACTIVE, 65535, 0}},
         {caseDiffers}},
        {"a name that is longer than any device name",
         "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Desk Microphone 2\r\n",
         {5},
         {{0, 0, 0, 0}, {5, VOL_ACTIVE, 65535, 0}},
         {{"Kestrune -- Error",
           "Previously configured device not found!\r\n\"Desk Microphone 2\""}}},
        {"two sections for one device: the first wins",
         "[default]\r\nconfiguredLocks=3\r\n[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolume=20\r\n"
         "[Lock 2]\r\ndeviceName=Desk Microphone\r\nvolume=80\r\nmuteEnabled=true\r\n"
         "[Lock 3]\r\ndeviceName=Line In\r\n",
         {0, 2},
         {{0, VOL_ACTIVE, PercentToLevel(20), 0}, {2, VOL_ACTIVE, 65535, 0}},
         {duplicateDesk}},
        {"two devices with one name: the lower index, then a duplicate",
         "[default]\r\nconfiguredLocks=2\r\n[Lock 1]\r\ndeviceName=Headset Mic\r\n"
         "[Lock 2]\r\ndeviceName=Headset Mic\r\nvolume=10\r\n",
         {1},
         {{1, VOL_ACTIVE, 65535, 0}, {3, 0, 0, 0}},
         {duplicateHeadset}},
        {"boxes keep loading the sections after them",
         "[default]\r\nconfiguredLocks=3\r\n[Lock 1]\r\ndeviceName=Gone Mic\r\n"
         "[Lock 2]\r\ndeviceName=desk microphone\r\n[Lock 3]\r\ndeviceName=Line In\r\n",
         {5, 6, 2},
         {{2, VOL_ACTIVE, 65535, 0}, {5, VOL_ACTIVE, 65535, 0}, {6, VOL_ACTIVE, 65535, 0}},
         {{"Kestrune -- Error", "Previously configured device not found!\r\n\"Gone Mic\""},
          caseDiffers}},
    };
    for (const LoadCase& c : cases) {
        // Comes before the write, since it sets path_ to the new directory and clears what the
        // last case recorded.
        Fresh();
        ASSERT_TRUE(WriteFileBytes(path_, c.content));
        std::vector<SeenBox> boxes = Load();

        EXPECT_EQ(addedLocks, c.posted) << c.name;
        // A device is compared only when the case lists it; an entry of zeros such as {4, 0, 0, 0}
        // is how a case checks that a device got no lock.
        for (const ExpectedLock& lock : c.locks)
            ExpectLock(lock, c.name);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // size of one.
        ASSERT_EQ(boxes.size(), c.boxes.size()) << c.name;
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].caption, c.boxes[i].caption) << c.name;
            EXPECT_EQ(boxes[i].text, c.boxes[i].text) << c.name;
        }
        // Only a missing file is filled with the default text; one that exists must keep its bytes
        // through a load, even where a name was not found or a section was a duplicate.
        EXPECT_EQ(ReadFileBytes(path_), c.content) << c.name << ": loading wrote to the file";
    }
}

// Checks the way from percent to level. A missing key counts as 100, and values outside 0 to 100
// are brought to the nearer end: 150 gives 65535 and -5 gives 0. The largest int is among the
// cases because multiplying it in 32 bits before limiting it would overflow. Note that 50 gives
// 32816 and not half of 65535, so the levels here cannot be replaced by a plain proportion.
TEST_F(ConfigFile, VolumeIsConvertedAndBroughtIntoRange) {
    const struct {
        const char* line;
        LONG level;
    } cases[] = {
        {"volume=100\r\n", 65535}, {"", 65535},
        {"volume=50\r\n", 32816},  {"volume=0\r\n", 0},
        {"volume=99\r\n", 64977},  {"volume=150\r\n", 65535},
        {"volume=-5\r\n", 0},      {"volume=2147483647\r\n", 65535},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_TRUE(
            WriteFileBytes(path_, std::string("[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\n"
                                              "deviceName=Line In\r\n") +
                                      c.line));
        Load();
        // Index 2 is Line In, the device named in every one of these files.
        EXPECT_EQ(DeviceLockTable[2].lockedVolume, c.level) << c.line;
    }
}

// A value is true when it starts with "true" in any case, so "trueish" and "TRUE value" are true
// while "tru", "1" and "yes" are false. A key that is absent takes its default, on for volEnabled
// and off for the other two, but "volEnabled=" is present and empty and therefore off. The case
// with muteEnabled=false and mute=True shows that the mute value is kept although its lock is off.
TEST_F(ConfigFile, BooleansLookAtTheirFirstFourLettersOnly) {
    const struct {
        const char* lines;
        DWORD flags;
        LONG lockedMute;
    } cases[] = {
        {"", VOL_ACTIVE, 0},
        {"volEnabled=TRUE\r\n", VOL_ACTIVE, 0},
        {"volEnabled=1\r\n", LOCK_ACTIVE, 0},
        {"volEnabled=yes\r\n", LOCK_ACTIVE, 0},
        {"volEnabled=\r\n", LOCK_ACTIVE, 0},
        {"volEnabled=tru\r\n", LOCK_ACTIVE, 0},
        {"volEnabled=trueish\r\n", VOL_ACTIVE, 0},
        {"muteEnabled=true\r\n", VOL_ACTIVE | LOCK_MUTE, 0},
        {"muteEnabled=false\r\nmute=True\r\n", VOL_ACTIVE, -1},
        {"mute=1\r\n", VOL_ACTIVE, 0},
        {"mute=TRUE value\r\n", VOL_ACTIVE, -1},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_TRUE(
            WriteFileBytes(path_, std::string("[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\n"
                                              "deviceName=Line In\r\n") +
                                      c.lines));
        Load();
        ExpectLock({2, c.flags, 65535, c.lockedMute}, c.lines);
    }
}

// A count of 2147483647 must not become a loop over that many numbers. The sections present decide
// what is visited, in ascending number, so 1, 2 and 2147483647 give the devices 0, 2 and 4. The
// number 99999999999 does not fit an int; it has to be dropped and not wrapped to a smaller number
// that the count would admit.
TEST_F(ConfigFile, HugeCountVisitsOnlyTheSectionsThatExist) {
    ASSERT_TRUE(WriteFileBytes(path_, "[default]\r\nconfiguredLocks=2147483647\r\n"
                                      "[Lock 2147483647]\r\ndeviceName=Webcam Mic\r\n"
                                      "[Lock 99999999999]\r\ndeviceName=Headset Mic\r\n"
                                      "[Lock 2]\r\ndeviceName=Line In\r\n"
                                      "[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolume=50\r\n"));
    DWORD start = GetTickCount();
    std::vector<SeenBox> boxes = Load();
    // Unsigned subtraction gives the right span even if the tick counter wraps to 0 between the
    // two readings.
    DWORD elapsed = GetTickCount() - start;

    EXPECT_LT(elapsed, 1000u);
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{0, 2, 4}));
    ExpectLock({0, VOL_ACTIVE, 32816, 0}, "Lock 1");
    // Device 1 would have been locked by the section with the oversized number; zeros show that
    // the section was skipped.
    ExpectLock({1, 0, 0, 0}, "a number past every count");
    EXPECT_TRUE(boxes.empty());
}

// The list of section names is read into a buffer of limited size, and a section whose name falls
// past its end is left out without a box, even though the count includes it.
TEST_F(ConfigFile, SectionNamesBeyondTheBufferAreNotLoaded) {
    // Lock 1 first, then section names for more than 64 KB, then Lock 2.
    std::string file = "[default]\r\nconfiguredLocks=2\r\n[Lock 1]\r\ndeviceName=Line In\r\n";
    // Each name takes 10 characters, its digits and a terminator: 77000 for the fixed part and
    // 26890 digits, 103890 characters in all. That is well past 64 K, so Lock 2 lies beyond the
    // end while Lock 1 is near the front.
    for (int i = 0; i < 7000; ++i)
        file += "[Unrelated " + std::to_string(i) + "]\r\n";
    file += "[Lock 2]\r\ndeviceName=Webcam Mic\r\n";
    ASSERT_TRUE(WriteFileBytes(path_, file));
    std::vector<SeenBox> boxes = Load();
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{2}));
    EXPECT_EQ(DeviceLockTable[4].flags, 0u);
    EXPECT_TRUE(boxes.empty());
}

// A lock whose device is absent (a headset not plugged in) is reported as
// before and waits, with its values, in a record after those of the devices
// present, in the order of the file: it gets a tab, and is saved after the
// others. A second section for the same absent name is a duplicate.
TEST_F(ConfigFile, LockOfAnAbsentDeviceWaitsAndIsSavedAfterTheConnectedOnes) {
    ASSERT_TRUE(WriteFileBytes(
        path_, "[default]\r\nconfiguredLocks=6\r\n"
               "[Lock 1]\r\ndeviceName=USB Headset\r\nvolEnabled=false\r\nvolume=150\r\n"
               "muteEnabled=TRUE\r\nmute=true\r\n"
               "[Lock 2]\r\ndeviceName=Line In\r\nvolume=30\r\n"
               "[Lock 3]\r\ndeviceName=Bluetooth Mic\r\n"
               "[Lock 4]\r\ndeviceName=USB Headset\r\nvolume=10\r\n"
               "[Lock 5]\r\ndeviceName=Desk Microphone\r\nvolume=-5\r\n"
               "[Lock 6]\r\ndeviceName=Line In\r\n"));
    std::vector<SeenBox> boxes = Load();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Previously configured device not found!\r\n\"USB Headset\"");
    EXPECT_EQ(boxes[1].text, "Previously configured device not found!\r\n\"Bluetooth Mic\"");
    // The repeated absent name gives the same "not found" text again and not the duplicate text,
    // which is shown here for the present device only.
    EXPECT_EQ(boxes[2].text, "Previously configured device not found!\r\n\"USB Headset\"");
    EXPECT_EQ(boxes[3].text, "Duplicate device configuration found!\r\n\"Line In\"\r\n"
                             "Ignoring duplicates");
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{5, 2, 6, 0}));
    // Five devices and two waiting records. The repeated USB Headset must not add a third.
    ASSERT_EQ(deviceCount, 7);
    EXPECT_STREQ(DeviceLockTable[5].deviceName, "USB Headset");
    EXPECT_FALSE(IsConnected(DeviceLockTable[5]));
    ExpectLock({5, LOCK_ACTIVE | LOCK_MUTE, 65535, -1}, "the waiting headset");
    EXPECT_STREQ(DeviceLockTable[6].deviceName, "Bluetooth Mic");

    SaveConfigFile(Wide(path_).c_str());
    // In the order of the keys array below. The volumes are already corrected: 150 was limited to
    // 65535 and comes back as 100, and -5 comes back as 0.
    const char* expected[][5] = {
        {"Desk Microphone", "true", "0", "false", "false"},
        {"Line In", "true", "30", "false", "false"},
        {"USB Headset", "false", "100", "true", "true"},
        {"Bluetooth Mic", "true", "100", "false", "false"},
    };
    // The function returns an unsigned number, so a missing key would show as 4294967295 and could
    // not be taken for a count.
    EXPECT_EQ(GetPrivateProfileIntA("default", "configuredLocks", -1, path_.c_str()), 4u);
    const char* keys[] = {"deviceName", "volEnabled", "volume", "muteEnabled", "mute"};
    for (int n = 1; n <= 4; ++n)
        for (int k = 0; k < 5; ++k) {
            char value[64] = "";
            // The default text tells a key that is not there from one that is there with an empty
            // value.
            GetPrivateProfileStringA(("Lock " + std::to_string(n)).c_str(), keys[k], "<missing>",
                                     value, sizeof value, path_.c_str());
            EXPECT_STREQ(value, expected[n - 1][k]) << "Lock " << n << " " << keys[k];
        }

    // At a start with the headset present, its lock comes back.
    SimAddDevice("USB Headset");
    // Enumerates again, so that the added headset becomes device 5, and moves path_ to a new
    // directory. The file saved above is still in directories_[0] and is copied from there.
    Fresh();
    ASSERT_TRUE(WriteFileBytes(path_, ReadFileBytes(directories_[0] + "\\config.ini")));
    Load();
    // The headset now takes index 5 as a real device and the Bluetooth Mic, still absent, waits in
    // 6. The order follows the sections as saved.
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{0, 2, 5, 6}));
    ExpectLock({5, LOCK_ACTIVE | LOCK_MUTE, 65535, -1}, "the headset back");
    EXPECT_TRUE(IsConnected(DeviceLockTable[5]));
}

// A start in the tray tells of no missing device: the waiting tab does. A
// duplicate is still reported. A name too long for any device cannot wait
// in a record; it is kept as read and saved after the records.
TEST_F(ConfigFile, QuietLoadShowsNoMissingDeviceAndKeepsOverlongNames) {
    const std::string overlong(40, 'M');
    ASSERT_TRUE(WriteFileBytes(path_, "[default]\r\nconfiguredLocks=4\r\n"
                                      "[Lock 1]\r\ndeviceName=" +
                                          overlong +
                                          "\r\nvolume=20\r\n"
                                          "[Lock 2]\r\ndeviceName=USB Headset\r\n"
                                          "[Lock 3]\r\ndeviceName=Line In\r\n"
                                          "[Lock 4]\r\ndeviceName=Line In\r\n"));
    std::vector<SeenBox> boxes;
    {
        MessageBoxCloser closer;
        LoadConfigFile(Wide(path_).c_str(), QUIET_MISSING_DEVICES);
        DrainMessages();
        // Copied while the closer still exists; the checks below run after it has gone.
        boxes = closer.Boxes();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Duplicate device configuration found!\r\n\"Line In\"\r\n"
                             "Ignoring duplicates");
    // USB Headset takes record 5 and Line In is device 2. The overlong name posts nothing, and the
    // second Line In section is a duplicate.
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{5, 2}));
    EXPECT_EQ(deviceCount, 6) << "the overlong name has no record";

    SaveConfigFile(Wide(path_).c_str());
    // Records come first by index, Line In at 2 and USB Headset at 5, and the name without a
    // record follows them. It was section 1 in the file and is section 3 after the save.
    const char* expectedNames[] = {"Line In", "USB Headset", overlong.c_str()};
    EXPECT_EQ(GetPrivateProfileIntA("default", "configuredLocks", -1, path_.c_str()), 3u);
    for (int n = 1; n <= 3; ++n) {
        char value[64] = "";
        GetPrivateProfileStringA(("Lock " + std::to_string(n)).c_str(), "deviceName", "", value,
                                 sizeof value, path_.c_str());
        EXPECT_STREQ(value, expectedNames[n - 1]) << "Lock " << n;
    }
    // The volume of the kept section survives the move from section 1 to section 3.
    EXPECT_EQ(GetPrivateProfileIntA("Lock 3", "volume", -1, path_.c_str()), 20u);
}

// The read-only mark must not make the file look missing: it would then be treated as one to
// create, and its lock would not load.
TEST_F(ConfigFile, ReadOnlyFileCountsAsPresent) {
    const char content[] = "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Line In\r\n";
    ASSERT_TRUE(WriteFileBytes(path_, content));
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    Load();
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{2}));
    EXPECT_EQ(ReadFileBytes(path_), content);
}

// A hidden file is not taken as the config file, so the lock in it must not be loaded although the
// text is valid.
TEST_F(ConfigFile, HiddenFileCountsAsAbsent) {
    ASSERT_TRUE(WriteFileBytes(
        path_, "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Line In\r\n"));
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Creating the default file may fail here and print an error, which depends on the platform;
    // it is captured and not compared.
    CapturedOutput output;
    Load();
    // Whether the platform lets the default content replace a hidden file
    // or not, nothing of it is loaded.
    EXPECT_TRUE(addedLocks.empty());
    EXPECT_EQ(DeviceLockTable[2].flags, 0u);
}

// A directory does not count as the config file, and no file can be created under its name. The
// failure goes to the output as the path and an error line, without a message box.
TEST_F(ConfigFile, DirectoryInTheWayIsReportedAndNothingLoads) {
    CreateDirectoryA(path_.c_str(), nullptr);
    CapturedOutput output;
    std::vector<SeenBox> boxes = Load();
    EXPECT_EQ(output.Text(), path_ + "\r\nError creating config file!\r\n");
    EXPECT_TRUE(addedLocks.empty());
    EXPECT_TRUE(boxes.empty());
}

// Device names travel as ANSI text: a byte above 127 is read and written
// back as the same byte, for a present device and for a waiting one.
TEST_F(ConfigFile, NamesKeepTheirBytesAboveAscii) {
    // The sixth device, index 5. It is seen only after the enumeration in Fresh.
    SimAddDevice("Mikrofon \xE4");
    Fresh();
    ASSERT_TRUE(WriteFileBytes(path_, "[default]\r\nconfiguredLocks=2\r\n"
                                      "[Lock 1]\r\ndeviceName=Mikrofon \xE4\r\nvolume=40\r\n"
                                      "[Lock 2]\r\ndeviceName=Gone \xE4\x81\xFF\r\n"));
    std::vector<SeenBox> boxes = Load();
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{5, 6}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Previously configured device not found!\r\n\"Gone \xE4\x81\xFF\"");

    SaveConfigFile(Wide(path_).c_str());
    // The order of the keys follows from how the profile functions write: a key already in the
    // section is replaced where it stands and a new one is appended. Lock 1 had a volume line, so
    // volume stays ahead of volEnabled; Lock 2 had none and shows the order in which the program
    // writes.
    EXPECT_EQ(ReadFileBytes(path_), "[default]\r\nconfiguredLocks=2\r\n"
                                    "[Lock 1]\r\ndeviceName=Mikrofon \xE4\r\nvolume=40\r\n"
                                    "volEnabled=true\r\nmuteEnabled=false\r\nmute=false\r\n"
                                    "[Lock 2]\r\ndeviceName=Gone \xE4\x81\xFF\r\n"
                                    "volEnabled=true\r\nvolume=100\r\nmuteEnabled=false\r\n"
                                    "mute=false\r\n");
}

// The folder of a user whose name the ANSI code page cannot hold.
TEST_F(ConfigFile, FolderOutsideTheCodePageIsUsedAndShownAsAnsiText) {
    // The test means something only if the name cannot be converted; on a code page that holds it,
    // it stops here.
    ASSERT_FALSE(HeldByAnsiCodePage(NON_ANSI_NAME));
    std::wstring folder = Wide(directories_.back()) + L"\\" + NON_ANSI_NAME;
    ASSERT_TRUE(MakeFolder(folder));
    std::wstring path = folder + L"\\config.ini";
    {
        CapturedOutput output;
        MessageBoxCloser closer;
        LoadConfigFile(path.c_str());
        EXPECT_EQ(ReadFileBytes(path), DEFAULT_CONFIG_TEXT);
        EXPECT_EQ(output.Text(), "");
    }
    // Frees the name for the directory made next.
    DeleteFileW(path.c_str());

    // Where the file cannot be made, its path is shown with '?' for each
    // letter that the code page lacks.
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    CapturedOutput output;
    MessageBoxCloser closer;
    LoadConfigFile(path.c_str());
    EXPECT_EQ(output.Text(), directories_.back() + "\\" + NON_ANSI_NAME_SHOWN +
                                 "\\config.ini\r\nError creating config file!\r\n");
}

namespace {

// GetModuleFileNameW as the platform answers it for this name: whole when it
// fits, else as much as fits, terminated, with the buffer's size.
std::wstring moduleName;

// A name fits only with its terminator, so with a size of 260 a length of 259 is returned whole
// and one of 260 is cut to 259 characters. In the cut case the return value equals the size, which
// is how a caller can tell.
DWORD WINAPI ModuleFileName(HMODULE, LPWSTR name, DWORD size) {
    lstrcpynW(name, moduleName.c_str(), static_cast<int>(size));
    if (moduleName.size() < size)
        return static_cast<DWORD>(moduleName.size());
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

} // namespace

// A module name that just fits is used. Cut short, it would put config.ini
// into another folder, here the one above the cut: the file there is neither
// read nor written, and the cut name is reported once.
TEST_F(ConfigFile, ModuleNameIsUsedOnlyWhole) {
    std::wstring above = Wide(directories_.back()) + L"\\" + NON_ANSI_NAME;
    ASSERT_TRUE(MakeFolder(above));
    const std::wstring exeName = L"\\Kestrune.exe";
    // The folder is filled up so that it and the 13 characters of the program's name make MAX_PATH
    // - 1, or 259, the longest name that fits with its terminator. The folder alone then has 246
    // characters and its config.ini path 257, so both can still be created.
    std::wstring fitting =
        above + L"\\" + std::wstring(MAX_PATH - 1 - above.size() - 1 - exeName.size(), L'k');
    ASSERT_TRUE(MakeFolder(fitting));
    const std::string lockFile =
        "[default]\r\nconfiguredLocks=1\r\n[Lock 1]\r\ndeviceName=Line In\r\n";
    ASSERT_TRUE(WriteFileBytes(above + L"\\config.ini", lockFile));
    // The cut name as it is reported: 259 characters in the wide form, ending in the middle of the
    // run of k, with '?' for the letters that the code page lacks.
    std::string cutShown = directories_.back() + "\\" + NON_ANSI_NAME_SHOWN + "\\" +
                           std::string(MAX_PATH - 1 - above.size() - 1, 'k');

    void** slot = FindImportSlot("kernel32.dll", "GetModuleFileNameW");
    ASSERT_NE(slot, nullptr) << "GetModuleFileNameW is not imported by name";
    void* real = *slot;
    // From here until the slot is written back nothing may leave the test early, or every later
    // test in the process would get the false module name. That is why the results are gathered
    // first and checked only after the slot is restored.
    WriteSlot(slot, reinterpret_cast<void*>(ModuleFileName));
    std::string fittingOutput, cutOutput;
    std::vector<SeenBox> boxes;
    {
        CapturedOutput output;
        MessageBoxCloser closer;
        moduleName = fitting + exeName;
        LoadConfig();
        fittingOutput = output.Text();

        // The run of 260 k is longer than what the buffer has left, so the cut falls inside it.
        // The last backslash that remains is the one after the folder above, and a config.ini
        // placed beside the cut name would be the file written there earlier.
        moduleName = above + L"\\" + std::wstring(MAX_PATH, L'k') + exeName;
        LoadConfig();
        DrainMessages();
        // Gives the saves an active lock to write, so the unchanged file below shows that they did
        // not write it and not that there was nothing to save.
        DeviceLockTable[2].flags = VOL_ACTIVE;
        SaveConfig();
        SaveConfig();
        // The captured text goes on growing, so the part after the first load is what the cut name
        // produced. It must hold a single report for one load and two saves.
        cutOutput = output.Text().substr(fittingOutput.size());
        boxes = closer.Boxes();
    }
    WriteSlot(slot, real);

    EXPECT_EQ(fittingOutput, "");
    EXPECT_EQ(ReadFileBytes(fitting + L"\\config.ini"), DEFAULT_CONFIG_TEXT);
    EXPECT_EQ(cutOutput, cutShown + "\r\nError creating config file!\r\n");
    EXPECT_TRUE(addedLocks.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFileBytes(above + L"\\config.ini"), lockFile);
}

// The records are set in the order 4, 1, 2 and saved as sections 1 to 3 in the order 1, 2, 4.
// Levels turn back into percent, 64977 into 99 and 32816 into 50, and a mute of 1 or -1 is written
// as true. The file does not exist before, so its layout shows the order of writing: the locks
// first and the count last.
TEST_F(ConfigFile, SavesActiveLocksInDeviceOrder) {
    DeviceLockTable[4] = {nullptr, 0,  1, LOCK_ACTIVE | LOCK_MUTE, 0, 1, "Webcam Mic", 0, 0,
                          4,       {}, {}};
    DeviceLockTable[1] = {nullptr, 0, 1, VOL_ACTIVE, 64977, 0, "Headset Mic", 0, 0, 1, {}, {}};
    DeviceLockTable[2] = {nullptr, 0,  1, VOL_ACTIVE | LOCK_MUTE, 32816, -1, "Line In", 0, 0,
                          2,       {}, {}};
    // Settings kept from a closed lock are not saved.
    DeviceLockTable[0].flags = LOCK_VOLUME | LOCK_MUTE;
    SaveConfigFile(Wide(path_).c_str());

    EXPECT_EQ(ReadFileBytes(path_), "[Lock 1]\r\n"
                                    "deviceName=Headset Mic\r\n"
                                    "volEnabled=true\r\n"
                                    "volume=99\r\n"
                                    "muteEnabled=false\r\n"
                                    "mute=false\r\n"
                                    "[Lock 2]\r\n"
                                    "deviceName=Line In\r\n"
                                    "volEnabled=true\r\n"
                                    "volume=50\r\n"
                                    "muteEnabled=true\r\n"
                                    "mute=true\r\n"
                                    "[Lock 3]\r\n"
                                    "deviceName=Webcam Mic\r\n"
                                    "volEnabled=false\r\n"
                                    "volume=0\r\n"
                                    "muteEnabled=true\r\n"
                                    "mute=true\r\n"
                                    "[default]\r\n"
                                    "configuredLocks=3\r\n");
}

// A save overwrites sections from number 1 up and sets the count; it does not remove the sections
// left over. Lock 2 and Lock 3 stay in the file, but with configuredLocks=1 the next load skips
// them.
TEST_F(ConfigFile, SavingFewerLocksKeepsTheOldSectionsButCountsOnlyTheNewOnes) {
    ASSERT_TRUE(WriteFileBytes(path_, "[default]\r\nconfiguredLocks=3\r\n"
                                      "[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolume=10\r\n"
                                      "[Lock 2]\r\ndeviceName=Line In\r\n"
                                      "[Lock 3]\r\ndeviceName=Webcam Mic\r\n"));
    // Active with neither the volume nor the mute locked: such a lock is still saved, with both
    // switches false.
    DeviceLockTable[1] = {nullptr, 0, 1, LOCK_ACTIVE, 0, 0, "Headset Mic", 0, 0, 1, {}, {}};
    SaveConfigFile(Wide(path_).c_str());

    EXPECT_EQ(ReadFileBytes(path_), "[default]\r\nconfiguredLocks=1\r\n"
                                    "[Lock 1]\r\ndeviceName=Headset Mic\r\nvolume=0\r\n"
                                    "volEnabled=false\r\nmuteEnabled=false\r\nmute=false\r\n"
                                    "[Lock 2]\r\ndeviceName=Line In\r\n"
                                    "[Lock 3]\r\ndeviceName=Webcam Mic\r\n");

    // The table still holds the lock set above, whereas at a real start it would hold none.
    DeviceLockTable[1].flags = 0;
    Load();
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{1}));
}

// The correction happens at the load, so it reaches the file with the next save: 150 is held as
// 65535 and written as 100, and -5 is held as 0 and written as 0.
TEST_F(ConfigFile, OutOfRangeVolumeIsSavedCorrected) {
    ASSERT_TRUE(WriteFileBytes(path_, "[default]\r\nconfiguredLocks=2\r\n"
                                      "[Lock 1]\r\ndeviceName=Line In\r\nvolume=150\r\n"
                                      "[Lock 2]\r\ndeviceName=Webcam Mic\r\nvolume=-5\r\n"));
    Load();
    SaveConfigFile(Wide(path_).c_str());
    EXPECT_EQ(GetPrivateProfileIntA("Lock 1", "volume", -1, path_.c_str()), 100u);
    EXPECT_EQ(GetPrivateProfileIntA("Lock 2", "volume", -1, path_.c_str()), 0u);
}

TEST_F(ConfigFile, FailedSaveIntoAReadOnlyFileIsSilent) {
    const char content[] = "[default]\r\nconfiguredLocks=0\r\n";
    ASSERT_TRUE(WriteFileBytes(path_, content));
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    // Wine run by root writes through the read-only mark, so the file is also
    // held open without write sharing: the save is refused on every host.
    HANDLE held = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // One active lock, so a save that got through would change the count from 0 to 1 and show in
    // the bytes.
    DeviceLockTable[2].flags = VOL_ACTIVE;
    CapturedOutput output;
    MessageBoxCloser closer;
    SaveConfigFile(Wide(path_).c_str());
    // Must be closed before TearDown, since the handle does not share deletion and the file could
    // not be removed.
    CloseHandle(held);

    EXPECT_EQ(ReadFileBytes(path_), content);
    EXPECT_EQ(output.Text(), "");
    EXPECT_TRUE(closer.Boxes().empty());
}

// The balloon's setting: off unless the file says "true", read at the
// start whatever was set before; written only once the user switched it, as
// "true" while on and not at all while off.
TEST_F(ConfigFile, NotifyIsReadBackAtTheLoadAndWrittenOnlyWhileOn) {
    const struct {
        const char* line;
        bool notify;
    } reads[] = {{"", false},
                 {"notify=true\r\n", true},
                 {"notify=TRUE\r\n", true},
                 {"notify=false\r\n", false},
                 {"notify=1\r\n", false}};
    for (const auto& read : reads) {
        SCOPED_TRACE(*read.line ? read.line : "no notify line");
        // The line lands after the end of the default text and still belongs to [default], because
        // a section runs until the next header.
        ASSERT_TRUE(WriteFileBytes(path_, std::string(DEFAULT_CONFIG_TEXT) + read.line));
        // Set to the opposite of what is expected, and the mark for a change set as well, so that
        // a read which left either of them alone would fail.
        programSettings.notify = !read.notify;
        programSettings.notifyChanged = true;
        ReadProgramSettings(Wide(path_).c_str());
        EXPECT_EQ(programSettings.notify, read.notify);
        EXPECT_FALSE(programSettings.notifyChanged);
    }

    const std::string off = "[default]\r\nconfiguredLocks=0\r\n";
    const std::string on = off + "notify=true\r\n";
    // Each case gives the file and the two settings before the save and the bytes after it.
    // "switched off" takes the line out and does not write false; the two cases without a change
    // leave the file as it was.
    const struct {
        const char* what;
        std::string before;
        bool notify, changed;
        std::string after;
    } writes[] = {{"switched on", off, true, true, on},
                  {"switched off", on, false, true, off},
                  {"left on", on, true, false, on},
                  {"left off", off, false, false, off}};
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        ASSERT_TRUE(WriteFileBytes(path_, write.before));
        programSettings.notify = write.notify;
        programSettings.notifyChanged = write.changed;
        SaveConfigFile(Wide(path_).c_str());
        EXPECT_EQ(ReadFileBytes(path_), write.after);
    }
    // The settings are global, so they are put back for the tests that follow. The values go by
    // position and must keep in step with the fields of the struct.
    programSettings = {DEFAULT_MUTE_HOTKEY, false, false, false, false, false, 0, false};
}

// The name after the last backslash is replaced by config.ini. For a program in the root of a
// drive the folder keeps its own backslash and a second one is added, so the expected path has
// two; Windows opens it all the same.
TEST(ConfigRules, PathBesideTheExecutable) {
    const struct {
        const wchar_t* module;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\Programs\\Kestrune\\Kestrune.exe", L"C:\\Programs\\Kestrune\\config.ini"},
        {L"C:\\Kestrune.exe", L"C:\\\\config.ini"},
        {L"\\\\server\\share\\Kestrune.exe", L"\\\\server\\share\\config.ini"},
        {L"D:\\a b\\K.exe", L"D:\\a b\\config.ini"},
        {L"C:\\Users\\\x0418\x0432\x0430\x043D\\Kestrune.exe",
         L"C:\\Users\\\x0418\x0432\x0430\x043D\\config.ini"},
    };
    for (const auto& c : cases) {
        wchar_t path[CONFIG_PATH_SIZE];
        ConfigPathBeside(c.module, path);
        EXPECT_STREQ(path, c.path) << c.module;
    }
}

TEST(ConfigRules, OnlyPlainFilesCount) {
    for (DWORD counts : {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY,
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_NORMAL,
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY})
        EXPECT_TRUE(CountsAsConfigFile(counts)) << counts;
    // One attribute that is not accepted is enough to make the file count as absent: read-only
    // alone counts, read-only with hidden does not, and archive does not make up for system.
    for (DWORD absent :
         {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
          FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0x40, 0x08})
        EXPECT_FALSE(CountsAsConfigFile(absent)) << absent;
}

namespace {

// The function is given no size for the array, so a list passed here must not have more than 16
// matching sections; the one below has 13 names in all.
std::vector<int> Numbers(const wchar_t* names, int limit) {
    int numbers[16];
    // The call fills the array while the arguments are evaluated, before the vector copies the
    // range, and its result gives the end of that range.
    return std::vector<int>(numbers, numbers + LockSectionNumbers(names, limit, numbers));
}

} // namespace

// The names follow one another with a zero after each, and the literal's own zero ends the list.
// Section names match in any case, so LOCK 2 counts; Lock 3 appears twice and is returned once; 0,
// -1, "x", "4 5" and a number too large for an int are dropped. The result is sorted, and the
// limit decides about 9: out with 5, in with 2147483647.
TEST(ConfigRules, LockSectionNumbersUpToTheCount) {
    const wchar_t names[] = L"default\0Lock 3\0Lock 1\0LOCK 2\0Lock 3\0Lock 0\0Lock -1\0Lock 9\0"
                            L"Lock x\0Lock 4 5\0Lock 99999999999999999999\0Other 2\0Lock 5\0";
    EXPECT_EQ(Numbers(names, 5), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(Numbers(names, 0), std::vector<int>{});
    EXPECT_EQ(Numbers(names, 2147483647), (std::vector<int>{1, 2, 3, 5, 9}));
}

namespace {

// Makes one line of text of a lock, so that a failed comparison prints the lock in readable form.
std::string Describe(const ConfiguredLock& lock) {
    return std::string(lock.deviceName) + " flags=" + std::to_string(lock.flags) +
           " volume=" + std::to_string(lock.lockedVolume) +
           " mute=" + std::to_string(lock.lockedMute);
}

} // namespace

// Reading a file into locks needs no window, no box and no lock table.
TEST(LockSections, ReadsTheNamedSectionsInOrderAsHeld) {
    struct Case {
        const char* file;
        std::vector<std::string> locks;
    };
    // In the fourth case volEnabled=1 is not "true", so section 2 has only its mute locked and
    // flags of 2, while section 1 has the default of 1. The two values share no bit, so
    // LOCK_ACTIVE is not part of what is read. In the last case the empty name is left out, and
    // the quotes keep the blanks around "Padded".
    const Case cases[] = {
        {"[default]\r\nconfiguredLocks=0\r\n[Lock 1]\r\ndeviceName=Mic\r\n", {}},
        {"[Lock 1]\r\ndeviceName=Mic\r\n", {}},
        {"[default]\r\nconfiguredLocks=3\r\n[Lock 1]\r\ndeviceName=Mic\r\n",
         {"Mic flags=1 volume=65535 mute=0"}},
        {"[default]\r\nconfiguredLocks=2\r\n[Lock 2]\r\ndeviceName=Two\r\nvolEnabled=1\r\n"
         "volume=50\r\nmuteEnabled=TRUE\r\nmute=True\r\n[Lock 1]\r\ndeviceName=One\r\n"
         "volume=150\r\n[Lock 3]\r\ndeviceName=Three\r\n",
         {"One flags=1 volume=65535 mute=0", "Two flags=2 volume=32816 mute=-1"}},
        {"[default]\r\nconfiguredLocks=2\r\n[Lock 1]\r\ndeviceName=\r\n[Lock 2]\r\n"
         "deviceName=\" Padded \"\r\nvolume=-5\r\n",
         {" Padded  flags=1 volume=0 mute=0"}},
    };
    std::string path = OwnDirectory() + "\\lock-sections.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteFileBytes(path, c.file));
        // Receives an array that the caller has to release with FreeConfiguredLocks. When no lock
        // is found it stays null and is passed on just the same.
        ConfiguredLock* locks = nullptr;
        int count = ReadConfiguredLocks(Wide(path).c_str(), &locks);
        // Copies the locks out as text, so that the array can be released before anything is
        // compared.
        std::vector<std::string> read;
        for (int i = 0; i < count; ++i)
            read.push_back(Describe(locks[i]));
        FreeConfiguredLocks(locks);
        EXPECT_EQ(read, c.locks);
        EXPECT_EQ(locks == nullptr, count == 0);
    }
    DeleteFileA(path.c_str());
}

// The profile functions trim blanks at the ends of a value and remove one pair of matching quotes
// around it, so such a name has to be written inside a further pair to be read back whole. A
// single quote character, or one kind at the start and the other at the end, is no pair and stays
// as it is.
TEST(ConfigRules, NamesWithBlanksOrQuotesAtTheirEndsAreQuoted) {
    for (const char* plain : {"Desk Microphone", "", "a", "\"", "Mic \"1\"", "\"Mic", "Mic'",
                              "\"Mic'", "In  the middle"})
        EXPECT_FALSE(NameNeedsQuotes(plain)) << "[" << plain << "]";
    for (const char* quoted : {" Mic", "Mic ", "\tMic", "Mic\t", "\"Mic\"", "'Mic'", "\"\"", " "})
        EXPECT_TRUE(NameNeedsQuotes(quoted)) << "[" << quoted << "]";
}

namespace {

// Cases of this program may run at the same time in different Wine sessions,
// and the config.ini beside the executable is one file: those that use it
// take turns through a lock directory (creating one is atomic), and put back
// whatever file was there.
class BesideExecutable : public ::testing::Test {
  protected:
    // Takes the lock directory first and touches config.ini only while holding it. The file is
    // read before it is deleted, so that TearDown can put it back.
    void SetUp() override {
        path_ = OwnDirectory() + "\\config.ini";
        lock_ = OwnDirectory() + "\\config.ini.test-lock";
        DWORD start = GetTickCount();
        while (!CreateDirectoryA(lock_.c_str(), nullptr)) {
            // Gives up after a minute, as a program that was ended midway leaves its directory
            // behind and nobody else removes it.
            ASSERT_LT(GetTickCount() - start, 60000u) << "stale " << lock_;
            Sleep(50);
        }
        // Set only once the directory is ours. TearDown runs after a failed SetUp too, and without
        // this mark it would delete the file and the lock of the program whose turn it is.
        locked_ = true;
        saved_ = ReadFileBytes(path_);
        DeleteFileA(path_.c_str());
        SimReset();
        SimAddDevice("Desk Microphone");
        SimAddDevice("Line In");
    }

    void TearDown() override {
        if (!locked_)
            return;
        DeleteFileA(path_.c_str());
        // Without a file before the test there is nothing to put back, and the deletion above has
        // restored that state.
        if (saved_ != MISSING_FILE) {
            EXPECT_TRUE(WriteFileBytes(path_, saved_));
        }
        // Last, because the next program may read config.ini as soon as the directory is gone.
        RemoveDirectoryA(lock_.c_str());
    }

    std::string path_;
    std::string lock_;
    std::string saved_;
    bool locked_ = false;
};

} // namespace

// Runs LoadConfig and SaveConfig with the path they find for themselves: a first load creates the
// default file, a save puts one lock into it, and a second load posts that lock again.
TEST_F(BesideExecutable, LoadAndSaveUseTheFileBesideTheExecutable) {
    {
        CapturedOutput listing;
        EnumerateCaptureDevices();
    }
    // Must be there before the load, which posts each lock to mainWindow.
    mainWindow = CreateRecordingWindow();
    addedLocks.clear();
    LoadConfig();
    EXPECT_EQ(ReadFileBytes(path_), DEFAULT_CONFIG_TEXT);

    DeviceLockTable[1].flags = VOL_ACTIVE;
    DeviceLockTable[1].lockedVolume = 32816;
    SaveConfig();
    // The profile functions drop the default file's closing empty line when
    // they rewrite it.
    EXPECT_EQ(ReadFileBytes(path_), "[default]\r\nconfiguredLocks=1\r\n"
                                    "[Lock 1]\r\ndeviceName=Line In\r\nvolEnabled=true\r\n"
                                    "volume=50\r\nmuteEnabled=false\r\nmute=false\r\n");
    // Clears the lock that the test set itself, so that the post checked below comes from the
    // file.
    DeviceLockTable[1].flags = 0;
    LoadConfig();
    DrainMessages();
    EXPECT_EQ(addedLocks, (std::vector<LPARAM>{1}));
    DestroyWindow(mainWindow);
}

// Uses the real main window, whose procedure decides whether the end of a session saves.
// SendMessage returns only after that procedure has run, so the file can be read right after each
// call.
TEST_F(BesideExecutable, EndOfSessionSavesLikeTheOrderlyEnd) {
    ASSERT_NE(StartMainWindow(), nullptr);
    // Before loading has finished, the file holds more than the table.
    SendMessageA(mainWindow, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(ReadFileBytes(path_), MISSING_FILE);
    // Creates the default file and finishes the loading, after which the end of a session may
    // save.
    LoadConfig();
    DeviceLockTable[0].flags = LOCK_ACTIVE | LOCK_MUTE;
    DeviceLockTable[0].lockedMute = 1;

    // A session that goes on saves nothing.
    SendMessageA(mainWindow, WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(ReadFileBytes(path_), DEFAULT_CONFIG_TEXT);

    SendMessageA(mainWindow, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(ReadFileBytes(path_), "[default]\r\nconfiguredLocks=1\r\n"
                                    "[Lock 1]\r\ndeviceName=Desk Microphone\r\nvolEnabled=false\r\n"
                                    "volume=0\r\nmuteEnabled=true\r\nmute=true\r\n");
    EXPECT_TRUE(CloseMainWindow());
}

// Generated files (tests/support/generated_config.h), loaded in-process and
// checked against the plain reading of the file's rules, then saved and
// loaded again. KESTRUNE_FUZZ_COUNT sets the number of cases.
namespace {

const int DEFAULT_FUZZ_CASES = 600;
// Far more than any load needs; a case that takes longer is a hang.
const DWORD CASE_TIME_LIMIT_MS = 10000;

// Ends the whole program, naming the seed, when one case runs far too long.
class HangWatch {
  public:
    // Starts the thread at once, and the thread reads the atomics. They are therefore declared
    // before thread_: members are initialized in the order of declaration, and the other order
    // would let the thread see them too early.
    HangWatch() : thread_(&HangWatch::Watch, this) {}
    // Waits for the thread to notice the flag, at most about one sleep of 100 ms. A std::thread
    // destroyed without being joined would end the program.
    ~HangWatch() {
        stop_ = true;
        thread_.join();
    }
    // The order matters: running_ is set last, so the watching thread cannot pair a new case with
    // an old start time and end the program for no reason.
    void Begin(unsigned long long seed) {
        seed_ = seed;
        start_ = GetTickCount();
        running_ = true;
    }
    void End() { running_ = false; }

  private:
    // Looks about ten times a second, so a hang is noticed shortly after the limit. Between End
    // and the next Begin running_ is false and the time is not compared.
    void Watch() {
        while (!stop_) {
            Sleep(100);
            if (running_ && GetTickCount() - start_ > CASE_TIME_LIMIT_MS) {
                fprintf(stderr, "config case with seed %llu did not finish in %lu ms\n",
                        static_cast<unsigned long long>(seed_),
                        static_cast<unsigned long>(CASE_TIME_LIMIT_MS));
                // ExitProcess does not flush the C streams, so the seed could be lost without
                // this.
                fflush(stderr);
                // A thread stuck inside a load cannot be stopped on its own, so the whole process
                // ends, with a code other than 0 so that the run counts as failed.
                ExitProcess(3);
            }
        }
    }
    std::atomic<bool> stop_{false}, running_{false};
    std::atomic<unsigned long long> seed_{0};
    std::atomic<DWORD> start_{0};
    std::thread thread_;
};

} // namespace

TEST_F(ConfigFuzz, GeneratedFilesLoadAsTheirRulesSayAndSaveToFilesThatLoadCleanly) {
    int cases = static_cast<int>(EnvNumber("KESTRUNE_FUZZ_COUNT", DEFAULT_FUZZ_CASES));
    // One watch for all cases, declared outside the loop. Its destructor also runs when an ASSERT
    // leaves the test early.
    HangWatch watch;
    int failedCases = 0;
    // What the files asked for, so that a run shows it exercised the paths.
    int withBoxes = 0, withLocks = 0, boxCount = 0, lockCount = 0;
    for (int i = 0; i < cases && failedCases < 5; ++i) {
        // Each case depends on its seed alone, so starting at that seed with a count of 1
        // generates the same file again.
        unsigned long long seed = firstSeed_ + i;
        Rng rng{seed};
        std::string bytes = GenerateConfig(rng);
        // A name of its own per case: the profile functions cache files.
        std::string path = TempPath("kestrune-fuzz-" + std::to_string(seed) + ".ini");
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", file:\n" + Shown(bytes));

        // Begins after the file is written, so the time limit covers only the two loads and the
        // check.
        watch.Begin(seed);
        // Both read the same file: one by the plain rules and one through the program.
        // CheckOneFile then compares the two results.
        LoadResult reference = ReferenceLoad(path);
        LoadResult program = ProgramLoad(path);
        CheckOneFile(path, program, reference);
        watch.End();
        // Adds 1 for a file that brought up at least one box, while boxCount adds up the boxes
        // themselves; the two counters for locks work the same way.
        withBoxes += !program.boxes.empty();
        withLocks += !program.posted.empty();
        boxCount += static_cast<int>(program.boxes.size());
        lockCount += static_cast<int>(program.posted.size());
        DeleteFileA(path.c_str());
        if (HasFailure()) {
            ++failedCases;
            ADD_FAILURE() << "config case failed: KESTRUNE_FUZZ_SEED=" << seed
                          << " KESTRUNE_FUZZ_COUNT=1 reproduces it";
        }
    }
    printf("%d files from seed %llu: %d showed %d boxes, %d loaded %d locks\n", cases, firstSeed_,
           withBoxes, boxCount, withLocks, lockCount);
}
