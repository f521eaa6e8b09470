'use strict';
// The generator's own pieces, on small made-up inputs: node --test (npm test).

const test = require('node:test');
const assert = require('node:assert/strict');

const { withPlaceholder } = require('../lib/nanp-plan');
const { packLines, allocateLines, layOut } = require('../lib/layout');
const { parseGeocode } = require('../lib/exchanges');
const { toAscii } = require('../lib/ascii');

test('an area code is accepted when some number of it matches the pattern', () => {
  const cases = [
    // pattern, area code, accepted
    ['(?:2(?:0[1-35-9]|1[02-9]))[2-9]\\d{6}', 201, true],
    ['(?:2(?:0[1-35-9]|1[02-9]))[2-9]\\d{6}', 204, false],
    ['(?:2(?:0[1-35-9]|1[02-9]))[2-9]\\d{6}', 211, false],
    ['246521[0369]\\d{3}', 246, true],
    ['7215(?:4[2-8]|8[39])\\d{4}', 721, true],
    ['7215(?:4[2-8]|8[39])\\d{4}', 722, false],
    ['(?:787|939)[2-9]\\d{6}', 939, true],
    ['310\\d{4}', 310, false],  // a seven-digit number is no area code
  ];
  for (const [pattern, npa, accepted] of cases) {
    const regex = withPlaceholder(pattern);
    assert.equal(regex.test(String(npa).padEnd(10, 'x')), accepted, `${pattern} ${npa}`);
    // Real numbers still match as before.
    assert.equal(regex.test('2012345678'), new RegExp(`^(?:${pattern})$`).test('2012345678'));
  }
});

test('parts fill lines of 32 characters in order, a lineEnd part alone', () => {
  const dropped = [];
  const part = (text, weight = 1, extra = {}) => ({ text, weight, mandatory: false, ...extra });
  const lines = packLines([
    part('Bahamas', 0, { mandatory: true, lineEnd: true }),
    part('New Providence', 22), part('Grand Bahama', 11), part('Eleuthera', 4),
    part('Ragged Island/Crooked Island/Acklins', 1), part('Exuma', 3),
  ], dropped);
  assert.deepEqual(lines.map((l) => [l.text, l.weight, l.mandatory]), [
    ['Bahamas', 0, true],
    ['New Providence, Grand Bahama', 33, false],
    ['Eleuthera, Exuma', 7, false],
  ]);
  assert.deepEqual(dropped, ['Ragged Island/Crooked Island/Acklins']);
});

test('continuation lines go to the heaviest next line, in order, within the budget', () => {
  const line = (weight, mandatory = false) => ({ text: 'x', weight, mandatory });
  const packed = [
    [line(5), line(9), line(8)],          // its second line must come before its third
    [line(0, true), line(0, true)],       // mandatory lines always stay
    [line(3), line(7)],
  ];
  assert.deepEqual(allocateLines(packed, 4), [1, 2, 1]);
  assert.deepEqual(allocateLines(packed, 6), [3, 2, 1]);
  assert.deepEqual(allocateLines(packed, 7), [3, 2, 2]);
  assert.deepEqual(allocateLines(packed, 20), [3, 2, 2]);
  assert.throws(() => allocateLines(packed, 3), /budget 3/);
});

test('records are laid out in fixed columns with continuation lines', () => {
  const { lines, continuations } = layOut([
    { code: '44', kind: '3', state: 'YY', parts: ['United Kingdom', 'Guernsey', 'Isle of Man']
      .map((text) => ({ text, weight: 0, mandatory: true })) },
  ], 10);
  assert.deepEqual(lines, ['44 3YYUnited Kingdom, Guernsey', '44 3ZZIsle of Man']);
  assert.equal(continuations, 1);
  assert.throws(() => layOut([{ code: '1234', kind: '3', state: 'YY', parts: [] }], 10));
});

test('geocodes name a place in a region, whole regions, or a place alone', () => {
  assert.deepEqual(parseGeocode('Austin, TX'), { place: 'Austin', region: 'TX' });
  assert.deepEqual(parseGeocode('Downtown Brooklyn, Brooklyn, NY'), { place: 'Brooklyn', region: 'NY' });
  assert.deepEqual(parseGeocode('Trois-Rivières, QC'), { place: 'Trois-Rivieres', region: 'QC' });
  assert.deepEqual(parseGeocode('Texas'), { regions: ['TX'] });
  assert.deepEqual(parseGeocode('British Colombia'), { regions: ['BC'] });
  assert.deepEqual(parseGeocode('Nova Scotia/Prince Edward Island'), { regions: ['NS', 'PE'] });
  assert.deepEqual(parseGeocode('Inagua/Mayaguana'), { place: 'Inagua/Mayaguana', region: null });
  const spellings = new Map([['Chtamstths|VI', 'St. Thomas']]);
  assert.deepEqual(parseGeocode('Chtamstths, VI', spellings), { place: 'St. Thomas', region: 'VI' });
  assert.deepEqual(parseGeocode('Chtamstths, PR', spellings), { place: 'Chtamstths', region: 'PR' });
});

test('names become plain ASCII or the generator stops', () => {
  assert.equal(toAscii('Contrecœur, Châteauguay, Hāna, Türkiye'), 'Contrecoeur, Chateauguay, Hana, Turkiye');
  assert.throws(() => toAscii('東京'), /no ASCII spelling/);
});
