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

# A watcher still running at the answer is stopped while the runner's shell is there:
# its "stopped" event comes out before the program ends, and no sanitizer reports a
# use of the shell after main. Nothing listens on the port, so it waits to reconnect.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
check 'null' mail_credential_save '{"reference":"watch-check","secret":"s"}'
for round in 1 2 3; do
  err=$(mktemp)
  out=$(PELMORA_TEST_LINGER_MS=300 "$cmd" mail_watch_start \
    '{"accountId":"acc-w","server":{"host":"127.0.0.1","port":'"$port"',"security":"none"},"username":"u","reference":"watch-check"}' \
    2>"$err")
  rc=$?
  if [ "$rc" != 0 ] || ! printf '%s\n' "$out" | grep -q '"accountId":"acc-w".*"state":"stopped"' \
    || grep -q 'AddressSanitizer\|runtime error:' "$err"; then
    echo "FAIL: a watcher left running at the answer (round $round, exit $rc)"
    printf '%s\n' "$out" | tail -n 4
    tail -n 20 "$err"
    failures=$((failures + 1))
  fi
  rm -f "$err"
done
check 'null' mail_credential_delete '{"reference":"watch-check"}'

[ "$failures" = 0 ] && echo "pelmora-cmd uses the system keyring"
exit "$failures"
