// layerbuild --split: every case folder starts from exactly the variables
// the serial run has at that case, holds the files the case names, and a
// second split keeps the folders (and results) of unchanged cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "case_file_helpers.hpp"
#include "layerbuild/case_sequence.hpp"
#include "layerbuild/case_split.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace {

using namespace rt::layerbuild;
using rt::layerbuild::testing::read_one;
using rt::layerbuild::testing::start_values;
using rt::testing::ScratchDir;
namespace fs = std::filesystem;

const std::string THREE_GROUPS =
    "&PFUNCS TITLE='first' WAVL=0.5 WAVLMIN=0.4 NCOEFS=300 ABSCOEF=0.02,0.03 TAUHG=0.1,0.2 SIZFN='sizes.dat' "
    "STRUCFN='/abs/struct.dat' /\n"
    "&PFUNCS WAVL=0.6 PHASETAB(2)='tab/haze.tab' PHASETAB(5)='ground-marker' /\n"
    "&PFUNCS WAVL=0.7 TAUHG(2)=0.5 ABSCOEF(4)=1.0 /\n";

// The variables at the start of every case, as the serial run has them.
std::vector<CaseVariables> resolved(const std::string& text) {
    std::istringstream in(text);
    CaseFileReader reader(in, "namlist.int");
    std::vector<CaseVariables> cases;
    for (const CaseInput& c : read_cases(reader, start_values())) cases.push_back(c.vars);
    return cases;
}

// The variables a case folder's namlist.int gives from the start values.
CaseVariables folder_case(const fs::path& folder) {
    std::ifstream in(folder / "namlist.int");
    std::ostringstream s;
    s << in.rdbuf();
    return read_one(s.str());
}

class Split : public ::testing::Test {
protected:
    void SetUp() override {
        run.write("namlist.int", THREE_GROUPS);
        run.write("sizes.dat", "size file\n");
        fs::create_directory(run.file("tab"));
        run.write("tab/haze.tab", "0 1\n180 1\n");
        run.write("THETAS_LAYER.DAT", "30.0\n");
        run.write("atmos.new", "structure\n");
    }
    int split() { return split_run(run.path(), out.path() / "sweep", console); }
    fs::path case_dir(const std::string& name) const { return out.path() / "sweep" / name; }
    std::string read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ScratchDir run, out;
    rt::text::StringSink console;
};

TEST_F(Split, EachCaseFolderStartsFromTheSerialRunsVariables) {
    const std::vector<CaseVariables> cases = resolved(THREE_GROUPS);
    ASSERT_EQ(cases.size(), 3u);
    // Carry-over: the third case keeps the first one's haze and the second
    // one's tables; ABSCOEF alone is reset after every case, and NCOEFS
    // carries over as the first case's run limits it.
    EXPECT_EQ(cases[0].NCOEFS, 300);
    EXPECT_EQ(cases[1].NCOEFS, 256);
    EXPECT_EQ(cases[2].TAUHG(1), 0.1);
    EXPECT_EQ(cases[2].TAUHG(2), 0.5);
    EXPECT_EQ(cases[2].PHASETAB(2), rt::layerbuild::testing::padded("tab/haze.tab", 20));
    EXPECT_EQ(cases[0].ABSCOEF(2), 0.03);
    EXPECT_EQ(cases[1].ABSCOEF(2), 0.0);
    EXPECT_EQ(cases[2].ABSCOEF(2), 0.0);
    EXPECT_EQ(cases[2].ABSCOEF(4), 1.0);

    ASSERT_EQ(split(), 3);
    EXPECT_EQ(read(out.path() / "sweep" / "cases"), "0001\n0002\n0003\n");
    for (int k = 0; k < 3; ++k) {
        const fs::path folder = case_dir("000" + std::to_string(k + 1));
        EXPECT_TRUE(folder_case(folder) == rt::layerbuild::testing::as_echoed(cases[static_cast<std::size_t>(k)])) << folder;
        EXPECT_EQ(read(folder / "THETAS_LAYER.DAT"), "30.0\n");
        EXPECT_EQ(read(folder / "atmos.new"), "structure\n");
    }
    // The whole run's inputs for the merged report.
    EXPECT_EQ(read(out.path() / "sweep" / "namlist.int"), THREE_GROUPS);
    EXPECT_EQ(read(out.path() / "sweep" / "atmos.new"), "structure\n");
}

