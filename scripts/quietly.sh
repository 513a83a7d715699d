# Sourced by the scripts that build: quietly CMD... runs a build step and
# shows its output only when it fails, then ends the script.
quietly() {
  local log
  log="$(mktemp)"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "$(basename "$0"): failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}
