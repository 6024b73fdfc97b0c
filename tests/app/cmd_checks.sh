# Sourced by the pelmora-cmd scripts (after setting `cmd`): throw-away XDG folders, a count
# of failures, `fail` and `expect`.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data
mkdir -p "$HOME"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect STATUS EXPECTED-LAST-LINE NAME [ARGS]
expect() {
  local status=$1 want=$2
  shift 2
  local got rc
  got=$("$cmd" "$@" 2>&1)
  rc=$?
  if [ "$rc" != "$status" ] || [ "$(printf '%s\n' "$got" | tail -n 1)" != "$want" ]; then
    fail "pelmora-cmd $*"
    echo "  want ($status): $want"
    echo "  got  ($rc): $got"
  fi
}
