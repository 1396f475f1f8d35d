/*
 * Checks the resources of the built Kestrune.exe without running it: its icon group, version block
 * and manifest. The icon and the manifest are read by mapping the program as a data file, the
 * version through the system's version calls on its path. Pointers to a locked resource lead into
 * that mapping, so what they show is compared or copied before the module is freed. KestrunePath
 * expects the program in the same directory as the test program.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <utility>

#include "core/version.h"

namespace {

#pragma pack(push, 2)
// One image's entry as the resource stores it, 14 bytes long. Without the packing to 2 the
// compiler would round the size up to 16, and entries[1] would be read two bytes too late.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

std::string KestrunePath() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory = path;
    return directory.substr(0, directory.rfind('\\')) + "\\Kestrune.exe";
}

} // namespace

TEST(Resources, AppIconHoldsFourImagesAt32And16PixelsIn4And8Bits) {
    HMODULE exe = LoadLibraryExA(KestrunePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC found = FindResourceA(exe, "APP_ICON", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr) << "no icon group named APP_ICON";
    auto* header = static_cast<const IconGroupHeader*>(LockResource(LoadResource(exe, found)));
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 4);

    // With the count already fixed at four, equality with the set of four pairs below also rules
    // out duplicates: an image that came twice would leave the set one short.
    std::set<std::pair<int, int>> images;
    auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
    for (int i = 0; i < header->count; ++i) {
        const IconGroupEntry& entry = entries[i];
        EXPECT_EQ(entry.width, entry.height);
        images.insert({entry.width, entry.bitCount});
        // Each image is there and is a bitmap of the size the group claims.
        HRSRC image = FindResourceA(exe, MAKEINTRESOURCEA(entry.id), RT_ICON);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(SizeofResource(exe, image), entry.bytesInRes);
        auto* bitmap = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(exe, image)));
        EXPECT_EQ(bitmap->biWidth, entry.width);
        // An icon's bitmap header counts the colour image and the mask stacked on it, so a 32
        // pixel image states a height of 64.
        EXPECT_EQ(bitmap->biHeight, 2 * entry.height);
        EXPECT_EQ(bitmap->biBitCount, entry.bitCount);
    }
    EXPECT_EQ(images, (std::set<std::pair<int, int>>{{32, 4}, {32, 8}, {16, 4}, {16, 8}}));
    FreeLibrary(exe);

    // The running program finds it by name, at both sizes.
    HMODULE loaded = LoadLibraryExA(KestrunePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HICON large = static_cast<HICON>(LoadImageA(loaded, "APP_ICON", IMAGE_ICON, 32, 32, 0));
    HICON small = static_cast<HICON>(LoadImageA(loaded, "APP_ICON", IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    // Icons loaded without LR_SHARED belong to the caller, who has to destroy them.
    DestroyIcon(large);
    DestroyIcon(small);
    FreeLibrary(loaded);
}

TEST(Resources, VersionInformationNamesTheProduct) {
    std::string path = KestrunePath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, &data[0]));

    // The version queries copy nothing: they hand back pointers into data, which therefore has to
    // outlive each use of fixed and value.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(&data[0], "\\", reinterpret_cast<void**>(&fixed), &length));
    // The major number is in the high word and the minor in the low one, so 2.5 would be
    // 0x00020005.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(KESTRUNE_VERSION_MINOR, KESTRUNE_VERSION_MAJOR));

    const struct {
        const char* key;
        const char* value;
    } strings[] = {{"ProductName", KESTRUNE_PRODUCT},
                   {"ProductVersion", KESTRUNE_VERSION},
                   {"OriginalFilename", "Kestrune.exe"}};
    for (const auto& s : strings) {
        char* value = nullptr;
        // The query names one string table, so strings stored under another language or code page
        // are not found.
        std::string query = std::string("\\StringFileInfo\\040904b0\\") + s.key;
        ASSERT_TRUE(
            VerQueryValueA(&data[0], query.c_str(), reinterpret_cast<void**>(&value), &length))
            << s.key;
        EXPECT_STREQ(value, s.value) << s.key;
    }
}

// The manifest is read by the loader, not by the program, so only its text
// can be checked here: one manifest, with the settings that matter on Windows.
TEST(Resources, ManifestRunsAsInvokerWithoutDpiAwareness) {
    HMODULE exe = LoadLibraryExA(KestrunePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC found = FindResourceA(exe, MAKEINTRESOURCEA(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr) << "no manifest with ID 1";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    // The length comes from the resource's size because the stored text need not end in a null.
    std::string manifest(bytes, SizeofResource(exe, found));
    FreeLibrary(exe);

    for (const char* wanted : {"level=\"asInvoker\"", "uiAccess=\"false\"",
                               "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
                               "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
                               ">false</dpiAware>", ">true</gdiScaling>"})
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
    // The search is for exact text, and the dpiAware element wanted above does not contain this
    // longer name.
    EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}
