#include "support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace testkind {
extern const bool offscreen; // TestKind.cpp, built into each program
} // namespace testkind

namespace {

// LeakSanitizer looks after the OpenGL driver has been unloaded, when what
// the driver keeps until exit has no library name left for the suppression
// file to match: sanitizer builds keep the driver loaded.
void keepOpenGLDriverLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    for (const char *name : {"libGLX_mesa.so.0", "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_LAZY | RTLD_NODELETE);
#endif
}

// A new HOME for every test, even when one process runs several.
class FreshHomeListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { testenv::freshHome(); }
};

bool listingOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("TZ", "UTC", 1);
    // Only the project's fonts, so that no other package's can change a picture.
    ::setenv("FONTCONFIG_FILE", ORRERY_TEST_FONTCONFIG, 1);
    const char *loc = std::getenv("ORRERY_TEST_LC_ALL");
    ::setenv("LC_ALL", loc && *loc ? loc : "C.UTF-8", 1);
    // The offscreen platform, keeping any options a test gives it (its screens).
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (testkind::offscreen && (!platform || std::strncmp(platform, "offscreen", 9) != 0))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testenv::freshHome();
    keepOpenGLDriverLoaded();
    const bool listing = listingOnly(argc, argv); // before InitGoogleTest eats the flag
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();

    QApplication app(argc, argv);
    if (loc && *loc) {
        // The locale must really be in force, or the second run proves nothing.
        const char *now = std::setlocale(LC_NUMERIC, nullptr);
        if (!now || std::strcmp(now, loc) != 0) {
            std::fprintf(stderr, "locale %s is not installed (LC_NUMERIC is %s)\n", loc, now ? now : "null");
            return 1;
        }
    }
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
    return RUN_ALL_TESTS();
}
