'use strict';
// Plain ASCII for the data file: the program upper-cases only a to z when it searches, so an
// accented letter would never match what the user types.

// Letters that Unicode does not decompose into a base letter and a mark.
const LIGATURES = {
  'œ': 'oe', 'Œ': 'OE', 'æ': 'ae', 'Æ': 'AE', 'ø': 'o', 'Ø': 'O', 'ß': 'ss', 'đ': 'd', 'Đ': 'D',
  'ł': 'l', 'Ł': 'L', 'ı': 'i', 'þ': 'th', 'ð': 'd', '’': "'", '‘': "'", '–': '-', '—': '-',
};

function toAscii(text) {
  const plain = text
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[^\x20-\x7e]/g, (ch) => LIGATURES[ch] ?? ch);
  if (!/^[\x20-\x7e]*$/.test(plain)) {
    throw new Error(`no ASCII spelling for ${JSON.stringify(text)}`);
  }
  return plain;
}

module.exports = { toAscii };
