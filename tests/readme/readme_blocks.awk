# Reads a Markdown file and writes what the README test runs, one record a line, fields separated
# by the unit separator (\037):
#   BLOCK line kind how argument   a fenced block opens; kind sh or console; how run, skip or
#                                  terminal; argument the reason (skip) or the steps (terminal)
#   CMD line text                  a command: a line of a sh block, a "$ " line of a console block
#                                  (a line ending in a backslash is joined with the next)
#   OUT text                       a line of the output expected of the last console command
#   END line                       the block closes
#   ERROR line message             the file breaks the conventions below
# Every fence names its kind: sh (each line is run), console ("$ command" lines, each followed by
# the output it must print), text (shown, never run). An HTML comment on the line just before a
# sh or console fence changes how it runs:
#   <!-- not run by the README test: REASON -->
#   <!-- the README test runs this in a terminal: wait for "TEXT", type KEY..., ... -->
# Indented code blocks are refused, so that no command block escapes the test.
BEGIN { FS = "\n"; S = "\037" }

function emit(record) { print record }
function error(line, message) { emit("ERROR" S line S message) }

# A command line, once any backslash continuation has ended.
function command(line, text) {
  if (pending != "") { text = pending " " text; line = pending_line; pending = "" }
  if (text ~ /\\$/) { pending = substr(text, 1, length(text) - 1); pending_line = line; return }
  emit("CMD" S line S text)
}

{
  line = $0
  if (in_fence) {
    if (line ~ /^```[ \t]*$/) {
      if (pending != "") error(pending_line, "a command continues past the end of its block")
      pending = ""
      if (kind == "console" && !commands) error(fence_line, "a console block without a \"$ \" command line")
      if (kind != "text") emit("END" S NR)
      in_fence = 0
    } else if (kind == "sh") {
      body = line
      sub(/^[ \t]+/, "", body)
      if (pending != "") command(NR, body)
      else if (body != "" && body !~ /^#/) command(NR, body)
    } else if (kind == "console") {
      if (line ~ /^\$ /) { command(NR, substr(line, 3)); commands++ }
      else if (pending != "") command(NR, line)
      else if (!commands) error(NR, "console output before the first \"$ \" command line")
      else emit("OUT" S line)
    }
    previous_blank = 0
    marker = ""
    next
  }

  if (line ~ /^```/) {
    kind = substr(line, 4)
    sub(/[ \t]+$/, "", kind)
    if (kind != "sh" && kind != "console" && kind != "text") {
      error(NR, "a fence must name sh (run), console (run and compared) or text (not run), not \"" kind "\"")
      kind = "text"
    }
    in_fence = 1
    fence_line = NR
    commands = 0
    how = "run"; argument = ""
    if (marker != "") {
      if (kind == "text") error(marker_line, "a README test comment before a text block, which is never run")
      else if (marker ~ /^<!-- not run by the README test:/) {
        how = "skip"
        argument = marker
        sub(/^<!-- not run by the README test:[ \t]*/, "", argument)
        sub(/[ \t]*-->$/, "", argument)
        if (argument == "") error(marker_line, "a block not run must say why")
      } else if (marker ~ /^<!-- the README test runs this in a terminal:/) {
        how = "terminal"
        argument = marker
        sub(/^<!-- the README test runs this in a terminal:[ \t]*/, "", argument)
        sub(/[ \t]*-->$/, "", argument)
        if (kind != "sh") error(marker_line, "only a sh block runs in a terminal")
      } else {
        error(marker_line, "a README test comment not understood: " marker)
      }
    }
    if (kind != "text") emit("BLOCK" S NR S kind S how S argument)
    marker = ""
    previous_blank = 0
    next
  }

  if (marker != "") error(marker_line, "a README test comment not directly before a fenced block")
  marker = ""
  if (line ~ /^<!--.*README test.*-->[ \t]*$/) { marker = line; sub(/[ \t]+$/, "", marker); marker_line = NR }
  else if (line ~ /^<!--/ && line ~ /README test/) error(NR, "a README test comment must be one line")
  if (previous_blank && line ~ /^(    |\t)/) error(NR, "an indented code block: fence it as sh (run by this test) or text")
  previous_blank = (line ~ /^[ \t]*$/)
}

END {
  if (in_fence) error(fence_line, "a fenced block is never closed")
  if (marker != "") error(marker_line, "a README test comment not directly before a fenced block")
}
