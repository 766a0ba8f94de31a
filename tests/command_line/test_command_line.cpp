// The command line of both built programs, and where their messages go:
// every option and every way an argument or a run can fail, with the exit
// status, the text on standard output and on standard error, and what is
// written where. Every run starts in a folder that holds the inputs of a
// complete run of both programs, so a program that ran when it should not
// would leave its outputs there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using rt::testing::ScratchDir;

// output_of tells the programs apart by comparing with LAYERBUILD, so the rows of the table name
// them through these two constants and not by a path of their own.
const std::string LAYERBUILD = SKYRT_LAYERBUILD;
const std::string SKYADD = SKYRT_SKYADD;

// The layer database of the fixture case, made once by the built layerbuild.
const std::string& fixture_database() {
    // The initialiser runs at the first call and later calls return the same bytes, so layerbuild
    // runs once for all the cases that need a database. A lambda that returns a value can use
    // EXPECT_EQ but not ASSERT_EQ: after a failed run the failure is recorded and the read is
    // still tried.
    static const std::string bytes = [] {
        ScratchDir dir;
        dir.copy_fixture("layerbuild/two_layers_lambert.int", "namlist.int");
        dir.write("THETAS_LAYER.DAT", "60.0\n");
        const auto r = dir.run(LAYERBUILD);
        EXPECT_EQ(r.status, 0) << r.console;
        return dir.read("TAPE10I.DAT");
    }();
    return bytes;
}

// Puts one set of inputs for both programs into the root, or into the folder sub below it. For
// "case/deeper" both folders are made, but the files go into the inner one alone. copy_file throws
// when its target exists, so this can be called once per folder, before anything else creates a
// namlist.int there.
void write_inputs(const ScratchDir& dir, const std::string& sub = "") {
    const std::string at = sub.empty() ? "" : sub + "/";
    if (!sub.empty()) fs::create_directories(dir.file(sub));
    fs::copy_file(rt::testing::fixture_path("layerbuild/two_layers_lambert.int"), dir.file(at + "namlist.int"));
    dir.write(at + "THETAS_LAYER.DAT", "30.0\n30.0\n30.0\n");
    dir.write(at + "atmos.new", "structure\n");
    dir.write(at + "TAPE10I.DAT", fixture_database());
}

// Every file and folder under the root, with the files' contents.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
    // took. Times and permissions are not recorded: a file rewritten with the same bytes counts as
    // unchanged.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // A new stream for each entry: inserting the buffer of an empty file sets failbit, and a
        // shared stream would then refuse the content of the files that follow.
        std::ostringstream content;
        // The marker gives folders an entry of their own, so an empty folder that a run creates
        // also counts as a change.
        if (entry.is_directory()) content << "<folder>";
        else content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        // Names relative to the root, such as case/namlist.int, are the form that outside()
        // matches against.
        files[fs::relative(entry.path(), root).string()] = content.str();
    }
    return files;
}

// How strictly expect_case compares the folder tree before and after the run.
enum class Writes {
    nothing,  // the folder tree is as it was
    outputs,  // the run's outputs are in its folder, and nothing changed outside it
    any,      // a run that fails on the way may leave what it wrote
};

// One run and what it must do. The table fills the members by position, so their order here is
// part of every row; a new member belongs at the end, with a default, if the present rows are to
// stay as they are. A row that needs change but no folder has to pass "" for folder.
struct Case {
    const char* what;
    const std::string& program;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // parts of standard output; none: it is empty
    std::vector<std::string> err;  // parts of standard error; none: it is empty
    Writes writes;
    std::string folder = "";  // where the run works (-C), below the starting folder
    // Runs after the inputs are written and before the first snapshot, so the fault itself is
    // never taken for something the program did.
    std::function<void(const ScratchDir&)> change = {};  // a fault put into the inputs
};