TEST_F(Split, CaseFoldersHoldTheFilesTheirCaseNames) {
    split();
    EXPECT_EQ(read(case_dir("0001") / "sizes.dat"), "size file\n");
    EXPECT_FALSE(fs::exists(case_dir("0001") / "tab"));
    EXPECT_EQ(read(case_dir("0002") / "tab" / "haze.tab"), "0 1\n180 1\n");
    EXPECT_EQ(read(case_dir("0003") / "tab" / "haze.tab"), "0 1\n180 1\n");
    // An absolute name is reachable as it stands; a name without a file (a
    // PHASETAB that only marks a Hapke ground) is left for the case's run.
    EXPECT_FALSE(fs::exists(case_dir("0001") / "abs"));
    EXPECT_FALSE(fs::exists(case_dir("0002") / "ground-marker"));
}

TEST_F(Split, ASecondSplitKeepsTheFoldersOfUnchangedCases) {
    split();
    for (const char* name : {"0001", "0002", "0003"}) std::ofstream(case_dir(name) / "case.part") << "results";
    // The second group changes, and the run loses its third case: the
    // second case's folder is written anew, and the third's goes.
    run.write("namlist.int",
              "&PFUNCS TITLE='first' WAVL=0.5 WAVLMIN=0.4 NCOEFS=300 ABSCOEF=0.02,0.03 TAUHG=0.1,0.2 SIZFN='sizes.dat' "
              "STRUCFN='/abs/struct.dat' /\n"
              "&PFUNCS WAVL=0.65 PHASETAB(2)='tab/haze.tab' PHASETAB(5)='ground-marker' /\n");
    ASSERT_EQ(split(), 2);
    EXPECT_TRUE(fs::exists(case_dir("0001") / "case.part"));
    EXPECT_FALSE(fs::exists(case_dir("0002") / "case.part"));
    EXPECT_EQ(folder_case(case_dir("0002")).WAVL, 0.65);
    EXPECT_FALSE(fs::exists(case_dir("0003")));
    EXPECT_EQ(read(out.path() / "sweep" / "cases"), "0001\n0002\n");
    EXPECT_NE(console.lines.back().find("1 of them unchanged"), std::string::npos) << console.lines.back();
}

TEST_F(Split, RefusesWhatACaseFolderCannotHold) {
    struct Refusal {
        const char* case_file;
        const char* message;
    };
    // The run's folder is "sub"; the table lies beside it.
    run.write("outside.tab", "0 1\n180 1\n");
    fs::create_directory(run.file("sub"));
    const Refusal refusals[] = {
        {"&PFUNCS TAUHG=0.1 /\n&PFUNCS TAUHG(40)=1 /\n", "namlist.int, line 2"},
        {"! no group\n", "no PFUNCS group"},
        {"&PFUNCS PHASETAB(1)='../outside.tab' /\n", "outside the run's folder"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.case_file);
        run.write("sub/namlist.int", r.case_file);
        try {
            split_run(run.path() / "sub", out.path() / "sweep", console);
            ADD_FAILURE() << "no error";
        } catch (const rt::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(out.path() / "sweep")) << "nothing is written";
    }
}

// The split reads the case file as the run does, but checks no values: a
// group that the run refuses (F0 <= 0) is a case of its own, which fails
// alone when it runs, while the others run.
TEST_F(Split, AValueTheRunRefusesIsLeftToItsCase) {
    const std::string good = rt::testing::fixture_path("layerbuild/two_layers_lambert.int").string();
    std::ifstream in(good);
    std::ostringstream text;
    text << in.rdbuf();
    run.write("namlist.int", text.str() + "&PFUNCS F0 = -1 /\n");
    ASSERT_EQ(split(), 2);
    const ScratchDir checked;
    checked.write("namlist.int", text.str() + "&PFUNCS F0 = -1 /\n");
    const auto whole = checked.run(SKYRT_LAYERBUILD);
    EXPECT_EQ(whole.status, 1) << "the serial run refuses the file before any case";
    EXPECT_FALSE(checked.exists("TAPE10I.DAT"));
    const auto first = out.run(SKYRT_LAYERBUILD, {"-C", "sweep/0001"});
    EXPECT_EQ(first.status, 0) << first.err;
    const auto second = out.run(SKYRT_LAYERBUILD, {"-C", "sweep/0002"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("F0"), std::string::npos) << second.err;
}

TEST_F(Split, NeedsAFolderOfItsOwn) {
    EXPECT_THROW(split_run(run.path(), run.path(), console), rt::InputError);
    EXPECT_FALSE(fs::exists(run.file("0001")));
}

}  // namespace
