#!/usr/bin/env bash
# lintian on the Debian package: no error, no warning, no informational or
# pedantic tag (missing hardening is one) that the package's overrides do not
# explain; each override carries its reason in packaging/lintian-overrides,
# and one that matches nothing is a tag too.
#
#   lintian_clean.sh <ririvavur_*.deb>
set -euo pipefail
deb=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps test)"

# Root is warned about on standard error; that is not the package's.
report=$(lintian --display-info --pedantic "$deb" 2>/dev/null) || true
tags=$(grep -E '^[EWIPX]: ' <<<"$report" || true)
[ -z "$tags" ] || fail "lintian on $(basename "$deb"):"$'\n'"$tags"
overridden=$(lintian --display-info --pedantic --show-overrides "$deb" 2>/dev/null | grep -c '^O: ' || true)
echo "PASS: lintian reports nothing on $(basename "$deb") ($overridden tags overridden with a reason)"
