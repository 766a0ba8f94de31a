#include "results/band_report.hpp"

#include <cmath>

namespace rt::sky {

namespace {

// A report quantity without a finite value (an albedo of a band without
// sunlight, a phase integral of a black band, the slant optical depth of a
// level that the direct beam no longer reaches) is shown as a field of
// asterisks, the mark of a value that cannot be printed; 1e300 overflows
// every field of these layouts.
double printable(double x) { return std::isfinite(x) ? x : 1.0e300; }

void write_albedos(text::Sink& alb, text::Sink& out, const BandSums& band) {
    text::write(alb, "(5(2X, F6.4))",
                {band.WLPREV, band.WLMAXPREV, (band.WLPREV + band.WLMAXPREV) * 0.5,
                 printable(band.SPHSUM / band.F0SUM), printable(band.GEOSUM / band.F0SUM)});
    text::write(out, "(' PHASE INTEGRAL = ', F8.5)", {printable(band.SPHSUM / band.GEOSUM)});
}

// The second column: the pressure of each level (hPa) where the band's last
// case gives the pressure of every layer, else the fixed altitude labels.
void write_flux_table(text::Sink& out, const SolarGeometry& sun, const FixedTables& tab, const BandSums& band) {
    if (band.HAS_PRESSURE)
        text::write(out,
                    "(/, /, ' LEVEL', 5X, ' PRES', 7X, 'TAUA', 9X, 'DFD', 10X, 'FD', 10X, 'FU', 8X, 'FNET', 32X, "
                    "'W', 7X, 'TAU', 1X, 'UNIT', /)");
    else
        text::write(out,
                    "(/, /, ' LEVEL', 5X, '  ALT', 7X, 'TAUA', 9X, 'DFD', 10X, 'FD', 10X, 'FU', 8X, 'FNET', 32X, "
                    "'W', 7X, 'TAU', 1X, 'UNIT', /)");
    const char* row = "(1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3)";
    for (int I = 1; I <= band.NLEV; ++I) {
        const double where = band.HAS_PRESSURE ? band.PRESSURE(I) : tab.ALT(I);
        // Slant optical depth recovered from the attenuation of the direct beam.
        const double TAUA = printable(sun.XMU0(I) * std::log(band.DFD(1) / band.DFD(I)));
        if (I < band.NLEV)
            text::write(out, row,
                        {I, where, TAUA, band.DFD(I), band.FD(I), band.FU(I), band.FNET(I), band.WSUM(I),
                         band.TAUSUM(I)});
        else
            text::write(out, row, {I, where, TAUA, band.DFD(I), band.FD(I), band.FU(I), band.FNET(I)});
    }
}

void write_azimuth_rows(text::Sink& out, const FixedTables& tab, const AzimuthTable& table, LineValues& values) {
    for (int J = 1; J <= NAZ; ++J) {
        values.clear();
        values.emplace_back(J);
        values.emplace_back(tab.PHIDEG(J));
        for (int k = 1; k <= NMU; ++k) values.emplace_back(table(J, k));
        text::write(out, "(2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3)", values);
    }
}

void write_intensity_tables(text::Sink& out, const Quadrature& q, const SolarGeometry& sun, const FixedTables& tab,
                            const CaseData& cs, const BandSums& band, LineValues& values) {
    for (int I = 1; I <= band.NLEV; ++I) {
        text::write(out,
                    "(/, /, /, 9X, 'INTENSITIES (WATTS/SQ.M./STERADIAN) USING', I3, ' FOURIER TERMS AT LEVEL ', I2, "
                    "/, 10X, 'OPTICAL DEPTH = ', F10.4, 5X, 'SOLAR ZENITH ANGLE =', F8.4, /, /, 10X, "
                    "'UPWARD INTENSITIES', /, /)",
                    {band.MMAX, I, cs.TAUC(I), sun.THETA0(I)});
        values.clear();
        for (int k = 1; k <= q.NMU; ++k) values.emplace_back(q.THMU(k));
        text::write(out, "(11X, 51F11.4, /)", values);
        write_azimuth_rows(out, tab, band.UPINT(I), values);
        text::write(out, "(/, /, 10X, 'DOWNWARD INTENSITIES', /, /)");
        write_azimuth_rows(out, tab, band.DNINT(I), values);
    }
}

}  // namespace

void enter_band(BandSums& band, double WAVLMIN, double WAVLMAX) {
    band.SAMEBAND = band.WLPREV == WAVLMIN;
    band.WLPREV = WAVLMIN;
    band.WLMAXPREV = WAVLMAX;
}

void add_case_to_band(const CaseRecord& c, BandSums& band) {
    if (!band.SAMEBAND) {
        band.SPHSUM = c.F0 * c.SPHALB;
        band.GEOSUM = c.F0 * c.GEOALB;
        band.F0SUM = c.F0;
    } else {
        band.SPHSUM += c.F0 * c.SPHALB;
        band.GEOSUM += c.F0 * c.GEOALB;
        band.F0SUM += c.F0;
    }
    for (int I = 1; I <= c.levels(); ++I) {
        const std::size_t i = static_cast<std::size_t>(I - 1);
        band.DFD(I) += c.DFD[i];
        band.FD(I) += c.FD[i];
        band.FU(I) += c.FU[i];
        band.FNET(I) += c.FNET[i];
        band.WSUM(I) += c.WL[i];
        band.TAUSUM(I) += c.TAUL[i];
        for (int J = 1; J <= NAZ; ++J)
            for (int k = 1; k <= NMU; ++k) {
                band.UPINT(I)(J, k) += c.UP[CaseRecord::index(I, J, k)];
                band.DNINT(I)(J, k) += c.DN[CaseRecord::index(I, J, k)];
            }
    }
    band.NLEV = c.levels();
    band.MMAX = c.MMAX;
    band.HAS_PRESSURE = !c.PRESSURE.empty();
    for (std::size_t i = 0; i < c.PRESSURE.size(); ++i) band.PRESSURE(static_cast<int>(i) + 1) = c.PRESSURE[i];
}

void write_band_report(text::Sink& alb, text::Sink& out, const Quadrature& q, const SolarGeometry& sun,
                       const FixedTables& tab, const CaseData& cs, const BandSums& band, LineValues& values) {
    write_albedos(alb, out, band);
    write_flux_table(out, sun, tab, band);
    write_intensity_tables(out, q, sun, tab, cs, band, values);
}

void reset_band(BandSums& band) {
    // Every level, not only those of the last case: a band whose cases
    // differ in their number of levels leaves nothing behind.
    band.DFD.fill(0.0);
    band.FD.fill(0.0);
    band.FU.fill(0.0);
    band.FNET.fill(0.0);
    band.WSUM.fill(0.0);
    band.TAUSUM.fill(0.0);
    for (int I = 1; I <= MAX_LEVELS; ++I) {
        band.UPINT(I).fill(0.0);
        band.DNINT(I).fill(0.0);
    }
}

}  // namespace rt::sky
