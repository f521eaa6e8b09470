'use strict';
// The hand-kept tables in tables/: tab-separated text, one row a line, under a header line that
// names the columns. Lines starting with "#" and blank lines are comments. Every row says in its
// `source` column the address of the page its fact was taken from.

const fs = require('fs');
const path = require('path');

const TABLE_DIR = path.join(__dirname, '..', 'tables');

// The rows of `text` as objects keyed by the header's column names, each with the line number it
// came from. `where` names the table in error messages.
function parseTable(text, columns, where) {
  const rows = [];
  let header = null;
  text.split(/\r?\n/).forEach((line, index) => {
    const at = `${where} line ${index + 1}`;
    if (line.trim() === '' || line.startsWith('#')) return;
    const cells = line.split('\t').map((cell) => cell.trim());
    if (!header) {
      if (cells.join('\t') !== columns.join('\t')) {
        throw new Error(`${at}: the header must be "${columns.join('<tab>')}"`);
      }
      header = cells;
      return;
    }
    if (cells.length !== columns.length) {
      throw new Error(`${at}: ${cells.length} columns, ${columns.length} expected`);
    }
    const row = { line: index + 1, at };
    columns.forEach((name, i) => { row[name] = cells[i]; });
    if (Object.hasOwn(row, 'source') && !/^https?:\/\/\S+$/.test(row.source)) {
      throw new Error(`${at}: the source must be the address of a page`);
    }
    rows.push(row);
  });
  return rows;
}

// A table of tables/; a table that is not there yet reads as having no rows.
function readTable(name, columns, dir = TABLE_DIR) {
  const file = path.join(dir, name);
  if (!fs.existsSync(file)) return [];
  return parseTable(fs.readFileSync(file, 'utf8'), columns, name);
}

// Space-separated area codes of a cell, each three digits.
function codeList(cell, at) {
  const codes = cell.split(/\s+/).filter(Boolean);
  for (const code of codes) {
    if (!/^[2-9]\d\d$/.test(code)) throw new Error(`${at}: "${code}" is not an area code`);
  }
  return codes.map(Number);
}

// A name as the data file shows it: plain ASCII on one description line.
const NAME_WIDTH = 32;
function nameCell(cell, at) {
  if (!/^[\x20-\x7e]+$/.test(cell)) throw new Error(`${at}: "${cell}" is not a name in plain ASCII`);
  if (cell.length > NAME_WIDTH) {
    throw new Error(`${at}: "${cell}" is longer than the ${NAME_WIDTH} characters of a line`);
  }
  return cell;
}

module.exports = { parseTable, readTable, codeList, nameCell, TABLE_DIR };
