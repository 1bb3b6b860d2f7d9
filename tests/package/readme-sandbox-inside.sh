#!/usr/bin/env bash
# The inside of readme-sandbox-test.sh, run in its own mount namespace as
# root: it makes the overlays, then follows the README.
#
#   readme-sandbox-inside.sh SOURCE-DIR WORK
set -uo pipefail

source=$1 work=$2
readme="$source/README.md"
. "$(dirname "$0")/readme-blocks.sh"
failures=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}
show() { sed 's/^/    /' "$@" >&2; }

# --- The sandbox ------------------------------------------------------------
mkdir -p "$work/upper"
mount -t tmpfs kontrola-sandbox "$work/upper" || exit 1
for dir in etc usr var root home; do
    mkdir -p "$work/upper/$dir/data" "$work/upper/$dir/work"
    mount -t overlay kontrola-sandbox -o "lowerdir=/$dir,upperdir=$work/upper/$dir/data,workdir=$work/upper/$dir/work" "/$dir" ||
        { echo "skipped: no overlay file system for /$dir here"; exit 77; }
done
# A checkout under /tmp keeps its folder (the work folder lies beside its
# build): the top folder is bound again on the new /tmp.
keep=
case "$work" in /tmp/?*) rest=${work#/tmp/}; keep=/tmp/${rest%%/*} ;; esac
if [ -n "$keep" ]; then
    mkdir -p /root/.sandbox-kept && mount --bind "$keep" /root/.sandbox-kept || exit 1
fi
mount -t tmpfs -o mode=1777 kontrola-sandbox-tmp /tmp || exit 1
if [ -n "$keep" ]; then
    mkdir -p "$keep" && mount --bind /root/.sandbox-kept "$keep" || exit 1
fi
export DEBIAN_FRONTEND=noninteractive
unset KONTROLA_ENGINE_CONFIG XDG_CONFIG_HOME

# A machine with only the run set: the Firebird server package, which makes
# the user and group firebird, is not there; root opened a Firebird file first.
sed -i '/^firebird:/d' /etc/passwd /etc/group /etc/shadow /etc/gshadow
echo "CREATE DATABASE '$work/shared.fdb' USER 'SYSDBA' PASSWORD 'x';
CREATE TABLE SUBJEKT (NAZIV VARCHAR(60));
INSERT INTO SUBJEKT VALUES ('Mlin d.o.o.');
INSERT INTO SUBJEKT VALUES ('MLIN D.O.O.');
COMMIT;" | isql-fb -q >"$work/isql.log" 2>&1
chmod 666 "$work/shared.fdb"
printf '[alias Shared]\nTYPE = INTRBASE\nSERVER NAME = %s\nUSER NAME = SYSDBA\n' "$work/shared.fdb" >"$work/shared.ini"
chmod 644 "$work/shared.ini"
check "root's first Firebird file made the lock folder /tmp/firebird of the group root" \
    [ "$(stat -c %G /tmp/firebird 2>&1)" = root ]

# --- Install as a Debian package ----------------------------------------------
install_line=$(readme_block "$readme" "Install as a Debian package" 1 | grep '^apt-get install ')
check "the package section installs with apt-get install ($install_line)" [ -n "$install_line" ]
(cd "$work/checkout" && bash -c "$install_line") </dev/null >"$work/install.log" 2>&1
status=$?
check "the README's apt-get install installs the package (status $status)" \
    [ "$status" -eq 0 -a "$(dpkg-query -W -f '${Status}' kontrola 2>&1)" = "install ok installed" ]
[ "$status" -eq 0 ] || show "$work/install.log"
check "kontrola-check is /usr/bin/kontrola-check" [ "$(command -v kontrola-check)" = /usr/bin/kontrola-check ]

# --- Use it as yourself, not as root ------------------------------------------
adduser --disabled-password --gecos '' ana >/dev/null 2>&1 || fail "adduser ana failed"
as_ana() { runuser -l ana -c "$1"; }
as_ana "KONTROLA_ENGINE_CONFIG=$work/shared.ini kontrola-check --alias Shared --one-database" >"$work/run.out" 2>"$work/run.err"
status=$?
if [ "$status" -eq 2 ] && grep -q 'Permission denied' "$work/run.err" && grep -q '/tmp/firebird' "$work/run.err"; then
    ok "before the group, ana's check fails on /tmp/firebird, as the README says (status 2)"
else
    fail "before the group, ana's check: status $status"
    show "$work/run.out" "$work/run.err"
fi
readme_block "$readme" "Use it as yourself" 1 >"$work/group.sh"
check "the section has its commands for the user ana" grep -q 'adduser ana firebird' "$work/group.sh"
bash -e "$work/group.sh" >"$work/group.log" 2>&1
status=$?
check "the README's group commands run as root (status $status)" [ "$status" -eq 0 ]
[ "$status" -eq 0 ] || show "$work/group.log"
check "ana is a member of the group firebird" bash -c 'id -nG ana | grep -qw firebird'
check "the lock folder belongs to the group firebird" [ "$(stat -c %G /tmp/firebird 2>&1)" = firebird ]
as_ana "KONTROLA_ENGINE_CONFIG=$work/shared.ini kontrola-check --alias Shared --one-database" >"$work/run.out" 2>"$work/run.err"
status=$?
check "after logging in again, ana's check of the same file finds its repeat (status $status)" \
    [ "$status" -eq 1 -a "$(cat "$work/run.out")" = "Mlin d.o.o. <---> MLIN D.O.O." ]
[ "$status" -eq 1 ] || show "$work/run.err"

# --- Quick start, as ana --------------------------------------------------------
# A block with "$ " lines is a transcript: its commands run, its other lines
# are what they print.
n=1
: >"$work/quick-start.sh"
: >"$work/expected"
while block=$(readme_block "$readme" "Quick start" "$n") && [ -n "$block" ]; do
    if grep -q '^\$ ' <<<"$block"; then
        sed -n 's/^\$ //p' <<<"$block" >>"$work/quick-start.sh"
        grep -v '^\$ ' <<<"$block" >>"$work/expected"
    else
        printf '%s\n' "$block" >>"$work/quick-start.sh"
    fi
    n=$((n + 1))
done
chmod 644 "$work/quick-start.sh"
as_ana "bash $work/quick-start.sh" >"$work/run.out" 2>"$work/run.err"
status=$?
if [ "$status" -eq 0 ] && cmp -s "$work/expected" "$work/run.out" && [ ! -s "$work/run.err" ]; then
    ok "the Quick start, as ana with the installed package, prints what the README shows"
else
    fail "the Quick start as ana (status $status) printed:"
    show "$work/run.out" "$work/run.err"
fi

# --- Nightly ------------------------------------------------------------------
# The script's runs need a kontrola-check with -o; without it they are left
# out, and the rest of the set-up is still followed.
runs=true
if ! kontrola-check --help | grep -q -- '--output'; then
    runs=false
    echo "note: this kontrola-check has no -o/--output: the nightly script's runs are not tried"
fi
readme_block_starting "$readme" "Nightly" "adduser " >"$work/nightly-setup.sh"
check "the nightly section sets up the user zorvak and tries the script" \
    [ "$(tail -n 1 "$work/nightly-setup.sh")" = 'runuser -l zorvak -c kontrola-nightly' ]
$runs || sed -i '$d' "$work/nightly-setup.sh"
mkdir -p "$work/admin"
cp "$work/demo/engine.ini" "$work/admin/engine.ini"
(cd "$work/admin" && bash -e "$work/nightly-setup.sh") <<<'nightly secret' >"$work/setup.log" 2>&1
status=$?
report=/var/lib/kontrola/repeats.tsv
repeats=$( (wc -l <"$report") 2>/dev/null || echo 0)
if ! $runs; then
    check "the nightly set-up runs as root (status $status)" [ "$status" -eq 0 ]
    [ "$status" -eq 0 ] || show "$work/setup.log"
elif [ "$status" -eq 0 ] && [ "$repeats" -gt 0 ] && [ "$(tail -n 1 "$work/setup.log")" = "Repeated subjects: $repeats, listed in $report" ]; then
    ok "the nightly set-up runs as root, and its trial run reports $repeats repeats"
else
    fail "the nightly set-up: status $status, $repeats repeats"
    show "$work/setup.log"
fi
settings=/home/zorvak/.config/kontrola/settings.ini
check "zorvak's settings hold the password, mode 0600, zorvak's" \
    [ "$(cat "$settings" 2>&1)" = 'InterbasePassword="nightly secret"' -a "$(stat -c '%a %U' "$settings" 2>&1)" = "600 zorvak" ]
! $runs || check "the report is zorvak's" [ "$(stat -c %U "$report" 2>&1)" = zorvak ]
check "the installed script is executable by everyone" [ "$(stat -c %a /usr/local/bin/kontrola-nightly 2>&1)" = 755 ]

# cron: the README's copy, then the line run as cron runs it.
readme_block_starting "$readme" "Nightly" "cp /usr/share/doc/kontrola/examples/kontrola.cron" >"$work/cron.sh"
bash -e "$work/cron.sh" >"$work/cron.log" 2>&1
check "the cron file is copied as the README says" [ -f /etc/cron.d/kontrola ]
check "the README shows the cron file as shipped" \
    cmp -s <(readme_block_starting "$readme" "Nightly" "# /etc/cron.d/kontrola") /usr/share/doc/kontrola/examples/kontrola.cron
check "the cron file is root's, not writable by others, ends with a newline, and its name has no dot" \
    bash -c '[ "$(stat -c "%U %a" /etc/cron.d/kontrola)" = "root 644" ] && [ -z "$(tail -c 1 /etc/cron.d/kontrola)" ]'
entry=$(grep -v '^[[:space:]]*\(#\|$\)' /etc/cron.d/kontrola)
read -r minute hour day month weekday user command <<<"$entry"
check "the cron file has one entry: five time fields, a user and a command ($entry)" \
    bash -c '[ "$(wc -l <<<"$1")" -eq 1 ] && [[ "$2 $3 $4 $5 $6" =~ ^([0-9*/,-]+ ){4}[0-9*/,-]+$ ]] && getent passwd "$7" >/dev/null && [ -x "$8" ]' \
    _ "$entry" "$minute" "$hour" "$day" "$month" "$weekday" "$user" "$command"
rm -f "$report"
home=$(getent passwd "$user" | cut -d: -f6)
if $runs; then
    (cd "$home" && env -i SHELL=/bin/sh PATH=/usr/bin:/bin HOME="$home" LOGNAME="$user" \
        setpriv --reuid="$user" --regid="$user" --init-groups /bin/sh -c "$command") </dev/null >"$work/mail" 2>&1
    status=$?
    repeats=$( (wc -l <"$report") 2>/dev/null || echo 0)
    if [ "$status" -eq 0 ] && [ "$repeats" -gt 0 ] && [ "$(cat "$work/mail")" = "Repeated subjects: $repeats, listed in $report" ]; then
        ok "run as cron runs it, the entry mails the $repeats repeats of every company"
    else
        fail "run as cron runs it: status $status, $repeats repeats; mail:"
        show "$work/mail"
    fi
fi
rm -f /etc/cron.d/kontrola

# systemd: the README's commands, the units checked, the service run.
readme_block_starting "$readme" "Nightly" "cp /usr/share/doc/kontrola/examples/kontrola-nightly.service" >"$work/systemd.sh"
while IFS= read -r line; do
    bash -c "$line" >"$work/line.log" 2>&1
    status=$?
    if [ "$status" -eq 0 ]; then
        ok "as root: $line"
    elif [[ $line == systemctl* ]] && grep -q 'not been booted with systemd\|Failed to connect to bus' "$work/line.log"; then
        ok "as root: $line (its part for a running systemd left out: none runs here)"
    else
        fail "as root: $line (status $status)"
        show "$work/line.log"
    fi
done <"$work/systemd.sh"
for unit in service timer; do
    check "the README shows kontrola-nightly.$unit as shipped" \
        cmp -s <(readme_block_starting "$readme" "Nightly" "# /etc/systemd/system/kontrola-nightly.$unit") \
        /usr/share/doc/kontrola/examples/kontrola-nightly.$unit
done
check "the timer is enabled" [ "$(readlink /etc/systemd/system/timers.target.wants/kontrola-nightly.timer)" = /etc/systemd/system/kontrola-nightly.timer ]
systemd-analyze verify /etc/systemd/system/kontrola-nightly.service /etc/systemd/system/kontrola-nightly.timer >"$work/verify.log" 2>&1
status=$?
check "systemd-analyze verify accepts both units (status $status)" [ "$status" -eq 0 -a ! -s "$work/verify.log" ]
[ -s "$work/verify.log" ] && show "$work/verify.log"
unit_value() { sed -n "s/^$1=//p" "/etc/systemd/system/kontrola-nightly.$2" | tail -n 1; }
calendar=$(unit_value OnCalendar timer)
check "the timer runs at 05:30 every day ($calendar)" \
    bash -c 'systemd-analyze calendar "$1" 2>&1 | grep -q "Normalized form: \*-\*-\* 05:30:00"' _ "$calendar"
user=$(unit_value User service) state=$(unit_value StateDirectory service) exec=$(unit_value ExecStart service)
check "the service is a one-shot run of /usr/local/bin/kontrola-nightly as zorvak" \
    [ "$(unit_value Type service)" = oneshot -a "$user" = zorvak -a "$exec" = /usr/local/bin/kontrola-nightly ]
# As systemd starts it: StateDirectory= made for User= when missing, the
# user's groups, systemd's environment for a service with User=, in /.
rm -rf "/var/lib/$state"
install -d -o "$user" -g "$user" -m 755 "/var/lib/$state"
home=$(getent passwd "$user" | cut -d: -f6) shell=$(getent passwd "$user" | cut -d: -f7)
$runs && (cd / && env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" USER="$user" \
    LOGNAME="$user" SHELL="$shell" setpriv --reuid="$user" --regid="$user" --init-groups $exec) </dev/null >"$work/journal" 2>&1
status=$?
repeats=$( (wc -l <"$report") 2>/dev/null || echo 0)
if ! $runs; then
    :
elif [ "$status" -eq 0 ] && [ "$repeats" -gt 0 ] && [ "$(cat "$work/journal")" = "Repeated subjects: $repeats, listed in $report" ]; then
    ok "run as systemd runs the service, it journals the $repeats repeats (status 0)"
else
    fail "run as systemd runs the service: status $status, $repeats repeats; journal:"
    show "$work/journal"
fi

# --- Removal ------------------------------------------------------------------
remove=$(readme_block "$readme" Removal 1)
check "the removal starts with apt-get remove kontrola" [ "$remove" = "apt-get remove kontrola" ]
# apt-get asks before it removes; the answer is yes.
bash -c "$remove" <<<y >"$work/remove.log" 2>&1
status=$?
check "apt-get remove kontrola removes the package (status $status)" \
    bash -c '[ "$1" -eq 0 ] && ! dpkg-query -W kontrola >/dev/null 2>&1' _ "$status"
[ "$status" -eq 0 ] || show "$work/remove.log"
left=$(ls -d /usr/bin/kontrola /usr/bin/kontrola-check /usr/share/doc/kontrola /usr/share/man/man1/kontrola*.1.gz \
    /usr/share/bash-completion/completions/kontrola-check /usr/share/applications/kontrola.desktop \
    /usr/share/icons/hicolor/*/apps/kontrola.* 2>/dev/null | tr '\n' ' ')
check "nothing the package installed is left" [ -z "$left" ]
[ -z "$left" ] || echo "left: $left" >&2
quoted() { grep -o "\`$1[^\`]*\`" "$readme" | head -n 1 | tr -d '`'; }
dpkg --purge kontrola >"$work/purge.out" 2>&1
status=$?
said=$(quoted 'dpkg: warning: ignoring request')
check "after remove, dpkg --purge kontrola says what the README quotes ($said), status 0" \
    [ "$status" -eq 0 -a -n "$said" -a "$(cat "$work/purge.out")" = "$said" ]
apt-get purge kontrola <<<y >"$work/purge.out" 2>&1
status=$?
said=$(quoted 'E: Unable to locate')
check "after remove, apt-get purge kontrola says what the README quotes ($said), status 100" \
    bash -c '[ "$1" -eq 100 ] && [ -n "$2" ] && grep -qxF -- "$2" "$3"' _ "$status" "$said" "$work/purge.out"
[ "$status" -eq 100 ] || show "$work/purge.out"
check "each user's ~/.config/kontrola stays: ana's engine configuration, zorvak's password" \
    [ -f /home/ana/.config/kontrola/engine.ini -a -f /home/zorvak/.config/kontrola/settings.ini ]
# purge in place of remove.
(cd "$work/checkout" && bash -c "$install_line") </dev/null >"$work/install.log" 2>&1
apt-get purge kontrola <<<y >"$work/purge.out" 2>&1
status=$?
check "apt-get purge kontrola in place of remove removes it (status $status)" \
    bash -c '[ "$1" -eq 0 ] && ! dpkg-query -W kontrola >/dev/null 2>&1 && [ ! -e /usr/bin/kontrola-check ]' _ "$status"
# What stays and how it goes.
readme_block "$readme" Removal 2 >"$work/unset.sh"
while IFS= read -r line; do
    bash -c "$line" >"$work/line.log" 2>&1
    status=$?
    if [ "$status" -eq 0 ]; then
        ok "as root: $line"
    elif [[ $line == *systemctl* ]] && grep -q 'not been booted with systemd\|Failed to connect to bus' "$work/line.log"; then
        ok "as root: $line (its part for a running systemd left out: none runs here)"
    else
        fail "as root: $line (status $status)"
        show "$work/line.log"
    fi
done <"$work/unset.sh"
left=$(ls -d /usr/local/bin/kontrola-nightly /etc/cron.d/kontrola /etc/systemd/system/kontrola-nightly.* \
    /etc/systemd/system/timers.target.wants/kontrola-nightly.timer /var/lib/kontrola /home/zorvak 2>/dev/null | tr '\n' ' ')
check "the nightly set-up is gone" [ -z "$left" ]
[ -z "$left" ] || echo "left: $left" >&2
check "the user zorvak is gone" bash -c '! getent passwd zorvak >/dev/null'
as_ana 'rm -r ~/.config/kontrola' >"$work/run.out" 2>&1
check "ana removes her ~/.config/kontrola as the README says" [ ! -e /home/ana/.config/kontrola ]

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
