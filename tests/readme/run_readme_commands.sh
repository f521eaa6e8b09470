#!/usr/bin/env bash
# Runs the commands of a Markdown file's fenced blocks, so that the README cannot drift from the
# program: every line of a ```sh block, every "$ command" of a ```console block (whose output must
# then be exactly the lines that follow it, standard error included), each from ROOT with PROGRAM
# first on PATH, in a temporary HOME, with no controlling terminal and stdin from /dev/null.
# A sh line runs under `bash -e -o pipefail` and a console line under `bash -o pipefail`
# (so `command; echo $?` can show a status); either must end with status 0.
# An HTML comment on the line just before a block marks it (see readme_blocks.awk):
#   <!-- not run by the README test: REASON -->            not run, the reason printed
#   <!-- the README test runs this in a terminal: wait for "TEXT", type KEY..., ... -->
#       each line runs in an 80x25 tmux pane; each step waits for TEXT on the screen or types
#       tmux key names, one send-keys each; the command must then end with status 0.
# Fails when any command fails, when the file breaks the conventions, when no command ran, or when
# the commands changed the git status of ROOT (they may write only in ignored build directories).
# Usage: run_readme_commands.sh MARKDOWN-FILE ROOT PROGRAM
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 MARKDOWN-FILE ROOT PROGRAM" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
markdown=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
program=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
name=$(basename "$markdown")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-readme-XXXXXX")
socket="kestrun-readme-$$"

# The README installs into ~/.local, here the temporary HOME, and leaves the list of what it
# installed where a user's own install keeps its list, which the README's uninstall command reads:
# a user's list is put back afterwards.
preserved=(build/release/install_manifest.txt)
for file in "${preserved[@]}"; do
  if [ -f "$root/$file" ]; then
    mkdir -p "$scratch/preserved/$(dirname "$file")" && cp -p "$root/$file" "$scratch/preserved/$file"
  fi
done
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1
  for file in "${preserved[@]}"; do
    if [ -f "$scratch/preserved/$file" ]; then cp -p "$scratch/preserved/$file" "$root/$file"; else rm -f "$root/$file"; fi
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Only the program itself goes first on PATH, not the rest of its build directory.
mkdir -p "$scratch/home" "$scratch/bin" "$scratch/tmp"
ln -s "$program" "$scratch/bin/kestrun"
export HOME="$scratch/home" PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp"
export LC_ALL=C.UTF-8 MANWIDTH=80 PAGER=cat MANPAGER=cat
# The README's build takes 4 jobs here, beside the other tests, where a user's takes the build
# tool's default; it builds the same either way.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
unset XDG_DATA_HOME XDG_DATA_DIRS XDG_CONFIG_HOME XDG_CACHE_HOME TMUX

ran=0 failed=0 skipped=0
git_status() { git -C "$root" status --porcelain 2>/dev/null; }
status_before=$(git_status)

fail() {
  echo "FAILED $name:$1: $2"
  failed=$((failed + 1))
}

# show_output FILE: the output of a failed command, its last 40 lines.
show_output() {
  [ -s "$1" ] || { echo "   (no output)"; return; }
  tail -n 40 "$1" | sed 's/^/   | /'
}

# run_plain LINE TEXT KIND EXPECTED-FILE
run_plain() {
  local line=$1 text=$2 kind=$3 expected=$4 output="$scratch/output" errexit=-e
  [ "$kind" = console ] && errexit=+e
  ran=$((ran + 1))
  (cd "$root" && setsid -w timeout 120 bash "$errexit" -o pipefail -c "$text" </dev/null >"$output" 2>&1)
  local status=$?
  if [ "$status" -ne 0 ]; then
    fail "$line" "\`$text\` ended with status $status"
    show_output "$output"
  elif [ "$kind" = console ] && ! cmp -s "$expected" "$output"; then
    fail "$line" "\`$text\` printed other output (- expected, + printed):"
    diff -u "$expected" "$output" | tail -n +3 | head -n 60 | sed 's/^/   /'
  else
    echo "ok $name:$line: $text"
  fi
}

