#!/usr/bin/env bash
# pelmora-cmd and pelmora-sql-bridge from the outside, in throw-away XDG folders.
set -uo pipefail
cmd=$1
bridge=$2
. "$(dirname "$0")/cmd_checks.sh"

lock=$XDG_DATA_HOME/app.pelmora.desktop/lock.json
expect 0 'null' lock_read
expect 0 'null' lock_read '{}'
expect 0 'null' lock_write '{"record":"{\"version\":1}"}'
[ "$(stat -c %a "$lock")" = 600 ] || fail "lock.json mode $(stat -c %a "$lock")"
[ "$(stat -c %a "$XDG_DATA_HOME/app.pelmora.desktop")" = 700 ] || fail "data folder mode"
expect 0 '"{\"version\":1}"' lock_read
expect 1 'ERR invalid args `record` for command `lock_write`: invalid type: integer `5`, expected a string' \
  lock_write '{"record":5}'
expect 0 'null' lock_write '{"record":null}'
[ ! -e "$lock" ] || fail "lock.json still there"
expect 0 'null' lock_read
expect 1 'ERR Command Lock_read not found' Lock_read
expect 1 'ERR Command lock-read not found' lock-read '{}'
# An asynchronous command answers its argument failure from its task.
expect 1 'ERR invalid args `server` for command `mail_imap_folders`: command mail_imap_folders missing required key server' \
  mail_imap_folders '{}'
"$cmd" lock_read '{not json' >/dev/null 2>&1
[ $? = 2 ] || fail "bad JSON must exit 2"

# The SQL bridge: one reply line per request line, against the real file.
replies=$(printf '%s\n' \
  '{"verb":"load","args":{"db":"sqlite:pelmora.db"}}' \
  '{"verb":"execute","args":{"db":"sqlite:pelmora.db","query":"CREATE TABLE t (a, b)","values":[]}}' \
  '{"id":7,"verb":"batch","args":{"db":"sqlite:pelmora.db","statements":[{"query":"INSERT INTO t VALUES ($1, $2)","values":[1,"uno"]},{"query":"INSERT INTO t VALUES (?, ?)","values":[2,"dos"]}]}}' \
  '{"verb":"select","args":{"db":"sqlite:pelmora.db","query":"SELECT a, b FROM t ORDER BY a","values":[]}}' \
  '{"verb":"load","args":{"db":"sqlite:other.db"}}' \
  'not json' \
  '{"verb":"close","args":{"db":"sqlite:pelmora.db"}}' | "$bridge")
want=$(printf '%s\n' \
  '{"ok":true,"value":"sqlite:pelmora.db"}' \
  '{"ok":true,"value":{"rowsAffected":0,"lastInsertId":0}}' \
  '{"ok":true,"value":[{"rowsAffected":1,"lastInsertId":1},{"rowsAffected":1,"lastInsertId":2}],"id":7}' \
  '{"ok":true,"value":[{"a":1,"b":"uno"},{"a":2,"b":"dos"}]}' \
  '{"ok":false,"error":"base de datos no admitida: sqlite:other.db"}')
if [ "$(printf '%s\n' "$replies" | head -n 5)" != "$want" ] || [ "$(printf '%s\n' "$replies" | wc -l)" != 7 ] \
  || [ "$(printf '%s\n' "$replies" | tail -n 1)" != '{"ok":true,"value":true}' ]; then
  fail "sql bridge"
  printf '%s\n' "$replies"
fi
[ "$(stat -c %a "$XDG_CONFIG_HOME/app.pelmora.desktop/pelmora.db")" = 600 ] || fail "pelmora.db mode"

[ "$failures" = 0 ] && echo "all pelmora-cmd checks passed"
exit "$failures"
