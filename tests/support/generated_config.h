// config.ini files made up from a seed, as a hand-edited or half-written
// file can be: random bytes, overlong lines, huge and negative numbers,
// missing and repeated sections and keys, long names, binary zeros, no line
// ends. Each is loaded by the program's own code in the test process and
// checked against a plain reading of the file's rules (the reference); the
// real program is started on some of them too.
//
// KESTRUNE_FUZZ_SEED sets the first case's seed (each further case takes the
// next number). A failure names the seed of its case.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/message_boxes.h"
#include "tests/support/rng.h"

const unsigned long long DEFAULT_FUZZ_SEED = 20261217;

// The devices present. Two share a name: only the first can be configured.
const int FUZZ_DEVICE_TOTAL = 5;
extern const char* const FUZZ_DEVICE_NAMES[FUZZ_DEVICE_TOTAL];

// A file built from sections and keys, then damaged in some of the ways a
// hand-edited or half-written file can be.
std::string GenerateConfig(Rng& rng);

// Printable form of a generated file for a failure message, cut short.
std::string Shown(const std::string& bytes);

// The number an environment variable holds, else the fallback.
unsigned long long EnvNumber(const char* name, unsigned long long fallback);

// A path in the temporary folder.
std::string TempPath(const std::string& name);

// ---- what a load does, observed ----

struct LoadResult {
    std::vector<SeenBox> boxes;
    std::vector<int> posted; // device indexes, in posting order
    DWORD flags[FUZZ_DEVICE_TOTAL] = {};
    LONG level[FUZZ_DEVICE_TOTAL] = {};
    LONG mute[FUZZ_DEVICE_TOTAL] = {};
    // The stored percentage of each accepted section, for the reference.
    long long storedPercent[FUZZ_DEVICE_TOTAL] = {};
    // Names of absent devices, each once, in file order: those that fit a
    // device name wait in records after the devices', the others are kept.
    std::vector<std::string> waiting;
    std::vector<std::string> kept;
    // Both, in the order a save writes them.
    std::vector<std::string> Absent() const {
        std::vector<std::string> absent(waiting);
        absent.insert(absent.end(), kept.begin(), kept.end());
        return absent;
    }
};

// The boxes as one text, for a comparison that shows them all.
std::string BoxesText(const std::vector<SeenBox>& boxes);
// What loading a saved file shows: one "not found" box per absent lock.
std::string KeptBoxesText(const std::vector<std::string>& kept);

// Runs the program's LoadConfigFile on a fresh table of the devices present;
// mainWindow is a window of this test whose queue collects the posted
// WM_ADDLOCK messages (ConfigFuzz makes it).
LoadResult ProgramLoad(const std::string& path);

// The file's rules read plainly: sections 1 to configuredLocks, each looked
// up by its name. Numbers that no generated file uses are passed over.
LoadResult ReferenceLoad(const std::string& path);

// The program's load against the reference, then a save and a second load
// that must find exactly what was saved and show only the boxes of the kept
// locks of absent devices.
void CheckOneFile(const std::string& path, const LoadResult& program, const LoadResult& reference);

// The fuzz cases' fixture: the first seed read, the program's message boxes
// recorded and answered at once, and a window for the posted locks.
class ConfigFuzz : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    unsigned long long firstSeed_ = 0;

  private:
    void** slot_ = nullptr;
    void* realMessageBox_ = nullptr;
};