pane_text() { tmux -L "$socket" capture-pane -p -t readme 2>/dev/null; }
# The pane's shell writes the command's status to a file: tmux itself at times leaves a pane's
# ended process unreaped, and then never learns its status.
command_ended() { [ -s "$scratch/status" ]; }

# wait_until SECONDS CONDITION...: polls the condition every 0.1 s.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
pane_shows() { pane_text | grep -qF -- "$1"; }

# run_in_terminal LINE TEXT STEPS
run_in_terminal() {
  local line=$1 text=$2 steps=$3 step
  ran=$((ran + 1))
  printf 'cd %q || exit 1\nset -e -o pipefail\n%s\n' "$root" "$text" >"$scratch/command.sh"
  echo 'set-option -g remain-on-exit on' >"$scratch/tmux.conf"
  tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -f "$scratch/status"
  if ! tmux -L "$socket" -f "$scratch/tmux.conf" new-session -d -s readme -x 80 -y 25 \
    "bash $(printf %q "$scratch/command.sh"); echo \$? >$(printf %q "$scratch/status")"; then
    fail "$line" "tmux could not start \`$text\`"
    return
  fi
  local problem=""
  while [ -n "$steps" ] && [ -z "$problem" ]; do
    if [[ $steps =~ ^wait\ for\ \"([^\"]*)\"[[:space:]]*,?[[:space:]]*(.*)$ ]]; then
      step=${BASH_REMATCH[1]}
      steps=${BASH_REMATCH[2]}
      wait_until 60 pane_shows "$step" || problem="\"$step\" did not appear within 60 s"
    elif [[ $steps =~ ^type\ ([^,]+),?[[:space:]]*(.*)$ ]]; then
      steps=${BASH_REMATCH[2]}
      for step in ${BASH_REMATCH[1]}; do
        command_ended && { problem="the command ended before \"$step\" was typed"; break; }
        tmux -L "$socket" send-keys -t readme "$step" || problem="tmux could not type \"$step\""
      done
    else
      problem="a step not understood: $steps"
    fi
  done
  [ -n "$problem" ] || wait_until 60 command_ended || problem="the command did not end within 60 s of the last step"
  local status
  status=$(cat "$scratch/status" 2>/dev/null)
  [ -n "$problem" ] || [ "$status" = 0 ] || problem="\`$text\` ended with status $status"
  if [ -n "$problem" ]; then
    fail "$line" "in a terminal: $problem; the screen:"
    pane_text | sed -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/^/   | /' | tail -n 25
  else
    echo "ok $name:$line: $text (in a terminal)"
  fi
  tmux -L "$socket" kill-server >/dev/null 2>&1
}

# The last console command waits for the output lines that follow it.
pending_line="" pending_text="" pending_kind=""
flush() {
  [ -n "$pending_line" ] || return 0
  run_plain "$pending_line" "$pending_text" "$pending_kind" "$scratch/expected"
  pending_line=""
}

block_how="" block_kind="" block_steps=""
while IFS=$'\037' read -r -u 3 record a b c d; do
  case $record in
    ERROR) fail "$a" "$b" ;;
    BLOCK)
      block_kind=$b block_how=$c block_steps=$d
      if [ "$block_how" = skip ]; then
        skipped=$((skipped + 1))
        echo "not run $name:$a: $d"
      fi
      ;;
    CMD)
      flush
      [ "$block_how" = skip ] && continue
      if [ "$block_how" = terminal ]; then
        run_in_terminal "$a" "$b" "$block_steps"
      else
        pending_line=$a pending_text=$b pending_kind=$block_kind
        : >"$scratch/expected"
      fi
      ;;
    OUT) [ -n "$pending_line" ] && printf '%s\n' "$a" >>"$scratch/expected" ;;
    END) flush ;;
  esac
done 3< <(awk -f "$here/readme_blocks.awk" "$markdown")
flush

status_after=$(git_status)
if [ "$status_before" != "$status_after" ]; then
  fail "-" "the commands changed the source tree's git status:"
  diff <(echo "$status_before") <(echo "$status_after") | grep '^[<>]' | sed 's/^/   /'
fi
[ "$ran" -gt 0 ] || fail "-" "no command was run"
echo "$name: $ran commands run, $failed failed, $skipped blocks not run"
[ "$failed" -eq 0 ]