// A file that only a normal run of the program writes (the inputs hold a
// layer database already).
std::string output_of(const std::string& program) { return program == LAYERBUILD ? "SINGLE.OUT" : "model_done"; }

// What lies outside the folder `below` (a path relative to the root).
std::map<std::string, std::string> outside(const std::map<std::string, std::string>& files, const std::string& below) {
    std::map<std::string, std::string> kept;
    // The slash keeps a sibling such as case2 from being taken for part of case. With below =
    // "case/deeper", the entry "case" is kept, while "case/deeper" and "case/deeper/SINGLE.OUT"
    // are dropped.
    for (const auto& [name, content] : files)
        if (name != below && !name.starts_with(below + "/")) kept.emplace(name, content);
    return kept;
}

// Checks one stream against the parts expected in it, and the other stream for their absence. The
// parts may come in any order, and text around them is not checked, so a row pins down only the
// wording it lists.
void expect_text(const std::string& stream, const std::vector<std::string>& parts, const std::string& other,
                 const std::string& what) {
    // An empty list is a demand, not a gap: the stream must hold nothing at all, so a stray
    // warning fails the case.
    if (parts.empty()) {
        EXPECT_EQ(stream, "") << what;
    }
    // The second check catches a message sent to both streams, which the first alone would accept.
    for (const std::string& part : parts) {
        EXPECT_NE(stream.find(part), std::string::npos) << what << ": no \"" << part << "\" in\n" << stream;
        EXPECT_EQ(other.find(part), std::string::npos) << what << ": \"" << part << "\" in the other stream";
    }
}

// Runs one case in a scratch folder of its own: inputs, then the fault, then a snapshot, the run,
// and a second snapshot. The order matters, since whatever changes after the first snapshot is put
// down to the program. All checks are EXPECTs, so a wrong status does not hide what the streams
// and the tree have to show.
void expect_case(const Case& c) {
    const std::string what = std::string(fs::path(c.program).filename()) + ": " + c.what;
    ScratchDir dir;
    write_inputs(dir);
    // The root keeps its full inputs even when the run belongs in a subfolder. A program that
    // ignored -C would therefore run normally in the root, and its outputs there would show up as
    // a change outside the folder.
    if (!c.folder.empty()) write_inputs(dir, c.folder);
    if (c.change) c.change(dir);
    const auto before = snapshot(dir.path());

    const auto r = dir.run(c.program, c.args);
    // A wrong status prints both streams, since the program's own message usually tells why.
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
    expect_text(r.out, c.out, r.err, what + ", standard output");
    expect_text(r.err, c.err, r.out, what + ", standard error");

    const auto after = snapshot(dir.path());
    switch (c.writes) {
    case Writes::nothing:
        // Compares names and contents over the whole tree, so an input that was altered or removed
        // fails as well as a new file.
        EXPECT_EQ(after, before) << what << ": the folder changed";
        break;
    case Writes::outputs:
        // The path is built from the folder where the run should have worked: for -C case and
        // layerbuild it is case/SINGLE.OUT.
        EXPECT_TRUE(dir.exists((c.folder.empty() ? "" : c.folder + "/") + output_of(c.program))) << what;
        // Without a folder the run works in the root itself, and nothing in the snapshot lies
        // outside it.
        if (!c.folder.empty()) {
            EXPECT_EQ(outside(after, c.folder), outside(before, c.folder)) << what << ": it wrote outside " << c.folder;
        }
        break;
    // The tree is not checked here; the status and the two streams still are.
    case Writes::any:
        break;
    }
}

// fs::remove returns false for a file that is not there and does not throw, so a misspelt name
// would leave the inputs whole and show up only as a run that did not fail.
void remove_file(const ScratchDir& dir, const std::string& name) { fs::remove(dir.file(name)); }

