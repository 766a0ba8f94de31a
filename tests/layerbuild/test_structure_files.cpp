/*
 * Checks two readers that turn a range of numbered layers in a structure file into a thickness,
 * the bottom pressure of the last layer minus the top pressure of the first, over 1000. Both fill
 * a table passed in by the caller, which carries the file's contents from one layer's call to the
 * next. A call for layer 1 reads the file, and later layers use the table if it is filled. The
 * tests write small files into a scratch directory and check the thickness, or the stop and its
 * console line. The two readers differ in the columns they take, so most files here are laid out
 * to give both the same numbers.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "layerbuild/structure_files.hpp"
#include "base/stop.hpp"
#include "support/test_support.hpp"

namespace {

using rt::testing::ScratchDir;

// A data line that both readers accept: the layer number in columns 1-3,
// the pressures in columns 25-33 and 35-43.
std::string data_line(int n, double top, double bottom) {
    char buf[64];
    // Columns 24 and 34 stay blank. The readers' fields lie one column apart, and a digit in
    // either place would give them different pressures.
    std::snprintf(buf, sizeof buf, "%3d%21s%9.1f %9.1f", n, "", top, bottom);
    return buf;
}

// Line i runs from pressure 100 i to 100 i + 100, so each layer starts where the one above ends.
// first_number shifts the printed layer numbers but not the pressures. The lines end in CR LF,
// which puts the carriage return in column 44, the last column of CLOUDFIL's bottom pressure.
std::string structure_file(int lines, int first_number = 1) {
    std::string s = "Titan structure\r\n  n   ...   Ptop   Pbot\r\n";
    for (int i = 1; i <= lines; ++i) s += data_line(first_number + i - 1, 100.0 * i, 100.0 * i + 100.0) + "\r\n";
    return s;
}

// Lets one test body run against both readers, with the name to tell them apart in a failure
// message.
struct Readers {
    double (*read)(int, const std::string&, int, int, rt::StructureTable&, rt::text::Sink&);
    const char* name;
};
const Readers readers[] = {{rt::CLOUDFIL, "CLOUDFIL"}, {rt::CLOUDML, "CLOUDML"}};

TEST(StructureFiles, ThicknessIsBottomOfLastMinusTopOfFirstOverAThousand) {
    ScratchDir dir;
    dir.write("struct.dat", structure_file(5));
    const std::string name = dir.file("struct.dat").string();
    for (const auto& r : readers) {
        // A fresh table for each reader, so that the second cannot pass on values the first one
        // read.
        rt::StructureTable table;
        rt::text::StringSink console;
        // PTOP(2) = 200 and PBOT(4) = 500.
        EXPECT_DOUBLE_EQ(r.read(1, name, 2, 4, table, console), 0.3) << r.name;
        EXPECT_EQ(table.NSTR, 5);
        EXPECT_DOUBLE_EQ(r.read(2, name, 0, 0, table, console), 0.0) << "no range assigned";
        // A reversed range is not refused: PBOT(1) = 200 less PTOP(3) = 300 gives a thickness of
        // -0.1.
        EXPECT_DOUBLE_EQ(r.read(3, name, 3, 1, table, console), (200.0 - 300.0) / 1000.0) << "reversed range";
        EXPECT_TRUE(console.lines.empty());
    }
}

// The two layouts differ by one column: a digit in column 24 or 34 belongs
// to the gas reader's pressure fields, and column 34 to the particle
// reader's top pressure.
TEST(StructureFiles, EachReaderTakesItsOwnColumns) {
    ScratchDir dir;
    //                   1234567890123456789012345678901234567890123
    const std::string line = "  1                    1    100.02    400.0";
    dir.write("struct.dat", "heading\nheading\n" + line + "\n");
    const std::string name = dir.file("struct.dat").string();
    // Two tables, because the same line must give each reader different pressures.
    rt::StructureTable particle_table, gas_table;
    rt::text::StringSink console;
    // Columns 25-34 and 35-44: 100.02 and 400.0.
    EXPECT_DOUBLE_EQ(rt::CLOUDFIL(1, name, 1, 1, particle_table, console), (400.0 - 100.02) / 1000.0);
    // Columns 24-33 and 34-43, blanks ignored: 1100.0 and 2400.0.
    EXPECT_DOUBLE_EQ(rt::CLOUDML(1, name, 1, 1, gas_table, console), (2400.0 - 1100.0) / 1000.0);
}

TEST(StructureFiles, LaterLayersUseTheTableReadForLayerOne) {
    ScratchDir dir;
    dir.write("struct.dat", structure_file(3));
    const std::string name = dir.file("struct.dat").string();
    rt::StructureTable table;
    rt::text::StringSink console;
    rt::CLOUDML(1, name, 1, 1, table, console);
    // With the file gone, the next call can succeed only from the table: PTOP(1) = 100 and PBOT(3)
    // = 400 give 0.3.
    std::remove(name.c_str());
    EXPECT_DOUBLE_EQ(rt::CLOUDML(2, name, 1, 3, table, console), (400.0 - 100.0) / 1000.0);
}

TEST(StructureFiles, FortyNineDataLinesAreAcceptedAndFiftyAreTooMany) {
    ScratchDir dir;
    dir.write("ok.dat", structure_file(49));
    dir.write("long.dat", structure_file(50));
    for (const auto& r : readers) {
        rt::StructureTable table;
        rt::text::StringSink console;
        // Asking for layer 49 itself shows that the last line allowed is stored and usable, not
        // merely tolerated.
        EXPECT_NO_THROW(r.read(1, dir.file("ok.dat").string(), 49, 49, table, console));
        EXPECT_EQ(table.NSTR, 49);
        const std::string long_name = dir.file("long.dat").string();
        try {
            // The table still holds the 49 layers of the other file, so this stop also shows that
            // layer 1 reads its file anew. The range 1 to 1 is valid, which leaves the number of
            // lines as the only reason to stop.
            r.read(1, long_name, 1, 1, table, console);
            ADD_FAILURE() << r.name << " accepted 50 data lines";
        } catch (const rt::Stop& s) {
            EXPECT_EQ(std::string(s.what()), "Too many layers\n The structure file " + long_name +
                                                 " holds more than 49 layers.");
            EXPECT_EQ(s.status(), 1);
            ASSERT_EQ(console.lines.size(), 1u);
            EXPECT_EQ(console.lines[0], " Too many layers in structure file " + long_name);
        }
    }
}

TEST(StructureFiles, RangesOutsideTheTableStop) {
    ScratchDir dir;
    // Lines numbered 11 to 13: NSTR is 13 though only three lines exist.
    dir.write("struct.dat", structure_file(3, 11));
    const std::string name = dir.file("struct.dat").string();
    struct Case { int layer1, layer2; bool ok; };
    // The limit is the number printed on the last line, 13, not the count of lines. Either end
    // above it stops the run, and so does a negative number at either end, though it is below the
    // limit.
    const Case cases[] = {{13, 13, true}, {1, 14, false}, {14, 2, false}, {-1, 3, false}, {2, -3, false}};
    for (const auto& c : cases) {
        rt::StructureTable table;
        rt::text::StringSink console;
        if (c.ok) {
            EXPECT_NO_THROW(rt::CLOUDFIL(1, name, c.layer1, c.layer2, table, console));
            continue;
        }
        try {
            rt::CLOUDFIL(1, name, c.layer1, c.layer2, table, console);
            ADD_FAILURE() << c.layer1 << ".." << c.layer2 << " accepted";
        } catch (const rt::Stop& s) {
            EXPECT_EQ(std::string(s.what()), "LAYER1 or LAYER 2 too large\n Layer 1: LAYERDEF(1), LAYERDEF(2) = " +
                                                 std::to_string(c.layer1) + ", " + std::to_string(c.layer2) +
                                                 " lie outside the 13 layers of the structure file " + name + ".");
            char expected[256];
            // The console line pads the numbers to two columns, so 1 and 14 print as " 1" and
            // "14", while the stop's own message above has them unpadded.
            std::snprintf(expected, sizeof expected,
                          " Specified layer number exceeds those in structure file %s.  LAYER1 = %2d and LAYER2 = %2d",
                          name.c_str(), c.layer1, c.layer2);
            ASSERT_EQ(console.lines.size(), 1u);
            EXPECT_EQ(console.lines[0], expected);
        }
    }
}

// A case whose layer 1 takes its thickness from elsewhere: the first layer
// that needs the table reads it, and a range-less layer needs no file.
TEST(StructureFiles, WithoutATableTheFirstLayerThatNeedsOneReadsIt) {
    ScratchDir dir;
    dir.write("struct.dat", structure_file(3));
    for (const auto& r : readers) {
        rt::StructureTable table;
        rt::text::StringSink console;
        // With the range 0, 0 the absent file must not be opened, and the table must stay unfilled
        // so that layer 3 below still reads its file.
        EXPECT_DOUBLE_EQ(r.read(2, dir.file("absent.dat").string(), 0, 0, table, console), 0.0) << r.name;
        EXPECT_DOUBLE_EQ(r.read(3, dir.file("struct.dat").string(), 2, 3, table, console), (400.0 - 200.0) / 1000.0)
            << r.name;
        EXPECT_EQ(table.NSTR, 3) << r.name;
    }
}

TEST(StructureFiles, MissingOrBlankFileNamesAreReported) {
    ScratchDir dir;
    rt::StructureTable table;
    rt::text::StringSink console;
    const std::string absent = dir.file("absent.dat").string();
    // Layer 4 finds the table still empty after the failed read for layer 1, so it has to try the
    // file too and meets the same error.
    for (const int L : {1, 4}) {
        try {
            rt::CLOUDML(L, absent, 1, 1, table, console);
            ADD_FAILURE() << "a missing structure file was read for layer " << L;
        } catch (const rt::InputError& e) {
            EXPECT_EQ(e.file(), absent);
            EXPECT_NE(std::string(e.what()).find("cannot open the structure file named by STRUCFN"), std::string::npos)
                << e.what();
        }
    }
    try {
        // A name of blanks cannot tell the user which file is meant, so the message has to name
        // the variable STRUCFN instead.
        rt::CLOUDML(1, std::string(20, ' '), 1, 1, table, console);
        ADD_FAILURE() << "a blank STRUCFN was opened";
    } catch (const rt::Stop& s) {
        EXPECT_NE(std::string(s.what()).find("STRUCFN"), std::string::npos);
        EXPECT_EQ(s.status(), 1);
    }
}

TEST(StructureFiles, MalformedDataLineNamesFileAndLine) {
    ScratchDir dir;
    dir.write("bad.dat", structure_file(2) + "  3                     abc       400.0\n");
    rt::StructureTable table;
    rt::text::StringSink console;
    try {
        rt::CLOUDFIL(1, dir.file("bad.dat").string(), 1, 1, table, console);
        ADD_FAILURE() << "malformed line accepted";
    } catch (const rt::InputError& e) {
        EXPECT_EQ(e.line(), 5);
    }
}

}  // namespace
