#include "layerbuild/structure_files.hpp"

#include "base/stop.hpp"

namespace rt {

namespace {

std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(" \0", std::string::npos, 2);
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Two heading lines, then one data line per structure layer until the end of
// the file; a file of 50 data lines or more is too long.
void read_table(const std::string& FNAME, std::string_view layout, StructureTable& table, text::Sink& console) {
    text::LineReader in(trimmed(FNAME), "the structure file named by STRUCFN");
    table.read = true;
    std::string skip;
    for (int k = 0; k < 2; ++k)
        if (!in.next(skip)) throw in.error("the file ends inside its two heading lines");
    for (int i = 1;; ++i) {
        if (i == MAX_STRUCTURE_LINES) {
            std::string extra;
            if (!in.next(extra)) return;
            text::write(console, "(' Too many layers in structure file ', A)", {FNAME});
            throw stop_message("Too many layers\n The structure file " + trimmed(FNAME) + " holds more than " +
                               std::to_string(MAX_STRUCTURE_LINES - 1) + " layers.");
        }
        int number = 0;
        double top = 0, bottom = 0;
        if (!text::read(in, layout, {&number, &top, &bottom})) return;
        table.NSTR = number;
        table.PTOP(i) = top;
        table.PBOT(i) = bottom;
    }
}

double thickness(int L, const std::string& FNAME, int LAYER1, int LAYER2, std::string_view layout,
                 StructureTable& table, text::Sink& console) {
    // The table is read for layer 1 of every case. When no table has been
    // read yet and a later layer is the first to need one, it is read there:
    // an empty table would reject every range as if the file had no layers.
    const bool needed = LAYER1 != 0 || LAYER2 != 0;
    if (L == 1 || (!table.read && needed)) {
        if (trimmed(FNAME).empty())
            throw stop_message(" STRUCFN is blank, but layer " + std::to_string(L) +
                               " takes its thickness from the structure file");
        read_table(FNAME, layout, table, console);
    }
    // A range must lie inside the structure layers and inside the table.
    const int limit = std::min(table.NSTR, MAX_STRUCTURE_LINES);
    if (LAYER1 > limit || LAYER2 > limit || LAYER1 < 0 || LAYER2 < 0) {
        text::write(console,
                    "(' Specified layer number exceeds those in ', 'structure file ', A, '.  LAYER1 = ', I2, "
                    "' and LAYER2 = ', I2)",
                    {FNAME, LAYER1, LAYER2});
        throw stop_message("LAYER1 or LAYER 2 too large\n Layer " + std::to_string(L) + ": LAYERDEF(" +
                           std::to_string(2 * L - 1) + "), LAYERDEF(" + std::to_string(2 * L) + ") = " +
                           std::to_string(LAYER1) + ", " + std::to_string(LAYER2) + " lie outside the " +
                           std::to_string(limit) + " layers of the structure file " + trimmed(FNAME) + ".");
    }
    if (LAYER1 == 0 || LAYER2 == 0) return 0.0;
    return (table.PBOT(LAYER2) - table.PTOP(LAYER1)) / 1000.0;
}

}  // namespace

double CLOUDFIL(int L, const std::string& FNAME, int LAYER1, int LAYER2, StructureTable& table, text::Sink& console) {
    return thickness(L, FNAME, LAYER1, LAYER2, "(I4, T25, F10.0, T35, F10.0)", table, console);
}

double CLOUDML(int L, const std::string& FNAME, int LAYER1, int LAYER2, StructureTable& table, text::Sink& console) {
    return thickness(L, FNAME, LAYER1, LAYER2, "(I3, 20X, 2F10.0)", table, console);
}

}  // namespace rt
