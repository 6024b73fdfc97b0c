#!/usr/bin/env bash
# The file commands through pelmora-cmd (real dispatcher, argument readers and XDG
# folders): cache, backups, export, import with its progress event, scan refusals.
set -uo pipefail
cmd=$1
. "$(dirname "$0")/../app/cmd_checks.sh"
unset PELMORA_TEST_PICK_FILES PELMORA_TEST_PICK_SAVE PELMORA_TEST_PICK_FOLDER
data=$XDG_DATA_HOME/app.pelmora.desktop

cache=$data/attachments
expect 0 "\"$cache/imapacc-1INBOX742-foto.png\"" attachment_cache_write \
  '{"id":"imap:acc-1:INBOX:7:42","name":"foto.png","data":"aG9sYQ=="}'
[ "$(stat -c %a "$cache")" = 700 ] || fail "cache folder mode $(stat -c %a "$cache")"
[ "$(stat -c %a "$cache/imapacc-1INBOX742-foto.png")" = 600 ] || fail "cache file mode"
expect 0 '"aG9sYQ=="' attachment_cache_read '{"id":"imap:acc-1:INBOX:7:42","name":"foto.png"}'
expect 0 '{"files":1,"bytes":4}' attachment_cache_stats
expect 1 'ERR invalid args `data` for command `attachment_cache_write`: invalid type: integer `5`, expected a string' \
  attachment_cache_write '{"id":"a","name":"b","data":5}'
expect 1 'ERR missing: el archivo no está en la caché' attachment_open '{"id":"x","name":"nada.pdf"}'
expect 0 'null' attachment_cache_clear
expect 0 '{"files":0,"bytes":0}' attachment_cache_stats

expect 0 "\"$data/backups/x.json\"" backup_write '{"name":"../x.json","data":"{}"}'
expect 0 'null' backup_write_to '{"name":"a.json","data":"{}","title":"Elegir"}'
PELMORA_TEST_PICK_FOLDER=$root/picked expect 0 "\"$root/picked/a.json\"" backup_write_to \
  '{"name":"a.json","data":"{}","title":"Elegir"}'

msg='{"from":{"name":"Ana","email":"ana@example.com"},"to":[{"email":"bea@example.com"}],"cc":[],"bcc":[],"replyTo":[],"subject":"Hola","date":"2024-03-05T09:07:02Z","text":"Hola\nFrom Rosario","attachments":[]}'
expect 1 'ERR formato desconocido: MBOX' mail_export_write "{\"name\":\"x\",\"format\":\"MBOX\",\"messages\":[$msg]}"
expect 0 "\"$data/exports/junio.mbox\"" mail_export_write \
  "{\"name\":\"Buzón 2024/junio\",\"format\":\"mbox\",\"messages\":[$msg,$msg]}"
head -c 47 "$data/exports/junio.mbox" | grep -q '^From ana@example.com Tue Mar 05 09:07:02 2024' || fail "mbox separator"

# Import the export back: one FileImport, the progress event at the end.
out=$(PELMORA_TEST_PICK_FILES="$data/exports/junio.mbox" "$cmd" mail_import_pick 2>&1)
printf '%s\n' "$out" | grep -q '"event":"mail://import-progress"' || fail "no progress event: $out"
printf '%s\n' "$out" | tail -n 1 | grep -q '"file":"junio.mbox"' || fail "import answer: $out"
printf '%s\n' "$out" | tail -n 1 | grep -q '"problem":null' || fail "import problem: $out"
expect 0 '[]' mail_import_pick

expect 1 'ERR el adjunto no tiene bytes que revisar' scan_attachment '{"name":"a","data":"","remote":false,"apiUrl":null}'

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "pelmora-cmd file commands: all passed"
