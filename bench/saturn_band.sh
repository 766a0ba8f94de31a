#!/usr/bin/env bash
# bench/saturn_band.sh [CASES] [FOLDER]
#
# Writes the case folder of a spectrum (namlist.int, THETAS_LAYER.DAT,
# atmos.new) into FOLDER (default: the working folder): Saturn's 0.727 µm
# methane band at CASES wavelengths (default 1000), each case its own band,
# through thirty layers with 16 Fourier terms. The first group gives the whole
# atmosphere; every later group only its wavelength and methane absorption,
# as a spectrum of the same atmosphere does, so that the work that depends
# only on the phase functions is the same in every case.
#
# The atmosphere: H2-He gas with a methane mole fraction of 4.5e-3 in 26 gas
# layers down to 300 mbar (pressure levels growing as the square of the layer
# number, finer at the top), then a cloud deck from 300 to 1000 mbar in four
# layers of optical depth 4 with a double Henyey-Greenstein phase function
# (0.95 on g = 0.7, 0.05 on g = -0.3), albedo 0.995, over a black ground.
# The methane absorption per km-amagat is a band of Gaussian shape around
# 0.727 µm (2.6 at its centre over a continuum of 0.03, 6 nm wide) with a
# line structure of 0.8 nm period and 40 % depth on top.
set -euo pipefail
cases=${1:-1000}
folder=${2:-.}
[[ $cases =~ ^[1-9][0-9]*$ ]] || { echo "CASES must be a positive whole number, not '$cases'" >&2; exit 2; }
mkdir -p "$folder"
gas_layers=26
cloud_layers=4

awk -v n="$cases" -v gas="$gas_layers" -v cloud="$cloud_layers" 'BEGIN {
    ORS = "\n"
    first = 0.700; last = 0.760
    step = (n > 1) ? (last - first) / (n - 1) : 0
    half = (n > 1) ? step / 2 : 0.0005
    print "! Saturn: the 0.727 um methane band at " n " wavelengths, one band each (bench/saturn_band.sh)"
    print "&PFUNCS"
    print " TITLE = \x27Saturn methane band, " gas + cloud " layers, " n " wavelengths\x27,"
    print " PLANET = \x27SATURN\x27, LAT = 0.0, NCOEFS = 16, F0 = 1.0,"
    # Pressure thicknesses (mbar): levels 300 (k / gas)^2 down to 300 mbar, then the cloud.
    line = " DELTAP ="; above = 0
    for (k = 1; k <= gas; ++k) {
        level = 300.0 * (k / gas) ^ 2
        line = line sprintf(" %.4f,", level - above); above = level
        if (k % 8 == 0) { print line; line = "  " }
    }
    line = line sprintf(" %d*%.4f,", cloud, 700.0 / cloud)
    print line
    for (k = 1; k <= gas + cloud; ++k) printf " MRABSORB(1,%d) = 4.5E-3,%s", k, (k % 4 == 0 || k == gas + cloud) ? ORS : ""
    c = gas + 1
    printf " TAUHG(%d) = %d*4.0, WP(%d) = %d*0.995, F1(%d) = %d*0.95, G1(%d) = %d*0.7, G2(%d) = %d*-0.3,%s",
        c, cloud, c, cloud, c, cloud, c, cloud, c, cloud, ORS
    printf " SPABND(%d) = -1, GR = 0.0,%s", gas + cloud + 1, ORS
    for (i = 0; i < n; ++i) {
        w = first + i * step
        x = (w - 0.727) / 0.006
        k = (0.03 + 2.6 * exp(-x * x)) * (1 + 0.4 * sin(2 * 3.14159265358979 * w / 0.0008))
        head = (i == 0) ? "" : "&PFUNCS"
        printf "%s WAVL = %.6f, WAVLMIN = %.6f, WAVLMAX = %.6f, ABSCOEF(1) = %.5f /%s",
            head, w, w - half, w + half, k, ORS
    }
}' >"$folder/namlist.int"

# The sun at 60 degrees at every level of the 31 (and the unused 32nd).
for ((k = 1; k <= 32; ++k)); do printf '60.0\n'; done >"$folder/THETAS_LAYER.DAT"
printf '%s\n' \
    "Saturn methane band spectrum: H2-He gas with methane (mole fraction 4.5e-3) in" \
    "26 layers down to 300 mbar, a cloud deck of optical depth 16 from 300 to 1000" \
    "mbar in four layers, black ground; $cases wavelengths from 0.700 to 0.760 um." >"$folder/atmos.new"
