// Both programs under faults from outside: a full device for each output, a
// full file system, a read-only folder, and SIGTERM and SIGKILL at several
// points of each run. Every fault ends the run with a failure status and,
// where the program can still speak, a message naming the file and the
// reason; the outputs of the sound run before it stay byte for byte; no
// model_done is left; and after a layerbuild that did not finish, skyadd
// refuses its folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using rt::testing::ScratchDir;

const char* const OUTPUTS[] = {"TAPE10I.DAT", "tape10_rec_nos", "SINGLE.OUT", "TAU&W.wpd",
                               "INTENSI.OUT", "INTENSI.ALB", "INTENSI.nc"};

// Two bands of a small haze over a Lambert ground: quick, yet long enough
// for a signal to arrive while the files are open.
const char* const CASE_FILE =
    "&PFUNCS PLANET='none' F0=1 NCOEFS=16 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 TAURAY(1)=0.2 TAUHG(1)=2 WP(1)=0.9\n"
    " G1(1)=0.6 F1(1)=1 TAUHG(2)=1 WP(2)=0.8 G1(2)=0.3 F1(2)=1 SPABND(3)=-1 GR=0.3 /\n"
    "&PFUNCS WAVL=0.7 WAVLMIN=0.65 WAVLMAX=0.75 TAURAY(1)=0.1 /\n";

void write_inputs(const fs::path& dir) {
    auto put = [&](const char* name, const std::string& text) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    put("namlist.int", CASE_FILE);
    put("THETAS_LAYER.DAT", "30.0\n30.0\n30.0\n");
    put("atmos.new", "test atmosphere\n");
}

std::string bytes_of(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<absent>";
    std::string s;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

std::map<std::string, std::string> outputs_of(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const char* f : OUTPUTS) m[f] = bytes_of(dir / f);
    return m;
}

struct Outcome {
    int status = -1;      // exit status, or 128 + the signal that ended it
    std::string err;      // standard error
};

