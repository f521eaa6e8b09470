'use strict';
// Turning entries into the data file's fixed-column lines.
//
// An entry is { code, kind, state, parts }, each part { text, weight, mandatory, lineEnd, glue }.
// Its parts are written in order, joined by ", " (or the part's own glue), into description lines
// of at most 32 characters (a part marked lineEnd closes its line); the first
// line is the record itself and the others are "ZZ" continuation lines. An entry always keeps
// its first line and every line that holds a mandatory part; the other continuation lines
// compete for the records left in the budget, the heaviest (most exchanges) first.

const DESCRIPTION_WIDTH = 32;
const SEPARATOR = ', ';

// The description lines of `parts`, each { text, weight, mandatory }. A part longer than a whole
// line cannot be shown and is left out (and reported).
function packLines(parts, dropped) {
  const lines = [];
  let current = null;
  for (const part of parts) {
    if (part.text.length > DESCRIPTION_WIDTH) {
      dropped.push(part.text);
      continue;
    }
    const glue = part.glue ?? SEPARATOR;
    if (current && !current.closed &&
        current.text.length + glue.length + part.text.length <= DESCRIPTION_WIDTH) {
      current.text += glue + part.text;
      current.weight += part.weight;
      current.mandatory ||= part.mandatory;
    } else {
      current = { text: part.text, weight: part.weight, mandatory: part.mandatory };
      lines.push(current);
    }
    current.closed = Boolean(part.lineEnd);
  }
  return lines.length ? lines : [{ text: '', weight: 0, mandatory: true }];
}

// How many description lines each entry gets, within `budget` records in all.
function allocateLines(packed, budget) {
  const counts = packed.map((lines) => {
    let keep = 1;
    lines.forEach((line, i) => { if (line.mandatory) keep = Math.max(keep, i + 1); });
    return keep;
  });
  let used = counts.reduce((a, b) => a + b, 0);
  if (used > budget) {
    throw new Error(`${used} records are needed before any optional line, budget ${budget}`);
  }
  // Repeatedly take the heaviest next line; an entry's lines are taken in order, so a
  // continuation never appears without the one before it. Ties go to the earlier entry.
  while (used < budget) {
    let best = -1;
    for (let i = 0; i < packed.length; i++) {
      const next = packed[i][counts[i]];
      if (next && next.weight > 0 && (best < 0 || next.weight > packed[best][counts[best]].weight)) {
        best = i;
      }
    }
    if (best < 0) break;
    counts[best] += 1;
    used += 1;
  }
  return counts;
}

function formatRecord(code, kind, state, description) {
  const line = `${String(code).padEnd(3, ' ')}${kind}${state}${description}`;
  if (String(code).length > 3 || kind.length !== 1 || state.length !== 2 || line.length > 38) {
    throw new Error(`record does not fit the columns: ${JSON.stringify(line)}`);
  }
  if (!/^[\x20-\x7e]*$/.test(line)) throw new Error(`not plain ASCII: ${JSON.stringify(line)}`);
  return line;
}

// The file's lines for `entries` (already in file order) within `budget` records, and what the
// layout left out.
function layOut(entries, budget) {
  const dropped = [];
  const packed = entries.map((entry) => packLines(entry.parts, dropped));
  const counts = allocateLines(packed, budget);
  const lines = [];
  let continuations = 0;
  entries.forEach((entry, i) => {
    packed[i].slice(0, counts[i]).forEach((line, n) => {
      const state = n === 0 ? entry.state : 'ZZ';
      lines.push(formatRecord(entry.code, entry.kind, state, line.text));
      if (n > 0) continuations += 1;
    });
  });
  const unshown = packed.reduce((sum, p, i) => sum + p.length - counts[i], 0);
  return { lines, continuations, unshown, dropped };
}

module.exports = { layOut, packLines, allocateLines, DESCRIPTION_WIDTH, SEPARATOR };
