#!/usr/bin/env bash
# pelmora-cmd reaches the real system keyring. Run inside tests/servers/with-keyring.
set -uo pipefail
cmd=$1
failures=0
check() {
  local want=$1
  shift
  local got
  got=$("$cmd" "$@" 2>/dev/null | tail -n 1)
  if [ "$got" != "$want" ]; then
    echo "FAIL: pelmora-cmd $*: want $want, got $got"
    failures=$((failures + 1))
  fi
}
check 'false' mail_credential_has '{"reference":"runner-check"}'
check 'null' mail_credential_save '{"reference":"runner-check","secret":"s3cret ñ"}'
check 'true' mail_credential_has '{"reference":"runner-check"}'
# The secret is in the Secret Service itself, where another client sees it.
got=$(secret-tool lookup service Pelmora user account:runner-check 2>/dev/null)
[ "$got" = 's3cret ñ' ] || { echo "FAIL: secret-tool does not see the secret"; failures=$((failures + 1)); }
check 'null' mail_credential_delete '{"reference":"runner-check"}'
check 'false' mail_credential_has '{"reference":"runner-check"}'
[ "$failures" = 0 ] && echo "pelmora-cmd uses the system keyring"
exit "$failures"
