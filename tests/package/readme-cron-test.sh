#!/usr/bin/env bash
# Runs the README's nightly cron script as cron would (a bare environment,
# the C locale, no terminal) on a demo installation: with every company
# checked it reports the repeats it saved, and with the register gone it
# says the check could not do its job and fails.
#
#   readme-cron-test.sh SOURCE-DIR KONTROLA-CHECK DEMO-DATA-PROGRAM
set -uo pipefail

source=$1 program=$2 demo=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kontrola-cron.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home" "$work/var"
ln -s "$(readlink -f "$program")" "$work/bin/kontrola-check"
"$demo" "$work/demo" >/dev/null || { echo "FAIL: the demo installation could not be written" >&2; exit 1; }

# The script block of the section, its report kept in this test's folder.
awk '
    /^## / { inside = ($0 ~ /^## Nightly from cron/) }
    !inside { next }
    /^```/ { if (block) { if (text ~ /^#!\/bin\/sh/) { printf "%s", text; exit } block = 0 } else { block = 1; text = "" }; next }
    block { text = text $0 "\n" }
' "$source/README.md" | sed "s|/var/lib/kontrola/|$work/var/|" >"$work/nightly"
grep -q '^kontrola-check .*--all-companies --keep-going --format tsv' "$work/nightly" ||
    { echo "FAIL: the README's cron script does not run kontrola-check --all-companies --keep-going --format tsv" >&2; exit 1; }

failures=0
nightly() {
    env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" LOGNAME=cron SHELL=/bin/sh \
        KONTROLA_ENGINE_CONFIG="$work/demo/engine.ini" XDG_CONFIG_HOME="$work/demo/config" \
        sh "$work/nightly" </dev/null >"$work/mail" 2>&1
}

nightly
status=$?
lines=$(wc -l <"$work/var/repeats.tsv" 2>/dev/null || echo 0)
fields=$(awk -F '\t' 'NR == 1 { print NF }' "$work/var/repeats.tsv" 2>/dev/null)
if [ "$status" -eq 0 ] && [ "$lines" -gt 0 ] && [ "${fields:-0}" -ge 3 ] &&
    [ "$(cat "$work/mail")" = "Repeated subjects: $lines, listed in $work/var/repeats.tsv" ]; then
    echo "ok: every company checked: the mail names $lines repeats saved as TSV ($fields fields), status 0"
else
    echo "FAIL: every company checked: status $status, $lines lines of ${fields:-no} fields, mail:" >&2
    cat "$work/mail" >&2
    failures=$((failures + 1))
fi

# A dropped mount: the register is gone, and --all-companies makes it loud.
mv "$work/demo/c/Podjetje.DB" "$work/demo/c/Podjetje.DB.away"
nightly
status=$?
if [ "$status" -eq 2 ] && grep -q 'Podjetje.DB' "$work/mail" &&
    [ "$(tail -n 1 "$work/mail")" = "kontrola-check could not do its job (see above)" ]; then
    echo "ok: without the register the mail says why and the job fails (status 2)"
else
    echo "FAIL: without the register: status $status, mail:" >&2
    cat "$work/mail" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