// A case file whose one layer takes its pressure thickness (and, with
// SIZFN, its particles) from files that do not exist.
std::function<void(const ScratchDir&)> case_naming(const std::string& files) {
    // Captures the text by value: the closure is stored in a Case and called long after the
    // argument is gone.
    return [files](const ScratchDir& dir) {
        // Replaces the root's case file by a single group. The argument is spliced in as ready
        // assignments, for example STRUCFN='struct.dat', so it must be valid namelist text with
        // its own quotes.
        dir.write("namlist.int", "&PFUNCS PLANET='none' NCOEFS=8 WAVL=0.5 WAVLMIN=0.45 WAVLMAX=0.55 F0=1\n " + files +
                                     " LAYERDEF=1,2 TAURAY(1)=0.05 AMU1(1)=1.5 AMU2(1)=0.001 SPABND(2)=-1 GR=0.1 /\n");
    };
}

// One test walks the whole table. Each message starts with the program's file name and the row's
// description, which keeps apart rows that share a description, such as the two named "help".
TEST(CommandLine, EveryOptionAndEveryFailureOfBothPrograms) {
    // Starts with a blank and ends the line; a row puts the program's name in front, which gives
    // "layerbuild", a blank, the version and a newline.
    const std::string version = std::string(" ") + rt::VERSION + "\n";
    // The common tail of the hint: with "Try 'layerbuild " in front it reads "Try 'layerbuild
    // --help' for more."
    const std::string usage_hint = "--help' for more.";
    // To read a row, take "-C without its folder": the argument is -C alone, the status must be 2,
    // standard output must be empty, standard error must contain "option -C needs a DIR", and the
    // tree must stay as it was. Usage errors expect status 2, runs that stop expect 1. In "two -C,
    // the second within the first" the folders add up, so the outputs are looked for in
    // case/deeper. The row "no case file" expects text on both streams, and each part must appear
    // on its own stream only.
    const Case cases[] = {
        // layerbuild
        {"help",
         LAYERBUILD,
         {"--help"},
         0,
         {"Usage: layerbuild [-C DIR] [--accurate] [--classic] [--split DIR] [--threads N] [--help] [--version]\n",
          "  --accurate   the default: thin starting layers", "  --classic    the classic schedule", "  --threads N  worker threads", "  -C DIR       run in the folder DIR",
          "  --split DIR  write one folder per case under DIR", "namlist.int", "STRUCFN", "TAPE10I.DAT", "tape10_rec_nos",
          "SINGLE.OUT", "TAU&W.wpd", "Exit status:\n  0    normal end\n", "  2    usage error", "  16   stop code",
          "  100  stop code"},
         {},
         Writes::nothing},
        {"version", LAYERBUILD, {"--version"}, 0, {"layerbuild" + version}, {}, Writes::nothing},
        {"unknown option",
         LAYERBUILD,
         {"--bogus"},
         2,
         {},
         {"layerbuild: unknown option '--bogus'\nUsage: layerbuild [-C DIR]", "Try 'layerbuild " + usage_hint},
         Writes::nothing},
        {"a case file as argument", LAYERBUILD, {"other.int"}, 2, {}, {"unexpected argument 'other.int'"},
         Writes::nothing},
        {"-C without its folder", LAYERBUILD, {"-C"}, 2, {}, {"option -C needs a DIR"}, Writes::nothing},
        {"-C with an empty folder name", LAYERBUILD, {"-C", ""}, 2, {}, {"option -C needs a DIR"}, Writes::nothing},
        {"a usage error after --help", LAYERBUILD, {"--help", "-x"}, 2, {}, {"unknown option '-x'"}, Writes::nothing},
        {"a usage error after good options", LAYERBUILD, {"--accurate", "-C", "case", "x"}, 2, {},
         {"unexpected argument 'x'"}, Writes::nothing, "case"},
        {"-C into a folder that does not exist", LAYERBUILD, {"-C", "absent"}, 1, {},
         {" layerbuild: absent: cannot run in this folder (-C): No such file or directory\n"}, Writes::nothing},
        {"--split without its folder", LAYERBUILD, {"--split"}, 2, {}, {"option --split needs a DIR"},
         Writes::nothing},
        {"--split with --accurate", LAYERBUILD, {"--accurate", "--split", "sweep"}, 2, {},
         {"options --accurate and --split exclude each other"}, Writes::nothing},
        {"--split into the run's own folder", LAYERBUILD, {"--split", "."}, 1, {}, {"is the run's own folder"},
         Writes::nothing},
        {"--split of a case file without groups", LAYERBUILD, {"--split", "sweep"}, 1, {}, {"no PFUNCS group"},
         Writes::nothing, "", [](const ScratchDir& dir) { dir.write("namlist.int", "! no case\n"); }},
        {"--split in the folder of -C", LAYERBUILD, {"-C", "case", "--split", "sweep"}, 0,
         {"1 case of namlist.int in sweep"}, {}, Writes::any, "case"},
        {"a normal run", LAYERBUILD, {}, 0, {"NAMLIST read OK", "NORMAL EXIT\n"}, {}, Writes::outputs},
        {"--accurate", LAYERBUILD, {"--accurate"}, 0, {"NORMAL EXIT\n"}, {}, Writes::outputs},
        {"--classic", LAYERBUILD, {"--classic"}, 0, {"NORMAL EXIT\n"}, {}, Writes::outputs},
        {"--classic with --accurate", LAYERBUILD, {"--classic", "--accurate"}, 2, {},
         {"options --classic and --accurate exclude each other"}, Writes::nothing},
        {"one thread", LAYERBUILD, {"--threads", "1"}, 0, {"NORMAL EXIT\n"}, {}, Writes::outputs},
        {"--threads of no threads", LAYERBUILD, {"--threads", "0"}, 2, {},
         {"--threads needs a whole number from 1 to 1024, not '0'"}, Writes::nothing},
        {"-C", LAYERBUILD, {"-C", "case"}, 0, {"NORMAL EXIT\n"}, {}, Writes::outputs, "case"},
        {"two -C, the second within the first", LAYERBUILD, {"-C", "case", "-C", "deeper"}, 0, {"NORMAL EXIT\n"}, {},
         Writes::outputs, "case/deeper"},
        // The whole case file is checked before any output is opened.
        {"a run stop", LAYERBUILD, {}, 1, {}, {" NCOEFS = 0: a layer needs at least one"},
         Writes::nothing, "", [](const ScratchDir& dir) { dir.write("namlist.int", "&PFUNCS NCOEFS = 0 /\n"); }},
        {"bad input", LAYERBUILD, {}, 1, {}, {" layerbuild: namlist.int, line 1: "}, Writes::nothing, "",
         [](const ScratchDir& dir) { dir.write("namlist.int", "&PFUNCS NOSUCH = 1 /\n"); }},
        {"no case file", LAYERBUILD, {}, 1, {" ERROR   2 OPENING namlist.int\n"},
         {" The case file namlist.int cannot be opened"}, Writes::any, "",
         [](const ScratchDir& dir) { remove_file(dir, "namlist.int"); }},
        // The structure and size-distribution files are read before any
        // output is opened.
        {"no structure file", LAYERBUILD, {}, 1, {},
         {" layerbuild: struct.dat: cannot open the structure file named by STRUCFN: No such file or directory;"},
         Writes::nothing, "", case_naming("STRUCFN='struct.dat'")},
        {"no size-distribution file", LAYERBUILD, {}, 1, {},
         {" layerbuild: sizes.dat: cannot open the size-distribution file named by SIZFN: No such file or "
          "directory;"},
         Writes::nothing, "", case_naming("STRUCFN='struct.dat' SIZFN='sizes.dat'")},
        // skyadd
        {"help",
         SKYADD,
         {"--help"},
         0,
         {"Usage: skyadd [-C DIR] [--threads N] [--case-part] [--merge DIR] [--help] [--version]\n", "TAPE10I.DAT", "THETAS_LAYER.DAT", "atmos.new",
          "INTENSI.OUT", "INTENSI.ALB", "INTENSI.nc", "model_done", "Exit status:\n", "  2    usage error",
          "  12   stop code"},
         {},
         Writes::nothing},
        {"version", SKYADD, {"--version"}, 0, {"skyadd" + version}, {}, Writes::nothing},
        {"layerbuild's --accurate", SKYADD, {"--accurate"}, 2, {},
         {"skyadd: unknown option '--accurate'\n"
          "Usage: skyadd [-C DIR] [--threads N] [--case-part] [--merge DIR] [--help] [--version]\n",
          "Try 'skyadd " + usage_hint},
         Writes::nothing},
        {"a database as argument", SKYADD, {"TAPE10I.DAT"}, 2, {}, {"unexpected argument 'TAPE10I.DAT'"},
         Writes::nothing},
        {"-C without its folder", SKYADD, {"-C"}, 2, {}, {"option -C needs a DIR"}, Writes::nothing},
        {"-C into a folder that does not exist", SKYADD, {"-C", "absent"}, 1, {},
         {" skyadd: absent: cannot run in this folder (-C)"}, Writes::nothing},
        {"a normal run", SKYADD, {}, 0, {}, {}, Writes::outputs},
        {"one thread", SKYADD, {"--threads", "1"}, 0, {}, {}, Writes::outputs},
        {"--threads without its number", SKYADD, {"--threads"}, 2, {}, {"option --threads needs a N"},
         Writes::nothing},
        {"--threads of no threads", SKYADD, {"--threads", "0"}, 2, {},
         {"--threads needs a whole number from 1 to 1024, not '0'"}, Writes::nothing},
        {"--threads not a number", SKYADD, {"--threads", "4x"}, 2, {}, {"not '4x'"}, Writes::nothing},
        {"-C", SKYADD, {"-C", "case"}, 0, {}, {}, Writes::outputs, "case"},
        {"the part of a case", SKYADD, {"--case-part", "--threads", "2"}, 0, {}, {}, Writes::outputs},
        {"--merge without its folder", SKYADD, {"--merge"}, 2, {}, {"option --merge needs a DIR"}, Writes::nothing},
        {"--merge with --case-part", SKYADD, {"--merge", "case", "--case-part"}, 2, {},
         {"options --merge and --case-part exclude each other"}, Writes::nothing, "case"},
        {"--merge of a folder that does not exist", SKYADD, {"--merge", "absent"}, 1, {},
         {" skyadd: absent: cannot run in this folder (--merge)"}, Writes::nothing},
        {"--merge of a folder that is no split run", SKYADD, {"--merge", "case"}, 1, {}, {"is not a split run"},
         Writes::nothing, "case"},
        {"no layer database", SKYADD, {}, 1, {},
         {" ERROR   2 OPENING TAPE10I.DAT\n There is no layer database in this folder: run layerbuild here first"},
         Writes::any, "", [](const ScratchDir& dir) { remove_file(dir, "TAPE10I.DAT"); }},
        {"no layer database in the folder of -C", SKYADD, {"-C", "case"}, 1, {}, {"run layerbuild here first"},
         Writes::any, "case", [](const ScratchDir& dir) { remove_file(dir, "case/TAPE10I.DAT"); }},
        {"bad input", SKYADD, {}, 1, {}, {" skyadd: THETAS_LAYER.DAT: cannot open the file: No such file"},
         Writes::any, "", [](const ScratchDir& dir) { remove_file(dir, "THETAS_LAYER.DAT"); }},
    };
    // Rows do not depend on each other or on their order: each gets a new scratch folder, and the
    // one thing they share is the constant text of the fixture database.
    for (const Case& c : cases) expect_case(c);
}

}  // namespace
