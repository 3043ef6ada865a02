/*
 * Checks what the platform layer reports about the machine and the running program against Linux's
 * /proc, and then the message box in headless mode. The box tests feed an answer through a setter
 * or an environment variable, and compare the return value, the stderr text and the stored record.
 */
#include "platform/system.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(System, PhysicalMemoryMatchesTheKernel) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    while (meminfo >> key) {
        if (key == "MemTotal:") {
            meminfo >> kib;
            break;
        }
        // Skips the rest of the line, so the next read starts at a key again.
        meminfo.ignore(256, '\n');
    }
    ASSERT_GT(kib, 0u);
    EXPECT_EQ(PLAT_physicalmemory(), kib * 1024);
}

TEST(System, ModulePathAndProgramFolder) {
    // Resolves the link to the real executable, so the reported path must be absolute and free of
    // links.
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(std::string(PLAT_modulepath()), exe.string());
    EXPECT_EQ(std::string(PLAT_programfolder()), exe.parent_path().string() + "/");
}

TEST(System, HeadlessMessageBoxWritesToStderrAndAnswersAsScripted) {
    ASSERT_TRUE(PLAT_isheadless());
    struct Case {
        const char* text;
        uint32_t flags;
        int scripted;     // 0: none
        const char* env;  // null: unset
        int answer;
        const char* printed;
    };
    // A newline is added only where the text lacks one. With no script, retry/cancel answers
    // cancel; the variable's "4" selects retry, and a scripted answer wins over the variable.
    const Case cases[] = {
        {"Disc not found\n", PLAT_MB_OK | PLAT_MB_ICONSTOP, 0, nullptr, PLAT_IDOK, "Box: Disc not found\n"},
        {"Read failed", PLAT_MB_RETRYCANCEL, 0, nullptr, PLAT_IDCANCEL, "Box: Read failed\n"},
        {"Read failed", PLAT_MB_RETRYCANCEL, PLAT_IDRETRY, nullptr, PLAT_IDRETRY, "Box: Read failed\n"},
        {"Read failed", PLAT_MB_RETRYCANCEL, 0, "4", PLAT_IDRETRY, "Box: Read failed\n"},
        {"Read failed", PLAT_MB_RETRYCANCEL, PLAT_IDCANCEL, "4", PLAT_IDCANCEL, "Box: Read failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PLAT_setmessageboxanswer(c.scripted);
        if (c.env) setenv("TOLVAR_MSGBOX_ANSWER", c.env, 1);
        // The count runs on across boxes, so each row checks for a rise of one.
        uint32_t before = PLAT_lastmessagebox().count;
        testing::internal::CaptureStderr();
        int answer = PLAT_messagebox(c.text, "Box", c.flags);
        std::string printed = testing::internal::GetCapturedStderr();
        unsetenv("TOLVAR_MSGBOX_ANSWER");
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(printed, c.printed);
        PlatBoxRecord record = PLAT_lastmessagebox();
        EXPECT_EQ(record.count, before + 1);
        EXPECT_STREQ(record.text, c.text);
        EXPECT_STREQ(record.caption, "Box");
        EXPECT_EQ(record.flags, c.flags);
    }
    // Zero clears the scripted answer for later tests.
    PLAT_setmessageboxanswer(0);
}

}  // namespace
