#!/usr/bin/env bash
# The man page as man shows it: without a warning in a UTF-8 locale and in the
# C locale, where man formats for ASCII and every Japanese name gives way to its
# English meaning instead of leaving a gap.
#
#   manpage_test.sh PAGE
set -uo pipefail
page=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for locale in C.UTF-8 C; do
    out=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>"${TMPDIR:-/tmp}/manpage-err.$$")
    err=$(cat "${TMPDIR:-/tmp}/manpage-err.$$"); rm -f "${TMPDIR:-/tmp}/manpage-err.$$"
    [[ -z $err ]] || fail "man in $locale warns: $err"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS PRINTING "EXIT STATUS" FILES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$out" || fail "no $section in $locale"
    done
    grep -q '()' <<<"$out" && fail "an empty pair of brackets in $locale: $(grep '()' <<<"$out")"
    if [[ $locale == C ]]; then
        grep -q 'Exit on the main' <<<"$out" || fail "the C locale lost the exit button: $out"
        LC_ALL=C grep -qP '[^\x00-\x7f]' <<<"$out" && fail "non-ASCII output in the C locale"
    else
        grep -q '終了 (Exit)' <<<"$out" || fail "no 終了 (Exit) in $locale"
        grep -q 'ヴェルモ (Velmo)' <<<"$out" || fail "no ヴェルモ (Velmo) in $locale"
    fi
    echo "ok   $locale: every section, no warning"
done
echo "passed"
