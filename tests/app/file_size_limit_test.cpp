// bus_stunt under a full file-size limit (ulimit -f): a write past it is a failed write that the
// store reports as it reports any other, not a signal that ends the program without a word.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/RunCommand.h"
#include "store/TempDir.h"

namespace {

TEST(FileSizeLimit, AFullLimitIsTheUsualSaveWarningNotASignal) {
    TempDir dir;
    ASSERT_FALSE(dir.str().empty());
    // stdout and stderr go to the pipe, which the limit does not touch; `exec` leaves the
    // program's own end to the status.
    const std::string cmd = "ulimit -f 0; SDL_AUDIODRIVER=dummy exec " +
                            std::string(BUS_STUNT_EXE) +
                            " --headless --level 1 --seconds 1 --data-dir " + dir.str() + " 2>&1";
    std::string out;
    const int status = run_command(cmd, out);
    EXPECT_NE(status, -1) << "ended by a signal:\n" << out;
    EXPECT_NE(out.find("Store: cannot save to " + (dir.path() / "prefs.sqlite").string()),
              std::string::npos)
        << out;
}

}  // namespace