// Runs a program in `dir` with its standard error caught outside the folder;
// `signal_when` (if set) is polled every millisecond and the signal sent the
// first time it holds.
Outcome run_in(const fs::path& dir, const std::string& program, const std::vector<std::string>& args = {},
           int sig = 0, const std::function<bool()>& signal_when = {}) {
    const fs::path err_file = fs::temp_directory_path() / ("skyrt-fault-" + std::to_string(::getpid()) + ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::freopen("/dev/null", "r", stdin);
        std::freopen("/dev/null", "w", stdout);
        std::freopen(err_file.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    bool sent = sig == 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, sent ? 0 : WNOHANG);
        if (done == pid) break;
        if (!sent && signal_when()) {
            ::kill(pid, sig);
            sent = true;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Outcome r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.err = bytes_of(err_file);
    fs::remove(err_file);
    return r;
}

// A folder with the outputs of a sound run of both programs.
struct SoundFolder {
    explicit SoundFolder(const fs::path& at) : dir(at) {
        write_inputs(dir);
        EXPECT_EQ(run_in(dir, SKYRT_LAYERBUILD).status, 0);
        EXPECT_EQ(run_in(dir, SKYRT_SKYADD).status, 0);
        EXPECT_TRUE(fs::exists(dir / "model_done"));
        before = outputs_of(dir);
    }
    // The sound run's files as they were and no temporary left unless
    // allowed; after skyadd no model_done, after layerbuild the one of the
    // sound run (skyadd's marker, which the next skyadd removes first).
    void expect_kept(const std::string& what, bool temporaries_allowed, bool after_skyadd) const {
        const auto after = outputs_of(dir);
        for (const char* f : OUTPUTS) {
            EXPECT_TRUE(after.at(f) == before.at(f)) << what << ": " << f << " changed";
            if (!temporaries_allowed) {
                EXPECT_FALSE(fs::exists(dir / (std::string(f) + ".partial"))) << what << ": " << f << ".partial";
            }
        }
        EXPECT_EQ(fs::exists(dir / "model_done"), !after_skyadd) << what;
    }
    // skyadd after a layerbuild that did not finish: refused, nothing changed.
    void expect_skyadd_refuses(const std::string& what, bool temporaries_allowed = false) const {
        const Outcome sky = run_in(dir, SKYRT_SKYADD);
        EXPECT_EQ(sky.status, 1) << what << ": " << sky.err;
        EXPECT_NE(sky.err.find("did not finish"), std::string::npos) << what << ": " << sky.err;
        EXPECT_NE(sky.err.find("Run layerbuild again"), std::string::npos) << what << ": " << sky.err;
        expect_kept(what + ", then skyadd", temporaries_allowed, true);
    }
    fs::path dir;
    std::map<std::string, std::string> before;
};

bool is_layerbuild_output(const std::string& f) { return f.rfind("INTENSI", 0) != 0; }

// Each output's temporary on /dev/full: the run stops with status 1 and names
// the file; the earlier run's outputs stay.
TEST(FaultTable, FullDeviceForEachOutput) {
    for (const char* f : OUTPUTS) {
        ScratchDir scratch;
        const SoundFolder folder(scratch.path());
        const bool layer = is_layerbuild_output(f);
        fs::create_symlink("/dev/full", folder.dir / (std::string(f) + ".partial"));
        const Outcome r = run_in(folder.dir, layer ? SKYRT_LAYERBUILD : SKYRT_SKYADD);
        EXPECT_EQ(r.status, 1) << f << ": " << r.err;
        EXPECT_NE(r.err.find(f), std::string::npos) << f << ": " << r.err;
        if (std::string(f) != "INTENSI.nc") {
            EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << f << ": " << r.err;
        }
        EXPECT_FALSE(fs::is_symlink(folder.dir / (std::string(f) + ".partial"))) << f << ": the temporary is removed";
        folder.expect_kept(std::string("full device for ") + f, false, !layer);
        if (layer) folder.expect_skyadd_refuses(std::string("full device for ") + f);
    }
}

// A small tmpfs mounted for the test (as root only), removed with it.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& at, const std::string& size) : at_(at) {
        fs::create_directories(at_);
        mounted_ = ::geteuid() == 0 &&
                   std::system(("mount -t tmpfs -o size=" + size + " tmpfs '" + at_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) std::system(("umount '" + at_.string() + "'").c_str());
    }
    bool mounted() const { return mounted_; }
    // Makes the file system read-only.
    bool read_only() const {
        return std::system(("mount -o remount,ro '" + at_.string() + "'").c_str()) == 0;
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

// A file system filled up to 64 kB after a sound run: room for layerbuild's
// marker, none for the outputs of either program.
TEST(FaultTable, FullFileSystem) {
    ScratchDir scratch;
    const SmallFileSystem small(scratch.file("small"), "6m");
    if (!small.mounted()) GTEST_SKIP() << "a tmpfs can be mounted only as root; the /dev/full table covers the rest";
    const SoundFolder folder(scratch.file("small"));
    const fs::path filler = folder.dir / "filler";
    std::system(("dd if=/dev/zero of='" + filler.string() + "' bs=64k 2>/dev/null").c_str());
    fs::resize_file(filler, fs::file_size(filler) - 65536);
    const Outcome layer = run_in(folder.dir, SKYRT_LAYERBUILD);
    EXPECT_EQ(layer.status, 1) << layer.err;
    EXPECT_NE(layer.err.find("cannot be written: No space left on device"), std::string::npos) << layer.err;
    folder.expect_kept("full file system, layerbuild", false, false);
    folder.expect_skyadd_refuses("full file system");
    // As if layerbuild had finished: skyadd itself on the full disk.
    fs::remove(folder.dir / "layerbuild_unfinished");
    const Outcome sky = run_in(folder.dir, SKYRT_SKYADD);
    EXPECT_EQ(sky.status, 1) << sky.err;
    EXPECT_NE(sky.err.find("No space left on device"), std::string::npos) << sky.err;
    folder.expect_kept("full file system, skyadd", false, true);
}

TEST(FaultTable, ReadOnlyFolder) {
    ScratchDir scratch;
    const SmallFileSystem small(scratch.file("small"), "64m");
    const fs::path dir = small.mounted() ? scratch.file("small") : scratch.file("plain");
    fs::create_directories(dir);
    const SoundFolder folder(dir);
    if (small.mounted()) {
        ASSERT_TRUE(small.read_only());
    } else {
        if (::geteuid() == 0) GTEST_SKIP() << "root writes into a folder without write permission";
        fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    const Outcome layer = run_in(dir, SKYRT_LAYERBUILD);
    EXPECT_EQ(layer.status, 1) << layer.err;
    EXPECT_NE(layer.err.find("layerbuild_unfinished cannot be created"), std::string::npos) << layer.err;
    const Outcome sky = run_in(dir, SKYRT_SKYADD);
    EXPECT_EQ(sky.status, 1) << sky.err;
    EXPECT_NE(sky.err.find("INTENSI.OUT cannot be created"), std::string::npos) << sky.err;
    const auto after = outputs_of(dir);
    for (const char* f : OUTPUTS) EXPECT_TRUE(after.at(f) == folder.before.at(f)) << f;
    if (!small.mounted()) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
}

// SIGTERM and SIGKILL when the named file appears, or once it holds a byte
// (the first case flushed): the run ends by that signal, the earlier run's
// outputs stay, and after SIGTERM no temporary is left.
struct SignalPoint {
    const char* program;
    const char* file;
    std::uintmax_t bytes;  // the signal once the file holds at least this
};

TEST(FaultTable, SignalsAtSeveralPointsOfEachProgram) {
    const SignalPoint points[] = {
        {SKYRT_LAYERBUILD, "layerbuild_unfinished", 0},
        {SKYRT_LAYERBUILD, "TAPE10I.DAT.partial", 0},
        {SKYRT_LAYERBUILD, "TAPE10I.DAT.partial", 1},
        {SKYRT_SKYADD, "INTENSI.nc.partial", 0},
        {SKYRT_SKYADD, "INTENSI.OUT.partial", 1},
    };
    for (const SignalPoint& p : points)
        for (int sig : {SIGTERM, SIGKILL}) {
            const std::string what = std::string(fs::path(p.program).filename()) + " at " + p.file + " >= " +
                                     std::to_string(p.bytes) + " bytes, signal " + std::to_string(sig);
            ScratchDir scratch;
            const SoundFolder folder(scratch.path());
            const fs::path watched = folder.dir / p.file;
            const Outcome r = run_in(folder.dir, p.program, {"--threads", "1"}, sig, [&] {
                std::error_code ec;
                return fs::exists(watched, ec) && fs::file_size(watched, ec) >= p.bytes;
            });
            if (r.status == 0) {
                ADD_FAILURE() << what << ": the run ended before the signal";
                continue;
            }
            EXPECT_EQ(r.status, 128 + sig) << what << ": " << r.err;
            folder.expect_kept(what, sig == SIGKILL, std::string(p.program) == SKYRT_SKYADD);
            if (std::string(p.program) == SKYRT_LAYERBUILD) folder.expect_skyadd_refuses(what, sig == SIGKILL);
        }
}

}  // namespace
