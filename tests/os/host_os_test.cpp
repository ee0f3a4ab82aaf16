// The link opener starts the opener program directly with the address as one argument, only
// for http and https; reachability follows the override, the probe or the host's state.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/os/DesktopOs.h"
#include "harness/Bounded.h"
#include "net/LoopbackServer.h"
#include "platform/Log.h"
#include "store/TempDir.h"

namespace {

// An opener that writes each argument it gets on its own line to a file.
struct RecordingOpener {
    TempDir dir;
    std::filesystem::path out = dir.path() / "args.txt";
    std::filesystem::path program = dir.path() / "opener";
    RecordingOpener() {
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string()
                               << ".part'\nmv '" << out.string() << ".part' '" << out.string()
                               << "'\n";
        chmod(program.c_str(), 0755);
    }
    // What the opener received, once it has run (empty after about 5 s without a run).
    std::string received() const {
        for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST(LinkOpener, HandsTheAddressOverAsOneArgumentWithoutAShell) {
    RecordingOpener rec;
    const std::filesystem::path marker = rec.dir.path() / "pwned";
    const std::string url = "https://127.0.0.1/a?b=1&c=$(touch " + marker.string() + ");touch " +
                            marker.string() + "|`touch " + marker.string() + "` 'q' \"d\"";
    // The address above has spaces, which no web address holds: it is refused outright.
    engine::LinkOpener opener(rec.program.string());
    {
        LogCapture log;
        EXPECT_FALSE(opener.open(url));
    }
    const std::string tight = "https://127.0.0.1/a?b=1&c=$(touch${IFS}" + marker.string() +
                              ");touch${IFS}x|`id`;'q'\"d\"<>*";
    EXPECT_TRUE(opener.open(tight));
    EXPECT_EQ(rec.received(), tight + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
}

TEST(LinkOpener, RefusesEveryAddressThatIsNotHttpOrHttps) {
    RecordingOpener rec;
    engine::LinkOpener opener(rec.program.string());
    for (const char* bad :
         {"market://details?id=com.example.game", "file:///etc/passwd", "javascript:alert(1)", "",
          "mailto:a@b", "-http://x", "http://", "ssh://host", "data:text/html,hi", "http://a\nb"}) {
        LogCapture log;
        EXPECT_FALSE(opener.open(bad)) << bad;
        EXPECT_TRUE(log.contains("only http and https addresses are opened")) << bad;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(rec.out));
}

TEST(LinkOpener, AMissingOpenerIsAWarning) {
    engine::LinkOpener opener("/nonexistent/opener");
    LogCapture log;
    EXPECT_FALSE(opener.open("https://127.0.0.1/"));
    EXPECT_TRUE(log.contains("cannot start /nonexistent/opener"));
}

TEST(DesktopOs, ReachabilityFollowsOverrideAndProbe) {
    LoopbackServer server;
    const std::string open_probe = "127.0.0.1:" + std::to_string(server.port());
    const std::string closed_probe = "127.0.0.1:" + std::to_string(LoopbackServer::closed_port());
    struct Case {
        ReachabilityMode mode;
        std::string probe;
        bool reachable;
    };
    for (const Case& c : {Case{ReachabilityMode::Reachable, closed_probe, true},
                          Case{ReachabilityMode::Unreachable, open_probe, false},
                          Case{ReachabilityMode::Auto, open_probe, true},
                          Case{ReachabilityMode::Auto, closed_probe, false}}) {
        engine::DesktopOs os({c.mode, c.probe, 500});
        // The probe answers in the background.
        ASSERT_TRUE(game_test::becomes_true([&] { return os.reachability_known(); })) << c.probe;
        EXPECT_EQ(os.reachability() != NetworkReachability::NotReachable, c.reachable) << c.probe;
    }
    engine::DesktopOs host_state;
    EXPECT_EQ(host_state.reachability() != NetworkReachability::NotReachable,
              engine::host_has_network());
}

// A probe to a server whose accept queue is full gets no answer until its timeout: the game's
// frame must not wait for it. The probe runs in the background and the read gives the last
// answer at once (none yet: not reachable).
TEST(DesktopOs, AProbeThatGetsNoAnswerDoesNotHoldTheCaller) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);  // nothing is ever accepted
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> queued;  // fill the accept queue
    for (int i = 0; i < 4; ++i) {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(c);
    }
    const std::string probe = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    ASSERT_FALSE(engine::probe_connects(probe, 200)) << "the accept queue is full";
    auto* os = new engine::DesktopOs({ReachabilityMode::Auto, probe, 600000});  // ten minutes
    NetworkReachability first = NetworkReachability::ViaCarrierData;
    ASSERT_TRUE(game_test::returns_within([&] { first = os->reachability(); }))
        << "the read waits for the probe";
    EXPECT_EQ(first, NetworkReachability::NotReachable);
    EXPECT_FALSE(os->reachability_known());
    EXPECT_EQ(os->reachability(), NetworkReachability::NotReachable);
    delete os;  // the probe still under way is left to end by itself
    for (int c : queued) close(c);
    close(listener);
}

TEST(DesktopOs, QuitIsRememberedAndNoAppIsInstalled) {
    engine::DesktopOs os;
    EXPECT_FALSE(os.quit_requested());
    os.quit();
    EXPECT_TRUE(os.quit_requested());
    EXPECT_TRUE(os.installed_packages().empty());
}

}  // namespace
