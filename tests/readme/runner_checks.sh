#!/usr/bin/env bash
# Checks run_readme_commands.sh on small Markdown files: what it must pass, and each way a README
# can break that it must catch, with the line it names.
# Usage: runner_checks.sh PROGRAM
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-readme-checks-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0 checks=0

# A source root of its own, under git, so that a change to it shows in its status.
root="$scratch/root"
mkdir -p "$root"
git -C "$root" init -q
echo "build/" >"$root/.gitignore"

# check NAME EXPECTED-STATUS (pass or fail) TEXT-THE-OUTPUT-MUST-HOLD < MARKDOWN
check() {
  local name=$1 expected=$2 needle=$3 status verdict
  checks=$((checks + 1))
  cat >"$root/README.md"
  bash "$here/run_readme_commands.sh" "$root/README.md" "$root" "$program" >"$scratch/output" 2>&1
  status=$?
  verdict=pass
  [ "$status" -eq 0 ] || verdict=fail
  if [ "$verdict" != "$expected" ] || ! grep -qF -- "$needle" "$scratch/output"; then
    echo "FAILED $name: expected to $expected, showing \"$needle\"; it did $verdict (status $status):"
    sed 's/^/   | /' "$scratch/output"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

check "commands that hold run, and a block marked not run stays unrun" pass \
  "README.md: 6 commands run, 0 failed, 1 blocks not run" <<'EOF'
Text, then a sh block; comments and blank lines in it are not commands.

```sh
# a comment
true

test -d . && \
  true
```

A console block compares each command's output, standard error included, exactly.

```console
$ printf 'two\nlines\n'
two
lines
$ echo to stderr >&2; echo status $?
to stderr
status 0
$ true
```

```text
false
```

<!-- not run by the README test: it fails on purpose -->
```sh
false
```

<!-- the README test runs this in a terminal: wait for "ready?", type y e s Enter, wait for "yes", type q -->
```sh
echo 'ready?'; read -r answer; echo "$answer"; read -r -n 1 key; [ "$answer$key" = yesq ]
```
EOF

check "the environment: the root as working directory, the program first on PATH, a temporary HOME" \
  pass "README.md: 3 commands run, 0 failed" <<EOF
\`\`\`console
\$ pwd
$root
\$ readlink "\$(command -v kestrun)"
$program
\$ case \$HOME in */kestrun-readme-*/home) echo temporary;; *) echo "\$HOME";; esac
temporary
\`\`\`
EOF

check "a failing command" fail 'FAILED README.md:3: `ls /nonexistent-directory` ended with status 2' <<'EOF'
Two lines down:
```sh
ls /nonexistent-directory
```
EOF

check "every part of a sh line must hold" fail 'FAILED README.md:2: `false; true` ended with status 1' <<'EOF'
```sh
false; true
```
EOF

check "console output that differs" fail "+printed" <<'EOF'
```console
$ echo printed
expected
```
EOF

check "console output that lacks a line" fail "-second" <<'EOF'
```console
$ echo first
first
second
```
EOF

check "a block marked without a reason" fail "FAILED README.md:1: a block not run must say why" <<'EOF'
<!-- not run by the README test: -->
```sh
true
```
EOF

check "a marker away from its block" fail "not directly before a fenced block" <<'EOF'
<!-- not run by the README test: a blank line follows -->

```sh
true
```
EOF

check "a marker misspelt" fail "a README test comment not understood" <<'EOF'
<!-- not ran by the README test: typo -->
```sh
true
```
EOF

check "a fence of another kind" fail 'not "bash"' <<'EOF'
```bash
true
```
EOF

check "an indented code block" fail "FAILED README.md:3: an indented code block" <<'EOF'
Commands:

    tools/run.sh
EOF

check "a README without commands" fail "no command was run" <<'EOF'
Only text.
EOF

check "a command that changes the source tree" fail "changed the source tree's git status" <<'EOF'
```sh
touch made-by-a-readme-command
```
EOF
rm -f "$root/made-by-a-readme-command"

check "a command in a terminal that fails" fail "ended with status 3" <<'EOF'
<!-- the README test runs this in a terminal: wait for "here", type Enter -->
```sh
echo here; read -r; exit 3
```
EOF

check "a terminal step not understood" fail "a step not understood: press Enter" <<'EOF'
<!-- the README test runs this in a terminal: press Enter -->
```sh
read -r
```
EOF

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
