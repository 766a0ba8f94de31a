#!/usr/bin/env bash
# same_outputs.sh DIR_A DIR_B: checks that two working directories hold the
# same outputs of layerbuild and skyadd, byte for byte, with the date and time
# stamps aside (the title records of TAPE10I.DAT carry one in columns 109 to
# 126, the text reports one wherever a title or the date line is written).
# Files absent from both directories are skipped; one that only one of them
# has is a difference. Exit status 0 when everything agrees, 1 otherwise.
set -euo pipefail
a=$1
b=$2

# The record length and where a title's stamp lies, from the one definition
# of the database's layout.
LAYOUT=$(dirname "$0")/../../database/layer_database.hpp
layout_constant() {
    local value
    value=$(sed -nE "s/^inline constexpr std::size_t $1 = ([0-9]+);.*/\1/p" "$LAYOUT")
    [ -n "$value" ] || { echo "same_outputs.sh: no constant $1 in $LAYOUT" >&2; exit 2; }
    echo "$value"
}
RECORD=$(layout_constant RECORD_BYTES)
STAMP_AT=$(layout_constant TITLE_STAMP_AT)       # counted from 0
STAMP_LEN=$(layout_constant TITLE_STAMP_LENGTH)

status=0
differ() { echo "differs: $1"; status=1; }

# The database, compared in the stretches between the stamps of its title
# records (located through the record log tape10_rec_nos of DIR_A).
same_database() {
    local fa=$a/TAPE10I.DAT fb=$b/TAPE10I.DAT
    [ "$(stat -c %s "$fa")" = "$(stat -c %s "$fb")" ] || return 1
    local size from=0 rec
    size=$(stat -c %s "$fa")
    for rec in $(tr -d '\r' < "$a/tape10_rec_nos" | awk '$2 == "TITLE" { print $1 }'); do
        local stamp=$(( (rec - 1) * RECORD + STAMP_AT ))
        cmp -s -i "$from:$from" -n $(( stamp - from )) "$fa" "$fb" || return 1
        from=$(( stamp + STAMP_LEN ))
    done
    [ "$from" -ge "$size" ] || cmp -s -i "$from:$from" "$fa" "$fb"
}

# A text report with every dd-Mon-yy hh:mm:ss stamp blanked.
unstamped() {
    LC_ALL=C sed -E 's/[0-9]{2}-[A-Za-z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/<stamp>/g' "$1"
}

for f in TAPE10I.DAT TAPE10X.DAT tape10_rec_nos SINGLE.OUT 'TAU&W.wpd' INTENSI.OUT INTENSI.ALB model_done; do
    if [ ! -e "$a/$f" ] && [ ! -e "$b/$f" ]; then continue; fi
    if [ ! -e "$a/$f" ] || [ ! -e "$b/$f" ]; then differ "$f (only one of the two has it)"; continue; fi
    case $f in
        TAPE10I.DAT) same_database || differ "$f" ;;
        TAPE10X.DAT) cmp -s "$a/$f" "$b/$f" || differ "$f" ;;
        *) cmp -s <(unstamped "$a/$f") <(unstamped "$b/$f") || differ "$f" ;;
    esac
done
exit $status
